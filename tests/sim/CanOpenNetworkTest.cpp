// The simulated CAN adapters' network on sim/core's bus: channels and CANopen nodes as endpoints
// of one CanBus, the bus's faults and trace reaching them, and bit-time delivery on the real clock.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "sim/core/CanBus.h"
#include "sim/core/World.h"
#include "sim/devices/CanOpenNetwork.h"

namespace CanOpenNetworkTestLocal
{
namespace
{

using zunasim::CanOpenNetwork;

namespace {

zunasim::CanFrame Frame(uint32_t id, std::initializer_list<uint8_t> data)
{
    zunasim::CanFrame frame;
    frame.id = id;
    frame.dlc = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), frame.data);
    return frame;
}

int64_t Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start).count();
}

class CanOpenNetworkOnBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zsim::World::Get().Reset();
        net.Reset();
        net.AddAdapter("two-port adapter", 1);
        net.OpenController(0, 0);
        net.StartController(0, 0, true);
        host = net.OpenChannel(0, 0);
        other = net.OpenChannel(0, 0);
        ASSERT_TRUE(host && other);
    }
    void TearDown() override { net.Reset(); }

    CanOpenNetwork& net = CanOpenNetwork::Instance();
    int host = 0;
    int other = 0;
};

} // namespace

TEST(BitRateOfBtr, SettingsOfTheIxxatAndKvaserTables)
{
    struct Case
    {
        uint8_t btr0, btr1;
        uint32_t rate;
    };
    const Case cases[] = {{0x00, 0x14, 1000000}, {0x00, 0x16, 800000}, {0x00, 0x1C, 500000},
                          {0x01, 0x1C, 250000},  {0x03, 0x1C, 125000}, {0x04, 0x1C, 100000},
                          {0x09, 0x1C, 50000},   {0x18, 0x1C, 20000},  {0x31, 0x1C, 10000},
                          {0x40, 0x16, 800000},  {0x58, 0x67, 20000}};
    for (const Case& c : cases)
        EXPECT_EQ(zunasim::BitRateOfBtr(c.btr0, c.btr1), c.rate)
            << std::hex << int(c.btr0) << " " << int(c.btr1);
}

// A driver finds its entry point's call site once and keeps it: the site counts the calls and
// hands out the failures set for that entry point alone, and a reset clears it without taking it
// away from the driver that holds it.
TEST_F(CanOpenNetworkOnBus, CallSitesCountCallsAndTakeTheFailuresOfTheirEntryPointAcrossResets)
{
    CanOpenNetwork::CallSite& open = net.GetCallSite("canChannelOpen");
    CanOpenNetwork::CallSite& close = net.GetCallSite("canChannelClose");
    EXPECT_EQ(&net.GetCallSite("canChannelOpen"), &open);
    net.FailNextCall("canChannelOpen");
    net.FailNextCall("canChannelOpen");
    EXPECT_FALSE(close.TakeFailure());
    EXPECT_TRUE(open.TakeFailure());
    EXPECT_TRUE(open.TakeFailure());
    EXPECT_FALSE(open.TakeFailure());
    EXPECT_EQ(net.GetCallCount("canChannelOpen"), 3);
    EXPECT_EQ(net.GetCallCount("canChannelClose"), 1);
    EXPECT_EQ(net.GetCallCount("canChannelSendMessage"), 0);

    net.FailNextCall("canChannelClose");
    net.Reset();
    EXPECT_EQ(net.GetCallCount("canChannelOpen"), 0);
    EXPECT_FALSE(close.TakeFailure()) << "a reset drops the failures set before it";
    net.FailNextCall("canChannelOpen");
    EXPECT_TRUE(open.TakeFailure()) << "a site found before the reset still serves its entry point";
    EXPECT_EQ(net.GetCallCount("canChannelOpen"), 1);
}

