// The simulated ZUNA2 in the modes and settings a host commands beside the profile moves, on the
// world's clock driven by hand: a trajectory of position, velocity and time points read back
// against its points, its buffer and status; target reached held back by the position and the
// velocity window; a profile of 0 refused; the recorder sampling every mode as the axis moves;
// faults that come at a time after a move's start or at a position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/devices/MotionProfile.h"
#include "Zuna2DriveFixture.h"

namespace Zuna2DriveModesTestLocal
{
namespace
{
using zsim::MotionProfile;
using Zuna2DriveModesTest = zuna2drivetest::Zuna2DriveFixture;
using Quantity = MotionProfile::Quantity;

TEST(MotionProfilePoints, RunsThroughPointsAndTellsWhereItSettlesAndPasses)
{
    // Through points: the cubic from each to the next, by their positions and velocities.
    MotionProfile path = MotionProfile::Rest(0, 0);
    path.Extend({1000, 0}, 0.1);
    path.Extend({3000, 20000}, 0.2);
    EXPECT_NEAR(path.At(0.05).position, 500, 1e-6);
    EXPECT_NEAR(path.At(0.05).velocity, 15000, 1e-6);
    EXPECT_NEAR(path.At(0.1).position, 1000, 1e-6);
    EXPECT_NEAR(path.At(0.2).position, 1500, 1e-6) << "(p0 + p1) / 2 + T (v0 - v1) / 8";
    EXPECT_NEAR(path.At(0.2).velocity, 10000, 1e-6) << "3 (p1 - p0) / 2T - (v0 + v1) / 4";
    EXPECT_NEAR(path.End(), 0.3, 1e-12);
    EXPECT_NEAR(path.Final().position, 3000, 1e-9);
    path.Cut(0.2);
    EXPECT_NEAR(path.End(), 0.2, 1e-12);
    EXPECT_NEAR(path.At(0.3).position, 1500 + 10000 * 0.1, 1e-6) << "cut: the state there goes on";

    // 0.1 s up to 20000 counts/s, 0.4 s at it, 0.1 s down to 10000 counts.
    const MotionProfile trapezoid = MotionProfile::ToPosition(0, {0, 0}, 10000, 20000, 200000, 200000);
    struct Settles
    {
        Quantity quantity;
        double value;
        double window;
        std::optional<double> from;
    };
    for (const Settles& c : {Settles{Quantity::Position, 10000, 10, 0.59}, Settles{Quantity::Position, 10000, 0, 0.6},
                             Settles{Quantity::Position, 10000, 20000, 0.0},
                             Settles{Quantity::Position, 9000, 10, std::nullopt},
                             Settles{Quantity::Velocity, 0, 2000, 0.59}})
        if (c.from)
            EXPECT_NEAR(trapezoid.SettledWithin(c.quantity, c.value, c.window).value_or(-1), *c.from, 1e-6);
        else
            EXPECT_FALSE(trapezoid.SettledWithin(c.quantity, c.value, c.window));
    const MotionProfile turning = MotionProfile::ToVelocity(0, {0, 0}, 20000, 200000, 100000);
    EXPECT_NEAR(turning.SettledWithin(Quantity::Velocity, 20000, 1000).value_or(-1), 0.095, 1e-6);
    EXPECT_FALSE(turning.SettledWithin(Quantity::Position, 0, 1e9)) << "it never stands";

    EXPECT_NEAR(trapezoid.FirstAt(6000, 0, 1).value_or(-1), 0.35, 1e-6);
    EXPECT_NEAR(trapezoid.FirstAt(10000, 0, 1).value_or(-1), 0.6, 1e-6);
    EXPECT_FALSE(trapezoid.FirstAt(6000, 0.36, 1)) << "passed before";
    EXPECT_FALSE(trapezoid.FirstAt(-1, 0, 1));
    // Up from 0 to 1000 and back: 500 on the way up, and on the way back.
    const MotionProfile back = MotionProfile::ToPosition(0, {0, 20000}, 0, 20000, 200000, 200000);
    EXPECT_NEAR(back.FirstAt(500, 0, 1).value_or(-1), (20000 - std::sqrt(2e8)) / 2e5, 1e-6);
    EXPECT_NEAR(back.FirstAt(500, 0.05, 1).value_or(-1), 0.1 + std::sqrt(500 / 1e5), 1e-6);
}

// One point of a trajectory: quadcounts, rpm, ms from the point before.
struct SPoint
{
    int32_t position;
    int32_t velocity;
    uint8_t time;
};

// The eight bytes of its data record: position, velocity in 24 bits, time.
std::vector<uint8_t> RecordOf(const SPoint& point)
{
    const uint64_t record = uint64_t{static_cast<uint32_t>(point.position)} |
                            (uint64_t{static_cast<uint32_t>(point.velocity) & 0x00FFFFFF} << 32) |
                            (uint64_t{point.time} << 56);
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &record, 8);
    return bytes;
}

class Zuna2TrajectoryTest : public Zuna2DriveModesTest
{
protected:
    uint32_t Add(const SPoint& point) { return drive->Objects().Write(0x20C1, 0, RecordOf(point)); }
    int32_t Free() { return Read(0x60C4, 0x02); }
    int32_t Status() { return Read(0x20C4, 0x01) & 0xFFFF; }
    void Start() { Write(0x6040, 0, 0x001F, 2); }
    void Clear()
    {
        Write(0x60C4, 0x06, 0, 1);
        Write(0x60C4, 0x06, 1, 1);
    }
};

// The axis passes each point at its time with its position and velocity, and in between follows
// the cubic through the two: at half the time (p0 + p1) / 2 + T (v0 - v1) / 8 with the velocity
// 3 (p1 - p0) / 2T - (v0 + v1) / 4. Each point leaves the buffer as the axis sets out for it; the
// buffer running empty is an underflow, from which the axis slows down with the profile
// deceleration.
TEST_F(Zuna2TrajectoryTest, AllItsPointsArePassedInTimeAndTheBufferEmpties)
{
    struct Segment
    {
        SPoint point;
        int32_t halfwayPosition;
        int32_t halfwayVelocity;
    };
    // 600 rpm is 20000 counts/s.
    const Segment segments[] = {
        {{-2000, 0, 10}, -2000, 0},     // from where the axis stands, to the same place
        {{-1500, 600, 50}, -1875, 300}, // 10 ms to 60 ms
        {{0, 300, 80}, -650, 619},      // to 140 ms: 20625 counts/s halfway
        {{500, -300, 100}, 500, 225},   // to 240 ms
        {{-1000, 300, 50}, -375, -1350}, // to 290 ms
    };
    const int32_t count = static_cast<int32_t>(std::size(segments));
    Write(0x6060, 0, 7, 1);
    Write(0x20C4, 0x02, 2, 2); // the underflow warning below 2 points
    for (const Segment& s : segments)
        ASSERT_EQ(Add(s.point), 0u);
    EXPECT_EQ(Free(), 32 - count);
    EXPECT_EQ(Status(), 0);
    Start();
    EXPECT_EQ(Free(), 32 - count + 1) << "on its way to the first point";
    EXPECT_EQ(Status(), 0x8000);
    for (int32_t k = 0; k < count; ++k)
    {
        SCOPED_TRACE("point " + std::to_string(k));
        const SPoint& point = segments[k].point;
        zsim::World::Get().Clock().Advance(int64_t{point.time} * 500);
        EXPECT_EQ(Read(0x6064), segments[k].halfwayPosition);
        EXPECT_EQ(Read(0x606C), segments[k].halfwayVelocity);
        EXPECT_FALSE(TargetReached());
        zsim::World::Get().Clock().Advance(int64_t{point.time} * 500);
        EXPECT_EQ(Read(0x6064), point.position);
        EXPECT_EQ(Read(0x606C), point.velocity);
        const int32_t left = std::max(count - k - 2, 0);
        EXPECT_EQ(Free(), 32 - left);
        const bool last = k == count - 1;
        EXPECT_EQ(Status(), last ? 0x0100 : left < 2 ? 0x8001 : 0x8000) << "running, underflow warning, error";
    }
    // From 300 rpm (10000 counts/s) down in 50 ms and 250 counts.
    EXPECT_FALSE(TargetReached());
    Advance(50);
    ExpectMotion(-750, 0, true);
    EXPECT_EQ(Status(), 0x0100) << "the underflow error stays";
}

// A point whose time is 0 ends the trajectory at the point before it, where the axis stands
// whatever that point's velocity; a halt ends it where the axis comes to a standstill, the points
// it has not set out for staying in the buffer; a full buffer refuses a point with an overflow
// error, and a clear of the buffer clears the errors.
TEST_F(Zuna2TrajectoryTest, ItEndsAtItsEndMarkOrAHaltAndItsBufferTellsItsErrors)
{
    drive->Motion().SetIpmBufferSize(3);
    Write(0x6060, 0, 7, 1);
    for (const SPoint& point : {SPoint{-1000, 0, 100}, SPoint{-1000, 0, 0}, SPoint{0, 0, 100}})
        ASSERT_EQ(Add(point), 0u);
    EXPECT_EQ(Add({5000, 0, 10}), zsim::SdoAbort::kValueRange);
    EXPECT_EQ(Free(), 0);
    EXPECT_EQ(Status(), 0x0200) << "overflow error";
    Clear();
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Free(), 3);

