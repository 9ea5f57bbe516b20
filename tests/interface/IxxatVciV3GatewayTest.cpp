// The IXXAT VCI V3 gateway against the simulated VCI V3 library, loaded by name through
// ZUNAPCMD_DRIVER_PATH as the vendor's would be.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "commands/Command_I.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/GatewayIXXATtoVCIV3.h"
#include "interface/InterfaceManager.h"
#include "interface/SimDriverPath.h"

namespace IxxatVciV3GatewayTestLocal
{
namespace
{

using zunasim::CanFrame;
using zunasim::CanOpenNetwork;

namespace
{
// Builds a frame to inject into the simulated bus. The DLC is the full size of the data while the
// copy stops at 8 bytes, the size of the frame's buffer. A remote frame may be given bytes too, so
// that a test can check they do not reach the caller.
CanFrame IxxatFrame(uint32_t id, std::vector<uint8_t> data, bool rtr = false)
{
    CanFrame frame;
    frame.id = id;
    frame.rtr = rtr;
    frame.dlc = static_cast<uint8_t>(data.size());
    for(size_t i = 0; i < data.size() && i < 8; ++i)
        frame.data[i] = data[i];
    return frame;
}

// Two gateway objects play different parts here. The one in m_pInterface stands for the adapter,
// and clones of it stand for ports. Tests act through a gateway and then look at the simulated
// network, where GetController(0, 1) is the second controller of the adapter added in SetUp.
class IxxatVciV3Gateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedDrivers();
        // The first adapter on the network gets index 0, which is the first argument of the
        // network calls in the tests. Its two channels are the ports CAN0 and CAN1.
        CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 2);
        m_pInterface = std::make_unique<CGatewayIXXATtoVCIV3>();
    }

    // The interface's gateway opens the adapter; a port's clone opens a channel on it.
    std::unique_ptr<CGatewayIXXATtoVCIV3> OpenPort(const std::string& portName = "CAN0")
    {
        CErrorInfo error;
        // EXPECT and not ASSERT, because an ASSERT cannot leave a function that returns a value.
        // After a failed open the port is still returned, and the test goes on with a closed one.
        EXPECT_TRUE(m_pInterface->OpenInterface("IXXAT_USB-to-CAN compact 0", &error));
        // Clone hands over a new object through a base type, so the cast holds as long as Clone
        // creates the same class. The unique_ptr takes ownership of it.
        std::unique_ptr<CGatewayIXXATtoVCIV3> pPort(
            static_cast<CGatewayIXXATtoVCIV3*>(m_pInterface->Clone()));
        EXPECT_TRUE(pPort->OpenPort(portName, &error)) << std::hex << error.GetErrorCode();
        return pPort;
    }

    // Runs the transmit command 0x10001 with its four parameters: identifier, remote flag, DLC and
    // data. The DLC is passed on as given and is not tied to the data, so a test can ask for 12
    // with eight bytes. A caller that needs a time-out or the error code passes its own command.
    static BOOL Transmit(CGatewayIXXATtoVCIV3& port, DWORD cobId, BOOL rtr, BYTE dlc,
                         std::vector<BYTE> data, CCommand_I_CAN* pCommand = nullptr)
    {
        CCommand_I_CAN local(0x10001);
        CCommand_I_CAN& command = pCommand ? *pCommand : local;
        // Eight bytes are handed over below whatever the test gave, so shorter data is padded with
        // zeros first. Without this, {1} would be read seven bytes past its end.
        data.resize(8, 0);
        command.SetParameterData(0, &cobId, 4);
        command.SetParameterData(1, &rtr, 4);
        command.SetParameterData(2, &dlc, 1);
        command.SetParameterData(3, data.data(), 8);
        return port.ProcessCommand(&command, nullptr, nullptr, nullptr);
    }

