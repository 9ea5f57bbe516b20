#include "sim/devices/Zuna2DriveMotion.h"

#include <vector>

#include "sim/devices/DeviceObjectSupport.h"

namespace zsim
{
namespace
{
constexpr uint16_t k_ModeIndex = 0x6060;
constexpr uint16_t k_ModeDisplayIndex = 0x6061;
constexpr uint16_t k_NewSetPointBit = 0x0010;
constexpr uint16_t k_HaltBit = 0x0100;
constexpr uint16_t k_Bit12 = 0x1000;
constexpr uint16_t k_TargetReached = 0x0400;
constexpr uint16_t k_HomingBits = 0x3000;
constexpr int8_t k_ProfilePositionMode = 1;
constexpr int8_t k_HomingMode = 6;

constexpr uint16_t k_DigitalInputConfiguration = 0x2070;
constexpr uint16_t k_DigitalOutputConfiguration = 0x2079;
constexpr uint16_t k_AnalogInputConfiguration = 0x207B;
constexpr uint16_t k_IpmRecordIndex = 0x20C1;
constexpr uint16_t k_IpmBufferIndex = 0x60C4;

// Values a drive at rest might hold; distinct, so that a test sees which object was read.
constexpr OdRow k_MotionObjects[] = {
    // Modes, actual values, position mode.
    {0x6060, 0x00, RW, 1, 1, "Modes of operation"},
    {0x6061, 0x00, RO, 1, 1, "Modes of operation display"},
    {0x6064, 0x00, RO, 4, 0xFFFFF830, "Position actual value"}, // -2000
    {0x606C, 0x00, RO, 4, 1500, "Velocity actual value"},
    {0x6078, 0x00, RO, 2, 0xFF38, "Current actual value"}, // -200
    {0x2027, 0x00, RO, 2, 0xFF9C, "Current actual value averaged"}, // -100
    {0x2028, 0x00, RO, 4, 1400, "Velocity actual value averaged"},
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
    uint8_t count;
    const char* name;
};
constexpr SConfigurationObject k_ConfigurationObjects[] = {
    {k_DigitalInputConfiguration, 8, "Digital input configuration"},
    {k_DigitalOutputConfiguration, 4, "Digital output configuration"},
    {k_AnalogInputConfiguration, 2, "Analog input configuration"},
};
} // namespace

Zuna2DriveMotion::Zuna2DriveMotion(ObjectDictionary& objects) : m_objects(objects) {}

void Zuna2DriveMotion::AddObjects()
{
    for (const OdRow& o : k_MotionObjects)
        m_objects.Add(o.index, o.subIndex, o.access, o.width, o.value, o.name);
    for (const SConfigurationObject& c : k_ConfigurationObjects)
    {
        for (uint8_t sub = 1; sub <= c.count; ++sub)
        {
            m_objects.Add(c.index, sub, RW, 2, k_NoFunctionality, c.name);
            const uint16_t index = c.index;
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
    // The display follows the mode written.
    m_objects.OnWrite(k_ModeIndex, 0, [this](const OdEntry&, const std::vector<uint8_t>& value) {
        m_objects.Set(k_ModeDisplayIndex, 0, value);
        return 0u;
    });
    m_objects.OnRead(k_ControlwordIndex, 0, [this](const OdEntry&, std::vector<uint8_t>& value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_holdBit12 && value.size() == 2)
            value[1] |= k_Bit12 >> 8;
        return 0u;
    });
    m_objects.OnWrite(k_IpmRecordIndex, 0,
                      [this](const OdEntry&, const std::vector<uint8_t>&) { return OnIpmRecord(); });
    m_objects.OnWrite(k_IpmBufferIndex, 0x06,
                      [this](const OdEntry&, const std::vector<uint8_t>& value) {
                          OnIpmClear(value.empty() ? 0 : value[0]);
                          return 0u;
                      });
}

void Zuna2DriveMotion::OnControlword(uint16_t controlword)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint16_t rising = controlword & ~m_lastControlword;
    m_lastControlword = controlword;
    const auto mode = static_cast<int8_t>(m_objects.GetUnsigned(k_ModeDisplayIndex, 0).value_or(0));
    uint16_t cleared = 0;
    uint16_t outcome = 0;
    if ((rising & k_NewSetPointBit) && mode == k_ProfilePositionMode)
    {
        cleared = k_TargetReached;
        outcome = k_TargetReached;
    }
    else if ((rising & k_NewSetPointBit) && mode == k_HomingMode)
    {
        cleared = k_TargetReached | k_HomingBits;
        outcome = k_TargetReached | m_homingOutcome;
    }
    else if (rising & k_HaltBit)
    {
        cleared = k_TargetReached;
        outcome = k_TargetReached;
    }
    if (cleared == 0)
        return;
    m_statusBits &= ~cleared;
    if (m_lag == 0)
    {
        m_statusBits |= outcome;
        m_readsUntilPending = -1;
        return;
    }
    m_pendingBits = outcome;
    m_readsUntilPending = m_lag;
}

uint16_t Zuna2DriveMotion::NextStatusBits()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_readsUntilPending > 0 && --m_readsUntilPending == 0)
    {
        m_statusBits |= m_pendingBits;
        m_readsUntilPending = -1;
    }
    return m_statusBits;
}

void Zuna2DriveMotion::SetMotionLag(int statuswordReads)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lag = statuswordReads < 0 ? 0 : statuswordReads;
}

void Zuna2DriveMotion::SetHomingOutcome(uint16_t bits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_homingOutcome = bits & k_HomingBits;
}

void Zuna2DriveMotion::HoldControlwordBit12(bool hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdBit12 = hold;
}

void Zuna2DriveMotion::SetHighestFunctionality(uint16_t configurationIndex, uint16_t highest)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_highestFunctionality[configurationIndex] = highest;
}

void Zuna2DriveMotion::SetIpmBufferSize(uint32_t records)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ipmCapacity = records;
        m_ipmRecords = 0;
    }
    // The dictionary is not asked under the lock: its hooks take the lock under its own.
    m_objects.SetUnsigned(k_IpmBufferIndex, 0x01, records);
    m_objects.SetUnsigned(k_IpmBufferIndex, 0x02, records);
}

// A record takes a place in the buffer; a full or a blocked buffer refuses it.
uint32_t Zuna2DriveMotion::OnIpmRecord()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ipmEnabled)
        return SdoAbort::kDeviceState;
    if (m_ipmRecords >= m_ipmCapacity)
        return SdoAbort::kValueRange;
    ++m_ipmRecords;
    m_objects.SetUnsigned(k_IpmBufferIndex, 0x02, m_ipmCapacity - m_ipmRecords);
    return 0;
}

// 0 clears the buffer and blocks it, 1 enables it again.
void Zuna2DriveMotion::OnIpmClear(uint8_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ipmEnabled = value != 0;
    if (!m_ipmEnabled)
    {
        m_ipmRecords = 0;
        m_objects.SetUnsigned(k_IpmBufferIndex, 0x02, m_ipmCapacity);
    }
}
} // namespace zsim
