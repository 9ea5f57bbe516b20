// The IXXAT VCI V2 gateway against the simulated VCI V2 library, with its boards registered in a
// registry store of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/ErrorCodes.h"
#include "interface/CanAdapterTestSupport.h"
#include "interface/GatewayIXXATtoVCIV2.h"
#include "platform/Registry.h"
#include "platform/SleptTimeClock.h"

namespace IxxatVciV2GatewayTestLocal
{
namespace
{

using namespace cantest;

namespace
{
class IxxatVciV2Gateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/zuna-vciv2-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        setenv("ZUNAPCMD_REGISTRY_DIR", folder, 1);
        UseSimulatedDrivers();
        // Board 0 is disabled; board 1 is a two-controller board of type 0x21, device number 3.
        m_disabled = Net().AddAdapter("iPC-I 320", 1, "ixxatv2");
        m_board = Net().AddAdapter("USB-to-CAN II", 2, "ixxatv2");
        Net().SetAttribute(m_board, -1, "boardType", std::to_string(0x21));
        RegisterBoard("0", "00000014", "0", "0");
        RegisterBoard("1", "00000021", "1", "3");
        m_pInterface = std::make_unique<CGatewayIXXATtoVCIV2>();
    }
    void TearDown() override
    {
        m_pInterface.reset();
        std::system(("rm -rf " + m_folder).c_str());
        unsetenv("ZUNAPCMD_REGISTRY_DIR");
    }

    static void RegisterBoard(const std::string& index, const std::string& type,
                              const std::string& enabled, const std::string& deviceNumber)
    {
        CRegistryKey key;
        ASSERT_EQ(key.Create(ERegistryRoot::LocalMachine, std::string("SOFTWARE\\IXXAT\\HW\\") + index),
                  ERegistryResult::Success);
        key.SetString("", type);
        key.SetString("ENABLED", enabled);
        key.SetString("DEVICE_NUMBER", deviceNumber);
    }

    std::unique_ptr<CGatewayIXXATtoVCIV2> OpenPort(const std::string& portName = "CAN0")
    {
        CErrorInfo error;
        EXPECT_TRUE(m_pInterface->OpenInterface("IXXAT_00000021 3", &error))
            << std::hex << error.GetErrorCode();
        std::unique_ptr<CGatewayIXXATtoVCIV2> pPort(
            static_cast<CGatewayIXXATtoVCIV2*>(m_pInterface->Clone()));
        EXPECT_TRUE(pPort->OpenPort(portName, &error)) << std::hex << error.GetErrorCode();
        return pPort;
    }

    std::string m_folder;
    int m_disabled = 0;
    int m_board = 0;
    std::unique_ptr<CGatewayIXXATtoVCIV2> m_pInterface;
};
} // namespace

