// The recorder configuration: its timing arithmetic and texts, and its transfer to and from a
// simulated ZUNA2 drive, checked against the bytes that reached the drive's recorder objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecorderWorld.h"
#include "core/LayerParameter.h"
#include "parameters/ObjectEntry.h"
#include "platform/MessageService.h"
#include "recorder/RecorderConfiguration.h"

namespace RecorderConfigurationTestLocal
{
namespace
{

namespace
{
using Bytes = std::vector<BYTE>;
using Kind = zsim::OdJournalEntry::Kind;

// One journal entry cut down to what the tests compare. The defaulted comparison covers the four
// fields, so two lists are equal when the accesses, their data and their order agree.
struct SAccess
{
    bool write;
    WORD index;
    BYTE subIndex;
    Bytes bytes; // written bytes; empty for reads
    bool operator==(const SAccess&) const = default;
};

// GoogleTest finds this by its name in the namespace of the type and uses it for failure messages.
// Bytes are cast to int, since otherwise they would be printed as characters, and the stream,
// which is shared, is set back to decimal at the end.
void PrintTo(const SAccess& a, std::ostream* pOut)
{
    *pOut << (a.write ? "W " : "R ") << std::hex << "0x" << a.index << ":" << int(a.subIndex) << " [";
    for (BYTE b : a.bytes)
        *pOut << " " << int(b);
    *pOut << " ]" << std::dec;
}

// A 16-bit write as the expedited transfer carries it: four data bytes.
SAccess W(WORD index, BYTE subIndex, WORD value)
{
    // The low byte goes first: 0x6064 becomes 64 60 00 00 in hex. The two trailing zeros are part
    // of the comparison.
    return {true, index, subIndex, {BYTE(value & 0xFF), BYTE(value >> 8), 0, 0}};
}
SAccess R(WORD index, BYTE subIndex = 0) { return {false, index, subIndex, {}}; }

// Reduces the drive's journal to its reads and writes, in order. The bytes of reads are dropped,
// so expected lists need not repeat the values the drive returned. An access that the drive
// refused is in the journal too, which the tests of failing transfers rely on.
std::vector<SAccess> Accesses(const zsim::ObjectDictionary& objects)
{
    std::vector<SAccess> accesses;
    for (const zsim::OdJournalEntry& entry : objects.Journal())
        if (entry.kind == Kind::Write || entry.kind == Kind::Read)
        {
            const bool write = entry.kind == Kind::Write;
            accesses.push_back(
                {write, entry.index, entry.subIndex, write ? Bytes(entry.bytes.begin(), entry.bytes.end()) : Bytes{}});
        }
    return accesses;
}

TEST(RecorderTimeText, FormatsAndParsesMicroseconds)
{
    // The text uses the largest unit that divides the time exactly: 1001000 is no whole number of
    // seconds, so it becomes 1001 milliSeconds, and 1500 stays in microseconds. One takes the
    // singular. Zero divides by every unit but is written in microseconds.
    const struct
    {
        DWORD value;
        const char* text;
    } formats[] = {
        {100, "100 microSeconds"},   {1, "1 microSecond"},       {1500, "1500 microSeconds"},
        {1000, "1 milliSecond"},     {10000, "10 milliSeconds"}, {1000000, "1 second"},
        {3000000, "3 seconds"},      {2000000, "2 seconds"},     {0, "0 microSeconds"},
        {1001000, "1001 milliSeconds"},
    };
    for (const auto& c : formats)
        EXPECT_EQ(CRecorderConfiguration::FormatTime(c.value), c.text) << c.value;

    // Reads a number and multiplies it by the unit that follows. An unknown unit leaves the number
    // as it is, so "1 Second" is 1 and not 1000000, while a missing unit or a missing number gives
    // 0.
    const struct
    {
        const char* text;
        DWORD value;
    } parses[] = {
        {"250 microSeconds", 250}, {"1 Second", 1},          {"2 seconds", 2000000}, {"5 milliSeconds", 5000},
        {"1 second", 1000000},     {"7", 0},                 {"x seconds", 0},       {"42 parsecs", 42},
        {"3 MilliSeconds", 3}, // case-sensitive: no unit matches
    };
    for (const auto& c : parses)
        EXPECT_EQ(CRecorderConfiguration::ParseTime(c.text), c.value) << c.text;
}

TEST(RecorderConfiguration, DefaultsAndChoiceTexts)
{
    CRecorderConfiguration configuration;
    // The period in microseconds is still 0 although the units already stand at 100; the two agree
    // only after the timing has been computed.
    EXPECT_EQ(configuration.GetSamplingPeriodText(), "0 microSeconds");
    EXPECT_EQ(configuration.GetSamplingPeriodUnits(), 100);
    EXPECT_EQ(configuration.GetSamplesPerChannel(), 512);
    // The old entry must be gone afterwards: the list is replaced, not extended.
    std::vector<std::string> texts{"stale"};
    configuration.GetTotalTimeTexts(texts);
    // The entries checked here fit nine steps per decade: 10 to 90 ms take positions 0 to 8, 100
    // ms is at 9, and three decades with the final 10 seconds make 28.
    ASSERT_EQ(texts.size(), 28u);
    EXPECT_EQ(texts.front(), "10 milliSeconds");
    EXPECT_EQ(texts[9], "100 milliSeconds");
    EXPECT_EQ(texts.back(), "10 seconds");
    configuration.GetSamplingPeriodTexts(texts);
    ASSERT_EQ(texts.size(), 28u);
    EXPECT_EQ(texts.front(), "100 microSeconds");
    EXPECT_EQ(texts.back(), "100 milliSeconds");
    configuration.GetDataTypeNames(texts);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], "Unknown");
    EXPECT_EQ(texts[7], "32-Bit Floating Point");
    // Channels have positions 0 to 3. Outside them the pointer is null and the size is 0, so a
    // caller has to test the pointer before using it.
    EXPECT_EQ(configuration.GetChannel(4), nullptr);
    EXPECT_EQ(configuration.GetChannel(-1), nullptr);
    EXPECT_EQ(configuration.GetChannelSizeInWords(4), 0u);
}

TEST(RecorderConfiguration, TriggerSettersTakeTheLowestBitAndKeepTheOthers)
{
    CRecorderConfiguration configuration;
    // 3 has its lowest bit set and counts as on. The error trigger is 0x02 and the end-of-profile
    // trigger 0x08, together 0x0A; the other bit of the 3 must not spill into the word.
    configuration.SetErrorTrigger(3);
    configuration.SetEndOfProfileTrigger(1);
    EXPECT_EQ(configuration.GetTriggerWord(), 0x0A);
    configuration.SetErrorTrigger(2); // lowest bit 0: cleared
    EXPECT_EQ(configuration.GetTriggerWord(), 0x08);
    EXPECT_TRUE(configuration.IsEndOfProfileTrigger());
    EXPECT_FALSE(configuration.IsMovementTrigger());
}

TEST(RecorderChannel, RecorderTypeWidthAndDisplayName)
{
    // The recorder has its own type codes. An 8-bit type shares the code of the 16-bit type with
    // the same sign and takes a whole word. Code 11 marks the types without a code of their own;
    // width is a separate matter, for a 64-bit integer has code 11 and still measures four words.
    const struct
    {
        INT32 dataType;
        WORD code;
        DWORD words;
    } cases[] = {
        {CObjectEntry::DT_INTEGER8, 2, 1},   {CObjectEntry::DT_INTEGER16, 2, 1},  {CObjectEntry::DT_INTEGER32, 4, 2},
        {CObjectEntry::DT_UNSIGNED32, 3, 2}, {CObjectEntry::DT_REAL32, 5, 2},     {CObjectEntry::DT_UNSIGNED8, 1, 1},
        {CObjectEntry::DT_UNSIGNED16, 1, 1}, {CObjectEntry::DT_BOOLEAN, 11, 0},   {CObjectEntry::DT_INTEGER64, 11, 4},
        {CObjectEntry::DT_UNKNOWN, 11, 0},   {CObjectEntry::DT_VISIBLE_STRING, 11, 0},
    };
    for (const auto& c : cases)
    {
        CRecorderChannel channel;
        channel.SetDataType(c.dataType);
        EXPECT_EQ(channel.GetRecorderDataType(), c.code) << c.dataType;
        EXPECT_EQ(channel.GetSizeInWords(), c.words) << c.dataType;
    }
    CRecorderChannel channel;
    channel.SetObjectIndex(0x6064);
    // Index and subindex stand in for the name until one is set.
    EXPECT_EQ(channel.GetDisplayName(), "0x6064-00");
    channel.SetName("Position");
    EXPECT_EQ(channel.GetDisplayName(), "Position");
    channel.SetActive(TRUE);
    channel.SetRightScale();
    // The argument is the position, counted from 0, and the name counts from 1, so position 1
    // becomes "Variable 2". Index, activity and scale side go back to their defaults as well.
    channel.Reset(1);
    EXPECT_EQ(channel.GetDisplayName(), "Variable 2");
    EXPECT_EQ(channel.GetObjectIndex(), 0);
    EXPECT_FALSE(channel.IsActive());
    EXPECT_TRUE(channel.IsOnLeftScale());
}

TEST(RecorderConfiguration, RecomputeTimingSharesTheBufferAmongActiveChannels)
{
    // The 512 words are divided by the summed width of the active channels and rounded down: 512 /
    // (2 + 1) is 170 and 512 / (2 + 2) is 128. A sum of zero must not be divided by; it yields the
    // full 512.
    const struct
    {
        INT32 first;
        INT32 second;
        WORD samples;
    } cases[] = {
        {CObjectEntry::DT_INTEGER32, CObjectEntry::DT_INTEGER16, 170},
        {CObjectEntry::DT_INTEGER32, CObjectEntry::DT_REAL32, 128},
        {CObjectEntry::DT_UNKNOWN, CObjectEntry::DT_UNKNOWN, 512}, // no width: the whole buffer
    };
    for (const auto& c : cases)
    {
        CRecorderConfiguration configuration;
        // Activated first, because a channel that is not active takes no share of the buffer.
        for (int k = 0; k < 2; ++k)
            configuration.GetChannel(k)->SetActive(TRUE);
        configuration.SetChannelDataType(0, c.first);
        configuration.SetChannelDataType(1, c.second);
        EXPECT_TRUE(configuration.RecomputeTiming());
        EXPECT_EQ(configuration.GetSamplesPerChannel(), c.samples);
        EXPECT_EQ(configuration.GetNbOfSamples(), c.samples);
        EXPECT_EQ(configuration.GetSamplingPeriod(), 10000u); // 100 units of 100 µs
        // With 170 samples this comes to 1,700,000 microseconds.
        EXPECT_EQ(configuration.GetTotalTime(), 10000u * c.samples);
    }
}

TEST(RecorderConfiguration, TotalTimeModeRoundsThePeriodUpToTheTimeBase)
{
    CRecorderConfiguration configuration;
    for (int k = 0; k < 2; ++k)
        configuration.GetChannel(k)->SetActive(TRUE);
    configuration.SetChannelDataType(0, CObjectEntry::DT_INTEGER32);
    // In this mode the total time is given and the period follows from it; without it the period
    // is given and the total follows.
    configuration.SetTotalTimeMode(TRUE);
    configuration.SetTotalTimeText("1 second");
    configuration.SetChannelDataTypeByName(1, "Unsigned 32-Bit Integer"); // recomputes: 128 per channel
    EXPECT_EQ(configuration.GetSamplesPerChannel(), 128);
    // 1,000,000 / 128 is 7812 after truncation, which is not a multiple of the 100 microsecond
    // time base.
    EXPECT_EQ(configuration.GetSamplingPeriod(), 7900u); // 7812 µs rounded up
    EXPECT_EQ(configuration.GetSamplingPeriodUnits(), 79);
    // The longer period fits fewer samples into the requested second: 1,000,000 / 7900 is 126
    // after truncation. The text therefore shows both numbers.
    EXPECT_EQ(configuration.GetNbOfSamples(), 126);
    EXPECT_EQ(configuration.GetNbOfSamplesText(), "126 of 128");

    // Shorter than one time base per sample: one time base.
    configuration.SetTotalTimeText("100 microSeconds");
    // 100 / 128 would be 0, and a period of 0 could not be used as a divisor for the number of
    // samples.
    EXPECT_EQ(configuration.GetSamplingPeriod(), 100u);
    EXPECT_EQ(configuration.GetNbOfSamples(), 1);

    // Setting the period turns the computation round: the total becomes 2000 times 128, and since
    // every sample fits, the text is a single number.
    configuration.SetSamplingPeriodText("2 milliSeconds");
    EXPECT_EQ(configuration.GetSamplingPeriodUnits(), 20);
    EXPECT_EQ(configuration.GetTotalTime(), 2000u * 128);
    EXPECT_EQ(configuration.GetNbOfSamplesText(), "128");
    configuration.SetPrecedingSamples(1000); // at most the samples per channel
    EXPECT_EQ(configuration.GetPrecedingSamples(), 128);
    EXPECT_FLOAT_EQ(configuration.GetPrecedingRatio(), 1.0f);
    configuration.SetPrecedingRatio(0.25f);
    // A quarter of 128 is 32 samples, and 32 times 2000 microseconds gives the 64 milliSeconds
    // below.
    EXPECT_EQ(configuration.GetPrecedingSamplesText(), "32");
    EXPECT_EQ(configuration.GetPrecedingTimeText(), "64 milliSeconds");
}

TEST(RecorderConfiguration, CheckChannelTypesNamesTheFirstUntypedActiveChannel)
{
    std::vector<std::string> messages;
    // Collects the texts and answers IDOK in place of a real message box. The handler refers to
    // the local list, so the previous one has to be put back before this test returns. The checks
    // in between are EXPECTs, which do not leave the function early.
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const std::string& text, const std::string&, UINT) {
        messages.push_back(text);
        return IDOK;
    });
    CRecorderConfiguration configuration;
    // With no active channel the check fails silently; a caller cannot count on the user having
    // been told.
    EXPECT_FALSE(configuration.CheckChannelTypes()); // none active: no message
    EXPECT_TRUE(messages.empty());
    configuration.GetChannel(0)->SetActive(TRUE);
    configuration.SetChannelDataType(0, CObjectEntry::DT_INTEGER16);
    EXPECT_TRUE(configuration.CheckChannelTypes());
    configuration.GetChannel(2)->SetActive(TRUE);
    EXPECT_FALSE(configuration.CheckChannelTypes());
    // Position 2 is shown as channel 3. Comparing the complete list also proves that the earlier
    // calls added no message.
    EXPECT_EQ(messages, std::vector<std::string>{"Channel 3 the type is missing!"});
    SetMessageBoxHandler(previous);
}

