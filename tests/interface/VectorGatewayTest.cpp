// The Vector XL gateway against the simulated XL library, loaded by name through
// ZUNAPCMD_DRIVER_PATH as the vendor's would be (libvxlapi64.so, or libvxlapi.so in the 32-bit
// build). Each channel of the driver configuration is one adapter.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/ErrorCodes.h"
#include "interface/CanAdapterTestSupport.h"
#include "interface/GatewayVectorToXLDrvLib.h"
#include "interface/InterfaceManager.h"

namespace VectorGatewayTestLocal
{
namespace
{

using namespace cantest;
using Log = std::vector<std::string>;

namespace
{
const std::string k_AppName =
    sizeof(void*) == 8 ? "tarlo Device 64-Bit" : "tarlo Device 32-Bit";

class VectorGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedDrivers();
        // Channels 0 and 1 on the first device (hardware index 0), channel 2 on the second.
        m_first = Net().AddAdapter("VN1630A", 2, "vector");
        m_second = Net().AddAdapter("VN1610", 1, "vector");
        m_pInterface = std::make_unique<CGatewayVectorToXLDrvLib>();
    }

    // A port's gateway for the channel at that position, named as the port names it.
    std::unique_ptr<CGatewayVectorToXLDrvLib> PortGateway(WORD position)
    {
        std::unique_ptr<CGatewayVectorToXLDrvLib> pPort(
            static_cast<CGatewayVectorToXLDrvLib*>(m_pInterface->Clone()));
        EXPECT_TRUE(pPort->GetPortInterfaceName(nullptr, position, 0));
        return pPort;
    }

    std::unique_ptr<CGatewayVectorToXLDrvLib> OpenPort(WORD position)
    {
        auto pPort = PortGateway(position);
        CErrorInfo error;
        EXPECT_TRUE(pPort->OpenPort("CAN0", &error)) << std::hex << error.GetErrorCode();
        return pPort;
    }

    static DWORD Rate(CGatewayVectorToXLDrvLib& port)
    {
        DWORD rate = 0;
        port.GetPortSettings(&rate, nullptr);
        return rate;
    }

    int m_first = 0;
    int m_second = 0;
    std::unique_ptr<CGatewayVectorToXLDrvLib> m_pInterface;
};
} // namespace

TEST_F(VectorGateway, EveryChannelIsAnAdapterNamedByTheChannel)
{
    Net().SetAttribute(m_second, -1, "channelName", "VN1610 Channel 1");
    Net().ClearCallLog();
    EXPECT_EQ(m_pInterface->GetDeviceCount(), 3);
    // Each counting or naming call gives the driver back.
    EXPECT_EQ(Net().GetCallLog(), (Log{"xlOpenDriver", "xlCloseDriver"}));

    std::string name;
    ASSERT_TRUE(m_pInterface->GetInterfaceName(&name, 1, 0));
    EXPECT_EQ(name, "Vector_VN1630A Channel 2");
    ASSERT_TRUE(m_pInterface->GetInterfaceName(&name, 2, 0));
    EXPECT_EQ(name, "Vector_VN1610 Channel 1");
    EXPECT_FALSE(m_pInterface->GetInterfaceName(&name, 3, 0));

    // One port per channel, "CAN" + the hardware index of its device.
    struct Case
    {
        WORD position;
        const char* portName;
    };
    for(const Case& c : {Case{0, "CAN0"}, Case{1, "CAN0"}, Case{2, "CAN1"}})
    {
        CGatewayVectorToXLDrvLib gateway;
        ASSERT_TRUE(gateway.InitPortNameSelection(c.position, 0)) << c.position;
        CStringArray names;
        gateway.GetPortNameSelection(&names, nullptr);
        EXPECT_EQ(names, (CStringArray{c.portName})) << c.position;
        EXPECT_TRUE(gateway.IsPortNameValid(c.portName + 3));
    }

    // A channel that is no CAN port offers no name, and so makes no interface.
    Net().SetAttribute(m_first, 1, "canPort", "0");
    CGatewayVectorToXLDrvLib noPort;
    EXPECT_FALSE(noPort.InitPortNameSelection(1, 0));
    CInterfaceManager manager(NextKey());
    ASSERT_TRUE(manager.InitInterface("Vector", nullptr));
    CStringArray interfaces;
    ASSERT_TRUE(manager.GetInterfaceNameSelection(&interfaces, nullptr));
    EXPECT_EQ(interfaces, (CStringArray{"Vector_VN1630A Channel 1", "Vector_VN1610 Channel 1"}));
}

