/*
 * Keeps the sampling times, the sample counts and the channels' share of the recorder buffer
 * consistent with one another, and moves them to and from the device. A change of type, total time
 * or period enters through a setter, and the dependent values are derived from
 * m_samplesPerChannel, m_timeBase and m_precedingRatio. Each device access becomes one get or set
 * command run by the device model, so SetDeviceModel and SetDeviceAndStack have to come before a
 * transfer. Changing a channel's active flag recomputes nothing by itself; RecomputeTiming has to
 * follow.
 */
#include "recorder/RecorderConfiguration.h"

#include <algorithm>

#include "commands/CommandIds.h"
#include "model/ObjectCommands.h"
#include "commands/Command_VCS_CanOpen.h"
#include "core/DataConversion.h"
#include "core/LayerParameter.h"
#include "parameters/ObjectEntry.h"
#include "platform/MessageService.h"
#include "platform/StringFormat.h"
#include "recorder/RecorderObjects.h"

namespace
{
using CommandIds::Vcs::k_GetObject;
using CommandIds::Vcs::k_SetObject;


// The constructor copies these into each configuration, and GetDataTypeNames hands them out in
// this order.
const char* const k_DataTypeNames[] = {
    "Unknown",
    "Signed 8-Bit Integer",
    "Unsigned 8-Bit Integer",
    "Signed 16-Bit Integer",
    "Unsigned 16-Bit Integer",
    "Signed 32-Bit Integer",
    "Unsigned 32-Bit Integer",
    "32-Bit Floating Point",
};

// 1, 2 ... 9 times each decade from first to last (inclusive), then last * 10.
std::vector<DWORD> Decades(DWORD first, DWORD last)
{
    // Decades(100, 10000) gives 100 to 900, 1000 to 9000, 10000 to 90000 and then 100000, 28
    // values. first must be above 0, because a decade of 0 stays 0 when multiplied and the loop
    // would not end.
    std::vector<DWORD> values;
    for (DWORD decade = first; decade <= last; decade *= 10)
        for (DWORD step = 1; step <= 9; ++step)
            values.push_back(step * decade);
    values.push_back(last * 10);
    return values;
}
} // namespace

// ---- CRecorderChannel ----

CRecorderChannel::CRecorderChannel() : m_pEntry(std::make_unique<CObjectEntry>()) {}

// Defined here because the header only declares CObjectEntry, and unique_ptr needs the complete
// type to delete it.
CRecorderChannel::~CRecorderChannel() = default;

// An index of 0 stands for no object; TransferConfiguration relies on this when it decides whether
// a channel can be kept.
WORD CRecorderChannel::GetObjectIndex() const { return m_pEntry ? m_pEntry->GetIndex() : 0; }
BYTE CRecorderChannel::GetObjectSubIndex() const { return m_pEntry ? m_pEntry->GetSubIndex() : 0; }

void CRecorderChannel::SetObjectIndex(WORD index)
{
    if (m_pEntry)
        m_pEntry->SetIndex(index);
}

void CRecorderChannel::SetObjectSubIndex(BYTE subIndex)
{
    if (m_pEntry)
        m_pEntry->SetSubIndex(subIndex);
}

void CRecorderChannel::SetDataType(INT32 dataType)
{
    if (m_pEntry)
        m_pEntry->SetDataType(dataType);
}

void CRecorderChannel::SetDataTypeByName(const std::string& name)
{
    if (m_pEntry)
        m_pEntry->SetDataTypeFromLongName(name);
}

void CRecorderChannel::SetName(const std::string& name)
{
    if (m_pEntry)
        m_pEntry->SetParameterName(name);
}

DWORD CRecorderChannel::GetSizeInWords() const { return m_pEntry ? m_pEntry->GetValueSizeInWords() : 0; }

