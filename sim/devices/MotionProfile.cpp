#include "sim/devices/MotionProfile.h"

#include <algorithm>
#include <cmath>

namespace zsim
{
namespace
{
// An acceleration of 0 would never get anywhere: it stands for a drive that changes speed at
// once.
double Usable(double rate)
{
    return rate > 0 ? rate : 1e12;
}

double Sign(double value)
{
    return value < 0 ? -1.0 : 1.0;
}

// Below this the axis counts as arrived, or as standing still.
constexpr double k_Epsilon = 1e-9;
} // namespace

MotionProfile MotionProfile::Rest(double start, double position)
{
    MotionProfile profile;
    profile.m_phases.push_back({start, position, 0, 0});
    profile.m_end = start;
    return profile;
}

// Appends a phase to the held one at the end, which then starts after it.
void MotionProfile::Add(double duration, double acceleration)
{
    if (!(duration > 0))
        return;
    Phase& last = m_phases.back();
    last.acceleration = acceleration;
    const double position = last.position + last.velocity * duration + acceleration * duration * duration / 2;
    const double velocity = last.velocity + acceleration * duration;
    m_end = last.start + duration;
    m_phases.push_back({m_end, position, velocity, 0});
}

MotionProfile MotionProfile::ToPosition(double start, State from, double target, double maxVelocity,
                                        double acceleration, double deceleration)
{
    const double vmax = std::max(std::fabs(maxVelocity), k_Epsilon);
    const double a = Usable(acceleration);
    const double d = Usable(deceleration);
    MotionProfile profile = Rest(start, from.position);
    profile.m_phases.back().velocity = from.velocity;
    if (std::fabs(from.velocity) > k_Epsilon)
    {
        // Turning away from the target, or too fast to stop before it: stop first.
        const double distance = target - from.position;
        const double stopping = from.velocity * from.velocity / (2 * d);
        if (distance * from.velocity < 0 || stopping > std::fabs(distance) + k_Epsilon)
            profile.Add(std::fabs(from.velocity) / d, -Sign(from.velocity) * d);
    }
    const Phase here = profile.m_phases.back();
    const double distance = target - here.position;
    if (std::fabs(distance) > k_Epsilon || std::fabs(here.velocity) > k_Epsilon)
    {
        const double direction = std::fabs(distance) > k_Epsilon ? Sign(distance) : Sign(here.velocity);
        double remaining = std::fabs(distance);
        double speed = std::fabs(here.velocity);
        if (speed > vmax)
        {
            remaining -= (speed * speed - vmax * vmax) / (2 * d);
            profile.Add((speed - vmax) / d, -direction * d);
            speed = vmax;
        }
        const double peak = std::clamp(std::sqrt((2 * a * d * std::max(remaining, 0.0) + d * speed * speed) / (a + d)),
                                       speed, vmax);
        const double speedingUp = (peak * peak - speed * speed) / (2 * a);
        const double slowingDown = peak * peak / (2 * d);
        profile.Add((peak - speed) / a, direction * a);
        if (peak > k_Epsilon)
            profile.Add(std::max(remaining - speedingUp - slowingDown, 0.0) / peak, 0);
        profile.Add(peak / d, -direction * d);
    }
    // Exactly there, whatever the rounding on the way.
    profile.m_phases.back().position = target;
    profile.m_phases.back().velocity = 0;
    return profile;
}

MotionProfile MotionProfile::ToVelocity(double start, State from, double velocity, double acceleration,
                                        double deceleration)
{
    const double a = Usable(acceleration);
    const double d = Usable(deceleration);
    MotionProfile profile = Rest(start, from.position);
    profile.m_phases.back().velocity = from.velocity;
    const double v = from.velocity;
    if (std::fabs(v) > k_Epsilon && (v * velocity < 0 || std::fabs(velocity) < std::fabs(v)))
    {
        // Slowing down: to the target, or through standstill when the sign changes.
        const double to = v * velocity < 0 ? 0.0 : velocity;
        profile.Add(std::fabs(v - to) / d, -Sign(v) * d);
    }
    const double now = profile.m_phases.back().velocity;
    if (std::fabs(velocity) > std::fabs(now))
        profile.Add(std::fabs(velocity - now) / a, Sign(velocity) * a);
    profile.m_phases.back().velocity = velocity;
    return profile;
}

void MotionProfile::Then(const MotionProfile& next)
{
    if (next.m_phases.empty())
        return;
    // The state held at the end gives way to the next profile's phases.
    m_phases.pop_back();
    m_phases.insert(m_phases.end(), next.m_phases.begin(), next.m_phases.end());
    m_end = next.m_end;
}

MotionProfile::State MotionProfile::At(double time) const
{
    if (m_phases.empty())
        return {};
    auto phase = std::upper_bound(m_phases.begin(), m_phases.end(), time,
                                  [](double t, const Phase& p) { return t < p.start; });
    if (phase != m_phases.begin())
        --phase;
    const double elapsed = std::max(time - phase->start, 0.0);
    return {phase->position + phase->velocity * elapsed + phase->acceleration * elapsed * elapsed / 2,
            phase->velocity + phase->acceleration * elapsed};
}

double MotionProfile::End() const
{
    return m_end;
}
} // namespace zsim