// Ties a configuration to the simulated drive, whose journal then shows the accesses a transfer
// made.
class RecorderTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(world.Handle(), nullptr);
        configuration.SetDeviceModel(&world.Model());
        CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
        const BYTE nodeId = rectest::CRecorderWorld::k_NodeId;
        set.AddParameter("NodeId", &nodeId, 1, 0);
        CLayerParameterStack stack;
        stack.PushLayerParameterSet(set);
        // Handle and node id together tell the configuration which drive to address.
        configuration.SetDeviceAndStack(world.Handle(), stack);
    }

    // Declared before the configuration and so destroyed after it, which keeps the handle valid
    // for as long as the configuration exists.
    rectest::CRecorderWorld world;
    CRecorderConfiguration configuration;
};

TEST_F(RecorderTransferTest, WriteSendsEveryRecorderObjectInOrder)
{
    // 500 microseconds are 5 units of the 100 microsecond time base, and the drive receives the
    // units.
    configuration.SetSamplingPeriodText("500 microSeconds"); // 5 units
    configuration.SetPrecedingSamples(12);
    configuration.SetMovementTrigger(1);
    configuration.SetDigitalInputTrigger(1);
    configuration.SetChannelIndex(0, 0x6064);
    configuration.SetChannelIndex(1, 0x6078);
    configuration.SetChannelSubIndex(1, 0x02);
    configuration.GetChannel(0)->SetActive(TRUE);
    configuration.GetChannel(1)->SetActive(TRUE);
    ASSERT_TRUE(configuration.TransferConfiguration(TRUE)) << std::hex << configuration.GetLastError();
    // The order is part of the check: timing, trigger, the objects of the channels, the number of
    // active channels and, last, 0x2010. Channels 3 and 4 were given no object and are sent as
    // zeros, which overwrites whatever the drive held there.
    const std::vector<SAccess> expected = {
        W(0x2012, 0, 5),      W(0x2013, 0, 12),     W(0x2011, 0, 0x05),   W(0x2015, 1, 0x6064), W(0x2016, 1, 0),
        W(0x2015, 2, 0x6078), W(0x2016, 2, 2),      W(0x2015, 3, 0),      W(0x2016, 3, 0),      W(0x2015, 4, 0),
        W(0x2016, 4, 0),      W(0x2014, 0, 2),      W(0x2010, 0, 1),
    };
    EXPECT_EQ(Accesses(world.Objects()), expected);
    EXPECT_EQ(configuration.GetLastError(), 0u);
}

