#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "sim/core/World.h"
#include "sim/devices/EchoResponder.h"

namespace WorldTestLocal
{
namespace
{

using zsim::FrameFault;
using zsim::MakeCanFrame;
using zsim::World;
using Bytes = std::vector<uint8_t>;

namespace {

// Answers every frame with identifier id + 1 and the same data.
class EchoNode : public zsim::CanNode
{
public:
    using CanNode::CanNode;

protected:
    void OnReceive(const zsim::CanFrame& frame) override
    {
        zsim::CanFrame reply = frame;
        reply.id = frame.id + 1;
        Send(reply);
    }
};

class SimWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Get().Reset();
        a = World::Get().AddAdapter("a", "test", "bus");
        b = World::Get().AddAdapter("b", "test", "bus");
        a->SetOnline(true);
        b->SetOnline(true);
        bus = World::Get().FindBus("bus");
    }
    void TearDown() override { World::Get().Reset(); }

    std::shared_ptr<zsim::CanAdapter> a, b;
    std::shared_ptr<zsim::CanBus> bus;
};

} // namespace

TEST(CanFrameBits, WorstCaseStuffing)
{
    struct Case
    {
        bool extended;
        bool rtr;
        uint8_t dlc;
        unsigned bits;
    };
    const Case cases[] = {
        {false, false, 0, 55}, {false, false, 8, 135}, {true, false, 0, 80},
        {true, false, 8, 160}, {false, true, 8, 55},   {false, false, 1, 65},
    };
    for (const auto& c : cases)
    {
        zsim::CanFrame f;
        f.extended = c.extended;
        f.rtr = c.rtr;
        f.dlc = c.dlc;
        EXPECT_EQ(zsim::CanFrameBits(f), c.bits) << f.ToString();
    }
}

TEST_F(SimWorld, FrameReachesEveryoneButItsSender)
{
    auto c = World::Get().AddAdapter("c", "test", "bus");
    c->SetOnline(true);
    ASSERT_TRUE(a->Transmit(MakeCanFrame(0x181, {1, 2, 3})));
    for (auto* adapter : {b.get(), c.get()})
    {
        const auto got = adapter->Receive(1000);
        ASSERT_TRUE(got);
        EXPECT_TRUE(got->SameContent(MakeCanFrame(0x181, {1, 2, 3})));
    }
    EXPECT_EQ(a->Pending(), 0u);
    ASSERT_EQ(bus->Trace().size(), 1u);
    EXPECT_EQ(bus->Trace()[0].sender, "a");

    // An offline controller neither sends nor receives.
    c->SetOnline(false);
    EXPECT_FALSE(c->Transmit(MakeCanFrame(0x100, {})));
    a->Transmit(MakeCanFrame(0x182, {}));
    EXPECT_EQ(c->Pending(), 0u);
    EXPECT_EQ(b->Pending(), 1u);
}

TEST_F(SimWorld, FiltersAndQueueCapacity)
{
    b->SetFilters({{0x580, 0x780, false}, {0x18FF0000, 0x1FFF0000, true}});
    a->Transmit(MakeCanFrame(0x581, {}));                  // passes the first filter
    a->Transmit(MakeCanFrame(0x601, {}));                  // no filter
    a->Transmit(MakeCanFrame(0x581, {}, true));            // extended: the first filter is standard
    a->Transmit(MakeCanFrame(0x18FF0042, {}, true));       // passes the second
    ASSERT_EQ(b->Pending(), 2u);
    EXPECT_EQ(b->Receive(0)->id, 0x581u);
    EXPECT_EQ(b->Receive(0)->id, 0x18FF0042u);
    EXPECT_FALSE(b->Receive(10));

    b->SetFilters({});
    b->SetQueueCapacity(2);
    for (int i = 0; i < 5; ++i)
        a->Transmit(MakeCanFrame(0x100 + i, {}));
    EXPECT_EQ(b->Pending(), 2u);
    EXPECT_EQ(b->Overruns(), 3u);
    EXPECT_EQ(b->Receive(0)->id, 0x100u); // the oldest are kept
}

