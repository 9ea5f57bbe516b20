/*
 * Models the axis as a motion profile that is a function of time: controlwords and object writes
 * replace the profile, and reads evaluate it at the moment they are made. Nothing runs in the
 * background, so Settle and CatchUp first bring the profile, the homing outcome and the
 * interpolation buffer up to the time in question. AddObjects puts the objects into the dictionary
 * and hangs this behaviour on them as hooks. The motion's own state is guarded by m_mutex, which
 * those hooks take while the dictionary's lock is held. Positions are in quadcounts, profile times
 * in seconds, and clock times in microseconds.
 */
#include "sim/devices/Zuna2DriveMotion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sim/core/World.h"
#include "sim/devices/DeviceObjectSupport.h"
#include "sim/devices/Zuna2Homing.h"

namespace zsim
{
namespace
{
constexpr uint16_t k_ModeIndex = 0x6060;
constexpr uint16_t k_ModeDisplayIndex = 0x6061;
constexpr uint16_t k_NewSetPointBit = 0x0010;
constexpr uint16_t k_HaltBit = 0x0100;
// The same bit as homing attained. NextStatusBits decides by the mode which meaning the statusword
// shows, and ValueAt uses it for a controlword bit that appears held.
constexpr uint16_t k_Bit12 = 0x1000;
constexpr uint16_t k_TargetReached = 0x0400;
constexpr uint16_t k_HomingAttained = 0x1000;
constexpr uint16_t k_HomingError = 0x2000;
// Bits 12 and 13 together, cleared when a homing starts or is interrupted, and masked out in
// profile position mode so that an old homing result does not read as a set-point acknowledge.
constexpr uint16_t k_HomingBits = k_HomingAttained | k_HomingError;
constexpr uint16_t k_ChangeImmediatelyBit = 0x0020;
constexpr uint16_t k_RelativeBit = 0x0040;
constexpr int8_t k_ProfilePositionMode = 1;
constexpr int8_t k_ProfileVelocityMode = 3;
constexpr int8_t k_HomingMode = 6;
constexpr int8_t k_InterpolatedPositionMode = 7;

constexpr uint16_t k_PositionActualIndex = 0x6064;
constexpr uint16_t k_VelocityActualIndex = 0x606C;
constexpr uint16_t k_VelocityAveragedIndex = 0x2028;
constexpr uint16_t k_TargetPositionIndex = 0x607A;
constexpr uint16_t k_TargetVelocityIndex = 0x60FF;
constexpr uint16_t k_PositionWindowIndex = 0x6067;
constexpr uint16_t k_PositionWindowTimeIndex = 0x6068;
constexpr uint16_t k_VelocityWindowIndex = 0x606D;
constexpr uint16_t k_VelocityWindowTimeIndex = 0x606E;
// A window of this width is off.
constexpr uint64_t k_WindowOff = 0xFFFFFFFF;
constexpr uint16_t k_ProfileVelocityIndex = 0x6081;
constexpr uint16_t k_ProfileAccelerationIndex = 0x6083;
constexpr uint16_t k_ProfileDecelerationIndex = 0x6084;
constexpr uint16_t k_MaxProfileVelocityIndex = 0x607F;
constexpr uint16_t k_HomeOffsetIndex = 0x607C;
constexpr uint16_t k_HomingMethodIndex = 0x6098;
constexpr uint16_t k_HomingSpeedsIndex = 0x6099;
constexpr uint8_t k_SwitchSearchSpeed = 0x01;
constexpr uint8_t k_ZeroSearchSpeed = 0x02;
constexpr uint16_t k_HomingAccelerationIndex = 0x609A;
constexpr uint16_t k_HomePositionIndex = 0x2081;
constexpr uint16_t k_EncoderIndex = 0x2210;
constexpr uint8_t k_EncoderResolution = 0x01;
// Quadcounts per encoder pulse.
constexpr double k_CountsPerPulse = 4;

constexpr uint16_t k_DigitalInputConfiguration = 0x2070;
constexpr uint16_t k_DigitalOutputConfiguration = 0x2079;
constexpr uint16_t k_AnalogInputConfiguration = 0x207B;
constexpr uint16_t k_IpmRecordIndex = 0x20C1;
constexpr uint16_t k_IpmBufferIndex = 0x60C4;
constexpr uint8_t k_IpmMaximumSize = 0x01;
constexpr uint8_t k_IpmFreeSize = 0x02;
constexpr uint8_t k_IpmClear = 0x06;
constexpr uint16_t k_IpmStatusIndex = 0x20C4;
constexpr uint8_t k_IpmStatus = 0x01;
constexpr uint8_t k_IpmUnderflowLimit = 0x02;
constexpr uint8_t k_IpmOverflowLimit = 0x03;

// Values a drive at rest might hold; distinct where they can be, so that a test sees which
// object was read.
constexpr OdRow k_MotionObjects[] = {
    // Modes, actual values, position mode.
    {0x6060, 0x00, RW, 1, 1, "Modes of operation"},
    {0x6061, 0x00, RO, 1, 1, "Modes of operation display"},
    {0x6064, 0x00, RO, 4, 0xFFFFF830, "Position actual value"}, // -2000
    {0x606C, 0x00, RO, 4, 0, "Velocity actual value"},
    {0x6078, 0x00, RO, 2, 0xFF38, "Current actual value"}, // -200
    {0x2027, 0x00, RO, 2, 0xFF9C, "Current actual value averaged"}, // -100
    {0x2028, 0x00, RO, 4, 0, "Velocity actual value averaged"},
    {0x2062, 0x00, RW, 4, 0, "Position mode setting value"},
    // Profile position and velocity.
    {0x6067, 0x00, RW, 4, 0xFFFFFFFF, "Position window"},
    {0x6068, 0x00, RW, 2, 0, "Position window time"},
    {0x606D, 0x00, RW, 4, 0xFFFFFFFF, "Velocity window"},
    {0x606E, 0x00, RW, 2, 0, "Velocity window time"},
    {0x607A, 0x00, RW, 4, 0, "Target position"},
    {0x6081, 0x00, RW, 4, 1000, "Profile velocity"},
    {0x6083, 0x00, RW, 4, 10000, "Profile acceleration"},
    {0x6084, 0x00, RW, 4, 10000, "Profile deceleration"},
    {0x60FF, 0x00, RW, 4, 0, "Target velocity"},
    // Homing.
    {0x607C, 0x00, RW, 4, 0, "Home offset"},
    {0x6098, 0x00, RW, 1, 7, "Homing method"},
    {0x6099, 0x01, RW, 4, 100, "Speed for switch search"},
    {0x6099, 0x02, RW, 4, 10, "Speed for zero search"},
    {0x609A, 0x00, RW, 4, 1000, "Homing acceleration"},
    {0x2080, 0x00, RW, 2, 500, "Homing current threshold"},
    {0x2081, 0x00, RW, 4, 0, "Home position"},
    // Master encoder and step/direction input, and the limits they run under.
    {0x2300, 0x02, RW, 2, 1, "Scaling numerator"},
    {0x2300, 0x03, RW, 2, 1, "Scaling denominator"},
    {0x2300, 0x04, RW, 1, 0, "Polarity"},
    {0x607F, 0x00, RW, 4, 25000, "Max profile velocity"},
    {0x60C5, 0x00, RW, 4, 0xFFFFFFFF, "Max acceleration"},
    // Interpolated position.
    {0x60C4, 0x01, RO, 4, 32, "Maximum buffer size"},
    {0x60C4, 0x02, RO, 4, 32, "Actual buffer size"},
    {0x60C4, 0x06, RW, 1, 1, "Buffer clear"},
    {0x20C1, 0x00, OdAccess::WriteOnly, 8, 0, "Interpolation data record"},
    {0x20C4, 0x01, RO, 2, 0, "Interpolation status"},
    {0x20C4, 0x02, RW, 2, 4, "Underflow warning limit"},
    {0x20C4, 0x03, RW, 2, 60, "Overflow warning limit"},
    // Digital inputs and the position marker.
    {0x2071, 0x01, RO, 2, 0x0005, "Digital input functionalities state"},
    {0x2071, 0x02, RW, 2, 0, "Digital input functionalities mask"},
    {0x2071, 0x03, RW, 2, 0, "Digital input functionalities polarity"},
    {0x2071, 0x04, RW, 2, 0, "Digital input functionalities execution mask"},
    {0x2074, 0x01, RO, 4, 0xFFFFFC18, "Position marker captured position"}, // -1000
    {0x2074, 0x02, RW, 1, 0, "Position marker edge type"},
    {0x2074, 0x03, RW, 1, 0, "Position marker mode"},
    {0x2074, 0x04, RW, 2, 3, "Position marker counter"},
    {0x2074, 0x05, RO, 4, 1111, "Position marker history 1"},
    {0x2074, 0x06, RO, 4, 2222, "Position marker history 2"},
    // Digital outputs and position compare.
    {0x2078, 0x01, RW, 2, 0, "Digital output functionalities state"},
    {0x2078, 0x02, RW, 2, 0, "Digital output functionalities mask"},
    {0x2078, 0x03, RW, 2, 0, "Digital output functionalities polarity"},
    {0x207A, 0x01, RW, 2, 0, "Position compare configuration"},
    {0x207A, 0x02, RW, 4, 0, "Position compare reference position"},
    {0x207A, 0x03, RW, 2, 0, "Position compare interval width"},
    {0x207A, 0x04, RW, 2, 0, "Position compare interval repetitions"},
    {0x207A, 0x05, RW, 2, 0, "Position compare pulse width"},
    // Analog inputs, output and setpoints.
    {0x207C, 0x01, RO, 2, 1234, "Analog input 1"},
    {0x207C, 0x02, RO, 2, 2345, "Analog input 2"},
    {0x207D, 0x00, RW, 2, 0, "Analog input functionalities execution mask"},
    {0x207E, 0x00, RW, 2, 0, "Analog output 1"},
    {0x2301, 0x01, RW, 2, 1, "Analog current setpoint scaling"},
    {0x2301, 0x02, RW, 2, 0, "Analog current setpoint offset"},
    {0x2301, 0x03, RW, 1, 0, "Analog current setpoint notation index"},
    {0x2302, 0x01, RW, 2, 1, "Analog velocity setpoint scaling"},
    {0x2302, 0x02, RW, 4, 0, "Analog velocity setpoint offset"},
    {0x2302, 0x03, RW, 1, 0, "Analog velocity setpoint notation index"},
    {0x2303, 0x01, RW, 2, 1, "Analog position setpoint scaling"},
    {0x2303, 0x02, RW, 4, 0, "Analog position setpoint offset"},
    {0x2303, 0x03, RW, 1, 0, "Analog position setpoint notation index"},
};

// The physical inputs and outputs behind the configuration objects, each with the
// functionality it carries after construction (15: none).
struct SConfigurationObject
{
    uint16_t index;
    // The subindices run from 1 to this count.
    uint8_t count;
    const char* name;
};
constexpr SConfigurationObject k_ConfigurationObjects[] = {
    {k_DigitalInputConfiguration, 8, "Digital input configuration"},
    {k_DigitalOutputConfiguration, 4, "Digital output configuration"},
    {k_AnalogInputConfiguration, 2, "Analog input configuration"},
};

constexpr uint16_t k_MaxAccelerationIndex = 0x60C5;
// The profile's and the homing's velocities and accelerations and the limits of every move, with
// which no move runs at 0.
struct SObjectAddress
{
    uint16_t index;
    uint8_t subIndex;
};
// AddObjects gives each of these a write hook that refuses 0, since a profile planned with a zero
// speed or ramp would not get anywhere.
constexpr SObjectAddress k_NonZeroObjects[] = {
    {k_ProfileVelocityIndex, 0},
    {k_ProfileAccelerationIndex, 0},
    {k_ProfileDecelerationIndex, 0},
    {k_MaxProfileVelocityIndex, 0},
    {k_MaxAccelerationIndex, 0},
    {k_HomingSpeedsIndex, k_SwitchSearchSpeed},
    {k_HomingSpeedsIndex, k_ZeroSearchSpeed},
    {k_HomingAccelerationIndex, 0},
};

// The objects whose reads the motion gives.
constexpr SObjectAddress k_ObjectsOverTime[] = {
    {k_PositionActualIndex, 0},       {k_VelocityActualIndex, 0},  {k_VelocityAveragedIndex, 0},
    {k_IpmBufferIndex, k_IpmFreeSize}, {k_IpmStatusIndex, k_IpmStatus},
};

// The modes of operation the drive knows (position, velocity, current, master encoder and
// step/direction below 0); it refuses any other.
constexpr int8_t k_KnownModes[] = {k_ProfilePositionMode, k_ProfileVelocityMode, k_HomingMode,
                                   k_InterpolatedPositionMode, -1, -2, -3, -5, -6};
} // namespace

namespace
{
double Seconds(int64_t us)
{
    return static_cast<double>(us) / 1e6;
}

// The clock counts microseconds: a profile that ends within the last one has ended.
constexpr double k_Resolution = 1e-6;

bool OverBy(const MotionProfile& profile, double time)
{
    return time + k_Resolution / 2 >= profile.End();
}

// The clamp comes before the rounding so that the result fits 32 bits; a value beyond the range
// saturates at its limit. Halves round away from zero, so -2.5 gives -3.
int32_t Rounded(double value)
{
    return static_cast<int32_t>(std::lround(std::clamp(value, -2147483648.0, 2147483647.0)));
}

// Copies the bytes in the host's order, which on a little-endian host is low byte first, as the
// status bytes in ValueAt are put together by hand.
std::vector<uint8_t> BytesOf(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Reads the low 32 bits as two's complement, so 0xFFFFF830 becomes -2000. It is meant for objects
// four bytes wide.
int32_t SignedValue(const std::vector<uint8_t>& bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(UnsignedValue(bytes)));
}
} // namespace

Zuna2DriveMotion::Zuna2DriveMotion(ObjectDictionary& objects) : m_objects(objects) {}

// Stores the callback that is to run before a mode change, a new target velocity or a controlword
// changes the motion, so that its owner can still look at the old motion. It is called without
// m_mutex held and may therefore call the locking methods of this class. The hooks capture this
// object, which must outlive their use.
void Zuna2DriveMotion::AddObjects(std::function<void(int64_t nowUs)> beforeChange)
{
    m_beforeChange = std::move(beforeChange);
    for (const OdRow& o : k_MotionObjects)
        m_objects.Add(o.index, o.subIndex, o.access, o.width, o.value, o.name);
    for (const SConfigurationObject& c : k_ConfigurationObjects)
    {
        for (uint8_t sub = 1; sub <= c.count; ++sub)
        {
            m_objects.Add(c.index, sub, RW, 2, k_NoFunctionality, c.name);
            const uint16_t index = c.index;
            // The limit is looked up at the time of the write, so SetHighestFunctionality may be
            // called after the objects are added. Without a limit for this index any value passes;
            // with a limit of 10, a write of 11 is refused.
            m_objects.OnWrite(index, sub, [this, index](const OdEntry&,
                                                        const std::vector<uint8_t>& value) {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto it = m_highestFunctionality.find(index);
                return it != m_highestFunctionality.end() && UnsignedValue(value) > it->second
                           ? SdoAbort::kValueTooHigh
                           : 0u;
            });
        }
    }
    for (const SObjectAddress& o : k_NonZeroObjects)
        m_objects.OnWrite(o.index, o.subIndex, [](const OdEntry&, const std::vector<uint8_t>& value) {
            return UnsignedValue(value) == 0 ? SdoAbort::kValueTooLow : 0u;
        });
    // The display follows the mode written; another mode ends the move under way. A mode it does
    // not know is out of the object's range, which is a set of values: neither too high nor too
    // low.
    m_objects.OnWrite(k_ModeIndex, 0, [this](const OdEntry&, const std::vector<uint8_t>& value) {
        // The byte is taken as signed, so 0xFF is mode -1.
        const auto mode = static_cast<int8_t>(UnsignedValue(value));
        if (std::find(std::begin(k_KnownModes), std::end(k_KnownModes), mode) == std::end(k_KnownModes))
            return SdoAbort::kValueRange;
        // Writing the mode already displayed leaves a move under way alone.
        if (m_objects.Get(k_ModeDisplayIndex, 0) != value)
        {
            // The callback runs before the lock is taken and while the display still shows the old
            // mode; the standstill follows, and the display changes last.
            const int64_t now = World::Get().Clock().NowUs();
            if (m_beforeChange)
                m_beforeChange(now);
            std::lock_guard<std::mutex> lock(m_mutex);
            Standstill(Seconds(now));
        }
        m_objects.Set(k_ModeDisplayIndex, 0, value);
        return 0u;
    });
    // A new target velocity takes effect at once in profile velocity mode, as the drive's
    // controlword leaves it.
    m_objects.OnWrite(k_TargetVelocityIndex, 0, [this](const OdEntry&, const std::vector<uint8_t>& value) {
        // The new velocity comes from the hook's argument, whereas OnControlword reads the object.
        // If the halt bit of the last controlword is set, the move is planned to velocity 0 and
        // the target waits for the halt to be released.
        const int64_t now = World::Get().Clock().NowUs();
        const auto mode = static_cast<int8_t>(m_objects.GetUnsigned(k_ModeDisplayIndex, 0).value_or(0));
        if (m_beforeChange)
            m_beforeChange(now);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (mode == k_ProfileVelocityMode && m_enabled)
            StartVelocityMove(SignedValue(value), (m_lastControlword & k_HaltBit) != 0, Seconds(now));
        return 0u;
    });
    // The actual values as the move gives them, and the buffer as the trajectory empties it, also
    // to the dictionary's own view.
    for (const SObjectAddress& o : k_ObjectsOverTime)
        m_objects.OnRead(o.index, o.subIndex, [this](const OdEntry& entry, std::vector<uint8_t>& value) {
            // An empty result leaves the stored value as it is, which is how the resting values of
            // the table are read until a first move takes over.
            if (auto now = ValueAt(entry.index, entry.subIndex, World::Get().Clock().NowUs()))
            {
                value = std::move(*now);
                m_objects.Set(entry.index, entry.subIndex, value);
            }
            return 0u;
        });
    m_objects.OnRead(k_ControlwordIndex, 0, [this](const OdEntry&, std::vector<uint8_t>& value) {
        // Unlike the values above, the held bit is not written back, so the dictionary keeps the
        // controlword as it was written.
        if (auto held = ValueAt(k_ControlwordIndex, 0, World::Get().Clock().NowUs()))
            value = std::move(*held);
        return 0u;
    });
    m_objects.OnWrite(k_IpmRecordIndex, 0, [this](const OdEntry&, const std::vector<uint8_t>& value) {
        return OnIpmRecord(value);
    });
    m_objects.OnWrite(k_IpmBufferIndex, k_IpmClear, [this](const OdEntry&, const std::vector<uint8_t>& value) {
        // An empty value counts as 0, which clears and blocks the buffer.
        OnIpmClear(value.empty() ? 0 : value[0]);
        return 0u;
    });
}

// Compares the new controlword with the last one and takes at most one action, in the order of the
// branches: a rising halt comes before a set-point, a homing or a trajectory. The mode is the
// displayed one.
void Zuna2DriveMotion::OnControlword(uint16_t controlword, bool enabled, int64_t nowUs)
{
    if (m_beforeChange)
        m_beforeChange(nowUs);
    std::lock_guard<std::mutex> lock(m_mutex);
    // With 0x000F followed by 0x001F, rising is 0x0010. Writing 0x001F again gives no edge and so
    // no second set-point; bit 4 must fall first.
    const uint16_t rising = controlword & ~m_lastControlword;
    const uint16_t falling = m_lastControlword & ~controlword;
    m_lastControlword = controlword;
    // FaultReaction clears m_enabled itself, so a later controlword that is not enabled finds this
    // false and does not cut the slowing ramp short with a standstill.
    const bool wasEnabled = m_enabled;
    m_enabled = enabled;
    const auto mode = static_cast<int8_t>(m_objects.GetUnsigned(k_ModeDisplayIndex, 0).value_or(0));
    const double now = Seconds(nowUs);
    // CiA 402's set-point hand-over: a rising edge of bit 4 offers a set-point, which bit 12
    // acknowledges until bit 4 falls; the bit then stays set while the buffer is full.
    const bool newSetPoint = enabled && mode == k_ProfilePositionMode && (rising & k_NewSetPointBit) &&
                             !(controlword & k_HaltBit);
    // Done before a new set-point is handled below, so an acknowledge given for this controlword
    // is kept.
    if (!(controlword & k_NewSetPointBit) || !enabled)
        m_setPointAcknowledged = false;
    if (!enabled)
    {
        // Leaving operation enabled stops the axis at once; a fault reaction, which leaves it
        // too, brings the axis to a standstill by itself.
        if (wasEnabled)
            Standstill(now);
        return;
    }
    const bool homing = mode == k_HomingMode;
    // The homing is interrupted before Halt so that its pending home position cannot shift the
    // counter at the end of the braking ramp. Expect sets target reached after the lag, and
    // NextStatusBits still hides it until the axis has stopped.
    if (rising & k_HaltBit)
    {
        InterruptHoming(nowUs);
        Halt(now, Parameter(homing ? k_HomingAccelerationIndex : k_ProfileDecelerationIndex));
        Expect(k_TargetReached, k_TargetReached, nowUs);
    }
    else if (newSetPoint)
    {
        // A set-point offered while the buffer is full is not taken, nor acknowledged.
        if (StartPositionMove(controlword, now))
        {
            m_setPointAcknowledged = true;
            Expect(k_TargetReached, k_TargetReached, nowUs);
        }
    }
    else if (homing && (rising & k_NewSetPointBit) && !(controlword & k_HaltBit))
    {
        StartHoming(nowUs);
    }
    else if (mode == k_InterpolatedPositionMode && (controlword & k_NewSetPointBit) && !(controlword & k_HaltBit))
    {
        StartTrajectory(nowUs);
    }
    else if (homing && (falling & k_NewSetPointBit) && m_homingUnderWay)
    {
        InterruptHoming(nowUs);
        Halt(now, Parameter(k_HomingAccelerationIndex));
    }
    else if (mode == k_ProfileVelocityMode)
    {
        // Any other controlword in this mode plans the move again from the present velocity, so
        // releasing the halt bit sets the axis running towards the stored target velocity.
        StartVelocityMove(SignedObject(k_TargetVelocityIndex), (controlword & k_HaltBit) != 0, now);
    }
}

// Brings the motion up to nowUs and then, if its time has come, adds the pending outcome to the
// status bits. The caller holds m_mutex. A homing counts as under way until its outcome shows.
void Zuna2DriveMotion::CatchUp(int64_t nowUs)
{
    Settle(Seconds(nowUs));
    if (m_pendingAtUs && nowUs >= *m_pendingAtUs)
    {
        m_statusBits |= m_pendingBits;
        m_pendingAtUs.reset();
        m_homingUnderWay = false;
    }
}

// Clears status bits now and sets the outcome later, after the motion lag and not before the given
// time in seconds. There is room for one pending outcome: one already due is taken in by CatchUp
// first, and one not yet due is replaced.
void Zuna2DriveMotion::Expect(uint16_t cleared, uint16_t outcome, int64_t nowUs, double notBefore)
{
    CatchUp(nowUs);
    m_statusBits &= ~cleared;
    // At 1,000,000 us with a lag of 5,000 us, an outcome tied to a profile end of 1.2 s shows at
    // 1,200,000 us; without such an end it shows at 1,005,000 us.
    const int64_t at = std::max(nowUs + m_lagUs, static_cast<int64_t>(std::llround(notBefore * 1e6)));
    if (at <= nowUs)
    {
        m_statusBits |= outcome;
        m_pendingAtUs.reset();
        m_homingUnderWay = false;
        return;
    }
    m_pendingBits = outcome;
    m_pendingAtUs = at;
}

// Drops the home position the homing was to set, and if the homing is still under way clears
// attained and error and leaves target reached as the outcome. It does not brake the axis; the
// callers change the profile afterwards.
void Zuna2DriveMotion::InterruptHoming(int64_t nowUs)
{
    // A homing that has ended by now is not interrupted.
    CatchUp(nowUs);
    m_homePosition.reset();
    if (!m_homingUnderWay)
        return;
    m_homingUnderWay = false;
    Expect(k_TargetReached | k_HomingBits, k_TargetReached, nowUs);
}

// Plans the whole homing at once as one profile, so its result is known from the start and is only
// shown when the profile ends.
void Zuna2DriveMotion::StartHoming(int64_t nowUs)
{
    const double now = Seconds(nowUs);
    TakeOver(now);
    CatchUp(nowUs);
    m_queued.reset();
    m_homePosition.reset();
    // Refreshed before the speeds are read, because Parameter converts rpm with it.
    m_countsPerTurn = CountsPerTurn();
    m_homingUnderWay = true;
    NoteMoveStart(now);
    constexpr uint16_t k_Cleared = k_TargetReached | k_HomingBits;
    // An outcome set through SetHomingOutcome replaces the planned homing: the axis makes no
    // homing motion, no home position is set, and the bits show after the lag.
    if (m_homingOutcome != 0)
    {
        Expect(k_Cleared, k_TargetReached | m_homingOutcome, nowUs);
        return;
    }
    SHomingSetup setup;
    const double limit = Parameter(k_MaxProfileVelocityIndex);
    setup.switchSpeed = std::min(Parameter(k_HomingSpeedsIndex, k_SwitchSearchSpeed), limit);
    setup.zeroSpeed = std::min(Parameter(k_HomingSpeedsIndex, k_ZeroSearchSpeed), limit);
    setup.acceleration = Parameter(k_HomingAccelerationIndex);
    setup.homeOffset = SignedObject(k_HomeOffsetIndex);
    setup.countsPerTurn = m_countsPerTurn;
    setup.shift = m_shift;
    setup.switchesMissing = m_switchesMissing;
    // Homing methods may be negative, so the byte is read as signed: 0xFF is method -1.
    const auto method = static_cast<int8_t>(m_objects.GetUnsigned(k_HomingMethodIndex, 0).value_or(0));
    const std::optional<SHomingWay> way = PlanHoming(method, now, m_profile.At(now), setup);
    // With no way planned for the method, the profile stays as it was and the homing error shows
    // after the lag.
    if (!way)
    {
        Expect(k_Cleared, k_TargetReached | k_HomingError, nowUs);
        return;
    }
    m_profile = way->motion;
    m_target = m_profile.Final().position;
    // Kept until the profile ends, when FollowOn renumbers the counter to this position. A homing
    // that ends without finding home leaves the counter alone.
    if (way->found)
        m_homePosition = SignedObject(k_HomePositionIndex);
    // The end of the profile is the earliest time for the outcome, so attained or error does not
    // show while the axis is still searching.
    Expect(k_Cleared, k_TargetReached | (way->found ? k_HomingAttained : k_HomingError), nowUs, m_profile.End());
}

// Starts the buffered trajectory from the present position and velocity. CatchUp comes before the
// check so that a trajectory that has ended by now no longer counts as running.
void Zuna2DriveMotion::StartTrajectory(int64_t nowUs)
{
    const double now = Seconds(nowUs);
    CatchUp(nowUs);
    if (m_ipm.Running())
        return;
    TakeOver(now);
    m_queued.reset();
    m_countsPerTurn = CountsPerTurn();
    m_ipm.Start(now, m_profile.At(now), m_countsPerTurn);
    m_profile = m_ipm.Motion(Parameter(k_ProfileDecelerationIndex));
    m_target = m_profile.Final().position;
    NoteMoveStart(now);
    Expect(k_TargetReached, k_TargetReached, nowUs);
}

// The count lets an observer see that a move has started since it last noted the number, even if
// two starts fall in the same microsecond. A set-point that is queued counts when it is accepted,
// not when its profile begins.
void Zuna2DriveMotion::NoteMoveStart(double now)
{
    ++m_moveStarts.count;
    m_moveStarts.lastUs = static_cast<int64_t>(std::llround(now * 1e6));
}

Zuna2DriveMotion::SMoveStarts Zuna2DriveMotion::MoveStarts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_moveStarts;
}