TEST_F(RecorderTransferTest, ReadTakesTimingChannelsAndActiveCount)
{
    zsim::ObjectDictionary& od = world.Objects();
    od.SetUnsigned(0x2012, 0, 10);
    // More than the 512 samples a channel has, so the read must cap it; the ratio then comes out
    // as 1.
    od.SetUnsigned(0x2013, 0, 600);
    od.SetUnsigned(0x2011, 0, 0x06);
    od.SetUnsigned(0x2015, 1, 0x6064);
    od.SetUnsigned(0x2015, 2, 0x6078);
    od.SetUnsigned(0x2016, 2, 1);
    od.SetUnsigned(0x2014, 0, 2);
    // Channel 1 records the same object as before and keeps what the host knows of it; channel
    // 2 recorded another one.
    configuration.SetChannelIndex(0, 0x6064);
    configuration.GetChannel(0)->SetName("Position actual");
    configuration.SetChannelDataType(0, CObjectEntry::DT_INTEGER32);
    configuration.SetChannelIndex(1, 0x6077);
    configuration.SetChannelDataType(1, CObjectEntry::DT_INTEGER16);

    ASSERT_TRUE(configuration.TransferConfiguration(FALSE)) << std::hex << configuration.GetLastError();
    // The drive's 10 units are turned into 1000 microseconds, and the total time is computed again
    // from them.
    EXPECT_EQ(configuration.GetSamplingPeriod(), 1000u);
    EXPECT_EQ(configuration.GetTotalTime(), 512u * 1000u);
    EXPECT_EQ(configuration.GetPrecedingSamples(), 512);
    EXPECT_FLOAT_EQ(configuration.GetPrecedingRatio(), 1.0f);
    EXPECT_EQ(configuration.GetNbOfSamplesText(), "512");
    EXPECT_EQ(configuration.GetTriggerWord(), 0x06);

    const CRecorderChannel& first = *configuration.GetChannel(0);
    EXPECT_EQ(first.GetDisplayName(), "Position actual");
    EXPECT_EQ(first.GetRecorderDataType(), 4);
    const CRecorderChannel& second = *configuration.GetChannel(1);
    // The drive reports 0x6078 where the host had 0x6077. The old name and type described the
    // other object, so the channel gets its default name and no type.
    EXPECT_EQ(second.GetDisplayName(), "Variable 2");
    EXPECT_EQ(second.GetObjectIndex(), 0x6078);
    EXPECT_EQ(second.GetObjectSubIndex(), 1);
    EXPECT_FALSE(second.IsTyped());
    // The drive reports a number of channels, not which ones: 2 makes the first two active and
    // leaves the third inactive.
    EXPECT_TRUE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
    EXPECT_FALSE(configuration.GetChannel(2)->IsActive());

    // The trigger word 0x2011 is read once for itself and again before the objects of each
    // channel. The number of active channels comes last.
    std::vector<SAccess> expected = {R(0x2012), R(0x2013), R(0x2018), R(0x2011)};
    for (BYTE k = 1; k <= 4; ++k)
        for (const SAccess& a : {R(0x2011), R(0x2015, k), R(0x2016, k)})
            expected.push_back(a);
    expected.push_back(R(0x2014));
    EXPECT_EQ(Accesses(world.Objects()), expected);
}

