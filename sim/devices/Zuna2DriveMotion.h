#pragma once
// The motion side of the simulated ZUNA2 drive: the objects of the operation modes, homing, the
// profile moves and windows, interpolated position (IPM), master encoder and step/direction, the
// analog setpoints, the digital and analog inputs and outputs, position compare and marker; and
// the statusword bits of motion (10 target reached; 12 set-point acknowledge in profile position
// mode, homing attained in homing mode; 13 homing error).
//
// Profile moves run on the world's clock while the drive is operation enabled. In profile
// position mode (1) a rising edge of bit 4 (new set-point) offers the target position 0x607A:00,
// relative to the previous target with bit 6: with bit 5 it is taken at once (the axis turns to
// it, a set-point waiting is dropped), else after the move under way, in a buffer of one. Bit 12
// of the statusword acknowledges a set-point taken until bit 4 falls, and is set while a set-point
// waits in the buffer: a set-point offered without bit 5 while it is full is not taken (CiA 402's
// set-point hand-over). A controlword that keeps bit 4 set offers nothing. In profile velocity
// mode (3) the drive turns at the target velocity
// 0x60FF:00 from each controlword or target written on. A halt (bit 8 rising) brings it to a
// standstill; leaving operation enabled or changing the mode stops it at once. A move keeps within
// the profile velocity 0x6081:00 (and the max profile velocity 0x607F:00), speeds up with the
// profile acceleration 0x6083:00 and slows down with the profile deceleration 0x6084:00; a
// velocity move and the searches of a homing run at most at the max profile velocity too.
// Velocities are in rpm, accelerations in rpm/s, positions in quadcounts: four per encoder pulse,
// 0x2210:01 pulses a turn. The actual values (position 0x6064:00, velocity 0x606C:00 and
// 0x2028:00) follow the move; until the first move they are what the dictionary holds (at rest at
// -2000 after construction), which a test may set. The position counter is 32 bits wide and wraps
// as the axis moves on past its range: a relative move goes on through the wrap, an absolute
// target is a reading of the counter. A velocity, acceleration or limit of 0 (0x6081:00,
// 0x6083:00, 0x6084:00, the max profile velocity 0x607F:00 and max acceleration 0x60C5:00, the
// homing speeds 0x6099:01 and 0x6099:02 and acceleration 0x609A:00), with which no move runs, is
// refused with the abort 0x06090032 (value too low) and the value the drive held stays. A mode of
// operation (0x6060:00) the drive does not know, any but 1, 3, 6, 7, -1, -2, -3, -5 and -6, is
// refused with 0x06090030 (value range exceeded) and the mode stays.
//
// In interpolated position mode (7) a controlword with bit 4 starts the trajectory of the points
// in the buffer, which a halt ends (Zuna2Interpolation.h); another mode, leaving operation enabled
// or a fault end it too. Until the first start, its status 0x20C4:01 is what the dictionary holds.
//
// In homing mode (6) a rising edge of bit 4 starts the homing method 0x6098:00 (Zuna2Homing.h:
// the machine's switches and the way of each method), at the speeds 0x6099:01 (switch search)
// and 0x6099:02 (zero search) with the homing acceleration 0x609A:00; where the home is found
// the axis moves on by the home offset 0x607C:00 and its position becomes the home position
// 0x2081:00. Methods 35 and 37 make the position where the axis stands the home position at once.
// A halt, a falling edge of bit 4, another mode or leaving operation enabled interrupts a homing
// (the axis stops with the homing acceleration, or at once), which then ends without bits 12 and
// 13. A method the drive does not know ends with a homing error, the axis where it is.
//
// A new set-point (in profile position mode, operation enabled), a trajectory start or a halt
// clears bit 10, a homing start clears bits 10, 12 and 13, at once. What it comes to shows by the
// drive's clock: target reached once the axis stands at the end of the move, the trajectory, the
// halt or the homing (a velocity move: once at its target velocity), homing attained or homing
// error once the homing has ended; none of it sooner than the lag after the command, the moment a
// drive takes to take a set-point up. With the position window 0x6067:00 on (any value but
// 0xFFFFFFFF), target reached of a profile position move shows once the axis has stood within
// that many quadcounts of its target for the window time 0x6068:00 (ms); with the velocity window
// 0x606D:00 on, that of a velocity move once the velocity has stood within that many rpm of its
// target for 0x606E:00 ms. Neither window applies to a halt.
// A fault (Zuna2Drive::InjectFault) brings a moving axis to a standstill with the profile
// deceleration; target reached shows once it stands. The drive (Zuna2Drive) hands it every
// controlword and asks it for the bits at every statusword read.
//
// Written from what a drive must do, apart from the library.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/devices/MotionProfile.h"
#include "sim/devices/ObjectDictionary.h"
#include "sim/devices/Zuna2Interpolation.h"

