// A ZUNA drive over "TARLO_RS232" and a "ZUNA P" controller over "INFOTEAM SERIAL", end to
// end: device command set manager, protocol stack manager, interface manager, an RS-232 port on
// a pseudo-terminal, and the simulated node on its master side.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "SerialTranslationTestHelpers.h"
#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SerialWorld.h"
#include "protocol/ProtocolStackManager.h"
#include "sim/devices/SerialNodeResponders.h"

namespace SerialV1AndInfoteamEndToEndTestLocal
{
namespace
{

using namespace serial_translation;

namespace
{
// Not a member of the fixture template, so that both fixtures draw from one counter and no two
// tests in the process share a key. The increment comes first: the first key is 0x5E01.
LONG NextKey()
{
    static std::atomic<LONG> key{0x5E00};
    return ++key;
}

template <class Responder>
class SerialEndToEnd : public ::testing::Test
{
protected:
    // Builds the whole road in order: the simulated node on COM1, the device, its protocol stack
    // manager, the stack on the RS232 interface, then the open port and its settings. The checks
    // are EXPECTs, which do not stop the test, so callers must ASSERT on the returned handle
    // before they use it.
    HANDLE OpenDevice(const char* deviceName, const char* stackName)
    {
        // The responder keeps a pointer to objects, so tests can define objects before this call
        // and look at the node's values afterwards.
        responder = std::make_shared<Responder>(&objects);
        world.AddDevice("COM1", responder);
        EXPECT_TRUE(manager.InitDevice(deviceName, "", nullptr));
        // The stack manager gets the same key as the device manager, and is added before the
        // second InitDevice, which names the stack.
        EXPECT_TRUE(manager.AddProtocolStackManager(deviceName, new CProtocolStackManager(key)));
        CErrorInfo error;
        EXPECT_TRUE(manager.InitDevice(deviceName, stackName, "RS232", &error))
            << std::hex << error.GetErrorCode();
        HANDLE handle = manager.OpenDevice(deviceName, stackName, "RS232", "COM1", &error);
        EXPECT_TRUE(handle) << std::hex << error.GetErrorCode();
        // 115200 baud and a time-out of 1000; the dropped answer in the first test has to run into
        // such a time-out before the command fails.
        EXPECT_TRUE(manager.SetProtocolStackSettings(handle, 115200, 1000, FALSE, &error))
            << std::hex << error.GetErrorCode();
        return handle;
    }
    // Runs before any member is destroyed, so devices and stacks are closed while the port's world
    // and the node are still there.
    void TearDown() override { manager.CloseAllDevicesAndProtocolStacks(nullptr); }

    // Declared ahead of manager, whose initialiser reads it; members are initialised in the order
    // of declaration.
    const LONG key = NextKey();
    // Outlives the world, whose devices reach it until they stop.
    zsim::MapObjectAccess objects;
    CSerialWorld world;
    std::shared_ptr<Responder> responder;
    // Declared last and therefore destroyed first, before the responder, the world and the
    // objects.
    CDeviceCommandSetManager manager{key};
};

using ZunaOverTarloRs232 = SerialEndToEnd<zsim::SerialV1ZunaResponder>;
using OrimOverInfoteamSerial = SerialEndToEnd<zsim::InfoteamSerialOrimResponder>;
} // namespace

// Runs both generations of object services over one open handle, so a lock left behind by one step
// would show up in the next.
TEST_F(ZunaOverTarloRs232, ReadsAndWritesObjects)
{
    // The trailing true makes the object read-only; the refused write further down depends on it.
    objects.Define(0x1000, 0, {0x92, 0x01, 0x02, 0x00}, true);
    objects.Define(0x6040, 0, {0x00, 0x00});
    // 60 bytes are more than the node puts into one word-service answer, so the read further down
    // has to take two segments.
    Bytes text(60);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<BYTE>('a' + i % 26);
    objects.Define(0x1008, 0, text);
    const HANDLE handle = OpenDevice("ZUNA", "TARLO_RS232");
    ASSERT_TRUE(handle);

    CCommand_DCS_Zuna read(0x10);
    Set<WORD>(read, 0, 0x1000);
    Set<BYTE>(read, 1, 0);
    Set<BYTE>(read, 2, 1);
    ASSERT_TRUE(manager.ExecuteCommand(&read, handle, nullptr)) << std::hex << ErrorCode(read);
    EXPECT_EQ(ReturnedOctets(read, 1), (Bytes{0x92, 0x01, 0x02, 0x00}));

    // Parameter 3 holds the octets and parameter 4 their count, 2 here and 4 in the refused write.
    // The result is checked in the node's own objects, not only by the command's status.
    CCommand_DCS_Zuna write(0x11);
    Set<WORD>(write, 0, 0x6040);
    Set<BYTE>(write, 1, 0);
    Set<BYTE>(write, 2, 1);
    SetOctets(write, 3, {0x0F, 0x00});
    Set<DWORD>(write, 4, 2);
    ASSERT_TRUE(manager.ExecuteCommand(&write, handle, nullptr)) << std::hex << ErrorCode(write);
    EXPECT_EQ(objects.Value(0x6040, 0), (Bytes{0x0F, 0x00}));

    // The line works but the node refuses, so the command must fail with the node's abort code and
    // not with a communication error.
    CCommand_DCS_Zuna refused(0x11);
    Set<WORD>(refused, 0, 0x1000);
    SetOctets(refused, 3, {1, 2, 3, 4});
    Set<DWORD>(refused, 4, 4);
    EXPECT_FALSE(manager.ExecuteCommand(&refused, handle, nullptr));
    EXPECT_EQ(ErrorCode(refused), zsim::k_AbortReadOnly);

    // The first generation's word services, in two segments.
    CCommand_DCS_Zuna first(0x0A);
    Set<WORD>(first, 0, 1);
    Set<WORD>(first, 1, 0x1008);
    Set<WORD>(first, 2, 0);
    // Asks for 200 bytes, well above the 60 there are, so the request does not cut the text short
    // and the segment size is the node's choice.
    Set<WORD>(first, 3, 200);
    ASSERT_TRUE(manager.ExecuteCommand(&first, handle, nullptr)) << std::hex << ErrorCode(first);
    // Return parameter 1 is the segmented flag: 1 here because more follows, 0 after the next
    // command, which ends the transfer and lets other commands use the line.
    EXPECT_EQ(Returned<WORD>(first, 1), 1);
    Bytes got = ReturnedOctets(first, 3);
    CCommand_DCS_Zuna next(0x0B);
    Set<WORD>(next, 1, 200);
    ASSERT_TRUE(manager.ExecuteCommand(&next, handle, nullptr)) << std::hex << ErrorCode(next);
    EXPECT_EQ(Returned<WORD>(next, 1), 0);
    const Bytes rest = ReturnedOctets(next, 3);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, text);

