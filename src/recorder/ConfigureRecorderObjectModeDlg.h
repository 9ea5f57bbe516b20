#pragma once
// The modal dialog "Configure Recorder": which objects the four channels record and on which
// scale they are drawn, the sampling timing (as total time or as sampling period), the
// acquisition mode with its trigger sources and the share of samples kept before the trigger.
// It edits a copy of a recorder configuration, read from the device when it opens and written
// to the device when the user confirms.

#include "dialogs/MappedDialog.h"
#include "recorder/RecorderConfiguration.h"

class CConfigureRecorderObjectModeDlg : public CMappedDialog<CConfigureRecorderObjectModeDlg>
{
public:
    static constexpr UINT IDD = 1031;
    static constexpr int IDC_SAMPLES = 1256;
    static constexpr int IDC_TRACKBAR = 1267;
    static constexpr int IDC_PERCENT_50 = 1268;
    static constexpr int IDC_PERCENT_25 = 1269;
    static constexpr int IDC_PERCENT_75 = 1270;
    static constexpr int IDC_PERCENT_0 = 1271;
    static constexpr int IDC_PERCENT_100 = 1272;
    static constexpr int IDC_MOVEMENT_TRIGGER = 1275;
    static constexpr int IDC_ERROR_TRIGGER = 1276;
    static constexpr int IDC_DIGITAL_INPUT_TRIGGER = 1277;
    static constexpr int IDC_END_OF_PROFILE_TRIGGER = 1303;
    static constexpr int IDC_PRECEDING_TIME = 1283;
    static constexpr int IDC_PRECEDING_SAMPLES = 1284;
    static constexpr int IDC_TOTAL_TIME_CHOICE = 1286;
    static constexpr int IDC_TOTAL_TIME_RESULT = 1287;
    static constexpr int IDC_SAMPLING_PERIOD_CHOICE = 1288;
    static constexpr int IDC_SAMPLING_PERIOD_RESULT = 1289;
    static constexpr int IDC_TOTAL_TIME_MODE = 1290;
    static constexpr int IDC_SAMPLING_PERIOD_MODE = 1291;
    static constexpr int IDC_CONTINUOUS_MODE = 1295;
    static constexpr int IDC_SINGLE_TRIGGER_MODE = 1296;

    // The controls of one channel.
    struct SChannelIds
    {
        int active;
        int index;
        int subIndex;
        int type;
        int leftScale;
        int rightScale;
    };
    static constexpr SChannelIds channelIds[CRecorderConfiguration::k_ChannelCount] = {
        {1257, 1261, 1282, 1293, 1265, 1266},
        {1258, 1262, 1285, 1082, 1273, 1274},
        {1259, 1263, 1294, 1084, 1278, 1279},
        {1260, 1264, 1297, 1086, 1280, 1281},
    };

    explicit CConfigureRecorderObjectModeDlg(CWnd* parent = nullptr);

    // Null does nothing. Copying out also carries the channels' active flags, which the dialog
    // has just written to the device.
    void CopyConfigurationIn(const CRecorderConfiguration* pConfiguration);
    void CopyConfigurationOut(CRecorderConfiguration* pConfiguration) const;
    CRecorderConfiguration& Configuration() { return m_configuration; }

    BOOL OnInitDialog() override;

protected:
    // Checks the channel types first and writes only then; a failed write keeps the dialog open.
    void OnOK() override;

private:
    void FillTypeLists();
    void RefreshChannel(int k);
    void ShowChannelActive(int k);
    void ShowChannelObject(int k);
    void RefreshTimingLayout();
    void FillTimingLists();
    void RefreshTimingValues();
    void RefreshAcquisitionMode();
    void RefreshTriggerSources();
    void RefreshTriggerTime();
    // The combo box's entry with that text selected, else the text in its edit field.
    void SelectOrShow(int id, const std::string& text);
    int RecorderMessage(const std::string& text);

    void OnActiveClicked(UINT id);
    void OnScaleClicked(UINT id);
    void OnTriggerClicked(UINT id);
    void OnAcquisitionClicked(UINT id);
    void OnTotalTimeMode();
    void OnSamplingPeriodMode();
    void OnTimingText();
    void OnPercent(UINT id);
    void OnHScroll(UINT code, UINT position, CWnd* control);
    void TypeSelected(int k);
    void IndexLeft(int k);
    void SubIndexLeft(int k);
    template <int K>
    void OnTypeSelected()
    {
        TypeSelected(K);
    }
    template <int K>
    void OnIndexKillFocus()
    {
        IndexLeft(K);
    }
    template <int K>
    void OnSubIndexKillFocus()
    {
        SubIndexLeft(K);
    }

    static const MessageEntry<CConfigureRecorderObjectModeDlg> messageMap[];

    CRecorderConfiguration m_configuration;
};
