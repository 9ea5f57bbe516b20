#pragma once
// What the "Display Data" dialog does without its window: it reads the recorder's buffer and
// channel descriptions from the device, decodes them into its recorded data and saves that to a
// file. The window (graph, list, buttons) builds on this; until then the graph refresh is a hook.

#include <functional>
#include <memory>
#include <string>

#include "platform/Types.h"
#include "recorder/RecordedData.h"

class CDataRecorderManager;
class CLayerParameterStack;
class CRecorderConfiguration;
class CVirtualDeviceCommunicationModel;

class CDisplayChannelDataDlg
{
public:
    static constexpr WORD k_BufferWords = 512;
    static constexpr DWORD k_FolderMissing = 0x10000022;

    CDisplayChannelDataDlg();
    virtual ~CDisplayChannelDataDlg();
    CDisplayChannelDataDlg(const CDisplayChannelDataDlg&) = delete;
    CDisplayChannelDataDlg& operator=(const CDisplayChannelDataDlg&) = delete;

    void Init(CDataRecorderManager* pManager, CVirtualDeviceCommunicationModel* pModel,
              CRecorderConfiguration* pConfiguration, HANDLE hDevice, const CLayerParameterStack& stack);

    BOOL ReadObject(WORD index, BYTE subIndex, void* pBuffer, DWORD size, DWORD* pErrorCode);
    BOOL ReadRecorderData();
    // Deletes the recorded channels (flag set) or only their points once every read succeeded.
    BOOL UpdateRecorderData(BOOL deleteChannels);
    BOOL DecodeRecorderBuffer(const WORD* pBuffer, DWORD bufferWords, WORD channelCount, WORD startOffset,
                              WORD samplesPerChannel, WORD recordedSamples, WORD samplingPeriodUnits);
    // By the extension ".csv", ".rda" or ".txt"; the folder must exist (else 0x10000022).
    BOOL SaveRecordedData(const std::string& fileName, BOOL showMessage, DWORD* pErrorCode);

    CRecordedData& RecordedData() { return m_recordedData; }
    int GetDisplayMode() const { return m_displayMode; }
    // Called after the initial read to redraw the graph with automatic scaling.
    void SetGraphRefresh(std::function<void()> refresh) { m_refreshGraph = std::move(refresh); }

private:
    // The six reads; TRUE with the buffer filled when all succeeded.
    struct SRecorderState;
    BOOL ReadRecorderState(SRecorderState& state);
    BOOL Decode(const SRecorderState& state);

    CDataRecorderManager* m_pManager = nullptr;
    CVirtualDeviceCommunicationModel* m_pDeviceModel = nullptr;
    CRecorderConfiguration* m_pConfiguration = nullptr;
    HANDLE m_hDevice = nullptr;
    std::unique_ptr<CLayerParameterStack> m_pLayerParameters;
    CRecordedData m_recordedData;
    int m_displayMode = 0;
    std::function<void()> m_refreshGraph;
};