namespace zsim
{
class Zuna2DriveMotion
{
public:
    explicit Zuna2DriveMotion(ObjectDictionary& objects);
    Zuna2DriveMotion(const Zuna2DriveMotion&) = delete;
    Zuna2DriveMotion& operator=(const Zuna2DriveMotion&) = delete;

    // ---- From the drive; times are microseconds of the world's clock
    // Adds the objects to the drive's dictionary, once the drive has its controlword.
    // `beforeChange` runs (under the dictionary's lock) before the motion changes, with the time:
    // the drive's recorder samples up to then.
    void AddObjects(std::function<void(int64_t nowUs)> beforeChange);
    // `enabled`: the drive is operation enabled with this controlword.
    void OnControlword(uint16_t controlword, bool enabled, int64_t nowUs);
    // The drive left operation enabled: it stands still from now on.
    void Stop(int64_t nowUs);
    // The drive faulted: a move or homing under way ends, and a moving axis slows to a
    // standstill with the profile deceleration. Returns when it stands (now when it stood).
    int64_t FaultReaction(int64_t nowUs);
    // The motion bits of the statusword at that time.
    uint16_t NextStatusBits(int64_t nowUs);
    // The bytes a read of an object gives at a time where the motion makes them: the actual
    // values (position, velocity, averaged velocity) from the first move on, the IPM buffer's free
    // places, its status once a trajectory has started, and the controlword with its bit 12 held;
    // nullopt for other objects and where the dictionary's own value stands.
    std::optional<std::vector<uint8_t>> ValueAt(uint16_t index, uint8_t subIndex, int64_t timeUs);
    // A move is under way at that time (a velocity move: until it is at its target velocity).
    bool MovingAt(int64_t timeUs);
    // Where the axis is on the machine at that time (Zuna2Homing.h): its position as no homing
    // has redefined it.
    double MachinePositionAt(int64_t timeUs);
    // How many moves (a set-point, a velocity move, a homing, a trajectory) have started since
    // construction, and when the last one did.
    struct SMoveStarts
    {
        uint64_t count = 0;
        int64_t lastUs = 0;
    };
    SMoveStarts MoveStarts();
    // The first time from `fromUs` to `toUs` at which the axis is at `position` (as the position
    // counter reads it); nullopt when it is not there in that time.
    std::optional<int64_t> FirstAtPosition(int32_t position, int64_t fromUs, int64_t toUs);

    // ---- Knobs
    // The outcome of a set-point, a halt or a homing shows no sooner than this long after it, in
    // microseconds of the world's clock (0: as soon as the motion allows). 1000 (1 ms) after
    // construction.
    void SetMotionLagUs(int64_t microseconds);
    // Every homing ends, after the lag and without moving, with these bits (of 0x3000) in place
    // of what the homing would find: 0x1000 attained, 0x2000 failed, 0x3000 both, as no homing of
    // this drive ends. 0 (after construction): homings are carried out.
    void SetHomingOutcome(uint16_t bits);
    // The machine's switches and index pulse are never seen: every search ends in a homing
    // error (Zuna2Homing.h).
    void SetSwitchesMissing(bool missing);
    // The controlword reads back with bit 12 set whatever was written.
    void HoldControlwordBit12(bool hold);
    // The configuration objects 0x2070 (digital inputs), 0x2079 (digital outputs) and 0x207B
    // (analog inputs) refuse a functionality number above this one (0x06090031); all are taken
    // after construction.
    void SetHighestFunctionality(uint16_t configurationIndex, uint16_t highest);
    // The IPM buffer's capacity in records (0x60C4:01); 32 after construction.
    void SetIpmBufferSize(uint32_t records);

private:
    // A window of target reached, in counts or counts/s, held for a time in seconds.
    struct SWindow
    {
        MotionProfile::Quantity quantity;
        double width;
        double time;
    };
    // A profile position move that waits for the one under way to end.
    struct SQueuedMove
    {
        double target;
        double velocity;
        double acceleration;
        double deceleration;
    };