    for (const SPoint& point : {SPoint{-1000, 0, 100}, SPoint{-1000, 0, 0}, SPoint{0, 0, 100}})
        ASSERT_EQ(Add(point), 0u);
    Start();
    Advance(50);
    EXPECT_EQ(Read(0x6064), -1500);
    Advance(50);
    ExpectMotion(-1000, 0, true);
    EXPECT_EQ(Status(), 0) << "ended at its mark: no underflow";
    EXPECT_EQ(Free(), 2) << "the point after the mark waits";
    // Another start runs what is left; without a mark the buffer runs empty.
    Start();
    Advance(50);
    EXPECT_EQ(Read(0x6064), -500);
    Advance(50);
    ExpectMotion(0, 0, true);
    EXPECT_EQ(Status(), 0x0100);

    Clear();
    for (const SPoint& point : {SPoint{1000, 0, 100}, SPoint{2000, 0, 100}})
        ASSERT_EQ(Add(point), 0u);
    Start();
    Advance(50); // halfway to 1000, at 15000 counts/s
    Write(0x6040, 0, 0x010F, 2);
    EXPECT_EQ(Status(), 0);
    Advance(74);
    EXPECT_FALSE(TargetReached());
    Advance(1);
    EXPECT_NEAR(Read(0x6064), 500 + 562.5, 1) << "15000^2 / (2 200000) beyond";
    EXPECT_TRUE(TargetReached());
    EXPECT_EQ(Free(), 2) << "the second point stays";
    Start();
    Advance(100);
    ExpectMotion(2000, 0, true);

