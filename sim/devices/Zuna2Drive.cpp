/*
 * Simulates a servo drive as a CiA 402 state machine over an object dictionary, with its faults
 * and knobs for misbehaviour, and answers for it on CAN and on a serial line. Both fronts first
 * let NMT resets and boot silence act on the drive, then pass the request to a protocol node that
 * works on the shared dictionary. The dictionary's hooks lead from there into the state machine,
 * the motion and the recorder. Two locks are in play: the dictionary's comes first and the drive's
 * m_mutex second, so m_mutex is let go before Locked is called.
 */
#include "sim/devices/Zuna2Drive.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "sim/core/World.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/DeviceObjectSupport.h"
#include "sim/devices/DictionarySdoServer.h"
#include "sim/devices/DriveRecorderAndConfigurationObjects.h"
#include "sim/devices/ErrorHistory.h"

namespace zsim
{
namespace
{
constexpr uint16_t k_ErrorRegisterIndex = 0x1001;
// Bit 0 of the error register: an error is present.
constexpr uint64_t k_GenericError = 0x01;
constexpr uint8_t k_ErrorHistoryCapacity = 8;
constexpr uint16_t k_StatuswordIndex = 0x6041;
constexpr uint16_t k_CanBitrateIndex = 0x2001;
constexpr uint16_t k_FaultResetBit = 0x0080;
constexpr uint16_t k_RecorderStopWord = 0xFFFE;
// Bit 3 of the statusword: a fault, from its moment on (in fault reaction active too).
constexpr uint16_t k_FaultBit = 0x0008;

// Reads little-endian, from the highest byte down: {0x34, 0x12} gives 0x12, then 0x1234. Bytes
// past the fourth are ignored, missing ones count as zero, and an empty block gives 0.
uint32_t ValueU32(const std::vector<uint8_t>& bytes)
{
    uint32_t value = 0;
    for (size_t i = std::min<size_t>(bytes.size(), 4); i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}
} // namespace

// Gives only the bits that follow from the state; callers OR the motion's bits in. Both fault
// states carry bit 3 (0x021F and 0x0228), which the recorder's fault test relies on.
// QuickStopActive differs from OperationEnabled by the cleared bit 5, 0x0217 against 0x0237.
uint16_t StatuswordOf(Cia402State state)
{
    switch (state)
    {
    case Cia402State::NotReadyToSwitchOn: return 0x0200;
    case Cia402State::SwitchOnDisabled: return 0x0260;
    case Cia402State::ReadyToSwitchOn: return 0x0231;
    case Cia402State::SwitchedOn: return 0x0233;
    case Cia402State::OperationEnabled: return 0x0237;
    case Cia402State::QuickStopActive: return 0x0217;
    case Cia402State::FaultReactionActive: return 0x021F;
    case Cia402State::Fault: return 0x0228;
    }
    return 0;
}

// ---- Zuna2Drive -----------------------------------------------------------------------------

Zuna2Drive::Zuna2Drive()
    : m_recorder(m_objects, k_RecorderStopWord,
                 {[this](uint16_t index, uint8_t subIndex, int64_t timeUs) {
                      // The statusword is worked out for the sampled moment and not through
                      // ReadStatusword, so sampling does not use up the reads that a lagging
                      // transition waits for.
                      if (index == k_StatuswordIndex && subIndex == 0)
                      {
                          const uint16_t statusword = StatuswordAt(timeUs);
                          return std::vector<uint8_t>{static_cast<uint8_t>(statusword),
                                                      static_cast<uint8_t>(statusword >> 8)};
                      }
                      // The motion knows its values at a given moment, so it is asked first. Other
                      // objects give their present dictionary value, and an object that does not
                      // exist gives no bytes.
                      if (auto value = m_motion.ValueAt(index, subIndex, timeUs))
                          return *value;
                      return m_objects.Get(index, subIndex).value_or(std::vector<uint8_t>{});
                  },
                  [this](int64_t timeUs) { return m_motion.MovingAt(timeUs); },
                  [this](int64_t timeUs) { return (StatuswordOf(StateAt(timeUs)) & k_FaultBit) != 0; }})
{
    using A = OdAccess;
    ObjectDictionary& od = m_objects;
    od.Add(0x1000, 0, A::ReadOnly, 4, 0x00020192, "Device type");
    od.Add(0x1001, 0, A::ReadOnly, 1, 0, "Error register");
    // A fresh drive has seen no error.
    AddErrorHistory(od, k_ErrorHistoryCapacity, {});
    od.AddString(0x1008, 0, A::Const, "ZUNA2", "Device name");
    od.Add(0x1010, 1, A::ReadWrite, 4, 1, "Store all parameters");
    od.Add(0x1011, 1, A::ReadWrite, 4, 1, "Restore default parameters");
    od.Add(0x1011, 4, A::ReadWrite, 4, 1, "Restore factory parameters");
    od.Add(0x1018, 0, A::ReadOnly, 1, 4, "Identity");
    od.Add(0x1018, 1, A::ReadOnly, 4, 0x000000FB, "Vendor id");
    od.Add(0x1018, 2, A::ReadOnly, 4, 0x00020000, "Product code");
    od.Add(0x1018, 3, A::ReadOnly, 4, 0x00010002, "Revision number");
    od.Add(0x1018, 4, A::ReadOnly, 4, 0x12345678, "Serial number");
    od.Add(0x2000, 0, A::ReadWrite, 1, 1, "Node id");
    od.Add(0x2001, 0, A::ReadWrite, 2, 0, "CAN bit rate index");
    od.Add(0x2002, 0, A::ReadWrite, 2, 5, "RS-232 baud rate index");
    od.Add(0x2003, 1, A::ReadOnly, 2, 0x2120, "Software version");
    od.Add(0x2003, 2, A::ReadOnly, 2, 0x6050, "Hardware version");
    od.Add(0x2003, 3, A::ReadOnly, 2, 0x0001, "Application number");
    od.Add(0x2003, 4, A::ReadOnly, 2, 0x0102, "Application version");
    od.Add(0x2003, 5, A::ReadOnly, 2, 0x0101, "Base sector version");
    od.Add(0x2004, 0, A::ReadOnly, 8, 0x0123456789ABCDEF, "Serial number");
    od.Add(0x2005, 0, A::ReadWrite, 2, 500, "RS-232 time-out");
    od.Add(0x2006, 0, A::ReadWrite, 2, 500, "USB time-out");
    od.Add(k_ControlwordIndex, 0, A::ReadWrite, 2, 0, "Controlword");
    // This value only stands until the read hook below replaces it: each read works the statusword
    // out anew.
    od.Add(k_StatuswordIndex, 0, A::ReadOnly, 2, StatuswordOf(m_state), "Statusword");
    AddConfigurationObjects(od);

    od.OnWrite(0x1010, 1, StoreSignature(k_SaveSignature));
    od.OnWrite(0x1011, 1, StoreSignature(k_LoadSignature));
    od.OnWrite(0x1011, 4, StoreSignature(k_LoadSignature));
    od.OnWrite(k_CanBitrateIndex, 0, [this](const OdEntry&, const std::vector<uint8_t>& value) {
        const uint32_t index = ValueU32(value);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Indices 0 to 9 pass, 7 only while the knob allows it; anything else is refused with the
        // value range abort.
        return index > 9 || (index == 7 && !m_acceptsIndex7) ? SdoAbort::kValueRange : 0u;
    });
    // The recorder samples up to the controlword before the drive follows it.
    od.OnWrite(k_ControlwordIndex, 0, [this](const OdEntry&, const std::vector<uint8_t>& value) {
        // One moment serves all three steps. None of them may run under m_mutex: the recorder's
        // callbacks take it through StateAt, OnControlword and Enabled take it themselves, and it
        // is not recursive. Enabled comes after OnControlword so that the motion sees the outcome
        // of this very controlword.
        const int64_t now = World::Get().Clock().NowUs();
        const auto controlword = static_cast<uint16_t>(ValueU32(value));
        m_recorder.Advance(now);
        OnControlword(controlword);
        m_motion.OnControlword(controlword, Enabled(), now);
        return 0u;
    });
    od.OnRead(k_StatuswordIndex, 0, [this](const OdEntry&, std::vector<uint8_t>& value) {
        // Reading has an effect: it counts down a lagging transition and makes a finished fault
        // reaction final.
        const uint16_t statusword =
            ReadStatusword() | m_motion.NextStatusBits(World::Get().Clock().NowUs());
        value = {static_cast<uint8_t>(statusword), static_cast<uint8_t>(statusword >> 8)};
        return 0u;
    });
    m_motion.AddObjects([this](int64_t now) { m_recorder.Advance(now); });
    // However the axis moved since, the drive is looked at as it is now: what it records, the
    // faults due. Without either an access costs nothing more.
    od.BeforeAccess([this] {
        if (!m_faultTriggers.empty() || m_recorder.Recording())
            CatchUp(World::Get().Clock().NowUs());
    });
}

// Each pass finds the earliest fault due, fires it and starts over, because the fault changes the
// course of the axis and with it what comes later. A pass removes one trigger or ends the loop, so
// it terminates.
void Zuna2Drive::CatchUp(int64_t nowUs)
{
    // The faults due by now, the earliest first: the axis reacts to each from its moment on.
    for (;;)
    {
        std::optional<size_t> first;
        // The upper limit of the search, which shrinks with each candidate. With now at 1000 and
        // triggers due at 900 and 700, the first pass goes from 900 to 700 and fires that one; the
        // next pass fires the one at 900. One due at 1100 stays in the list.
        int64_t firstAt = nowUs;
        const Zuna2DriveMotion::SMoveStarts starts = m_motion.MoveStarts();
        for (size_t i = 0; i < m_faultTriggers.size(); ++i)
        {
            // The due moment is set once and then kept, so later moves do not shift it. A move
            // that starts at 5000 us with a delay of 2000 us makes the fault due at 7000 us.
            SFaultTrigger& trigger = m_faultTriggers[i];
            // At most one move starts between two accesses: the last is the first since.
            if (!trigger.atPosition && !trigger.dueUs && starts.count > trigger.moveStarts)
                trigger.dueUs = starts.lastUs + trigger.delayUs;
            if (trigger.dueUs && *trigger.dueUs <= firstAt)
            {
                first = i;
                firstAt = *trigger.dueUs;
            }
        }
        // A position is sought only up to a fault that comes first.
        for (size_t i = 0; i < m_faultTriggers.size(); ++i)
        {
            SFaultTrigger& trigger = m_faultTriggers[i];
            if (!trigger.atPosition || trigger.searchedUs > firstAt)
                continue;
            const std::optional<int64_t> at = m_motion.FirstAtPosition(trigger.position, trigger.searchedUs, firstAt);
            // Remembers how far the path has been searched, so the next access goes on from there.
            // A hit leaves the mark on the hit itself: if another fault fires first, this one can
            // still be found.
            trigger.searchedUs = at.value_or(firstAt);
            if (at)
            {
                first = i;
                firstAt = *at;
            }
        }
        if (!first)
            break;
        // The code is copied out before the erase, which ends the life of the trigger. Erasing it
        // before the fault is injected also makes each trigger fire once.
        const uint16_t code = m_faultTriggers[*first].errorCode;
        m_faultTriggers.erase(m_faultTriggers.begin() + static_cast<std::ptrdiff_t>(*first));
        InjectFaultAt(code, firstAt);
    }
    // The faults brought the recorder only up to their own moments; this covers the time from the
    // last one to now, or all of it when none was due.
    m_recorder.Advance(nowUs);
}

// The present count of move starts is stored with the trigger, so a move already under way does
// not set it off, only the next one. A negative delay counts as 0.
void Zuna2Drive::FaultAfterMoveStart(int64_t delayUs, uint16_t errorCode)
{
    m_objects.Locked([&] {
        m_faultTriggers.push_back(
            {false, std::max<int64_t>(delayUs, 0), 0, errorCode, m_motion.MoveStarts().count, std::nullopt, 0});
    });
}

// The search starts at the present moment, so a position the axis passed earlier does not count.
void Zuna2Drive::FaultAtPosition(int32_t position, uint16_t errorCode)
{
    const int64_t now = World::Get().Clock().NowUs();
    m_objects.Locked([&] { m_faultTriggers.push_back({true, 0, position, errorCode, 0, std::nullopt, now}); });
}

void Zuna2Drive::SetRecordedData(std::vector<uint8_t> bytes)
{
    // The qualifier is needed: inside the class the plain name would find this member and not the
    // free function.
    zsim::SetRecordedData(m_objects, std::move(bytes));
}

Cia402State Zuna2Drive::State() const
{
    return StateAt(World::Get().Clock().NowUs());
}

// Changes nothing, so the recorder may ask for any moment. With a fault reaction that ends at 8000
// us, 7999 gives FaultReactionActive and 8000 gives Fault. No earlier states are kept: a moment
// before the last change gets the new state, which is why the controlword hook and InjectFaultAt
// advance the recorder first. A pending transition is not shown.
Cia402State Zuna2Drive::StateAt(int64_t timeUs) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faultAtUs && timeUs >= *m_faultAtUs ? Cia402State::Fault : m_state;
}

uint16_t Zuna2Drive::StatuswordAt(int64_t timeUs)
{
    return StatuswordOf(StateAt(timeUs)) | m_motion.NextStatusBits(timeUs);
}

// The caller holds m_mutex. Turns the elapsed reaction into a lasting Fault; without this a fault
// reset would still meet FaultReactionActive in m_state and be ignored.
void Zuna2Drive::FollowFaultReaction()
{
    if (m_faultAtUs && World::Get().Clock().NowUs() >= *m_faultAtUs)
    {
        m_state = Cia402State::Fault;
        m_faultAtUs.reset();
    }
}

// Forces the state at once, past the transition rules and the lag, and drops whatever was pending.
void Zuna2Drive::SetState(Cia402State state)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = state;
        m_pending.reset();
        m_faultAtUs.reset();
    }
    // Outside the block above on purpose. The hooks hold the dictionary's lock when they take
    // m_mutex; taking them here the other way round could deadlock.
    if (state != Cia402State::OperationEnabled)
        m_objects.Locked([this] { m_motion.Stop(World::Get().Clock().NowUs()); });
}

