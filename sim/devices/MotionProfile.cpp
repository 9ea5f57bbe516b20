#include "sim/devices/MotionProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
// A window's edge, or a position passed, is found to within this many seconds.
constexpr double k_TimeResolution = 1e-9;
// What rounding may leave of a value that lies on a window's edge (small: near a standstill a
// position within it comes long before the one it stands for).
constexpr double k_ValueTolerance = 1e-9;

// The first time in [from, to] at which `holds` does, given that it does at `to` and a monotone
// quantity behind it.
template <class Predicate>
double FirstHolding(double from, double to, Predicate holds)
{
    if (holds(from))
        return from;
    while (to - from > k_TimeResolution)
    {
        const double middle = (from + to) / 2;
        (holds(middle) ? to : from) = middle;
    }
    return to;
}
} // namespace

int32_t CounterReading(double position)
{
    return static_cast<int32_t>(static_cast<uint32_t>(std::llround(position)));
}

double CounterOrigin(double position)
{
    return static_cast<double>(std::llround(position) - CounterReading(position));
}

double NearestAt(int32_t reading, double near)
{
    const auto difference =
        static_cast<int32_t>(static_cast<uint32_t>(reading) - static_cast<uint32_t>(CounterReading(near)));
    return static_cast<double>(std::llround(near) + difference);
}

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

void MotionProfile::Extend(State to, double duration)
{
    Phase& last = m_phases.back();
    if (!(duration > 0))
    {
        last.position = to.position;
        last.velocity = to.velocity;
        return;
    }
    // p(t) = p0 + v0 t + a t^2 / 2 + j t^3 / 6 through p(T) = p1 and v(T) = v1.
    const double T = duration;
    const double distance = to.position - last.position - last.velocity * T;
    const double change = to.velocity - last.velocity;
    last.jerk = (6 * change * T - 12 * distance) / (T * T * T);
    last.acceleration = change / T - last.jerk * T / 2;
    m_end = last.start + T;
    m_phases.push_back({m_end, to.position, to.velocity, 0});
}

void MotionProfile::Cut(double time)
{
    const State state = At(time);
    auto phase = std::upper_bound(m_phases.begin(), m_phases.end(), time,
                                  [](double t, const Phase& p) { return t < p.start; });
    if (phase == m_phases.begin())
        ++phase;
    m_phases.erase(phase, m_phases.end());
    if (time > m_phases.back().start)
        m_phases.push_back({time, state.position, state.velocity, 0});
    else
        m_phases.back() = {m_phases.back().start, state.position, state.velocity, 0};
    m_end = m_phases.back().start;
}

void MotionProfile::Forget(double time)
{
    auto phase = std::upper_bound(m_phases.begin(), m_phases.end(), time,
                                  [](double t, const Phase& p) { return t < p.start; });
    if (phase != m_phases.begin())
        m_phases.erase(m_phases.begin(), phase - 1);
}

double MotionProfile::Phase::Value(Quantity quantity, double time) const
{
    const double e = std::max(time - start, 0.0);
    if (quantity == Quantity::Velocity)
        return velocity + acceleration * e + jerk * e * e / 2;
    return position + velocity * e + acceleration * e * e / 2 + jerk * e * e * e / 6;
}

double MotionProfile::EndOf(size_t i) const
{
    return i + 1 < m_phases.size() ? m_phases[i + 1].start : std::numeric_limits<double>::infinity();
}

std::vector<double> MotionProfile::Monotone(size_t i, Quantity quantity, double from, double to) const
{
    const Phase& p = m_phases[i];
    // The roots of the quantity's rate of change, in time since the phase's start: of the
    // velocity (v + a t + j t^2 / 2) or of the acceleration (a + j t).
    std::vector<double> roots;
    const double v = quantity == Quantity::Position ? p.velocity : p.acceleration;
    const double a = quantity == Quantity::Position ? p.acceleration : p.jerk;
    const double j = quantity == Quantity::Position ? p.jerk : 0.0;
    if (std::fabs(j) > k_Epsilon)
    {
        const double discriminant = a * a - 2 * j * v;
        if (discriminant >= 0)
            for (const double sign : {-1.0, 1.0})
                roots.push_back((-a + sign * std::sqrt(discriminant)) / j);
    }
    else if (std::fabs(a) > k_Epsilon)
    {
        roots.push_back(-v / a);
    }
    std::vector<double> times = {from};
    std::sort(roots.begin(), roots.end());
    for (const double root : roots)
        if (p.start + root > from && p.start + root < to)
            times.push_back(p.start + root);
    times.push_back(to);
    return times;
}

std::optional<double> MotionProfile::SettledWithin(Quantity quantity, double value, double window) const
{
    const auto inside = [&](const Phase& p, double time) {
        return std::fabs(p.Value(quantity, time) - value) <= window + k_ValueTolerance;
    };
    const Phase& held = m_phases.back();
    if (!inside(held, held.start) || (quantity == Quantity::Position && std::fabs(held.velocity) > k_Epsilon))
        return std::nullopt;
    // Back from the end, one stretch where the quantity only rises or falls at a time: the
    // first stretch that begins outside the window ends where it came in.
    for (size_t i = m_phases.size() - 1; i-- > 0;)
    {
        const Phase& p = m_phases[i];
        const std::vector<double> times = Monotone(i, quantity, p.start, EndOf(i));
        for (size_t k = times.size() - 1; k-- > 0;)
            if (!inside(p, times[k]))
                return FirstHolding(times[k], times[k + 1], [&](double t) { return inside(p, t); });
    }
    return m_phases.front().start;
}

std::optional<double> MotionProfile::FirstAt(double position, double from, double to) const
{
    for (size_t i = 0; i < m_phases.size(); ++i)
    {
        const Phase& p = m_phases[i];
        const double begin = std::max(from, p.start);
        const double end = std::min(to, EndOf(i));
        if (begin > end)
            continue;
        const std::vector<double> times = Monotone(i, Quantity::Position, begin, end);
        for (size_t k = 0; k + 1 < times.size(); ++k)
        {
            const double side = p.Value(Quantity::Position, times[k]) - position;
            const auto reached = [&](double t) {
                const double now = p.Value(Quantity::Position, t) - position;
                return std::fabs(now) <= k_ValueTolerance || now * side < 0;
            };
            if (reached(times[k + 1]))
                return FirstHolding(times[k], times[k + 1], reached);
        }
    }
    return std::nullopt;
}

MotionProfile::State MotionProfile::At(double time) const
{
    if (m_phases.empty())
        return {};
    auto phase = std::upper_bound(m_phases.begin(), m_phases.end(), time,
                                  [](double t, const Phase& p) { return t < p.start; });
    if (phase != m_phases.begin())
        --phase;
    return {phase->Value(Quantity::Position, time), phase->Value(Quantity::Velocity, time)};
}

double MotionProfile::End() const
{
    return m_end;
}
} // namespace zsim
