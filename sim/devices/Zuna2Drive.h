#pragma once
// A simulated ZUNA2 drive, written once and reached over every transport it speaks: its object
// dictionary (whose journal records every access, and from the transports every segment and
// abort), the CiA 402 device state machine behind the controlword and the statusword, the profile
// moves and homings it makes on the world's clock while operation enabled (Zuna2DriveMotion.h,
// Zuna2Homing.h), its fault reaction, its data recorder sampling them
// (DriveRecorderAndConfigurationObjects.h), its NMT reset, the bit-rate and serial time-out
// objects, store and restore, and the knobs of a drive that misbehaves.
// Zuna2CanNode serves it over CANopen on a simulated CAN bus, Zuna2SerialV2Drive over
// "TARLO SERIAL V2" on a byte stream (a pseudo-terminal).
//
//   zsim::Zuna2Drive drive;
//   auto node = zsim::Zuna2CanNode::Create(drive, 1);
//   zunasim::CanOpenNetwork::Instance().GetBus(0, 0)->Attach(node);
//
// Written from what a drive must do, apart from the library.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "sim/core/CanBus.h"
#include "sim/core/RecordRing.h"
#include "sim/devices/CanOpenNode.h"
#include "sim/devices/DriveRecorderAndConfigurationObjects.h"
#include "sim/devices/ObjectDictionary.h"
#include "sim/devices/SerialV2Nodes.h"
#include "sim/devices/Zuna2DriveMotion.h"

namespace zsim
{
enum class Cia402State
{
    NotReadyToSwitchOn,
    SwitchOnDisabled,
    ReadyToSwitchOn,
    SwitchedOn,
    OperationEnabled,
    QuickStopActive,
    FaultReactionActive,
    Fault,
};

// The statusword the drive shows in a state, without the bits of motion (10 target reached, 12
// and 13), which Zuna2DriveMotion adds.
uint16_t StatuswordOf(Cia402State state);

class Zuna2Drive
{
public:
    Zuna2Drive();
    Zuna2Drive(const Zuna2Drive&) = delete;
    Zuna2Drive& operator=(const Zuna2Drive&) = delete;

    ObjectDictionary& Objects() { return m_objects; }
    // The objects of motion and inputs/outputs, and the statusword bits of motion.
    Zuna2DriveMotion& Motion() { return m_motion; }

    // ---- The device state machine (controlword 0x6040:00, statusword 0x6041:00)
    Cia402State State() const;
    // Any state but operation enabled stops a move at once.
    void SetState(Cia402State state);
    // A fault, with the error in the error history (0x1003, ErrorHistory.h; empty after
    // construction) and the error register 0x1001 set until a fault reset (controlword bit 7).
    // A drive at rest goes to Fault at once; a moving one reacts first: it is in fault reaction
    // active while the axis slows to a standstill with the profile deceleration (target reached
    // clear), and in Fault once it stands (target reached set, as a drive whose fault reaction
    // has stopped the axis shows it). A move or homing under way ends. 0x8611: a following
    // error.
    void InjectFault(uint16_t errorCode = 0x8611);
    // A fault that comes by itself on the world's clock: `delayUs` after the first move that
    // starts from now on (a set-point, a velocity move, a homing, a trajectory), or at the first
    // moment from now on that the axis is at `position` (quadcounts, as 0x6064:00 shows them).
    // The drive looks at each access of its objects, and faults as of the moment it came to it.
    void FaultAfterMoveStart(int64_t delayUs, uint16_t errorCode = 0x8611);
    void FaultAtPosition(int32_t position, uint16_t errorCode = 0x8611);
    // A commanded transition shows in the statusword only at the this-many-th statusword read
    // after the command (0: at once), as a drive that takes its time.
    void SetTransitionLag(int statuswordReads);
    // The drive takes controlwords but does not follow them.
    void SetStuck(bool stuck);

    // ---- NMT
    // An NMT service that reached the drive. A reset (0x81, 0x82) restarts it in switch on
    // disabled, and it answers no object request while it boots (SetBootSilence).
    void OnNmt(uint8_t commandSpecifier);
    // The newest services that reached it, oldest first.
    std::vector<uint8_t> NmtServices() const;
    static constexpr size_t k_NmtRecordCapacity = 1024;
    // Waits until `count` services have reached it since it was made (kept or not); false when
    // they have not within timeoutMs. An NMT service gets no answer: the call that sent it may
    // return before the drive has taken it.
    bool WaitNmtServices(size_t count, int timeoutMs) const;
    // The object requests after a reset that go unanswered (-1: it never answers again).
    void SetBootSilence(int requests);
    // Asked by a transport before it serves an object request: true, it gets no answer.
    bool TakeSilence();

    // ---- Objects with behaviour
    // 0x2001:00: a drive of the compact bit-rate table refuses the index 7 (and any above 9).
    void SetAcceptsBitrateIndex7(bool accepts);
    // An access of the object is answered this much later (0: at once).
    void SetAnswerDelay(uint16_t index, uint8_t subIndex, int milliseconds);
    int AnswerDelayMs(uint16_t index, uint8_t subIndex) const;