// Maps the entry's CANopen type to the recorder's code. 8-bit signed values share code 2 with the
// 16-bit ones, and a type not listed here, the small unsigned ones included, falls to code 1 and
// so counts as typed.
WORD CRecorderChannel::GetRecorderDataType() const
{
    if (!m_pEntry)
        return k_UntypedCode;
    switch (m_pEntry->GetDataType())
    {
    case CObjectEntry::DT_INTEGER8:
    case CObjectEntry::DT_INTEGER16:
        return 2;
    case CObjectEntry::DT_INTEGER32:
        return 4;
    case CObjectEntry::DT_UNSIGNED32:
        return 3;
    case CObjectEntry::DT_REAL32:
        return 5;
    // These types have no recorder code, so IsTyped is FALSE for them and CheckChannelTypes
    // refuses an active channel that has one.
    case CObjectEntry::DT_UNKNOWN:
    case CObjectEntry::DT_BOOLEAN:
    case CObjectEntry::DT_VISIBLE_STRING:
    case 10: // OCTET_STRING
    case CObjectEntry::DT_DOMAIN:
    case CObjectEntry::DT_INTEGER64:
    case CObjectEntry::DT_UNSIGNED64:
        return k_UntypedCode;
    default:
        return 1;
    }
}

std::string CRecorderChannel::GetDataTypeName() const
{
    std::string name;
    if (m_pEntry)
        m_pEntry->GetDataTypeDisplayName(&name);
    return name;
}

// An unnamed object with index 0x2010 and subindex 1 shows as "0x2010-01".
std::string CRecorderChannel::GetDisplayName() const
{
    std::string name;
    if (m_pEntry)
        m_pEntry->GetParameterName(&name);
    if (name.empty())
        name = FormatString("0x%.4X-%.2X", unsigned(GetObjectIndex()), unsigned(GetObjectSubIndex()));
    return name;
}

// k is 0-based and the name 1-based, so channel 0 becomes "Variable 1". The name is set after the
// entry's own Reset so that it stands whatever that call leaves behind.
void CRecorderChannel::Reset(int k)
{
    if (m_pEntry)
    {
        m_pEntry->Reset();
        m_pEntry->SetParameterName(FormatString("Variable %i", k + 1));
    }
    m_active = FALSE;
    SetLeftScale();
}

// The new channel owns an entry of its own, so later changes to either channel do not reach the
// other. m_active is left at its initial FALSE.
std::unique_ptr<CRecorderChannel> CRecorderChannel::Clone() const
{
    auto pClone = std::make_unique<CRecorderChannel>();
    if (m_pEntry)
        pClone->m_pEntry->CopyFrom(m_pEntry.get());
    pClone->m_scaleSide = m_scaleSide;
    return pClone;
}

// ---- CRecorderConfiguration ----

CRecorderConfiguration::CRecorderConfiguration()
    : m_totalTimeChoices(Decades(10000, 1000000)),
      m_samplingPeriodChoices(Decades(100, 10000)),
      m_dataTypeNames(std::begin(k_DataTypeNames), std::end(k_DataTypeNames)),
      m_pLayerParameters(std::make_unique<CLayerParameterStack>())
{
    // Every slot is filled here and stays filled, which is why the loops below use m_channels[k]
    // without a null check.
    for (auto& pChannel : m_channels)
        pChannel = std::make_unique<CRecorderChannel>();
}

CRecorderConfiguration::~CRecorderConfiguration() = default;

// m_lastError stays this object's own, and m_timeBase is not copied either, being 100 in every
// instance.
CRecorderConfiguration& CRecorderConfiguration::operator=(const CRecorderConfiguration& other)
{
    // Without this test a self-assignment would replace each channel by its clone and so lose the
    // active flags.
    if (this == &other)
        return *this;
    m_triggerWord = other.m_triggerWord;
    m_samplingPeriodUnits = other.m_samplingPeriodUnits;
    m_precedingSamples = other.m_precedingSamples;
    m_samplesPerChannel = other.m_samplesPerChannel;
    // The old channels are destroyed here, so a pointer obtained from GetChannel before the
    // assignment must not be used after it.
    for (int k = 0; k < k_ChannelCount; ++k)
        m_channels[k] = other.m_channels[k]->Clone();
    m_timingMode = other.m_timingMode;
    m_totalTime = other.m_totalTime;
    m_samplingPeriod = other.m_samplingPeriod;
    m_nbOfSamples = other.m_nbOfSamples;
    m_precedingRatio = other.m_precedingRatio;
    m_acquisitionMode = other.m_acquisitionMode;
    m_totalTimeChoices = other.m_totalTimeChoices;
    m_samplingPeriodChoices = other.m_samplingPeriodChoices;
    m_dataTypeNames = other.m_dataTypeNames;
    // Model and handle are shared, not owned: both configurations then address the same device,
    // while the layer parameters are copied.
    m_pDeviceModel = other.m_pDeviceModel;
    m_hDevice = other.m_hDevice;
    *m_pLayerParameters = *other.m_pLayerParameters;
    return *this;
}