TEST_F(RecorderTransferTest, ATransferStopsAtTheFirstFailingAccess)
{
    world.Objects().FailNext(0x2013, 0, 0x06010000);
    EXPECT_FALSE(configuration.TransferConfiguration(TRUE));
    EXPECT_NE(configuration.GetLastError(), 0u);
    // 100 is the default number of period units. The refused write to 0x2013 is the last entry, so
    // neither the trigger nor any channel was sent after it.
    EXPECT_EQ(Accesses(world.Objects()), (std::vector<SAccess>{W(0x2012, 0, 100), W(0x2013, 0, 0)}));

    // Without this the writes above would stay in the list that is checked for the read.
    world.Objects().ClearJournal();
    world.Objects().FailNext(0x2015, 3, 0x06020000);
    EXPECT_FALSE(configuration.TransferConfiguration(FALSE));
    const std::vector<SAccess> accesses = Accesses(world.Objects());
    // A fatal check, because back() on an empty vector is undefined.
    ASSERT_FALSE(accesses.empty());
    EXPECT_EQ(accesses.back(), R(0x2015, 3)); // nothing after the failed read of channel 3's object
}

// The trigger word read before each channel's objects: a channel whose read fails is emptied,
// and the transfer goes on with the next one.
TEST_F(RecorderTransferTest, AChannelWhoseTriggerReadFailsIsResetAndTheReadGoesOn)
{
    zsim::ObjectDictionary& od = world.Objects();
    od.SetUnsigned(0x2015, 1, 0x6064);
    od.SetUnsigned(0x2015, 2, 0x6078);
    od.SetUnsigned(0x2015, 3, 0x6079);
    od.SetUnsigned(0x2014, 0, 3);
    // The host already knows this very object by name. Had the read succeeded, "Current" would
    // have been kept, so the default name further down can come only from the reset.
    configuration.SetChannelIndex(1, 0x6078);
    configuration.GetChannel(1)->SetName("Current");
    // The third read of 0x2011: the one before channel 2's objects.
    int reads = 0;
    // A non-zero return is the abort code that makes the read fail; 0 lets it pass. Read one
    // belongs to the trigger word itself, read two to channel 1 and read three to channel 2.
    od.OnRead(0x2011, 0, [&reads](const zsim::OdEntry&, std::vector<uint8_t>&) {
        return ++reads == 3 ? 0x06010000u : 0u;
    });

    // The transfer still reports success, so the return value does not tell the caller that a
    // channel was emptied.
    ASSERT_TRUE(configuration.TransferConfiguration(FALSE)) << std::hex << configuration.GetLastError();
    EXPECT_EQ(configuration.GetChannel(0)->GetObjectIndex(), 0x6064);
    const CRecorderChannel& second = *configuration.GetChannel(1);
    EXPECT_EQ(second.GetObjectIndex(), 0);
    EXPECT_EQ(second.GetDisplayName(), "Variable 2");
    EXPECT_EQ(configuration.GetChannel(2)->GetObjectIndex(), 0x6079);

    std::vector<SAccess> expected = {R(0x2012), R(0x2013), R(0x2018), R(0x2011)};
    for (BYTE k = 1; k <= 4; ++k)
    {
        expected.push_back(R(0x2011));
        // After the failed trigger read, channel 2's index and subindex are not asked for.
        if (k == 2)
            continue;
        expected.push_back(R(0x2015, k));
        expected.push_back(R(0x2016, k));
    }
    expected.push_back(R(0x2014));
    EXPECT_EQ(Accesses(world.Objects()), expected);
}