    // ---- The data recorder (0x2010 to 0x201B; it stops at the control word 0xFFFE)
    // What 0x201B:00 holds, and so its size.
    void SetRecordedData(std::vector<uint8_t> bytes);

    // ---- Segments; each transport applies what its protocol can carry
    // The next read segments carry no byte yet say that more follow.
    std::atomic<int> emptyReadSegments{0};
    // The next write segments are answered as if the drive took more bytes than it was sent
    // ("TARLO SERIAL V2").
    std::atomic<int> overclaimedWriteSegments{0};
    // A write segment takes at most this many bytes, 0 none ("TARLO SERIAL V2").
    std::atomic<size_t> writeSegmentCapacity{Zuna2SerialV2Node::k_MaxSegment};
    // The next read segment announces this many bytes more than it carries ("TARLO SERIAL V2").
    std::atomic<size_t> overstatedReadSegment{0};

private:
    void OnControlword(uint16_t controlword);
    void Enter(Cia402State state);
    uint16_t ReadStatusword();
    // Operation enabled, or on the way there.
    bool Enabled() const;
    // Fault once the fault reaction has stopped the axis; under m_mutex.
    void FollowFaultReaction();
    // Before every access of the objects, under their lock: the faults that came by then, the
    // recorder's samples up to now.
    void CatchUp(int64_t nowUs);
    // Under the objects' lock.
    void InjectFaultAt(uint16_t errorCode, int64_t atUs);

    struct SFaultTrigger
    {
        bool atPosition;
        int64_t delayUs;
        int32_t position;
        uint16_t errorCode;
        // The move starts counted when it was switched on; when it falls due, once it is known.
        uint64_t moveStarts;
        std::optional<int64_t> dueUs;
        // Where the search for the position goes on from.
        int64_t searchedUs;
    };

    ObjectDictionary m_objects;
    Zuna2DriveMotion m_motion{m_objects};
    DriveRecorder m_recorder;
    mutable std::mutex m_mutex;
    Cia402State m_state = Cia402State::SwitchOnDisabled;
    std::optional<Cia402State> m_pending;
    // When a fault reaction under way has stopped the axis, in microseconds of the world's clock.
    std::optional<int64_t> m_faultAtUs;
    int m_readsUntilPending = 0;
    int m_transitionLag = 0;
    bool m_stuck = false;
    RecordRing<uint8_t> m_nmtServices{k_NmtRecordCapacity};
    mutable std::condition_variable m_nmtTaken;
    int m_bootSilence = 0;
    int m_silenceLeft = 0;
    bool m_acceptsIndex7 = true;
    std::map<std::pair<uint16_t, uint8_t>, int> m_delays;
    // Under the objects' lock.
    std::vector<SFaultTrigger> m_faultTriggers;
};

// The drive on a CAN bus as the CANopen node of the node id: its SDO server, NMT slave and LSS
// slave, with the drive's boot silence, answer delays (sent later on the world's clock) and
// segment notes in the journal. Frames of other nodes pass it by.
class Zuna2CanNode : public CanNode
{
public:
    static std::shared_ptr<Zuna2CanNode> Create(Zuna2Drive& drive, uint8_t nodeId);

    bool IsTransferOpen() const;

protected:
    void OnReceive(const CanFrame& frame) override;

private:
    Zuna2CanNode(Zuna2Drive& drive, uint8_t nodeId);
    void OnSdoRequest(const zunasim::CanFrame& request);
    void SendLater(const zunasim::CanFrame& frame, int delayMs);

    class DictionaryServer;
    Zuna2Drive& m_drive;
    const uint8_t m_nodeId;
    std::unique_ptr<DictionaryServer> m_server;
    mutable std::mutex m_mutex;
    zunasim::CanOpenNode m_node;
    std::weak_ptr<Zuna2CanNode> m_self;
    // The object of the transfer the segments belong to.
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
};

// The drive behind a "TARLO SERIAL V2" line: the ZUNA2 serial node over the drive's objects,
// with the drive's NMT, boot silence, answer delays (the line thread waits), segment knobs and
// segment notes in the journal. Serve it with a SerialV2LineResponder.
class Zuna2SerialV2Drive : public SerialV2Handler
{
public:
    explicit Zuna2SerialV2Drive(Zuna2Drive& drive);

    std::optional<std::vector<uint8_t>> Answer(uint8_t opCode,
                                               const std::vector<uint8_t>& request) override;

private:
    std::optional<std::vector<uint8_t>> AnswerSegmentRead(const std::vector<uint8_t>& request);
    std::optional<std::vector<uint8_t>> AnswerSegmentWrite(const std::vector<uint8_t>& request);

    Zuna2Drive& m_drive;
    Zuna2SerialV2Node m_node;
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
};
} // namespace zsim