    // Leaving the mode ends a trajectory under way: the axis stops there.
    for (const SPoint& point : {SPoint{3000, 0, 100}, SPoint{4000, 0, 100}})
        ASSERT_EQ(Add(point), 0u);
    Start();
    Advance(50);
    Write(0x6060, 0, 1, 1);
    Advance(100);
    ExpectMotion(2500, 0, true);
    EXPECT_EQ(Status() & 0x8000, 0);

    // A last point with a velocity: at the end mark the axis stands at that point.
    Write(0x6060, 0, 7, 1);
    Clear();
    for (const SPoint& point : {SPoint{3000, 600, 100}, SPoint{0, 0, 0}})
        ASSERT_EQ(Add(point), 0u);
    Start();
    Advance(99);
    EXPECT_FALSE(TargetReached());
    Advance(1);
    ExpectMotion(3000, 0, true);
    Advance(100);
    ExpectMotion(3000, 0, true);
    EXPECT_EQ(Status(), 0) << "ended at its mark";
}

// Target reached of a move of 1000 counts (0.1414 s) and of a velocity move to 1200 rpm (0.2 s):
// with a window, once the axis has stood within it for its time; without, when the move ends.
TEST_F(Zuna2DriveModesTest, TargetReachedWaitsForTheWindowAndItsTime)
{
    struct Case
    {
        const char* name;
        int8_t mode;
        uint32_t window;
        uint16_t ms;
        // When target reached shows, in microseconds after the move's start.
        int64_t reachedUs;
    };
    const Case cases[] = {
        {"no position window", 1, 0xFFFFFFFF, 0, 141421},
        {"10 counts for 500 ms: within them 10 ms before the end", 1, 10, 500, 631421},
        {"0 counts for 200 ms", 1, 0, 200, 341421},
        {"within the window from the start: at once, after the lag", 1, 5000, 0, 1000},
        {"within the window from the start, for 300 ms", 1, 5000, 300, 300000},
        {"no velocity window", 3, 0xFFFFFFFF, 0, 200000},
        {"60 rpm for 100 ms: within them 10 ms before the end", 3, 60, 100, 290000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeDrive();
        const bool position = c.mode == 1;
        Write(0x6060, 0, c.mode, 1);
        Write(position ? 0x6067 : 0x606D, 0, c.window, 4);
        Write(position ? 0x6068 : 0x606E, 0, c.ms, 2);
        Advance(1);
        if (position)
            Move(-1000, 0x003F);
        else
            Write(0x60FF, 0, 1200, 4);
        zsim::World::Get().Clock().Advance(c.reachedUs - 3);
        EXPECT_FALSE(TargetReached());
        zsim::World::Get().Clock().Advance(6);
        EXPECT_TRUE(TargetReached());
    }

    // A halt shows target reached once the axis stands, whatever the window.
    MakeDrive();
    Write(0x6060, 0, 1, 1);
    Write(0x6067, 0, 10, 4);
    Write(0x6068, 0, 500, 2);
    Move(20000, 0x003F);
    Advance(300);
    Write(0x6040, 0, 0x010F, 2);
    Advance(99);
    EXPECT_FALSE(TargetReached());
    Advance(1);
    EXPECT_TRUE(TargetReached());
}

// A velocity, acceleration or limit of 0, with which no move runs, is refused and the value stays
// as it was; the max profile velocity bounds the moves of every mode: 300 rpm is 10000 counts/s,
// reached in 50 ms at the profile's 6000 rpm/s.
TEST_F(Zuna2DriveModesTest, AProfileOrALimitOfZeroIsRefusedAndTheMaxProfileVelocityBoundsEveryMode)
{
    struct Refused
    {
        uint16_t index;
        uint8_t subIndex;
        int32_t stays;
    };
    const Refused refused[] = {{0x6081, 0, 600},   {0x6083, 0, 6000}, {0x6084, 0, 6000}, {0x607F, 0, 25000},
                               {0x60C5, 0, -1},    {0x6099, 1, 100},  {0x6099, 2, 10},   {0x609A, 0, 1000}};
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(std::to_string(r.index) + ":" + std::to_string(r.subIndex));
        EXPECT_EQ(TryWrite(r.index, r.subIndex, 0, 4), zsim::SdoAbort::kValueTooLow);
        EXPECT_EQ(Read(r.index, r.subIndex), r.stays);
    }
    Write(0x6060, 0, 1, 1);
    Move(8000, 0x003F);
    Advance(300);
    EXPECT_EQ(Read(0x6064), 3000) << "at the profile's speed";
    for (const Refused& r : refused)
        EXPECT_EQ(TryWrite(r.index, r.subIndex, 1, 4), 0u) << std::hex << r.index;

    struct Bounded
    {
        const char* name;
        std::function<void()> start;
        int64_t ms;
        int32_t position;
        int32_t velocity;
    };
    const Bounded cases[] = {
        {"a position move at 600 rpm: at 300",
         [this] {
             Write(0x6060, 0, 1, 1);
             Move(8000, 0x003F);
         },
         300, -2000 + 250 + 2500, 300},
        {"a velocity move to -1200 rpm: at -300",
         [this] {
             Write(0x6060, 0, 3, 1);
             Write(0x60FF, 0, -1200, 4);
         },
         300, -2000 - 250 - 2500, -300},
        {"the switch search of a homing at 600 rpm: at 300, down to the limit switch",
         [this] {
             SetHomingParameters(0, 0);
             Home(17);
         },
         300, -2000 - 250 - 2500, -300},
        {"the index pulse search of a homing at 60 rpm, bounded to 30: 1000 counts/s",
         [this] {
             SetHomingParameters(0, 0);
             Write(0x607F, 0, 30, 4);
             Home(33);
         },
         1000, -2000 - 1000 + 2, -30},
    };
    for (const Bounded& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeDrive();
        Write(0x607F, 0, 300, 4);
        c.start();
        Advance(c.ms);
        EXPECT_EQ(Read(0x6064), c.position);
        EXPECT_EQ(Read(0x606C), c.velocity);
    }
}