// Gives the first whole microsecond in the span at which the counter reads the position, or
// nothing. fromUs must not be later than toUs, since the clamp below needs ordered bounds. A drive
// that has not moved yet either stands there from the start of the span or does not reach it.
std::optional<int64_t> Zuna2DriveMotion::FirstAtPosition(int32_t position, int64_t fromUs, int64_t toUs)
{
    const int32_t rest = SignedObject(k_PositionActualIndex);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_moved)
        return rest == position ? std::optional<int64_t>(fromUs) : std::nullopt;
    double from = Seconds(fromUs);
    const double to = Seconds(toUs);
    // The search looks ahead on a copy of the motion: the drive's own takes up what follows its
    // profile only when it is looked at, after the recorder has sampled the profile up to then.
    MotionProfile profile = m_profile;
    double target = m_target;
    std::optional<SQueuedMove> queued = m_queued;
    std::optional<double> homePosition = m_homePosition;
    double shift = m_shift;
    for (;;)
    {
        // A queued move or a homing's home position takes over at the end of the profile: the
        // profile as it is holds up to there.
        const double until = queued || homePosition ? std::clamp(profile.End(), from, to) : to;
        // The counter reads the position once a wrap on either side of where the axis is, too.
        std::optional<double> at;
        const double near = NearestAt(position, profile.At(from).position);
        for (const double wraps : {-1.0, 0.0, 1.0})
            if (const std::optional<double> t = profile.FirstAt(near + wraps * k_CounterSpan, from, until))
                at = std::min(at.value_or(*t), *t);
        // Rounds up so that the position has been reached at the returned tick. The small
        // subtraction absorbs floating-point noise: 2000000.0000001 gives 2000000 and not 2000001.
        if (at)
            return static_cast<int64_t>(std::ceil(*at * 1e6 - 1e-3));
        if (until >= to)
            return std::nullopt;
        // Works on the local copies, so the drive's own profile, queue and counter shift are
        // untouched by the search.
        FollowOn(until, profile, target, queued, homePosition, shift);
        from = until;
    }
}