// A pending transition counts as done: the axis follows the controlword at once, while the
// statusword still shows the old state.
bool Zuna2Drive::Enabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.value_or(m_state) == Cia402State::OperationEnabled;
}

// Takes the dictionary's lock that InjectFaultAt expects to be held. CatchUp calls InjectFaultAt
// directly, with the moment at which the fault was due.
void Zuna2Drive::InjectFault(uint16_t errorCode)
{
    m_objects.Locked([&] { InjectFaultAt(errorCode, World::Get().Clock().NowUs()); });
}

void Zuna2Drive::InjectFaultAt(uint16_t errorCode, int64_t now)
{
    // The recorder samples up to the fault before the axis reacts to it.
    m_recorder.Advance(now);
    // The moment at which the axis stands still. For a fault at 1000 us and standstill at 4000 us
    // the state is FaultReactionActive up to 4000 and Fault from then on; an axis that already
    // stands goes to Fault directly.
    const int64_t standsAt = m_motion.FaultReaction(now);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A transition still lagging must go, or a later statusword read would put its target in
        // place of the fault.
        m_pending.reset();
        m_state = standsAt > now ? Cia402State::FaultReactionActive : Cia402State::Fault;
        m_faultAtUs.reset();
        if (standsAt > now)
            m_faultAtUs = standsAt;
    }
    AddError(m_objects, errorCode);
    m_objects.SetUnsigned(k_ErrorRegisterIndex, 0, k_GenericError);
}

