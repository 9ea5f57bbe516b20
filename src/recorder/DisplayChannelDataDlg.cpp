#include "recorder/DisplayChannelDataDlg.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "core/LayerParameter.h"
#include "platform/FolderListing.h"
#include "platform/MessageService.h"
#include "recorder/RecorderConfiguration.h"

namespace
{
constexpr WORD k_ActiveChannels = 0x2014;
constexpr WORD k_ChannelIndex = 0x2015;
constexpr WORD k_ChannelSubIndex = 0x2016;
constexpr WORD k_SamplesPerChannel = 0x2018;
constexpr WORD k_RecordedSamples = 0x2019;
constexpr WORD k_StartOffset = 0x201A;
constexpr WORD k_SamplingPeriod = 0x2012;
constexpr WORD k_Buffer = 0x201B;

// "µs" in the Windows-1252 code page that the recorded data files keep.
const std::string k_MicrosecondUnit = "\xB5s";

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}
} // namespace

struct CDisplayChannelDataDlg::SRecorderState
{
    WORD channelCount = 0;
    WORD samplesPerChannel = 0;
    WORD recordedSamples = 0;
    WORD startOffset = 0;
    WORD samplingPeriodUnits = 0;
    std::array<WORD, k_BufferWords> buffer{};
};

CDisplayChannelDataDlg::CDisplayChannelDataDlg() : m_pLayerParameters(std::make_unique<CLayerParameterStack>()) {}

CDisplayChannelDataDlg::~CDisplayChannelDataDlg() = default;

void CDisplayChannelDataDlg::Init(CDataRecorderManager* pManager, CVirtualDeviceCommunicationModel* pModel,
                                  CRecorderConfiguration* pConfiguration, HANDLE hDevice,
                                  const CLayerParameterStack& stack)
{
    m_pManager = pManager;
    m_pDeviceModel = pModel;
    m_pConfiguration = pConfiguration;
    m_hDevice = hDevice;
    *m_pLayerParameters = stack;
}

BOOL CDisplayChannelDataDlg::ReadObject(WORD index, BYTE subIndex, void* pBuffer, DWORD size, DWORD* pErrorCode)
{
    return CRecorderConfiguration::ReadDeviceObject(m_pDeviceModel, m_hDevice, *m_pLayerParameters, index, subIndex,
                                                    pBuffer, size, pErrorCode);
}

BOOL CDisplayChannelDataDlg::ReadRecorderState(SRecorderState& state)
{
    // Every read lands in zeroed storage, so a shorter answer leaves the rest 0.
    return ReadObject(k_ActiveChannels, 0, &state.channelCount, sizeof(WORD), nullptr) &&
           ReadObject(k_SamplesPerChannel, 0, &state.samplesPerChannel, sizeof(WORD), nullptr) &&
           ReadObject(k_RecordedSamples, 0, &state.recordedSamples, sizeof(WORD), nullptr) &&
           ReadObject(k_StartOffset, 0, &state.startOffset, sizeof(WORD), nullptr) &&
           ReadObject(k_SamplingPeriod, 0, &state.samplingPeriodUnits, sizeof(WORD), nullptr) &&
           ReadObject(k_Buffer, 0, state.buffer.data(), sizeof(state.buffer), nullptr);
}

BOOL CDisplayChannelDataDlg::Decode(const SRecorderState& state)
{
    return DecodeRecorderBuffer(state.buffer.data(), k_BufferWords, state.channelCount, state.startOffset,
                                state.samplesPerChannel, state.recordedSamples, state.samplingPeriodUnits);
}

BOOL CDisplayChannelDataDlg::ReadRecorderData()
{
    auto pState = std::make_unique<SRecorderState>();
    const BOOL result = ReadRecorderState(*pState) && Decode(*pState);
    if (m_refreshGraph)
        m_refreshGraph();
    return result;
}

