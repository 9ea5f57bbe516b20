/*
 * Answers CAN frames as one CANopen node would, with a table of byte-valued objects behind it.
 * OnFrame sorts an incoming frame by identifier into NMT commands, LSS, remote requests and SDO
 * requests, and returns the answers instead of sending them. An SDO request passes through
 * OnSdoRequest, where the fault knobs and network routing apply, to ServeSdo, which reads or
 * writes a dictionary. Segmented transfers live across calls in m_transfer, m_index, m_subIndex,
 * m_toggle and m_buffer, so a segment is accepted only after its initiate request. Nothing here
 * locks, so a node's calls must not overlap.
 */
#include "sim/devices/CanOpenNode.h"

#include <algorithm>
#include <cstring>

namespace zunasim
{
namespace
{
// Fills bytes 1 to 3, low index byte first, and leaves the command byte 0 to the caller: 0x6041
// sub 0 gives 41 60 00.
void PutIndex(uint8_t* bytes, uint16_t index, uint8_t subIndex)
{
    bytes[1] = static_cast<uint8_t>(index & 0xFF);
    bytes[2] = static_cast<uint8_t>(index >> 8);
    bytes[3] = subIndex;
}

void PutU32(uint8_t* bytes, uint32_t value)
{
    for(int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Gives the low byteCount bytes, least significant first: 0x0237 in 2 bytes is 37 02. byteCount
// must be 0 to 4, because shifting a 32-bit value by 32 or more is undefined.
std::vector<uint8_t> ValueBytes(uint32_t value, int byteCount)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(byteCount));
    for(int i = 0; i < byteCount; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

// Data past 8 bytes is cut off, so the copy never runs over the frame's buffer.
CanFrame Frame(uint32_t id, std::initializer_list<uint8_t> data)
{
    CanFrame frame;
    frame.id = id;
    frame.dlc = static_cast<uint8_t>(std::min<size_t>(data.size(), 8));
    std::copy_n(data.begin(), frame.dlc, frame.data);
    return frame;
}

constexpr uint32_t k_LssMasterId = 0x7E5;
constexpr uint32_t k_LssSlaveId = 0x7E4;
} // namespace

// Replaces an entry that already exists, its access right and size rule included. For a fixed-size
// entry, the length of the value given here becomes the width that Write insists on.
void TableDictionary::Add(uint16_t index, uint8_t subIndex, Access access,
                          std::vector<uint8_t> value, bool variableSize)
{
    m_entries[{index, subIndex}] = Entry{access, std::move(value), variableSize};
}

void TableDictionary::AddUnsigned(uint16_t index, uint8_t subIndex, Access access, uint32_t value,
                                  int byteCount)
{
    Add(index, subIndex, access, ValueBytes(value, byteCount));
}

void TableDictionary::AddString(uint16_t index, uint8_t subIndex, Access access,
                                const std::string& text)
{
    Add(index, subIndex, access, std::vector<uint8_t>(text.begin(), text.end()), true);
}

// Returns 0 with a copy of the bytes, or an abort code with *pValue left as it was. An empty value
// is a success too, and ServeSdo then answers with a segmented upload.
uint32_t TableDictionary::Read(uint16_t index, uint8_t subIndex, std::vector<uint8_t>* pValue)
{
    const auto it = m_entries.find({index, subIndex});
    if(it == m_entries.end())
    {
        // The map is scanned only on a miss, to tell an unknown sub-index of a known object from
        // an object that does not exist at all.
        const bool indexKnown = std::any_of(m_entries.begin(), m_entries.end(),
                                            [&](const auto& e) { return e.first.first == index; });
        return indexKnown ? k_SdoAbort_SubIndexMissing : k_SdoAbort_ObjectMissing;
    }
    if(it->second.access == WriteOnly)
        return k_SdoAbort_WriteOnly;
    *pValue = it->second.value;
    return 0;
}

// Checks existence, then access, then length, and changes the entry only when all three pass, so a
// refused write leaves the old value.
uint32_t TableDictionary::Write(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value)
{
    const auto it = m_entries.find({index, subIndex});
    if(it == m_entries.end())
    {
        const bool indexKnown = std::any_of(m_entries.begin(), m_entries.end(),
                                            [&](const auto& e) { return e.first.first == index; });
        return indexKnown ? k_SdoAbort_SubIndexMissing : k_SdoAbort_ObjectMissing;
    }
    if(it->second.access == ReadOnly)
        return k_SdoAbort_ReadOnly;
    if(!it->second.variableSize && value.size() != it->second.value.size())
    {
        // An expedited write without size carries 4 bytes: take the object's own width of them.
        if(value.size() == 4 && it->second.value.size() < 4)
        {
            // Values are little-endian, so the leading bytes are the low ones: 06 00 00 00 written
            // to a 2-byte object stores 06 00.
            it->second.value.assign(value.begin(), value.begin() + it->second.value.size());
            return 0;
        }
        return k_SdoAbort_LengthMismatch;
    }
    it->second.value = value;
    return 0;
}

// Looks at the size alone. A missing or read-only object can pass here and is refused by Write
// after the last segment. For a 2-byte object an announced 4 is refused at once, while an
// announced 1 goes on and ends in Write's length mismatch.
uint32_t TableDictionary::DownloadSizeCode(uint16_t index, uint8_t subIndex, size_t size)
{
    const auto it = m_entries.find({index, subIndex});
    if(it == m_entries.end() || it->second.variableSize)
        return 0;
    return size > it->second.value.size() ? k_SdoAbort_LengthTooHigh : 0;
}

std::optional<std::vector<uint8_t>> TableDictionary::Peek(uint16_t index, uint8_t subIndex) const
{
    const auto it = m_entries.find({index, subIndex});
    if(it == m_entries.end())
        return std::nullopt;
    return it->second.value;
}

// The new value may have another length, which then is the width Write and DownloadSizeCode hold a
// fixed-size entry to. Returns false, and adds nothing, when the entry does not exist.
bool TableDictionary::Poke(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value)
{
    const auto it = m_entries.find({index, subIndex});
    if(it == m_entries.end())
        return false;
    it->second.value = std::move(value);
    return true;
}

// Adds to what the dictionary already holds and overwrites entries of the same index and
// sub-index.
void FillDictionary(NodeFamily family, TableDictionary* d)
{
    using A = TableDictionary;
    const char* name = family == NodeFamily::Zuna    ? "ZUNA"
                       : family == NodeFamily::Zuna2 ? "ZUNA2"
                                                     : "ZUNA2 P";
    const uint32_t deviceType = family == NodeFamily::Orim2 ? 0x00000000 : 0x00020192;
    const uint32_t productCode = family == NodeFamily::Zuna    ? 0x00010000
                                 : family == NodeFamily::Zuna2 ? 0x00020000
                                                               : 0x00030000;
    d->AddUnsigned(0x1000, 0, A::ReadOnly, deviceType, 4);
    d->AddUnsigned(0x1001, 0, A::ReadOnly, 0, 1);
    d->AddString(0x1008, 0, A::ReadOnly, std::string(name) + " simulated CANopen node");
    d->AddString(0x1009, 0, A::ReadOnly, "HW 1.0");
    d->AddString(0x100A, 0, A::ReadOnly, "FW 2.11");
    d->AddUnsigned(0x1017, 0, A::ReadWrite, 0, 2);
    // Sub-index 0 gives the highest sub-index, 4. OnLss answers its identity inquiries from
    // sub-indexes 1 to 4 and stays silent unless each is 4 bytes wide.
    d->AddUnsigned(0x1018, 0, A::ReadOnly, 4, 1);
    d->AddUnsigned(0x1018, 1, A::ReadOnly, 0x000000FB, 4);
    d->AddUnsigned(0x1018, 2, A::ReadOnly, productCode, 4);
    d->AddUnsigned(0x1018, 3, A::ReadOnly, 0x00010002, 4);
    d->AddUnsigned(0x1018, 4, A::ReadOnly, 0x12345678, 4);
    // A free buffer for segmented writes of any length.
    d->Add(0x2100, 0, A::ReadWrite, {}, true);
    d->AddUnsigned(0x2101, 0, A::WriteOnly, 0, 4);
    if(family == NodeFamily::Orim2)
    {
        // One writable byte for each possible node id, 1 to 127. This family returns before the
        // 0x60xx objects, so its nodes have no statusword and do not answer a remote request for
        // the transmit PDO.
        d->AddUnsigned(0x1F82, 0, A::ReadOnly, 127, 1);
        for(uint8_t node = 1; node <= 127; ++node)
            d->AddUnsigned(0x1F82, node, A::ReadWrite, 0, 1);
        d->AddUnsigned(0x1F82, 0x80, A::WriteOnly, 0, 1);
        return;
    }
    d->AddUnsigned(0x6040, 0, A::ReadWrite, 0, 2);
    // OnFrame sends these two bytes as the transmit PDO, here 37 02, and only while the entry is 2
    // bytes wide.
    d->AddUnsigned(0x6041, 0, A::ReadOnly, 0x0237, 2);
    d->AddUnsigned(0x6060, 0, A::ReadWrite, 1, 1);
    d->AddUnsigned(0x6061, 0, A::ReadOnly, 1, 1);
    d->AddUnsigned(0x6064, 0, A::ReadOnly, 0, 4);
    d->AddUnsigned(0x607A, 0, A::ReadWrite, 0, 4);
    d->AddUnsigned(0x6081, 0, A::ReadWrite, 1000, 4);
}

// The dictionary is kept as a plain pointer and must outlive the node. The node starts
// pre-operational without sending anything; the boot-up frame has to be fetched with BootUp.
CanOpenNode::CanOpenNode(uint8_t nodeId, SdoDictionary* pDictionary)
    : m_nodeId(nodeId), m_pDictionary(pDictionary)
{
}

CanFrame CanOpenNode::BootUp() const { return Frame(0x700u + m_nodeId, {0x00}); }

// An empty result means silence, also for frames meant for other nodes. The identifiers are built
// from the current m_nodeId, so they move when a reset takes over a new id.
std::vector<CanFrame> CanOpenNode::OnFrame(const CanFrame& frame)
{
    std::vector<CanFrame> answers;
    if(frame.id == 0 && !frame.rtr)
        return OnNmt(frame);
    if(frame.id == k_LssMasterId && !frame.rtr)
    {
        if(auto answer = OnLss(frame))
            answers.push_back(*answer);
        return answers;
    }
    if(frame.rtr)
    {
        // Guarding is answered in every NMT state, stopped included. A pre-operational node
        // answers 0x7F, then 0xFF, then 0x7F again.
        if(frame.id == 0x700u + m_nodeId)
        {
            // Node guarding: the state with a toggling bit 7.
            const uint8_t state = static_cast<uint8_t>(m_nmtState) | (m_guardToggle ? 0x80 : 0);
            m_guardToggle = !m_guardToggle;
            answers.push_back(Frame(frame.id, {state}));
        }
        else if(frame.id == 0x180u + m_nodeId && m_nmtState == NmtState::Operational)
        {
            // The first transmit PDO: the statusword.
            std::vector<uint8_t> status;
            if(m_pDictionary->Read(0x6041, 0, &status) == 0 && status.size() == 2)
                answers.push_back(Frame(frame.id, {status[0], status[1]}));
        }
        return answers;
    }
    // A stopped node serves no SDO, but still hears NMT commands, LSS and guarding, so it can be
    // started again.
    if(frame.id == 0x600u + m_nodeId && m_nmtState != NmtState::Stopped)
    {
        if(auto answer = OnSdoRequest(frame))
            answers.push_back(*answer);
    }
    return answers;
}

std::vector<CanFrame> CanOpenNode::OnNmt(const CanFrame& frame)
{
    std::vector<CanFrame> answers;
    // Byte 1 names the node addressed, and 0 addresses all of them.
    if(frame.dlc < 2 || (frame.data[1] != 0 && frame.data[1] != m_nodeId))
        return answers;
    switch(frame.data[0])
    {
    case 0x01:
        m_nmtState = NmtState::Operational;
        break;
    case 0x02:
        m_nmtState = NmtState::Stopped;
        break;
    case 0x80:
        m_nmtState = NmtState::PreOperational;
        break;
    case 0x81:
    case 0x82:
        // Both resets do the same: drop an open transfer, return to pre-operational and restart
        // the guard toggle at 0. Dictionary values stay as they are.
        m_transfer = Transfer::Idle;
        m_nmtState = NmtState::PreOperational;
        m_guardToggle = false;
        // A node id set over LSS takes effect only here. It must be taken over before BootUp is
        // built: with 5 pending, the boot-up frame goes out as 0x705.
        if(m_pendingNodeId)
        {
            m_nodeId = m_pendingNodeId;
            m_pendingNodeId = 0;
        }
        answers.push_back(BootUp());
        break;
    default:
        break;
    }
    return answers;
}

// Apart from the state switch, which is never answered, each service is served only in
// configuration state and otherwise met with silence.
std::optional<CanFrame> CanOpenNode::OnLss(const CanFrame& frame)
{
    if(frame.dlc < 1)
        return std::nullopt;
    switch(frame.data[0])
    {
    case 0x04:  // switch state global: 1 configuration, 0 waiting
        if(frame.dlc >= 2)
            m_lssConfiguration = frame.data[1] == 1;
        return std::nullopt;
    case 0x11:  // configure node id
        if(!m_lssConfiguration || frame.dlc < 2)
            return std::nullopt;
        // Byte 1 of the answer is the error code: 1 for an id outside 1 to 127, which leaves a
        // pending id unchanged, and 0 for success.
        if(frame.data[1] < 1 || frame.data[1] > 127)
            return Frame(k_LssSlaveId, {0x11, 0x01, 0, 0, 0, 0, 0, 0});
        m_pendingNodeId = frame.data[1];
        return Frame(k_LssSlaveId, {0x11, 0x00, 0, 0, 0, 0, 0, 0});
    case 0x13:  // configure bit timing
        if(!m_lssConfiguration)
            return std::nullopt;
        return Frame(k_LssSlaveId, {0x13, 0x00, 0, 0, 0, 0, 0, 0});
    case 0x17:  // store configuration
        if(!m_lssConfiguration)
            return std::nullopt;
        return Frame(k_LssSlaveId, {0x17, 0x00, 0, 0, 0, 0, 0, 0});
    case 0x5A:  // inquire vendor id, product code, revision, serial number
    case 0x5B:
    case 0x5C:
    case 0x5D: {
        if(!m_lssConfiguration)
            return std::nullopt;
        std::vector<uint8_t> value;
        // The four inquiries map onto the identity object's sub-indexes in order: 0x5A reads sub
        // 1, 0x5D reads sub 4.
        const uint8_t sub = static_cast<uint8_t>(frame.data[0] - 0x5A + 1);
        if(m_pDictionary->Read(0x1018, sub, &value) != 0 || value.size() != 4)
            return std::nullopt;
        return Frame(k_LssSlaveId, {frame.data[0], value[0], value[1], value[2], value[3], 0, 0, 0});
    }
    case 0x5E:  // inquire node id
        if(!m_lssConfiguration)
            return std::nullopt;
        // Reports the id in use, not one that still waits for a reset.
        return Frame(k_LssSlaveId, {0x5E, m_nodeId, 0, 0, 0, 0, 0, 0});
    default:
        return std::nullopt;
    }
}

// Each SDO answer leaves through here, so the index offset is applied in one place.
CanFrame CanOpenNode::SdoAnswer(const uint8_t bytes[8]) const
{
    CanFrame frame;
    frame.id = 0x580u + m_nodeId;
    frame.dlc = 8;
    std::memcpy(frame.data, bytes, 8);
    const uint8_t specifier = bytes[0] >> 5;
    // Only initiate answers (2 for upload, 3 for download) and aborts (4) carry an index in bytes
    // 1 and 2. Segment answers hold data or padding there and must stay untouched. With an offset
    // of 1, an answer for 0x6041 names 0x6042; the sum wraps at 16 bits.
    if(m_answerIndexOffset && (specifier == 2 || specifier == 3 || specifier == 4))
    {
        const uint16_t index = static_cast<uint16_t>((bytes[1] | bytes[2] << 8) + m_answerIndexOffset);
        PutIndex(frame.data, index, bytes[3]);
    }
    return frame;
}

// Ends the open transfer as well as building the frame, so segments that still arrive are refused
// until a new initiate. The code goes out low byte first: 0x06020000 as 00 00 02 06.
CanFrame CanOpenNode::SdoAbort(uint16_t index, uint8_t subIndex, uint32_t code)
{
    m_transfer = Transfer::Idle;
    uint8_t bytes[8] = {0x80};
    PutIndex(bytes, index, subIndex);
    PutU32(&bytes[4], code);
    return SdoAnswer(bytes);
}

std::optional<CanFrame> CanOpenNode::OnSdoRequest(const CanFrame& request)
{
    if(m_sdoSilent || request.dlc < 8)
        return std::nullopt;
    const uint8_t* in = request.data;
    // The top three bits of byte 0 select the service: 0x40 gives 2, an upload request.
    const uint8_t specifier = in[0] >> 5;
    const uint16_t index = static_cast<uint16_t>(in[1] | in[2] << 8);
    const uint8_t subIndex = in[3];

    if(specifier == 4)  // abort from the client: the transfer ends, nothing is answered
    {
        m_transfer = Transfer::Idle;
        m_pIndicated = nullptr;
        return std::nullopt;
    }
    // Segment requests (0 and 3) carry no index, so their abort names the object of the transfer
    // instead. This stands ahead of the network indication, which is therefore aborted too.
    if(m_forcedAbort)
        return SdoAbort(specifier == 0 || specifier == 3 ? m_index : index,
                        specifier == 0 || specifier == 3 ? m_subIndex : subIndex, m_forcedAbort);
    // Returns before the idle check below. An accepted indication leaves the transfer idle, and
    // that check would forget the chosen node before its first request came.
    if(specifier == 7)
        return OnNetworkIndication(in);

    // After a network indication the transfer goes to the node it named, until it ends.
    SdoDictionary* const pTarget = m_pIndicated ? m_pIndicated : m_pDictionary;
    std::optional<CanFrame> answer = ServeSdo(in, pTarget);
    // An expedited transfer, a finished one and an aborted one all end idle, so the next request
    // goes to the node's own dictionary again. While segments are outstanding the routed target
    // stays.
    if(m_transfer == Transfer::Idle)
        m_pIndicated = nullptr;
    return answer;
}

std::optional<CanFrame> CanOpenNode::OnNetworkIndication(const uint8_t* in)
{
    const uint16_t networkId = static_cast<uint16_t>(in[1] | in[2] << 8);
    const uint8_t nodeId = in[3];
    const auto route = m_routes.find({networkId, nodeId});
    if(route == m_routes.end())
        return SdoAbort(networkId, nodeId, k_SdoAbort_CommandSpecifier);
    m_transfer = Transfer::Idle;
    // Holds for the one transfer that follows. The routed dictionary is not owned and must live as
    // long as the route.
    m_pIndicated = route->second;
    const uint8_t out[8] = {0xE0, in[1], in[2], in[3], 0, 0, 0, 0};
    return SdoAnswer(out);
}

// Handles one request against the dictionary OnSdoRequest chose. An initiate request abandons any
// transfer still open, and a segment is checked against the open transfer's direction and toggle
// before its bytes count.
std::optional<CanFrame> CanOpenNode::ServeSdo(const uint8_t* in, SdoDictionary* pDictionary)
{
    const uint8_t specifier = in[0] >> 5;
    const uint16_t index = static_cast<uint16_t>(in[1] | in[2] << 8);
    const uint8_t subIndex = in[3];
    uint8_t out[8] = {};

    switch(specifier)
    {
    case 1: {  // initiate download
        const bool expedited = in[0] & 0x02;
        const bool sizeIndicated = in[0] & 0x01;
        m_transfer = Transfer::Idle;
        if(expedited)
        {
            // n is the number of unused bytes at the end. Command 0x2B gives n = 2, so the value
            // is bytes 4 and 5; without a size indication all four bytes are taken.
            const size_t n = sizeIndicated ? (in[0] >> 2) & 0x03 : 0;
            const std::vector<uint8_t> value(&in[4], &in[8 - n]);
            if(const uint32_t code = pDictionary->Write(index, subIndex, value))
                return SdoAbort(index, subIndex, code);
        }
        else
        {
            // The top byte is widened before the shift, since 0x80 or more moved up by 24 bits
            // does not fit a signed int.
            const uint32_t size = in[4] | in[5] << 8 | in[6] << 16 | static_cast<uint32_t>(in[7]) << 24;
            // An announced size larger than the object is refused before any segment comes.
            if(sizeIndicated)
                if(const uint32_t code = pDictionary->DownloadSizeCode(index, subIndex, size))
                    return SdoAbort(index, subIndex, code);
            m_transfer = Transfer::Download;
            m_index = index;
            m_subIndex = subIndex;
            // The first segment of a transfer must come with toggle 0, and each one after it with
            // the opposite of the last.
            m_toggle = false;
            m_buffer.clear();
            m_sizeIndicated = sizeIndicated;
            m_indicatedSize = sizeIndicated ? size : 0;
        }
        out[0] = 0x60;
        PutIndex(out, index, subIndex);
        return SdoAnswer(out);
    }
    case 0: {  // download segment
        if(m_transfer != Transfer::Download)
            return SdoAbort(index, subIndex, k_SdoAbort_CommandSpecifier);
        const bool toggle = in[0] & 0x10;
        if(toggle != m_toggle)
            return SdoAbort(m_index, m_subIndex, k_SdoAbort_ToggleNotAlternated);
        // n counts the unused bytes of the seven: command 0x09 gives n = 4 and takes bytes 1 to 3
        // as the last segment. With n = 7 nothing is added.
        const size_t n = (in[0] >> 1) & 0x07;
        m_buffer.insert(m_buffer.end(), &in[1], &in[8 - n]);
        // Only the answer's toggle bit is turned by the knob. m_toggle still follows the client,
        // so the transfer itself goes on normally.
        out[0] = static_cast<uint8_t>(0x20 | (toggle != m_wrongToggle ? 0x10 : 0));
        m_toggle = !m_toggle;
        if(in[0] & 0x01)
        {
            m_transfer = Transfer::Idle;
            // The object is written once, after the last segment, and only when the total matches
            // an announced size. A transfer broken off earlier changes nothing.
            if(m_sizeIndicated && m_buffer.size() != m_indicatedSize)
                return SdoAbort(m_index, m_subIndex, k_SdoAbort_LengthMismatch);
            if(const uint32_t code = pDictionary->Write(m_index, m_subIndex, m_buffer))
                return SdoAbort(m_index, m_subIndex, code);
        }
        return SdoAnswer(out);
    }
    case 2: {  // initiate upload
        m_transfer = Transfer::Idle;
        std::vector<uint8_t> value;
        if(const uint32_t code = pDictionary->Read(index, subIndex, &value))
            return SdoAbort(index, subIndex, code);
        PutIndex(out, index, subIndex);
        if(!value.empty() && value.size() <= 4)
        {
            // One to four bytes fit in the answer itself, with the unused count in bits 2 and 3:
            // two bytes give 0x4B, four give 0x43. An empty value cannot be expressed that way and
            // goes by segments.
            out[0] = static_cast<uint8_t>(0x43 | ((4 - value.size()) << 2));
            std::copy(value.begin(), value.end(), &out[4]);
        }
        else
        {
            out[0] = m_uploadSizeIndicated ? 0x41 : 0x40;
            if(m_uploadSizeIndicated)
                PutU32(&out[4], static_cast<uint32_t>(value.size()));
            m_transfer = Transfer::Upload;
            m_index = index;
            m_subIndex = subIndex;
            m_toggle = false;
            // The value is kept as read, so a write to the object between segments does not alter
            // the upload.
            m_buffer = std::move(value);
            m_position = 0;
        }
        return SdoAnswer(out);
    }
    case 3: {  // upload segment
        if(m_transfer != Transfer::Upload)
            return SdoAbort(index, subIndex, k_SdoAbort_CommandSpecifier);
        const bool toggle = in[0] & 0x10;
        if(toggle != m_toggle)
            return SdoAbort(m_index, m_subIndex, k_SdoAbort_ToggleNotAlternated);
        // The knob can only shorten the upload, never run past the buffer.
        const size_t end = std::min(m_buffer.size(), m_uploadEndsAfter.value_or(m_buffer.size()));
        // The inner minimum keeps the subtraction from wrapping if the knob is set below
        // m_position in mid-transfer; the count is then 0 and the upload ends.
        const size_t count = std::min<size_t>(7, end - std::min(m_position, end));
        std::copy_n(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_position), count, &out[1]);
        m_position += count;
        const bool last = m_position >= end;
        // Ten bytes go as 0x00 with seven bytes, then 0x19 with three: toggle set, four unused,
        // last. An empty object is a single segment 0x0F.
        out[0] = static_cast<uint8_t>((toggle != m_wrongToggle ? 0x10 : 0) | ((7 - count) << 1) |
                                      (last ? 1 : 0));
        m_toggle = !m_toggle;
        if(last)
            m_transfer = Transfer::Idle;
        return SdoAnswer(out);
    }
    default:  // block transfers are not served by these nodes
        return SdoAbort(index, subIndex, k_SdoAbort_CommandSpecifier);
    }
}
} // namespace zunasim
