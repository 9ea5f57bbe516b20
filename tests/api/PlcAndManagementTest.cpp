// The drive and PLC management exports, the PLC command exports and the searches, as a host
// sees them: "PLC 2" on the simulated ZUNA2 P over "TARLO SERIAL V2" (a pseudo-terminal), and
// "DRIVE 2" on the simulated ZUNA2 over "CANopen".

#include <cstring>
#include <functional>
#include <string>

#include "DriveWorld.h"

namespace
{
using apitest::ApiTest;
using apitest::DriveApiTest;
using apitest::kDriveNode;
using apitest::kUntouched;
using apitest::PlcApiTest;

constexpr DWORD kHandleNotValid = 0x10000003;
constexpr DWORD kBadDeviceName = 0x10000005;
const HANDLE kClosedHandle = reinterpret_cast<HANDLE>(0x4FFFF);

TEST_F(DriveApiTest, TheNodeIdOfAHandleIsReadBackAndAClosedHandleReadsAsTheExportSays)
{
    BYTE nodeId = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_GetDriveSettings(hDrive, &nodeId, &code)) << std::hex << code;
    EXPECT_EQ(nodeId, kDriveNode);
    EXPECT_EQ(code, 0u);

    // The drive's read gives 0 for nothing read, the PLC's leaves its output as it was.
    nodeId = 0x5A;
    EXPECT_FALSE(VCM_GetDriveSettings(kClosedHandle, &nodeId, &code));
    EXPECT_EQ(nodeId, 0);
    EXPECT_EQ(code, kHandleNotValid);
    nodeId = 0x5A;
    code = kUntouched;
    EXPECT_FALSE(VCM_GetPlcSettings(kClosedHandle, &nodeId, &code));
    EXPECT_EQ(nodeId, 0x5A);
    EXPECT_EQ(code, kHandleNotValid);
    code = kUntouched;
    EXPECT_FALSE(VCM_SetDriveSettings(kClosedHandle, 3, &code));
    EXPECT_EQ(code, kHandleNotValid);
}