TEST_F(VectorGateway, ChannelCountIsBoundedByTheConfigurationRecord)
{
    struct Case
    {
        const char* reported;
        WORD count;
    };
    // The low 16 bits count, and never more entries than the record holds.
    for(const Case& c : {Case{"0x10002", 2}, Case{"200", 64}})
    {
        Net().SetAttribute(m_first, -1, "configChannelCount", c.reported);
        EXPECT_EQ(m_pInterface->GetDeviceCount(), c.count) << c.reported;
    }
    EXPECT_FALSE(m_pInterface->GetInterfaceName(nullptr, 64, 0));
    EXPECT_FALSE(m_pInterface->InitPortNameSelection(70, 0));
}

TEST_F(VectorGateway, OpenTakesTheChannelsConfiguredRate)
{
    Net().SetAttribute(m_first, 1, "bitrate", "250000");
    auto pPort = PortGateway(1);
    EXPECT_EQ(Rate(*pPort), 1000000u);
    Net().ClearCallLog();
    CErrorInfo error;
    ASSERT_TRUE(pPort->OpenPort("ignored", &error)) << std::hex << error.GetErrorCode();
    EXPECT_EQ(Rate(*pPort), 250000u);
    EXPECT_EQ(Net().GetCallLog(),
              (Log{"xlOpenDriver", "xlGetChannelMask(21,0,1)",
                   "xlOpenPort(" + k_AppName + ",0x2,0x2,256,3,1)", "xlActivateChannel(0x2,1,0)"}));
    EXPECT_TRUE(Net().GetController(m_first, 1).started);

    // The driver stays open until the port closes.
    Net().ClearCallLog();
    ASSERT_TRUE(pPort->ClosePort(&error));
    EXPECT_EQ(Net().GetCallLog(),
              (Log{"xlDeactivateChannel(0x2)", "xlClosePort", "xlCloseDriver"}));
    EXPECT_EQ(Net().GetOpenChannelCount(), 0);
}

