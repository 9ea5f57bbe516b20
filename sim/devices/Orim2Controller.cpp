/*
 * Simulates a motor controller that can be reached over a CAN bus and over a serial op-code
 * protocol, and that forwards requests to further nodes behind it. One shared controller object
 * holds its own object dictionary, the pointers to remote dictionaries, the record of NMT services
 * and the settings that make answers misbehave. The CAN node and the serial front end both ask it
 * for silence first, then pass a request to a protocol node bound to the addressed dictionary.
 * Segment requests carry no address, so the request that opens a transfer must come first: it
 * leaves behind the dictionary, index and sub-index that later segments are journalled under.
 */
#include "sim/devices/Orim2Controller.h"

#include <algorithm>
#include <chrono>

#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/DeviceObjectSupport.h"
#include "sim/devices/DictionarySdoServer.h"
#include "sim/devices/ErrorHistory.h"

namespace zsim
{
namespace
{
// A remote node that does not answer: the controller's SDO client times out.
constexpr uint32_t k_RemoteSilent = SdoAbort::kTimeout;

uint32_t ReadU32(const uint8_t* pBytes)
{
    // Little-endian: 95 01 00 00 gives 0x195. The top byte is cast before the shift because a
    // uint8_t promotes to signed int, where a value from 0x80 up does not fit once shifted by 24.
    return pBytes[0] | pBytes[1] << 8 | pBytes[2] << 16 | static_cast<uint32_t>(pBytes[3]) << 24;
}

// The caller provides room for four bytes; nothing is checked here.
void WriteU32(uint8_t* pBytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        pBytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The CANopen NMT commands reset node (0x81) and reset communication (0x82). Both transports use
// this test to decide whether the controller goes quiet.
bool IsReset(uint8_t commandSpecifier)
{
    return commandSpecifier == 0x81 || commandSpecifier == 0x82;
}
} // namespace

// ---- Orim2Controller ------------------------------------------------------------------------

Orim2Controller::Orim2Controller()
{
    using A = OdAccess;
    ObjectDictionary& od = m_objects;
    od.Add(0x1000, 0, A::ReadOnly, 4, 0x00000195, "Device type");
    od.Add(0x1001, 0, A::ReadOnly, 1, 0, "Error register");
    AddErrorHistory(od, 8, {0x00006100});
    od.AddString(0x1008, 0, A::Const, "ZUNA2 P", "Device name");
    od.Add(0x1010, 1, A::ReadWrite, 4, 1, "Store all parameters");
    od.Add(0x1011, 1, A::ReadWrite, 4, 1, "Restore default parameters");
    od.Add(0x1011, 4, A::ReadWrite, 4, 1, "Restore factory parameters");
    od.Add(0x1018, 0, A::ReadOnly, 1, 4, "Identity");
    od.Add(0x1018, 1, A::ReadOnly, 4, 0x000000FB, "Vendor id");
    od.Add(0x1018, 2, A::ReadOnly, 4, 0x00030000, "Product code");
    od.Add(0x1018, 3, A::ReadOnly, 4, 0x00010003, "Revision number");
    od.Add(0x1018, 4, A::ReadOnly, 4, 0x0000ABCD, "Serial number");
    od.Add(0x2000, 0, A::ReadWrite, 1, 1, "Node id");
    od.Add(0x2001, 0, A::ReadWrite, 2, 2, "CAN bit rate index");
    od.Add(0x2002, 0, A::ReadWrite, 2, 5, "RS-232 baud rate index");
    od.Add(0x2003, 1, A::ReadOnly, 2, 0x1200, "Software version");
    od.Add(0x2003, 2, A::ReadOnly, 2, 0x7010, "Hardware version");
    od.Add(0x2003, 3, A::ReadOnly, 2, 0x0002, "Application number");
    od.Add(0x2003, 4, A::ReadOnly, 2, 0x0103, "Application version");
    od.Add(0x2003, 5, A::ReadOnly, 2, 0x0104, "Base sector version");
    od.Add(0x2005, 0, A::ReadWrite, 2, 500, "RS-232 communication time-out");
    od.Add(0x2006, 0, A::ReadWrite, 2, 500, "USB communication time-out");
    od.Add(0x2007, 0, A::ReadWrite, 2, 500, "CAN communication time-out");

    // The hooks come after the entries they belong to: OnWrite returns false for a missing entry,
    // and adding an entry again would drop its hook.
    od.OnWrite(0x1010, 1, StoreSignature(k_SaveSignature));
    od.OnWrite(0x1011, 1, StoreSignature(k_LoadSignature));
    od.OnWrite(0x1011, 4, StoreSignature(k_LoadSignature));
}

// Keeps the caller's pointer, not a copy. A second call with the same network and node replaces
// the first.
void Orim2Controller::AddRemoteNode(uint16_t networkId, uint8_t nodeId, ObjectDictionary* pObjects)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_remotes[{networkId, nodeId}] = pObjects;
}

// Ends later lookups and nothing more. The CAN node and the serial front end keep the pointer in
// their per-dictionary caches and in the last transfer they opened, so the dictionary has to
// outlive them. An unknown pair is ignored.
void Orim2Controller::RemoveRemoteNode(uint16_t networkId, uint8_t nodeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_remotes.erase({networkId, nodeId});
}

ObjectDictionary* Orim2Controller::Target(uint16_t networkId, uint8_t nodeId)
{
    // Network 0 is the controller itself, whatever node id comes with it, so this branch cannot
    // return null.
    if (networkId == 0)
        return &m_objects;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_remotes.find({networkId, nodeId});
    if (it != m_remotes.end())
        return it->second;
    // Node 0 is the device the controller serves on that network, whatever its node id: the
    // first it knows there. A search behind a controller probes so.
    if (nodeId == 0)
    {
        // The map is ordered by network, then node. With {1,5} and {2,3} known, {1,0} finds {1,5}.
        // With {2,3} alone, {1,0} lands on {2,3}, so the network has to be compared before the
        // entry is used.
        it = m_remotes.lower_bound({networkId, 0});
        if (it != m_remotes.end() && it->first.first == networkId)
            return it->second;
    }
    return nullptr;
}

void Orim2Controller::OnNmt(const NmtService& service, uint8_t ownNodeId)
{
    {
        // The service is recorded and the silence started under one lock, so a thread that sees
        // the reset in NmtServices finds the silence already in force.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nmtServices.Push(service);
        // Node 0 addresses every node. A reset meant for another network or another node is
        // recorded but does not silence this controller.
        if (service.networkId == 0 && (service.node == 0 || service.node == ownNodeId) &&
            IsReset(service.commandSpecifier))
            m_silenceLeft = m_bootSilence;
    }
    m_nmtTaken.notify_all();
}

std::vector<Orim2Controller::NmtService> Orim2Controller::NmtServices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nmtServices.Items();
}