void CRecorderConfiguration::SetDeviceAndStack(HANDLE hDevice, const CLayerParameterStack& stack)
{
    m_hDevice = hDevice;
    *m_pLayerParameters = stack;
}

// Only the lowest bit of on counts, so 1 sets the bit and 2 clears it. The other trigger bits are
// kept: word 5 with bit 4 switched off becomes 1.
void CRecorderConfiguration::SetTriggerBit(WORD bit, int on)
{
    if (on & 1)
        m_triggerWord = static_cast<WORD>(m_triggerWord | bit);
    else
        m_triggerWord = static_cast<WORD>(m_triggerWord & ~bit);
}

// The ratio outlives changes of the sample count: 128 of 512 samples gives 0.25, and when a second
// one-word channel cuts the count to 256, RecomputeTiming derives 64 from it.
void CRecorderConfiguration::UpdateRatioFromPreceding()
{
    // A device may report 0 samples per channel: no ratio then rather than a division by zero.
    m_precedingRatio = m_samplesPerChannel ? float(m_precedingSamples) / float(m_samplesPerChannel) : 0.0f;
}

// With 512 samples per channel, a request for 600 is cut to 512 and the ratio becomes 1.
void CRecorderConfiguration::SetPrecedingSamples(WORD n)
{
    m_precedingSamples = std::min(n, m_samplesPerChannel);
    UpdateRatioFromPreceding();
}

// The ratio is stored as given and the count is rounded down from m_nbOfSamples, so 0.25 of 166
// samples gives 41. While m_nbOfSamples is still 0 the count is 0 too, but the stored ratio takes
// effect at the next RecomputeTiming.
void CRecorderConfiguration::SetPrecedingRatio(float ratio)
{
    m_precedingRatio = ratio;
    m_precedingSamples = static_cast<WORD>(float(m_nbOfSamples) * ratio);
}

// The range check for the per-channel methods below: with k outside 0 to 3 their setters leave the
// channels alone and their getters return 0 or FALSE.
CRecorderChannel* CRecorderConfiguration::GetChannel(int k) const
{
    return k >= 0 && k < k_ChannelCount ? m_channels[k].get() : nullptr;
}

void CRecorderConfiguration::SetChannelIndex(int k, WORD index)
{
    if (CRecorderChannel* pChannel = GetChannel(k))
        pChannel->SetObjectIndex(index);
}

void CRecorderConfiguration::SetChannelSubIndex(int k, BYTE subIndex)
{
    if (CRecorderChannel* pChannel = GetChannel(k))
        pChannel->SetObjectSubIndex(subIndex);
}

void CRecorderConfiguration::SetChannelDataType(int k, INT32 dataType)
{
    if (CRecorderChannel* pChannel = GetChannel(k))
        pChannel->SetDataType(dataType);
}

DWORD CRecorderConfiguration::GetChannelSizeInWords(int k) const
{
    const CRecorderChannel* pChannel = GetChannel(k);
    return pChannel ? pChannel->GetSizeInWords() : 0;
}

BOOL CRecorderConfiguration::IsChannelTyped(int k) const
{
    const CRecorderChannel* pChannel = GetChannel(k);
    return pChannel && pChannel->IsTyped();
}

// A new type can change the channel's size in words and with it how many samples fit in the
// buffer, hence the recomputation.
void CRecorderConfiguration::SetChannelDataTypeByName(int k, const std::string& name)
{
    if (CRecorderChannel* pChannel = GetChannel(k))
        pChannel->SetDataTypeByName(name);
    RecomputeTiming();
}

void CRecorderConfiguration::GetDataTypeNames(std::vector<std::string>& names) const { names = m_dataTypeNames; }

void CRecorderConfiguration::GetTotalTimeTexts(std::vector<std::string>& texts) const
{
    texts.clear();
    for (DWORD value : m_totalTimeChoices)
        texts.push_back(FormatTime(value));
}

