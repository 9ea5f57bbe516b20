// The simulated ZUNA2's profile moves and its recorder over time, on the world's clock driven by
// hand: the profile generator's arithmetic, the actual values and target reached of position and
// velocity moves, and a recording of a move with its trigger, ring and buffer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/core/World.h"
#include "sim/devices/MotionProfile.h"
#include "sim/devices/Zuna2Drive.h"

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

// A ZUNA2 at 500 encoder pulses a turn (2000 quadcounts), its clock driven by the test.
class Zuna2DriveMotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zsim::World::Get().Reset();
        zsim::World::Get().Clock().SetManual(true);
        drive = std::make_unique<zsim::Zuna2Drive>();
        drive->Motion().SetMotionLag(0);
        drive->SetState(zsim::Cia402State::OperationEnabled);
        // 600 rpm is 20000 counts/s; 6000 rpm/s is 200000 counts/s^2.
        Write(0x6081, 0, 600, 4);
        Write(0x6083, 0, 6000, 4);
        Write(0x6084, 0, 6000, 4);
        Write(0x6040, 0, 0x000F, 2);
    }
    void TearDown() override { zsim::World::Get().Reset(); }

    void Write(uint16_t index, uint8_t subIndex, int64_t value, size_t width)
    {
        std::vector<uint8_t> bytes(width);
        std::memcpy(bytes.data(), &value, width);
        ASSERT_EQ(drive->Objects().Write(index, subIndex, bytes), 0u) << std::hex << index;
    }
    int32_t Read(uint16_t index, uint8_t subIndex = 0)
    {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(drive->Objects().Read(index, subIndex, bytes), 0u) << std::hex << index;
        int32_t value = 0;
        std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), 4));
        return bytes.size() == 2 ? static_cast<int16_t>(value) : value;
    }
    void Move(int32_t target, uint16_t controlword)
    {
        Write(0x607A, 0, target, 4);
        Write(0x6040, 0, 0x000F, 2);
        Write(0x6040, 0, controlword, 2);
    }
    static void Advance(int64_t ms) { zsim::World::Get().Clock().Advance(ms * 1000); }
    bool TargetReached() { return (Read(0x6041) & 0x0400) != 0; }
    // Position, velocity and target reached.
    void ExpectMotion(int32_t position, int32_t velocity, bool reached)
    {
        EXPECT_EQ(Read(0x6064), position);
        EXPECT_EQ(Read(0x606C), velocity);
        EXPECT_EQ(Read(0x2028), velocity);
        EXPECT_EQ(TargetReached(), reached);
    }

    std::unique_ptr<zsim::Zuna2Drive> drive;
};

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

// A host writes one controlword per move and leaves bit 4 set: each of them is a new set-point,
// acknowledged in bit 12, with target reached (bit 10) clear until the move has ended.
TEST_F(Zuna2DriveMotionTest, EveryControlwordWithANewSetPointMoves)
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
        Write(0x607A, 0, -2000, 4);
        Write(0x6040, 0, 0x003F, 2);
        Advance(1000);
        ASSERT_EQ(Read(0x6064), -2000);
        for (int i = 0; i < 3; ++i)
        {
            Write(0x607A, 0, c.targets[i], 4);
            Write(0x6040, 0, c.controlword, 2);
            const int32_t statusword = Read(0x6041);
            EXPECT_EQ(statusword & 0x1400, 0x1000) << "set-point acknowledged, moving: move " << i;
            Advance(20);
            EXPECT_NE(Read(0x6064), i == 0 ? -2000 : c.reached[i - 1]) << "under way: move " << i;
            Advance(1000);
            EXPECT_EQ(Read(0x6064), c.reached[i]) << "move " << i;
            EXPECT_TRUE(TargetReached()) << "move " << i;
        }
        // A controlword without bit 4 ends the acknowledgement.
        Write(0x6040, 0, 0x000F, 2);
        EXPECT_EQ(Read(0x6041) & 0x1000, 0);
    }

    // While a move is under way: one that is not for at once waits for it, one for at once
    // takes over.
    Write(0x607A, 0, 10000, 4);
    Write(0x6040, 0, 0x001F, 2);
    Advance(100);
    Write(0x607A, 0, -3000, 4);
    Write(0x6040, 0, 0x001F, 2);
    Advance(650);
    EXPECT_GT(Read(0x6064), 9000) << "the first move goes on";
    Advance(1500);
    EXPECT_EQ(Read(0x6064), -3000);
    Write(0x607A, 0, 10000, 4);
    Write(0x6040, 0, 0x003F, 2);
    Advance(100);
    const int32_t turned = Read(0x6064);
    Write(0x607A, 0, 0, 4);
    Write(0x6040, 0, 0x003F, 2);
    Advance(2000);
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
} // namespace
} // namespace Zuna2DriveMotionTestLocal