// Stops the axis without a ramp and marks the motion as not enabled, so no later write of the
// target velocity can start it until a controlword enables it again.
void Zuna2DriveMotion::Stop(int64_t nowUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = false;
    Standstill(Seconds(nowUs));
}

// Brakes the axis with the profile deceleration and returns the time at which it stands, or nowUs
// if it stands already.
int64_t Zuna2DriveMotion::FaultReaction(int64_t nowUs)
{
    // The dictionary is asked before the lock is taken: its hooks take the lock under its own.
    const double countsPerTurn = CountsPerTurn();
    const auto deceleration = static_cast<double>(m_objects.GetUnsigned(k_ProfileDecelerationIndex, 0).value_or(0));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = false;
    m_setPointAcknowledged = false;
    const double now = Seconds(nowUs);
    InterruptHoming(nowUs);
    m_ipm.CatchUp(now);
    m_ipm.Stop();
    if (!m_moved)
        return nowUs;
    Settle(now);
    m_queued.reset();
    // Both conditions are needed: the velocity can also be zero at the first instant of a profile
    // that is about to move.
    if (std::fabs(m_profile.At(now).velocity) < k_Resolution && Over(now))
        return nowUs;
    m_countsPerTurn = countsPerTurn;
    // Converted by hand because Parameter would ask the dictionary under the lock. With 10000
    // rpm/s and 2000 counts per turn this is about 333333 counts/s², which stops an axis turning
    // at 1000 rpm in 0.1 s.
    Halt(now, deceleration * countsPerTurn / 60);
    return std::max(nowUs, static_cast<int64_t>(std::llround(m_profile.End() * 1e6)));
}