// Enter copies the lag when a transition begins, so a new value leaves a pending one alone. Zero,
// or a negative number, makes transitions immediate.
void Zuna2Drive::SetTransitionLag(int statuswordReads)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transitionLag = std::max(statuswordReads, 0);
}

void Zuna2Drive::SetStuck(bool stuck)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stuck = stuck;
}

// The CiA 402 transitions by the command bits of the controlword.
void Zuna2Drive::OnControlword(uint16_t controlword)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A stuck drive ignores the fault reset too. A transition that was pending before still
    // completes, as ReadStatusword does not look at m_stuck.
    if (m_stuck)
        return;
    FollowFaultReaction();
    using S = Cia402State;
    // Commands build on the target of a pending transition, not on the state shown. With a lag
    // set, 0x0006 and then 0x0007 without a read between them still lead from SwitchOnDisabled to
    // SwitchedOn.
    const S from = m_pending.value_or(m_state);
    // Stays empty when the command does not apply to the state, and the controlword is then
    // ignored. From SwitchOnDisabled, 0x0006, 0x0007 and 0x000F lead step by step to
    // OperationEnabled.
    std::optional<S> to;
    if (from == S::Fault || from == S::FaultReactionActive)
    {
        // While the reaction still runs the reset is not taken; the master has to send it once the
        // axis stands.
        if (from == S::Fault && (controlword & k_FaultResetBit))
        {
            // The error register below is cleared at once, even when the state itself follows only
            // after the lag.
            to = S::SwitchOnDisabled;
            // Under the dictionary's lock already: the controlword's hook runs here.
            m_objects.SetUnsigned(k_ErrorRegisterIndex, 0, 0);
        }
    }
    else if ((controlword & 0x0002) == 0) // disable voltage
    {
        // Bit 7 is not masked here, so 0x0080 sent outside a fault has bit 1 clear and acts as
        // disable voltage. The masks of the last three commands do include bit 7: 0x0086 matches
        // none of them.
        if (from != S::NotReadyToSwitchOn)
            to = S::SwitchOnDisabled;
    }
    else if ((controlword & 0x0006) == 0x0002) // quick stop
    {
        if (from == S::OperationEnabled)
            to = S::QuickStopActive;
        else if (from == S::ReadyToSwitchOn || from == S::SwitchedOn)
            to = S::SwitchOnDisabled;
    }
    else if ((controlword & 0x0087) == 0x0006) // shutdown
    {
        if (from == S::SwitchOnDisabled || from == S::SwitchedOn || from == S::OperationEnabled)
            to = S::ReadyToSwitchOn;
    }
    else if ((controlword & 0x008F) == 0x0007) // switch on, disable operation
    {
        if (from == S::ReadyToSwitchOn || from == S::OperationEnabled)
            to = S::SwitchedOn;
    }
    else if ((controlword & 0x008F) == 0x000F) // enable operation
    {
        // ReadyToSwitchOn goes straight to OperationEnabled; SwitchedOn is then never shown.
        if (from == S::ReadyToSwitchOn || from == S::SwitchedOn || from == S::QuickStopActive)
            to = S::OperationEnabled;
    }
    // Disable voltage in SwitchOnDisabled gives the same state again. Entering it anew would
    // restart the countdown of a pending transition, and a master that repeats the command between
    // its reads would keep putting it off.
    if (to && *to != from)
        Enter(*to);
}