// Compares with the ring's Total(), not with the number of items NmtServices returns. Returns at
// once when the count is already reached, and false when the time runs out first.
bool Orim2Controller::WaitNmtServices(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_nmtTaken.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_nmtServices.Total() >= count; });
}

// Changes nothing at once: the number is copied into the running count by the next reset addressed
// to this controller. StartSilence sets the running count directly.
void Orim2Controller::SetBootSilence(int requests)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bootSilence = requests;
}

void Orim2Controller::StartSilence(int requests)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silenceLeft = requests;
}

// Asks and counts in one step, so a caller must call it once per request. A count of 2 swallows
// two requests and lets the third through; a negative count swallows requests until StartSilence
// or a reset replaces it.
bool Orim2Controller::TakeSilence()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_silenceLeft < 0)
        return true;
    if (m_silenceLeft == 0)
        return false;
    --m_silenceLeft;
    return true;
}

uint32_t Orim2Controller::TakeDeclaredLength(uint32_t objectLength)
{
    // The exchange makes the false length good for one answer. With 100 set and an object of 8
    // bytes, the first upload announces 100 and the next one 8. Since a negative value means none
    // is set, 0 can be declared too.
    const int64_t declared = declaredLength.exchange(-1);
    return declared < 0 ? objectLength : static_cast<uint32_t>(declared);
}

