// What the exports refuse and the codes of their failures, as a host sees them: bad arguments
// are refused before anything reaches the bus (the simulated bus records every frame sent), and
// a failure gives a code that names its cause, except the few the header marks as failing with
// code 0.

#include <filesystem>
#include <functional>
#include <string>

#include "DriveWorld.h"

namespace
{
using apitest::Bus;
using apitest::Bytes;
using apitest::DriveApiTest;
using apitest::kControllerNode;
using apitest::kDriveNode;
using apitest::kHandleNotValid;
using apitest::kUntouched;

constexpr DWORD kBufferTooSmall = 0x1000000E;

// The drive of the drive world with a ZUNA2 P beside it on the same bus, opened over "CANopen",
// so that the bus records what the PLC functions send too.
class ArgumentRefusalTest : public DriveApiTest
{
protected:
    void SetUp() override
    {
        DriveApiTest::SetUp();
        Bus().AddNode(0, 0, zunasim::NodeFamily::Orim2, kControllerNode);
        DWORD code = 0;
        hPlc = VCM_OpenPlc("ZUNA2 P", hCan, &code);
        ASSERT_NE(hPlc, nullptr) << std::hex << code;
        ASSERT_TRUE(VCM_SetPlcSettings(hPlc, kControllerNode, &code)) << std::hex << code;
        TakeSentFrames();
    }

    std::string Missing(const char* name) const
    {
        return (std::filesystem::temp_directory_path() / "zuna-no-such-folder" / name).string();
    }

