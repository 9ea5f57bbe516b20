#pragma once
// The motion of one axis over time, as a drive's profile generator makes it: a row of phases of
// constant acceleration that ends in a state held for ever (at rest at a target, or turning at a
// target velocity). Positions are in counts, velocities in counts per second, accelerations in
// counts per second squared, times in seconds. Pure arithmetic: the drive gives it the time.

#include <vector>

namespace zsim
{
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
    };
    void Add(double duration, double acceleration);

    // In time order; the last one has no acceleration and lasts for ever.
    std::vector<Phase> m_phases;
    double m_end = 0;
};
} // namespace zsim