void CRecorderConfiguration::GetSamplingPeriodTexts(std::vector<std::string>& texts) const
{
    texts.clear();
    for (DWORD value : m_samplingPeriodChoices)
        texts.push_back(FormatTime(value));
}

// 128 preceding samples at 100 microseconds give 12800, shown as "12800 microSeconds" because it
// is not a whole number of milliseconds.
std::string CRecorderConfiguration::GetPrecedingTimeText() const
{
    return FormatTime(DWORD(m_precedingSamples) * m_samplingPeriod);
}

// The two counts can differ in total-time mode, where the rounded period may need fewer samples
// than the buffer holds, for example "500 of 512".
std::string CRecorderConfiguration::GetNbOfSamplesText() const
{
    if (m_nbOfSamples == m_samplesPerChannel)
        return FormatString("%i", int(m_nbOfSamples));
    return FormatString("%i of %i", int(m_nbOfSamples), int(m_samplesPerChannel));
}

std::string CRecorderConfiguration::GetPrecedingSamplesText() const
{
    return FormatString("%i", int(m_precedingSamples));
}

// For 100000 microseconds and 512 samples, 100000 / 512 is 195, which rounds up to 200. Rounding
// down to 100 would call for 1000 samples.
DWORD CRecorderConfiguration::PeriodForTotalTime(DWORD totalTime) const
{
    const DWORD perSample = m_samplesPerChannel ? totalTime / m_samplesPerChannel : 0;
    const DWORD timeBase = m_timeBase;
    const DWORD rounded = (perSample + timeBase - 1) / timeBase * timeBase;
    // A short or zero time rounds to 0; lifting it to one time base matters because the callers
    // divide by the result.
    return std::max(rounded, timeBase);
}

void CRecorderConfiguration::SetTotalTimeText(const std::string& text)
{
    const DWORD t = ParseTime(text);
    m_samplingPeriod = PeriodForTotalTime(t);
    m_samplingPeriodUnits = static_cast<WORD>(m_samplingPeriod / m_timeBase);
    m_totalTime = t;
    m_nbOfSamples = static_cast<WORD>(t / m_samplingPeriod);
    m_precedingSamples = static_cast<WORD>(float(m_nbOfSamples) * m_precedingRatio);
}

// Here the buffer is used in full and the total time follows: "1 milliSecond" with 512 samples
// gives 10 units and 512000 microseconds.
void CRecorderConfiguration::SetSamplingPeriodText(const std::string& text)
{
    const DWORD p = ParseTime(text);
    m_samplingPeriod = p;
    m_samplingPeriodUnits = static_cast<WORD>(p / m_timeBase);
    m_totalTime = p * m_samplesPerChannel;
    m_nbOfSamples = m_samplesPerChannel;
}

// Moves to a larger unit only when nothing is lost: 2000000 becomes "2 seconds", but 1500 stays
// "1500 microSeconds".
std::string CRecorderConfiguration::FormatTime(DWORD microseconds)
{
    std::string unit = "microSecond";
    DWORD value = microseconds;
    if (value >= 1000 && value % 1000 == 0)
    {
        unit = "milliSecond";
        value /= 1000;
        if (value >= 1000 && value % 1000 == 0)
        {
            unit = "second";
            value /= 1000;
        }
    }
    if (value != 1)
        unit += "s";
    return FormatString("%i", int(value)) + " " + unit;
}

// The unit is searched for as a part of the text, so singular and plural both match. Case matters:
// the capital S keeps "second" from matching inside "milliSecond".
DWORD CRecorderConfiguration::ParseTime(const std::string& text)
{
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return 0;
    DWORD value = 0;
    CDataConversion conversion;
    if (!conversion.DecStringToUInt32(text.substr(0, blank), &value, FALSE))
        return 0;
    const std::string unit = text.substr(blank + 1);
    if (unit.find("microSecond") != std::string::npos)
        return value;
    if (unit.find("milliSecond") != std::string::npos)
        return value * 1000;
    if (unit.find("second") != std::string::npos)
        return value * 1000000;
    // A number with any other unit word is taken as microseconds.
    return value;
}

