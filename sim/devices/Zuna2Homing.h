#pragma once
// The homing of the simulated ZUNA2: the machine its axis moves on, with its switches at fixed
// places, and the way each homing method of the CiA 402 drive profile takes on it. Pure
// arithmetic, as MotionProfile: positions in quadcounts, velocities in counts per second,
// accelerations in counts per second squared, times in seconds; the drive (Zuna2DriveMotion)
// gives it the time and the state of the axis, and carries the way out.
//
// The machine's own positions are the drive's until a homing redefines the drive's; the switches
// stay where they are on the machine:
//   negative limit switch   active at -5000 and below
//   home switch             active from -3000 to -1000 (a cam between the limit switches)
//   positive limit switch   active at 5000 and above
//   index pulse             once a turn, at each whole turn of the machine (0, 2000, -2000, ...
//                           with 2000 quadcounts a turn)
//
// The methods: 1 to 14 with the index pulse, 17 to 30 the same at the switch's edge, 33 and 34
// the index pulse alone, 35 and 37 the current position. A search runs at the speed for switch
// search towards the edge its method homes on, which its switches' states tell it the way to;
// it stops beyond the edge with the homing acceleration, goes back over the edge at the speed
// for zero search and on to the next index pulse, where there is one (33 and 34 run at that
// speed from the start). Methods 7 to 14 and 23 to 30 turn back at a limit switch on their way;
// the others end there with a homing error (3 to 6 and 19 to 22 on the wrong side of the home
// switch). Where the home is found the axis moves on by the home offset (at the speed for switch
// search), and there the position becomes the home position. 35 and 37 make the position where
// the axis is the home position at once, without the home offset: nothing was found to offset
// it from.
//
// A machine whose switches and index pulse are never seen (a fault) lets a search run on in its
// first direction until 1000 quadcounts beyond the limit switch of that direction, where it stops
// with a homing error.

#include <optional>

#include "sim/devices/MotionProfile.h"

namespace zsim
{
namespace homing
{
constexpr double k_NegativeLimitSwitch = -5000;
constexpr double k_HomeSwitchFrom = -3000;
constexpr double k_HomeSwitchTo = -1000;
constexpr double k_PositiveLimitSwitch = 5000;
// How far beyond a limit switch that is never seen a search gives up.
constexpr double k_SearchBeyondLimit = 1000;
} // namespace homing

struct SHomingSetup
{
    double switchSpeed = 0;
    double zeroSpeed = 0;
    double acceleration = 0;
    double homeOffset = 0;
    double countsPerTurn = 2000;
    // The drive's position of the machine's 0: the drive's positions are the machine's plus it.
    double shift = 0;
    // The switches and the index pulse are never seen.
    bool switchesMissing = false;
};

struct SHomingWay
{
    // From the start to where the homing ends, in the drive's positions.
    MotionProfile motion;
    // Where the motion ends the position becomes the home position; false: the homing ends
    // there with a homing error.
    bool found = false;
};

// The way of `method` from `from` at `start`; nullopt for a method the drive does not know.
std::optional<SHomingWay> PlanHoming(int method, double start, MotionProfile::State from,
                                     const SHomingSetup& setup);
} // namespace zsim