TEST_F(DriveApiTest, NullNamesAndOutputsAreRefusedWithNothingSent)
{
    const struct
    {
        const char* name;
        std::function<BOOL(DWORD*)> call;
    } rows[] = {
        {"OpenDrive", [&](DWORD* c) { return VCM_OpenDrive(nullptr, hCan, c) != nullptr; }},
        {"OpenPlc", [&](DWORD* c) { return VCM_OpenPlc(nullptr, hCan, c) != nullptr; }},
        {"GetDriveHandle", [&](DWORD* c) {
             HANDLE h = nullptr;
             return VCM_GetDriveHandle(nullptr, nullptr, kDriveNode, &h, c);
         }},
        {"GetPlcHandle no output", [&](DWORD* c) { return VCM_GetPlcHandle(nullptr, "ZUNA2 P", 1, nullptr, c); }},
        {"GetDriveSettings", [&](DWORD* c) { return VCM_GetDriveSettings(hDrive, nullptr, c); }},
        {"GetPlcSettings", [&](DWORD* c) { return VCM_GetPlcSettings(hDrive, nullptr, c); }},
        {"GetDeviceName", [&](DWORD* c) { return VCM_GetDeviceName(hDrive, nullptr, 16, c); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        DWORD code = kUntouched;
        EXPECT_FALSE(row.call(&code));
        EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    }
    EXPECT_TRUE(TakeSentFrames().empty());
}

TEST_F(DriveApiTest, HandlesAndNamesOfAnOpenDrive)
{
    HANDLE found = nullptr;
    DWORD code = kUntouched;
    // The first argument is not read.
    ASSERT_TRUE(VCM_GetDriveHandle(reinterpret_cast<const char*>(1), "ZUNA2", kDriveNode, &found, &code))
        << std::hex << code;
    EXPECT_EQ(found, hDrive);
    EXPECT_FALSE(VCM_GetDriveHandle(nullptr, "ZUNA2", kDriveNode + 1, &found, &code));
    EXPECT_FALSE(VCM_GetPlcHandle(nullptr, "ZUNA2", kDriveNode, &found, &code)) << "not a PLC";

    char name[6];
    ASSERT_TRUE(VCM_GetDeviceName(hDrive, name, sizeof name, &code)) << std::hex << code;
    EXPECT_STREQ(name, "ZUNA2");
    char shortName[5] = "xxxx";
    EXPECT_FALSE(VCM_GetDeviceName(hDrive, shortName, sizeof shortName, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
    EXPECT_STREQ(shortName, "xxxx");

    // The drive knows only "ZUNA2"; the failed open leaves everything in place.
    EXPECT_EQ(VCM_OpenDrive("ZUNA2 P", hCan, &code), nullptr);
    EXPECT_NE(code, 0u);
    EXPECT_TRUE(VCM_GetDeviceName(hDrive, name, sizeof name, &code));

    // Name selections, each with a list of its own.
    BOOL end = FALSE;
    ASSERT_TRUE(VCM_GetDriveDeviceNameSelection(TRUE, name, sizeof name, &end, &code));
    EXPECT_STREQ(name, "ZUNA2");
    EXPECT_TRUE(end);
    char plcName[16];
    ASSERT_TRUE(VCM_GetPlcDeviceNameSelection(TRUE, plcName, sizeof plcName, &end, &code));
    EXPECT_STREQ(plcName, "ZUNA2 P");
    EXPECT_FALSE(VCM_GetDriveDeviceNameSelection(FALSE, name, sizeof name, &end, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
}

TEST_F(DriveApiTest, ClosingLooksTheCommunicationUpFirstAndCloseAllTakesThePlcsToo)
{
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_CloseDrive(kClosedHandle, &code));
    EXPECT_EQ(code, kHandleNotValid) << "the lookup's code";

    const HANDLE hPlc = VCM_OpenPlc("ZUNA2 P", hCan, &code);
    ASSERT_NE(hPlc, nullptr) << std::hex << code;
    code = kUntouched;
    ASSERT_TRUE(VCM_CloseAllDrives(&code));
    EXPECT_EQ(code, kUntouched);
    EXPECT_FALSE(VCM_ClosePlc(hPlc, &code));

    // The last one closed took the model: the next open makes a fresh one.
    hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
    ASSERT_NE(hDrive, nullptr) << std::hex << code;
    code = kUntouched;
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    WORD motorType = 0;
    code = kUntouched;
    EXPECT_FALSE(VCM_GetMotorType(hDrive, &motorType, &code));
    EXPECT_EQ(code, kUntouched) << "no model is left for a device command";
}

TEST(ErrorInfoTest, EveryCodeHasItsTextWhereItFits)
{
    char text[64];
    ASSERT_TRUE(VCM_GetErrorInfo(0x8110, text, sizeof text));
    EXPECT_STREQ(text, "CAN Overrun (Objects lost)");
    ASSERT_TRUE(VCM_GetErrorInfo(0x51000002, text, sizeof text));
    EXPECT_STREQ(text, "Homing Error");
    EXPECT_FALSE(VCM_GetErrorInfo(0x7FFFFFFE, text, sizeof text));
    EXPECT_STREQ(text, "Unknown Error");
    char small[12] = "untouched";
    EXPECT_FALSE(VCM_GetErrorInfo(0x51000002, small, sizeof small)) << "\"Homing Error\" needs 13 bytes";
    EXPECT_STREQ(small, "untouched");
    EXPECT_FALSE(VCM_GetErrorInfo(0x51000002, nullptr, 64));
}

// ---- PLC commands

TEST_F(PlcApiTest, ANullTextIsRefusedBeforeAnythingReachesTheController)
{
    const size_t before = LineRequests();
    BYTE data[4] = {};
    DWORD count = 0x5A5A;
    const struct
    {
        const char* name;
        std::function<BOOL(DWORD*)> call;
    } rows[] = {
        {"InitVariableTable", [&](DWORD* c) { return VCM_InitVariableTable(hPlc, nullptr, c); }},
        {"SetVariable", [&](DWORD* c) { return VCM_SetVariable(hPlc, nullptr, data, 4, &count, c); }},
        {"GetVariable", [&](DWORD* c) { return VCM_GetVariable(hPlc, nullptr, data, 4, &count, c); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        DWORD code = kUntouched;
        EXPECT_FALSE(row.call(&code));
        EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    }
    EXPECT_EQ(count, 0x5A5Au);
    EXPECT_EQ(LineRequests(), before);
}

TEST_F(PlcApiTest, ObjectsVersionsAndStoreReachTheController)
{
    BYTE data[4] = {};
    DWORD read = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_GetObject(hPlc, 0x1000, 0, data, sizeof data, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 4u);
    DWORD deviceType = 0;
    std::memcpy(&deviceType, data, 4);
    EXPECT_EQ(deviceType, controller.Objects().GetUnsigned(0x1000, 0).value_or(0xFFFFFFFF));

    WORD versions[4] = {};
    ASSERT_TRUE(VCM_GetVersion(hPlc, &versions[0], &versions[1], &versions[2], &versions[3], &code))
        << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(versions[1], controller.Objects().GetUnsigned(0x2003, 1).value_or(0xFFFF));

    controller.Objects().ClearJournal();
    ASSERT_TRUE(VCM_Store(hPlc, &code)) << std::hex << code;
    const auto journal = controller.Objects().Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().index, 0x1010);

    // A closed handle fails in the layer and fills the outputs with the initial values.
    std::memset(versions, 0x5A, sizeof versions);
    EXPECT_FALSE(VCM_GetVersion(kClosedHandle, &versions[0], &versions[1], &versions[2], &versions[3], &code));
    EXPECT_EQ(code, kHandleNotValid);
    EXPECT_EQ(versions[0], 0);
    EXPECT_EQ(versions[3], 0);
}

// ---- Searches (the search finds nothing yet)

TEST_F(ApiTest, ASearchThatFindsNothingLeavesEveryBufferAsItWas)
{
    char device[16] = "ZUNA2";
    char stack[16] = "CANopen";
    char interfaceName[16] = "IXXAT";
    char port[16] = "CAN0";
    char gatewayStack[16] = "CANopen";
    char gateway[16] = "ZUNA2 P";
    HANDLE hDevice = nullptr;
    HANDLE hCommunication = nullptr;
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_FindCommunicationSettings(&hDevice, device, stack, interfaceName, port, 16, &hCommunication,
                                               0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NO_SETTINGS_FOUND);
    EXPECT_FALSE(VCM_FindGatewayCommunicationSettings(&hDevice, gatewayStack, gateway, stack, interfaceName, port,
                                                      16, &hCommunication, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NO_SETTINGS_FOUND);
    const HANDLE hCan = OpenCan();
    code = kUntouched;
    EXPECT_FALSE(VCM_FindDriveCommunicationSettings(&hDevice, hCan, device, 16, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NO_SETTINGS_FOUND);
    EXPECT_FALSE(VCM_FindPlcCommunicationSettings(&hDevice, hCan, device, 16, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NO_SETTINGS_FOUND);
    EXPECT_STREQ(device, "ZUNA2");
    EXPECT_STREQ(stack, "CANopen");
    EXPECT_STREQ(interfaceName, "IXXAT");
    EXPECT_STREQ(port, "CAN0");
    EXPECT_STREQ(gatewayStack, "CANopen");
    EXPECT_STREQ(gateway, "ZUNA2 P");
    EXPECT_EQ(hDevice, nullptr);

    // Without a communication handle to start from, the gateway search does not start.
    code = kUntouched;
    EXPECT_FALSE(VCM_FindGatewayCommunicationSettings(&hDevice, gatewayStack, gateway, stack, interfaceName, port,
                                                      16, nullptr, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_INTERNAL);
    // A name buffer that is not there.
    EXPECT_FALSE(VCM_FindDriveCommunicationSettings(&hDevice, hCan, nullptr, 16, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    DWORD closeCode = 0;
    VCM_CloseAllDrives(&closeCode);
}
} // namespace
