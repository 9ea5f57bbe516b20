// The NI-XNET gateway against the simulated NI-XNET library, loaded by name through
// ZUNAPCMD_DRIVER_PATH as the vendor's would be: devices and interfaces, the two sessions of a
// port, rates, frames of both identifier widths, recovery, and a drive end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/ErrorCodes.h"
#include "platform/Clock.h"
#include "interface/CanAdapterTestSupport.h"
#include "interface/GatewayNItoNiXnetLib.h"

namespace NiXnetGatewayTestLocal
{
namespace
{

using namespace cantest;

namespace
{
using Calls = std::vector<std::string>;

class NiXnetGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedDrivers();
        // Two interfaces, CAN1 and CAN2.
        m_device = Net().AddAdapter("NI PCI-8512/2", 2, "nixnet");
        m_pInterface = std::make_unique<CGatewayNItoNiXnetLib>();
    }

    std::unique_ptr<CGatewayNItoNiXnetLib> NewPort()
    {
        return std::unique_ptr<CGatewayNItoNiXnetLib>(
            static_cast<CGatewayNItoNiXnetLib*>(m_pInterface->Clone()));
    }

    std::unique_ptr<CGatewayNItoNiXnetLib> OpenPort(const std::string& portName = "CAN1")
    {
        auto pPort = NewPort();
        CErrorInfo error;
        EXPECT_TRUE(pPort->OpenPort(portName, &error)) << std::hex << error.GetErrorCode();
        return pPort;
    }

    // The calls noted since the last look.
    static Calls TakeCalls()
    {
        Calls calls = Net().GetCallLog();
        Net().ClearCallLog();
        return calls;
    }

    static long Count(const Calls& calls, const std::string& call)
    {
        return std::count(calls.begin(), calls.end(), call);
    }

    int m_device = 0;
    std::unique_ptr<CGatewayNItoNiXnetLib> m_pInterface;
};
} // namespace

TEST_F(NiXnetGateway, DevicesAreNamedAndEveryInterfaceIsAPort)
{
    Net().AddAdapter("PXI-8513", 1, "nixnet");
    Net().AddAdapter("NI-XNET", 1, "nixnet");
    EXPECT_EQ(m_pInterface->GetDeviceCount(), 3);

    struct Case
    {
        WORD board;
        WORD offset;
        const char* name;
    };
    // A leading "NI" word goes; the number is the board plus the offset.
    const Case cases[] = {
        {0, 0, "NI_PCI-8512/2 0"},
        {0, 2, "NI_PCI-8512/2 2"},
        {1, 1, "NI_PXI-8513 2"},
        {2, 0, "NI_NI-XNET 2"},
    };
    for(const Case& c : cases)
    {
        std::string name;
        ASSERT_TRUE(m_pInterface->GetInterfaceName(&name, c.board, c.offset)) << c.name;
        EXPECT_EQ(name, c.name);
    }
    EXPECT_FALSE(m_pInterface->GetInterfaceName(nullptr, 3, 0));

    // The names of all interfaces of the system, whatever the board.
    ASSERT_TRUE(m_pInterface->InitPortNameSelection(1, 0));
    CStringArray names;
    m_pInterface->GetPortNameSelection(&names, nullptr);
    EXPECT_EQ(names, (CStringArray{"CAN1", "CAN2", "CAN3", "CAN4"}));
    EXPECT_TRUE(m_pInterface->IsPortNameValid("CAN2"));
    EXPECT_FALSE(m_pInterface->IsPortNameValid("2"));
    EXPECT_FALSE(NewPort()->InitPortNameSelection(3, 0));

    // Every use of the system closes it again.
    const Calls calls = TakeCalls();
    EXPECT_GT(Count(calls, "nxSystemOpen"), 0);
    EXPECT_EQ(Count(calls, "nxSystemOpen"), Count(calls, "nxSystemClose"));
}