// Shares the buffer among the active channels, then derives either the period or the total time.
// Sizes of 2 and 1 words give 512 / 3 = 170 samples. In total-time mode 100000 microseconds then
// need a period of 600 and 166 samples; in period mode 10 units give 1000 microseconds and a total
// of 170000.
BOOL CRecorderConfiguration::RecomputeTiming()
{
    DWORD words = 0;
    for (const auto& pChannel : m_channels)
        if (pChannel->IsActive())
            words += pChannel->GetSizeInWords();
    // Avoids a division by zero when no active channel has a size; the timing is then that of a
    // single one-word channel.
    if (words == 0)
        words = 1;
    m_samplesPerChannel = static_cast<WORD>(k_BufferWords / words);
    // Stands as it is in sampling-period mode; total-time mode replaces it below with the same
    // share of its own sample count.
    m_precedingSamples = static_cast<WORD>(float(m_samplesPerChannel) * m_precedingRatio);
    if (IsTotalTimeMode())
    {
        m_samplingPeriod = PeriodForTotalTime(m_totalTime);
        m_samplingPeriodUnits = static_cast<WORD>(m_samplingPeriod / m_timeBase);
        m_nbOfSamples = static_cast<WORD>(m_totalTime / m_samplingPeriod);
        m_precedingSamples = static_cast<WORD>(float(m_nbOfSamples) * m_precedingRatio);
        return FALSE;
    }
    m_nbOfSamples = m_samplesPerChannel;
    m_samplingPeriod = DWORD(m_samplingPeriodUnits) * m_timeBase;
    m_totalTime = m_samplingPeriod * m_samplesPerChannel;
    return TRUE;
}

BOOL CRecorderConfiguration::CheckChannelTypes() const
{
    BOOL anyActive = FALSE;
    for (int k = 0; k < k_ChannelCount; ++k)
    {
        if (!m_channels[k]->IsActive())
            continue;
        if (!m_channels[k]->IsTyped())
        {
            AppMessageBox(FormatString("Channel %i the type is missing!", k + 1), MB_OK | MB_ICONERROR);
            return FALSE;
        }
        anyActive = TRUE;
    }
    // With no active channel the result is FALSE without a message, so FALSE does not imply that
    // the user has been told why.
    return anyActive;
}

BOOL CRecorderConfiguration::ReadDeviceObject(CVirtualDeviceCommunicationModel* pModel, HANDLE hDevice,
                                              const CLayerParameterStack& layerParameters, WORD index, BYTE subIndex,
                                              void* pBuffer, DWORD size, DWORD* pErrorCode)
{
    // Returns before a command exists, so *pErrorCode keeps its former value.
    if (!pModel || !pBuffer)
        return FALSE;
    CCommand_VCS_CanOpen command(k_GetObject);
    command.ResetStatus();
    SetGetObjectParameters(command, index, subIndex, size);
    // The command gets a pointer to this copy, which stays in scope until the command has run and
    // its results are fetched.
    const CLayerParameterStack stack = layerParameters;
    command.SetLayerParameterStack(&stack);
    const BOOL result = pModel->ExecuteCommand(&command, hDevice, nullptr);
    // What was delivered, at most size bytes.
    if (result)
        command.GetReturnParameterData(0, pBuffer, size);
    // Fetched after success as well as failure, so the code describes the latest executed command.
    if (pErrorCode)
        command.GetErrorCode(pErrorCode);
    return result;
}

BOOL CRecorderConfiguration::ReadObject(WORD index, BYTE subIndex, void* pBuffer, DWORD size)
{
    return ReadDeviceObject(m_pDeviceModel, m_hDevice, *m_pLayerParameters, index, subIndex, pBuffer, size,
                            &m_lastError);
}

// Counterpart of ReadObject. m_lastError is replaced by each executed write, so when a transfer
// stops at a failing write, GetLastError gives the code of that access.
BOOL CRecorderConfiguration::WriteObject(WORD index, BYTE subIndex, const void* pBuffer, DWORD size)
{
    if (!m_pDeviceModel || !pBuffer)
        return FALSE;
    CCommand_VCS_CanOpen command(k_SetObject);
    command.ResetStatus();
    SetSetObjectParameters(command, index, subIndex, pBuffer, size);
    const CLayerParameterStack stack = *m_pLayerParameters;
    command.SetLayerParameterStack(&stack);
    const BOOL result = m_pDeviceModel->ExecuteCommand(&command, m_hDevice, nullptr);
    DWORD code = 0;
    command.GetErrorCode(&code);
    m_lastError = code;
    return result;
}