// ---- Orim2CanNode ---------------------------------------------------------------------------

// The SDO server's view of a dictionary. An expedited download without size carries four bytes,
// of which a narrower object takes its own width.
class Orim2CanNode::DictionaryServer : public DictionarySdoServer
{
public:
    using DictionarySdoServer::DictionarySdoServer;
};

std::shared_ptr<Orim2CanNode> Orim2CanNode::Create(Orim2Controller& controller, uint8_t nodeId)
{
    return std::shared_ptr<Orim2CanNode>(new Orim2CanNode(controller, nodeId));
}

// The initialiser of m_node calls ServerOf, which fills m_servers, so m_servers has to be declared
// before m_node in the class. The controller is held by reference and must outlive the node.
Orim2CanNode::Orim2CanNode(Orim2Controller& controller, uint8_t nodeId)
    : CanNode("ZUNA2 P node " + std::to_string(nodeId)), m_controller(controller),
      m_nodeId(nodeId), m_node(nodeId, ServerOf(&controller.Objects()))
{
}

// Defined here because deleting the servers needs the complete DictionaryServer type, which is
// defined in this source file.
Orim2CanNode::~Orim2CanNode() = default;

// One server per dictionary, made on first use and kept. The map owns it, so the returned pointer
// stays valid for m_node as long as this node lives.
Orim2CanNode::DictionaryServer* Orim2CanNode::ServerOf(ObjectDictionary* pObjects)
{
    std::unique_ptr<DictionaryServer>& server = m_servers[pObjects];
    if (!server)
        server = std::make_unique<DictionaryServer>(*pObjects);
    return server.get();
}

bool Orim2CanNode::IsTransferOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_node.IsTransferOpen();
}

void Orim2CanNode::OnReceive(const CanFrame& wire)
{
    if (wire.extended)
        return;
    const zunasim::CanFrame frame = zunasim::FromWire(wire);
    // Node 5 listens for requests on 0x605 and answers on 0x585. A frame with this id but another
    // length goes the general way below.
    if (frame.id == 0x600u + m_nodeId && !frame.rtr && frame.dlc == 8)
    {
        OnSdoRequest(frame);
        return;
    }
    // On the bus the command is byte 0 and the node byte 1, the reverse of their order in
    // NmtService: 81 05 becomes {0, 5, 0x81}. The frame is still handed to m_node afterwards.
    if (frame.id == 0 && !frame.rtr && frame.dlc >= 2 &&
        (frame.data[1] == 0 || frame.data[1] == m_nodeId))
        m_controller.OnNmt({0, frame.data[1], frame.data[0]}, m_nodeId);
    std::vector<zunasim::CanFrame> answers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        answers = m_node.OnFrame(frame);
    }
    // Sent after the lock is released: m_mutex is not recursive, so a receiver calling
    // IsTransferOpen from within Send on this thread would otherwise block.
    for (const zunasim::CanFrame& answer : answers)
        Send(zunasim::ToWire(answer));
}

