/*
 * Drives the recorder dialog around one configuration copy, m_configuration. Handlers store what
 * the user entered in that copy, and the refresh methods then fill the controls from it, so
 * dependent values such as the sample count and the preceding time follow from the configuration
 * and are not computed here. Opening reads the device into the copy, fills the lists and then
 * selects in them; OK checks the channel types and writes the copy back. Static tables tie control
 * ids to their layout, trigger accessors and percentages, and the message map relies on certain
 * ids being consecutive.
 */
#include "recorder/ConfigureRecorderObjectModeDlg.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/AsciiDataConversion.h"
#include "core/DataConversion.h"
#include "core/ErrorTexts.h"
#include "platform/MessageService.h"
#include "platform/StringFormat.h"
#include "recorder/RecorderText.h"

namespace
{
using ModeDlg = CConfigureRecorderObjectModeDlg;
constexpr DWORD tab = WS_TABSTOP;
// Style of the result fields: the text cannot be edited, but the field can still be reached with
// the Tab key.
constexpr DWORD readOnly = WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL;

// One row of channel controls; y is the row's top.
#define ZUNA_CHANNEL_ROW(k, y, caption)                                                                               \
    {ModeDlg::channelIds[k].active, EControlKind::checkBox, caption, {14, y, 58, 20}, tab},                           \
        {ModeDlg::channelIds[k].index, EControlKind::edit, "", {76, y + 4, 44, 12}, tab | ES_AUTOHSCROLL},            \
        {ModeDlg::channelIds[k].subIndex, EControlKind::edit, "", {124, y + 4, 40, 12}, tab | ES_AUTOHSCROLL},        \
        {ModeDlg::channelIds[k].type, EControlKind::dropDownList, "", {168, y + 4, 118, 12}, tab},                    \
        {ModeDlg::channelIds[k].leftScale, EControlKind::radioButton, "Left Scale", {292, y, 70, 9}, WS_GROUP | tab}, \
        {ModeDlg::channelIds[k].rightScale, EControlKind::radioButton, "Right Scale", {292, y + 10, 70, 9}}

// The order of the entries matters: it sets the tab order, and a radio button belongs to the group
// opened by the last WS_GROUP before it. That is why "Left Scale" carries WS_GROUP and "Right
// Scale" does not; without it, the scale buttons of different channels would exclude one another.
// The choice and result fields of each timing value share one rectangle, and RefreshTimingLayout
// shows one of the two.
const SControlTemplate configureRecorderControls[] = {
    {IDC_STATIC, EControlKind::groupBox, "Channels", {7, 7, 366, 112}},
    {IDC_STATIC, EControlKind::staticText, "Index-SubIndex", {76, 12, 84, 8}},
    {IDC_STATIC, EControlKind::staticText, "(Hex)", {76, 20, 30, 8}},
    {IDC_STATIC, EControlKind::staticText, "Type", {168, 20, 30, 8}},
    ZUNA_CHANNEL_ROW(0, 28, "Channel 1\nActive"),
    ZUNA_CHANNEL_ROW(1, 50, "Channel 2\nActive"),
    ZUNA_CHANNEL_ROW(2, 72, "Channel 3\nActive"),
    ZUNA_CHANNEL_ROW(3, 94, "Channel 4\nActive"),

    {IDC_STATIC, EControlKind::groupBox, "Data Sampling", {7, 124, 200, 88}, WS_GROUP},
    {ModeDlg::IDC_TOTAL_TIME_MODE, EControlKind::radioButton, "Total Time", {14, 137, 86, 10}, WS_GROUP | tab},
    {ModeDlg::IDC_SAMPLING_PERIOD_MODE, EControlKind::radioButton, "Sampling Period", {14, 155, 86, 10}},
    {ModeDlg::IDC_TOTAL_TIME_CHOICE, EControlKind::dropDownCombo, "", {102, 135, 98, 12}, tab},
    {ModeDlg::IDC_TOTAL_TIME_RESULT, EControlKind::edit, "", {102, 135, 98, 12}, readOnly},
    {ModeDlg::IDC_SAMPLING_PERIOD_CHOICE, EControlKind::dropDownCombo, "", {102, 153, 98, 12}, tab},
    {ModeDlg::IDC_SAMPLING_PERIOD_RESULT, EControlKind::edit, "", {102, 153, 98, 12}, readOnly},
    {IDC_STATIC, EControlKind::staticText, "Samples", {14, 173, 60, 8}},
    {ModeDlg::IDC_SAMPLES, EControlKind::edit, "", {102, 171, 98, 12}, readOnly},

    {IDC_STATIC, EControlKind::groupBox, "Trigger Configuration", {212, 124, 161, 88}},
    {ModeDlg::IDC_CONTINUOUS_MODE, EControlKind::radioButton, "Continuous Acquisition Mode", {218, 135, 150, 10},
     WS_GROUP | tab},
    {ModeDlg::IDC_SINGLE_TRIGGER_MODE, EControlKind::radioButton, "Single Trigger Mode", {218, 147, 150, 10}},
    {ModeDlg::IDC_MOVEMENT_TRIGGER, EControlKind::checkBox, "Movement Trigger", {218, 160, 150, 10}, WS_GROUP | tab},
    {ModeDlg::IDC_ERROR_TRIGGER, EControlKind::checkBox, "Error Trigger", {218, 172, 150, 10}, tab},
    {ModeDlg::IDC_DIGITAL_INPUT_TRIGGER, EControlKind::checkBox, "Digital Input Trigger", {218, 184, 150, 10}, tab},
    {ModeDlg::IDC_END_OF_PROFILE_TRIGGER, EControlKind::checkBox, "End of Profile Trigger", {218, 196, 150, 10}, tab},

    {IDC_STATIC, EControlKind::groupBox, "Trigger Time", {7, 216, 366, 58}},
    {IDC_STATIC, EControlKind::staticText, "Preceding Time", {14, 228, 70, 8}},
    {ModeDlg::IDC_PRECEDING_TIME, EControlKind::edit, "", {86, 226, 90, 12}, readOnly},
    {IDC_STATIC, EControlKind::staticText, "Preceding Samples", {190, 228, 88, 8}},
    {ModeDlg::IDC_PRECEDING_SAMPLES, EControlKind::edit, "", {280, 226, 60, 12}, readOnly},
    {ModeDlg::IDC_TRACKBAR, EControlKind::trackbar, "", {14, 242, 352, 14}, tab},
    {ModeDlg::IDC_PERCENT_0, EControlKind::pushButton, "0%", {14, 258, 28, 12}, tab},
    {ModeDlg::IDC_PERCENT_25, EControlKind::pushButton, "25%", {46, 258, 28, 12}, tab},
    {ModeDlg::IDC_PERCENT_50, EControlKind::pushButton, "50%", {78, 258, 28, 12}, tab},
    {ModeDlg::IDC_PERCENT_75, EControlKind::pushButton, "75%", {110, 258, 28, 12}, tab},
    {ModeDlg::IDC_PERCENT_100, EControlKind::pushButton, "100%", {142, 258, 28, 12}, tab},

    {IDOK, EControlKind::defaultButton, "&OK", {268, 280, 50, 14}, tab},
    {IDCANCEL, EControlKind::pushButton, "&Cancel", {323, 280, 50, 14}, tab},
};
#undef ZUNA_CHANNEL_ROW

const SDialogTemplate configureRecorderTemplate = {ModeDlg::IDD, "Configure Recorder", 380, 300,
                                                   DS_MODALFRAME | DS_SYSMENU, configureRecorderControls};

// The controls that only single-trigger mode uses.
constexpr int triggerControls[] = {ModeDlg::IDC_MOVEMENT_TRIGGER,       ModeDlg::IDC_ERROR_TRIGGER,
                                   ModeDlg::IDC_DIGITAL_INPUT_TRIGGER,  ModeDlg::IDC_END_OF_PROFILE_TRIGGER,
                                   ModeDlg::IDC_TRACKBAR,               ModeDlg::IDC_PERCENT_0,
                                   ModeDlg::IDC_PERCENT_25,             ModeDlg::IDC_PERCENT_50,
                                   ModeDlg::IDC_PERCENT_75,             ModeDlg::IDC_PERCENT_100,
                                   ModeDlg::IDC_PRECEDING_TIME,         ModeDlg::IDC_PRECEDING_SAMPLES};

// The trigger sources, one check box each.
struct STriggerBox
{
    // Member pointers let RefreshTriggerSources and OnTriggerClicked walk the same table, one
    // through isSet and the other through set. A new source needs a row here, a control in the
    // template, an entry in triggerControls and a place in the message map.
    int id;
    BOOL (CRecorderConfiguration::*isSet)() const;
    void (CRecorderConfiguration::*set)(int on);
};
constexpr STriggerBox triggerBoxes[] = {
    {ModeDlg::IDC_MOVEMENT_TRIGGER, &CRecorderConfiguration::IsMovementTrigger,
     &CRecorderConfiguration::SetMovementTrigger},
    {ModeDlg::IDC_ERROR_TRIGGER, &CRecorderConfiguration::IsErrorTrigger, &CRecorderConfiguration::SetErrorTrigger},
    {ModeDlg::IDC_DIGITAL_INPUT_TRIGGER, &CRecorderConfiguration::IsDigitalInputTrigger,
     &CRecorderConfiguration::SetDigitalInputTrigger},
    {ModeDlg::IDC_END_OF_PROFILE_TRIGGER, &CRecorderConfiguration::IsEndOfProfileTrigger,
     &CRecorderConfiguration::SetEndOfProfileTrigger},
};

struct SPercentButton
{
    int id;
    // Share of the samples kept before the trigger, from 0 to 1, as handed to SetPrecedingRatio.
    float ratio;
};
// Looked up by id, because the ids do not follow the percentages: 50% is 1268, 25% is 1269 and 0%
// is 1271.
constexpr SPercentButton percentButtons[] = {
    {ModeDlg::IDC_PERCENT_0, 0.0f},   {ModeDlg::IDC_PERCENT_25, 0.25f}, {ModeDlg::IDC_PERCENT_50, 0.5f},
    {ModeDlg::IDC_PERCENT_75, 0.75f}, {ModeDlg::IDC_PERCENT_100, 1.0f},
};

// Also used for the sub-index, whose value is shown through the same 16-bit conversion. The
// conversion's result is not checked, so the text is whatever it left in the string.
std::string Hex16(WORD value)
{
    std::string text;
    CAsciiDataConversion().UInt16ToHexString(value, &text);
    return text;
}
} // namespace