    // What one receive command left behind. The fields are preset, so a value the command does not
    // return reads as zero.
    struct Received
    {
        BOOL result = FALSE;
        DWORD error = 0;
        DWORD cobId = 0;
        BOOL rtr = FALSE;
        BYTE dlc = 0;
        std::vector<BYTE> data;
    };
    // Runs one receive command and collects its outcome. Command 0x10002 takes whatever frame
    // comes next, while 0x10003 carries an identifier and a remote flag to wait for. The values
    // are copied out after a failure as well, so a test has to look at the result before it relies
    // on the frame.
    static Received Receive(CGatewayIXXATtoVCIV3& port, LONG timeout, bool filtered = false,
                            DWORD cobIdFilter = 0, BOOL rtrFilter = FALSE)
    {
        CCommand_I_CAN command(filtered ? 0x10003 : 0x10002);
        if(filtered)
        {
            command.SetParameterData(0, &cobIdFilter, 4);
            command.SetParameterData(1, &rtrFilter, 4);
        }
        // A value of -1 leaves the command without a time-out of its own, and the port's then
        // applies.
        command.SetTimeout(timeout);
        Received r;
        r.result = port.ProcessCommand(&command, nullptr, nullptr, nullptr);
        command.GetErrorCode(&r.error);
        command.GetReturnParameterData(0, &r.cobId, 4);
        command.GetReturnParameterData(1, &r.rtr, 4);
        command.GetReturnParameterData(2, &r.dlc, 1);
        // The size comes from the command and not from the DLC, so tests can compare the two: a
        // filtered remote frame with DLC 4 still comes with eight bytes.
        r.data.resize(command.GetReturnParameterLength(3));
        if(!r.data.empty())
            command.GetReturnParameterData(3, r.data.data(), static_cast<DWORD>(r.data.size()));
        return r;
    }

    std::unique_ptr<CGatewayIXXATtoVCIV3> m_pInterface;
};
} // namespace

