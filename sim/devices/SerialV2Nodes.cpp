/*
 * Plays the device end of two op-code sets, ZUNA2 and ORIM2, over an object dictionary. Each
 * Answer reads the request's fields in wire order through Fields, acts on the dictionary and
 * builds the answer with ReplyBlock, whose first four bytes are an error code, 0 for success.
 * Values over four bytes travel in segments: an initiating request fills m_transfer, and the
 * segment requests that follow must alternate a toggle bit starting at 0. A segmented write
 * gathers its bytes there and reaches the dictionary only with the last segment.
 */
#include "sim/devices/SerialV2Nodes.h"

#include <algorithm>

namespace zsim
{
namespace
{
// Reads the little-endian fields of a request block; a field beyond its end reads as missing.
class Fields
{
public:
    explicit Fields(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    // Like the other readers, it returns false without moving the position or touching the target
    // when too few bytes are left.
    bool U8(uint8_t* pValue)
    {
        if (Left() < 1)
            return false;
        *pValue = m_bytes[m_position++];
        return true;
    }
    bool U16(uint16_t* pValue)
    {
        if (Left() < 2)
            return false;
        *pValue = static_cast<uint16_t>(m_bytes[m_position] | (m_bytes[m_position + 1] << 8));
        m_position += 2;
        return true;
    }
    bool U32(uint32_t* pValue)
    {
        if (Left() < 4)
            return false;
        uint32_t value = 0;
        // Goes from the highest byte down, so 78 56 34 12 on the line reads as 0x12345678.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | m_bytes[m_position + i];
        *pValue = value;
        m_position += 4;
        return true;
    }
    bool Bytes(size_t count, std::vector<uint8_t>* pTarget)
    {
        if (Left() < count)
            return false;
        pTarget->assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position),
                        m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position + count));
        m_position += count;
        return true;
    }
    // Cannot wrap below zero, because the readers advance the position only after checking that
    // enough bytes are left.
    size_t Left() const { return m_bytes.size() - m_position; }

private:
    // A reference, so the request block has to outlive the reader.
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

class ReplyBlock
{
public:
    explicit ReplyBlock(uint32_t errorCode) { U32(errorCode); }
    ReplyBlock& U8(uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    ReplyBlock& U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    // Appends exactly count bytes, cutting a longer source and filling a shorter one with zeros: a
    // 2-byte value with count 4 goes out as its two bytes and two zeros.
    ReplyBlock& Bytes(const std::vector<uint8_t>& bytes, size_t count)
    {
        const size_t copied = std::min(bytes.size(), count);
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(copied));
        m_bytes.insert(m_bytes.end(), count - copied, 0);
        return *this;
    }
    ReplyBlock& Zeros(size_t count) { return Bytes({}, count); }
    // Moves the bytes out, so it has to be the last call on a block.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

std::vector<uint8_t> Error(uint32_t code) { return ReplyBlock(code).Take(); }

// Services for which both nodes stay silent instead of sending a reply.
bool IsResetService(unsigned commandSpecifier)
{
    return commandSpecifier == 0x81 || commandSpecifier == 0x82;
}

// Writes an expedited value: a fixed-width object takes as many of its four bytes as it holds.
uint32_t WriteExpedited(ObjectDictionary& objects, uint16_t index, uint8_t subIndex,
                        const std::vector<uint8_t>& value)
{
    return objects.Write(index, subIndex, value, false);
}

// The abort code of an object that is not there, 0 when it is.
uint32_t Presence(const ObjectDictionary& objects, uint16_t index, uint8_t subIndex)
{
    if (objects.Has(index, subIndex))
        return 0;
    // Tells a missing sub-index of a known object from an object that is missing altogether.
    return objects.HasObject(index) ? SdoAbort::kNoSubIndex : SdoAbort::kNoObject;
}
// The start of a segmented write of length bytes: the entry must be there and hold as many.
uint32_t DownloadStart(const ObjectDictionary& objects, uint16_t index, uint8_t subIndex,
                       uint32_t length)
{
    // Presence is checked first, so the size is judged only for an entry that exists.
    if (const uint32_t code = Presence(objects, index, subIndex))
        return code;
    return objects.DownloadSizeCode(index, subIndex, length);
}
} // namespace

// ---- ZUNA2 ----------------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> Zuna2SerialV2Node::Answer(uint8_t opCode,
                                                              const std::vector<uint8_t>& request)
{
    // One reader serves the whole request, so the order of the reads in each case is the field
    // layout on the wire and must not be changed.
    Fields in(request);
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint8_t node = 0;
    switch (opCode)
    {
    case 0x0E: // NMT
    {
        uint16_t nodeIdentifier = 0;
        uint16_t commandSpecifier = 0;
        if (!in.U16(&nodeIdentifier) || !in.U16(&commandSpecifier))
            return Error(k_DeviceLength);
        // Logged before the reset check, so that services left unanswered appear in the list as
        // well.
        nmtServices.emplace_back(nodeIdentifier, commandSpecifier);
        if (IsResetService(commandSpecifier))
            return std::nullopt; // the drive restarts instead of answering
        return Error(0);
    }

    case 0x10: // ReadObject
    {
        if (!in.U16(&index) || !in.U8(&subIndex) || !in.U8(&node))
            return Error(k_DeviceLength);
        std::vector<uint8_t> value;
        // The four zeros keep a failed read as long as a successful one: error code plus four
        // value bytes.
        if (const uint32_t code = Select(m_pObjects, node)->Read(index, subIndex, value))
            return ReplyBlock(code).Zeros(4).Take();
        // Only the size is reported and no transfer is opened; the host has to send op-code 0x12
        // before it can read segments. The ORIM2 node differs here.
        if (value.size() > 4)
            return ReplyBlock(k_DeviceSegmentedTransferRequired)
                .U32(static_cast<uint32_t>(value.size()))
                .Take();
        return ReplyBlock(0).Bytes(value, 4).Take();
    }

    case 0x11: // WriteObject
    {
        std::vector<uint8_t> value;
        if (!in.U16(&index) || !in.U8(&subIndex) || !in.U8(&node) || !in.Bytes(4, &value))
            return Error(k_DeviceLength);
        return Error(WriteExpedited(*Select(m_pObjects, node), index, subIndex, value));
    }

    case 0x12: // InitiateSegmentedRead
    {
        if (!in.U16(&index) || !in.U8(&subIndex) || !in.U8(&node))
            return Error(k_DeviceLength);
        std::vector<uint8_t> value;
        if (const uint32_t code = Select(m_pObjects, node)->Read(index, subIndex, value))
            return Error(code);
        // Holds a copy of the whole value, so later changes to the object do not show in segments
        // still to be read. It also replaces a transfer that was still open.
        m_transfer = {true, true, node, index, subIndex, std::move(value), 0, 0, 0};
        return Error(0);
    }

    case 0x13: // InitiateSegmentedWrite
    {
        uint32_t length = 0;
        if (!in.U16(&index) || !in.U8(&subIndex) || !in.U8(&node) || !in.U32(&length))
            return Error(k_DeviceLength);
        // A refused start returns before m_transfer is assigned, so an earlier transfer stays as
        // it was.
        if (const uint32_t code = DownloadStart(*Select(m_pObjects, node), index, subIndex, length))
            return Error(code);
        // The announced length is kept until the last segment, where the bytes received are
        // compared with it.
        m_transfer = {true, false, node, index, subIndex, {}, 0, length, 0};
        return Error(0);
    }

    case 0x14: // SegmentRead
    {
        uint8_t controlByte = 0;
        if (!in.U8(&controlByte))
            return ReplyBlock(k_DeviceLength).U8(0).Take();
        if (!m_transfer.open || !m_transfer.reading)
            return ReplyBlock(k_DeviceNoMoreSegments).U8(0).Take();
        // The toggle is bit 6 of the control byte: 0x40 gives 1, 0x00 gives 0.
        const int toggle = (controlByte >> 6) & 1;
        if (toggle != m_transfer.expectedToggle)
        {
            // A wrong toggle ends the transfer, so the host has to initiate it again; repeating
            // the segment does not help.
            m_transfer.open = false;
            return ReplyBlock(k_DeviceToggleError).U8(0).Take();
        }
        m_transfer.expectedToggle ^= 1;
        // One-shot: exchange reads and clears the flag in one step. The segment carries no data
        // but has bit 7 set for more to come, and the position stays put, so the next request,
        // with the other toggle, gets the bytes that were due now.
        if (emptyNextSegment.exchange(false))
            return ReplyBlock(0).U8(static_cast<uint8_t>((toggle << 6) | 0x80)).Take();
        const size_t left = m_transfer.data.size() - m_transfer.position;
        const size_t count = std::min(left, k_MaxSegment);
        const bool more = left > count;
        // The surplus goes only into the length bits of the control byte; the data sent stays at
        // count bytes. The length shares that byte with the toggle at bit 6, so k_MaxSegment must
        // not exceed 63. A last segment of 10 bytes with toggle 1 and no surplus gives 0x4A.
        const size_t announced = std::min(count + overstateNextSegment.exchange(0), k_MaxSegment);
        std::vector<uint8_t> segment(
            m_transfer.data.begin() + static_cast<std::ptrdiff_t>(m_transfer.position),
            m_transfer.data.begin() + static_cast<std::ptrdiff_t>(m_transfer.position + count));
        m_transfer.position += count;
        // An empty value also ends here: its first segment has count 0 and bit 7 clear.
        if (!more)
            m_transfer.open = false;
        return ReplyBlock(0)
            .U8(static_cast<uint8_t>(announced | (toggle << 6) | (more ? 0x80 : 0)))
            .Bytes(segment, count)
            .Take();
    }

    case 0x15: // SegmentWrite
    {
        uint8_t controlByte = 0;
        if (!in.U8(&controlByte))
            return ReplyBlock(k_DeviceLength).U8(0).U8(0).Take();
        if (!m_transfer.open || m_transfer.reading)
            return ReplyBlock(k_DeviceNoMoreSegments).U8(0).U8(0).Take();
        const int toggle = (controlByte >> 6) & 1;
        std::vector<uint8_t> segment;
        if (toggle != m_transfer.expectedToggle)
        {
            m_transfer.open = false;
            return ReplyBlock(k_DeviceToggleError).U8(0).U8(0).Take();
        }
        // The line pads a block of odd size with one byte.
        if (!in.Bytes(controlByte & 0x3F, &segment) || in.Left() > 1)
        {
            m_transfer.open = false;
            return ReplyBlock(k_DeviceLength).U8(0).U8(0).Take();
        }
        // A drive that takes fewer bytes than sent answers the count it took; the rest comes
        // again in front of the next segment.
        const size_t taken = std::min(segment.size(), acceptAtMost.load());
        // False when bytes were left over; the transfer then stays open even if this segment was
        // marked as the last.
        const bool complete = taken == segment.size();
        segment.resize(taken);
        // Reports the count taken and keeps the top two bits: of 20 bytes sent as 0x14 with 12
        // taken, the answer is 0x0C.
        controlByte = static_cast<uint8_t>((controlByte & 0xC0) | taken);
        m_transfer.data.insert(m_transfer.data.end(), segment.begin(), segment.end());
        // Flips after a partly taken segment too, so the repeated rest has to come with the other
        // toggle.
        m_transfer.expectedToggle ^= 1;
        uint32_t code = 0;
        // A clear bit 7 marks the last segment.
        if (complete && (controlByte & 0x80) == 0)
        {
            m_transfer.open = false;
            // The object is written once, in full, and only if the total equals the announced
            // length. With 10 bytes announced and 8 received, the dictionary is left untouched and
            // a length error goes back.
            code = m_transfer.data.size() == m_transfer.announced
                       ? Select(m_pObjects, m_transfer.node)->Write(m_transfer.index, m_transfer.subIndex, m_transfer.data)
                       : k_DeviceLength;
        }
        return ReplyBlock(code).U8(controlByte).U8(0).Take();
    }

    case 0x20: // SendCANFrame
        // Only the block size is checked; the frame's content is not looked at.
        return Error(request.size() >= 12 ? 0 : k_DeviceLength);

    case 0x21: // RequestCANFrame
    {
        uint16_t cobId = 0;
        uint16_t length = 0;
        if (!in.U16(&cobId) || !in.U16(&length))
            return Error(k_DeviceLength);
        // The reply data is capped at 8 bytes: a requested length of 20 gives 4 bytes of error
        // code and 8 zeros.
        return ReplyBlock(0).Zeros(std::min<uint16_t>(length, 8)).Take();
    }

    case 0x30: // SendLSSFrame
        return Error(request.size() >= 8 ? 0 : k_DeviceLength);

    case 0x31: // ReadLSSFrame
        return ReplyBlock(0).Zeros(8).Take();

    default:
        return Error(k_DeviceIllegalCommand);
    }
}