// The ranges depend on the numbers in the header. The four active boxes must stay consecutive
// (1257 to 1260), as must each left and right scale pair, and no foreign command id may fall
// inside a range. The end-of-profile box (1303) lies away from the other triggers (1275 to 1277)
// and so has its own entry. The last range, 1268 to 1272, covers all five percent buttons although
// its ends are named 50 and 100. The templated handlers supply the channel number, which these
// notifications do not pass on.
const MessageEntry<CConfigureRecorderObjectModeDlg> CConfigureRecorderObjectModeDlg::messageMap[] = {
    MapCommandRange<ModeDlg>(channelIds[0].active, channelIds[3].active, &ModeDlg::OnActiveClicked),
    MapCommandRange<ModeDlg>(channelIds[0].leftScale, channelIds[0].rightScale, &ModeDlg::OnScaleClicked),
    MapCommandRange<ModeDlg>(channelIds[1].leftScale, channelIds[1].rightScale, &ModeDlg::OnScaleClicked),
    MapCommandRange<ModeDlg>(channelIds[2].leftScale, channelIds[2].rightScale, &ModeDlg::OnScaleClicked),
    MapCommandRange<ModeDlg>(channelIds[3].leftScale, channelIds[3].rightScale, &ModeDlg::OnScaleClicked),
    MapCommandRange<ModeDlg>(IDC_MOVEMENT_TRIGGER, IDC_DIGITAL_INPUT_TRIGGER, &ModeDlg::OnTriggerClicked),
    MapCommandRange<ModeDlg>(IDC_END_OF_PROFILE_TRIGGER, IDC_END_OF_PROFILE_TRIGGER, &ModeDlg::OnTriggerClicked),
    MapCommandRange<ModeDlg>(IDC_CONTINUOUS_MODE, IDC_SINGLE_TRIGGER_MODE, &ModeDlg::OnAcquisitionClicked),
    MapCommand<ModeDlg>(IDC_TOTAL_TIME_MODE, &ModeDlg::OnTotalTimeMode),
    MapCommand<ModeDlg>(IDC_SAMPLING_PERIOD_MODE, &ModeDlg::OnSamplingPeriodMode),
    MapControl<ModeDlg>(CBN_SELENDOK, IDC_TOTAL_TIME_CHOICE, &ModeDlg::OnTimingText),
    MapControl<ModeDlg>(CBN_KILLFOCUS, IDC_TOTAL_TIME_CHOICE, &ModeDlg::OnTimingText),
    MapControl<ModeDlg>(CBN_SELENDOK, IDC_SAMPLING_PERIOD_CHOICE, &ModeDlg::OnTimingText),
    MapControl<ModeDlg>(CBN_KILLFOCUS, IDC_SAMPLING_PERIOD_CHOICE, &ModeDlg::OnTimingText),
    MapControl<ModeDlg>(CBN_SELENDOK, channelIds[0].type, &ModeDlg::OnTypeSelected<0>),
    MapControl<ModeDlg>(CBN_SELENDOK, channelIds[1].type, &ModeDlg::OnTypeSelected<1>),
    MapControl<ModeDlg>(CBN_SELENDOK, channelIds[2].type, &ModeDlg::OnTypeSelected<2>),
    MapControl<ModeDlg>(CBN_SELENDOK, channelIds[3].type, &ModeDlg::OnTypeSelected<3>),
    MapControl<ModeDlg>(EN_KILLFOCUS, channelIds[0].index, &ModeDlg::OnIndexKillFocus<0>),
    MapControl<ModeDlg>(EN_KILLFOCUS, channelIds[1].index, &ModeDlg::OnIndexKillFocus<1>),
    MapControl<ModeDlg>(EN_KILLFOCUS, channelIds[2].index, &ModeDlg::OnIndexKillFocus<2>),
    MapControl<ModeDlg>(EN_KILLFOCUS, channelIds[3].index, &ModeDlg::OnIndexKillFocus<3>),
    MapControl<ModeDlg>(EN_KILLFOCUS, channelIds[0].subIndex, &ModeDlg::OnSubIndexKillFocus<0>),
    MapControl<ModeDlg>(EN_KILLFOCUS, channelIds[1].subIndex, &ModeDlg::OnSubIndexKillFocus<1>),
    MapControl<ModeDlg>(EN_KILLFOCUS, channelIds[2].subIndex, &ModeDlg::OnSubIndexKillFocus<2>),
    MapControl<ModeDlg>(EN_KILLFOCUS, channelIds[3].subIndex, &ModeDlg::OnSubIndexKillFocus<3>),
    MapHScroll<ModeDlg>(&ModeDlg::OnHScroll),
    MapCommandRange<ModeDlg>(IDC_PERCENT_50, IDC_PERCENT_100, &ModeDlg::OnPercent),
};