void Orim2CanNode::OnSdoRequest(const zunasim::CanFrame& request)
{
    const uint8_t* in = request.data;
    // The top three bits select the SDO service: 0 download segment, 1 start of a download, 2
    // start of an upload, 3 upload segment, 4 abort, 7 network indication. For example 0x40 gives
    // 2 and 0x60 gives 3.
    const uint8_t clientCommand = in[0] >> 5;
    std::vector<zunasim::CanFrame> answers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (clientCommand == 4)
        {
            // m_pTransfer is not cleared when a transfer ends, so a late abort is journalled where
            // the last transfer ran. Before the first one it goes to the controller's own
            // dictionary. An abort uses up no silence.
            ObjectDictionary* pObjects = m_pTransfer ? m_pTransfer : &m_controller.Objects();
            pObjects->Note({OdJournalEntry::Kind::Abort,
                            static_cast<uint16_t>(in[1] | in[2] << 8),
                            in[3],
                            {},
                            ReadU32(&in[4])});
        }
        else if (m_controller.TakeSilence())
        {
            // Returns before m_node sees the request, so a swallowed request does not advance an
            // open transfer.
            return;
        }
        if (clientCommand == 7)
        {
            // A network indication: the transfer that follows goes to the node it names.
            const uint16_t networkId = static_cast<uint16_t>(in[1] | in[2] << 8);
            ObjectDictionary* pTarget =
                networkId ? m_controller.Target(networkId, in[3]) : nullptr;
            // The route has to be in place before OnFrame handles the indication that names it.
            if (pTarget)
                m_node.RouteNetworkNode(networkId, in[3], ServerOf(pTarget));
            answers = m_node.OnFrame(request);
            // The target is remembered only when the indication was acknowledged with 0xE0; after
            // a refusal the next transfer goes to the controller's own dictionary.
            m_pIndicated = !answers.empty() && answers.front().data[0] == 0xE0 ? pTarget : nullptr;
        }
        else if (clientCommand == 3 && m_node.IsTransferOpen() &&
                 m_controller.emptyReadSegments.load() > 0)
        {
            // A segment with all seven bytes unused that does not end the transfer.
            --m_controller.emptyReadSegments;
            zunasim::CanFrame answer;
            answer.id = 0x580u + m_nodeId;
            answer.dlc = 8;
            // Echoes the request's toggle bit, gives 7 as the number of unused bytes and leaves
            // bit 0 clear, meaning more follows: request 0x60 is answered with 0x0E, 0x70 with
            // 0x1E.
            answer.data[0] = static_cast<uint8_t>((in[0] & 0x10) | (7 << 1));
            answers.push_back(answer);
            m_pTransfer->Note({OdJournalEntry::Kind::ReadSegment,
                               m_transferIndex,
                               m_transferSubIndex,
                               {},
                               0,
                               true});
        }
        else
        {
            if (clientCommand == 1 || clientCommand == 2)
            {
                // Set before OnFrame because Note reads it right after, and because later segments
                // name neither index nor node.
                m_pTransfer = m_pIndicated ? m_pIndicated : &m_controller.Objects();
                m_transferIndex = static_cast<uint16_t>(in[1] | in[2] << 8);
                m_transferSubIndex = in[3];
            }
            answers = m_node.OnFrame(request);
            if (!answers.empty())
                Note(request, answers.front());
            // An indication serves one transfer. An expedited access leaves nothing open, so it is
            // dropped at once; a segmented one keeps it until the last segment or an abort.
            if (!m_node.IsTransferOpen())
                m_pIndicated = nullptr;
        }
    }
    for (const zunasim::CanFrame& answer : answers)
        Send(zunasim::ToWire(answer));
}

// Journals segments, and may rewrite the answer, so it must run before the answer is sent.
// Expedited accesses are left out, as the dictionary journals whole accesses itself.
void Orim2CanNode::Note(const zunasim::CanFrame& request, zunasim::CanFrame& answer)
{
    const uint8_t* in = request.data;
    const uint8_t clientCommand = in[0] >> 5;
    const uint8_t serverCommand = answer.data[0] >> 5;
    if (clientCommand == 2 && answer.data[0] == 0x41)
    {
        // The size a segmented upload indicates.
        WriteU32(&answer.data[4], m_controller.TakeDeclaredLength(ReadU32(&answer.data[4])));
        return;
    }
    if (!m_pTransfer)
        return;
    const uint32_t abortCode = serverCommand == 4 ? ReadU32(&answer.data[4]) : 0;
    if (clientCommand == 0)
    {
        // Bits 1 to 3 count the unused bytes and bit 0 marks the last segment: a first byte of
        // 0x05 means 2 unused, so 5 data bytes and no more to come. A refused write segment is
        // noted too, with its abort code.
        const size_t count = 7u - ((in[0] >> 1) & 0x07);
        m_pTransfer->Note({OdJournalEntry::Kind::WriteSegment, m_transferIndex, m_transferSubIndex,
                           std::vector<uint8_t>(&in[1], &in[1 + count]), abortCode,
                           (in[0] & 0x01) == 0});
    }
    else if (clientCommand == 3 && serverCommand == 0)
    {
        // For an upload the data and the last bit come from the answer, not the request. An answer
        // that is an abort does not get here, so a failed read segment leaves no note.
        const uint8_t* out = answer.data;
        const size_t count = 7u - ((out[0] >> 1) & 0x07);
        m_pTransfer->Note({OdJournalEntry::Kind::ReadSegment, m_transferIndex, m_transferSubIndex,
                           std::vector<uint8_t>(&out[1], &out[1 + count]), 0,
                           (out[0] & 0x01) == 0});
    }
}

