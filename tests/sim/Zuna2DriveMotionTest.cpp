// The simulated ZUNA2's profile moves, homing and recorder over time, on the world's clock driven
// by hand: the profile generator's arithmetic, the actual values and target reached of position
// and velocity moves, the homing methods on the machine's switches, the fault reaction, and a
// recording of a move with its trigger, ring and buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/core/World.h"
#include "sim/devices/MotionProfile.h"
#include "sim/devices/Zuna2Drive.h"
#include "Zuna2DriveFixture.h"

namespace Zuna2DriveMotionTestLocal
{
namespace
{
using zsim::MotionProfile;

TEST(MotionProfile, MovesAsTheProfileGives)
{
    struct Case
    {
        const char* name;
        MotionProfile profile;
        double end;
        double at;
        MotionProfile::State state;
    };
    // 20000 counts/s at most, 200000 counts/s^2 up and down.
    const Case cases[] = {
        {"trapezoid: 0.1 s up, 0.4 s at speed, 0.1 s down",
         MotionProfile::ToPosition(1, {0, 0}, 10000, 20000, 200000, 200000), 1.6, 1.35, {6000, 20000}},
        {"triangle: the distance is too short for the speed",
         MotionProfile::ToPosition(0, {0, 0}, -1000, 20000, 200000, 200000), 0.1414, 0.05, {-250, -10000}},
        {"already at speed towards the target", MotionProfile::ToPosition(0, {0, 20000}, 5000, 20000, 200000, 200000),
         0.3, 0.1, {2000, 20000}},
        {"turning away from the target: stops, then comes back",
         MotionProfile::ToPosition(0, {0, 20000}, 0, 20000, 200000, 200000), 0.1 + 0.1414, 0.1, {1000, 0}},
        {"faster than allowed: slows to the limit first",
         MotionProfile::ToPosition(0, {0, 40000}, 100000, 20000, 200000, 200000), 0.1 + 0.1 + (100000 - 3000 - 1000) / 20000.0,
         0.1, {3000, 20000}},
        {"to a velocity", MotionProfile::ToVelocity(0, {0, 0}, 20000, 200000, 100000), 0.1, 0.2, {1000 + 2000, 20000}},
        {"through standstill to the other sign, slowing with the deceleration",
         MotionProfile::ToVelocity(0, {0, 20000}, -20000, 200000, 100000), 0.2 + 0.1, 0.2, {2000, 0}},
        {"an acceleration of 0 changes at once", MotionProfile::ToVelocity(0, {0, 0}, 500, 0, 0), 0, 1, {500, 500}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.profile.End(), c.end, 1e-3);
        const MotionProfile::State state = c.profile.At(c.at);
        EXPECT_NEAR(state.position, c.state.position, 1e-3 * std::max(1.0, std::abs(c.state.position)));
        EXPECT_NEAR(state.velocity, c.state.velocity, 1e-6 * std::max(1.0, std::abs(c.state.velocity)));
    }
    // A position move ends exactly at rest at its target.
    const MotionProfile move = MotionProfile::ToPosition(0, {17, -300}, 12345, 7000, 90000, 40000);
    EXPECT_EQ(move.Final().position, 12345);
    EXPECT_EQ(move.Final().velocity, 0);
    EXPECT_EQ(move.At(move.End() + 100).position, 12345);
    EXPECT_EQ(move.At(-5).position, 17) << "before the start: the starting state";
}

using Zuna2DriveMotionTest = zuna2drivetest::Zuna2DriveFixture;

TEST_F(Zuna2DriveMotionTest, APositionMoveFollowsItsProfileAndReachesItsTarget)
{
    // Until the first move the actual values are what the dictionary holds.
    drive->Objects().SetUnsigned(0x606C, 0, 1500);
    EXPECT_EQ(Read(0x6064), -2000);
    EXPECT_EQ(Read(0x606C), 1500);

    Write(0x6060, 0, 1, 1);
    Move(8000, 0x003F); // absolute, at once: 10000 counts
    ExpectMotion(-2000, 0, false);
    Advance(50);
    ExpectMotion(-2000 + 250, 300, false);
    Advance(300);
    ExpectMotion(4000, 600, false);
    Advance(250);
    ExpectMotion(8000, 0, true);
    EXPECT_EQ(drive->Objects().GetUnsigned(0x6064, 0), 8000u) << "the dictionary's own view follows";

    // Relative to the previous target; one that is not for at once waits for the move under way.
    Move(1000, 0x005F);
    Advance(50);
    Move(1000, 0x005F);
    Advance(150);
    EXPECT_FALSE(TargetReached()) << "the first move ended, the second runs";
    EXPECT_GT(Read(0x6064), 9000);
    Advance(500);
    ExpectMotion(10000, 0, true);

    // A halt stops it with the deceleration: 1000 counts from full speed.
    Move(0, 0x003F);
    Advance(300); // at full speed, at 10000 - 1000 - 20000 * 0.2
    Write(0x6040, 0, 0x010F, 2);
    Advance(50);
    EXPECT_FALSE(TargetReached());
    Advance(50);
    ExpectMotion(5000 - 1000, 0, true);

    // Leaving operation enabled stops it where it is.
    Write(0x6040, 0, 0x000F, 2);
    Move(20000, 0x003F);
    Advance(50);
    Write(0x6040, 0, 0x0006, 2);
    Advance(100);
    ExpectMotion(4000 + 250, 0, true);
}

// CiA 402's set-point hand-over: a rising edge of bit 4 offers the set-point, bit 12 acknowledges
// it until bit 4 falls. A controlword that keeps bit 4 set offers nothing.
TEST_F(Zuna2DriveMotionTest, ASetPointComesWithTheRisingEdgeOfBit4)
{
    struct Case
    {
        const char* name;
        uint16_t controlword;
        int32_t targets[3];
        int32_t reached[3];
    };
    const Case cases[] = {
        {"absolute, after the move under way", 0x001F, {1000, 3000, -500}, {1000, 3000, -500}},
        {"absolute, at once", 0x003F, {1000, 3000, -500}, {1000, 3000, -500}},
        {"relative, after the move under way", 0x005F, {1000, 1000, -4000}, {-1000, 0, -4000}},
        {"relative, at once", 0x007F, {1000, 1000, -4000}, {-1000, 0, -4000}},
    };
    Write(0x6060, 0, 1, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // From where the previous case ended, to -2000.
        Move(-2000, 0x003F);
        Advance(1000);
        ASSERT_EQ(Read(0x6064), -2000);
        for (int i = 0; i < 3; ++i)
        {
            Move(c.targets[i], c.controlword);
            EXPECT_EQ(Read(0x6041) & 0x1400, 0x1000) << "set-point acknowledged, moving: move " << i;
            // Bit 4 kept set: no set-point, whatever the target.
            Write(0x607A, 0, 7777, 4);
            Write(0x6040, 0, c.controlword, 2);
            Write(0x6040, 0, c.controlword & ~0x0010, 2);
            EXPECT_EQ(Read(0x6041) & 0x1000, 0) << "the buffer empty: move " << i;
            Advance(20);
            EXPECT_NE(Read(0x6064), i == 0 ? -2000 : c.reached[i - 1]) << "under way: move " << i;
            Advance(1000);
            EXPECT_EQ(Read(0x6064), c.reached[i]) << "move " << i;
            EXPECT_TRUE(TargetReached()) << "move " << i;
        }
    }
}

// Behind a move under way the drive keeps one set-point that is not for at once: bit 12 stays set
// while it waits, and a further one is not taken. One for at once takes over and drops the one
// that waits.
TEST_F(Zuna2DriveMotionTest, TheSetPointBufferHoldsOneMoveBehindTheOneUnderWay)
{
    Write(0x6060, 0, 1, 1);
    Move(10000, 0x003F);
    Write(0x6040, 0, 0x002F, 2);
    Advance(100);
    Move(-3000, 0x001F);
    Write(0x6040, 0, 0x000F, 2);
    EXPECT_EQ(Read(0x6041) & 0x1400, 0x1000) << "the buffer full";
    Move(5000, 0x001F);
    Write(0x6040, 0, 0x000F, 2);
    Advance(650);
    EXPECT_GT(Read(0x6064), 9000) << "the first move goes on";
    Advance(200);
    EXPECT_EQ(Read(0x6041) & 0x1000, 0) << "the waiting set-point under way, the buffer free";
    Advance(1500);
    EXPECT_EQ(Read(0x6064), -3000) << "the set-point offered to the full buffer was not taken";
    EXPECT_TRUE(TargetReached());

    Move(10000, 0x003F);
    Write(0x6040, 0, 0x002F, 2);
    Advance(100);
    Move(20000, 0x001F);
    Write(0x6040, 0, 0x000F, 2);
    const int32_t turned = Read(0x6064);
    Move(0, 0x003F);
    Write(0x6040, 0, 0x002F, 2);
    EXPECT_EQ(Read(0x6041) & 0x1000, 0) << "the waiting set-point dropped";
    Advance(3000);
    EXPECT_GT(turned, -3000);
    EXPECT_LT(turned, 10000);
    EXPECT_EQ(Read(0x6064), 0);
}

TEST_F(Zuna2DriveMotionTest, AVelocityMoveRampsToItsTargetVelocity)
{
    Write(0x6060, 0, 3, 1);
    Write(0x60FF, 0, 1200, 4);
    Write(0x6040, 0, 0x000F, 2);
    Advance(100);
    ExpectMotion(-2000 + 1000, 600, false);
    Advance(100);
    ExpectMotion(-2000 + 4000, 1200, true);
    // A new target velocity takes effect at once: down through standstill and up the other way.
    Write(0x60FF, 0, -600, 4);
    Advance(200);
    EXPECT_EQ(Read(0x606C), 0);
    Advance(100);
    ExpectMotion(-2000 + 4000 + 4000 - 1000, -600, true);
    // A halt ramps it down.
    Write(0x6040, 0, 0x010F, 2);
    Advance(100);
    EXPECT_EQ(Read(0x606C), 0);
    EXPECT_TRUE(TargetReached());
}

TEST_F(Zuna2DriveMotionTest, TheRecorderSamplesAMoveFromItsTriggerAndStops)
{
    Write(0x6060, 0, 1, 1);
    // Two 32-bit channels: 128 samples each; 1 ms apart, 8 of them before the trigger.
    Write(0x2015, 1, 0x6064, 2);
    Write(0x2015, 2, 0x606C, 2);
    Write(0x2014, 0, 2, 2);
    Write(0x2012, 0, 10, 2);
    Write(0x2013, 0, 8, 2);
    Write(0x2011, 0, 0x0001, 2); // a move starts
    Write(0x2010, 0, 0x0001, 2);
    EXPECT_EQ(Read(0x2017), 0x0001);
    EXPECT_EQ(Read(0x2018), 128);
    Advance(20);
    Move(8000, 0x003F);
    Advance(100);
    EXPECT_EQ(Read(0x2017), 0x0003) << "triggered, still running";
    Advance(100);
    EXPECT_EQ(Read(0x2017), 0x0002) << "stopped by itself";

    // Samples at 0 to 140 ms, the move triggering at 21 ms: the last 128 are kept, from 13 ms.
    EXPECT_EQ(Read(0x2019), 128);
    EXPECT_EQ(Read(0x201A), 13);
    std::vector<uint8_t> buffer;
    ASSERT_EQ(drive->Objects().Read(0x201B, 0, buffer), 0u);
    ASSERT_EQ(buffer.size(), 1024u);
    const auto sample = [&](int channel, int time) {
        int32_t value = 0;
        const size_t position = static_cast<size_t>(time % 128);
        std::memcpy(&value, &buffer[static_cast<size_t>(channel) * 512 + 4 * position], 4);
        return value;
    };
    EXPECT_EQ(sample(0, 13), -2000);
    EXPECT_EQ(sample(1, 13), 0);
    EXPECT_EQ(sample(1, 21), 6) << "1 ms into the move";
    EXPECT_EQ(sample(0, 140), -2000 + 1000 + 400);
    EXPECT_EQ(sample(1, 140), 600);

    // Stopped before a trigger: what was taken, from the start.
    Write(0x2011, 0, 0x0008, 2); // a move ends
    Write(0x2010, 0, 0x0001, 2);
    Advance(4);
    Write(0x2010, 0, 0xFFFE, 2);
    EXPECT_EQ(Read(0x2017), 0x0000);
    EXPECT_EQ(Read(0x2019), 5);
    EXPECT_EQ(Read(0x201A), 0);

    // Without an active channel it records nothing and runs until it is stopped.
    Write(0x2014, 0, 0, 2);
    Write(0x2010, 0, 0x0001, 2);
    Write(0x2010, 0, 0x0002, 2);
    Advance(1000);
    EXPECT_EQ(Read(0x2017), 0x0003);
    EXPECT_EQ(Read(0x2019), 5);
}
// The outcome of a set-point or a homing shows by the clock, not by how often the statusword is
// read: a lag of 1 ms, however many reads come within it, and none after.
TEST_F(Zuna2DriveMotionTest, OutcomesShowAfterTheLagOnTheClock)
{
    Write(0x6060, 0, 1, 1);
    Move(-2000, 0x003F); // where the axis stands
    for (int read = 0; read < 5; ++read)
        EXPECT_FALSE(TargetReached()) << "read " << read;
    zsim::World::Get().Clock().Advance(999);
    EXPECT_FALSE(TargetReached());
    zsim::World::Get().Clock().Advance(1);
    EXPECT_TRUE(TargetReached());

    // A move and then time without a read: one read says reached.
    Move(-1000, 0x003F);
    Advance(2000);
    EXPECT_TRUE(TargetReached());

    Home(35);
    EXPECT_EQ(HomingBits(), 0);
    EXPECT_EQ(HomingBits(), 0);
    Advance(1);
    EXPECT_EQ(HomingBits(), 0x1400);

    drive->Motion().SetMotionLagUs(0);
    Home(35);
    EXPECT_EQ(HomingBits(), 0x1400) << "no lag";
}

// Every method from where the axis starts on the machine, to where it ends: at its home (the
// position then the home position 0x2081) or, with a homing error, where it stopped. The
// machine: the negative limit switch at -5000 and below, the home switch from -3000 to -1000,
// the positive limit switch at 5000 and above, an index pulse at every 2000.
TEST_F(Zuna2DriveMotionTest, EachHomingMethodEndsWhereTheMachinesSwitchesAre)
{
    struct Case
    {
        int method;
        int32_t start;
        int32_t ends;
        bool found;
        const char* why;
    };
    const Case cases[] = {
        {1, -2000, -4000, true, "the negative limit switch, then the index pulse above it"},
        {1, -5500, -4000, true, "on the limit switch already"},
        {2, -2000, 4000, true, "the positive limit switch, then the index pulse below it"},
        {3, -2000, -4000, true, "on the home switch: down off it, on to the index pulse below"},
        {3, 0, 6000, false, "above the home switch, so up into the positive limit switch"},
        {4, -2000, -2000, true, "down off the home switch, back up to the index pulse above its edge"},
        {4, -4000, -2000, true, "up onto the home switch, on to the index pulse"},
        {5, -2000, 0, true, "up off the home switch, on to the index pulse above"},
        {5, -4000, -6000, false, "below the home switch, so down into the negative limit switch"},
        {6, -2000, -2000, true, "up off the home switch, back down to the index pulse below its edge"},
        {7, 2000, -4000, true, "up, back from the positive limit switch, through the home switch"},
        {8, -4000, -2000, true, "up onto the home switch, on to the index pulse"},
        {9, -2000, -2000, true, "up off the home switch, back to the index pulse below its upper edge"},
        {10, -4000, 0, true, "up through the home switch, on to the index pulse above it"},
        {11, -4000, 0, true, "down, back from the negative limit switch, through the home switch"},
        {12, 0, -2000, true, "down onto the home switch, on to the index pulse"},
        {13, -2000, -2000, true, "down off the home switch, back to the index pulse above its lower edge"},
        {14, 2000, -4000, true, "down through the home switch, on to the index pulse below it"},
        {17, -2000, -5000, true, "the edge of the negative limit switch"},
        {17, -5500, -5000, true, "on the limit switch already"},
        {18, -2000, 5000, true, "the edge of the positive limit switch"},
        {19, -4000, -3000, true, "the lower edge of the home switch"},
        {21, 2000, -1000, true, "the upper edge of the home switch"},
        {23, 2000, -3000, true, "back from the positive limit switch to the lower edge"},
        {30, -2000, -3000, true, "the lower edge, from on the home switch"},
        {33, -2000, -4000, true, "the index pulse below"},
        {33, -4500, -5010, false, "the negative limit switch comes before the index pulse"},
        {34, -2000, 0, true, "the index pulse above"},
        {35, 1500, 1500, true, "where the axis stands"},
        {37, 1500, 1500, true, "where the axis stands"},
        {0, -2000, -2000, false, "unknown"},
        {15, -2000, -2000, false, "unknown"},
        {16, -2000, -2000, false, "unknown"},
        {31, -2000, -2000, false, "unknown"},
        {32, -2000, -2000, false, "unknown"},
        {36, -2000, -2000, false, "unknown"},
        {38, -2000, -2000, false, "unknown"},
        {-1, -2000, -2000, false, "unknown"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("method " + std::to_string(c.method) + " from " + std::to_string(c.start) + ": " + c.why);
        MakeDrive(c.start);
        SetHomingParameters(0, 1234);
        Home(c.method);
        EXPECT_EQ(HomingBits(), 0) << "under way";
        Advance(5000);
        EXPECT_EQ(HomingBits(), c.found ? 0x1400 : 0x2400);
        EXPECT_EQ(Machine(), c.ends);
        EXPECT_EQ(Read(0x6064), c.found ? 1234 : c.ends);
    }
}

// The homing speeds and acceleration, the home offset after the edge, and the drive's positions
// from then on.
TEST_F(Zuna2DriveMotionTest, AHomingMovesAtTheHomingSpeedsAndTakesTheHomeOffset)
{
    SetHomingParameters(500, 1234);
    Home(17);
    Advance(50);
    EXPECT_EQ(Read(0x606C), -300) << "speeding up with the homing acceleration";
    Advance(100);
    EXPECT_EQ(Read(0x606C), -600) << "the speed for switch search";
    Advance(150);
    EXPECT_EQ(Read(0x6064), -6000) << "stopped beyond the edge";
    Advance(250);
    EXPECT_EQ(Read(0x606C), 60) << "back at the speed for zero search";
    EXPECT_EQ(HomingBits(), 0);
    Advance(1000);
    EXPECT_EQ(HomingBits(), 0x1400);
    EXPECT_EQ(Read(0x6064), 1234);
    EXPECT_EQ(Machine(), -5000 + 500) << "the home offset beyond the edge";

    // Positions count from the home now.
    Write(0x6060, 0, 1, 1);
    Move(0, 0x003F);
    Advance(1000);
    EXPECT_EQ(Read(0x6064), 0);
    EXPECT_EQ(Machine(), -4500 - 1234);

    // Method 35 takes no offset: the position is the home position where the axis stands.
    Home(35);
    EXPECT_EQ(Read(0x6064), 1234) << "at once";
    EXPECT_EQ(Machine(), -4500 - 1234);
}

TEST_F(Zuna2DriveMotionTest, AHomingInterruptedEndsWithoutAnOutcome)
{
    struct Case
    {
        const char* how;
        uint16_t controlword;
        // The axis stops with the homing acceleration, else at once.
        bool slows;
    };
    const Case cases[] = {
        {"a halt", 0x011F, true},
        {"bit 4 cleared", 0x000F, true},
        {"another mode", 0, false},
        {"leaving operation enabled", 0x0006, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        MakeDrive();
        SetHomingParameters(0, 1234);
        Home(17);
        Advance(150); // at the speed for switch search, 600 rpm, at -2000 - 1000 - 1000
        if (c.controlword)
            Write(0x6040, 0, c.controlword, 2);
        else
            Write(0x6060, 0, 1, 1);
        if (c.slows)
        {
            Advance(50);
            EXPECT_EQ(HomingBits(), 0) << "slowing down";
            Advance(50);
        }
        else
        {
            Advance(1);
        }
        EXPECT_EQ(HomingBits(), 0x0400);
        EXPECT_EQ(Read(0x6064), c.slows ? -4000 - 1000 : -4000) << "not redefined";
        Advance(5000);
        EXPECT_EQ(HomingBits(), 0x0400);
    }
}

// Without its switches (ZUNASIM_FAULTS "noswitch") a search runs in its first direction to 1000
// beyond the limit switch and fails there; homing on the current position needs no switch.
TEST_F(Zuna2DriveMotionTest, WithoutItsSwitchesASearchFails)
{
    for (const auto& [method, ends] : {std::pair{17, -6000}, {2, 6000}, {20, 6000}, {33, -6000}})
    {
        SCOPED_TRACE(method);
        MakeDrive();
        drive->Motion().SetSwitchesMissing(true);
        SetHomingParameters(0, 1234);
        Home(method);
        Advance(10000);
        EXPECT_EQ(HomingBits(), 0x2400);
        EXPECT_EQ(Read(0x6064), ends);
    }
    Home(35);
    Advance(1);
    EXPECT_EQ(HomingBits(), 0x1400);
    EXPECT_EQ(Read(0x6064), 1234);
}

// A fresh drive has no error. A fault at rest is Fault at once, target reached shown; a fault
// while the axis moves is a fault reaction while the axis slows down with the profile
// deceleration (target reached clear), then Fault with target reached.
TEST_F(Zuna2DriveMotionTest, AFaultReactionStopsTheAxisBeforeTheDriveIsInFault)
{
    EXPECT_EQ(drive->Objects().GetUnsigned(0x1003, 0), 0u);
    std::vector<uint8_t> entry;
    EXPECT_EQ(drive->Objects().Read(0x1003, 1, entry), zsim::SdoAbort::kNoData);

    drive->InjectFault(0x2310);
    EXPECT_EQ(drive->State(), zsim::Cia402State::Fault);
    EXPECT_EQ(Read(0x6041) & 0xFFFF, 0x0628);
    EXPECT_EQ(drive->Objects().GetUnsigned(0x1003, 0), 1u);
    EXPECT_EQ(drive->Objects().GetUnsigned(0x1003, 1), 0x2310u);

    MakeDrive();
    Write(0x6060, 0, 1, 1);
    Move(20000, 0x003F);
    Advance(300); // at 20000 counts/s, at -2000 + 1000 + 4000
    drive->InjectFault();
    EXPECT_EQ(drive->State(), zsim::Cia402State::FaultReactionActive);
    EXPECT_EQ(Read(0x6041) & 0xFFFF, 0x021F);
    Advance(50);
    EXPECT_EQ(Read(0x6041) & 0xFFFF, 0x021F);
    Write(0x6040, 0, 0x0080, 2); // no fault reset before Fault
    Advance(50);
    EXPECT_EQ(drive->State(), zsim::Cia402State::Fault);
    EXPECT_EQ(Read(0x6041) & 0xFFFF, 0x0628);
    EXPECT_EQ(Read(0x6064), 3000 + 1000);
    Write(0x6040, 0, 0x0000, 2);
    Write(0x6040, 0, 0x0080, 2);
    EXPECT_EQ(drive->State(), zsim::Cia402State::SwitchOnDisabled);
    EXPECT_EQ(Read(0x6041) & 0xFFFF, 0x0660);
}
} // namespace
} // namespace Zuna2DriveMotionTestLocal