// Freezes the axis where it is at this moment: the velocity drops to 0 without a ramp, and a
// queued move and a running trajectory are dropped. Settling first matters, because a queued move
// may already have begun and its position is the one to keep.
void Zuna2DriveMotion::Standstill(double now)
{
    InterruptHoming(static_cast<int64_t>(std::llround(now * 1e6)));
    m_ipm.CatchUp(now);
    m_ipm.Stop();
    if (!m_moved)
        return;
    Settle(now);
    m_queued.reset();
    m_profile = MotionProfile::Rest(now, m_profile.At(now).position);
    m_target = m_profile.Final().position;
}

// Target reached shows when two things agree: the outcome set through Expect has fallen due, and
// the axis has really arrived, within the window if one is set. An axis that has not moved yet
// counts as arrived. The mode and the window are read from the dictionary before m_mutex is taken.
uint16_t Zuna2DriveMotion::NextStatusBits(int64_t nowUs)
{
    const auto mode = static_cast<int8_t>(m_objects.GetUnsigned(k_ModeDisplayIndex, 0).value_or(0));
    const std::optional<SWindow> window = WindowOf(mode);
    std::lock_guard<std::mutex> lock(m_mutex);
    CatchUp(nowUs);
    const bool reached = !m_moved || ReachedWithin(Seconds(nowUs), window);
    uint16_t bits = m_statusBits;
    // In profile position mode bit 12 acknowledges the set-point, and shows the buffer full while
    // a set-point waits in it; bit 13 (following error) stays clear.
    if (mode == k_ProfilePositionMode)
        bits = static_cast<uint16_t>((bits & ~k_HomingBits) |
                                     (m_setPointAcknowledged || m_queued ? k_Bit12 : 0));
    return reached ? bits : bits & ~k_TargetReached;
}