CConfigureRecorderObjectModeDlg::CConfigureRecorderObjectModeDlg(CWnd* parent)
    : CMappedDialog(messageMap, configureRecorderTemplate, parent)
{
}

// To be called before the dialog opens: OnInitDialog reads the device over these values, and they
// remain as the fallback when that read fails.
void CConfigureRecorderObjectModeDlg::CopyConfigurationIn(const CRecorderConfiguration* pConfiguration)
{
    if (pConfiguration)
        m_configuration = *pConfiguration;
}

void CConfigureRecorderObjectModeDlg::CopyConfigurationOut(CRecorderConfiguration* pConfiguration) const
{
    if (!pConfiguration)
        return;
    *pConfiguration = m_configuration;
    // The copy leaves the flags to the next read; the device holds these since OK wrote them.
    for (int k = 0; k < CRecorderConfiguration::k_ChannelCount; ++k)
        pConfiguration->GetChannel(k)->SetActive(m_configuration.GetChannel(k)->IsActive());
}

// The order matters. The base class comes first, then the lists are filled, and only then are
// values selected in them, since a selection needs its entry to be present. The trigger time comes
// after the configuration has been read because the slider's range is the number of samples.
BOOL CConfigureRecorderObjectModeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A failed read leaves the values that were copied in.
    m_configuration.TransferConfiguration(FALSE);
    FillTypeLists();
    for (int k = 0; k < CRecorderConfiguration::k_ChannelCount; ++k)
        RefreshChannel(k);
    FillTimingLists();
    RefreshTimingLayout();
    RefreshTimingValues();
    RefreshAcquisitionMode();
    RefreshTriggerSources();
    RefreshTriggerTime();
    for (int k = 0; k < CRecorderConfiguration::k_ChannelCount; ++k)
        RefreshChannel(k);
    return TRUE;
}