// The caller holds m_mutex.
void Zuna2Drive::Enter(Cia402State state)
{
    if (m_transitionLag == 0)
    {
        m_state = state;
        m_pending.reset();
        return;
    }
    // Replaces a transition still pending and starts the count again, so the state between the two
    // never appears in the statusword.
    m_pending = state;
    m_readsUntilPending = m_transitionLag;
}

uint16_t Zuna2Drive::ReadStatusword()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FollowFaultReaction();
    // The read that uses up the lag already shows the new state. With a lag of 2 the first read
    // counts down to 1 and gives the old state, the second reaches 0 and gives the new one; with a
    // lag of 1 the first read shows it.
    if (m_pending && --m_readsUntilPending <= 0)
    {
        m_state = *m_pending;
        m_pending.reset();
    }
    return StatuswordOf(m_state);
}

// 0x81 (reset node) and 0x82 (reset communication) act alike here: the state machine starts over,
// the boot silence begins and the axis stops. Other commands are only recorded.
void Zuna2Drive::OnNmt(uint8_t commandSpecifier)
{
    const bool reset = commandSpecifier == 0x81 || commandSpecifier == 0x82;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nmtServices.Push(commandSpecifier);
        if (reset)
        {
            m_state = Cia402State::SwitchOnDisabled;
            m_pending.reset();
            m_faultAtUs.reset();
            m_silenceLeft = m_bootSilence;
        }
    }
    m_nmtTaken.notify_all();
    if (reset)
        m_objects.Locked([this] { m_motion.Stop(World::Get().Clock().NowUs()); });
}