TEST_F(IxxatVciV3Gateway, CountsNamesAndOffersChannels)
{
    EXPECT_EQ(m_pInterface->GetDeviceCount(), 1);
    std::string name;
    ASSERT_TRUE(m_pInterface->GetInterfaceName(&name, 0, 0));
    EXPECT_EQ(name, "IXXAT_USB-to-CAN compact 0");
    // The last argument is the number written at the end of the name. It is not checked against
    // the adapters present: 2 gives a name although there is one adapter.
    ASSERT_TRUE(m_pInterface->GetInterfaceName(&name, 0, 2));
    EXPECT_EQ(name, "IXXAT_USB-to-CAN compact 2");
    // Board index 1 is past the single adapter, whose index is 0.
    EXPECT_FALSE(m_pInterface->GetInterfaceName(&name, 1, 0));

    ASSERT_TRUE(m_pInterface->InitPortNameSelection(0, 0));
    CStringArray names;
    ASSERT_TRUE(m_pInterface->GetPortNameSelection(&names, nullptr));
    EXPECT_EQ(names, (CStringArray{"CAN0", "CAN1"}));
    EXPECT_TRUE(m_pInterface->IsPortNameValid("CAN1"));
    EXPECT_TRUE(m_pInterface->IsPortNameValid("1"));
    EXPECT_FALSE(m_pInterface->IsPortNameValid("CAN2"));

    CErrorInfo error;
    // Three names that fail with the same code: a number with no adapter behind it, a foreign
    // vendor prefix, and a name cut off before its number.
    EXPECT_FALSE(m_pInterface->OpenInterface("IXXAT_USB-to-CAN compact 1", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadInterfaceName);
    EXPECT_FALSE(m_pInterface->OpenInterface("Kvaser_USB-to-CAN compact 0", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadInterfaceName);
    EXPECT_FALSE(m_pInterface->OpenInterface("IXXAT_USB-to-CAN", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadInterfaceName);
}

// In a child process, after every gateway of the parent has let the library go: a library that
// is still loaded would be found again by its name.
static void CheckV3WithoutLibrary()
{
    // The last argument makes setenv replace a path that is already set. The change stays in the
    // child process, so later tests still find the simulated library.
    setenv("ZUNAPCMD_DRIVER_PATH", "/nonexistent", 1);
    CGatewayIXXATtoVCIV3 gateway;
    CErrorInfo error;
    EXPECT_EQ(gateway.GetDeviceCount(), 0);
    EXPECT_FALSE(gateway.OpenInterface("IXXAT_USB-to-CAN compact 0", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
    // Cleared between the calls. Otherwise the code left by the call before would satisfy the next
    // check, even if that call reported nothing.
    error.Reset();
    EXPECT_FALSE(gateway.OpenPort("CAN0", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
    error.Reset();
    EXPECT_FALSE(gateway.SetPortSettings(500000, 100, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
    EXPECT_FALSE(gateway.ClosePort(nullptr));
    // The parent sees the child's exit status and not its failed expectations, so they are turned
    // into the status here. The explicit exit also keeps the child from running on into the
    // remaining tests.
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

// A plain TEST without the fixture, so no gateway of its own holds the library when the child is
// forked. GoogleTest also runs suites whose names end in DeathTest ahead of the others.
TEST(IxxatVciV3GatewayDeathTest, WithoutTheLibraryEveryOperationFails)
{
    // A plain fork: the 32-bit tests run under an emulator that cannot re-execute the program.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(CheckV3WithoutLibrary(), ::testing::ExitedWithCode(0), "");
}

// Opening a port already applies a rate, so the first checks need no call to SetPortSettings.
// Register values and resulting bit rate are both checked, which shows that the pair from the
// table really gives the rate asked for.
TEST_F(IxxatVciV3Gateway, BitRatesFromTheTimingTable)
{
    auto pPort = OpenPort();
    auto& net = CanOpenNetwork::Instance();
    EXPECT_EQ(net.GetController(0, 0).btr0, 0x00);  // 1000000 bit/s by default
    EXPECT_EQ(net.GetController(0, 0).btr1, 0x14);
    EXPECT_EQ(net.GetBitRate(0, 0), 1000000u);  // the bus runs at the applied settings

    CErrorInfo error;
    ASSERT_TRUE(pPort->SetPortSettings(100000, 200, FALSE, &error));
    // Read as bit timing registers at a 16 MHz clock, 0x04 divides by 2 * 5 and 0x1C makes a bit
    // of 1 + 13 + 2 = 16 quanta: 16000000 / 10 / 16 = 100000.
    EXPECT_EQ(net.GetController(0, 0).btr0, 0x04);
    EXPECT_EQ(net.GetController(0, 0).btr1, 0x1C);
    EXPECT_EQ(net.GetBitRate(0, 0), 100000u);
    // A new rate must leave the controller running, or the port would be silent after a successful
    // call.
    EXPECT_TRUE(net.GetController(0, 0).started);

    // 83333 has no entry in the timing table. The call fails, yet the port reports the refused
    // rate and time-out afterwards: the settings are recorded even when the controller does not
    // take them.
    EXPECT_FALSE(pPort->SetPortSettings(83333, 300, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
    DWORD baudrate = 0, timeout = 0;
    pPort->GetPortSettings(&baudrate, &timeout);
    EXPECT_EQ(baudrate, 83333u);
    EXPECT_EQ(timeout, 300u);

    EXPECT_FALSE(pPort->SetPortMode(0, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
}

// A refused rate leaves the controller as it runs: the drive is read as before.
TEST_F(IxxatVciV3Gateway, ARefusedRateKeepsTheChannelOnTheBus)
{
    // Node 1 listens for requests on 0x601 and answers on 0x581, the CANopen identifiers 0x600 and
    // 0x580 plus the node id.
    CanOpenNetwork::Instance().AddNode(0, 0, zunasim::NodeFamily::Zuna2, 1);
    auto pPort = OpenPort();
    CErrorInfo error;
    EXPECT_FALSE(pPort->SetPortSettings(83333, 300, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
    EXPECT_TRUE(CanOpenNetwork::Instance().GetController(0, 0).started);
    // Still the value set on opening, 1000000 bit/s, so the refusal came before the timing
    // registers were touched.
    EXPECT_EQ(CanOpenNetwork::Instance().GetController(0, 0).btr1, 0x14);

    // An SDO read request: 0x40 asks for an upload, and 0x00, 0x10, 0x00 name object 0x1000, low
    // byte first, with subindex 0.
    ASSERT_TRUE(Transmit(*pPort, 0x601, FALSE, 8, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    CCommand_I_CAN receive(0x10003);
    const DWORD answer = 0x581;
    const BOOL data = FALSE;
    receive.SetParameterData(0, &answer, 4);
    receive.SetParameterData(1, &data, 4);
    receive.SetTimeout(300);
    ASSERT_TRUE(pPort->ProcessCommand(&receive, nullptr, nullptr, nullptr));
    BYTE bytes[8] = {};
    receive.GetReturnParameterData(3, bytes, 8);
    // 0x43 announces four data bytes, followed by the object asked for. The value is sent low byte
    // first, so 92 01 02 00 reads as 0x00020192.
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 8),
              (std::vector<BYTE>{0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00}));
}

TEST_F(IxxatVciV3Gateway, RefusedRateFailsTheOpenAndLeavesNothingOpen)
{
    CErrorInfo error;
    ASSERT_TRUE(m_pInterface->OpenInterface("IXXAT_USB-to-CAN compact 0", &error));
    std::unique_ptr<CGatewayIXXATtoVCIV3> pPort(
        static_cast<CGatewayIXXATtoVCIV3*>(m_pInterface->Clone()));
    // Sets the rate that OpenPort will apply, so it has to come before the open. With 83333 the
    // open gets as far as the settings and must then undo what it has done.
    pPort->InitDefaultPortSettings(83333, 100);
    EXPECT_FALSE(pPort->OpenPort("CAN0", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_OpeningPort);
    EXPECT_EQ(CanOpenNetwork::Instance().GetOpenChannelCount(), 0);
    EXPECT_FALSE(CanOpenNetwork::Instance().GetController(0, 0).open);

    // The same object is used again: a failed open must not leave it in a state that blocks the
    // next one.
    pPort->InitDefaultPortSettings(250000, 100);
    EXPECT_TRUE(pPort->OpenPort("CAN0", &error));
    EXPECT_TRUE(pPort->ClosePort(&error));
    EXPECT_EQ(CanOpenNetwork::Instance().GetOpenChannelCount(), 0);
    // The port is already closed, so a second close is an error and not a silent success.
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_InterfaceNotOpen);
}

TEST_F(IxxatVciV3Gateway, PortNamesCan1AndOneOpenTheSameController)
{
    auto pFirst = OpenPort("CAN1");
    EXPECT_TRUE(CanOpenNetwork::Instance().GetController(0, 1).open);
    // Closed before the second open, so that the controller found open below can only be the work
    // of the name "1".
    EXPECT_TRUE(pFirst->ClosePort(nullptr));
    auto pSecond = OpenPort("1");
    EXPECT_TRUE(CanOpenNetwork::Instance().GetController(0, 1).open);
    EXPECT_FALSE(CanOpenNetwork::Instance().GetController(0, 0).open);
}

TEST_F(IxxatVciV3Gateway, TransmitClampsTheDlcAndSendsNoDataInARemoteFrame)
{
    auto pPort = OpenPort();
    // A DLC of 12 goes out as 8, the most a classic CAN frame holds.
    ASSERT_TRUE(Transmit(*pPort, 0x201, FALSE, 12, {1, 2, 3, 4, 5, 6, 7, 8}));
    // The nines must not reach the bus, while the DLC of 1 must: in a remote frame it states the
    // length asked for.
    ASSERT_TRUE(Transmit(*pPort, 0x701, TRUE, 1, {9, 9, 9, 9, 9, 9, 9, 9}));
    const auto sent = CanOpenNetwork::Instance().GetSentFrames(0, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 0x201u);
    EXPECT_EQ(sent[0].dlc, 8);
    EXPECT_EQ(sent[0].data[7], 8);
    EXPECT_TRUE(sent[1].rtr);
    EXPECT_EQ(sent[1].dlc, 1);
    EXPECT_EQ(sent[1].data[0], 0);

    // An id this gateway does not serve leaves the command as it was.
    CCommand_I_CAN extended(0x10004);
    EXPECT_FALSE(pPort->ProcessCommand(&extended, nullptr, nullptr, nullptr));
    EXPECT_EQ(extended.GetStatus(), COMMAND_IDLE);
}

TEST_F(IxxatVciV3Gateway, TransmitWaitsForQueueRoomOnlyWithinTheTimeout)
{
    auto pPort = OpenPort();
    // With no room in the queue the transmit cannot succeed, so the command's 50 ms decide when it
    // gives up.
    CanOpenNetwork::Instance().SetTransmitQueueFull(true);
    CCommand_I_CAN command(0x10001);
    command.SetTimeout(50);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Transmit(*pPort, 0x201, FALSE, 1, {1}, &command));
    // A wide limit that allows for a slow machine and still catches a wait that ignores the
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    DWORD code = 0;
    command.GetErrorCode(&code);
    EXPECT_EQ(code, k_Error_TransmittingCanFrame);
}

// Frames that do not match are taken from the queue and dropped, not kept for a later receive. The
// three frames are queued before the first call, so the match is reached after passing over two
// others.
TEST_F(IxxatVciV3Gateway, FilteredReceiveDropsOtherFrames)
{
    auto pPort = OpenPort();
    auto& net = CanOpenNetwork::Instance();
    net.Inject(0, 0, IxxatFrame(0x701, {0x05}));
    net.Inject(0, 0, IxxatFrame(0x181, {1, 2}));
    net.Inject(0, 0, IxxatFrame(0x581, {0x60, 0x40, 0x60, 0x00, 0, 0, 0, 0}));
    Received r = Receive(*pPort, 500, true, 0x581, FALSE);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.cobId, 0x581u);
    EXPECT_EQ(r.dlc, 8);
    EXPECT_EQ(r.data, (std::vector<BYTE>{0x60, 0x40, 0x60, 0x00, 0, 0, 0, 0}));
    // The frames passed over are gone.
    r = Receive(*pPort, 150);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.error, k_Error_ReceivingCanFrame);

    // rtrFilter 1 takes only remote frames, without data.
    net.Inject(0, 0, IxxatFrame(0x701, {0x05}));
    // Same identifier as the data frame before it, so the remote flag alone decides which one is
    // taken.
    net.Inject(0, 0, IxxatFrame(0x701, {9, 9, 9, 9}, true));
    r = Receive(*pPort, 500, true, 0x701, TRUE);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.rtr, TRUE);
    EXPECT_EQ(r.dlc, 4);
    // All eight bytes are zero although the DLC says 4: the nines put into the injected frame are
    // not handed on.
    EXPECT_EQ(r.data, std::vector<BYTE>(8, 0));

    // Unfiltered, a remote frame brings its DLC's bytes; a DLC of 15 stops at 8.
    CanFrame wide = IxxatFrame(0x123, {1, 2, 3, 4, 5, 6, 7, 8});
    // Set by hand, because IxxatFrame would derive 8 from the data.
    wide.dlc = 15;
    net.Inject(0, 0, wide);
    r = Receive(*pPort, 500);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.dlc, 8);
    EXPECT_EQ(r.data.size(), 8u);
}

TEST_F(IxxatVciV3Gateway, ZeroTimeoutFailsAtOnceWithoutReading)
{
    auto pPort = OpenPort();
    // Without a time-out of its own the command takes the port's.
    ASSERT_TRUE(pPort->SetPortSettings(1000000, 0, FALSE, nullptr));
    // Queued before the receive, so that a single read would find it. The failure below then shows
    // that no read took place.
    CanOpenNetwork::Instance().Inject(0, 0, IxxatFrame(0x181, {1}));
    const Received none = Receive(*pPort, -1);
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.error, k_Error_ReceivingCanFrame);
    // The frame is still queued: nothing was read.
    const Received later = Receive(*pPort, 200);
    ASSERT_TRUE(later.result);
    EXPECT_EQ(later.cobId, 0x181u);
}

TEST_F(IxxatVciV3Gateway, AShortTimeoutEndsBeforeOneWholeReadWait)
{
    auto pPort = OpenPort();
    // A node that does not answer costs its time-out, not the driver's read wait of 100 ms (a
    // search over every node id waits for 127 of them): the driver is asked to wait no longer
    // than the time-out.
    CanOpenNetwork::Instance().TakeLongestReceiveWait();
    const auto start = std::chrono::steady_clock::now();
    // Well below the 100 ms read wait, so a driver call with the full wait would show in the
    // recorded value.
    const Received none = Receive(*pPort, 5);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.error, k_Error_ReceivingCanFrame);
    EXPECT_EQ(CanOpenNetwork::Instance().TakeLongestReceiveWait(), 5u);
    // The lower bound catches a receive that gives up at once without waiting.
    EXPECT_GE(waited, std::chrono::milliseconds(5));
    // Ended with the time-out, not a thousand times later (a time-out counted in the wrong unit).
    EXPECT_LT(waited, std::chrono::seconds(2));
}

TEST_F(IxxatVciV3Gateway, ResetRestartsAFaultedControllerAndFlushesTheQueue)
{
    auto pPort = OpenPort();
    auto& net = CanOpenNetwork::Instance();
    // Frames queued before the reset, which must not turn up after it.
    for(int i = 0; i < 3; ++i)
        net.Inject(0, 0, IxxatFrame(0x181, {static_cast<uint8_t>(i)}));
    // A status other than 0 puts the controller in a faulted state for the reset to clear.
    net.SetControllerStatus(0, 0, 0x08);
    ASSERT_TRUE(pPort->ResetPort(nullptr));
    EXPECT_EQ(net.GetController(0, 0).status, 0u);
    EXPECT_TRUE(net.GetController(0, 0).started);
    EXPECT_FALSE(Receive(*pPort, 100).result);
}

// A port's clone whose channel is not open fails every channel operation with "Interface is not
// open" before any driver call: no wait in the driver, nothing changed on the bus.
TEST_F(IxxatVciV3Gateway, ChannelOperationsNeedAnOpenChannel)
{
    CErrorInfo error;
    ASSERT_TRUE(m_pInterface->OpenInterface("IXXAT_USB-to-CAN compact 0", &error));
    // Cloned but not opened: the adapter is open, its channel is not.
    std::unique_ptr<CGatewayIXXATtoVCIV3> pPort(
        static_cast<CGatewayIXXATtoVCIV3*>(m_pInterface->Clone()));
    auto& net = CanOpenNetwork::Instance();

    // One channel operation. The function runs it and returns its error code, and the text names
    // the case in a failure message.
    struct Case
    {
        const char* operation;
        std::function<DWORD(CGatewayIXXATtoVCIV3&)> run;
    };
    const Case cases[] = {
        {"transmit",
         [](CGatewayIXXATtoVCIV3& port) {
             CCommand_I_CAN command(0x10001);
             // Twice the limit checked in the loop, so a command that waited in the driver would
             // be noticed. The receive cases use 2000 for the same reason.
             command.SetTimeout(2000);
             EXPECT_FALSE(Transmit(port, 0x201, FALSE, 1, {1}, &command));
             DWORD code = 0;
             command.GetErrorCode(&code);
             return code;
         }},
        {"receive", [](CGatewayIXXATtoVCIV3& port) { return Receive(port, 2000).error; }},
        {"filtered receive",
         [](CGatewayIXXATtoVCIV3& port) { return Receive(port, 2000, true, 0x181).error; }},
        {"settings",
         [](CGatewayIXXATtoVCIV3& port) {
             CErrorInfo e;
             EXPECT_FALSE(port.SetPortSettings(500000, 300, FALSE, &e));
             return e.GetErrorCode();
         }},
        {"reset",
         [](CGatewayIXXATtoVCIV3& port) {
             CErrorInfo e;
             EXPECT_FALSE(port.ResetPort(&e));
             return e.GetErrorCode();
         }},
    };
    for(const Case& c : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.run(*pPort), k_Error_InterfaceNotOpen) << c.operation;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000))
            << c.operation;
    }
    EXPECT_TRUE(net.GetSentFrames(0, 0).empty());
    EXPECT_FALSE(net.GetController(0, 0).open);
    // A refused setting is still recorded, as on an open port.
    DWORD baudrate = 0;
    // 500000 comes from the settings case in the table above.
    pPort->GetPortSettings(&baudrate, nullptr);
    EXPECT_EQ(baudrate, 500000u);

    // Without the adapter no channel is opened.
    CGatewayIXXATtoVCIV3 unopened;
    EXPECT_FALSE(unopened.OpenPort("CAN0", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_InterfaceNotOpen);
    EXPECT_EQ(net.GetOpenChannelCount(), 0);
}

TEST_F(IxxatVciV3Gateway, TheAdapterIsOpenFromTheFirstPortToTheLastAndNotLeftOpenByAFailedOne)
{
    CanOpenNetwork& net = CanOpenNetwork::Instance();
    CInterfaceManager manager(0x1901);
    ASSERT_TRUE(manager.InitInterface("IXXAT", nullptr));
    const std::string board = "IXXAT_USB-to-CAN compact 0";
    // Counted from here: listing the boards opened and closed them too.
    const int opensBefore = net.GetCallCount("vciDeviceOpen");
    const int closesBefore = net.GetCallCount("vciDeviceClose");
    // Counts since the two values were taken. Both run on through the rest of the test, so later
    // checks include the failed first open.
    auto opens = [&] { return net.GetCallCount("vciDeviceOpen") - opensBefore; };
    auto closes = [&] { return net.GetCallCount("vciDeviceClose") - closesBefore; };

    // The first port fails: the adapter opened for it is closed again.
    net.FailNextCall("canChannelOpen");
    CErrorInfo error;
    // The simulated failure hits the channel, which is opened after the device. That is why one
    // device open and one close are expected even though no port came about.
    EXPECT_FALSE(manager.OpenInterfacePort(board, "CAN0", &error));
    EXPECT_EQ(opens(), 1);
    EXPECT_EQ(closes(), 1);
    EXPECT_TRUE(manager.AreAllHandlesFree());

    // Two ports of the board: the adapter opens with the first and closes with the last.
    const HANDLE first = manager.OpenInterfacePort(board, "CAN0", &error);
    const HANDLE second = manager.OpenInterfacePort(board, "CAN1", &error);
    ASSERT_TRUE(first && second) << std::hex << error.GetErrorCode();
    // One open for the failed port and one for the two ports together. A third would mean that the
    // second port had opened the adapter again.
    EXPECT_EQ(opens(), 2);
    EXPECT_TRUE(manager.CloseInterfacePort(first, nullptr));
    // Unchanged from the failed open: the second port still needs the adapter.
    EXPECT_EQ(closes(), 1);
    EXPECT_TRUE(net.GetController(0, 1).open);
    EXPECT_TRUE(manager.CloseInterfacePort(second, nullptr));
    EXPECT_EQ(closes(), 2);
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(net.GetOpenChannelCount(), 0);
}

}  // namespace
}  // namespace IxxatVciV3GatewayTestLocal