    // Parameter 3 counts bytes although the service transfers words; return parameter 2 gives the
    // bytes written, again 2.
    CCommand_DCS_Zuna wordWrite(0x0C);
    Set<WORD>(wordWrite, 0, 1);
    Set<WORD>(wordWrite, 1, 0x6040);
    Set<WORD>(wordWrite, 2, 0);
    Set<WORD>(wordWrite, 3, 2);
    SetOctets(wordWrite, 5, {0x06, 0x00});
    ASSERT_TRUE(manager.ExecuteCommand(&wordWrite, handle, nullptr))
        << std::hex << ErrorCode(wordWrite);
    EXPECT_EQ(Returned<WORD>(wordWrite, 2), 2);
    EXPECT_EQ(objects.Value(0x6040, 0), (Bytes{0x06, 0x00}));

    // A node that stops answering: the read's error, and the next command works again.
    responder->With([](zsim::SerialV1ZunaNode& node) { node.dropAnswers = 1; });
    // The same command object is run again, so its earlier success must be replaced by the error,
    // and the error by the next success.
    EXPECT_FALSE(manager.ExecuteCommand(&read, handle, nullptr));
    EXPECT_EQ(ErrorCode(read), k_Error_ReadingRS232Data);
    ASSERT_TRUE(manager.ExecuteCommand(&read, handle, nullptr)) << std::hex << ErrorCode(read);
}

// ZUNA2 command ids carry 0x20000 above the op-code: 0x20010 is the object read, and 0x2000E
// reaches the node as op-code 0x0E.
TEST_F(ZunaOverTarloRs232, Zuna2ReadsAnObjectAndSendsNmtWithoutAnswer)
{
    objects.Define(0x1000, 0, {0x92, 0x01, 0x02, 0x00}, true);
    const HANDLE handle = OpenDevice("ZUNA2", "TARLO_RS232");
    ASSERT_TRUE(handle);
    CCommand_DCS_Zuna2 read(0x20010);
    Set<WORD>(read, 0, 0x1000);
    ASSERT_TRUE(manager.ExecuteCommand(&read, handle, nullptr)) << std::hex << ErrorCode(read);
    EXPECT_EQ(ReturnedOctets(read, 1), (Bytes{0x92, 0x01, 0x02, 0x00}));

    CCommand_DCS_Zuna2 nmt(0x2000E);
    Set<WORD>(nmt, 0, 1);
    Set<WORD>(nmt, 1, 0x01);
    ASSERT_TRUE(manager.ExecuteCommand(&nmt, handle, nullptr)) << std::hex << ErrorCode(nmt);
    // The service returns no data, so the node's last recorded request is the proof that it
    // arrived.
    EXPECT_EQ(responder->With([](zsim::SerialV1ZunaNode& node) { return node.requests.back().opCode; }),
              0x0E);
    // The line is free for the next exchange at once.
    ASSERT_TRUE(manager.ExecuteCommand(&read, handle, nullptr)) << std::hex << ErrorCode(read);
}

// The order of the steps matters: the run command works between login and logout and is refused
// after it.
TEST_F(OrimOverInfoteamSerial, LogsInReadsAndWritesObjects)
{
    objects.Define(0x1000, 0, {0x91, 0x01, 0x00, 0x00}, true);
    objects.Define(0x2000, 1, {0, 0, 0, 0});
    // Multiplying by 3 and cutting to a byte gives 256 different values before the pattern repeats
    // (85 gives 255, 86 gives 2), so swapped or repeated segments cannot go unnoticed.
    Bytes program(300);
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<BYTE>(i * 3);
    objects.Define(0x1F50, 1, program);
    const HANDLE handle = OpenDevice("ZUNA P", "INFOTEAM SERIAL");
    ASSERT_TRUE(handle);

    CCommand_DCS_Orim login(0x10040);
    ASSERT_TRUE(manager.ExecuteCommand(&login, handle, nullptr)) << std::hex << ErrorCode(login);
    EXPECT_TRUE(responder->With([](zsim::InfoteamSerialOrimNode& node) { return node.loggedIn; }));

    CCommand_DCS_Orim read(0x10010);
    Set<BYTE>(read, 0, 0);
    Set<WORD>(read, 1, 0x1000);
    Set<BYTE>(read, 2, 0);
    Set<BYTE>(read, 3, 1);
    ASSERT_TRUE(manager.ExecuteCommand(&read, handle, nullptr)) << std::hex << ErrorCode(read);
    EXPECT_EQ(ReturnedOctets(read, 1), (Bytes{0x91, 0x01, 0x00, 0x00}));

    // Unlike the ZUNA write, no count is set; the octets alone are given. They are 0x12345678 with
    // the low byte first.
    CCommand_DCS_Orim write(0x10011);
    Set<WORD>(write, 1, 0x2000);
    Set<BYTE>(write, 2, 1);
    SetOctets(write, 4, {0x78, 0x56, 0x34, 0x12});
    ASSERT_TRUE(manager.ExecuteCommand(&write, handle, nullptr)) << std::hex << ErrorCode(write);
    EXPECT_EQ(objects.Value(0x2000, 1), (Bytes{0x78, 0x56, 0x34, 0x12}));

    // 0x3000 was not defined above, so the node answers with an abort code, which must come
    // through as the command's error.
    CCommand_DCS_Orim missing(0x10010);
    Set<WORD>(missing, 1, 0x3000);
    EXPECT_FALSE(manager.ExecuteCommand(&missing, handle, nullptr));
    EXPECT_EQ(ErrorCode(missing), zsim::k_AbortObjectDoesNotExist);

    // A long object in segments, under the kept locks.
    CCommand_DCS_Orim initiate(0x10012);
    Set<WORD>(initiate, 1, 0x1F50);
    Set<BYTE>(initiate, 2, 1);
    ASSERT_TRUE(manager.ExecuteCommand(&initiate, handle, nullptr))
        << std::hex << ErrorCode(initiate);
    // Initiating yields only the total length; the data follows with the segment commands.
    EXPECT_EQ(Returned<DWORD>(initiate, 1), 300u);
    Bytes got;
    // The limit keeps a missing end mark from looping forever. Ten rounds are enough as long as
    // segments average 30 bytes or more.
    for (int segment = 0; segment < 10; ++segment)
    {
        CCommand_DCS_Orim next(0x10014);
        ASSERT_TRUE(manager.ExecuteCommand(&next, handle, nullptr)) << std::hex << ErrorCode(next);
        const Bytes data = ReturnedOctets(next, 2);
        got.insert(got.end(), data.begin(), data.end());
        // Bit 7 of return parameter 1 marks the last segment. It is tested after the data is
        // appended, because the last segment carries data too.
        if (Returned<BYTE>(next, 1) & 0x80)
            break;
    }
    EXPECT_EQ(got, program);

    CCommand_DCS_Orim run(0x10042);
    Set<BYTE>(run, 0, 1);
    ASSERT_TRUE(manager.ExecuteCommand(&run, handle, nullptr)) << std::hex << ErrorCode(run);
    EXPECT_EQ(responder->With([](zsim::InfoteamSerialOrimNode& node) { return node.runState; }), 1);

    CCommand_DCS_Orim logout(0x10041);
    ASSERT_TRUE(manager.ExecuteCommand(&logout, handle, nullptr)) << std::hex << ErrorCode(logout);
    // The same command that succeeded before the logout. The node's status appears twice: as the
    // error code and, as a byte, in return parameter 0.
    CCommand_DCS_Orim refusedRun(0x10042);
    Set<BYTE>(refusedRun, 0, 1);
    EXPECT_FALSE(manager.ExecuteCommand(&refusedRun, handle, nullptr));
    EXPECT_EQ(ErrorCode(refusedRun), zsim::InfoteamSerialOrimNode::k_StatusNotLoggedIn);
    EXPECT_EQ(Returned<BYTE>(refusedRun, 0), zsim::InfoteamSerialOrimNode::k_StatusNotLoggedIn);
}

}  // namespace
}  // namespace SerialV1AndInfoteamEndToEndTestLocal