TEST_F(SimWorld, NodeAnswersAfterTheRequestAndCanFallSilent)
{
    auto node = std::make_shared<EchoNode>("node");
    World::Get().AddNode("bus", node);
    a->Transmit(MakeCanFrame(0x600, {0x40}));
    // b sees the request first, then the answer; a sees only the answer.
    EXPECT_EQ(b->Receive(1000)->id, 0x600u);
    EXPECT_EQ(b->Receive(1000)->id, 0x601u);
    EXPECT_EQ(a->Receive(1000)->id, 0x601u);

    node->SetSilent(true);
    a->Transmit(MakeCanFrame(0x600, {0x40}));
    EXPECT_EQ(b->Receive(1000)->id, 0x600u);
    EXPECT_FALSE(a->Receive(20));

    // Silent after two more answers.
    node->SetSilent(false);
    node->AfterFrames(2, [&node] { node->SetSilent(true); });
    for (uint8_t i = 0; i < 3; ++i)
        a->Transmit(MakeCanFrame(0x600, {i}));
    EXPECT_EQ(a->Receive(1000)->data[0], 0);
    EXPECT_EQ(a->Receive(1000)->data[0], 1);
    EXPECT_FALSE(a->Receive(20));
}

TEST_F(SimWorld, LostCorruptedAndDuplicatedFrames)
{
    FrameFault lose;
    lose.kind = FrameFault::Kind::Lose;
    lose.skip = 1; // the second matching frame ...
    lose.count = 2; // ... and the third are lost
    lose.id = 0x200;
    bus->AddFault(lose);
    for (int i = 0; i < 4; ++i)
        a->Transmit(MakeCanFrame(0x200, {uint8_t(i)}));
    a->Transmit(MakeCanFrame(0x300, {9})); // other ids pass
    EXPECT_EQ(b->Receive(0)->data[0], 0);
    EXPECT_EQ(b->Receive(0)->data[0], 3);
    EXPECT_EQ(b->Receive(0)->id, 0x300u);
    EXPECT_FALSE(b->Receive(0));
    const auto trace = bus->Trace();
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_FALSE(trace[0].lost);
    EXPECT_TRUE(trace[1].lost);
    EXPECT_TRUE(trace[2].lost);

    FrameFault corrupt;
    corrupt.kind = FrameFault::Kind::Corrupt;
    corrupt.byteIndex = 1;
    corrupt.xorMask = 0x0F;
    bus->AddFault(corrupt);
    FrameFault dup;
    dup.kind = FrameFault::Kind::Duplicate;
    bus->AddFault(dup);
    a->Transmit(MakeCanFrame(0x400, {0x11, 0x22}));
    const auto first = b->Receive(0);
    const auto second = b->Receive(0);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->SameContent(MakeCanFrame(0x400, {0x11, 0x2D})));
    EXPECT_TRUE(second->SameContent(*first));
    // Both faults were for one frame only.
    a->Transmit(MakeCanFrame(0x400, {0x11, 0x22}));
    EXPECT_TRUE(b->Receive(0)->SameContent(MakeCanFrame(0x400, {0x11, 0x22})));
    EXPECT_FALSE(b->Receive(0));
    EXPECT_TRUE(bus->Trace()[5].corrupted);
    EXPECT_TRUE(bus->Trace()[5].duplicated);
}

TEST_F(SimWorld, EveryKthFrameIsHarmedAndTheTraceKeepsTheNewest)
{
    FrameFault lose;
    lose.kind = FrameFault::Kind::Lose;
    lose.count = -1;
    lose.every = 3;
    bus->AddFault(lose);
    bus->SetTraceCapacity(4);
    for (uint8_t i = 1; i <= 7; ++i)
        a->Transmit(MakeCanFrame(0x200, {i}));
    Bytes arrived;
    while (const auto frame = b->Receive(0))
        arrived.push_back(frame->data[0]);
    EXPECT_EQ(arrived, (Bytes{1, 2, 4, 5, 7}));
    const auto trace = bus->Trace();
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0].frame.data[0], 4);
    EXPECT_TRUE(trace[2].lost);
    // A wait counts every frame traced, also those no longer kept.
    EXPECT_TRUE(bus->WaitTrace(7, 0));
    EXPECT_FALSE(bus->WaitTrace(8, 0));
    bus->ClearTrace();
    EXPECT_FALSE(bus->WaitTrace(1, 0));
}