// Writing sends only the period units and the preceding samples; the samples per channel are only
// ever read. When a read fails, the values derived below are not updated.
BOOL CRecorderConfiguration::TransferTiming(BOOL write)
{
    if (write)
        return WriteWord(k_SamplingPeriod, 0, m_samplingPeriodUnits) &&
               WriteWord(k_PrecedingSamples, 0, m_precedingSamples);
    if (!ReadWord(k_SamplingPeriod, 0, m_samplingPeriodUnits) ||
        !ReadWord(k_PrecedingSamples, 0, m_precedingSamples) ||
        !ReadWord(k_SamplesPerChannel, 0, m_samplesPerChannel))
        return FALSE;
    // The device counts the period in time bases: 50 units are 5000 microseconds, and 512 samples
    // then take 2560000.
    m_samplingPeriod = DWORD(m_samplingPeriodUnits) * m_timeBase;
    m_samplingPeriodUnits = static_cast<WORD>(m_samplingPeriod / m_timeBase);
    m_totalTime = m_samplingPeriod * m_samplesPerChannel;
    m_nbOfSamples = m_samplesPerChannel;
    // The clamp comes before the ratio so that the ratio cannot exceed 1.
    m_precedingSamples = std::min(m_precedingSamples, m_samplesPerChannel);
    UpdateRatioFromPreceding();
    return TRUE;
}

// Both directions go through timing, trigger word, channels and active count in this order, and a
// write ends with the control object.
BOOL CRecorderConfiguration::TransferConfiguration(BOOL write)
{
    if (!TransferTiming(write))
        return FALSE;
    if (!(write ? WriteWord(k_TriggerWord, 0, m_triggerWord) : ReadWord(k_TriggerWord, 0, m_triggerWord)))
        return FALSE;
    for (int k = 0; k < k_ChannelCount; ++k)
    {
        CRecorderChannel& channel = *m_channels[k];
        // The device numbers the channels from subindex 1, so channel 0 is at subindex 1.
        const BYTE subIndex = static_cast<BYTE>(k + 1);
        if (write)
        {
            // Inactive channels are written too; which ones count is settled by the number sent
            // after the loop.
            if (!WriteWord(k_ChannelIndex, subIndex, channel.GetObjectIndex()) ||
                !WriteWord(k_ChannelSubIndex, subIndex, channel.GetObjectSubIndex()))
                return FALSE;
            continue;
        }
        WORD scratch = 0;
        // The trigger word is read again as a probe, into scratch so that m_triggerWord is
        // untouched. If it fails, the channel is reset and the loop goes on, whereas a failure of
        // the two reads below ends the transfer.
        if (!ReadWord(k_TriggerWord, 0, scratch))
        {
            channel.Reset(k);
            continue;
        }
        WORD index = 0;
        WORD objectSubIndex = 0;
        if (!ReadWord(k_ChannelIndex, subIndex, index) || !ReadWord(k_ChannelSubIndex, subIndex, objectSubIndex))
            return FALSE;
        // The same object keeps what the host knows of it (its name and type).
        if (channel.GetObjectIndex() != 0 && channel.GetObjectIndex() == index &&
            channel.GetObjectSubIndex() == objectSubIndex)
            continue;
        // The reset has to come before the new index and subindex, which it would otherwise clear.
        // The channel then has its default name and the left scale.
        channel.Reset(k);
        channel.SetObjectIndex(index);
        channel.SetObjectSubIndex(static_cast<BYTE>(objectSubIndex));
    }
    if (write)
    {
        WORD count = 0;
        for (const auto& pChannel : m_channels)
            if (pChannel->IsActive())
                ++count;
        if (!WriteWord(k_ActiveChannels, 0, count))
            return FALSE;
        // Reached only when every earlier write succeeded, so a partly sent configuration is not
        // followed by this control write.
        return WriteWord(k_Control, 0, 1);
    }
    WORD count = 0;
    if (!ReadWord(k_ActiveChannels, 0, count))
        return FALSE;
    // The device gives a count, not a set of flags: 2 makes channels 0 and 1 active, and 4 or more
    // makes all four active.
    for (int k = 0; k < k_ChannelCount; ++k)
        m_channels[k]->SetActive(k < count);
    return TRUE;
}