// ---- Orim2SerialV2Controller ----------------------------------------------------------------

namespace
{
constexpr uint8_t k_Orim2OpReadObject = 0x40;
constexpr uint8_t k_Orim2OpInitiateSegmentedRead = 0x41;
constexpr uint8_t k_Orim2OpSegmentRead = 0x42;
constexpr uint8_t k_Orim2OpWriteObject = 0x48;
constexpr uint8_t k_Orim2OpInitiateSegmentedWrite = 0x49;
constexpr uint8_t k_Orim2OpSegmentWrite = 0x4A;
constexpr uint8_t k_Orim2OpNmt = 0x4B;
// Network (2 bytes) and node (1) lead the requests of addressed objects.
constexpr size_t k_AddressSize = 3;
// A reply block: the 32-bit error code, then the fields of the request.
constexpr size_t k_ReplyFields = 4;
constexpr uint8_t k_Orim2SegmentToggleBit = 0x01;
// These positions are not those of a CAN segment, which has the last mark in bit 0 and the toggle
// in bit 4, so control bytes cannot be shared between the two transports.
constexpr uint8_t k_Orim2SegmentLastBit = 0x02;

std::vector<uint8_t> ErrorReply(uint32_t code, size_t zeros = 0)
{
    std::vector<uint8_t> reply(4 + zeros, 0);
    WriteU32(reply.data(), code);
    return reply;
}

// A reply too short to hold a code counts as success (0).
uint32_t ReplyCode(const std::vector<uint8_t>& reply)
{
    return reply.size() >= 4 ? ReadU32(reply.data()) : 0;
}
} // namespace

Orim2SerialV2Controller::Orim2SerialV2Controller(Orim2Controller& controller, uint8_t ownNodeId)
    : m_controller(controller), m_ownNodeId(ownNodeId)
{
}

Orim2SerialV2Controller::~Orim2SerialV2Controller() = default;

std::optional<Orim2SerialV2Controller::Target>
Orim2SerialV2Controller::TargetOf(uint16_t networkId, uint8_t nodeId)
{
    // Each dictionary gets one protocol node, kept across requests, so that the state of a
    // segmented transfer is still there when the next segment arrives.
    ObjectDictionary* pObjects = m_controller.Target(networkId, nodeId);
    if (!pObjects)
        return std::nullopt;
    std::unique_ptr<Orim2SerialV2Node>& node = m_nodes[pObjects];
    if (!node)
        node = std::make_unique<Orim2SerialV2Node>(pObjects);
    return Target{pObjects, node.get()};
}

std::optional<std::vector<uint8_t>>
Orim2SerialV2Controller::Answer(uint8_t opCode, const std::vector<uint8_t>& request)
{
    switch (opCode)
    {
    case k_Orim2OpNmt: return AnswerNmt(request);
    case k_Orim2OpReadObject:
    case k_Orim2OpInitiateSegmentedRead:
    case k_Orim2OpWriteObject:
    case k_Orim2OpInitiateSegmentedWrite: return AnswerAddressed(opCode, request);
    case k_Orim2OpSegmentRead: return AnswerSegmentRead(request);
    case k_Orim2OpSegmentWrite: return AnswerSegmentWrite(request);
    // Network 0 resolves to the controller's own dictionary, so the optional holds a value and
    // needs no check, here and in the fallbacks below.
    default: return TargetOf(0, 0)->pNode->Answer(opCode, request);
    }
}