// Gives the value of an object at a time, or nothing if the dictionary's stored value stands.
// Settle discards a profile once its follow-on has begun, so times should be asked for in rising
// order; an earlier time asked for later would be read from the wrong profile.
std::optional<std::vector<uint8_t>> Zuna2DriveMotion::ValueAt(uint16_t index, uint8_t subIndex, int64_t timeUs)
{
    if (index == k_ControlwordIndex && subIndex == 0)
    {
        std::vector<uint8_t> value = m_objects.Get(index, subIndex).value_or(std::vector<uint8_t>{});
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_holdBit12 || value.size() != 2)
            return std::nullopt;
        // Bit 12 lies in the high byte, which comes second: 0x000F reads as 0x100F.
        value[1] |= k_Bit12 >> 8;
        return value;
    }
    if (index == k_IpmBufferIndex && subIndex == k_IpmFreeSize)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CatchUp(timeUs);
        return BytesOf(static_cast<int32_t>(m_ipm.Capacity() - m_ipm.Points()));
    }
    if (index == k_IpmStatusIndex && subIndex == k_IpmStatus)
    {
        // The warning limits are read before the lock is taken, like the other dictionary reads in
        // this method.
        const uint64_t underflow = m_objects.GetUnsigned(k_IpmStatusIndex, k_IpmUnderflowLimit).value_or(0);
        const uint64_t overflow = m_objects.GetUnsigned(k_IpmStatusIndex, k_IpmOverflowLimit).value_or(0);
        std::lock_guard<std::mutex> lock(m_mutex);
        CatchUp(timeUs);
        // Until a trajectory has started, the status is what the dictionary holds, with the errors.
        if (!m_ipm.Started())
            return std::nullopt;
        const uint16_t status = m_ipm.Status(underflow, overflow);
        return std::vector<uint8_t>{static_cast<uint8_t>(status), static_cast<uint8_t>(status >> 8)};
    }
    if (subIndex != 0 ||
        (index != k_PositionActualIndex && index != k_VelocityActualIndex && index != k_VelocityAveragedIndex))
        return std::nullopt;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_moved)
        return std::nullopt;
    const double time = Seconds(timeUs);
    Settle(time);
    const MotionProfile::State state = m_profile.At(time);
    if (index == k_PositionActualIndex)
        return BytesOf(CounterReading(state.position));
    // Counts per second back to rpm: about 33333.3 counts/s at 2000 counts per turn is 1000 rpm.
    // The averaged velocity object gets this same momentary value.
    return BytesOf(Rounded(state.velocity * 60 / m_countsPerTurn));
}