TEST_F(VectorGateway, FailedOpensLeaveNothingOpen)
{
    // No channel bears the name.
    std::unique_ptr<CGatewayVectorToXLDrvLib> pPort(
        static_cast<CGatewayVectorToXLDrvLib*>(m_pInterface->Clone()));
    Net().ClearCallLog();
    CErrorInfo error;
    EXPECT_FALSE(pPort->OpenPort("CAN0", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_OpeningPort);
    EXPECT_EQ(Net().GetCallLog(), (Log{"xlOpenDriver", "xlCloseDriver"}));

    for(const char* failing : {"xlOpenDriver", "xlGetDriverConfig", "xlOpenPort", "xlActivateChannel"})
    {
        auto pChannel = PortGateway(0);
        Net().FailNextCall(failing);
        error.Reset();
        EXPECT_FALSE(pChannel->OpenPort("CAN0", &error)) << failing;
        EXPECT_EQ(error.GetErrorCode(), k_Error_OpeningPort) << failing;
        EXPECT_EQ(Net().GetOpenChannelCount(), 0) << failing;
        EXPECT_EQ(Transmit(*pChannel, 0x601, FALSE, 0, {}).error, k_Error_PortNotOpen) << failing;
    }

    // The port that failed to activate gave its init access back: the next one sets the rate.
    auto pChannel = OpenPort(0);
    EXPECT_TRUE(pChannel->SetPortSettings(250000, 100, FALSE, &error))
        << std::hex << error.GetErrorCode();
    EXPECT_FALSE(pChannel->OpenPort("CAN0", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_OpeningPort);
    EXPECT_TRUE(pChannel->ClosePort(nullptr));
}

TEST_F(VectorGateway, BitRatesOfTheStandardList)
{
    auto pPort = OpenPort(0);
    for(DWORD rate : {1000000u, 800000u, 500000u, 250000u, 125000u, 50000u, 20000u})
    {
        Net().ClearCallLog();
        CErrorInfo error;
        EXPECT_TRUE(pPort->SetPortSettings(rate, 250, FALSE, &error)) << rate;
        EXPECT_EQ(Net().GetCallLog(),
                  (Log{"xlDeactivateChannel(0x1)", "xlCanSetChannelBitrate(0x1," + std::to_string(rate) + ")",
                       "xlActivateChannel(0x1,1,0)"}))
            << rate;
        EXPECT_EQ(Net().GetAttribute(m_first, 0, "bitrate"), std::to_string(rate));
    }

    // Other rates are refused before the channel is touched, and still recorded.
    for(DWORD rate : {100000u, 10000u, 83333u})
    {
        Net().ClearCallLog();
        CErrorInfo error;
        EXPECT_FALSE(pPort->SetPortSettings(rate, 300, FALSE, &error)) << rate;
        EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings) << rate;
        EXPECT_TRUE(Net().GetCallLog().empty()) << rate;
        DWORD recorded = 0;
        DWORD timeout = 0;
        pPort->GetPortSettings(&recorded, &timeout);
        EXPECT_EQ(recorded, rate);
        EXPECT_EQ(timeout, 300u);
    }
    EXPECT_EQ(Net().GetAttribute(m_first, 0, "bitrate"), "20000");
}

TEST_F(VectorGateway, SettingsFailuresRaiseTheirCodeAndKeepTheChannelOnTheBus)
{
    auto pPort = OpenPort(0);
    for(const char* failing : {"xlDeactivateChannel", "xlCanSetChannelBitrate", "xlActivateChannel"})
    {
        Net().FailNextCall(failing);
        CErrorInfo error;
        EXPECT_FALSE(pPort->SetPortSettings(500000, 100, FALSE, &error)) << failing;
        EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings) << failing;
    }
    // A refused rate left the channel active: it still sends.
    Net().FailNextCall("xlCanSetChannelBitrate");
    pPort->SetPortSettings(500000, 100, FALSE, nullptr);
    EXPECT_TRUE(Net().GetController(m_first, 0).started);
    EXPECT_TRUE(Transmit(*pPort, 0x181, FALSE, 1, {7}).result);

    // A second port on the channel has no init access: the driver refuses its rate.
    auto pSecond = OpenPort(0);
    CErrorInfo error;
    EXPECT_FALSE(pSecond->SetPortSettings(250000, 100, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
    EXPECT_TRUE(pSecond->ClosePort(nullptr));
    EXPECT_TRUE(pPort->ClosePort(nullptr));
}

TEST_F(VectorGateway, ChannelOperationsNeedAnOpenPort)
{
    auto pPort = PortGateway(0);
    Net().ClearCallLog();
    // None of them reaches the library with a port handle that is not open.
    EXPECT_EQ(Transmit(*pPort, 0x601, FALSE, 1, {1}).error, k_Error_PortNotOpen);
    EXPECT_EQ(Receive(*pPort, 10).error, k_Error_PortNotOpen);
    EXPECT_EQ(Receive(*pPort, 10, true, 0x581).error, k_Error_PortNotOpen);
    CErrorInfo error;
    EXPECT_FALSE(pPort->SetPortSettings(500000, 100, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    error.Reset();
    EXPECT_FALSE(pPort->ResetPort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    error.Reset();
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_TRUE(Net().GetCallLog().empty());

    // After a close the handle is gone as well.
    auto pOpen = OpenPort(0);
    ASSERT_TRUE(pOpen->ClosePort(nullptr));
    Net().ClearCallLog();
    EXPECT_EQ(Transmit(*pOpen, 0x601, FALSE, 1, {1}).error, k_Error_PortNotOpen);
    EXPECT_FALSE(pOpen->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_TRUE(Net().GetCallLog().empty());
}

TEST_F(VectorGateway, ClosingGivesTheHandleUpOnceThePortIsClosed)
{
    auto pPort = OpenPort(0);
    // The port is closed but the driver is not: the handle is not kept for a retry.
    Net().FailNextCall("xlCloseDriver");
    CErrorInfo error;
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ClosingPort);
    Net().ClearCallLog();
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_TRUE(Net().GetCallLog().empty());

    // The port could not be closed: the handle stays, and a retry closes it.
    auto pOther = OpenPort(1);
    Net().FailNextCall("xlClosePort");
    EXPECT_FALSE(pOther->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ClosingPort);
    EXPECT_TRUE(pOther->ClosePort(&error));
}

TEST_F(VectorGateway, FramesBothWays)
{
    auto pPort = OpenPort(0);
    ASSERT_TRUE(Transmit(*pPort, 0x701, TRUE, 4, {}).result);
    ASSERT_TRUE(Transmit(*pPort, 0x181, FALSE, 3, {1, 2, 3, 4}).result);
    // The DLC goes to the driver as given; data bytes only as many as the frame has.
    Net().ClearCallLog();
    ASSERT_TRUE(Transmit(*pPort, 0x182, FALSE, 12, {1, 2, 3, 4, 5, 6, 7, 8}).result);
    EXPECT_EQ(Net().GetCallLog(), (std::vector<std::string>{"xlCanTransmit(dlc 12)"}));
    const auto sent = Net().GetSentFrames(m_first, 0);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].rtr);
    EXPECT_EQ(sent[0].id, 0x701u);
    EXPECT_EQ(sent[0].dlc, 4);
    EXPECT_EQ(Data(sent[1]), (Bytes{1, 2, 3}));
    EXPECT_EQ(sent[1].data[3], 0);
    EXPECT_EQ(sent[2].dlc, 8);  // the bus carries no more
    EXPECT_EQ(Bytes(sent[2].data, sent[2].data + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(Net().GetSentFrames(m_first, 1).empty());

    // A remote frame comes with its DLC and without data bytes.
    Net().Inject(m_first, 0, Frame(0x701, {1, 2}, true));
    Received r = Receive(*pPort, 100);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.cobId, 0x701u);
    EXPECT_TRUE(r.rtr);
    EXPECT_EQ(r.dlc, 2);
    EXPECT_EQ(r.data, (Bytes{0, 0}));  // the data parameter is left unwritten

    Net().SetTransmitQueueFull(true);
    const Sent failed = Transmit(*pPort, 0x181, FALSE, 1, {1});
    EXPECT_FALSE(failed.result);
    EXPECT_EQ(failed.error, k_Error_ExecutingCommand);
}

TEST_F(VectorGateway, FilteredReceiveDropsWhatDoesNotPass)
{
    auto pPort = OpenPort(0);
    // A remote request wanted: data frames of the same and of other identifiers are dropped.
    Net().Inject(m_first, 0, Frame(0x181, {1}));
    Net().Inject(m_first, 0, Frame(0x701, {5}));
    Net().Inject(m_first, 0, Frame(0x701, {}, true));
    Received r = Receive(*pPort, 200, true, 0x701, TRUE);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.cobId, 0x701u);
    EXPECT_TRUE(r.rtr);
    EXPECT_TRUE(r.data.empty());

    // An SDO answer wanted: 0x701 and 0x181 before it are lost for later receives.
    Net().Inject(m_first, 0, Frame(0x701, {5}));
    Net().Inject(m_first, 0, Frame(0x181, {1, 2}));
    Net().Inject(m_first, 0, Frame(0x581, {0x43, 0x00, 0x10, 0x00, 1, 2, 3, 4}));
    r = Receive(*pPort, 200, true, 0x581, FALSE);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.cobId, 0x581u);
    EXPECT_EQ(r.data, (Bytes{0x43, 0x00, 0x10, 0x00, 1, 2, 3, 4}));
    r = Receive(*pPort, 20);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.error, k_Error_ExecutingCommand);
}

TEST_F(VectorGateway, ReceiveWaitsUpToTheTimeout)
{
    auto pPort = OpenPort(0);
    // A port time-out of 0 still polls once (a command without time-out of its own).
    ASSERT_TRUE(pPort->SetPortSettings(500000, 0, FALSE, nullptr));
    Net().Inject(m_first, 0, Frame(0x181, {9}));
    Received r = Receive(*pPort, -1);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.data, (Bytes{9}));
    r = Receive(*pPort, -1);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.error, k_Error_ExecutingCommand);

    // Nothing comes: the time-out, no sooner.
    const auto start = std::chrono::steady_clock::now();
    r = Receive(*pPort, 60);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.error, k_Error_ExecutingCommand);
    EXPECT_GE(waited, std::chrono::milliseconds(60));
    EXPECT_LT(waited, std::chrono::seconds(5));

    // A frame that comes during the wait ends it.
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Net().Inject(m_first, 0, Frame(0x582, {1, 2}));
    });
    r = Receive(*pPort, 3000);
    sender.join();
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.cobId, 0x582u);
}