// A mode of operation the drive does not know is out of the object's range: refused, the mode and
// a move under way staying as they were.
TEST_F(Zuna2DriveModesTest, AModeItDoesNotKnowIsRefused)
{
    Write(0x6060, 0, 1, 1);
    Move(8000, 0x003F);
    Advance(100);
    for (const int8_t mode : {99, -128, 127, 0, 2, 4, 5, 8, 9, 10, -4, -7})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(TryWrite(0x6060, 0, mode, 1), zsim::SdoAbort::kValueRange);
        EXPECT_EQ(static_cast<int8_t>(Read(0x6061)), 1);
    }
    Advance(500);
    ExpectMotion(8000, 0, true);
    for (const int8_t mode : {3, 6, 7, -1, -2, -3, -5, -6, 1})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(TryWrite(0x6060, 0, mode, 1), 0u);
        EXPECT_EQ(static_cast<int8_t>(Read(0x6061)), mode);
    }
}

// The position counter is 32 bits wide: it wraps as the axis moves on past its range, at 600 rpm
// (20000 counts/s) after 100 ms of 6000 rpm/s. A relative move goes on through the wrap; an
// absolute target, a trajectory's point and a fault's position are readings of the counter, a
// short way on beyond it.
TEST_F(Zuna2DriveModesTest, ThePositionCounterWrapsAsTheAxisMovesPastItsRange)
{
    MakeDrive(2147483000);
    Write(0x6060, 0, 1, 1);
    Move(2000, 0x007F);
    Advance(100);
    EXPECT_EQ(Read(0x6064), -2147483296) << "1000 counts on, at full speed";
    EXPECT_EQ(Read(0x606C), 600);
    Advance(100);
    ExpectMotion(-2147482296, 0, true);
    Move(-2147481296, 0x003F);
    Advance(50);
    EXPECT_GT(Read(0x606C), 0) << "on, not back through the counter's range";
    Advance(150);
    ExpectMotion(-2147481296, 0, true);
    Move(-3000, 0x007F);
    Advance(1000);
    ExpectMotion(2147483000, 0, true);

    // 1000 counts on in 100 ms, through the wrap, to a point whose time is 0.
    Write(0x6060, 0, 7, 1);
    for (const SPoint& point : {SPoint{-2147483296, 0, 100}, SPoint{0, 0, 0}})
        ASSERT_EQ(drive->Objects().Write(0x20C1, 0, RecordOf(point)), 0u);
    Write(0x6040, 0, 0x001F, 2);
    Advance(50);
    EXPECT_EQ(Read(0x6064), 2147483500);
    Advance(50);
    ExpectMotion(-2147483296, 0, true);

    // 4000 counts on: the fault comes at full speed, 2000 counts before the target, and the axis
    // stands 1000 counts on.
    Write(0x6060, 0, 1, 1);
    drive->FaultAtPosition(-2147481296);
    Move(4000, 0x007F);
    Advance(149);
    EXPECT_EQ(Read(0x6041) & 0x006F, 0x0027) << "operation enabled";
    Advance(2);
    EXPECT_EQ(Read(0x6041) & 0xFFFF, 0x021F) << "fault reaction active";
    Advance(200);
    EXPECT_EQ(Read(0x6041) & 0xFFFF, 0x0628) << "fault";
    EXPECT_EQ(Read(0x6064), -2147480296);
}

