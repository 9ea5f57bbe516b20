/*
 * Runs a drive's data recorder from dictionary hooks and the world's clock, with no timer of its
 * own, and fills a dictionary with a drive's configuration objects. A write of the control word
 * and a read of the results both call Advance first, which takes the samples that have come due.
 * TakeSample checks the triggers and fills one ring per channel. When the countdown set by Trigger
 * runs out, or the stop word comes, Finish copies the rings to the data buffer. The status object
 * holds the running and triggered bits the host sees, while m_recording and m_triggered steer the
 * sampling.
 */
#include "sim/devices/DriveRecorderAndConfigurationObjects.h"

#include <algorithm>

#include "sim/core/World.h"

namespace zsim
{
namespace
{
constexpr uint16_t k_ControlIndex = 0x2010;
constexpr uint16_t k_TriggerIndex = 0x2011;
constexpr uint16_t k_PeriodIndex = 0x2012;
constexpr uint16_t k_PrecedingIndex = 0x2013;
constexpr uint16_t k_ChannelCountIndex = 0x2014;
constexpr uint16_t k_ChannelIndexIndex = 0x2015;
constexpr uint16_t k_ChannelSubIndexIndex = 0x2016;
constexpr uint16_t k_StatusIndex = 0x2017;
constexpr uint16_t k_VectorSizeIndex = 0x2018;
constexpr uint16_t k_RecordedIndex = 0x2019;
constexpr uint16_t k_StartOffsetIndex = 0x201A;
constexpr uint16_t k_DataBufferIndex = 0x201B;
constexpr uint16_t k_StartWord = 0x0001;
constexpr uint16_t k_ForceTriggerWord = 0x0002;
constexpr uint16_t k_RunningBit = 0x0001;
constexpr uint16_t k_TriggeredBit = 0x0002;
// These are bits and can be combined: 0x0009 triggers when a move starts or when one ends.
constexpr uint16_t k_MovementTrigger = 0x0001;
constexpr uint16_t k_ErrorTrigger = 0x0002;
constexpr uint16_t k_EndOfProfileTrigger = 0x0008;
constexpr size_t k_DataBufferSize = 1024;
// Even the widest setup, four channels of two words, gets 512 / 8 = 64 samples per channel.
constexpr size_t k_BufferWords = k_DataBufferSize / 2;
constexpr uint8_t k_ChannelCount = 4;
constexpr int64_t k_PeriodUnitUs = 100;

// Missing bytes count as 0, so the single byte 0x34 gives 0x0034.
uint16_t U16(const std::vector<uint8_t>& bytes)
{
    return static_cast<uint16_t>((bytes.size() > 0 ? bytes[0] : 0) |
                                 (bytes.size() > 1 ? bytes[1] << 8 : 0));
}

int64_t NowUs()
{
    return World::Get().Clock().NowUs();
}
} // namespace

// The hooks keep `this`, so the recorder must outlive every call the dictionary can make to them.
// Start reads the channels and the period once, so a change to them waits for the next start; the
// trigger types are read at each sample until the trigger, and the preceding samples at the
// trigger itself.
DriveRecorder::DriveRecorder(ObjectDictionary& od, uint16_t stopWord, SDrive drive)
    : m_objects(od), m_stopWord(stopWord), m_drive(std::move(drive))
{
    using A = OdAccess;
    od.Add(k_ControlIndex, 0, A::ReadWrite, 2, 0, "Recorder control");
    od.Add(k_TriggerIndex, 0, A::ReadWrite, 2, 0, "Recorder trigger configuration");
    od.Add(k_PeriodIndex, 0, A::ReadWrite, 2, 1, "Recorder sampling period");
    od.Add(k_PrecedingIndex, 0, A::ReadWrite, 2, 0, "Recorder preceding samples");
    od.Add(k_ChannelCountIndex, 0, A::ReadWrite, 2, 0, "Recorder channel setting");
    for (const uint16_t index : {k_ChannelIndexIndex, k_ChannelSubIndexIndex})
    {
        od.Add(index, 0, A::ReadOnly, 1, k_ChannelCount, "Recorder channels");
        for (uint8_t channel = 1; channel <= k_ChannelCount; ++channel)
            od.Add(index, channel, A::ReadWrite, 2, 0,
                   index == k_ChannelIndexIndex ? "Recorder channel object index"
                                                : "Recorder channel object subindex");
    }
    od.Add(k_StatusIndex, 0, A::ReadOnly, 2, 0, "Recorder status");
    od.Add(k_VectorSizeIndex, 0, A::ReadOnly, 2, 512, "Recorder vector size");
    od.Add(k_RecordedIndex, 0, A::ReadOnly, 2, 0, "Recorder recorded samples");
    od.Add(k_StartOffsetIndex, 0, A::ReadOnly, 2, 0, "Recorder vector start offset");
    od.AddDomain(k_DataBufferIndex, 0, A::ReadOnly, std::vector<uint8_t>(k_DataBufferSize, 0),
                 k_DataBufferSize, "Recorder data buffer");

    od.OnWrite(k_ControlIndex, 0, [this](const OdEntry&, const std::vector<uint8_t>& v) {
        const int64_t now = NowUs();
        // Samples due before this word are taken under the old state. If the recorder stops by
        // itself here, the running bit is already clear and a start word begins a new recording.
        Advance(now);
        OnControlWord(U16(v), now);
        return 0u;
    });
    // What the host reads of the recording is as of now.
    for (const uint16_t index :
         {k_StatusIndex, k_VectorSizeIndex, k_RecordedIndex, k_StartOffsetIndex, k_DataBufferIndex})
        od.OnRead(index, 0, [this](const OdEntry& entry, std::vector<uint8_t>& value) {
            Advance(NowUs());
            // `value` was handed in before Advance, which may just have finished a recording, so
            // the object is read again.
            value = m_objects.Get(entry.index, entry.subIndex).value_or(value);
            return 0u;
        });
}

void DriveRecorder::OnControlWord(uint16_t word, int64_t nowUs)
{
    const uint16_t status = Status();
    // Only a stopped recorder starts, so a repeated start word does not wipe the rings of a
    // running one.
    if (word == k_StartWord && !(status & k_RunningBit))
        Start(nowUs);
    else if (word == k_ForceTriggerWord && (status & k_RunningBit))
    {
        SetStatus(status | k_TriggeredBit);
        // A second forced trigger must not set the countdown again, or the recording would run on
        // for longer.
        if (m_recording && !m_triggered)
            Trigger();
    }
    else if (word == m_stopWord)
    {
        SetStatus(status & ~k_RunningBit);
        if (m_recording)
            Finish();
    }
}

// Builds the channels anew from the setting objects and shares out the buffer. One 2-byte and one
// 4-byte object make 3 words a sample, so each channel gets 512 / 3 = 170 samples and two words
// stay unused.
void DriveRecorder::Start(int64_t nowUs)
{
    // Replaces the whole status, which also clears the triggered bit of the recording before.
    SetStatus(k_RunningBit);
    m_channels.clear();
    const auto count = std::min<uint64_t>(m_objects.GetUnsigned(k_ChannelCountIndex, 0).value_or(0), k_ChannelCount);
    size_t words = 0;
    for (uint8_t k = 1; k <= count; ++k)
    {
        const auto index = static_cast<uint16_t>(m_objects.GetUnsigned(k_ChannelIndexIndex, k).value_or(0));
        const auto subIndex = static_cast<uint8_t>(m_objects.GetUnsigned(k_ChannelSubIndexIndex, k).value_or(0));
        const std::optional<OdEntry> entry = m_objects.Entry(index, subIndex);
        // A sample of a wider object, or of none, takes two words, as a 32-bit one does.
        const size_t width = entry && entry->width > 0 && entry->width <= 2 ? 1 : 2;
        m_channels.push_back({index, subIndex, width, {}});
        words += width;
    }
    // The 0 of a recording without channels keeps Advance from sampling, and so TakeSample from a
    // modulo by zero.
    m_samplesPerChannel = words > 0 ? k_BufferWords / words : 0;
    for (SChannel& channel : m_channels)
        channel.ring.assign(m_samplesPerChannel * channel.words, 0);
    if (m_samplesPerChannel > 0)
        m_objects.SetUnsigned(k_VectorSizeIndex, 0, m_samplesPerChannel);
    m_taken = 0;
    m_next = 0;
    m_triggered = false;
    m_samplesLeft = 0;
    // A period of 0 counts as 1, as the loop in Advance would otherwise never get past `nowUs`. A
    // setting of 10 gives 1000 µs.
    m_periodUs = std::max<int64_t>(static_cast<int64_t>(m_objects.GetUnsigned(k_PeriodIndex, 0).value_or(1)), 1) *
                 k_PeriodUnitUs;
    m_nextSampleUs = nowUs;
    // A move already under way at the start is noted here, so the first sample does not take it
    // for one that begins.
    m_wasMoving = m_drive.moving && m_drive.moving(nowUs);
    m_recording = true;
}

// Catches up on the samples due, each at its own time and not at `nowUs`: with the next one due at
// 1000, a period of 100 and `nowUs` at 1250, it samples 1000, 1100 and 1200 and leaves 1300 as the
// next. TakeSample can end the recording, so m_recording is checked on each turn.
void DriveRecorder::Advance(int64_t nowUs)
{
    while (m_recording && m_samplesPerChannel > 0 && m_nextSampleUs <= nowUs)
    {
        TakeSample(m_nextSampleUs);
        m_nextSampleUs += m_periodUs;
    }
}

void DriveRecorder::TakeSample(int64_t timeUs)
{
    const bool moving = m_drive.moving && m_drive.moving(timeUs);
    if (!m_triggered)
    {
        const uint64_t triggers = m_objects.GetUnsigned(k_TriggerIndex, 0).value_or(0);
        // The movement triggers compare with the sample before, so a move that begins and ends
        // between two samples goes unseen. The error trigger looks at the state alone, so a fault
        // that is already there triggers at the first sample.
        if (((triggers & k_MovementTrigger) && moving && !m_wasMoving) ||
            ((triggers & k_EndOfProfileTrigger) && !moving && m_wasMoving) ||
            ((triggers & k_ErrorTrigger) && m_drive.inFault && m_drive.inFault(timeUs)))
        {
            SetStatus(Status() | k_TriggeredBit);
            // This comes before the sample is stored, so the sample at the trigger is the first
            // one of the countdown.
            Trigger();
        }
    }
    m_wasMoving = moving;
    for (SChannel& channel : m_channels)
    {
        const std::vector<uint8_t> bytes =
            m_drive.value ? m_drive.value(channel.index, channel.subIndex, timeUs) : std::vector<uint8_t>{};
        // The low word comes first: the bytes 78 56 34 12 become 0x5678 and 0x1234. Bytes an
        // object does not have are stored as 0, and those beyond the channel's words are dropped.
        for (size_t w = 0; w < channel.words; ++w)
        {
            const size_t at = 2 * w;
            channel.ring[m_next * channel.words + w] = static_cast<uint16_t>(
                (at < bytes.size() ? bytes[at] : 0) | (at + 1 < bytes.size() ? bytes[at + 1] << 8 : 0));
        }
    }
    m_next = (m_next + 1) % m_samplesPerChannel;
    ++m_taken;
    // The countdown is touched only after Trigger, which leaves at least 1 in it whenever there
    // are samples to take, so it cannot wrap below 0.
    if (m_triggered && --m_samplesLeft == 0)
    {
        SetStatus(Status() & ~k_RunningBit);
        Finish();
    }
}

// The samples that fill the ring but the preceding ones follow the trigger.
void DriveRecorder::Trigger()
{
    m_triggered = true;
    // Capped one below the ring size, so that at least one sample follows. With 170 samples per
    // channel and 50 preceding, 120 are still to be taken.
    const size_t preceding = std::min<size_t>(m_objects.GetUnsigned(k_PrecedingIndex, 0).value_or(0),
                                              m_samplesPerChannel > 0 ? m_samplesPerChannel - 1 : 0);
    m_samplesLeft = m_samplesPerChannel - preceding;
}

// Lays the rings one after another, not sample by sample. With 170 samples of a one-word and a
// two-word channel, the first takes bytes 0 to 339, the second 340 to 1019, and the last four stay
// 0.
void DriveRecorder::Finish()
{
    m_recording = false;
    // Without channels the buffer and the counts keep what they held before.
    if (m_samplesPerChannel == 0)
        return;
    std::vector<uint8_t> buffer(k_DataBufferSize, 0);
    size_t word = 0;
    for (const SChannel& channel : m_channels)
        for (const uint16_t value : channel.ring)
        {
            buffer[2 * word] = static_cast<uint8_t>(value);
            buffer[2 * word + 1] = static_cast<uint8_t>(value >> 8);
            ++word;
        }
    m_objects.Set(k_DataBufferIndex, 0, std::move(buffer));
    m_objects.SetUnsigned(k_VectorSizeIndex, 0, m_samplesPerChannel);
    m_objects.SetUnsigned(k_RecordedIndex, 0, std::min(m_taken, m_samplesPerChannel));
    // In a full ring m_next is the slot to be overwritten next, hence the oldest sample: after 200
    // samples in a ring of 170 it is 30. The offset counts samples and holds for each channel. A
    // ring that never filled starts at 0, with zeros after its recorded samples.
    m_objects.SetUnsigned(k_StartOffsetIndex, 0, m_taken >= m_samplesPerChannel ? m_next : 0);
}

uint16_t DriveRecorder::Status() const
{
    return static_cast<uint16_t>(m_objects.GetUnsigned(k_StatusIndex, 0).value_or(0));
}

void DriveRecorder::SetStatus(uint16_t status)
{
    m_objects.SetUnsigned(k_StatusIndex, 0, status);
}

// Replaces the buffer alone: vector size, recorded samples and start offset stay as they were. The
// next recording that ends with channels overwrites it.
void SetRecordedData(ObjectDictionary& od, std::vector<uint8_t> bytes)
{
    od.Set(k_DataBufferIndex, 0, std::move(bytes));
}

void AddConfigurationObjects(ObjectDictionary& od)
{
    using A = OdAccess;
    od.Add(0x60FB, 0, A::ReadOnly, 1, 5, "Position regulator");
    od.Add(0x60FB, 1, A::ReadWrite, 2, 200, "Position regulator P gain");
    od.Add(0x60FB, 2, A::ReadWrite, 2, 50, "Position regulator I gain");
    od.Add(0x60FB, 3, A::ReadWrite, 2, 300, "Position regulator D gain");
    od.Add(0x60FB, 4, A::ReadWrite, 2, 0, "Position regulator velocity feed-forward");
    od.Add(0x60FB, 5, A::ReadWrite, 2, 0, "Position regulator acceleration feed-forward");
    // Subindex 0 holds the highest subindex, not a count of entries: 0x60F9 says 5 without having
    // a 3, as 0x6410 does without a 4.
    od.Add(0x60F9, 0, A::ReadOnly, 1, 5, "Velocity regulator");
    od.Add(0x60F9, 1, A::ReadWrite, 2, 2000, "Velocity regulator P gain");
    od.Add(0x60F9, 2, A::ReadWrite, 2, 150, "Velocity regulator I gain");
    od.Add(0x60F9, 4, A::ReadWrite, 2, 0, "Velocity regulator velocity feed-forward");
    od.Add(0x60F9, 5, A::ReadWrite, 2, 0, "Velocity regulator acceleration feed-forward");
    od.Add(0x60F6, 0, A::ReadOnly, 1, 2, "Current regulator");
    od.Add(0x60F6, 1, A::ReadWrite, 2, 800, "Current regulator P gain");
    od.Add(0x60F6, 2, A::ReadWrite, 2, 120, "Current regulator I gain");

    od.Add(0x6065, 0, A::ReadWrite, 4, 2000, "Max following error");
    od.Add(0x607F, 0, A::ReadWrite, 4, 25000, "Max profile velocity");
    od.Add(0x60C5, 0, A::ReadWrite, 4, 10000, "Max acceleration");
    od.Add(0x608C, 0, A::ReadWrite, 1, 0xA4, "Velocity dimension index");
    od.Add(0x608B, 0, A::ReadWrite, 1, 0, "Velocity notation index");
    od.Add(0x20AC, 0, A::ReadWrite, 4, 0, "Current unit");

    od.Add(0x6402, 0, A::ReadWrite, 2, 10, "Motor type");
    od.Add(0x6410, 0, A::ReadOnly, 1, 5, "Motor data");
    od.Add(0x6410, 1, A::ReadWrite, 2, 5000, "Continuous current");
    od.Add(0x6410, 2, A::ReadWrite, 2, 10000, "Peak current");
    od.Add(0x6410, 3, A::ReadWrite, 1, 1, "Pole pairs");
    od.Add(0x6410, 5, A::ReadWrite, 2, 40, "Thermal time constant");

    od.Add(0x2210, 0, A::ReadOnly, 1, 4, "Position sensor");
    od.Add(0x2210, 1, A::ReadWrite, 4, 500, "Encoder resolution");
    od.Add(0x2210, 2, A::ReadWrite, 2, 1, "Position sensor type");
    od.Add(0x2210, 4, A::ReadWrite, 2, 0, "Position sensor polarity");
    od.Add(0x2211, 0, A::ReadOnly, 1, 2, "SSI absolute encoder");
    od.Add(0x2211, 1, A::ReadWrite, 2, 1000, "SSI data rate");
    od.Add(0x2211, 2, A::ReadWrite, 2, 0x0C0D, "SSI data bits");

    od.Add(0x2030, 0, A::ReadWrite, 2, 0, "Current mode setting value");
    od.Add(0x206B, 0, A::ReadWrite, 4, 0, "Velocity mode setting value");
}
} // namespace zsim