void CConfigureRecorderObjectModeDlg::OnOK()
{
    // Nothing reaches the device before the channels are known to be complete.
    if (!m_configuration.CheckChannelTypes())
        return;
    // On failure the configuration's own error text is shown, or a general one with the code in
    // hex when the code is 0 or has no text. Returning without EndDialog keeps the entries for
    // another try.
    if (!m_configuration.TransferConfiguration(TRUE))
    {
        std::string text;
        const DWORD code = m_configuration.GetLastError();
        if (code == 0 || !GetErrorText(code, &text))
            text = FormatString("The recorder configuration could not be written (error 0x%08X)!", code);
        RecorderMessage(text);
        return;
    }
    EndDialog(IDOK);
}

// Gives the messages of this dialog one title and icon. MessageBox is modal, so a handler
// continues only after the user has closed it.
int CConfigureRecorderObjectModeDlg::RecorderMessage(const std::string& text)
{
    return MessageBox(text, "Recorder Object Mode", MB_OK | MB_ICONERROR);
}

// ---- refreshes

void CConfigureRecorderObjectModeDlg::FillTypeLists()
{
    // The names come from the configuration, and the same texts go back to it through
    // SetChannelDataTypeByName, so they must not be altered for display.
    std::vector<std::string> names;
    m_configuration.GetDataTypeNames(names);
    for (const SChannelIds& ids : channelIds)
        if (auto* list = GetControl<CComboBox>(ids.type))
        {
            list->ResetContent();
            for (const std::string& name : names)
                list->AddString(name);
            // A starting choice, so that the box is not blank; RefreshChannel replaces it when it
            // finds the channel's type.
            list->SetCurSel(0);
        }
}