TEST_F(CanOpenNetworkOnBus, ChannelsAndNodesAreEndpointsOfOneBusWithItsFaultsAndTrace)
{
    net.AddNode(0, 0, zunasim::NodeFamily::Zuna2, 5);
    const auto bus = net.GetBus(0, 0);
    ASSERT_TRUE(bus);
    EXPECT_EQ(bus->EndpointNames().size(), 3u);

    // An SDO read of the device type: the node answers both host channels, the sender not.
    ASSERT_TRUE(net.Transmit(host, Frame(0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}), 100));
    const auto answer = net.Receive(host, 1000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->id, 0x585u);
    EXPECT_EQ(answer->data[0], 0x43);
    const auto seen = net.Receive(other, 1000);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->id, 0x605u);
    EXPECT_EQ(net.Receive(other, 1000)->id, 0x585u);
    EXPECT_EQ(net.GetPending(host), 0u);

    // A fault laid on the bus reaches the channels; the answers and injected frames are no
    // host's, so the sent frames are the request and this one only.
    zsim::FrameFault corrupt;
    corrupt.kind = zsim::FrameFault::Kind::Corrupt;
    corrupt.byteIndex = 1;
    corrupt.xorMask = 0x0F;
    bus->AddFault(corrupt);
    ASSERT_TRUE(net.Transmit(host, Frame(0x181, {0x11, 0x22}), 100));
    EXPECT_EQ(net.Receive(other, 1000)->data[1], 0x2D);
    net.Inject(0, 0, Frame(0x701, {0x05}));
    EXPECT_EQ(net.Receive(host, 1000)->id, 0x701u);
    const auto sent = net.GetSentFrames(0, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 0x605u);
    EXPECT_EQ(sent[1].id, 0x181u);
    EXPECT_EQ(bus->Trace().size(), 4u);  // request, answer, frame, injected
    net.ClearSentFrames(0, 0);
    EXPECT_TRUE(net.GetSentFrames(0, 0).empty());

    // A stopped controller sends nothing; a closed channel wakes its waiting receiver at once.
    net.StartController(0, 0, false);
    EXPECT_FALSE(net.Transmit(host, Frame(0x181, {}), 100));
    EXPECT_EQ(net.Peek(other)->id, 0x701u);
    EXPECT_FALSE(net.Peek(other));
    auto waiting = std::async(std::launch::async, [&] { return net.Receive(other, 5000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto closedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(net.CloseChannel(other));
    EXPECT_FALSE(waiting.get());
    EXPECT_LT(Since(closedAt), 2000000);
}

TEST_F(CanOpenNetworkOnBus, TimedFramesArriveAfterTheirBitTimesOneAfterTheOther)
{
    // 1 Mbit/s, as the VCI settings 0x00/0x14 give it; 8-byte standard frames of 135 bits.
    net.InitializeController(0, 0, 0x00, 0x14);
    EXPECT_EQ(net.GetBitRate(0, 0), 1000000u);
    net.SetTimedDelivery(0, 0, true);
    // A receiver that missed the wake-up of a frame's arrival would wait out the whole of a wait
    // far longer than anything a busy machine or an emulated 32-bit run adds to the bit times.
    constexpr uint32_t k_WholeWaitMs = 30000;
    constexpr int64_t k_FarBelowTheWholeWaitUs = 10000000;
    constexpr int k_Frames = 8;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < k_Frames; ++i)
        ASSERT_TRUE(net.Transmit(host, Frame(0x200, {uint8_t(i), 0, 0, 0, 0, 0, 0, 0}), 100));
    int64_t lastUs = 0;
    for (int i = 0; i < k_Frames; ++i)
    {
        const auto frame = net.Receive(other, k_WholeWaitMs);
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->data[0], i);
        lastUs = Since(start);
        EXPECT_GE(lastUs, (i + 1) * 135) << i;
    }
    EXPECT_LT(lastUs, k_Frames * 135 + k_FarBelowTheWholeWaitUs);

    // A node's answer follows its request: one exchange takes two frame times.
    net.AddNode(0, 0, zunasim::NodeFamily::Zuna2, 5);
    net.SetBitRate(0, 0, 125000);
    while (net.Peek(host))
    {
    }
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(net.Transmit(host, Frame(0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}), 100));
    const auto answer = net.Receive(host, k_WholeWaitMs);
    const int64_t exchangeUs = Since(asked);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->id, 0x585u);
    EXPECT_GE(exchangeUs, 2 * 1080);
    EXPECT_LT(exchangeUs, 2 * 1080 + k_FarBelowTheWholeWaitUs);
}

}  // namespace
}  // namespace CanOpenNetworkTestLocal