    uint32_t OnIpmRecord(const std::vector<uint8_t>& record);
    void OnIpmClear(uint8_t value);
    // The buffer's free places (and, before the first start, its errors) to the dictionary;
    // within a hook, under m_mutex.
    void ShowIpmBuffer();
    // The window of the mode, in its own units, when it is on; read before the lock.
    std::optional<SWindow> WindowOf(int8_t mode) const;
    // These run under m_mutex, the planning ones within a hook (they read the dictionary).
    // False when the set-point is not taken: the buffer is full.
    bool StartPositionMove(uint16_t controlword, double now);
    void StartVelocityMove(int32_t targetVelocity, bool halted, double now);
    void StartHoming(int64_t nowUs);
    void StartTrajectory(int64_t nowUs);
    void NoteMoveStart(double now);
    // Slows the axis to a standstill with `deceleration` (counts/s^2).
    void Halt(double now, double deceleration);
    // The axis stands still where it is from now on.
    void Standstill(double now);
    // A homing under way ends without an outcome.
    void InterruptHoming(int64_t nowUs);
    // What has come about by then: a homing's home position, the outcome due.
    void CatchUp(int64_t nowUs);
    // Clears `cleared` from the motion bits now and shows `outcome` once the lag has passed and
    // not before `notBefore` (seconds).
    void Expect(uint16_t cleared, uint16_t outcome, int64_t nowUs, double notBefore = 0);
    // The queued move starts when the one under way ends; a homing's home position takes over
    // where its way ends.
    void Settle(double time);
    // Settle's part on a motion given: the profile, the target of its move, what takes over where
    // it ends, and the drive's positions against the machine's.
    static void FollowOn(double time, MotionProfile& profile, double& target, std::optional<SQueuedMove>& queued,
                         std::optional<double>& homePosition, double& shift);
    bool Reached(double time);
    // Target reached by the window, when one is on, else as Reached.
    bool ReachedWithin(double time, const std::optional<SWindow>& window);
    // The profile under way has ended by then.
    bool Over(double time) const;
    // From the first move on, the axis moves by the profile; until then it rests where the
    // dictionary says.
    void TakeOver(double now);
    double CountsPerTurn() const;
    double Parameter(uint16_t index, uint8_t subIndex = 0) const;
    int32_t SignedObject(uint16_t index) const;

    ObjectDictionary& m_objects;
    std::function<void(int64_t)> m_beforeChange;
    std::mutex m_mutex;
    bool m_moved = false;
    bool m_enabled = false;
    MotionProfile m_profile = MotionProfile::Rest(0, 0);
    // Where the profile position move under way (or the last one) ends.
    double m_target = 0;
    std::optional<SQueuedMove> m_queued;
    double m_countsPerTurn = 2000;
    uint16_t m_lastControlword = 0;
    bool m_setPointAcknowledged = false;
    // Target reached: the drive stands still after construction.
    uint16_t m_statusBits = 0x0400;
    uint16_t m_pendingBits = 0;
    // When the pending bits show, in microseconds of the world's clock.
    std::optional<int64_t> m_pendingAtUs;
    int64_t m_lagUs = 1000;
    // A homing has started and not yet shown its outcome.
    bool m_homingUnderWay = false;
    // The position that the axis takes where the homing's way ends.
    std::optional<double> m_homePosition;
    // The drive's positions are the machine's plus this (Zuna2Homing.h).
    double m_shift = 0;
    bool m_switchesMissing = false;
    uint16_t m_homingOutcome = 0;
    bool m_holdBit12 = false;
    std::map<uint16_t, uint16_t> m_highestFunctionality;
    IpmTrajectory m_ipm;
    SMoveStarts m_moveStarts;
};
} // namespace zsim