TEST_F(NiXnetGateway, NamesTheDriverCannotGiveAreRefusedOrBounded)
{
    // A name larger than any real one is not read; the other interfaces are still offered.
    Net().SetAttribute(m_device, 1, "interfaceName", std::string(0x20000, 'A'));
    EXPECT_FALSE(m_pInterface->InitPortNameSelection(0, 0));
    CStringArray names;
    m_pInterface->GetPortNameSelection(&names, nullptr);
    EXPECT_EQ(names, (CStringArray{"CAN1"}));

    Net().FailNextCall("nxSystemOpen");
    EXPECT_EQ(m_pInterface->GetDeviceCount(), 0);
    Net().FailNextCall("nxGetProperty");
    EXPECT_FALSE(m_pInterface->GetInterfaceName(nullptr, 0, 0));
    Net().Reset();
    EXPECT_EQ(m_pInterface->GetDeviceCount(), 0);
    EXPECT_FALSE(m_pInterface->InitPortNameSelection(0, 0));
}

TEST_F(NiXnetGateway, OpenCreatesBothSessionsAndSettingsApplyTheRate)
{
    CDWordArray rates;
    m_pInterface->GetBaudrateSelection(&rates, nullptr);
    EXPECT_EQ(rates, (CDWordArray{1000000, 800000, 500000, 250000, 125000, 50000}));
    DWORD rate = 0;
    DWORD timeout = 0;
    m_pInterface->GetDefaultPortSettings(&rate, &timeout);
    EXPECT_EQ(rate, 1000000u);
    EXPECT_EQ(timeout, 500u);

    // The sessions run at the interface's own rate until settings are applied.
    Net().SetAttribute(m_device, 1, "bitRate", "250000");
    TakeCalls();
    auto pPort = OpenPort("CAN2");
    EXPECT_EQ(TakeCalls(), (Calls{"nxCreateSession(CAN2,6)", "nxCreateSession(CAN2,9)"}));
    EXPECT_EQ(Net().GetAttribute(m_device, 1, "bitRate"), "250000");

    CErrorInfo error;
    ASSERT_TRUE(pPort->SetPortSettings(125000, 200, FALSE, &error)) << std::hex << error.GetErrorCode();
    EXPECT_EQ(TakeCalls(), (Calls{"nxStop(6)", "nxStop(9)", "nxSetProperty(6,125000)",
                                  "nxSetProperty(9,125000)", "nxStart(6)", "nxStart(9)"}));
    EXPECT_EQ(Net().GetAttribute(m_device, 1, "bitRate"), "125000");
    EXPECT_TRUE(Net().GetController(m_device, 1).started);
    pPort->GetPortSettings(&rate, &timeout);
    EXPECT_EQ(rate, 125000u);
    EXPECT_EQ(timeout, 200u);

    // Rates outside the high-speed selection are refused before the driver is asked.
    for(const DWORD refused : {20000u, 10000u, 100000u, 83333u, 0u})
    {
        error.Reset();
        EXPECT_FALSE(pPort->SetPortSettings(refused, 300, FALSE, &error)) << refused;
        EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings) << refused;
        EXPECT_TRUE(TakeCalls().empty()) << refused;
    }
    // A rate the driver does not take fails with the same code.
    Net().FailNextCall("nxSetProperty");
    error.Reset();
    EXPECT_FALSE(pPort->SetPortSettings(500000, 300, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
    pPort->GetPortSettings(&rate, &timeout);
    EXPECT_EQ(rate, 125000u);
    EXPECT_EQ(timeout, 200u);
    EXPECT_TRUE(pPort->ClosePort(&error));
}

TEST_F(NiXnetGateway, WithoutSessionsTheDriverIsNotCalled)
{
    auto pPort = NewPort();
    TakeCalls();
    CErrorInfo error;
    EXPECT_FALSE(pPort->SetPortSettings(500000, 100, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_EQ(Transmit(*pPort, 0x601, FALSE, 1, {1}).error, k_Error_PortNotOpen);
    EXPECT_EQ(Receive(*pPort, 10).error, k_Error_PortNotOpen);
    error.Reset();
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_TRUE(pPort->ResetPort(&error));
    EXPECT_TRUE(TakeCalls().empty());

    // A name of 10 characters does not fit the driver's buffer; an unknown one is not opened.
    for(const char* name : {"CAN1234567", "CAN1      ", "CAN9", ""})
    {
        error.Reset();
        EXPECT_FALSE(pPort->OpenPort(name, &error)) << name;
        EXPECT_EQ(error.GetErrorCode(), k_Error_OpeningPort) << name;
    }
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(NiXnetGateway, AFailedOpenLeavesNoSessionBehind)
{
    Net().SetAttribute(m_device, 0, "refusedMode", "9");
    auto pPort = NewPort();
    TakeCalls();
    CErrorInfo error;
    EXPECT_FALSE(pPort->OpenPort("CAN1", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_OpeningPort);
    EXPECT_EQ(TakeCalls(), (Calls{"nxCreateSession(CAN1,6)", "nxClear(6)"}));
    error.Reset();
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);

    // The interface is free for the next attempt.
    Net().SetAttribute(m_device, 0, "refusedMode", "-1");
    ASSERT_TRUE(pPort->OpenPort("CAN1", &error)) << std::hex << error.GetErrorCode();
    EXPECT_TRUE(pPort->ClosePort(&error));
}

TEST_F(NiXnetGateway, CloseClearsBothSessions)
{
    auto pPort = OpenPort();
    TakeCalls();
    CErrorInfo error;
    ASSERT_TRUE(pPort->ClosePort(&error));
    EXPECT_EQ(TakeCalls(), (Calls{"nxClear(6)", "nxClear(9)"}));
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);

    // A session the driver does not let go fails the close with a code; both are given up.
    pPort = OpenPort();
    Net().FailNextCall("nxClear");
    error.Reset();
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ClosingPort);
    EXPECT_EQ(Transmit(*pPort, 0x601, FALSE, 0, {}).error, k_Error_PortNotOpen);
    error.Reset();
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
}

TEST_F(NiXnetGateway, TransmitsFramesOfBothWidths)
{
    auto pPort = OpenPort();
    TakeCalls();
    // DLC 12 is sent as 8; a remote frame keeps its DLC.
    ASSERT_TRUE(Transmit(*pPort, 0x601, FALSE, 12, {1, 2, 3, 4, 5, 6, 7, 8}).result);
    EXPECT_EQ(TakeCalls(), (Calls{"nxWriteFrame(24,10)"}));
    ASSERT_TRUE(Transmit(*pPort, 0x701, TRUE, 4, {9, 9, 9, 9}).result);
    ASSERT_TRUE(Transmit(*pPort, 0x12345678, FALSE, 2, {0xAA, 0xBB}, true).result);
    // Stray high bits of a standard identifier (the extended flag among them) are refused, not
    // sent as an extended frame.
    const Sent refused = Transmit(*pPort, 0x20000123, FALSE, 1, {0x11});
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.error, k_Error_BadParameter);
    ASSERT_TRUE(Transmit(*pPort, 0x123, FALSE, 1, {0x11}).result);

    const auto sent = Net().GetSentFrames(m_device, 0);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].id, 0x601u);
    EXPECT_EQ(sent[0].dlc, 8);
    EXPECT_EQ(Data(sent[0]), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(sent[1].rtr);
    EXPECT_EQ(sent[1].dlc, 4);
    EXPECT_TRUE(sent[2].extended);
    EXPECT_EQ(sent[2].id, 0x12345678u);
    EXPECT_EQ(Data(sent[2]), (Bytes{0xAA, 0xBB}));
    EXPECT_FALSE(sent[3].extended);
    EXPECT_EQ(sent[3].id, 0x123u);
    EXPECT_TRUE(Net().GetSentFrames(m_device, 1).empty());

    Net().FailNextCall("nxWriteFrame");
    const Sent failed = Transmit(*pPort, 0x601, FALSE, 1, {1});
    EXPECT_FALSE(failed.result);
    EXPECT_EQ(failed.error, k_Error_TransmittingCanFrame);
}