TEST_F(SimWorld, DelayedFrameArrivesWhenTheClockGetsThere)
{
    auto& clock = World::Get().Clock();
    clock.SetManual(true);
    FrameFault delay;
    delay.kind = FrameFault::Kind::Delay;
    delay.delayUs = 5000;
    bus->AddFault(delay);
    a->Transmit(MakeCanFrame(0x10, {}));
    a->Transmit(MakeCanFrame(0x11, {}));
    EXPECT_EQ(b->Receive(0)->id, 0x11u); // the later frame overtakes
    EXPECT_FALSE(b->Receive(0));
    clock.Advance(4999);
    EXPECT_FALSE(b->Receive(0));
    clock.Advance(1);
    const auto late = b->Receive(0);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->id, 0x10u);
    EXPECT_EQ(late->timestampUs, 5000);
}

TEST_F(SimWorld, TimedDeliveryTakesEachFramesBitTime)
{
    auto& clock = World::Get().Clock();
    clock.SetManual(true);
    bus->SetBitRate(125000); // 8 us per bit
    bus->SetTimedDelivery(true);
    const zsim::CanFrame full = MakeCanFrame(0x123, {1, 2, 3, 4, 5, 6, 7, 8}); // 135 bits: 1080 us
    EXPECT_EQ(bus->FrameTimeUs(full), 1080);
    a->Transmit(full);
    a->Transmit(full); // waits for the bus
    clock.Advance(1079);
    EXPECT_EQ(b->Pending(), 0u);
    clock.Advance(1);
    EXPECT_EQ(b->Receive(0)->timestampUs, 1080);
    clock.Advance(1079);
    EXPECT_EQ(b->Pending(), 0u);
    clock.Advance(1);
    EXPECT_EQ(b->Receive(0)->timestampUs, 2160);
}

TEST_F(SimWorld, RealClockDeliversDelayedFramesOnItsOwn)
{
    FrameFault delay;
    delay.kind = FrameFault::Kind::Delay;
    delay.delayUs = 200000;
    bus->AddFault(delay);
    a->Transmit(MakeCanFrame(0x10, {}));
    EXPECT_FALSE(b->Receive(0));
    const auto got = b->Receive(2000);
    ASSERT_TRUE(got);
    EXPECT_GE(got->timestampUs - bus->Trace()[0].frame.timestampUs, 200000);
}

// Holds the clock's thread in an action of its own for the given time, from when this returns;
// the future is ready when the hold ends.
std::future<void> HoldClockThread(std::chrono::milliseconds hold)
{
    auto started = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> end = ended->get_future();
    World::Get().Clock().After(0, [started, ended, hold] {
        started->set_value();
        std::this_thread::sleep_for(hold);
        ended->set_value();
    });
    started->get_future().wait();
    return end;
}

TEST_F(SimWorld, WaitingReceiverTakesTimedFramesWhileTheClockThreadIsBusy)
{
    auto echo = std::make_shared<EchoNode>("echo");
    bus->Attach(echo);
    bus->SetBitRate(125000); // 1080 us per 8-byte frame
    bus->SetTimedDelivery(true);
    const std::future<void> held = HoldClockThread(std::chrono::milliseconds(400));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(a->Transmit(MakeCanFrame(0x10, {1, 2, 3, 4, 5, 6, 7, 8})));
    // The request reaches the node and its answer comes back at their bit times, delivered by
    // the waiting receiver; the clock's thread would deliver them after its hold only.
    const auto answer = a->Receive(2000);
    const auto elapsed = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->id, 0x11u);
    EXPECT_GE(elapsed, std::chrono::microseconds(2 * 1080));
    EXPECT_LT(elapsed, std::chrono::milliseconds(200));
    const auto trace = bus->Trace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[1].frame.timestampUs - trace[0].frame.timestampUs, 1080);
    held.wait();
}