TEST_F(VectorGateway, ResetRecoversTheControllerThenFlushes)
{
    struct Case
    {
        int hwType;
        uint32_t busStatus;
        Log calls;
    };
    const Log restart = {"xlCanRequestChipState(0x1)", "xlDeactivateChannel(0x1)",
                         "xlActivateChannel(0x1,1,0)", "xlFlushReceiveQueue"};
    const Case cases[] = {
        {21, 0, {"xlCanRequestChipState(0x1)", "xlFlushReceiveQueue"}},
        {21, 1, restart},
        {21, 2, restart},
        {21, 4, {"xlCanRequestChipState(0x1)", "xlFlushReceiveQueue"}},
        // Hardware that reports no chip state is only flushed.
        {57, 1, {"xlFlushReceiveQueue"}},
    };
    for(const Case& c : cases)
    {
        Net().SetAttribute(m_first, 0, "hwType", std::to_string(c.hwType));
        auto pPort = OpenPort(0);
        Net().SetControllerStatus(m_first, 0, c.busStatus);
        Net().Inject(m_first, 0, Frame(0x181, {1}));
        Net().Inject(m_first, 0, Frame(0x182, {2}));
        Net().ClearCallLog();
        CErrorInfo error;
        EXPECT_TRUE(pPort->ResetPort(&error)) << c.hwType << "/" << c.busStatus;
        EXPECT_EQ(Net().GetCallLog(), c.calls) << c.hwType << "/" << c.busStatus;
        // Whatever was received before is gone.
        EXPECT_FALSE(Receive(*pPort, 5).result);
        EXPECT_TRUE(pPort->ClosePort(nullptr));
    }

    auto pPort = OpenPort(0);
    Net().FailNextCall("xlFlushReceiveQueue");
    CErrorInfo error;
    EXPECT_FALSE(pPort->ResetPort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ResettingPort);
    // A driver that cannot be asked for the chip state still gets flushed.
    Net().FailNextCall("xlCanRequestChipState");
    Net().ClearCallLog();
    EXPECT_TRUE(pPort->ResetPort(&error));
    EXPECT_EQ(Net().GetCallLog(), (Log{"xlFlushReceiveQueue"}));
    EXPECT_TRUE(pPort->ClosePort(nullptr));
}