TEST_F(NiXnetGateway, ReceivesAndFiltersFramesOfBothWidths)
{
    auto pPort = OpenPort();
    // Both receives report the identifier at its own width.
    Net().Inject(m_device, 0, Frame(0x12345678, {7}, false, true));
    Net().Inject(m_device, 0, Frame(0x12345678, {7}, false, true));
    Net().Inject(m_device, 0, Frame(0x181, {1, 2}));
    EXPECT_EQ(Receive(*pPort, 100).cobId, 0x12345678u);
    EXPECT_EQ(Receive(*pPort, 100, false, 0, FALSE, true).cobId, 0x12345678u);
    const Received standard = Receive(*pPort, 100);
    EXPECT_EQ(standard.cobId, 0x181u);
    EXPECT_EQ(standard.data, (Bytes{1, 2}));

    // A standard filter compares 11 bits: it drops 0x701 and passes an extended frame ending in
    // 0x081, reported in full.
    Net().Inject(m_device, 0, Frame(0x701, {5}));
    Net().Inject(m_device, 0, Frame(0x12345081, {3}, false, true));
    const Received filtered = Receive(*pPort, 100, true, 0x081, FALSE);
    ASSERT_TRUE(filtered.result);
    EXPECT_EQ(filtered.cobId, 0x12345081u);
    EXPECT_FALSE(Receive(*pPort, 1).result);  // 0x701 was consumed by the filter

    // The 29-bit filter compares all 29 bits.
    Net().Inject(m_device, 0, Frame(0x00000081, {1}, false, true));
    Net().Inject(m_device, 0, Frame(0x1ABCDEF0, {2}, false, true));
    EXPECT_EQ(Receive(*pPort, 100, true, 0x1ABCDEF0, FALSE, true).cobId, 0x1ABCDEF0u);

    // A remote frame gives its DLC and no data; an RTR filter of 1 passes remote frames only.
    Net().Inject(m_device, 0, Frame(0x281, {1, 2, 3}));
    Net().Inject(m_device, 0, Frame(0x281, {0, 0, 0}, true));
    const Received remote = Receive(*pPort, 100, true, 0x281, TRUE);
    ASSERT_TRUE(remote.result);
    EXPECT_TRUE(remote.rtr);
    EXPECT_EQ(remote.dlc, 3);
}