// Rewrites both fields from the stored channel, which discards text that has been typed but not
// yet stored.
void CConfigureRecorderObjectModeDlg::ShowChannelObject(int k)
{
    const CRecorderChannel& channel = *m_configuration.GetChannel(k);
    SetDlgItemText(channelIds[k].index, Hex16(channel.GetObjectIndex()));
    SetDlgItemText(channelIds[k].subIndex, Hex16(channel.GetObjectSubIndex()));
}

// Reads the flag from the configuration, so SetActive has to come before this call. The check box
// itself stays enabled, otherwise an inactive channel could not be switched on again.
void CConfigureRecorderObjectModeDlg::ShowChannelActive(int k)
{
    const SChannelIds& ids = channelIds[k];
    const bool active = m_configuration.GetChannel(k)->IsActive() != 0;
    CheckDlgButton(ids.active, active ? BST_CHECKED : BST_UNCHECKED);
    // Channels count from 0 in the code and from 1 on the screen: k = 2 reads "Channel 3".
    SetDlgItemText(ids.active, FormatString(active ? "Channel %i\nActive" : "Channel %i\nInactive", k + 1));
    for (int id : {ids.index, ids.subIndex, ids.type, ids.leftScale, ids.rightScale})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(active);
}

void CConfigureRecorderObjectModeDlg::RefreshChannel(int k)
{
    const SChannelIds& ids = channelIds[k];
    const CRecorderChannel& channel = *m_configuration.GetChannel(k);
    ShowChannelObject(k);
    if (auto* list = GetControl<CComboBox>(ids.type))
    {
        // "Signed 8-Bit" selects "Signed 8-Bit Integer".
        const std::string name = Lowercase(channel.GetDataTypeName());
        // Compares without regard to case and takes the first entry that begins with the name. If
        // none does, the list keeps its present selection.
        for (int i = 0; i < list->GetCount(); ++i)
            if (Lowercase(list->GetLBText(i)).rfind(name, 0) == 0)
            {
                list->SetCurSel(i);
                break;
            }
    }
    CheckRadioButton(ids.leftScale, ids.rightScale, channel.IsOnLeftScale() ? ids.leftScale : ids.rightScale);
    ShowChannelActive(k);
}