TEST_F(IxxatVciV2Gateway, BoardsComeFromTheRegistry)
{
    EXPECT_EQ(m_pInterface->GetDeviceCount(), 2);
    EXPECT_FALSE(m_pInterface->GetInterfaceName(nullptr, 0, 0));
    std::string name;
    ASSERT_TRUE(m_pInterface->GetInterfaceName(&name, 1, 0));
    EXPECT_EQ(name, "IXXAT_00000021 3");

    ASSERT_TRUE(m_pInterface->InitPortNameSelection(1, 0));
    CStringArray names;
    m_pInterface->GetPortNameSelection(&names, nullptr);
    EXPECT_EQ(names, (CStringArray{"CAN0", "CAN1"}));

    // Only the enabled board can be opened; both calls hand the driver the same board type.
    CErrorInfo error;
    EXPECT_FALSE(m_pInterface->OpenInterface("IXXAT_00000014 0", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadInterfaceName);
    Net().ClearCallLog();
    EXPECT_TRUE(m_pInterface->OpenInterface("IXXAT_00000021 3", &error));
    EXPECT_EQ(Net().GetCallLog(), (std::vector<std::string>{"VCI2_PrepareBoard(33,1)"}));
    EXPECT_TRUE(m_pInterface->CloseInterface(&error));
    EXPECT_FALSE(m_pInterface->CloseInterface(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_InterfaceNotOpen);
}

TEST_F(IxxatVciV2Gateway, ControllersAndRates)
{
    // CAN2 on a board with two controllers.
    CErrorInfo error;
    ASSERT_TRUE(m_pInterface->OpenInterface("IXXAT_00000021 3", &error));
    std::unique_ptr<CGatewayIXXATtoVCIV2> pPort(
        static_cast<CGatewayIXXATtoVCIV2*>(m_pInterface->Clone()));
    EXPECT_FALSE(pPort->OpenPort("CAN2", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_OpeningPort);

    // 100000 opens a port, but a running port cannot be switched to it; the rate is recorded.
    pPort->SetDefaultPortSettings(100000, 500);
    ASSERT_TRUE(pPort->SetPortSettings(125000, 500, FALSE, &error));
    ASSERT_TRUE(pPort->OpenPort("1", &error)) << std::hex << error.GetErrorCode();
    EXPECT_EQ(Net().GetController(m_board, 1).btr0, 0x03);
    Net().ClearCallLog();
    EXPECT_FALSE(pPort->SetPortSettings(100000, 300, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
    // The refused rate did not stop the controller.
    EXPECT_TRUE(Net().GetCallLog().empty());
    EXPECT_TRUE(Net().GetController(m_board, 1).started);
    DWORD rate = 0;
    pPort->GetPortSettings(&rate, nullptr);
    EXPECT_EQ(rate, 100000u);
    // A port at 100000 opens: the open takes every rate of the timing table.
    std::unique_ptr<CGatewayIXXATtoVCIV2> pOther(
        static_cast<CGatewayIXXATtoVCIV2*>(pPort->Clone()));
    EXPECT_TRUE(pOther->OpenPort("CAN0", &error));
    EXPECT_EQ(Net().GetController(m_board, 0).btr0, 0x04);

    EXPECT_TRUE(pPort->SetPortSettings(20000, 300, FALSE, &error));
    EXPECT_EQ(Net().GetController(m_board, 1).btr0, 0x18);
    EXPECT_EQ(Net().GetBitRate(m_board, 1), 20000u);
}

TEST_F(IxxatVciV2Gateway, ResetDrainsThePendingFramesInChunksOfThirteen)
{
    auto pPort = OpenPort();
    for(int i = 0; i < 30; ++i)
        Net().Inject(m_board, 0, Frame(0x181 + static_cast<uint32_t>(i), {static_cast<BYTE>(i)}));
    Net().ClearCallLog();
    CErrorInfo error;
    ASSERT_TRUE(pPort->ResetPort(&error));
    EXPECT_EQ(Net().GetCallLog(), (std::vector<std::string>{"VCI_ReadQueObj(13)", "VCI_ReadQueObj(13)",
                                                             "VCI_ReadQueObj(4)"}));
    EXPECT_FALSE(Receive(*pPort, 20).result);

    // A failing read fails the reset.
    Net().Inject(m_board, 0, Frame(0x181, {1}));
    Net().FailNextCall("VCI_ReadQueObj");
    EXPECT_FALSE(pPort->ResetPort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ResettingPort);
}

TEST_F(IxxatVciV2Gateway, FramesBothWays)
{
    auto pPort = OpenPort();
    ASSERT_TRUE(Transmit(*pPort, 0x601, FALSE, 12, {1, 2, 3, 4, 5, 6, 7, 8}).result);
    ASSERT_TRUE(Transmit(*pPort, 0x701, TRUE, 1, {}).result);
    const auto sent = Net().GetSentFrames(m_board, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Data(sent[0]), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(sent[1].rtr);

    // Remote frames: the unfiltered receive returns their DLC bytes, the filtered one none.
    Net().Inject(m_board, 0, Frame(0x181, {}, true));
    Net().Inject(m_board, 0, Frame(0x701, {}, true));
    const Received any = Receive(*pPort, 100);
    ASSERT_TRUE(any.result);
    EXPECT_EQ(any.cobId, 0x181u);
    EXPECT_TRUE(any.rtr);
    const Received remote = Receive(*pPort, 100, true, 0x701, TRUE);
    ASSERT_TRUE(remote.result);
    EXPECT_TRUE(remote.data.empty());

    // Time-out 0 fails at once, without reading.
    Net().Inject(m_board, 0, Frame(0x181, {1}));
    const Received none = Receive(*pPort, 0);
    EXPECT_FALSE(none.result);
}

// The driver has no blocking read; frames queued already are taken without the millisecond's
// wait between looks, those that do not pass the filter as well. Only an empty queue is looked at
// again after a pause, until the time-out has run out on the gateway's clock.
TEST_F(IxxatVciV2Gateway, QueuedFramesAreTakenWithoutWaiting)
{
    auto pPort = OpenPort();
    CSleptTimeClock clock;
    CGatewayCanDriver::SetClock(&clock);
    constexpr int k_Passed = 40;
    for (int i = 0; i < k_Passed; ++i)
        Net().Inject(m_board, 0, Frame(0x181, {BYTE(i)}));
    Net().Inject(m_board, 0, Frame(0x581, {0x43}));
    const Received answer = Receive(*pPort, 1000, true, 0x581, FALSE);
    const std::vector<DWORD> whileQueued = clock.Sleeps();
    const Received none = Receive(*pPort, 5, true, 0x581, FALSE);
    const std::vector<DWORD> whileEmpty = clock.Sleeps();
    CGatewayCanDriver::SetClock(nullptr);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.data, (Bytes{0x43}));
    EXPECT_TRUE(whileQueued.empty()) << whileQueued.size() << " waits for the frames in the queue";
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.error, k_Error_ReceivingCanFrame);
    EXPECT_EQ(whileEmpty, (std::vector<DWORD>{1, 1, 1, 1, 1})) << "a 1 ms pause per look until 5 ms are up";
}

TEST_F(IxxatVciV2Gateway, Zuna2AnswersOverCanOpen)
{
    Net().AddNode(m_board, 0, zunasim::NodeFamily::Zuna2, 1);
    ExpectZuna2AnswersOverCanOpen("IXXAT", "IXXAT_00000021 3", "CAN0");
}

// Without a prepared board every channel operation fails with "Interface is not open" before the
// driver is called.
TEST_F(IxxatVciV2Gateway, ChannelOperationsNeedAPreparedBoard)
{
    std::unique_ptr<CGatewayIXXATtoVCIV2> pPort(
        static_cast<CGatewayIXXATtoVCIV2*>(m_pInterface->Clone()));
    Net().ClearCallLog();
    struct Case
    {
        const char* operation;
        DWORD (*run)(CGatewayIXXATtoVCIV2&);
    };
    const Case cases[] = {
        {"open", [](CGatewayIXXATtoVCIV2& port) {
             CErrorInfo e;
             EXPECT_FALSE(port.OpenPort("CAN0", &e));
             return e.GetErrorCode();
         }},
        {"settings", [](CGatewayIXXATtoVCIV2& port) {
             CErrorInfo e;
             EXPECT_FALSE(port.SetPortSettings(125000, 100, FALSE, &e));
             return e.GetErrorCode();
         }},
        {"reset", [](CGatewayIXXATtoVCIV2& port) {
             CErrorInfo e;
             EXPECT_FALSE(port.ResetPort(&e));
             return e.GetErrorCode();
         }},
        {"close", [](CGatewayIXXATtoVCIV2& port) {
             CErrorInfo e;
             EXPECT_FALSE(port.ClosePort(&e));
             return e.GetErrorCode();
         }},
        {"transmit", [](CGatewayIXXATtoVCIV2& port) { return Transmit(port, 0x601, FALSE, 1, {1}).error; }},
        {"receive", [](CGatewayIXXATtoVCIV2& port) { return Receive(port, 50).error; }},
    };
    for(const Case& c : cases)
        EXPECT_EQ(c.run(*pPort), k_Error_InterfaceNotOpen) << c.operation;
    EXPECT_TRUE(Net().GetCallLog().empty());
}

}  // namespace
}  // namespace IxxatVciV2GatewayTestLocal