// The recorder's samples are the axis as a host reads it while it moves, in each mode, also when
// the drive's clock has moved on since (and a homing redefined the positions) before the host
// reads the recording.
TEST_F(Zuna2DriveModesTest, TheRecorderSamplesEveryModeAsTheAxisMoves)
{
    struct Case
    {
        const char* name;
        std::function<void()> start;
        // Runs 1000 ms into the recording.
        std::function<void()> midway;
    };
    const Case cases[] = {
        {"homing: down to the limit switch, back to its edge, home at 1234",
         [this] {
             SetHomingParameters(0, 1234);
             Home(17);
         },
         [] {}},
        {"a velocity move, halted",
         [this] {
             Write(0x6060, 0, 3, 1);
             Write(0x60FF, 0, -900, 4);
         },
         [this] { Write(0x6040, 0, 0x010F, 2); }},
        {"a trajectory of points, then the underflow",
         [this] {
             Write(0x6060, 0, 7, 1);
             for (const SPoint point : {SPoint{-2000, 0, 100}, SPoint{0, 300, 250}, SPoint{2000, 0, 250},
                                        SPoint{-1000, -300, 250}, SPoint{-1500, 0, 250}})
                 ASSERT_EQ(drive->Objects().Write(0x20C1, 0, RecordOf(point)), 0u);
             Write(0x6040, 0, 0x001F, 2);
         },
         [] {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeDrive();
        // Position and velocity, 128 samples each, 20 ms apart from the first one that moves.
        Write(0x2015, 1, 0x6064, 2);
        Write(0x2015, 2, 0x606C, 2);
        Write(0x2014, 0, 2, 2);
        Write(0x2012, 0, 200, 2);
        Write(0x2013, 0, 0, 2);
        Write(0x2011, 0, 0x0001, 2);
        Write(0x2010, 0, 0x0001, 2);
        c.start();
        // A host's poll: the position, the velocity and the state, every 100 ms.
        std::vector<int32_t> positions, velocities;
        for (int read = 1; read <= 25; ++read)
        {
            Advance(100);
            if (read == 10)
                c.midway();
            positions.push_back(Read(0x6064));
            velocities.push_back(Read(0x606C));
            Read(0x6041);
        }
        Advance(100);
        ASSERT_EQ(Read(0x2017), 0x0002) << "triggered and stopped";
        EXPECT_EQ(Read(0x201A), 1) << "samples from 20 ms on";
        std::vector<uint8_t> buffer;
        ASSERT_EQ(drive->Objects().Read(0x201B, 0, buffer), 0u);
        const auto sample = [&](int channel, int ms) {
            int32_t value = 0;
            std::memcpy(&value, &buffer[static_cast<size_t>(channel) * 512 + 4 * static_cast<size_t>(ms / 20 % 128)], 4);
            return value;
        };
        for (size_t k = 0; k < positions.size(); ++k)
        {
            const int ms = 100 * static_cast<int>(k + 1);
            EXPECT_EQ(sample(0, ms), positions[k]) << ms << " ms";
            EXPECT_EQ(sample(1, ms), velocities[k]) << ms << " ms";
        }
        EXPECT_GT(*std::max_element(positions.begin(), positions.end()) -
                      *std::min_element(positions.begin(), positions.end()),
                  1000);
    }
}

// The recorder samples each object as a read at the sample's time gives it, here every 10 ms
// beside a host's reads at the same moments: the statusword through a move, the fault that comes
// 305 ms into it and the fault reaction, with the error trigger at the first sample that shows
// the fault; a trajectory's buffer and status as it runs out.
TEST_F(Zuna2DriveModesTest, TheRecorderSamplesEachObjectAsAReadGivesIt)
{
    struct Channel
    {
        uint16_t index;
        uint8_t subIndex;
        size_t words;
    };
    struct Case
    {
        const char* name;
        std::vector<Channel> channels;
        std::function<void()> arm;
        std::function<void()> start;
        // Samples after the error trigger, the trigger's own among them; 0: no trigger, the host
        // stops the recorder after the samples.
        int afterTrigger;
        int samples;
        // Statuswords that the samples show, in this order.
        std::vector<int32_t> statuswords;
    };
    const Case cases[] = {
        {"a move that faults: triggered by the sample at 310 ms",
         {{0x6041, 0, 1}, {0x6064, 0, 2}},
         [this] {
             Write(0x6060, 0, 1, 1);
             drive->FaultAfterMoveStart(305000);
         },
         [this] { Move(8000, 0x003F); },
         20, 31 + 20, {0x0637, 0x1237, 0x021F, 0x0628}},
        {"a trajectory to its underflow",
         {{0x6041, 0, 1}, {0x60C4, 2, 2}, {0x20C4, 1, 1}},
         [this] {
             Write(0x6060, 0, 7, 1);
             for (const SPoint point : {SPoint{-1000, 0, 100}, SPoint{0, 300, 100}, SPoint{500, 0, 100}})
                 ASSERT_EQ(drive->Objects().Write(0x20C1, 0, RecordOf(point)), 0u);
         },
         [this] { Write(0x6040, 0, 0x001F, 2); },
         0, 50, {0x0637, 0x0237, 0x0637}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeDrive();
        size_t words = 0;
        for (size_t k = 0; k < c.channels.size(); ++k)
        {
            const auto channel = static_cast<uint8_t>(k + 1);
            Write(0x2015, channel, c.channels[k].index, 2);
            Write(0x2016, channel, c.channels[k].subIndex, 2);
            words += c.channels[k].words;
        }
        const size_t perChannel = 512 / words;
        Write(0x2014, 0, static_cast<int64_t>(c.channels.size()), 2);
        Write(0x2012, 0, 100, 2);
        Write(0x2011, 0, c.afterTrigger > 0 ? 0x0002 : 0, 2);
        Write(0x2013, 0, c.afterTrigger > 0 ? static_cast<int64_t>(perChannel) - c.afterTrigger : 0, 2);
        c.arm();
        Write(0x2010, 0, 0x0001, 2);
        std::vector<std::vector<std::vector<uint8_t>>> reads(c.channels.size());
        // The host reads before it starts the move, as the recorder samples before the drive
        // takes a command.
        for (int sample = 0; sample < c.samples + 10; ++sample)
        {
            for (size_t k = 0; k < c.channels.size(); ++k)
            {
                std::vector<uint8_t> bytes;
                ASSERT_EQ(drive->Objects().Read(c.channels[k].index, c.channels[k].subIndex, bytes), 0u);
                bytes.resize(2 * c.channels[k].words);
                reads[k].push_back(bytes);
            }
            if (sample == 0)
                c.start();
            if (c.afterTrigger == 0 && sample == c.samples - 1)
                Write(0x2010, 0, 0xFFFE, 2);
            Advance(10);
        }
        EXPECT_EQ(Read(0x2017), c.afterTrigger > 0 ? 0x0002 : 0x0000);
        EXPECT_EQ(Read(0x2019), c.samples) << "ended where the trigger came";
        ASSERT_EQ(Read(0x201A), 0);
        std::vector<uint8_t> buffer;
        ASSERT_EQ(drive->Objects().Read(0x201B, 0, buffer), 0u);
        std::vector<int32_t> shown;
        size_t ring = 0;
        for (size_t k = 0; k < c.channels.size(); ++k)
        {
            const size_t width = 2 * c.channels[k].words;
            for (int sample = 0; sample < c.samples; ++sample)
            {
                const auto at =
                    buffer.begin() + static_cast<std::ptrdiff_t>(2 * ring + width * static_cast<size_t>(sample));
                const std::vector<uint8_t> recorded(at, at + static_cast<std::ptrdiff_t>(width));
                EXPECT_EQ(recorded, reads[k][static_cast<size_t>(sample)])
                    << std::hex << c.channels[k].index << " at " << std::dec << 10 * sample << " ms";
                const int32_t word = recorded[0] | recorded[1] << 8;
                if (c.channels[k].index == 0x6041 && (shown.empty() || shown.back() != word))
                    shown.push_back(word);
            }
            ring += perChannel * c.channels[k].words;
        }
        EXPECT_EQ(shown, c.statuswords);
    }
}

// A fault switched on to come at a position looks ahead for it, through a move queued behind the
// one under way, and leaves the recording as it would be without it, however seldom the host
// reads: samples every 10 ms of a move of 2000 counts in 200 ms and the 2000 counts queued behind
// it, the host reading every 150 ms.
TEST_F(Zuna2DriveModesTest, ALookAheadForAFaultLeavesTheRecordingAsItIs)
{
    std::vector<std::vector<int32_t>> recordings;
    for (const bool armed : {false, true})
    {
        SCOPED_TRACE(armed ? "a fault at a position it never passes" : "no fault");
        MakeDrive();
        Write(0x6060, 0, 1, 1);
        Write(0x2015, 1, 0x6064, 2);
        Write(0x2014, 0, 1, 2);
        Write(0x2012, 0, 100, 2);
        Write(0x2010, 0, 0x0001, 2);
        if (armed)
            drive->FaultAtPosition(100000);
        Move(0, 0x001F);
        Move(2000, 0x001F);
        for (int read = 0; read < 4; ++read)
        {
            Advance(150);
            Read(0x6064);
        }
        Write(0x2010, 0, 0xFFFE, 2);
        std::vector<uint8_t> buffer;
        ASSERT_EQ(drive->Objects().Read(0x201B, 0, buffer), 0u);
        std::vector<int32_t> samples(Read(0x2019));
        std::memcpy(samples.data(), buffer.data(), 4 * samples.size());
        ASSERT_EQ(samples.size(), 61u);
        EXPECT_EQ(samples[15], -250) << "150 ms: slowing down to the first target";
        EXPECT_EQ(samples[20], 0);
        EXPECT_EQ(samples[25], 250) << "250 ms: on the way to the queued target";
        EXPECT_EQ(samples[40], 2000);
        recordings.push_back(samples);
    }
    EXPECT_EQ(recordings[0], recordings[1]);
}

// A fault switched on to come after a move's start (the first move from then on) or where the
// axis passes a position comes at that moment on the drive's clock, however seldom the drive is
// looked at: its fault reaction starts there.
TEST_F(Zuna2DriveModesTest, AFaultComesAtItsTimeOrPosition)
{
    struct Case
    {
        const char* name;
        std::function<void()> arm;
        uint16_t code;
        // After the start of the move from -1000 to 20000: when the fault comes, and where and
        // when the axis then stands.
        int64_t faultUs;
        int32_t stands;
        int64_t standsUs;
        // Read the drive in fault reaction, or not from before the fault to after the standstill.
        bool lookBetween;
    };
    const Case cases[] = {
        {"50 ms after the move's start: at 10000 counts/s", [this] { drive->FaultAfterMoveStart(50000); }, 0x8611,
         50000, -500, 100000, true},
        {"at -500: at 14142 counts/s", [this] { drive->FaultAtPosition(-500, 0x2310); }, 0x2310, 70711, 0,
         141421, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeDrive();
        Write(0x6060, 0, 1, 1);
        // A move before the fault is switched on does not count.
        Move(-1000, 0x003F);
        Advance(1000);
        c.arm();
        Advance(1000);
        EXPECT_EQ(Read(0x6041) & 0x006F, 0x0027) << "operation enabled";
        zsim::SimClock& clock = zsim::World::Get().Clock();
        const int64_t start = clock.NowUs();
        Move(20000, 0x003F);
        clock.Advance(c.faultUs - 1000);
        EXPECT_EQ(Read(0x6041) & 0x006F, 0x0027) << "1 ms before the fault";
        if (c.lookBetween)
        {
            clock.Advance(2000);
            EXPECT_EQ(Read(0x6041) & 0xFFFF, 0x021F) << "fault reaction active";
        }
        clock.Advance(start + c.standsUs + 1000 - clock.NowUs());
        EXPECT_EQ(Read(0x6041) & 0xFFFF, 0x0628) << "fault";
        EXPECT_EQ(Read(0x6064), c.stands);
        EXPECT_EQ(Read(0x1003, 1), c.code);
        EXPECT_EQ(Read(0x1003, 0), 1) << "once";
        Advance(1000);
        EXPECT_EQ(Read(0x1003, 0), 1);
    }
}
} // namespace
} // namespace Zuna2DriveModesTestLocal