// A queued move still counts as moving. The position and velocity windows play no part here,
// unlike in the statusword.
bool Zuna2DriveMotion::MovingAt(int64_t timeUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_moved && !Reached(Seconds(timeUs));
}

// The position of the axis itself, without the renumbering of the counter by homings: m_shift
// gathers those jumps and is taken off again.
double Zuna2DriveMotion::MachinePositionAt(int64_t timeUs)
{
    const double rest = SignedObject(k_PositionActualIndex);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_moved)
        return rest;
    CatchUp(timeUs);
    return m_profile.At(Seconds(timeUs)).position - m_shift;
}

// Hands the position over from the dictionary to the profile at the first move; from then on reads
// of the actual values come from the profile. It must run before anything evaluates m_profile, and
// it does nothing on later moves.
void Zuna2DriveMotion::TakeOver(double now)
{
    if (m_moved)
        return;
    // Get must give the stored value without running the read hook, since m_mutex is already held
    // and that hook would lock it again.
    const double position = SignedValue(m_objects.Get(k_PositionActualIndex, 0).value_or(std::vector<uint8_t>{}));
    m_profile = MotionProfile::Rest(now, position);
    m_target = position;
    m_moved = true;
}

// An encoder of 500 pulses gives 2000 counts per turn, which is also the fallback if the
// resolution is 0 or absent.
double Zuna2DriveMotion::CountsPerTurn() const
{
    const uint64_t pulses = m_objects.GetUnsigned(k_EncoderIndex, k_EncoderResolution).value_or(0);
    return pulses > 0 ? k_CountsPerPulse * static_cast<double>(pulses) : 2000.0;
}