TEST_F(VectorGateway, Zuna2AnswersOverCanOpen)
{
    Net().AddNode(m_second, 0, zunasim::NodeFamily::Zuna2, 1);
    ExpectZuna2AnswersOverCanOpen("Vector", "Vector_VN1610 Channel 1", "CAN1");
}

// In a child process, after every gateway of the parent has let the library go: a library that
// is still loaded would be found again by its name.
static void CheckVectorWithoutLibrary()
{
    setenv("ZUNAPCMD_DRIVER_PATH", "/nonexistent", 1);
    CGatewayVectorToXLDrvLib gateway;
    EXPECT_EQ(gateway.GetDeviceCount(), 0);
    EXPECT_FALSE(gateway.GetInterfaceName(nullptr, 0, 0));
    EXPECT_FALSE(gateway.InitPortNameSelection(0, 0));
    CErrorInfo error;
    EXPECT_FALSE(gateway.OpenPort("CAN0", &error));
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
    EXPECT_EQ(Receive(gateway, 10).error, k_Error_DriverLibraryNotLoaded);
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(VectorGatewayDeathTest, WithoutTheLibraryEveryOperationFails)
{
    // A plain fork: the 32-bit tests run under an emulator that cannot re-execute the program.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(CheckVectorWithoutLibrary(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace VectorGatewayTestLocal
