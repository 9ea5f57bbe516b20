// Raw CAN frames and NMT services through the exports, checked against the frames on the
// simulated bus.

#include <functional>
#include <vector>

#include "DriveWorld.h"

namespace
{
using apitest::ApiTest;
using apitest::Bus;
using apitest::kDriveNode;
using apitest::kUntouched;
using Bytes = std::vector<BYTE>;

using CanFrameTest = ApiTest;

// All three calls share one code variable, so the single check after them proves that none of them
// wrote to it.
TEST_F(CanFrameTest, NothingIsSentBeforeACommunicationIsOpen)
{
    const BYTE data[2] = {1, 2};
    BYTE answer[8] = {};
    DWORD code = kUntouched;
    // The handle has the 0x2xxxx form of a protocol stack handle, but no communication has been
    // opened in this test.
    EXPECT_FALSE(VCM_SendCANFrame(reinterpret_cast<HANDLE>(0x20001), 0x123, 2, data, &code));
    EXPECT_FALSE(VCM_RequestCANFrame(reinterpret_cast<HANDLE>(0x20001), 0x701, 1, answer, &code));
    EXPECT_FALSE(VCM_SendNMTServiceEx(reinterpret_cast<HANDLE>(0x20001), 0, 1, &code));
    EXPECT_EQ(code, kUntouched) << "without a model the code stays as the caller set it";
    EXPECT_TRUE(TakeSentFrames().empty());
}

TEST_F(CanFrameTest, NmtServicesGoToCobIdZero)
{
    const HANDLE hCan = OpenCan();
    // Taking the frames also empties the record, so the count and indexes below cover only what
    // the NMT calls send.
    TakeSentFrames();
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_SendNMTServiceEx(hCan, 5, 1, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    // The service for all nodes: the node id is the definition's initial value.
    ASSERT_TRUE(VCM_SendNMTService(hCan, 0x80, &code)) << std::hex << code;
    const auto frames = TakeSentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].id, 0u);
    // The data bytes run in the reverse order of the arguments: node 5 and service 1 go out as 01
    // 05, service first.
    EXPECT_EQ(Data(frames[0]), (Bytes{0x01, 0x05}));
    EXPECT_EQ(frames[1].id, 0u);
    EXPECT_EQ(Data(frames[1]), (Bytes{0x80, 0x00}));
}

TEST_F(CanFrameTest, AFrameGoesOutAsGivenAndARequestBringsTheAnswer)
{
    const HANDLE hCan = OpenCan();
    TakeSentFrames();
    const BYTE data[3] = {0x11, 0x22, 0x33};
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_SendCANFrame(hCan, 0x321, 3, data, &code)) << std::hex << code;
    auto frames = TakeSentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x321u);
    EXPECT_FALSE(frames[0].rtr);
    EXPECT_EQ(Data(frames[0]), (Bytes{0x11, 0x22, 0x33}));

    // Node guarding: the drive answers its remote request with its NMT state.
    ASSERT_TRUE(VCM_SendNMTServiceEx(hCan, kDriveNode, 1, &code));
    // The filler shows how far the copy reaches: with a Length of 1 only state[0] may change, so
    // state[1] must still read 0xEE.
    BYTE state[8] = {0xEE, 0xEE, 0xEE};
    ASSERT_TRUE(VCM_RequestCANFrame(hCan, 0x700 + kDriveNode, 1, state, &code)) << std::hex << code;
    // Bit 7 of a node guarding answer is a toggle bit that alternates between answers, so it is
    // masked off: 0x05 and 0x85 both count as operational. The state is operational only because
    // NMT service 1 was sent to the drive first.
    EXPECT_EQ(state[0] & 0x7F, 0x05) << "operational";
    EXPECT_EQ(state[1], 0xEE) << "no more than Length bytes";
    frames = TakeSentFrames();
    // The NMT service is frame 0 and the remote request frame 1; the drive's answer is not counted
    // among the sent frames.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].id, 0x700u + kDriveNode);
    EXPECT_TRUE(frames[1].rtr);
}