void CConfigureRecorderObjectModeDlg::FillTimingLists()
{
    const auto fill = [this](int id, const std::vector<std::string>& texts) {
        if (auto* combo = GetControl<CComboBox>(id))
        {
            combo->ResetContent();
            for (const std::string& text : texts)
                combo->AddString(text);
        }
    };
    // One vector serves both lists in turn, so the first is copied into its combo box before the
    // second is fetched.
    std::vector<std::string> texts;
    m_configuration.GetTotalTimeTexts(texts);
    fill(IDC_TOTAL_TIME_CHOICE, texts);
    m_configuration.GetSamplingPeriodTexts(texts);
    fill(IDC_SAMPLING_PERIOD_CHOICE, texts);
}

// Swaps the fields so that the chosen quantity can be edited and the other is read-only. In total
// time mode the total time combo box and the sampling period result are visible; in the other mode
// it is the reverse. Only visibility changes here; RefreshTimingValues supplies the texts.
void CConfigureRecorderObjectModeDlg::RefreshTimingLayout()
{
    const bool totalTime = m_configuration.IsTotalTimeMode() != 0;
    const auto show = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(on);
    };
    show(IDC_TOTAL_TIME_CHOICE, totalTime);
    show(IDC_SAMPLING_PERIOD_RESULT, totalTime);
    show(IDC_TOTAL_TIME_RESULT, !totalTime);
    show(IDC_SAMPLING_PERIOD_CHOICE, !totalTime);
    CheckRadioButton(IDC_TOTAL_TIME_MODE, IDC_SAMPLING_PERIOD_MODE,
                     totalTime ? IDC_TOTAL_TIME_MODE : IDC_SAMPLING_PERIOD_MODE);
}

void CConfigureRecorderObjectModeDlg::SelectOrShow(int id, const std::string& text)
{
    auto* combo = GetControl<CComboBox>(id);
    if (!combo)
        return;
    // The search starts at -1, which means from the first entry, and needs the whole text to
    // match. A value the user typed that is not in the list is therefore still shown, in the edit
    // field.
    const int found = combo->FindStringExact(-1, text);
    if (found >= 0)
        combo->SetCurSel(found);
    else
        combo->SetWindowText(text);
}

// Fills just the pair of fields that RefreshTimingLayout has made visible. After a change of mode
// both are needed, or the visible fields would hold old texts.
void CConfigureRecorderObjectModeDlg::RefreshTimingValues()
{
    if (m_configuration.IsTotalTimeMode())
    {
        SelectOrShow(IDC_TOTAL_TIME_CHOICE, m_configuration.GetTotalTimeText());
        SetDlgItemText(IDC_SAMPLING_PERIOD_RESULT, m_configuration.GetSamplingPeriodText());
    }
    else
    {
        SelectOrShow(IDC_SAMPLING_PERIOD_CHOICE, m_configuration.GetSamplingPeriodText());
        SetDlgItemText(IDC_TOTAL_TIME_RESULT, m_configuration.GetTotalTimeText());
    }
    SetDlgItemText(IDC_SAMPLES, m_configuration.GetNbOfSamplesText());
}

void CConfigureRecorderObjectModeDlg::RefreshAcquisitionMode()
{
    const int mode = m_configuration.GetAcquisitionMode();
    // Any other mode leaves the radio buttons and the trigger controls as they are.
    if (mode != 0 && mode != 1)
        return;
    CheckRadioButton(IDC_CONTINUOUS_MODE, IDC_SINGLE_TRIGGER_MODE,
                     mode == 0 ? IDC_CONTINUOUS_MODE : IDC_SINGLE_TRIGGER_MODE);
    // In continuous mode the trigger controls are greyed but keep their values, so a return to
    // single trigger mode brings back the same settings.
    for (int id : triggerControls)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(mode == 1);
}

void CConfigureRecorderObjectModeDlg::RefreshTriggerSources()
{
    for (const STriggerBox& box : triggerBoxes)
        CheckDlgButton(box.id, (m_configuration.*box.isSet)() ? BST_CHECKED : BST_UNCHECKED);
}

