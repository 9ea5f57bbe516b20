// The Kvaser CANlib gateway against the simulated CANlib, loaded by name through
// ZUNAPCMD_DRIVER_PATH as the vendor's would be.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/ErrorCodes.h"
#include "interface/CanAdapterTestSupport.h"
#include "interface/GatewayKvaserToKvaserCanLib.h"

namespace KvaserGatewayTestLocal
{
namespace
{

using namespace cantest;

namespace
{
class KvaserGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedDrivers();
        // Two adapters with two channels each, serial numbers 11 and 22.
        m_first = Net().AddAdapter("Kvaser Leaf Pro HS v2", 2, "kvaser");
        m_second = Net().AddAdapter("Kvaser USBcan Pro 2xHS", 2, "kvaser");
        Net().SetAttribute(m_first, -1, "serial", "11");
        Net().SetAttribute(m_second, -1, "serial", "22");
        m_pInterface = std::make_unique<CGatewayKvaserToKvaserCanLib>();
    }

    std::unique_ptr<CGatewayKvaserToKvaserCanLib> OpenPort(const std::string& interfaceName,
                                                           const std::string& portName)
    {
        CErrorInfo error;
        EXPECT_TRUE(m_pInterface->OpenInterface(interfaceName, &error));
        std::unique_ptr<CGatewayKvaserToKvaserCanLib> pPort(
            static_cast<CGatewayKvaserToKvaserCanLib*>(m_pInterface->Clone()));
        EXPECT_TRUE(pPort->OpenPort(portName, &error)) << std::hex << error.GetErrorCode();
        return pPort;
    }

    int m_first = 0;
    int m_second = 0;
    std::unique_ptr<CGatewayKvaserToKvaserCanLib> m_pInterface;
};
} // namespace

TEST_F(KvaserGateway, GroupsChannelsIntoAdaptersBySerialNumber)
{
    EXPECT_EQ(m_pInterface->GetDeviceCount(), 2);
    std::string name;
    ASSERT_TRUE(m_pInterface->GetInterfaceName(&name, 1, 0));
    EXPECT_EQ(name, "Kvaser_USBcan Pro 2xHS 1");
    ASSERT_TRUE(m_pInterface->InitPortNameSelection(1, 0));
    CStringArray names;
    m_pInterface->GetPortNameSelection(&names, nullptr);
    EXPECT_EQ(names, (CStringArray{"CAN0", "CAN1"}));
    EXPECT_TRUE(m_pInterface->IsPortNameValid("1"));

    // Adapter 1's CAN1 is the fourth channel of the library's list.
    Net().ClearCallLog();
    auto pPort = OpenPort("Kvaser_USBcan Pro 2xHS 1", "CAN1");
    EXPECT_EQ(Net().GetCallLog(), (std::vector<std::string>{"canOpenChannel(3,8)"}));
    // Its frames go out on that bus only.
    EXPECT_TRUE(Transmit(*pPort, 0x123, FALSE, 2, {0xAA, 0xBB}).result);
    EXPECT_EQ(Net().GetSentFrames(m_second, 1).size(), 1u);
    EXPECT_TRUE(Net().GetSentFrames(m_second, 0).empty());
}

TEST_F(KvaserGateway, VirtualChannelIsNeitherCountedNorListed)
{
    Net().AddAdapter("Kvaser Virtual CAN Driver", 2, "kvaser");
    Net().SetAttribute(2, -1, "capabilities", "1");
    Net().SetAttribute(2, -1, "serial", "0");
    EXPECT_EQ(m_pInterface->GetDeviceCount(), 2);
    EXPECT_FALSE(m_pInterface->GetInterfaceName(nullptr, 2, 0));
}

