/*
 * Fills a drive's object dictionary with identity and recorder objects, and lets a serial line
 * serve requests on that dictionary. Received bytes go through OnBytes to the node, which calls
 * OnServed for a served request while the same mutex is held. OnServed notes segments in the
 * dictionary's journal and word transfers in a list that OdTransfers hands out. Later parts of a
 * transfer carry no object address, so the index and subindex of its opening request are kept
 * between calls, and requests must be seen in order.
 */
#include "sim/devices/ZunaDrive.h"

#include <algorithm>

#include "sim/devices/DeviceObjectSupport.h"

namespace zsim
{
namespace
{
constexpr uint16_t k_RecorderControl = 0x2010;
constexpr uint16_t k_RecorderStatus = 0x2017;

// Low word first: the words 0x5678 and 0x1234 give 0x12345678.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t position)
{
    return static_cast<uint32_t>(U16At(bytes, position)) |
           (static_cast<uint32_t>(U16At(bytes, position + 2)) << 16);
}

// The bytes from `from`, at most `count` of them.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    // Also keeps the subtraction below from wrapping round.
    if (from >= bytes.size())
        return {};
    // The count comes from a message and may promise more than is there: with 6 bytes, from 4 and
    // count 10, min(10, 2) gives end 6. Taking the minimum before adding also keeps a huge count
    // from overflowing.
    const size_t end = from + std::min(count, bytes.size() - from);
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// The bytes run from 0x80 to 0xFF, each value once, so a byte tells its own offset: offset 5 holds
// 0x85.
std::vector<uint8_t> RecordedData()
{
    std::vector<uint8_t> data(128);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0x80 + i);
    return data;
}
} // namespace

ZunaDrive::ZunaDrive()
{
    using A = OdAccess;
    ObjectDictionary& od = Objects();
    od.Add(0x1000, 0, A::ReadOnly, 4, 0x00010192, "Device type");
    od.AddString(0x1008, 0, A::Const, "ZUNA 70/10", "Device name");
    od.Add(0x1018, 1, A::ReadOnly, 4, 0x000000FB, "Vendor id");
    od.Add(0x1018, 2, A::ReadOnly, 4, 0x00010000, "Product code");
    od.Add(0x1018, 3, A::ReadOnly, 4, 0x00020001, "Revision number");
    od.Add(0x1018, 4, A::ReadOnly, 4, 0x00C0FFEE, "Serial number");
    od.Add(0x2003, 1, A::ReadOnly, 2, 0x1140, "Software version");
    od.Add(0x2003, 2, A::ReadOnly, 2, 0x3010, "Hardware version");
    od.Add(0x2003, 3, A::ReadOnly, 2, 0x0003, "Application number");
    od.Add(0x2003, 4, A::ReadOnly, 2, 0x0104, "Application version");
    od.Add(0x2003, 5, A::ReadOnly, 2, 0x0100, "Base sector version");
    od.Add(0x2004, 0, A::ReadOnly, 8, 0x1122334455667788, "Serial number");

    od.Add(k_RecorderControl, 0, A::ReadWrite, 2, 0, "Recorder control");
    od.Add(0x2011, 0, A::ReadWrite, 2, 0, "Recorder trigger configuration");
    od.Add(0x2012, 0, A::ReadWrite, 2, 1, "Recorder sampling period");
    od.Add(0x2013, 0, A::ReadWrite, 2, 0, "Recorder preceding samples");
    od.Add(0x2014, 0, A::ReadWrite, 2, 0, "Recorder channel setting");
    for (uint8_t channel = 1; channel <= 4; ++channel)
    {
        od.Add(0x2015, channel, A::ReadWrite, 2, 0, "Recorder channel index");
        od.Add(0x2016, channel, A::ReadWrite, 2, 0, "Recorder channel subindex");
    }
    od.Add(k_RecorderStatus, 0, A::ReadOnly, 2, 0, "Recorder status");
    od.Add(0x2018, 0, A::ReadOnly, 2, 64, "Recorder vector size");
    od.Add(0x2019, 0, A::ReadOnly, 2, 0, "Recorder recorded samples");
    od.Add(0x201A, 0, A::ReadOnly, 2, 0, "Recorder vector start offset");
    od.AddDomain(0x201B, 0, A::ReadOnly, RecordedData(), 1 << 16, "Recorder data buffer");

    // The control word starts (1) and stops (0) the recorder and forces its trigger (2); a
    // stopped recorder keeps its samples.
    od.OnWrite(k_RecorderControl, 0, [this](const OdEntry&, const std::vector<uint8_t>& value) {
        const uint16_t control = U16At(value, 0);
        ObjectDictionary& objects = Objects();
        const uint64_t status = objects.GetUnsigned(k_RecorderStatus, 0).value_or(0);
        // A start replaces the whole status, so a trigger left from the last run is gone. A stop
        // keeps that flag alone, and a forced trigger adds it to whatever is set.
        if (control == 0x0001)
            objects.SetUnsigned(k_RecorderStatus, 0, k_RecorderRunning);
        else if (control == 0x0000)
            objects.SetUnsigned(k_RecorderStatus, 0, status & k_RecorderTriggered);
        else if (control & 0x0002)
            objects.SetUnsigned(k_RecorderStatus, 0, status | k_RecorderTriggered);
        // The sample count changes with a trigger alone; the start and stop values leave it as it
        // was.
        if (control & 0x0002)
            objects.SetUnsigned(0x2019, 0, 32);
        return 0u;
    });
}