void CConfigureRecorderObjectModeDlg::RefreshTriggerTime()
{
    if (auto* trackbar = GetControl<CSliderCtrl>(IDC_TRACKBAR))
    {
        // The sample count can change with the timing or the channels, so range, ticks and
        // position are set anew each time. The range is set before the position, because a slider
        // limits its position to the current range.
        const int n = m_configuration.GetNbOfSamples();
        trackbar->SetRange(0, n);
        trackbar->ClearTics();
        trackbar->SetTic(n / 2);
        // Multiplying before dividing keeps the tick closer to three quarters: for n = 1002 this
        // gives 751, while n / 4 * 3 would give 750.
        trackbar->SetTic(n * 3 / 4);
        trackbar->SetTic(n / 4);
        trackbar->SetPos(m_configuration.GetPrecedingSamples());
    }
    SetDlgItemText(IDC_PRECEDING_SAMPLES, m_configuration.GetPrecedingSamplesText());
    SetDlgItemText(IDC_PRECEDING_TIME, m_configuration.GetPrecedingTimeText());
}

// ---- notifications

void CConfigureRecorderObjectModeDlg::OnActiveClicked(UINT id)
{
    // Works because the four ids are consecutive: 1259 - 1257 = 2, the third channel.
    const int k = int(id) - channelIds[0].active;
    const bool checked = IsDlgButtonChecked(int(id)) == BST_CHECKED;
    // Active channels form a run from channel 1: the device counts them, it does not list them.
    if (checked)
    {
        // Looks upwards for the first gap. With channels 1 and 2 active, a click on channel 4
        // stops at j = 2, takes the check mark off again and asks for channel 3. The configuration
        // is still unchanged at that point.
        for (int j = 0; j < k; ++j)
            if (!m_configuration.GetChannel(j)->IsActive())
            {
                CheckDlgButton(int(id), BST_UNCHECKED);
                RecorderMessage(FormatString("Channel %i has to be activated first!", j + 1));
                return;
            }
    }
    else
    {
        // Looks downwards from the last channel, so the message names the highest one still
        // active. With all four active, clearing channel 2 asks for channel 4 first, which leads
        // the user through an order that works.
        for (int j = CRecorderConfiguration::k_ChannelCount - 1; j > k; --j)
            if (m_configuration.GetChannel(j)->IsActive())
            {
                CheckDlgButton(int(id), BST_CHECKED);
                RecorderMessage(FormatString("Channel %i has to be deactivated first!", j + 1));
                return;
            }
    }
    m_configuration.GetChannel(k)->SetActive(checked);
    ShowChannelActive(k);
    // Applies the type shown in the list to the channel, then shows the object fields again from
    // the configuration, since setting the type may have changed them.
    m_configuration.SetChannelDataTypeByName(k, GetDlgItemText(channelIds[k].type));
    ShowChannelObject(k);
    // The timing and the trigger time are read back because the number of active channels can
    // affect the samples available to each.
    RefreshTimingValues();
    RefreshTriggerTime();
}

void CConfigureRecorderObjectModeDlg::OnScaleClicked(UINT id)
{
    // The id serves only to find the channel: 1274 is the right scale button of k = 1. Which scale
    // applies is then read from the state of the left button.
    for (int k = 0; k < CRecorderConfiguration::k_ChannelCount; ++k)
    {
        const SChannelIds& ids = channelIds[k];
        if (int(id) != ids.leftScale && int(id) != ids.rightScale)
            continue;
        if (IsDlgButtonChecked(ids.leftScale) == BST_CHECKED)
            m_configuration.GetChannel(k)->SetLeftScale();
        else
            m_configuration.GetChannel(k)->SetRightScale();
    }
}

// Stores all four boxes whichever was clicked, so the id is not needed and the configuration
// matches the screen afterwards.
void CConfigureRecorderObjectModeDlg::OnTriggerClicked(UINT)
{
    // An indeterminate box counts as set.
    for (const STriggerBox& box : triggerBoxes)
        (m_configuration.*box.set)(IsDlgButtonChecked(box.id) != BST_UNCHECKED);
}

void CConfigureRecorderObjectModeDlg::OnAcquisitionClicked(UINT)
{
    if (IsDlgButtonChecked(IDC_CONTINUOUS_MODE) == BST_CHECKED)
        m_configuration.SetAcquisitionMode(0);
    else if (IsDlgButtonChecked(IDC_SINGLE_TRIGGER_MODE) == BST_CHECKED)
        m_configuration.SetAcquisitionMode(1);
    // Greys or enables the trigger controls to suit the mode just stored.
    RefreshAcquisitionMode();
}