std::vector<uint8_t> Zuna2Drive::NmtServices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nmtServices.Items();
}

// The condition is checked under the lock before any waiting, so services that have already come
// count, and the call then returns at once. Gives false when the time runs out first.
bool Zuna2Drive::WaitNmtServices(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_nmtTaken.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_nmtServices.Total() >= count; });
}

// Takes effect with the next reset, not at once. A negative number keeps the drive silent until a
// reset under another setting.
void Zuna2Drive::SetBootSilence(int requests)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bootSilence = requests;
}

// Tells whether to leave the request unanswered, and uses up one unit of silence, so it must be
// asked once per request. With a silence of 2 two requests are dropped and the third is answered;
// a negative count is never used up.
bool Zuna2Drive::TakeSilence()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_silenceLeft < 0)
        return true;
    if (m_silenceLeft == 0)
        return false;
    --m_silenceLeft;
    return true;
}

void Zuna2Drive::SetAcceptsBitrateIndex7(bool accepts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_acceptsIndex7 = accepts;
}

void Zuna2Drive::SetAnswerDelay(uint16_t index, uint8_t subIndex, int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delays[{index, subIndex}] = milliseconds;
}

int Zuna2Drive::AnswerDelayMs(uint16_t index, uint8_t subIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_delays.find({index, subIndex});
    return it == m_delays.end() ? 0 : it->second;
}

// ---- Zuna2CanNode ---------------------------------------------------------------------------