TEST_F(NiXnetGateway, EveryFrameOfABurstIsDelivered)
{
    auto pPort = OpenPort();
    for(BYTE i = 0; i < 6; ++i)
        Net().Inject(m_device, 0, Frame(0x180u + i, {i}));
    for(BYTE i = 0; i < 6; ++i)
    {
        const Received r = Receive(*pPort, 100);
        ASSERT_TRUE(r.result) << int(i);
        EXPECT_EQ(r.cobId, 0x180u + i);
        EXPECT_EQ(r.data, (Bytes{i}));
    }
}

TEST_F(NiXnetGateway, ReceiveWaitsAtMostItsTimeout)
{
    auto pPort = OpenPort();
    // A port time-out of 0 still makes one poll (a command's time-out of 0 would not even get
    // the gateway lock).
    CErrorInfo error;
    ASSERT_TRUE(pPort->SetPortSettings(500000, 0, FALSE, &error));
    Net().Inject(m_device, 0, Frame(0x581, {0x43}));
    EXPECT_TRUE(Receive(*pPort, -1).result);
    EXPECT_EQ(Receive(*pPort, -1).error, k_Error_ReceivingCanFrame);

    const UINT64 start = MonotonicMilliseconds();
    const Received none = Receive(*pPort, 30);
    const UINT64 elapsed = MonotonicMilliseconds() - start;
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.error, k_Error_ReceivingCanFrame);
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 3000u);

    // Without a command time-out the port's own applies.
    ASSERT_TRUE(pPort->SetPortSettings(500000, 20, FALSE, &error));
    EXPECT_EQ(Receive(*pPort, -1).error, k_Error_ReceivingCanFrame);
}

TEST_F(NiXnetGateway, ResetRecoversTheControllerByItsState)
{
    auto pPort = OpenPort();
    struct Case
    {
        uint32_t state;
        Calls calls;
    };
    // Starting the receive session restarts the controller, so the transmit session then reads
    // a clear state.
    const Case cases[] = {
        {0x0, {}},
        {0x1, {"nxFlush(6)", "nxFlush(9)"}},
        {0x2, {"nxStart(6)"}},
        {0x4, {"nxFlush(6)", "nxStop(6)", "nxStart(6)", "nxFlush(6)"}},
    };
    for(const Case& c : cases)
    {
        Net().SetControllerStatus(m_device, 0, c.state);
        TakeCalls();
        CErrorInfo error;
        EXPECT_TRUE(pPort->ResetPort(&error)) << c.state;
        EXPECT_EQ(TakeCalls(), c.calls) << c.state;
    }
    // A flush discards what was received.
    Net().Inject(m_device, 0, Frame(0x181, {1}));
    Net().SetControllerStatus(m_device, 0, 0x1);
    EXPECT_TRUE(pPort->ResetPort(nullptr));
    EXPECT_FALSE(Receive(*pPort, 1).result);
}