std::optional<std::vector<uint8_t>>
Orim2SerialV2Controller::AnswerNmt(const std::vector<uint8_t>& request)
{
    if (request.size() < 4)
        return ErrorReply(k_DeviceLength);
    // The request is network (low byte first), node, command: 00 00 05 81 resets node 5 on the
    // controller's own network. NMT requests do not consult the silence count.
    const Orim2Controller::NmtService service{static_cast<uint16_t>(request[0] | request[1] << 8),
                                              request[2], request[3]};
    m_controller.OnNmt(service, m_ownNodeId);
    // The controller restarts instead of answering; a service for a network it passes on.
    if (service.networkId == 0 && IsReset(service.commandSpecifier) &&
        (service.node == 0 || service.node == m_ownNodeId))
        return std::nullopt;
    return ErrorReply(0);
}

std::optional<std::vector<uint8_t>>
Orim2SerialV2Controller::AnswerAddressed(uint8_t opCode, const std::vector<uint8_t>& request)
{
    const bool reading = opCode == k_Orim2OpReadObject || opCode == k_Orim2OpInitiateSegmentedRead;
    // Three address bytes, a two-byte index and a sub-index are the least that can be addressed.
    // Anything shorter is left to the own node to answer, and uses up no silence.
    if (request.size() < k_AddressSize + 3)
        return TargetOf(0, 0)->pNode->Answer(opCode, request);
    if (m_controller.TakeSilence())
        return std::nullopt;
    const uint16_t networkId = static_cast<uint16_t>(request[0] | request[1] << 8);
    const std::optional<Target> target = TargetOf(networkId, request[2]);
    // An unknown node looks like one that timed out. For reads four zero bytes follow the code,
    // filling the field that comes after it.
    if (!target)
        return ErrorReply(k_RemoteSilent, reading ? 4 : 0);
    // The node behind the controller sees a request for its own dictionary.
    std::vector<uint8_t> forwarded = request;
    // A request 01 00 05 41 60 00 for object 0x6041 is forwarded as 00 00 00 41 60 00. The
    // original stays intact for the index taken from it below.
    std::fill(forwarded.begin(), forwarded.begin() + k_AddressSize, 0);
    std::optional<std::vector<uint8_t>> reply = target->pNode->Answer(opCode, forwarded);
    if (!reply)
        return reply;
    const uint32_t code = ReplyCode(*reply);
    // A plain read opens a transfer when the node answers that the value needs segments, although
    // that is an error code. The two initiating requests open one on code 0, and a plain write
    // does not open any.
    const bool opened =
        (opCode == k_Orim2OpReadObject && code == k_DeviceSegmentedTransferRequired) ||
        (opCode != k_Orim2OpReadObject && opCode != k_Orim2OpWriteObject && code == 0);
    if (opened)
    {
        // Stays set after the transfer ends, until another one opens. Later segment requests
        // therefore go to this node, which decides how to answer them.
        m_transfer = target;
        m_transferIndex = static_cast<uint16_t>(request[3] | request[4] << 8);
        m_transferSubIndex = request[5];
        if (reading && reply->size() >= k_ReplyFields + 4)
            WriteU32(&(*reply)[k_ReplyFields],
                   m_controller.TakeDeclaredLength(ReadU32(&(*reply)[k_ReplyFields])));
    }
    return reply;
}