// A velocity (rpm) or acceleration (rpm/s) of the profile or the homing, in counts.
double Zuna2DriveMotion::Parameter(uint16_t index, uint8_t subIndex) const
{
    // Uses the m_countsPerTurn last stored, so a starting move refreshes that first. 1000 rpm at
    // 2000 counts per turn gives about 33333.3 counts/s.
    return static_cast<double>(m_objects.GetUnsigned(index, subIndex).value_or(0)) * m_countsPerTurn / 60;
}

int32_t Zuna2DriveMotion::SignedObject(uint16_t index) const
{
    return SignedValue(m_objects.Get(index, 0).value_or(std::vector<uint8_t>{}));
}

// Takes a set-point and either starts it at once or queues it behind the move under way. Returns
// false, changing neither the queue nor the target, if one is queued already and the controlword
// does not ask for an immediate change.
bool Zuna2DriveMotion::StartPositionMove(uint16_t controlword, double now)
{
    TakeOver(now);
    Settle(now);
    const bool underWay = m_queued || !Over(now);
    if (m_queued && !(controlword & k_ChangeImmediatelyBit))
        return false;
    m_countsPerTurn = CountsPerTurn();
    const double target = SignedObject(k_TargetPositionIndex);
    // A relative target builds on the newest accepted target and not on the present position: with
    // a move to 1000 under way, a relative 500 leads to 1500, and a further immediate 500 issued
    // while that one is queued leads to 2000. At rest it builds on where the axis stands.
    const double base = m_queued ? m_queued->target : underWay ? m_target : m_profile.At(now).position;
    // The target is a reading of the position counter, which a relative one passes through as
    // the counter wraps.
    const SQueuedMove move{(controlword & k_RelativeBit) ? base + target : CounterOrigin(base) + target,
                           std::min(Parameter(k_ProfileVelocityIndex), Parameter(k_MaxProfileVelocityIndex)),
                           Parameter(k_ProfileAccelerationIndex), Parameter(k_ProfileDecelerationIndex)};
    NoteMoveStart(now);
    if (underWay && !(controlword & k_ChangeImmediatelyBit))
    {
        // The velocity and the ramps are fixed here, so later writes of the profile objects do not
        // change a queued move.
        m_queued = move;
        return true;
    }
    // An immediate change drops the queued move too and goes on from the present position and
    // velocity without stopping in between.
    m_queued.reset();
    m_profile = MotionProfile::ToPosition(now, m_profile.At(now), move.target, move.velocity,
                                          move.acceleration, move.deceleration);
    m_target = move.target;
    return true;
}

// Ramps from the present velocity to the target, or to 0 when halted. It is called for new target
// velocities as well as for controlwords, and replaces whatever profile was running.
void Zuna2DriveMotion::StartVelocityMove(int32_t targetVelocity, bool halted, double now)
{
    // Enabled in this mode without a velocity: nothing moves yet.
    if (!m_moved && (halted || targetVelocity == 0))
        return;
    TakeOver(now);
    Settle(now);
    m_queued.reset();
    m_countsPerTurn = CountsPerTurn();
    NoteMoveStart(now);
    const double limit = Parameter(k_MaxProfileVelocityIndex);
    // The limit holds in both directions: with a maximum of 25000 rpm, a target of -30000 runs at
    // -25000.
    const double velocity = halted ? 0.0 : std::clamp(targetVelocity * m_countsPerTurn / 60, -limit, limit);
    m_profile = MotionProfile::ToVelocity(now, m_profile.At(now), velocity, Parameter(k_ProfileAccelerationIndex),
                                          Parameter(k_ProfileDecelerationIndex));
}

// Brakes to velocity 0 from the present state. The caller gives the deceleration in counts/s²,
// since each mode and the fault reaction take it from a different place.
void Zuna2DriveMotion::Halt(double now, double deceleration)
{
    if (!m_moved)
        return;
    Settle(now);
    m_ipm.Stop();
    m_queued.reset();
    m_profile = MotionProfile::ToVelocity(now, m_profile.At(now), 0, deceleration, deceleration);
    // The target becomes the point where the braking ends, so a relative set-point given meanwhile
    // starts from there and not from the abandoned target.
    m_target = m_profile.Final().position;
}

// Brings the trajectory and the profile up to the given time. Code that evaluates or replaces
// m_profile calls this first, or a home position or queued move that has fallen due would be
// missed. The caller holds m_mutex.
void Zuna2DriveMotion::Settle(double time)
{
    m_ipm.CatchUp(time);
    FollowOn(time, m_profile, m_target, m_queued, m_homePosition, m_shift);
}

// Carries out what is waiting for the profile to end: first the home position, then the queued
// move. The state comes in by reference so that Settle can advance the drive's own and
// FirstAtPosition a copy.
void Zuna2DriveMotion::FollowOn(double time, MotionProfile& profile, double& target, std::optional<SQueuedMove>& queued,
                                std::optional<double>& homePosition, double& shift)
{
    if (homePosition && OverBy(profile, time))
    {
        const double end = profile.End();
        // The counter is renumbered while the axis stands still. If the homing ends at 5000 and
        // the home position is 0, the shift changes by -5000; the counter then reads 0, and the
        // machine position 0 - (-5000) is still 5000.
        shift += *homePosition - profile.Final().position;
        profile = MotionProfile::Rest(end, *homePosition);
        target = *homePosition;
        homePosition.reset();
    }
    if (!queued || !OverBy(profile, time))
        return;
    const SQueuedMove move = *queued;
    queued.reset();
    // The follow-on starts where the old profile ended and not at the time of the call, so the
    // motion is the same however seldom the drive is looked at.
    const double start = profile.End();
    profile = MotionProfile::ToPosition(start, profile.Final(), move.target, move.velocity, move.acceleration,
                                        move.deceleration);
    target = move.target;
}

bool Zuna2DriveMotion::Over(double time) const
{
    return OverBy(m_profile, time);
}

// Not const, because settling may start the queued move, which then decides the answer.
bool Zuna2DriveMotion::Reached(double time)
{
    Settle(time);
    return !m_queued && Over(time);
}