BOOL CDisplayChannelDataDlg::UpdateRecorderData(BOOL deleteChannels)
{
    auto pState = std::make_unique<SRecorderState>();
    if (!ReadRecorderState(*pState))
        return FALSE;
    if (deleteChannels)
        m_recordedData.DeleteAllChannels();
    else
        m_recordedData.ClearAllPoints();
    return Decode(*pState);
}

BOOL CDisplayChannelDataDlg::DecodeRecorderBuffer(const WORD* pBuffer, DWORD bufferWords, WORD channelCount,
                                                  WORD startOffset, WORD samplesPerChannel, WORD recordedSamples,
                                                  WORD samplingPeriodUnits)
{
    if (!m_pConfiguration || !pBuffer)
        return FALSE;
    BOOL result = TRUE;
    // Word offsets in 64 bits: the counts come from the device.
    UINT64 channelOffset = 0;
    const int period = int(samplingPeriodUnits) * 100;
    for (int i = 0; i < channelCount && result; ++i)
    {
        const BYTE subIndex = static_cast<BYTE>(i + 1);
        WORD index = 0;
        WORD objectSubIndex = 0;
        if (!ReadObject(k_ChannelIndex, subIndex, &index, sizeof(index), nullptr) ||
            !ReadObject(k_ChannelSubIndex, subIndex, &objectSubIndex, sizeof(objectSubIndex), nullptr))
            result = FALSE;
        CRecorderChannel* pChannel = m_pConfiguration->GetChannel(i);
        if (!pChannel)
            continue;
        pChannel->SetObjectIndex(index);
        pChannel->SetObjectSubIndex(static_cast<BYTE>(objectSubIndex));
        const std::string name = pChannel->GetDisplayName();
        const int dataType = pChannel->GetRecorderDataType();
        const BYTE axis = pChannel->IsOnLeftScale() ? 1 : 2;
        if (!m_recordedData.UpdateChannel(i, name, dataType, k_MicrosecondUnit, axis))
            m_recordedData.AddChannel(name, dataType, k_MicrosecondUnit, axis, 1, m_displayMode);
        const DWORD w = pChannel->GetSizeInWords();
        for (DWORD j = 0; j < recordedSamples && result && samplesPerChannel != 0; ++j)
        {
            const UINT64 position = (UINT64(startOffset) + j) % samplesPerChannel;
            const UINT64 wordIndex = UINT64(w) * position + channelOffset;
            if (w > 2 || wordIndex + w > bufferWords)
            {
                result = FALSE;
                break;
            }
            BYTE bytes[4] = {};
            std::memcpy(bytes, pBuffer + wordIndex, 2 * w);
            m_recordedData.AddRawData(i, bytes, 2 * w, period);
        }
        channelOffset += UINT64(w) * samplesPerChannel;
    }
    return result;
}

BOOL CDisplayChannelDataDlg::SaveRecordedData(const std::string& fileName, BOOL showMessage, DWORD* pErrorCode)
{
    // Both separators end the folder; the file is opened with '/'.
    std::string path = fileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!FolderExists(folder.empty() && slash == 0 ? "/" : folder))
    {
        if (pErrorCode)
            *pErrorCode = k_FolderMissing;
        return FALSE;
    }
    const std::string extension = Lowercase(path.size() >= 4 ? path.substr(path.size() - 4) : path);
    BOOL result = FALSE;
    const char* message = nullptr;
    if (extension == ".csv")
    {
        result = m_recordedData.WriteCsvFile(path);
        message = "RecordedData saved to CSV File";
    }
    else if (extension == ".rda")
    {
        result = m_recordedData.WriteRdaFile(path);
        message = "RecordedData saved to Binary File";
    }
    else if (extension == ".txt")
    {
        result = m_recordedData.WriteTxtFile(path);
        message = "RecordedData saved to ASCII File";
    }
    else
        return FALSE;
    if (showMessage)
        AppMessageBox(message, MB_OK | MB_ICONINFORMATION);
    return result;
}