std::optional<std::vector<uint8_t>>
Orim2SerialV2Controller::AnswerSegmentRead(const std::vector<uint8_t>& request)
{
    if (m_controller.TakeSilence())
        return std::nullopt;
    if (!m_transfer || request.empty())
        return TargetOf(0, 0)->pNode->Answer(k_Orim2OpSegmentRead, request);
    ObjectDictionary& journal = *m_transfer->pObjects;
    const uint8_t toggle = request[0] & k_Orim2SegmentToggleBit;
    // Answered without asking the node, so its read position does not move and the data comes with
    // a later segment.
    if (m_controller.emptyReadSegments.load() > 0)
    {
        --m_controller.emptyReadSegments;
        journal.Note(
            {OdJournalEntry::Kind::ReadSegment, m_transferIndex, m_transferSubIndex, {}, 0, true});
        // No byte, and the toggle of the request.
        std::vector<uint8_t> reply = ErrorReply(0, 2);
        reply[k_ReplyFields + 1] = toggle;
        return reply;
    }
    std::optional<std::vector<uint8_t>> reply =
        m_transfer->pNode->Answer(k_Orim2OpSegmentRead, request);
    if (reply && reply->size() >= k_ReplyFields + 2)
    {
        const std::vector<uint8_t>& r = *reply;
        // The count byte is limited to what the reply really carries: after the four code bytes,
        // the count and the control byte, a reply of 10 bytes has 4 data bytes at most.
        const size_t count = std::min<size_t>(r[k_ReplyFields], r.size() - k_ReplyFields - 2);
        const auto data = r.begin() + static_cast<std::ptrdiff_t>(k_ReplyFields + 2);
        journal.Note({OdJournalEntry::Kind::ReadSegment, m_transferIndex, m_transferSubIndex,
                      std::vector<uint8_t>(data, data + static_cast<std::ptrdiff_t>(count)),
                      ReplyCode(r), (r[k_ReplyFields + 1] & k_Orim2SegmentLastBit) == 0});
        // Done after the journal entry, which keeps the true data. With 4 bytes read and 3 set
        // here, the count says 7 while 4 bytes follow. The exchange makes it happen once.
        if (const int more = m_controller.overstatedReadSegment.exchange(0); more > 0)
            (*reply)[k_ReplyFields] = static_cast<uint8_t>(std::min<size_t>(count + more, 255));
    }
    return reply;
}

std::optional<std::vector<uint8_t>>
Orim2SerialV2Controller::AnswerSegmentWrite(const std::vector<uint8_t>& request)
{
    if (m_controller.TakeSilence())
        return std::nullopt;
    if (!m_transfer || request.size() < 2)
        return TargetOf(0, 0)->pNode->Answer(k_Orim2OpSegmentWrite, request);
    // The size check above keeps the subtraction from wrapping. A request that claims more bytes
    // than it carries is cut to those present.
    const uint8_t offered = static_cast<uint8_t>(std::min<size_t>(request[0], request.size() - 2));
    const uint8_t control = request[1];
    const std::vector<uint8_t> segment(request.begin() + 2, request.begin() + 2 + offered);
    // A controller that takes fewer bytes than it was sent answers the count it took; the rest
    // comes again in the next segment, so this one does not end the transfer.
    const uint8_t taken =
        static_cast<uint8_t>(std::min<size_t>(offered, m_controller.writeSegmentCapacity.load()));
    std::vector<uint8_t> forwarded(2 + size_t{taken});
    forwarded[0] = taken;
    // With 20 bytes offered and a capacity of 8, the node gets 8 and a cleared last bit. Left set,
    // that bit would tell the node the transfer was over with 12 bytes still to come.
    forwarded[1] = static_cast<uint8_t>(taken < offered ? control & ~k_Orim2SegmentLastBit : control);
    std::copy_n(segment.begin(), taken, forwarded.begin() + 2);
    std::optional<std::vector<uint8_t>> reply =
        m_transfer->pNode->Answer(k_Orim2OpSegmentWrite, forwarded);
    if (!reply || reply->size() < k_ReplyFields + 2)
        return reply;
    // Notes what the client offered, not what was taken, with the client's own last bit. In the
    // case of 20 and 8, the 12 bytes sent again appear a second time in the journal.
    m_transfer->pObjects->Note({OdJournalEntry::Kind::WriteSegment, m_transferIndex,
                                m_transferSubIndex, segment, ReplyCode(*reply),
                                (control & k_Orim2SegmentLastBit) == 0});
    if (m_controller.overclaimedWriteSegments.load() > 0)
    {
        // Used up one per reply: an offered segment of 20 bytes is then acknowledged as 24. The
        // journal entry above is not affected.
        --m_controller.overclaimedWriteSegments;
        (*reply)[k_ReplyFields] = static_cast<uint8_t>(std::min<size_t>(offered + 4, 255));
    }
    return reply;
}
} // namespace zsim