TEST_F(RecorderTransferTest, WithoutDeviceModelOrBufferNothingIsSent)
{
    WORD value = 0;
    // Device and model are in place here, so it is the missing destination that is refused, before
    // anything reaches the drive.
    EXPECT_FALSE(configuration.ReadObject(0x2012, 0, nullptr, 2));
    // Never given a model or a device, so both calls on it must fail.
    CRecorderConfiguration detached;
    EXPECT_FALSE(detached.ReadObject(0x2012, 0, &value, 2));
    EXPECT_FALSE(detached.TransferConfiguration(TRUE));
    EXPECT_TRUE(Accesses(world.Objects()).empty());
}

TEST(RecorderConfiguration, CopyTakesEverythingButTheActiveFlags)
{
    CRecorderConfiguration source;
    source.SetSamplingPeriodText("3 milliSeconds");
    source.SetErrorTrigger(1);
    source.SetAcquisitionMode(1);
    source.SetChannelIndex(1, 0x6064);
    source.GetChannel(1)->SetName("Position");
    source.GetChannel(1)->SetRightScale();
    source.GetChannel(1)->SetActive(TRUE);
    CRecorderConfiguration copy;
    // An active flag on the receiving side, beside the one in the source, shows that assignment
    // clears both instead of keeping or copying them.
    copy.GetChannel(0)->SetActive(TRUE);
    copy = source;
    // 3000 microseconds in units of 100.
    EXPECT_EQ(copy.GetSamplingPeriodUnits(), 30);
    EXPECT_EQ(copy.GetSamplingPeriodText(), "3 milliSeconds");
    EXPECT_TRUE(copy.IsErrorTrigger());
    EXPECT_EQ(copy.GetAcquisitionMode(), 1);
    EXPECT_EQ(copy.GetChannel(1)->GetDisplayName(), "Position");
    EXPECT_FALSE(copy.GetChannel(1)->IsOnLeftScale());
    for (int k = 0; k < CRecorderConfiguration::k_ChannelCount; ++k)
        EXPECT_FALSE(copy.GetChannel(k)->IsActive()) << k;
    // The channels are copied as objects of their own, so a later change to one configuration does
    // not reach the other.
    EXPECT_NE(copy.GetChannel(1), source.GetChannel(1));
}
} // namespace

}  // namespace
}  // namespace RecorderConfigurationTestLocal
