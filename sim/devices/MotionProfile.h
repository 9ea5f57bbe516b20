#pragma once
// The motion of one axis over time, as a drive's profile generator makes it: a row of phases of
// constant acceleration (or, between the points of an interpolated trajectory, of constant jerk)
// that ends in a state held for ever (at rest at a target, or turning at a target velocity).
// Positions are in counts, velocities in counts per second, accelerations in counts per second
// squared, times in seconds. Pure arithmetic: the drive gives it the time.

#include <cstdint>
#include <optional>
#include <vector>

namespace zsim
{
// A drive's position counter is 32 bits wide and wraps, while the axis turns on: what the counter
// reads at a position; the position less its reading (a multiple of 2^32, 0 until the counter
// has wrapped); and the position nearest to `near` at which the counter reads `reading`.
constexpr double k_CounterSpan = 4294967296.0;
int32_t CounterReading(double position);
double CounterOrigin(double position);
double NearestAt(int32_t reading, double near);

class MotionProfile
{
public:
    struct State
    {
        double position = 0;
        double velocity = 0;
    };

    // At rest at `position` from the start on.
    static MotionProfile Rest(double start, double position);
    // From `from` at `start` to rest at `target`: a trapezoid (a triangle when the distance is
    // short) within `maxVelocity`, speeding up with `acceleration`, slowing down with
    // `deceleration`. A drive that turns away from the target, or too fast to stop before it,
    // first stops and then comes back.
    static MotionProfile ToPosition(double start, State from, double target, double maxVelocity,
                                    double acceleration, double deceleration);
    // From `from` at `start` to `velocity`, held from then on: speeding up with `acceleration`,
    // slowing down (and through standstill when the sign changes) with `deceleration`.
    static MotionProfile ToVelocity(double start, State from, double velocity, double acceleration,
                                    double deceleration);

    // Goes on from the end of this profile with `next`, which starts where and when this one
    // ends (a profile made from this one's End() and Final()).
    void Then(const MotionProfile& next);
    // Goes on from the end of this profile to `to` in `duration` seconds, along the cubic in time
    // that leaves the end state and arrives at `to` with their positions and velocities (as a
    // drive interpolates position, velocity and time points); `to` is held from then on. With a
    // duration of 0 the end state becomes `to`.
    void Extend(State to, double duration);
    // Ends the profile at `time` (within it): the state there is held from then on.
    void Cut(double time);
    // Forgets the phases that ended before `time`; the state at and after it stays.
    void Forget(double time);

    enum class Quantity
    {
        Position,
        Velocity
    };
    // The earliest time from which the quantity stays within `window` of `value` for ever (the
    // start, when it always has); nullopt when the state held at the end is outside.
    std::optional<double> SettledWithin(Quantity quantity, double value, double window) const;
    // The first time from `from` to `to` at which the position is `position`; nullopt when it is
    // not there in that time.
    std::optional<double> FirstAt(double position, double from, double to) const;

    // The state at `time`; before the start, the state at the start.
    State At(double time) const;
    // When the last phase, the one held for ever, begins.
    double End() const;
    // The state held for ever after the end.
    State Final() const { return At(End()); }

private:
    struct Phase
    {
        double start;
        double position;
        double velocity;
        double acceleration;
        double jerk = 0;

        double Value(Quantity quantity, double time) const;
    };
    void Add(double duration, double acceleration);
    // When the phase `i` ends (for ever, for the last one).
    double EndOf(size_t i) const;
    // The times from `from` to `to` within phase `i` between which the quantity only rises or
    // only falls: from, the turning points between, to.
    std::vector<double> Monotone(size_t i, Quantity quantity, double from, double to) const;

    // In time order; the last one has no acceleration and lasts for ever.
    std::vector<Phase> m_phases;
    double m_end = 0;
};
} // namespace zsim