    HANDLE hPlc = nullptr;
};

struct SRefusal
{
    const char* what;
    std::function<BOOL(DWORD*)> call;
    DWORD code;
};

TEST_F(ArgumentRefusalTest, NullAndOutOfRangeInputsAreRefusedWithNothingOnTheBus)
{
    const BYTE data[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    BYTE buffer[16] = {};
    DWORD count = 0;
    const std::string bitmap = Missing("chart.bmp");
    const SRefusal rows[] = {
        {"SetObject, null data", [&](DWORD* c) { return VCM_SetObject(hDrive, 0x6065, 0, nullptr, 4, &count, c); },
         ZUNAPCMD_ERROR_NULL_POINTER},
        {"SetObject, 0 bytes", [&](DWORD* c) { return VCM_SetObject(hDrive, 0x6065, 0, data, 0, &count, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SetObject, null and 0 bytes",
         [&](DWORD* c) { return VCM_SetObject(hDrive, 0x6065, 0, nullptr, 0, &count, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SendCANFrame, 9 bytes", [&](DWORD* c) { return VCM_SendCANFrame(hCan, 0x181, 9, data, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SendCANFrame, 200 bytes", [&](DWORD* c) { return VCM_SendCANFrame(hCan, 0x181, 200, data, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        // Cut to 11 bits, "01 02" on 0x800 would start node 2.
        {"SendCANFrame, CobID 0x800", [&](DWORD* c) { return VCM_SendCANFrame(hCan, 0x800, 2, "\x01\x02", c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SendCANFrame, CobID 0xFFFF", [&](DWORD* c) { return VCM_SendCANFrame(hCan, 0xFFFF, 1, data, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SendCANFrame, null data", [&](DWORD* c) { return VCM_SendCANFrame(hCan, 0x181, 3, nullptr, c); },
         ZUNAPCMD_ERROR_NULL_POINTER},
        {"SendCANFrame, null data of 1 byte", [&](DWORD* c) { return VCM_SendCANFrame(hCan, 0x080, 1, nullptr, c); },
         ZUNAPCMD_ERROR_NULL_POINTER},
        {"RequestCANFrame, CobID 0x800", [&](DWORD* c) { return VCM_RequestCANFrame(hCan, 0x800, 1, buffer, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"RequestCANFrame, 9 bytes", [&](DWORD* c) { return VCM_RequestCANFrame(hCan, 0x701, 9, buffer, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"ReadCANFrame, CobID 0x800", [&](DWORD* c) { return VCM_ReadCANFrame(hCan, 0x800, 8, buffer, 0, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        // 0x101 would start all nodes, node 0x102 would be node 2.
        {"SendNMTService, specifier 0x101", [&](DWORD* c) { return VCM_SendNMTService(hCan, 0x101, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SendNMTServiceEx, node 0x102", [&](DWORD* c) { return VCM_SendNMTServiceEx(hCan, 0x102, 1, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SendNMTServiceEx, node 128", [&](DWORD* c) { return VCM_SendNMTServiceEx(hCan, 128, 1, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SetVariable, null data", [&](DWORD* c) { return VCM_SetVariable(hPlc, "Speed", nullptr, 4, &count, c); },
         ZUNAPCMD_ERROR_NULL_POINTER},
        {"SetVariable, 0 bytes", [&](DWORD* c) { return VCM_SetVariable(hPlc, "Speed", data, 0, &count, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SetProcessInput, null data",
         [&](DWORD* c) { return VCM_SetProcessInput(hPlc, 3, 1, nullptr, 2, &count, c); }, ZUNAPCMD_ERROR_NULL_POINTER},
        {"SetProcessInput, 0 bytes", [&](DWORD* c) { return VCM_SetProcessInput(hPlc, 3, 1, data, 0, &count, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"SetProcessInputImage, null image", [&](DWORD* c) { return VCM_SetProcessInputImage(hPlc, nullptr, c); },
         ZUNAPCMD_ERROR_NULL_POINTER},
        // The element of type 7 (UInt64) takes 8 bytes, the buffer 4.
        {"GetProcessOutput, an element longer than the buffer",
         [&](DWORD* c) { return VCM_GetProcessOutput(hPlc, 7, 1, buffer, 4, &count, c); }, kBufferTooSmall},
        {"GetProcessOutput, a 16-bit element in 1 byte",
         [&](DWORD* c) { return VCM_GetProcessOutput(hPlc, 3, 1, buffer, 1, &count, c); }, kBufferTooSmall},
        // No sample of the recorder holds an object of another size.
        {"ActivateChannel, sizes other than 1, 2 and 4",
         [&](DWORD* c) {
             BOOL activated = FALSE;
             for (BYTE size : {0, 3, 8, 255})
             {
                 *c = kUntouched;
                 activated |= VCM_ActivateChannel(hDrive, 1, 0x6064, 0, size, c);
                 EXPECT_EQ(*c, ZUNAPCMD_ERROR_BAD_PARAMETER) << int(size);
             }
             return activated;
         },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"ReadChannelDataVector, null vector",
         [&](DWORD* c) { return VCM_ReadChannelDataVector(hDrive, 1, nullptr, 16, c); }, ZUNAPCMD_ERROR_NULL_POINTER},
        {"ReadChannelDataVector, channel 5",
         [&](DWORD* c) { return VCM_ReadChannelDataVector(hDrive, 5, buffer, sizeof buffer, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"ReadChannelDataVector, a channel not activated",
         [&](DWORD* c) { return VCM_ReadChannelDataVector(hDrive, 2, buffer, sizeof buffer, c); },
         ZUNAPCMD_ERROR_BAD_PARAMETER},
        {"ExportChannelDataToFile, null name", [&](DWORD* c) { return VCM_ExportChannelDataToFile(hDrive, nullptr, c); },
         ZUNAPCMD_ERROR_NULL_POINTER},
        {"ExportChannelDataToFile, a bitmap",
         [&](DWORD* c) { return VCM_ExportChannelDataToFile(hDrive, bitmap.c_str(), c); },
         ZUNAPCMD_ERROR_FILE_FORMAT_NOT_SUPPORTED},
        {"ExportParameter, null file",
         [&](DWORD* c) { return VCM_ExportParameter(hDrive, nullptr, "", "", "", FALSE, FALSE, c); },
         ZUNAPCMD_ERROR_NULL_POINTER},
        {"ImportParameter, null file", [&](DWORD* c) { return VCM_ImportParameter(hDrive, nullptr, FALSE, FALSE, c); },
         ZUNAPCMD_ERROR_NULL_POINTER},
        {"DownloadProgram, null project", [&](DWORD* c) { return VCM_DownloadProgram(hPlc, nullptr, c); },
         ZUNAPCMD_ERROR_NULL_POINTER},
    };
    for (const SRefusal& row : rows)
    {
        SCOPED_TRACE(row.what);
        DWORD code = kUntouched;
        EXPECT_FALSE(row.call(&code));
        EXPECT_EQ(code, row.code) << std::hex << code;
        EXPECT_TRUE(TakeSentFrames().empty()) << "nothing goes on the bus";
    }
    EXPECT_TRUE(drive.Objects().Journal().empty()) << "nothing reached the drive";

    // The edges beside them go out as they are: the largest frame of the largest identifier, and
    // frames of no data (a SYNC), whose buffer may then be null.
    const struct
    {
        const char* what;
        std::function<BOOL(DWORD*)> call;
        WORD id;
        Bytes data;
    } edges[] = {
        {"SendCANFrame, 0x7FF, 8 bytes", [&](DWORD* c) { return VCM_SendCANFrame(hCan, 0x7FF, 8, data, c); }, 0x7FF,
         Bytes(data, data + 8)},
        {"SendCANFrame, a SYNC of 0 bytes, null data",
         [&](DWORD* c) { return VCM_SendCANFrame(hCan, 0x080, 0, nullptr, c); }, 0x080, {}},
        {"SendCANFrame, 0 bytes of a buffer", [&](DWORD* c) { return VCM_SendCANFrame(hCan, 0x181, 0, data, c); },
         0x181, {}},
    };
    for (const auto& edge : edges)
    {
        SCOPED_TRACE(edge.what);
        DWORD code = kUntouched;
        ASSERT_TRUE(edge.call(&code)) << std::hex << code;
        EXPECT_EQ(code, 0u);
        const auto frames = TakeSentFrames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].id, edge.id);
        EXPECT_FALSE(frames[0].rtr);
        EXPECT_EQ(Data(frames[0]), edge.data);
    }
}

// Failures that gave no code, or one that named another cause. The rows with code 0 are those
// the header marks: the layers below report no cause for them.
TEST_F(ArgumentRefusalTest, EveryFailureGivesTheCodeOfItsCause)
{
    BYTE vector[16] = {};
    DWORD code = kUntouched;
    // Channel 1 holds a 4-byte object: its vector of 4 samples takes 16 bytes.
    ASSERT_TRUE(VCM_ActivateChannel(hDrive, 1, 0x6064, 0, 4, &code)) << std::hex << code;
    SetRecording(4, 4, 0, 10, Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
    const HANDLE hSecond = VCM_OpenDrive("ZUNA2", hCan, &code);
    ASSERT_NE(hSecond, nullptr) << std::hex << code;
    ASSERT_TRUE(VCM_CloseDrive(hSecond, &code)) << std::hex << code;
    const std::string noProject = Missing("project");

    const SRefusal rows[] = {
        {"ReadChannelDataVector, a vector larger than the buffer",
         [&](DWORD* c) { return VCM_ReadChannelDataVector(hDrive, 1, vector, 15, c); }, kBufferTooSmall},
        {"a drive closed already", [&](DWORD* c) { return VCM_CloseDrive(hSecond, c); }, kHandleNotValid},
        {"a drive command on a drive closed already",
         [&](DWORD* c) {
             LONG position = 0;
             return VCM_GetPositionIs(hSecond, &position, c);
         },
         kHandleNotValid},
        {"a recorder command on a drive closed already",
         [&](DWORD* c) {
             BOOL running = FALSE;
             return VCM_IsRecorderRunning(hSecond, &running, c);
         },
         kHandleNotValid},
        {"an object read on a drive closed already",
         [&](DWORD* c) {
             DWORD read = 0;
             return VCM_GetObject(hSecond, 0x1008, 0, vector, sizeof vector, &read, c);
         },
         kHandleNotValid},
        // The read of 4 bytes is expedited: the PLC, as a drive, ends its transfer of the longer
        // object, and the buffer was too small.
        {"a 4-byte read of a longer PLC object",
         [&](DWORD* c) {
             DWORD read = 0;
             return VCM_GetObject(hPlc, 0x1008, 0, vector, 4, &read, c);
         },
         kBufferTooSmall},
        {"a 4-byte read of a longer drive object",
         [&](DWORD* c) {
             DWORD read = 0;
             return VCM_GetObject(hDrive, 0x1008, 0, vector, 4, &read, c);
         },
         kBufferTooSmall},
        // The drive's state machine leaves no way to enable: the code says why.
        {"SetEnableState on a drive not ready to switch on",
         [&](DWORD* c) {
             drive.SetState(zsim::Cia402State::NotReadyToSwitchOn);
             return VCM_SetEnableState(hDrive, c);
         },
         ZUNAPCMD_ERROR_WRONG_DEVICE_STATE},
        {"SetEnableState on a drive in fault",
         [&](DWORD* c) {
             drive.SetState(zsim::Cia402State::Fault);
             return VCM_SetEnableState(hDrive, c);
         },
         ZUNAPCMD_ERROR_IN_FAULT},
        {"SetState(ENABLED) on a drive in fault",
         [&](DWORD* c) { return VCM_SetState(hDrive, ZUNAPCMD_STATE_ENABLED, c); }, ZUNAPCMD_ERROR_IN_FAULT},
        // Kept: a PLC has no drive functions, and a drive no PLC functions.
        {"a drive function on a PLC", [&](DWORD* c) {
             WORD motorType = 0;
             const BOOL result = VCM_GetMotorType(hPlc, &motorType, c);
             EXPECT_EQ(motorType, 10) << "the initial value: the call reached no drive";
             return result;
         },
         0},
        {"a motion function on a PLC", [&](DWORD* c) {
             LONG position = 0;
             return VCM_GetPositionIs(hPlc, &position, c);
         },
         0},
        {"a recorder function on a PLC", [&](DWORD* c) {
             BOOL running = FALSE;
             return VCM_IsRecorderRunning(hPlc, &running, c);
         },
         0},
        {"a PLC function on a drive", [&](DWORD* c) { return VCM_StopPlc(hDrive, c); }, 0},
        {"a process image function on a drive", [&](DWORD* c) {
             BYTE image[224] = {};
             return VCM_GetProcessOutputImage(hDrive, image, c);
         },
         0},
        // Kept: a variable table that cannot be read leaves the table empty without a code.
        {"InitVariableTable of no path", [&](DWORD* c) { return VCM_InitVariableTable(hPlc, "", c); }, 0},
        {"InitVariableTable of a missing folder",
         [&](DWORD* c) { return VCM_InitVariableTable(hPlc, noProject.c_str(), c); }, 0},
    };
    for (const SRefusal& row : rows)
    {
        SCOPED_TRACE(row.what);
        code = kUntouched;
        EXPECT_FALSE(row.call(&code));
        EXPECT_EQ(code, row.code) << std::hex << code;
        char text[128] = "";
        if (row.code != 0)
        {
            EXPECT_TRUE(VCM_GetErrorInfo(code, text, sizeof text)) << "no text for the code";
        }
    }
    EXPECT_TRUE(VCM_ClearFault(hDrive, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_ReadChannelDataVector(hDrive, 1, vector, sizeof vector, &code)) << std::hex << code;
    EXPECT_EQ(Bytes(vector, vector + 5), (Bytes{1, 0, 0, 0, 2}));
}

// The drive search over a plain communication reads the gateway name of the communication,
// which has none: that query's failure is not the search's.
TEST_F(ArgumentRefusalTest, ASearchThatFindsTheDriveWritesNoError)
{
    HANDLE hFound = nullptr;
    char name[16] = "";
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_FindDriveCommunicationSettings(&hFound, hCan, name, sizeof name, 3, &code)) << std::hex << code;
    EXPECT_EQ(code, kUntouched);
    EXPECT_STREQ(name, "ZUNA2");
    EXPECT_NE(hFound, nullptr);
}
} // namespace