// The SDO server's view of the drive's objects. An expedited download without size carries four
// bytes, of which a narrower object takes its own width.
class Zuna2CanNode::DictionaryServer : public DictionarySdoServer
{
public:
    using DictionarySdoServer::DictionarySdoServer;
};

std::shared_ptr<Zuna2CanNode> Zuna2CanNode::Create(Zuna2Drive& drive, uint8_t nodeId)
{
    std::shared_ptr<Zuna2CanNode> node(new Zuna2CanNode(drive, nodeId));
    // Kept for the delayed answers of SendLater. The constructor cannot set it, as no shared_ptr
    // owns the node yet.
    node->m_self = node;
    return node;
}

// m_node is given the bare pointer of m_server, so the class must declare m_server first: members
// are built in order of declaration, whatever the order of this list.
Zuna2CanNode::Zuna2CanNode(Zuna2Drive& drive, uint8_t nodeId)
    : CanNode("ZUNA2 node " + std::to_string(nodeId)), m_drive(drive), m_nodeId(nodeId),
      m_server(std::make_unique<DictionaryServer>(drive.Objects())), m_node(nodeId, m_server.get())
{
}

bool Zuna2CanNode::IsTransferOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_node.IsTransferOpen();
}

// Node 5 takes its SDO requests on 0x605, and only as full data frames of 8 bytes. Everything else
// with a standard id goes to m_node.
void Zuna2CanNode::OnReceive(const CanFrame& wire)
{
    if (wire.extended)
        return;
    const zunasim::CanFrame frame = zunasim::FromWire(wire);
    if (frame.id == 0x600u + m_nodeId && !frame.rtr && frame.dlc == 8)
    {
        OnSdoRequest(frame);
        return;
    }
    // Node id 0 addresses all nodes. The frame still goes on to m_node below, which sees the
    // command as well.
    if (frame.id == 0 && !frame.rtr && frame.dlc >= 2 &&
        (frame.data[1] == 0 || frame.data[1] == m_nodeId))
        m_drive.OnNmt(frame.data[0]);
    std::vector<zunasim::CanFrame> answers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        answers = m_node.OnFrame(frame);
    }
    for (const zunasim::CanFrame& answer : answers)
        Send(zunasim::ToWire(answer));
}

void Zuna2CanNode::OnSdoRequest(const zunasim::CanFrame& request)
{
    const uint8_t* in = request.data;
    // The top three bits hold the command: 0 is a download segment, 1 and 2 initiate a download or
    // an upload, 3 asks for an upload segment and 4 aborts. So 0x40 gives 2 and 0x23 gives 1.
    const uint8_t clientCommand = in[0] >> 5;
    const uint16_t index = static_cast<uint16_t>(in[1] | (in[2] << 8));
    const uint8_t subIndex = in[3];
    ObjectDictionary& journal = m_drive.Objects();
    if (clientCommand == 4)
    {
        const uint32_t code = ValueU32({in[4], in[5], in[6], in[7]});
        // An abort needs no answer, so it is journalled without using up the boot silence.
        journal.Note({OdJournalEntry::Kind::Abort, index, subIndex, {}, code});
    }
    else if (m_drive.TakeSilence())
    {
        return;
    }
    const bool emptySegment = clientCommand == 3 && m_drive.emptyReadSegments.load() > 0;
    std::vector<zunasim::CanFrame> answers;
    uint16_t transferIndex = 0;
    uint8_t transferSubIndex = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Segments carry no index, so the one from the initiate is kept for their journal entries.
        if (clientCommand == 1 || clientCommand == 2)
        {
            m_transferIndex = index;
            m_transferSubIndex = subIndex;
        }
        transferIndex = m_transferIndex;
        transferSubIndex = m_transferSubIndex;
        // For an empty segment the protocol node is not asked, so its transfer does not move on.
        if (!emptySegment)
            answers = m_node.OnFrame(request);
    }
    if (emptySegment)
    {
        // A segment with all seven bytes unused that does not end the transfer.
        --m_drive.emptyReadSegments;
        zunasim::CanFrame answer;
        answer.id = 0x580u + m_nodeId;
        answer.dlc = 8;
        // Echoes the toggle bit of the request: 0x60 is answered with 0x0E and 0x70 with 0x1E.
        answer.data[0] = static_cast<uint8_t>((in[0] & 0x10) | (7 << 1));
        journal.Note(
            {OdJournalEntry::Kind::ReadSegment, transferIndex, transferSubIndex, {}, 0, true});
        Send(zunasim::ToWire(answer));
        return;
    }
    if (answers.empty())
        return;
    const zunasim::CanFrame& answer = answers.front();
    const uint8_t serverCommand = answer.data[0] >> 5;
    const uint32_t abortCode =
        serverCommand == 4
            ? ValueU32({answer.data[4], answer.data[5], answer.data[6], answer.data[7]})
            : 0;
    if (clientCommand == 0)
    {
        // Bits 1 to 3 count the unused bytes and bit 0 marks the last segment: 0x0B leaves 5
        // unused, so 2 bytes are noted and no more follow. The entry is made even if the server
        // aborts, with its code.
        const size_t count = 7u - ((in[0] >> 1) & 0x07);
        journal.Note({OdJournalEntry::Kind::WriteSegment, transferIndex, transferSubIndex,
                      std::vector<uint8_t>(&in[1], &in[1 + count]), abortCode,
                      (in[0] & 0x01) == 0});
    }
    else if (clientCommand == 3 && serverCommand == 0)
    {
        const uint8_t* out = answer.data;
        const size_t count = 7u - ((out[0] >> 1) & 0x07);
        journal.Note({OdJournalEntry::Kind::ReadSegment, transferIndex, transferSubIndex,
                      std::vector<uint8_t>(&out[1], &out[1 + count]), 0, (out[0] & 0x01) == 0});
    }
    // Only an initiate names its object, so only its answer can be delayed; segments are answered
    // at once.
    const int delayMs =
        clientCommand == 1 || clientCommand == 2 ? m_drive.AnswerDelayMs(index, subIndex) : 0;
    for (const zunasim::CanFrame& frame : answers)
        SendLater(frame, delayMs);
}