TEST_F(SimWorld, AnswerToALateDeliveryStartsWhenItsRequestLeftTheWire)
{
    auto echo = std::make_shared<EchoNode>("echo");
    bus->Attach(echo);
    bus->SetBitRate(125000);
    bus->SetTimedDelivery(true);
    const std::future<void> held = HoldClockThread(std::chrono::milliseconds(50));
    // Nobody waits: the clock's thread delivers the request after its hold, some 49 ms late.
    ASSERT_TRUE(a->Transmit(MakeCanFrame(0x10, {1, 2, 3, 4, 5, 6, 7, 8})));
    ASSERT_TRUE(bus->WaitTrace(2, 2000));
    const auto trace = bus->Trace();
    EXPECT_EQ(trace[1].frame.id, 0x11u);
    // The node answers at once, so its answer is on the wire from the request's end: the
    // delivery's lateness is the simulation's and does not move the bus's time on.
    EXPECT_EQ(trace[1].frame.timestampUs - trace[0].frame.timestampUs, 1080);
    // Its own bit time had passed by then: it arrives at once.
    const auto answer = a->Receive(1000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->id, 0x11u);
    held.wait();
}

TEST_F(SimWorld, NthDriverCallFails)
{
    auto& calls = a->Calls();
    calls.FailCall(2, -7, "canWrite");
    calls.FailCall(3, -9);
    EXPECT_EQ(calls.Next("canRead"), 0);
    EXPECT_EQ(calls.Next("canWrite"), 0);
    EXPECT_EQ(calls.Next("canWrite"), -7); // second write; also third call overall, first fault wins
    EXPECT_EQ(calls.Next("canWrite"), 0);  // each fault fires once
    EXPECT_EQ(calls.Count("canWrite"), 3u);
    EXPECT_EQ(calls.Count(), 4u);
}

TEST_F(SimWorld, RegistryAndReset)
{
    EXPECT_EQ(World::Get().AddAdapter("a", "other", "bus2"), a); // a name is taken once
    World::Get().AddAdapter("v1", "vector", "bus", "SN1", 1);
    ASSERT_EQ(World::Get().Adapters("vector").size(), 1u);
    EXPECT_EQ(World::Get().Adapters().size(), 3u);
    EXPECT_EQ(World::Get().Adapters("vector")[0]->Channel(), 1u);

    const unsigned char data[2] = {0xAB, 0xCD};
    EXPECT_EQ(zsim_bus_inject("bus", 0x77, 0, 0, 2, data), 0);
    EXPECT_EQ(zsim_bus_inject("bus", 0x77, 0, 0, 9, data), -1);
    EXPECT_EQ(zsim_bus_inject("nobus", 0x77, 0, 0, 2, data), -1);
    EXPECT_TRUE(a->Receive(0)->SameContent(MakeCanFrame(0x77, {0xAB, 0xCD})));

    World::Get().Reset();
    EXPECT_EQ(World::Get().FindAdapter("a"), nullptr);
    EXPECT_FALSE(a->Transmit(MakeCanFrame(0x1, {}))); // no longer on a bus
}

TEST_F(SimWorld, ByteLinkAnswersWithFaults)
{
    auto link = World::Get().AddByteLink("usb0", "ftdi", std::make_shared<zsim::EchoResponder>(), "FT1");
    EXPECT_EQ(link->HostWrite(Bytes{1, 2, 3}), 3u);
    EXPECT_EQ(link->HostRead(2, 100), (Bytes{1, 2}));
    EXPECT_EQ(link->HostRead(10, 100), Bytes{3});
    EXPECT_TRUE(link->HostRead(10, 10).empty());

    link->SetShortWrites(2);
    EXPECT_EQ(link->HostWrite(Bytes{4, 5, 6}), 2u);
    EXPECT_EQ(link->HostWrite(Bytes{7}), 1u);
    EXPECT_EQ(link->HostWritten(), (Bytes{1, 2, 3, 4, 5, 7}));
    link->HostPurge();

    auto& clock = World::Get().Clock();
    clock.SetManual(true);
    zsim::AnswerFaults f;
    f.delayMs = 10;
    f.chunkSize = 2;
    f.chunkGapMs = 5;
    f.strayBefore = {0xFF};
    link->SetFaults(f, 1);
    link->HostWrite(Bytes{1, 2, 3});
    EXPECT_EQ(link->HostPending(), 0u);
    clock.Advance(10000);
    EXPECT_EQ(link->HostReadMessage(0), (Bytes{0xFF, 1}));
    EXPECT_TRUE(link->HostReadMessage(0).empty());
    clock.Advance(5000);
    EXPECT_EQ(link->HostReadMessage(0), (Bytes{2, 3}));

    link->SetPresent(false);
    EXPECT_EQ(link->HostWrite(Bytes{1}), 0u);
}

}  // namespace
}  // namespace WorldTestLocal
