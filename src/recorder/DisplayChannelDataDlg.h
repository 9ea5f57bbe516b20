#pragma once
// The "Display Data" dialog: it reads the recorder's buffer and channel descriptions from the
// device into its recorded data and shows every channel as a curve of its chart, with a check
// list of the curves, line or step display, a measuring cursor and a context menu that loads,
// saves and scales. The export uses the same object without a window to read and save.

#include <memory>
#include <string>

#include "dialogs/MappedDialog.h"
#include "platform/Types.h"
#include "recorder/DisplayChannelDataContextMenu.h"
#include "recorder/GraphWnd.h"
#include "recorder/RecordedData.h"

class CDataRecorderManager;
class CLayerParameterStack;
class CRecorderConfiguration;
class CVirtualDeviceCommunicationModel;

class CDisplayChannelDataDlg : public CMappedDialog<CDisplayChannelDataDlg>, public IDisplayChannelDataMenuTarget
{
public:
    static constexpr UINT IDD = 1026;
    static constexpr WORD k_BufferWords = 512;
    static constexpr DWORD k_FolderMissing = 0x10000022;

    static constexpr int IDC_CURVE_LIST = 1229;
    static constexpr int IDC_CONFIGURE_RECORDER = 1230;
    static constexpr int IDC_UPDATE_DISPLAY = 1231;
    static constexpr int IDC_START = 1232;
    static constexpr int IDC_LINEAR_MODE = 1233;
    static constexpr int IDC_SAMPLE_AND_HOLD = 1234;
    static constexpr int IDC_FORCE_TRIGGER = 1235;
    static constexpr int IDC_CURSOR_OFF = 1236;
    static constexpr int IDC_FREE_CURSOR = 1237;
    static constexpr int IDC_ATTACHED_CURSOR = 1238;
    static constexpr int IDC_DISPLAY_MODE_GROUP = 1240;
    static constexpr int IDC_AVAILABLE_CURVES = 1242;
    static constexpr int IDC_CURSOR_GROUP = 1243;
    static constexpr int IDC_STOP = 1335;
    static constexpr int IDC_HIDDEN_GROUP = 1065;
    static constexpr int IDC_GRAPH = 1300;
    // Posted to the window: the first fills the curve list once and redraws, the other two
    // refresh the recorder buttons.
    static constexpr UINT WM_REFRESH = WM_USER + 41;
    static constexpr UINT WM_UPDATE_BUTTONS = WM_USER + 42;
    static constexpr UINT WM_UPDATE_BUTTONS_TOO = WM_USER + 43;
    // A menu command that the context menu never offers.
    static constexpr UINT ID_CONFIGURE_RECORDER = 1037;

    explicit CDisplayChannelDataDlg(CWnd* parent = nullptr);
    ~CDisplayChannelDataDlg() override;

    void Init(CDataRecorderManager* pManager, CVirtualDeviceCommunicationModel* pModel,
              CRecorderConfiguration* pConfiguration, HANDLE hDevice, const CLayerParameterStack& stack);

    BOOL ReadObject(WORD index, BYTE subIndex, void* pBuffer, DWORD size, DWORD* pErrorCode);
    // The initial read; ends with the chart redrawn with automatic scaling. On a failure
    // *pErrorCode (may be null) gets the code of the read that failed, or "Bad Parameter" for
    // numbers of the drive that name no samples within its buffer.
    BOOL ReadRecorderData(DWORD* pErrorCode = nullptr);
    // Deletes the recorded channels (flag set) or only their points once every read succeeded.
    BOOL UpdateRecorderData(BOOL deleteChannels);
    BOOL DecodeRecorderBuffer(const WORD* pBuffer, DWORD bufferWords, WORD channelCount, WORD startOffset,
                              WORD samplesPerChannel, WORD recordedSamples, WORD samplingPeriodUnits);
    // By the extension ".csv", ".rda" or ".txt" (any other gives 0x10000026); the folder must
    // exist (else 0x10000022), and a file that cannot be written gives 0x10000025.
    BOOL SaveRecordedData(const std::string& fileName, BOOL showMessage, DWORD* pErrorCode);
    // The name ends in an extension that SaveRecordedData writes.
    static bool IsDataFileName(const std::string& fileName);

    CRecordedData& RecordedData() { return m_recordedData; }
    CGraphWnd& Graph() { return m_graph; }
    int GetDisplayMode() const { return m_displayMode; }

    BOOL OnInitDialog() override;
    // Feeds the chart from the recorded data; with the flag (and automatic scaling on) the
    // scales and the time range follow the values.
    void UpdateGraph(BOOL autoScale);
    void FillCurveList();
    void ApplyDisplayMode();
    void ApplyCursorMode();
    void UpdateButtons();
    void ConfigureRecorder();
    // A box captioned "Data Recorder"; plain OK-style boxes get the warning icon.
    int ShowMessage(const std::string& text, UINT type);

    // The context menu's commands
    BOOL IsAutoScale() const override { return m_autoScale; }
    void LoadRecordedData() override;
    void SaveRecordedDataAs() override;
    void SetAutoScale(BOOL autoScale) override;
    void SetupScaleValues() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // The six reads; TRUE with the buffer filled when all succeeded.
    struct SRecorderState;
    BOOL ReadRecorderState(SRecorderState& state);
    BOOL Decode(const SRecorderState& state);
    // The box that says whether a save of the file worked, and why not when it did not.
    void ShowSaveResult(BOOL written, const char* savedText, const std::string& path);

    void OnSize(UINT type, int cx, int cy);
    void Layout(int cx, int cy);
    void OnContextMenu(CWnd* window, CPoint screenPoint);
    void OnExit();
    void OnDisplayMode(UINT) { ApplyDisplayMode(); }
    void OnCursorMode(UINT) { ApplyCursorMode(); }
    void OnCurveChanged(NMHDR* header, LRESULT* result);
    void OnUpdateDisplay();
    void OnStart();
    void OnStop();
    void OnForceTrigger();
    LRESULT OnRefresh(WPARAM, LPARAM);
    LRESULT OnUpdateButtons(WPARAM, LPARAM);
    void OnConfigureRecorderMenu() { ConfigureRecorder(); }
    // What Start does once the recorder runs: the list refills at the next refresh.
    void AfterRecorderStarted();
    // UpdateGraph, list, display and cursor modes anew, as after loading.
    void ShowNewData();

    static const MessageEntry<CDisplayChannelDataDlg> messageMap[];

    CListCtrl* m_pCurveList = nullptr;
    int m_displayMode = 0;
    int m_cursorMode = 0;
    BOOL m_autoScale = 1;
    BOOL m_curveListFilled = 0;
    BOOL m_listNotifications = 0;
    CDataRecorderManager* m_pManager = nullptr;
    CDisplayChannelDataContextMenu m_contextMenu;
    CGraphWnd m_graph;
    CRecordedData m_recordedData;
    CRecorderConfiguration* m_pConfiguration = nullptr;
    CVirtualDeviceCommunicationModel* m_pDeviceModel = nullptr;
    HANDLE m_hDevice = nullptr;
    std::unique_ptr<CLayerParameterStack> m_pLayerParameters;
    // The code of the first read that failed since ReadRecorderData began; 0 while none did.
    DWORD m_readErrorCode = 0;
};
