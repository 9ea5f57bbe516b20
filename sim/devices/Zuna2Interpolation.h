#pragma once
// The interpolated position mode (7) of the simulated ZUNA2: its buffer of position, velocity and
// time points (PVT) and the trajectory the axis runs through them on the world's clock.
//
// A point is the eight bytes written to 0x20C1:00: the position (quadcounts, 32 bits), the
// velocity (rpm, 24 bits in two's complement) and the time (ms, 8 bits) in which the axis comes to
// the point from the one before it, or, for the first point of a start, from where the axis is
// then. Between two points the position follows the cubic in time that leaves the one and arrives
// at the other with their positions and velocities. A point leaves the buffer when the axis sets
// out for it. A point whose time is 0 marks the end: the trajectory ends at the point before it,
// where the axis stands whatever that point's velocity (the position demand stays there).
// When the buffer runs empty while the trajectory runs, without that mark, the drive reports an
// underflow (error bit 8 of the status 0x20C4:01) and ends the trajectory; then the axis
// slows from the last point's velocity to a standstill with the profile deceleration. A point
// written to a full buffer is refused and sets the overflow error (bit 9). The underflow warning
// (bit 0) shows while the trajectory runs with fewer points in the buffer than the underflow
// warning limit 0x20C4:02, the overflow warning (bit 1) while more than the overflow warning
// limit 0x20C4:03 are in it, bit 15 while the trajectory runs. Clearing the buffer (0 to
// 0x60C4:06) empties it, clears the errors and refuses points until 1 enables it again; a
// trajectory under way then ends with the point the axis is on its way to.
//
// A point's position is a reading of the drive's 32-bit position counter: where the counter has
// wrapped since the point before, the point lies a short way beyond the wrap.
//
// Pure bookkeeping over the axis's motion (MotionProfile.h); the drive gives it the time, in
// seconds of the world's clock, and keeps it under its lock.

#include <cstdint>
#include <deque>
#include <vector>

#include "sim/devices/MotionProfile.h"

namespace zsim
{
class IpmTrajectory
{
public:
    struct SPoint
    {
        int32_t position = 0;
        int32_t velocity = 0;
        uint8_t time = 0;
    };
    // The point of a data record's eight bytes, low byte first.
    static SPoint FromRecord(const std::vector<uint8_t>& bytes);

    // Empties the buffer, which from now on holds this many points.
    void SetCapacity(uint32_t points);
    uint32_t Capacity() const { return m_capacity; }

    // Each of these wants CatchUp(now) first.
    // 0, or the abort code of a point refused (a full or a blocked buffer).
    uint32_t Add(const SPoint& point, double now);
    // Starts the trajectory of the buffered points from the axis's state, velocities in counts per
    // second being the points' rpm times countsPerTurn / 60.
    void Start(double now, MotionProfile::State axis, double countsPerTurn);
    // The trajectory ends; the points the axis has not set out for stay in the buffer.
    void Stop();
    // 0 empties the buffer and blocks it, clearing the errors; anything else enables it again.
    void Clear(uint8_t value);

    // What has come about by then: points that left the buffer, the trajectory's end.
    void CatchUp(double now);
    bool Running() const { return m_running; }
    // A trajectory has been started since the drive was made.
    bool Started() const { return m_started; }
    uint32_t Points() const { return static_cast<uint32_t>(m_buffer.size()); }
    // The underflow and overflow errors of the status word.
    static constexpr uint16_t k_ErrorBits = 0x0300;
    uint16_t Errors() const { return m_errors; }
    // The status word 0x20C4:01 with these warning limits.
    uint16_t Status(uint64_t underflowLimit, uint64_t overflowLimit) const;
    // The axis's motion from the start on: through the points, then to a standstill with
    // `deceleration` (counts/s^2).
    MotionProfile Motion(double deceleration) const;

private:
    // Puts the buffered points the trajectory has not taken yet on its way, up to an end mark.
    void Schedule(double now);

    uint32_t m_capacity = 32;
    bool m_enabled = true;
    // Oldest first; the first m_scheduled of them are on the trajectory's way, the axis setting
    // out for each at its time in m_setOut.
    std::deque<SPoint> m_buffer;
    size_t m_scheduled = 0;
    std::deque<double> m_setOut;
    MotionProfile m_path = MotionProfile::Rest(0, 0);
    double m_countsPerTurn = 2000;
    bool m_running = false;
    bool m_started = false;
    // The way ends at an end mark.
    bool m_marked = false;
    uint16_t m_errors = 0;
};
} // namespace zsim