// Gives the window for the profile position and profile velocity modes, and nothing in other modes
// or when the width is missing or set to off. It asks the dictionary, so it is called before
// m_mutex is taken. The window time is converted from milliseconds, 50 to 0.05 s.
std::optional<Zuna2DriveMotion::SWindow> Zuna2DriveMotion::WindowOf(int8_t mode) const
{
    const bool position = mode == k_ProfilePositionMode;
    if (!position && mode != k_ProfileVelocityMode)
        return std::nullopt;
    const uint64_t width = m_objects.GetUnsigned(position ? k_PositionWindowIndex : k_VelocityWindowIndex, 0)
                               .value_or(k_WindowOff);
    if (width == k_WindowOff)
        return std::nullopt;
    const uint64_t ms =
        m_objects.GetUnsigned(position ? k_PositionWindowTimeIndex : k_VelocityWindowTimeIndex, 0).value_or(0);
    return SWindow{position ? MotionProfile::Quantity::Position : MotionProfile::Quantity::Velocity,
                   static_cast<double>(width), static_cast<double>(ms) / 1000};
}

bool Zuna2DriveMotion::ReachedWithin(double time, const std::optional<SWindow>& window)
{
    // A halt stops the axis wherever it is, and a drive not enabled follows no target.
    if (!window || !m_enabled || (m_lastControlword & k_HaltBit))
        return Reached(time);
    Settle(time);
    if (m_queued)
        return false;
    const bool position = window->quantity == MotionProfile::Quantity::Position;
    // A velocity window is given in rpm and converted to counts/s here, while a position window is
    // in counts already. The velocity is compared with the final one of the profile, which is
    // limited and becomes 0 on a halt.
    const std::optional<double> within =
        m_profile.SettledWithin(window->quantity, position ? m_target : m_profile.Final().velocity,
                                position ? window->width : window->width * m_countsPerTurn / 60);
    // The axis must have stayed inside for the window time: inside from 1.000 s with a time of 50
    // ms, it counts as reached from 1.050 s. The half microsecond serves the same purpose as in
    // OverBy.
    return within && time + k_Resolution / 2 >= *within + window->time;
}

// A negative lag counts as 0. An outcome already pending keeps its time; the new lag applies from
// the next one on.
void Zuna2DriveMotion::SetMotionLagUs(int64_t microseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lagUs = std::max<int64_t>(microseconds, 0);
}

// Bits other than 12 and 13 are dropped. With 0, homings are planned and run; with any other
// value, StartHoming shows these bits without a homing motion.
void Zuna2DriveMotion::SetHomingOutcome(uint16_t bits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_homingOutcome = bits & k_HomingBits;
}

// Read when a homing starts, so a homing under way keeps the plan it was given.
void Zuna2DriveMotion::SetSwitchesMissing(bool missing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_switchesMissing = missing;
}

// Changes what a read of the controlword shows and nothing else: OnControlword works with the word
// handed to it, without the held bit.
void Zuna2DriveMotion::HoldControlwordBit12(bool hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdBit12 = hold;
}

// Applies to writes from now on; a higher functionality already stored stays.
void Zuna2DriveMotion::SetHighestFunctionality(uint16_t configurationIndex, uint16_t highest)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_highestFunctionality[configurationIndex] = highest;
}

void Zuna2DriveMotion::SetIpmBufferSize(uint32_t records)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ipm.SetCapacity(records);
    }
    // The dictionary is not asked under the lock: its hooks take the lock under its own.
    m_objects.SetUnsigned(k_IpmBufferIndex, k_IpmMaximumSize, records);
    m_objects.SetUnsigned(k_IpmBufferIndex, k_IpmFreeSize, records);
}

// A record takes a place in the buffer, and the way of a trajectory under way; a full or a blocked
// buffer refuses it.
uint32_t Zuna2DriveMotion::OnIpmRecord(const std::vector<uint8_t>& record)
{
    const int64_t nowUs = World::Get().Clock().NowUs();
    const double now = Seconds(nowUs);
    std::lock_guard<std::mutex> lock(m_mutex);
    CatchUp(nowUs);
    // 0 means the record was taken; any other result is the abort code returned for the write.
    const uint32_t result = m_ipm.Add(IpmTrajectory::FromRecord(record), now);
    // Also done after a refusal, so that the error bits shown are up to date.
    ShowIpmBuffer();
    if (result == 0 && m_ipm.Running())
    {
        // The new point changes the path of the running trajectory, so the profile and its target
        // are built again with the deceleration as set now.
        m_profile = m_ipm.Motion(Parameter(k_ProfileDecelerationIndex));
        m_target = m_profile.Final().position;
    }
    return result;
}

// 0 clears the buffer and blocks it, 1 enables it again.
void Zuna2DriveMotion::OnIpmClear(uint8_t value)
{
    const int64_t nowUs = World::Get().Clock().NowUs();
    std::lock_guard<std::mutex> lock(m_mutex);
    CatchUp(nowUs);
    // Noted before Clear, which may itself end the trajectory; the profile must then be built
    // again without the cleared points.
    const bool running = m_ipm.Running();
    m_ipm.Clear(value);
    if (running && value == 0)
    {
        m_profile = m_ipm.Motion(Parameter(k_ProfileDecelerationIndex));
        m_target = m_profile.Final().position;
    }
    ShowIpmBuffer();
}

// Writes the free places and the buffer errors into the dictionary, for those who look at the
// stored values without a read hook. The callers hold m_mutex, so the dictionary calls here must
// not run hooks that take it.
void Zuna2DriveMotion::ShowIpmBuffer()
{
    m_objects.SetUnsigned(k_IpmBufferIndex, k_IpmFreeSize, m_ipm.Capacity() - m_ipm.Points());
    // Until a trajectory has started, the status is what the dictionary holds, with the errors.
    if (!m_ipm.Started())
    {
        const uint64_t status = m_objects.GetUnsigned(k_IpmStatusIndex, k_IpmStatus).value_or(0);
        // Replaces the error bits and leaves the other bits of the stored status as they are.
        m_objects.SetUnsigned(k_IpmStatusIndex, k_IpmStatus,
                              (status & ~uint64_t{IpmTrajectory::k_ErrorBits}) | m_ipm.Errors());
    }
}
} // namespace zsim