// ---- ORIM2 ----------------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> Orim2SerialV2Node::Answer(uint8_t opCode,
                                                              const std::vector<uint8_t>& request)
{
    Fields in(request);
    uint16_t networkId = 0;
    uint8_t node = 0;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    // Reads the common address prefix into the locals above. It moves the shared reader, so call
    // it once per request and before any further field. The network id is read only to get past
    // it.
    auto address = [&] {
        return in.U16(&networkId) && in.U8(&node) && in.U16(&index) && in.U8(&subIndex);
    };
    switch (opCode)
    {
    case 0x4B: // NMT
    {
        // Node and command are one byte each here, against two each in the ZUNA2 request.
        uint8_t nodeIdentifier = 0;
        uint8_t commandSpecifier = 0;
        if (!in.U16(&networkId) || !in.U8(&nodeIdentifier) || !in.U8(&commandSpecifier))
            return Error(k_DeviceLength);
        nmtServices.emplace_back(nodeIdentifier, commandSpecifier);
        if (IsResetService(commandSpecifier))
            return std::nullopt;
        return Error(0);
    }

    case 0x40: // ReadObject
    {
        if (!address())
            return ReplyBlock(k_DeviceLength).Zeros(4).Take();
        std::vector<uint8_t> value;
        if (const uint32_t code = Select(m_pObjects, node)->Read(index, subIndex, value))
            return ReplyBlock(code).Zeros(4).Take();
        if (value.size() > 4)
        {
            // The host goes on with segment reads at once.
            const uint32_t length = static_cast<uint32_t>(value.size());
            // This request opens the transfer itself, with no separate initiation. The length was
            // taken beforehand because the move gives up the contents of value.
            m_transfer = {true, true, node, index, subIndex, std::move(value), 0, 0, 0};
            return ReplyBlock(k_DeviceSegmentedTransferRequired).U32(length).Take();
        }
        return ReplyBlock(0).Bytes(value, 4).Take();
    }

    case 0x48: // WriteObject
    {
        std::vector<uint8_t> value;
        if (!address() || !in.Bytes(4, &value))
            return Error(k_DeviceLength);
        return Error(WriteExpedited(*Select(m_pObjects, node), index, subIndex, value));
    }

    case 0x41: // InitiateSegmentedRead
    {
        if (!address())
            return ReplyBlock(k_DeviceLength).U32(0).Take();
        std::vector<uint8_t> value;
        if (const uint32_t code = Select(m_pObjects, node)->Read(index, subIndex, value))
            return ReplyBlock(code).U32(0).Take();
        const uint32_t length = static_cast<uint32_t>(value.size());
        m_transfer = {true, true, node, index, subIndex, std::move(value), 0, 0, 0};
        // The reply tells the total length, which the ZUNA2 counterpart leaves out.
        return ReplyBlock(0).U32(length).Take();
    }

    case 0x49: // InitiateSegmentedWrite
    {
        uint32_t length = 0;
        if (!address() || !in.U32(&length))
            return Error(k_DeviceLength);
        if (const uint32_t code = DownloadStart(*Select(m_pObjects, node), index, subIndex, length))
            return Error(code);
        m_transfer = {true, false, node, index, subIndex, {}, 0, length, 0};
        return Error(0);
    }

    case 0x42: // SegmentRead
    {
        uint8_t controlByte = 0;
        if (!in.U8(&controlByte))
            return ReplyBlock(k_DeviceLength).U8(0).U8(0).Take();
        if (!m_transfer.open || !m_transfer.reading)
            return ReplyBlock(k_DeviceNoMoreSegments).U8(0).U8(0).Take();
        // Here the toggle is bit 0, and the length has a byte of its own.
        const int toggle = controlByte & 0x01;
        if (toggle != m_transfer.expectedToggle)
        {
            m_transfer.open = false;
            return ReplyBlock(k_DeviceToggleError).U8(0).U8(0).Take();
        }
        const size_t left = m_transfer.data.size() - m_transfer.position;
        const size_t count = std::min(left, k_MaxSegment);
        // True for an empty value as well, which goes out as one segment of count 0 marked as the
        // last.
        const bool last = left == count;
        std::vector<uint8_t> segment(
            m_transfer.data.begin() + static_cast<std::ptrdiff_t>(m_transfer.position),
            m_transfer.data.begin() + static_cast<std::ptrdiff_t>(m_transfer.position + count));
        m_transfer.position += count;
        m_transfer.expectedToggle ^= 1;
        if (last)
            m_transfer.open = false;
        // Bit 1 marks the last segment, the opposite sense of the ZUNA2 bit for more to come. A
        // last segment of 5 bytes with toggle 1 starts with 5 and 3 after the error code.
        return ReplyBlock(0)
            .U8(static_cast<uint8_t>(count))
            .U8(static_cast<uint8_t>(toggle | (last ? 0x02 : 0)))
            .Bytes(segment, count)
            .Take();
    }

    case 0x4A: // SegmentWrite
    {
        uint8_t length = 0;
        uint8_t controlByte = 0;
        std::vector<uint8_t> segment;
        // One byte may be left over as padding: with length 5 the fields take 7 bytes and the line
        // brings 8. This check precedes the one for an open transfer, so a malformed block closes
        // a running read too.
        if (!in.U8(&length) || !in.U8(&controlByte) || !in.Bytes(length, &segment) ||
            in.Left() > 1)
        {
            m_transfer.open = false;
            return ReplyBlock(k_DeviceLength).U8(0).U8(0).Take();
        }
        if (!m_transfer.open || m_transfer.reading)
            return ReplyBlock(k_DeviceNoMoreSegments).U8(0).U8(0).Take();
        const int toggle = controlByte & 0x01;
        if (toggle != m_transfer.expectedToggle)
        {
            m_transfer.open = false;
            return ReplyBlock(k_DeviceToggleError).U8(0).U8(0).Take();
        }
        m_transfer.data.insert(m_transfer.data.end(), segment.begin(), segment.end());
        m_transfer.expectedToggle ^= 1;
        uint32_t code = 0;
        // Until this bit arrives the segments only pile up in m_transfer.data, and the dictionary
        // does not change.
        if (controlByte & 0x02)
        {
            m_transfer.open = false;
            code = m_transfer.data.size() == m_transfer.announced
                       ? Select(m_pObjects, m_transfer.node)->Write(m_transfer.index, m_transfer.subIndex, m_transfer.data)
                       : k_DeviceLength;
        }
        // Returns the segment's length and toggle, also when the final write failed; the error
        // code alone tells the outcome.
        return ReplyBlock(code).U8(length).U8(static_cast<uint8_t>(toggle)).Take();
    }

    case 0x50: // SendCANFrame
        return Error(request.size() >= 14 ? 0 : k_DeviceLength);

    case 0x51: // RequestCANFrame
    {
        uint16_t cobId = 0;
        uint16_t length = 0;
        if (!in.U16(&networkId) || !in.U16(&cobId) || !in.U16(&length))
            return Error(k_DeviceLength);
        return ReplyBlock(0).Zeros(std::min<uint16_t>(length, 8)).Take();
    }

    case 0x54: // SendLSSFrame
        return Error(request.size() >= 10 ? 0 : k_DeviceLength);

    case 0x55: // ReadLSSFrame
        return ReplyBlock(0).Zeros(8).Take();

    case 0x80: // OpcsHistGetRange
    {
        uint16_t count = 0;
        std::vector<uint8_t> ids;
        // Each id takes two bytes, so a count of 3 needs 6 more. The ids are read only to check
        // that they are there; the answer is the size of the whole history whichever are asked
        // for.
        if (!in.U16(&count) || !in.Bytes(2u * count, &ids))
            return ReplyBlock(k_DeviceLength).U32(0).Take();
        return ReplyBlock(0).U32(static_cast<uint32_t>(history.size())).Take();
    }

    case 0x81: // OpcsHistGetRangeResult
    {
        uint32_t offset = 0;
        uint16_t size = 0;
        uint8_t done = 0;
        // The last byte must be present but does not affect the reply.
        if (!in.U32(&offset) || !in.U16(&size) || !in.U8(&done))
            return Error(k_DeviceLength);
        std::vector<uint8_t> range;
        // The check keeps the start iterator inside the history; an offset at or past the end
        // gives an empty range with code 0. The end is capped: with 100 bytes of history, offset
        // 96 and size 10 return 4 bytes.
        if (offset < history.size())
            range.assign(history.begin() + offset,
                         history.begin() + std::min<size_t>(history.size(), offset + size));
        return ReplyBlock(0).Bytes(range, range.size()).Take();
    }

    default:
        return Error(k_DeviceIllegalCommand);
    }
}
} // namespace zsim
