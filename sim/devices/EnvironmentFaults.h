#pragma once
// Faults that a host program switches on for the nodes of ZUNASIM_CAN_NODES without code of its
// own, as the project's tests do with the simulation's classes: the environment variable
// ZUNASIM_FAULTS lists them, comma-separated, each as words separated by spaces:
//
//   silent NODE [after N]                 the node sends N more frames (none without "after"),
//                                         then nothing
//   abort NODE INDEX:SUB CODE             every access of the object is answered with the SDO
//                                         abort code
//   drop every K                          every K-th frame on the bus is lost
//   corrupt every K                       every K-th frame on the bus arrives with its first data
//                                         byte inverted
//   fault NODE [code CODE] [WHEN]         the ZUNA2 enters the fault state with the error CODE
//                                         (0x8611, a following error, by default) in its error
//                                         history: at once, or WHEN is
//     after N                             once it has sent N frames
//     after T ms                          T milliseconds on the simulation's clock after its
//                                         first move starts (a set-point, a velocity move, a
//                                         homing or a trajectory)
//     at POSITION                         the first moment its axis is at POSITION (quadcounts,
//                                         signed, as the position actual value shows them)
//   noswitch NODE                         the ZUNA2 never sees its limit switches, home switch and
//                                         index pulse: a homing that seeks one runs on beyond
//                                         the limit switch and ends with a homing error
//
//   ZUNASIM_FAULTS="silent 2 after 100, abort 1 0x6064:0 0x08000022, drop every 50"
//   ZUNASIM_FAULTS="fault 1 after 250 ms"   ZUNASIM_FAULTS="fault 1 code 0x2310 at -1500"
//
// Numbers are decimal or hexadecimal with 0x; a position may be negative. The text is taken whole or not at all: when any
// part of it is not understood, or names a node that ZUNASIM_CAN_NODES does not list, the
// simulation says so once on standard error and switches no fault on.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zsim
{
class ObjectDictionary;
class Zuna2Drive;
}

namespace zunasim
{
inline constexpr char k_FaultsVariable[] = "ZUNASIM_FAULTS";

struct SEnvironmentFault
{
    enum class Kind
    {
        Silent,
        Abort,
        Drop,
        Corrupt,
        Fault,
        NoSwitch
    };
    Kind kind = Kind::Silent;
    uint8_t nodeId = 0;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    // Abort: the SDO abort code; Fault: the device error code.
    uint32_t code = 0;
    // Silent and Fault: after the node sent that many frames; Drop and Corrupt: every that many.
    int frames = 0;
    // Fault: when it comes, if not by frames: that long after the first move's start, or at the
    // position.
    enum class When
    {
        Frames,
        AfterMoveStart,
        AtPosition
    };
    When when = When::Frames;
    uint32_t milliseconds = 0;
    int32_t position = 0;
    bool operator==(const SEnvironmentFault&) const = default;
};

// The faults of a ZUNASIM_FAULTS text; none when any entry is not understood, each such entry
// described in *pErrors.
std::vector<SEnvironmentFault> ParseEnvironmentFaults(const std::string& text, std::vector<std::string>* pErrors);

// Switches on a fault that its node takes whatever carries its frames: "abort" on the node's
// dictionary, "fault" and "noswitch" on its ZUNA2 (which must be given for them); a "fault" after
// N frames comes by afterFrames(N, action), which runs the action once the node has sent them.
// The faults of the frames themselves ("silent", "drop", "corrupt") are the transport's.
void SwitchOnNodeFault(const SEnvironmentFault& fault, zsim::ObjectDictionary& objects, zsim::Zuna2Drive* pDrive,
                       const std::function<void(int, std::function<void()>)>& afterFrames);
} // namespace zunasim
