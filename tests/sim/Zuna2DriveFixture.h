#pragma once
// A simulated ZUNA2 on the world's clock, which the test drives by hand, read and written through
// its object dictionary as its transports do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sim/core/World.h"
#include "sim/devices/Zuna2Drive.h"

namespace zuna2drivetest
{
// A ZUNA2 at 500 encoder pulses a turn (2000 quadcounts), its clock driven by the test.
class Zuna2DriveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zsim::World::Get().Reset();
        zsim::World::Get().Clock().SetManual(true);
        MakeDrive();
    }
    void TearDown() override { zsim::World::Get().Reset(); }

    // A fresh drive, enabled, with the actual position `position`.
    void MakeDrive(int32_t position = -2000)
    {
        drive = std::make_unique<zsim::Zuna2Drive>();
        drive->Objects().SetUnsigned(0x6064, 0, static_cast<uint32_t>(position));
        drive->SetState(zsim::Cia402State::OperationEnabled);
        // 600 rpm is 20000 counts/s; 6000 rpm/s is 200000 counts/s^2.
        Write(0x6081, 0, 600, 4);
        Write(0x6083, 0, 6000, 4);
        Write(0x6084, 0, 6000, 4);
        Write(0x6040, 0, 0x000F, 2);
    }

    void Write(uint16_t index, uint8_t subIndex, int64_t value, size_t width)
    {
        ASSERT_EQ(TryWrite(index, subIndex, value, width), 0u) << std::hex << index;
    }
    // 0, or the abort code of a write refused.
    uint32_t TryWrite(uint16_t index, uint8_t subIndex, int64_t value, size_t width)
    {
        std::vector<uint8_t> bytes(width);
        std::memcpy(bytes.data(), &value, width);
        return drive->Objects().Write(index, subIndex, bytes);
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
    // Bits 10, 12 and 13 of the statusword.
    int32_t HomingBits() { return Read(0x6041) & 0x3400; }
    // Homing at 600 rpm (20000 counts/s) for the switches, 60 rpm for zero, 6000 rpm/s: the axis
    // runs 1000 counts beyond an edge it sees at the speed for switch search.
    void SetHomingParameters(int32_t offset, int32_t position)
    {
        Write(0x6099, 1, 600, 4);
        Write(0x6099, 2, 60, 4);
        Write(0x609A, 0, 6000, 4);
        Write(0x607C, 0, offset, 4);
        Write(0x2081, 0, position, 4);
    }
    // Homing mode, then the method's start.
    void Home(int method)
    {
        Write(0x6060, 0, 6, 1);
        Write(0x6098, 0, method, 1);
        Write(0x6040, 0, 0x000F, 2);
        Write(0x6040, 0, 0x001F, 2);
    }
    // Where the axis is on the machine.
    int32_t Machine()
    {
        return static_cast<int32_t>(std::lround(drive->Motion().MachinePositionAt(zsim::World::Get().Clock().NowUs())));
    }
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
} // namespace zuna2drivetest