void Zuna2CanNode::SendLater(const zunasim::CanFrame& frame, int delayMs)
{
    if (delayMs <= 0)
    {
        Send(zunasim::ToWire(frame));
        return;
    }
    // The timer must not keep the node alive. If the node is gone when the delay ends, the frame
    // is dropped.
    std::weak_ptr<Zuna2CanNode> self = m_self;
    World::Get().Clock().After(int64_t{delayMs} * 1000, [self, frame] {
        if (auto node = self.lock())
            node->Send(zunasim::ToWire(frame));
    });
}

// ---- Zuna2SerialV2Drive ---------------------------------------------------------------------

namespace
{
constexpr uint8_t k_Zuna2OpNmt = 0x0E;
constexpr uint8_t k_Zuna2OpReadObject = 0x10;
constexpr uint8_t k_Zuna2OpWriteObject = 0x11;
constexpr uint8_t k_Zuna2OpInitiateSegmentedRead = 0x12;
constexpr uint8_t k_Zuna2OpInitiateSegmentedWrite = 0x13;
constexpr uint8_t k_Zuna2OpSegmentRead = 0x14;
constexpr uint8_t k_Zuna2OpSegmentWrite = 0x15;
constexpr uint8_t k_Zuna2SegmentLengthMask = 0x3F;
constexpr uint8_t k_Zuna2SegmentMoreBit = 0x80;
// A reply block: the 32-bit error code, then the control byte of a segment.
constexpr size_t k_ReplyControlByte = 4;
constexpr size_t k_ReplySegmentData = 5;

// Relies on the six object op-codes lying without a gap from 0x10 to 0x15.
bool IsObjectRequest(uint8_t opCode)
{
    return opCode >= k_Zuna2OpReadObject && opCode <= k_Zuna2OpSegmentWrite;
}
} // namespace

Zuna2SerialV2Drive::Zuna2SerialV2Drive(Zuna2Drive& drive)
    : m_drive(drive), m_node(&drive.Objects())
{
}

std::optional<std::vector<uint8_t>> Zuna2SerialV2Drive::Answer(uint8_t opCode,
                                                               const std::vector<uint8_t>& request)
{
    // The drive reacts to the command first; the request then still goes to m_node, which gives
    // the reply. It uses up no boot silence.
    if (opCode == k_Zuna2OpNmt)
        m_drive.OnNmt(static_cast<uint8_t>(U16At(request, 2)));
    if (!IsObjectRequest(opCode))
        return m_node.Answer(opCode, request);
    if (m_drive.TakeSilence())
        return std::nullopt;
    if (opCode == k_Zuna2OpSegmentRead)
        return AnswerSegmentRead(request);
    if (opCode == k_Zuna2OpSegmentWrite)
        return AnswerSegmentWrite(request);
    // Index and sub-index lead every other object request.
    const uint16_t index = U16At(request, 0);
    const uint8_t subIndex = request.size() > 2 ? request[2] : 0;
    if (opCode == k_Zuna2OpInitiateSegmentedRead || opCode == k_Zuna2OpInitiateSegmentedWrite)
    {
        m_transferIndex = index;
        m_transferSubIndex = subIndex;
    }
    // This holds up the calling thread in real time, unlike the CAN node, which schedules its
    // answer on the simulated clock.
    if (const int delayMs = m_drive.AnswerDelayMs(index, subIndex))
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return m_node.Answer(opCode, request);
}

