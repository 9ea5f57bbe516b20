#include "sim/devices/Zuna2Interpolation.h"

#include "sim/devices/ObjectDictionary.h"

namespace zsim
{
namespace
{
constexpr uint16_t k_UnderflowWarning = 0x0001;
constexpr uint16_t k_OverflowWarning = 0x0002;
constexpr uint16_t k_UnderflowError = 0x0100;
constexpr uint16_t k_OverflowError = 0x0200;
constexpr uint16_t k_TrajectoryRunning = 0x8000;
// The clock counts microseconds: a point due within the last one is due.
constexpr double k_PointResolution = 1e-6;
} // namespace

IpmTrajectory::SPoint IpmTrajectory::FromRecord(const std::vector<uint8_t>& bytes)
{
    uint64_t record = 0;
    for (size_t i = 0; i < bytes.size() && i < 8; ++i)
        record |= uint64_t{bytes[i]} << (8 * i);
    SPoint point;
    point.position = static_cast<int32_t>(static_cast<uint32_t>(record));
    const auto velocity = static_cast<uint32_t>(record >> 32) & 0x00FFFFFF;
    point.velocity = static_cast<int32_t>(velocity ^ 0x00800000) - 0x00800000;
    point.time = static_cast<uint8_t>(record >> 56);
    return point;
}

void IpmTrajectory::SetCapacity(uint32_t points)
{
    m_capacity = points;
    m_buffer.clear();
    m_scheduled = 0;
    m_setOut.clear();
}

uint32_t IpmTrajectory::Add(const SPoint& point, double now)
{
    if (!m_enabled)
        return SdoAbort::kDeviceState;
    if (m_buffer.size() >= m_capacity)
    {
        m_errors |= k_OverflowError;
        return SdoAbort::kValueRange;
    }
    m_buffer.push_back(point);
    if (m_running)
        Schedule(now);
    return 0;
}

void IpmTrajectory::Start(double now, MotionProfile::State axis, double countsPerTurn)
{
    m_countsPerTurn = countsPerTurn;
    m_path = MotionProfile::Rest(now, axis.position);
    // As it moves, if it does.
    m_path.Extend(axis, 0);
    m_scheduled = 0;
    m_setOut.clear();
    m_marked = false;
    m_running = true;
    m_started = true;
    Schedule(now);
}

void IpmTrajectory::Stop()
{
    m_running = false;
    m_scheduled = 0;
    m_setOut.clear();
}

void IpmTrajectory::Clear(uint8_t value)
{
    m_enabled = value != 0;
    if (m_enabled)
        return;
    m_errors = 0;
    // The axis goes on to the point it has set out for; the way ends there.
    if (m_running && !m_setOut.empty())
    {
        m_path.Cut(m_setOut.front());
        m_marked = false;
    }
    m_buffer.clear();
    m_scheduled = 0;
    m_setOut.clear();
}

void IpmTrajectory::Schedule(double now)
{
    // What the axis has passed is of no more use.
    m_path.Forget(now);
    while (!m_marked && m_scheduled < m_buffer.size())
    {
        const SPoint& point = m_buffer[m_scheduled];
        m_setOut.push_back(m_path.End());
        ++m_scheduled;
        if (point.time == 0)
        {
            m_marked = true;
            break;
        }
        // A point is a reading of the position counter, a short way from the one before it
        // (no axis turns half the counter's range in 255 ms): where the counter has wrapped in
        // between, it lies beyond the wrap.
        m_path.Extend({NearestAt(point.position, m_path.Final().position), point.velocity * m_countsPerTurn / 60},
                      point.time / 1000.0);
    }
}

void IpmTrajectory::CatchUp(double now)
{
    if (!m_running)
        return;
    while (!m_setOut.empty() && m_setOut.front() <= now + k_PointResolution / 2)
    {
        m_setOut.pop_front();
        m_buffer.pop_front();
        --m_scheduled;
    }
    if (now + k_PointResolution / 2 < m_path.End())
        return;
    m_running = false;
    if (!m_marked)
        m_errors |= k_UnderflowError;
}

uint16_t IpmTrajectory::Status(uint64_t underflowLimit, uint64_t overflowLimit) const
{
    uint16_t status = m_errors;
    if (m_running)
        status |= k_TrajectoryRunning;
    if (m_running && m_buffer.size() < underflowLimit)
        status |= k_UnderflowWarning;
    if (m_buffer.size() > overflowLimit)
        status |= k_OverflowWarning;
    return status;
}

MotionProfile IpmTrajectory::Motion(double deceleration) const
{
    MotionProfile motion = m_path;
    // At the end mark the position demand stays at the last point, whatever its velocity: a drive
    // makes a ramp of its own only where the points run out (or at a halt).
    if (m_marked)
        motion.Then(MotionProfile::Rest(motion.End(), motion.Final().position));
    else
        motion.Then(MotionProfile::ToVelocity(motion.End(), motion.Final(), 0, deceleration, deceleration));
    return motion;
}
} // namespace zsim