void CConfigureRecorderObjectModeDlg::OnTotalTimeMode()
{
    // The mode is stored first because both refreshes ask the configuration for it.
    m_configuration.SetTotalTimeMode(TRUE);
    RefreshTimingLayout();
    RefreshTimingValues();
}

void CConfigureRecorderObjectModeDlg::OnSamplingPeriodMode()
{
    m_configuration.SetTotalTimeMode(FALSE);
    RefreshTimingLayout();
    RefreshTimingValues();
}

// Serves both timing combo boxes, on a selection and on loss of focus, the latter to catch typed
// text. The mode, not the sender, decides which box is read, as only that box is visible.
void CConfigureRecorderObjectModeDlg::OnTimingText()
{
    if (m_configuration.IsTotalTimeMode())
        m_configuration.SetTotalTimeText(GetDlgItemText(IDC_TOTAL_TIME_CHOICE));
    else
        m_configuration.SetSamplingPeriodText(GetDlgItemText(IDC_SAMPLING_PERIOD_CHOICE));
    // Shows the text as the configuration now gives it, which may differ from what was entered,
    // along with the other quantity and the sample count that follow from it.
    RefreshTimingValues();
    RefreshTriggerTime();
}

// Reached from OnTypeSelected with the channel number fixed at compile time. The timing and
// trigger fields are refreshed as they may depend on the size of the recorded types.
void CConfigureRecorderObjectModeDlg::TypeSelected(int k)
{
    m_configuration.SetChannelDataTypeByName(k, GetDlgItemText(channelIds[k].type));
    RefreshTimingValues();
    RefreshTriggerTime();
}

// Runs when the index field loses the focus. Text that converts is stored in the configuration;
// otherwise the stored index is put back and the focus returns to the field, so the configuration
// never receives a value from a failed conversion.
void CConfigureRecorderObjectModeDlg::IndexLeft(int k)
{
    WORD value = 0;
    if (CDataConversion().HexStringToUInt16(GetDlgItemText(channelIds[k].index), &value, TRUE))
    {
        m_configuration.SetChannelIndex(k, value);
        return;
    }
    SetDlgItemText(channelIds[k].index, Hex16(m_configuration.GetChannel(k)->GetObjectIndex()));
    GotoDlgCtrl(GetDlgItem(channelIds[k].index));
}

void CConfigureRecorderObjectModeDlg::SubIndexLeft(int k)
{
    WORD value = 0;
    if (CDataConversion().HexStringToUInt16(GetDlgItemText(channelIds[k].subIndex), &value, TRUE))
    {
        m_configuration.SetChannelSubIndex(k, static_cast<BYTE>(value & 0xFF));
        return;
    }
    // As for the index, text that cannot be converted gives way to the stored value.
    SetDlgItemText(channelIds[k].subIndex, Hex16(m_configuration.GetChannel(k)->GetObjectSubIndex()));
    GotoDlgCtrl(GetDlgItem(channelIds[k].subIndex));
}

void CConfigureRecorderObjectModeDlg::OnHScroll(UINT code, UINT, CWnd* control)
{
    auto* trackbar = GetControl<CSliderCtrl>(IDC_TRACKBAR);
    // Acts only at the end of a slider movement, so positions passed on the way are not stored.
    // Scroll messages from other controls are ignored.
    if (!trackbar || control != trackbar || code != TB_ENDTRACK)
        return;
    m_configuration.SetPrecedingSamples(static_cast<WORD>(trackbar->GetPos()));
    // Shows the preceding samples and time, and sets the slider to the value the configuration now
    // holds.
    RefreshTriggerTime();
}

// The share is handed over as a ratio and the configuration works out the samples; the refresh
// then moves the slider to them. Id 1270, for example, finds the 75% row and passes 0.75.
void CConfigureRecorderObjectModeDlg::OnPercent(UINT id)
{
    for (const SPercentButton& button : percentButtons)
        if (button.id == int(id))
        {
            m_configuration.SetPrecedingRatio(button.ratio);
            RefreshTriggerTime();
        }
}
