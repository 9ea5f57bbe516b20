#include "sim/devices/Zuna2Homing.h"

#include <algorithm>
#include <cmath>

namespace zsim
{
namespace
{
using namespace homing;

enum class MethodKind
{
    LimitSwitch,
    // A home switch whose active side the method assumes: positive, the switch is active on the
    // positive side of its edge; negative, on the negative side. On this machine's cam that is
    // its lower edge and its upper edge.
    PositiveHomeSwitch,
    NegativeHomeSwitch,
    // The cam between the limit switches, turning at a limit switch on the way.
    HomeSwitchAndLimits,
    IndexPulse,
};

// The methods with an index pulse, as CiA 402 draws them; 17 to 30 are 1 to 14 at the edge.
struct SMethodRow
{
    int method;
    MethodKind kind;
    // The way a search sets off when the switches do not tell it otherwise.
    int firstDirection;
    // The edge it homes on (unused for the index pulse alone), and the way it crosses that edge
    // at the end, towards the index pulse.
    double edge;
    int finalDirection;
};

constexpr SMethodRow k_Methods[] = {
    {1, MethodKind::LimitSwitch, -1, k_NegativeLimitSwitch, +1},
    {2, MethodKind::LimitSwitch, +1, k_PositiveLimitSwitch, -1},
    {3, MethodKind::PositiveHomeSwitch, +1, k_HomeSwitchFrom, -1},
    {4, MethodKind::PositiveHomeSwitch, +1, k_HomeSwitchFrom, +1},
    {5, MethodKind::NegativeHomeSwitch, -1, k_HomeSwitchTo, +1},
    {6, MethodKind::NegativeHomeSwitch, -1, k_HomeSwitchTo, -1},
    {7, MethodKind::HomeSwitchAndLimits, +1, k_HomeSwitchFrom, -1},
    {8, MethodKind::HomeSwitchAndLimits, +1, k_HomeSwitchFrom, +1},
    {9, MethodKind::HomeSwitchAndLimits, +1, k_HomeSwitchTo, -1},
    {10, MethodKind::HomeSwitchAndLimits, +1, k_HomeSwitchTo, +1},
    {11, MethodKind::HomeSwitchAndLimits, -1, k_HomeSwitchTo, +1},
    {12, MethodKind::HomeSwitchAndLimits, -1, k_HomeSwitchTo, -1},
    {13, MethodKind::HomeSwitchAndLimits, -1, k_HomeSwitchFrom, +1},
    {14, MethodKind::HomeSwitchAndLimits, -1, k_HomeSwitchFrom, -1},
    {33, MethodKind::IndexPulse, -1, 0, -1},
    {34, MethodKind::IndexPulse, +1, 0, +1},
};
constexpr int k_WithoutIndexPulse = 16;

bool OnHomeSwitch(double x)
{
    return x >= k_HomeSwitchFrom && x <= k_HomeSwitchTo;
}

double LimitSwitch(int direction)
{
    return direction > 0 ? k_PositiveLimitSwitch : k_NegativeLimitSwitch;
}

bool OnLimitSwitch(double x, int direction)
{
    return direction > 0 ? x >= k_PositiveLimitSwitch : x <= k_NegativeLimitSwitch;
}

// The way being laid, leg after leg, each from rest or from the state the last one ended in.
class CWay
{
public:
    CWay(double start, MotionProfile::State from, const SHomingSetup& setup)
        : m_setup(setup), m_motion(MotionProfile::Rest(start, from.position)), m_from(from)
    {
    }

    // Where the axis is when the way laid so far ends, on the machine.
    double Here() const { return (m_legs ? m_motion.Final().position : m_from.position) - m_setup.shift; }

    // To the machine's position `to` at `speed`, coming to rest there.
    void Leg(double to, double speed)
    {
        const double target = to + m_setup.shift;
        if (!m_legs)
        {
            m_motion = MotionProfile::ToPosition(m_motion.End(), m_from, target, speed, m_setup.acceleration,
                                                 m_setup.acceleration);
            m_legs = true;
            return;
        }
        m_motion.Then(MotionProfile::ToPosition(m_motion.End(), m_motion.Final(), target, speed,
                                                m_setup.acceleration, m_setup.acceleration));
    }

    // Sees `edge` while running at the speed for switch search in `direction`, and stops beyond it.
    void Search(double edge, int direction) { Leg(edge + direction * Overrun(), m_setup.switchSpeed); }

    // The first index pulse beyond `from` in `direction`.
    double IndexPulse(double from, int direction) const
    {
        const double turn = m_setup.countsPerTurn > 0 ? m_setup.countsPerTurn : 2000;
        const double turns = direction > 0 ? std::floor(from / turn) + 1 : std::ceil(from / turn) - 1;
        return turns * turn;
    }