// ---- ZunaSerialV1Drive ----------------------------------------------------------------------

namespace
{
constexpr uint8_t k_ZunaOpNmt = 0x0E;
constexpr uint8_t k_ZunaOpReadOd = 0x0A;
constexpr uint8_t k_ZunaOpReadOdNext = 0x0B;
constexpr uint8_t k_ZunaOpWriteOd = 0x0C;
constexpr uint8_t k_ZunaOpWriteOdNext = 0x0D;
constexpr uint8_t k_ZunaOpInitiateSegmentedRead = 0x12;
constexpr uint8_t k_ZunaOpInitiateSegmentedWrite = 0x13;
constexpr uint8_t k_ZunaOpSegmentRead = 0x14;
constexpr uint8_t k_ZunaOpSegmentWrite = 0x15;
constexpr uint8_t k_ZunaSegmentLengthMask = 0x3F;
constexpr uint8_t k_ZunaSegmentMoreBit = 0x80;
// The first generation's word reply: error code, segmented flag, word count, data.
constexpr size_t k_WordReplyData = 6;
} // namespace

ZunaSerialV1Drive::ZunaSerialV1Drive(ZunaDrive& drive)
    : m_drive(drive), m_objects(drive.Objects()), m_node(&m_objects)
{
    // Both callbacks hold this object's address, so it must stay where it was built for as long as
    // the node can call them.
    m_node.isSilent = [this](uint8_t) { return m_drive.Machine().TakeSilence(); };
    m_node.onServed = [this](const std::vector<uint8_t>& request, uint8_t opCode,
                             const std::vector<uint8_t>& reply) {
        OnServed(request, opCode, reply);
    };
}

void ZunaSerialV1Drive::OnBytes(const uint8_t* data, size_t size, ByteSink& out)
{
    std::vector<uint8_t> answer;
    {
        // The lock spans the whole Feed, OnServed included. The mutex is not recursive, so nothing
        // called from there may take it again, as OdTransfers would.
        std::lock_guard<std::mutex> lock(m_mutex);
        answer = m_node.Feed(data, size);
    }
    // Sent after the lock is released, so a sink that calls back into this object does not
    // deadlock.
    if (!answer.empty())
        out.Answer(answer);
}

void ZunaSerialV1Drive::RefuseTransfer(std::optional<ZunaTransfer> transfer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each call replaces the earlier refusal rather than adding to it; without a transfer kind,
    // everything is served again.
    m_node.refusedServices.clear();
    if (!transfer)
        return;
    // Both ends are included: 0x10 to 0x15 takes in the segmented services, 0x0A to 0x0D the word
    // services. 0x0E lies outside both, so network commands still get through.
    const uint8_t first = *transfer == ZunaTransfer::Object ? 0x10 : 0x0A;
    const uint8_t last = *transfer == ZunaTransfer::Object ? 0x15 : 0x0D;
    for (uint8_t opCode = first; opCode <= last; ++opCode)
        m_node.refusedServices.insert(opCode);
}