// In a child process, after every gateway of the parent has let the library go.
static void CheckXnetWithoutLibrary()
{
    setenv("ZUNAPCMD_DRIVER_PATH", "/nonexistent", 1);
    CGatewayNItoNiXnetLib gateway;
    CErrorInfo error;
    EXPECT_EQ(gateway.GetDeviceCount(), 0);
    EXPECT_FALSE(gateway.GetInterfaceName(nullptr, 0, 0));
    EXPECT_FALSE(gateway.InitPortNameSelection(0, 0));
    EXPECT_FALSE(gateway.OpenPort("CAN1", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
    error.Reset();
    EXPECT_FALSE(gateway.SetPortSettings(500000, 100, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
    error.Reset();
    EXPECT_FALSE(gateway.ResetPort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
    error.Reset();
    EXPECT_FALSE(gateway.ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
    EXPECT_EQ(Transmit(gateway, 0x601, FALSE, 1, {1}).error, k_Error_DriverLibraryNotLoaded);
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(NiXnetGatewayDeathTest, WithoutTheLibraryEveryOperationFails)
{
    // A plain fork: the 32-bit tests run under an emulator that cannot re-execute the program.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(CheckXnetWithoutLibrary(), ::testing::ExitedWithCode(0), "");
}

TEST_F(NiXnetGateway, Zuna2AnswersOverCanOpen)
{
    Net().AddNode(m_device, 1, zunasim::NodeFamily::Zuna2, 1);
    ExpectZuna2AnswersOverCanOpen("NI", "NI_PCI-8512/2 0", "CAN2");
}

TEST_F(NiXnetGateway, Zuna2AnswersAfterTheNiCanCards)
{
    // NI-XNET devices are numbered after the NI-CAN cards.
    Net().AddAdapter("PCI-CAN/2", 2, "nican");
    Net().AddNode(m_device, 0, zunasim::NodeFamily::Zuna2, 1);
    ExpectZuna2AnswersOverCanOpen("NI", "NI_PCI-8512/2 1", "CAN1");
}

// A rate the sessions cannot be stopped, set or started at is given up: both sessions run on
// at the previous rate, and the port sends and receives as before.
TEST_F(NiXnetGateway, NewSettingsThatCannotBeAppliedLeaveThePortRunningAtThePreviousRate)
{
    for(const char* failing : {"nxStop", "nxSetProperty", "nxStart"})
    {
        SCOPED_TRACE(failing);
        auto pPort = OpenPort("CAN1");
        CErrorInfo error;
        ASSERT_TRUE(pPort->SetPortSettings(250000, 200, FALSE, &error));
        Net().FailNextCall(failing);
        EXPECT_FALSE(pPort->SetPortSettings(500000, 300, FALSE, &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
        DWORD rate = 0;
        DWORD timeout = 0;
        pPort->GetPortSettings(&rate, &timeout);
        EXPECT_EQ(rate, 250000u);
        EXPECT_EQ(timeout, 200u);
        EXPECT_EQ(Net().GetAttribute(m_device, 0, "bitRate"), "250000");

        Net().Inject(m_device, 0, Frame(0x581, {0x43, 0x00, 0x10}));
        const Received received = Receive(*pPort, 100);
        EXPECT_TRUE(received.result) << std::hex << received.error;
        EXPECT_EQ(received.cobId, 0x581u);
        EXPECT_TRUE(Transmit(*pPort, 0x601, FALSE, 1, {0x40}).result);
        EXPECT_TRUE(pPort->ClosePort(&error));
    }
}

}  // namespace
}  // namespace NiXnetGatewayTestLocal