TEST_F(CanFrameTest, AReadTakesTheFrameOfItsCobIdOrTimesOut)
{
    const HANDLE hCan = OpenCan();
    zunasim::CanFrame pdo;
    pdo.id = 0x185;
    pdo.dlc = 4;
    pdo.data[0] = 0xA1;
    pdo.data[1] = 0xA2;
    pdo.data[2] = 0xA3;
    pdo.data[3] = 0xA4;
    // The frame is put on the bus before the read starts, so the read has to find one that was
    // injected earlier.
    Bus().Inject(0, 0, pdo);
    BYTE data[8] = {};
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_ReadCANFrame(hCan, 0x185, 2, data, 200, &code)) << std::hex << code;
    // The buffer starts zeroed and the frame carries four bytes, so zeros at indexes 2 and 3 show
    // that 0xA3 and 0xA4 were held back by the Length of 2.
    EXPECT_EQ(Bytes(data, data + 4), (Bytes{0xA1, 0xA2, 0x00, 0x00})) << "two bytes asked for, two copied";
    EXPECT_EQ(code, 0u);

    // No frame with this COB-ID was injected, so the read can only end by its timeout.
    EXPECT_FALSE(VCM_ReadCANFrame(hCan, 0x186, 8, data, 50, &code));
    EXPECT_EQ(code, 0x32000003u) << "CANopen Protocol - Can Frame not received";
}

TEST_F(CanFrameTest, ANullBufferForBytesIsRefusedWithNothingSent)
{
    const HANDLE hCan = OpenCan();
    TakeSentFrames();
    DWORD code = 0;
    EXPECT_FALSE(VCM_SendCANFrame(hCan, 0x123, 3, nullptr, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    // Reset so that the code left by the refused send cannot satisfy the check on the request.
    code = 0;
    EXPECT_FALSE(VCM_RequestCANFrame(hCan, 0x701, 1, nullptr, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    // This has to be checked before the send of no data below, which is not refused for its null
    // buffer.
    EXPECT_TRUE(TakeSentFrames().empty());
    // No bytes need no buffer (the frame of no data: ArgumentRefusalTest).
    VCM_SendCANFrame(hCan, 0x124, 0, nullptr, &code);
    // The code still holds the null pointer error when that send begins, so this passes only if
    // the call overwrites it.
    EXPECT_NE(code, ZUNAPCMD_ERROR_NULL_POINTER);
}

// A communication of the serial stack carries no CAN frames or NMT services: each of these
// fails as a function it does not have, and nothing reaches its line.
using SerialCommunicationCanFrameTest = apitest::PlcApiTest;

TEST_F(SerialCommunicationCanFrameTest, CanFramesAndNmtServicesAreNotSupported)
{
    const BYTE data[2] = {1, 2};
    BYTE answer[8] = {};
    // Each row takes the code pointer as its argument, so the loop can hand every call a fresh
    // variable and check them all alike.
    const struct
    {
        const char* what;
        std::function<BOOL(DWORD*)> call;
    } calls[] = {
        {"SendCANFrame", [&](DWORD* c) { return VCM_SendCANFrame(hSerial, 0x181, 2, data, c); }},
        {"SendCANFrame of no data", [&](DWORD* c) { return VCM_SendCANFrame(hSerial, 0x080, 0, nullptr, c); }},
        {"RequestCANFrame", [&](DWORD* c) { return VCM_RequestCANFrame(hSerial, 0x701, 1, answer, c); }},
        {"ReadCANFrame", [&](DWORD* c) { return VCM_ReadCANFrame(hSerial, 0x181, 8, answer, 10, c); }},
        {"SendNMTService", [&](DWORD* c) { return VCM_SendNMTService(hSerial, 1, c); }},
        {"SendNMTServiceEx", [&](DWORD* c) { return VCM_SendNMTServiceEx(hSerial, 1, 1, c); }},
    };
    // The count is compared with its value before the calls, not with zero, so requests made
    // earlier on the line do not matter.
    const size_t requests = LineRequests();
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.what);
        DWORD code = kUntouched;
        EXPECT_FALSE(call.call(&code));
        EXPECT_EQ(code, ZUNAPCMD_ERROR_FUNCTION_NOT_SUPPORTED) << std::hex << code;
    }
    EXPECT_EQ(LineRequests(), requests);
}

TEST_F(CanFrameTest, AnUnknownHandleFailsInTheLayer)
{
    // An open communication is needed for the error code: without a model the call would fail and
    // leave the code untouched.
    const HANDLE hCan = OpenCan();
    DWORD code = 0;
    EXPECT_FALSE(VCM_SendNMTServiceEx(reinterpret_cast<HANDLE>(0x2FFFF), 0, 1, &code));
    EXPECT_EQ(code, 0x10000003u) << "Handle is not valid";
    // The failed call on the unknown handle leaves the real communication open and closable.
    EXPECT_TRUE(VCM_CloseCommunication(hCan, &code));
}
} // namespace