std::vector<OdTransferEntry> ZunaSerialV1Drive::OdTransfers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy made under the lock, which the caller can read while the line's thread goes on
    // appending.
    return m_odTransfers;
}

void ZunaSerialV1Drive::ClearOdTransfers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The remembered index and subindex stay, so the rest of a transfer under way is still listed
    // under its object.
    m_odTransfers.clear();
}

// Runs under the node's lock, on the line's thread, before the answer goes out.
void ZunaSerialV1Drive::OnServed(const std::vector<uint8_t>& request, uint8_t opCode,
                                 const std::vector<uint8_t>& reply)
{
    ObjectDictionary& journal = m_drive.Objects();
    switch (opCode)
    {
    case k_ZunaOpNmt:
        m_drive.Machine().OnNmt(static_cast<uint8_t>(U16At(request, 2)));
        break;
    case k_ZunaOpInitiateSegmentedRead:
    case k_ZunaOpInitiateSegmentedWrite:
        // Nothing is noted yet; the address waits here for the segments that follow.
        m_transferIndex = U16At(request, 0);
        m_transferSubIndex = request.size() > 2 ? request[2] : 0;
        break;
    case k_ZunaOpSegmentWrite:
    {
        // The low six bits are the length, the top bit says that more follows: 0x85 means five
        // bytes and another segment to come. The data is in the request, the result code in the
        // reply.
        const uint8_t sent = request.empty() ? 0 : request[0];
        journal.Note({OdJournalEntry::Kind::WriteSegment, m_transferIndex, m_transferSubIndex,
                      Slice(request, 1, sent & k_ZunaSegmentLengthMask), U32At(reply, 0),
                      (sent & k_ZunaSegmentMoreBit) != 0});
        break;
    }
    case k_ZunaOpSegmentRead:
    {
        // Here the data comes back in the reply: four bytes of result code, the control byte at 4,
        // the segment from 5.
        const uint8_t answered = reply.size() > 4 ? reply[4] : 0;
        journal.Note({OdJournalEntry::Kind::ReadSegment, m_transferIndex, m_transferSubIndex,
                      Slice(reply, 5, answered & k_ZunaSegmentLengthMask), U32At(reply, 0),
                      (answered & k_ZunaSegmentMoreBit) != 0});
        break;
    }
    case k_ZunaOpReadOd:
    case k_ZunaOpWriteOd:
        m_transferIndex = U16At(request, 2);
        m_transferSubIndex = static_cast<uint8_t>(U16At(request, 4));
        // The first part has just set the address; a following part joins here and uses what is
        // remembered.
        [[fallthrough]];
    case k_ZunaOpReadOdNext:
    case k_ZunaOpWriteOdNext:
    {
        OdTransferEntry entry;
        entry.opCode = opCode;
        entry.index = m_transferIndex;
        entry.subIndex = m_transferSubIndex;
        entry.more = U16At(reply, 2) != 0;
        if (opCode == k_ZunaOpWriteOd || opCode == k_ZunaOpWriteOdNext)
        {
            // An opening write has its word count at byte 8, behind the address and the total; a
            // following one starts with it. The data comes two bytes later, so a count of 3 in an
            // opening write takes bytes 10 to 15.
            const size_t wordsAt = opCode == k_ZunaOpWriteOd ? 8 : 0;
            if (opCode == k_ZunaOpWriteOd)
                entry.totalWords = U16At(request, 6);
            entry.words = Slice(request, wordsAt + 2, 2u * U16At(request, wordsAt));
        }
        else
        {
            // The count is in words, the slice in bytes: a count of 4 takes 8 bytes from offset 6.
            entry.words = Slice(reply, k_WordReplyData, 2u * U16At(reply, 4));
        }
        m_odTransfers.push_back(std::move(entry));
        break;
    }
    default:
        break;
    }
}
} // namespace zsim