TEST_F(KvaserGateway, BusParametersOfTheRates)
{
    auto pPort = OpenPort("Kvaser_Leaf Pro HS v2 0", "CAN0");
    struct Case
    {
        DWORD rate;
        const char* call;
    };
    const Case cases[] = {
        {1000000, "canSetBusParams(-1,0,0,0,0,0)"}, {500000, "canSetBusParams(-2,0,0,0,0,0)"},
        {250000, "canSetBusParams(-3,0,0,0,0,0)"},  {125000, "canSetBusParams(-4,0,0,0,0,0)"},
        {100000, "canSetBusParams(-5,0,0,0,0,0)"},  {50000, "canSetBusParams(-7,0,0,0,0,0)"},
        {10000, "canSetBusParams(-9,0,0,0,0,0)"},   {800000, "canSetBusParamsC200(0x40,0x16)"},
        {20000, "canSetBusParamsC200(0x58,0x67)"},
    };
    for(const Case& c : cases)
    {
        Net().ClearCallLog();
        CErrorInfo error;
        EXPECT_TRUE(pPort->SetPortSettings(c.rate, 250, FALSE, &error)) << c.rate;
        EXPECT_EQ(Net().GetCallLog(), (std::vector<std::string>{c.call})) << c.rate;
        // The simulated bus runs at what the driver was given.
        EXPECT_EQ(Net().GetBitRate(m_first, 0), c.rate);
        DWORD rate = 0;
        DWORD timeout = 0;
        pPort->GetPortSettings(&rate, &timeout);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(timeout, 250u);
    }

    // 83333 is none of them: the call fails with its code and the rate stays.
    Net().ClearCallLog();
    CErrorInfo error;
    EXPECT_FALSE(pPort->SetPortSettings(83333, 100, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
    EXPECT_TRUE(Net().GetCallLog().empty());
    DWORD rate = 0;
    DWORD timeout = 0;
    pPort->GetPortSettings(&rate, &timeout);
    EXPECT_EQ(rate, 20000u);
    EXPECT_EQ(timeout, 250u);

    // A driver refusing a rate fails the same way.
    Net().FailNextCall("canSetBusParams");
    EXPECT_FALSE(pPort->SetPortSettings(500000, 100, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
}

TEST_F(KvaserGateway, ChannelOperationsNeedAnOpenChannel)
{
    m_pInterface->OpenInterface("Kvaser_Leaf Pro HS v2 0", nullptr);
    std::unique_ptr<CGatewayKvaserToKvaserCanLib> pPort(
        static_cast<CGatewayKvaserToKvaserCanLib*>(m_pInterface->Clone()));
    Net().ClearCallLog();
    EXPECT_EQ(Transmit(*pPort, 0x601, FALSE, 1, {1}).error, k_Error_PortNotOpen);
    EXPECT_EQ(Receive(*pPort, 10).error, k_Error_PortNotOpen);
    CErrorInfo error;
    EXPECT_FALSE(pPort->SetPortSettings(500000, 100, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_FALSE(pPort->ResetPort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_FALSE(pPort->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_InterfaceNotOpen);
    EXPECT_TRUE(Net().GetCallLog().empty());

    // Names that do not parse.
    EXPECT_FALSE(pPort->OpenPort("PORT1", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadInterfaceName);
    EXPECT_FALSE(m_pInterface->OpenInterface("Kvaser_Leaf", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadInterfaceName);
}

TEST_F(KvaserGateway, FramesBothWaysAndTheFilter)
{
    auto pPort = OpenPort("Kvaser_Leaf Pro HS v2 0", "CAN0");
    ASSERT_TRUE(Transmit(*pPort, 0x701, TRUE, 4, {}).result);
    ASSERT_TRUE(Transmit(*pPort, 0x181, FALSE, 12, {1, 2, 3, 4, 5, 6, 7, 8}).result);
    const auto sent = Net().GetSentFrames(m_first, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].rtr);
    EXPECT_EQ(sent[0].dlc, 4);
    EXPECT_EQ(sent[1].dlc, 8);

    // A filtered receive for 0x581 drops a data frame 0x701 and a remote frame 0x581.
    Net().Inject(m_first, 0, Frame(0x701, {5}));
    Net().Inject(m_first, 0, Frame(0x581, {}, true));
    Net().Inject(m_first, 0, Frame(0x581, {0x43, 0x00, 0x10}));
    const Received r = Receive(*pPort, 200, true, 0x581, FALSE);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.cobId, 0x581u);
    EXPECT_EQ(r.data, (Bytes{0x43, 0x00, 0x10}));

    // Nothing comes: the time-out, after one read that waits in the driver.
    const Received none = Receive(*pPort, 1);
    EXPECT_FALSE(none.result) << std::hex << none.cobId;
    EXPECT_EQ(none.error, k_Error_ReceivingCanFrame);
    CErrorInfo error;
    EXPECT_TRUE(pPort->ClosePort(&error));
}

TEST_F(KvaserGateway, AShortTimeoutEndsBeforeOneWholeReadWait)
{
    auto pPort = OpenPort("Kvaser_Leaf Pro HS v2 0", "CAN0");
    // A node that does not answer costs its time-out, not the driver's read wait of 100 ms: the
    // driver is asked to wait no longer than the time-out.
    Net().TakeLongestReceiveWait();
    const auto start = std::chrono::steady_clock::now();
    const Received none = Receive(*pPort, 5);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.error, k_Error_ReceivingCanFrame);
    EXPECT_EQ(Net().TakeLongestReceiveWait(), 5u);
    EXPECT_GE(waited, std::chrono::milliseconds(5));
    // Ended with the time-out, not a thousand times later (a time-out counted in the wrong unit).
    EXPECT_LT(waited, std::chrono::seconds(2));
}

TEST_F(KvaserGateway, Zuna2AnswersOverCanOpen)
{
    Net().AddNode(m_first, 0, zunasim::NodeFamily::Zuna2, 1);
    ExpectZuna2AnswersOverCanOpen("Kvaser", "Kvaser_Leaf Pro HS v2 0", "CAN0");
}

}  // namespace
}  // namespace KvaserGatewayTestLocal