std::optional<std::vector<uint8_t>> Zuna2SerialV2Drive::AnswerSegmentRead(
    const std::vector<uint8_t>& request)
{
    ObjectDictionary& journal = m_drive.Objects();
    const uint8_t toggle = request.empty() ? 0 : request[0] & 0x40;
    if (m_drive.emptyReadSegments.load() > 0)
    {
        --m_drive.emptyReadSegments;
        journal.Note({OdJournalEntry::Kind::ReadSegment, m_transferIndex, m_transferSubIndex, {},
                      0, true});
        // Error code 0, then a control byte with length 0, the echoed toggle and the more bit:
        // 0xC0 for a request with toggle 0x40. The node is not asked, so its read position stays.
        return std::vector<uint8_t>{0, 0, 0, 0,
                                    static_cast<uint8_t>(toggle | k_Zuna2SegmentMoreBit)};
    }
    // The exchange takes the knob's value and clears it, so it spoils one segment only.
    m_node.overstateNextSegment = m_drive.overstatedReadSegment.exchange(0);
    std::optional<std::vector<uint8_t>> reply = m_node.Answer(k_Zuna2OpSegmentRead, request);
    if (reply && reply->size() > k_ReplyControlByte)
    {
        const std::vector<uint8_t>& r = *reply;
        const uint8_t control = r[k_ReplyControlByte];
        const size_t carried = r.size() - k_ReplySegmentData;
        // The control byte may claim more than the block holds when the overstating knob is set. A
        // claim of 7 in a 10-byte reply, of which 5 are data, notes 5; without the minimum the
        // copy would run past the end.
        const size_t count = std::min<size_t>(control & k_Zuna2SegmentLengthMask, carried);
        journal.Note({OdJournalEntry::Kind::ReadSegment, m_transferIndex, m_transferSubIndex,
                      std::vector<uint8_t>(r.begin() + k_ReplySegmentData,
                                           r.begin() + static_cast<std::ptrdiff_t>(
                                                           k_ReplySegmentData + count)),
                      ValueU32(r), (control & k_Zuna2SegmentMoreBit) != 0});
    }
    return reply;
}

std::optional<std::vector<uint8_t>> Zuna2SerialV2Drive::AnswerSegmentWrite(
    const std::vector<uint8_t>& request)
{
    m_node.acceptAtMost = m_drive.writeSegmentCapacity.load();
    std::optional<std::vector<uint8_t>> reply = m_node.Answer(k_Zuna2OpSegmentWrite, request);
    // A bare error code has no control byte to read or change, so such a reply goes out as it is
    // and is not journalled.
    if (!reply || reply->size() <= k_ReplyControlByte || request.empty())
        return reply;
    const uint8_t sent = request[0];
    // What the client sent, not what the node took: the journal shows the bytes on offer even when
    // the capacity knob makes the node accept fewer.
    const size_t offered = std::min<size_t>(sent & k_Zuna2SegmentLengthMask, request.size() - 1);
    m_drive.Objects().Note({OdJournalEntry::Kind::WriteSegment, m_transferIndex,
                            m_transferSubIndex,
                            std::vector<uint8_t>(request.begin() + 1,
                                                 request.begin() +
                                                     static_cast<std::ptrdiff_t>(1 + offered)),
                            ValueU32(*reply), (sent & k_Zuna2SegmentMoreBit) != 0});
    if (m_drive.overclaimedWriteSegments.load() > 0)
    {
        --m_drive.overclaimedWriteSegments;
        uint8_t& answered = (*reply)[k_ReplyControlByte];
        // Claims four bytes more than were offered, held to the six bits of the length field so
        // the flags above stay intact. With 10 offered, an answer of 0x4A becomes 0x4E; with 60
        // offered the claim stops at 63.
        const size_t claimed = std::min<size_t>(offered + 4, k_Zuna2SegmentLengthMask);
        answered = static_cast<uint8_t>((answered & ~k_Zuna2SegmentLengthMask) | claimed);
    }
    return reply;
}
} // namespace zsim