    // Over the edge at the speed for zero search to the home, then on by the home offset.
    SHomingWay Home(double home)
    {
        Leg(home, m_setup.zeroSpeed);
        Leg(home + m_setup.homeOffset, m_setup.switchSpeed);
        return {m_motion, true};
    }

    // Runs into the limit switch of `direction` and stops there.
    SHomingWay Fail(int direction, double speed)
    {
        const double beyond = LimitSwitch(direction) + direction * Overrun(speed);
        Leg(direction > 0 ? std::max(Here(), beyond) : std::min(Here(), beyond), speed);
        return {m_motion, false};
    }

    // Runs on in `direction`, seeing nothing, until it gives up beyond the limit switch.
    SHomingWay RunAway(int direction, double speed)
    {
        const double end = LimitSwitch(direction) + direction * k_SearchBeyondLimit;
        Leg(direction > 0 ? std::max(Here(), end) : std::min(Here(), end), speed);
        return {m_motion, false};
    }

    SHomingWay Stay() { return {m_motion, true}; }

private:
    // How far beyond an edge the axis stops when it sees the edge at `speed`.
    double Overrun(double speed) const
    {
        return m_setup.acceleration > 0 ? speed * speed / (2 * m_setup.acceleration) : 0;
    }
    double Overrun() const { return Overrun(m_setup.switchSpeed); }

    const SHomingSetup& m_setup;
    MotionProfile m_motion;
    MotionProfile::State m_from;
    bool m_legs = false;
};

// The way the axis runs when it sees the edge of a search on the limit switch of its first
// direction, or on the home switch as the method assumes it; nullopt when it runs into a limit
// switch first.
std::optional<int> SeeEdge(const SMethodRow& row, double x)
{
    const bool active = OnHomeSwitch(x);
    switch (row.kind)
    {
    case MethodKind::LimitSwitch:
        return row.firstDirection;
    case MethodKind::PositiveHomeSwitch:
        // Inactive: the switch must lie ahead on the positive side; active: behind.
        if (active)
            return -1;
        return x < k_HomeSwitchFrom ? std::optional<int>(+1) : std::nullopt;
    case MethodKind::NegativeHomeSwitch:
        if (active)
            return +1;
        return x > k_HomeSwitchTo ? std::optional<int>(-1) : std::nullopt;
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<SHomingWay> PlanHoming(int method, double start, MotionProfile::State from,
                                     const SHomingSetup& setup)
{
    CWay way(start, from, setup);
    if (method == 35 || method == 37)
        return way.Stay();
    const bool withIndexPulse = method < 17 || method > 30;
    const int row = withIndexPulse ? method : method - k_WithoutIndexPulse;
    const auto found = std::find_if(std::begin(k_Methods), std::end(k_Methods),
                                    [row](const SMethodRow& r) { return r.method == row; });
    if (found == std::end(k_Methods) || (!withIndexPulse && found->kind == MethodKind::IndexPulse))
        return std::nullopt;
    const SMethodRow& m = *found;
    const bool index = m.kind == MethodKind::IndexPulse;
    const double searchSpeed = index ? setup.zeroSpeed : setup.switchSpeed;
    if (setup.switchesMissing)
        return way.RunAway(m.firstDirection, searchSpeed);
    const double x = way.Here();

    if (index)
    {
        const double pulse = way.IndexPulse(x, m.finalDirection);
        if (OnLimitSwitch(pulse, m.finalDirection))
            return way.Fail(m.finalDirection, searchSpeed);
        return way.Home(pulse);
    }
    if (m.kind == MethodKind::HomeSwitchAndLimits)
    {
        if (OnHomeSwitch(x))
        {
            way.Search(m.edge, m.edge == k_HomeSwitchFrom ? -1 : +1);
        }
        else
        {
            const int d = m.firstDirection;
            const bool ahead = d > 0 ? x < k_HomeSwitchFrom : x > k_HomeSwitchTo;
            // Not ahead: on to the limit switch, and back through the cam to the edge.
            if (!ahead && !OnLimitSwitch(x, d))
                way.Search(LimitSwitch(d), d);
            way.Search(m.edge, ahead ? d : -d);
        }
    }
    else
    {
        const std::optional<int> seen = SeeEdge(m, x);
        if (!seen)
            return way.Fail(m.firstDirection, searchSpeed);
        const bool there = m.kind == MethodKind::LimitSwitch && OnLimitSwitch(x, m.firstDirection);
        if (!there)
            way.Search(m.edge, *seen);
    }
    return way.Home(withIndexPulse ? way.IndexPulse(m.edge, m.finalDirection) : m.edge);
}
} // namespace zsim
