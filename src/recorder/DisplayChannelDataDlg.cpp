/*
 * Reads a drive's recorder, decodes its ring buffer into recorded channels and shows, loads and
 * saves them. The device reads fill a state record, the decoder turns that into m_recordedData,
 * and the chart, the curve list and the file writers work from there. Init must come first, as it
 * supplies the manager, the configuration and the device. The same object also serves the export
 * without a window, so the reading and saving path must not depend on controls. Row numbers in the
 * curve list equal channel numbers, which the check box and cursor handling rely on.
 */
#include "recorder/DisplayChannelDataDlg.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "core/ErrorCodes.h"
#include "core/LayerParameter.h"
#include "platform/File.h"
#include "platform/FolderListing.h"
#include "platform/MessageService.h"
#include "recorder/ConfigureRecorderObjectModeDlg.h"
#include "recorder/DataRecorderManager.h"
#include "recorder/RecorderConfiguration.h"
#include "recorder/RecorderObjects.h"
#include "recorder/RecorderText.h"
#include "recorder/SetupScaleDlg.h"

namespace
{
// "µs" in the Windows-1252 code page that the recorded data files keep.
const std::string k_MicrosecondUnit = "\xB5s";

// The files the recorded data are saved as, by extension. Their Save As filters are the first,
// in this order; the binary file, the one that loads again, is shown anew once saved.
struct SDataFileForm
{
    // Lower case, with the dot and four characters long, because DataFileFormOf compares it with
    // the lowercased last four characters of the path.
    const char* extension;
    BOOL (CRecordedData::*write)(const std::string& path) const;
    const char* savedText;
    bool showsDataAgain;
};
constexpr SDataFileForm dataFileForms[] = {
    {".rda", &CRecordedData::WriteRdaFile, "RecordedData saved to Binary File", true},
    {".csv", &CRecordedData::WriteCsvFile, "RecordedData saved to CSV File", false},
    {".txt", &CRecordedData::WriteTxtFile, "RecordedData saved to ASCII File", false},
};

// The form of a file name by its last four characters, in any case; null for none.
const SDataFileForm* DataFileFormOf(const std::string& path)
{
    // "C:/Data/REC.CSV" gives ".csv" and finds the second form. A path shorter than four
    // characters is compared whole, which keeps substr from starting before the beginning.
    const std::string extension = Lowercase(path.size() >= 4 ? path.substr(path.size() - 4) : path);
    for (const SDataFileForm& form : dataFileForms)
        if (extension == form.extension)
            return &form;
    return nullptr;
}

using DataDlg = CDisplayChannelDataDlg;
constexpr DWORD hiddenButton = WS_HIDDEN | WS_TABSTOP;

// The rectangles are replaced by the layout as soon as the dialog opens; they only keep the
// controls apart until then.
const SControlTemplate displayDataControls[] = {
    {IDOK, EControlKind::defaultButton, "Exit", {476, 232, 50, 16}, WS_TABSTOP},
    {DataDlg::IDC_DISPLAY_MODE_GROUP, EControlKind::groupBox, "Display Mode", {421, 9, 105, 37}},
    {DataDlg::IDC_LINEAR_MODE, EControlKind::radioButton, "Linear Mode", {428, 20, 92, 10}, WS_GROUP | WS_TABSTOP},
    {DataDlg::IDC_SAMPLE_AND_HOLD, EControlKind::radioButton, "Sample && Hold", {428, 32, 92, 10}},
    {DataDlg::IDC_AVAILABLE_CURVES, EControlKind::staticText, "Available Curves", {421, 52, 105, 10}, WS_GROUP},
    {DataDlg::IDC_CURVE_LIST, EControlKind::listView, "", {421, 63, 105, 59},
     LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP},
    {DataDlg::IDC_CURSOR_GROUP, EControlKind::groupBox, "Cursor", {421, 129, 105, 49}},
    {DataDlg::IDC_CURSOR_OFF, EControlKind::radioButton, "Off", {428, 140, 92, 10}, WS_GROUP | WS_TABSTOP},
    {DataDlg::IDC_FREE_CURSOR, EControlKind::radioButton, "Free Cursor", {428, 152, 92, 10}},
    {DataDlg::IDC_ATTACHED_CURSOR, EControlKind::radioButton, "Attached Cursor", {428, 164, 92, 10}},
    {DataDlg::IDC_UPDATE_DISPLAY, EControlKind::pushButton, "&Update Display", {421, 184, 105, 15},
     hiddenButton | WS_GROUP},
    {DataDlg::IDC_CONFIGURE_RECORDER, EControlKind::pushButton, "&Configure Recorder", {421, 202, 105, 15},
     hiddenButton},
    {DataDlg::IDC_START, EControlKind::pushButton, "St&art", {10, 232, 50, 16}, hiddenButton},
    {DataDlg::IDC_STOP, EControlKind::pushButton, "St&op", {63, 232, 50, 16}, hiddenButton},
    {DataDlg::IDC_FORCE_TRIGGER, EControlKind::pushButton, "&Force Trigger", {117, 232, 50, 16}, hiddenButton},
    {DataDlg::IDC_HIDDEN_GROUP, EControlKind::groupBox, "Static", {175, 230, 60, 20}, WS_HIDDEN},
};

// The size is in dialog units: with a font 6 pixels wide and 13 high, 536 × 6 / 4 = 804 and 257 ×
// 13 / 8 is about 418 pixels.
const SDialogTemplate displayDataTemplate = {DataDlg::IDD,
                                             "Display Data",
                                             536,
                                             257,
                                             DS_RESIZABLE | DS_SYSMENU | DS_MINIMIZEBOX | DS_MAXIMIZEBOX,
                                             displayDataControls};

// The graph's first place and the layout's measures.
const CRect k_GraphStart(15, 15, 621, 367);
// These measures are pixels, as Layout passes them to MoveWindow, while the template's rectangles
// above are dialog units.
constexpr int k_Margin = 15;
constexpr int k_ColumnWidth = 158;
constexpr int k_RadioIndent = 10;
constexpr int k_RadioHeight = 16;
constexpr int k_ButtonWidth = 75;
constexpr int k_BottomButtonHeight = 26;
constexpr int k_ColumnButtonHeight = 24;
constexpr int k_ListHeight = 96;
// The list's column leaves room for the check box and a scroll bar.
constexpr int k_ColumnRoom = 16;

// A point's value as the chart's scale counts it; false for a type that does not count.
bool ScaleValue(const VARIANT& v, float& value)
{
    // The float serves only to find an axis range, so rounding large numbers is acceptable:
    // 16777217 becomes 16777216. For a type not listed here the caller's value stays untouched.
    switch (v.vt)
    {
    case VT_I1: value = float(v.cVal); return true;
    case VT_I2: value = float(v.iVal); return true;
    case VT_UI1: value = float(v.bVal); return true;
    case VT_UI2: value = float(v.uiVal); return true;
    case VT_I4: value = float(v.lVal); return true;
    case VT_UI4: value = float(v.ulVal); return true;
    case VT_R4: value = v.fltVal; return true;
    case VT_R8: value = float(v.dblVal); return true;
    default: return false;
    }
}

// The running extent of the values on one axis. Maximum and minimum mean nothing until seen is
// true, so a reader must test it first.
struct SAxisRange
{
    bool seen = false;
    float maximum = 0;
    float minimum = 0;
    void Take(float v)
    {
        // The first value replaces the initial zeros instead of being compared with them. Values 5
        // and 9 therefore give 5 to 9, not 0 to 9.
        maximum = seen ? std::max(maximum, v) : v;
        minimum = seen ? std::min(minimum, v) : v;
        seen = true;
    }
};
} // namespace

// The two range entries need the ids of each radio group to be consecutive. Both button messages
// lead to the same handler, and the recorder configuration can be reached by the button's id as
// well as by a command id.
const MessageEntry<CDisplayChannelDataDlg> CDisplayChannelDataDlg::messageMap[] = {
    MapSize<DataDlg>(&DataDlg::OnSize),
    MapContextMenu<DataDlg>(&DataDlg::OnContextMenu),
    MapCommand<DataDlg>(IDOK, &DataDlg::OnExit),
    MapCommandRange<DataDlg>(IDC_LINEAR_MODE, IDC_SAMPLE_AND_HOLD, &DataDlg::OnDisplayMode),
    MapCommandRange<DataDlg>(IDC_CURSOR_OFF, IDC_ATTACHED_CURSOR, &DataDlg::OnCursorMode),
    MapNotify<DataDlg>(LVN_ITEMCHANGED, IDC_CURVE_LIST, &DataDlg::OnCurveChanged),
    MapCommand<DataDlg>(IDC_UPDATE_DISPLAY, &DataDlg::OnUpdateDisplay),
    MapCommand<DataDlg>(IDC_START, &DataDlg::OnStart),
    MapCommand<DataDlg>(IDC_STOP, &DataDlg::OnStop),
    MapCommand<DataDlg>(IDC_FORCE_TRIGGER, &DataDlg::OnForceTrigger),
    MapCommand<DataDlg>(IDC_CONFIGURE_RECORDER, &DataDlg::OnConfigureRecorderMenu),
    MapCommand<DataDlg>(ID_CONFIGURE_RECORDER, &DataDlg::OnConfigureRecorderMenu),
    MapMessage<DataDlg>(WM_REFRESH, &DataDlg::OnRefresh),
    MapMessage<DataDlg>(WM_UPDATE_BUTTONS, &DataDlg::OnUpdateButtons),
    MapMessage<DataDlg>(WM_UPDATE_BUTTONS_TOO, &DataDlg::OnUpdateButtons),
};

// The parameter stack is created here because Init assigns into the existing object. The menu
// keeps a plain pointer back to this dialog, which is sound because it is a member and ends with
// it.
CDisplayChannelDataDlg::CDisplayChannelDataDlg(CWnd* parent)
    : CMappedDialog(messageMap, displayDataTemplate, parent), m_pLayerParameters(std::make_unique<CLayerParameterStack>())
{
    m_contextMenu.SetDialog(this);
}

CDisplayChannelDataDlg::~CDisplayChannelDataDlg() = default;

// Runs in both directions, depending on the argument of UpdateData. A radio group is stored as the
// position of its selected button: display mode 0 is linear and 1 is sample and hold; cursor mode
// 0 is off, 1 free and 2 attached. The WS_GROUP styles in the template mark where each group
// begins, so the order of the buttons there fixes these numbers.
void CDisplayChannelDataDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_CURVE_LIST, m_pCurveList);
    DDX_Radio(dx, IDC_LINEAR_MODE, m_displayMode);
    DDX_Radio(dx, IDC_CURSOR_OFF, m_cursorMode);
}

// The base class comes first because its data exchange binds m_pCurveList. The chart is created
// before the recorder is read, since ReadRecorderData draws only into an existing window.
BOOL CDisplayChannelDataDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_graph.CreateChild(this, IDC_GRAPH, k_GraphStart, "Graph");
    // Laid out for the template's size: 804 × 418 pixels in the fixed font's dialog units, more
    // where the screen's font makes the window larger.
    const CRect client = GetClientRect();
    // The layout has to precede the list's column, whose width is taken from the list's final
    // client area.
    Layout(client.Width(), client.Height());
    if (m_pCurveList)
    {
        m_pCurveList->InsertColumn(0, "Curve", m_pCurveList->GetClientRect().Width() - k_ColumnRoom);
        m_pCurveList->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    }
    m_listNotifications = TRUE;
    // A failed read does not keep the dialog from opening: the list is then filled with whatever
    // channels were decoded. The list comes after the read because it mirrors m_recordedData.
    ReadRecorderData();
    UpdateButtons();
    FillCurveList();
    return TRUE;
}

// A size message can arrive before the controls and the chart exist; Layout passes over those that
// are not there yet.
void CDisplayChannelDataDlg::OnSize(UINT, int cx, int cy)
{
    Layout(cx, cy);
}

// Places everything from the client size: the button row hangs on the bottom edge, the column on
// the right edge, and the chart takes the space that remains.
void CDisplayChannelDataDlg::Layout(int cx, int cy)
{
    const auto place = [this](int id, int x, int y, int width, int height) {
        // A width or height below zero, as in a very small window, is raised to zero so that the
        // rectangle never turns inside out.
        if (CWnd* control = GetDlgItem(id))
            control->MoveWindow(CRect(x, y, x + std::max(width, 0), y + std::max(height, 0)));
    };
    // Along the bottom: the recorder buttons on the left, Exit on the right.
    const int bottom = cy - 41;
    place(IDC_START, k_Margin, bottom, k_ButtonWidth, k_BottomButtonHeight);
    place(IDC_STOP, k_Margin + 80, bottom, k_ButtonWidth, k_BottomButtonHeight);
    place(IDC_FORCE_TRIGGER, k_Margin + 160, bottom, k_ButtonWidth, k_BottomButtonHeight);
    place(IDOK, cx - 90, bottom, k_ButtonWidth, k_BottomButtonHeight);

    // The right-hand column, from the top.
    const int left = cx - k_Margin - k_ColumnWidth;
    const int radioLeft = left + k_RadioIndent;
    const int radioWidth = k_ColumnWidth - 2 * k_RadioIndent;
    // The running top of the next block. It goes 15, 85, 103, 209, 299 and 329, so the last button
    // ends at 353, above the bottom row, which starts at 377 in a client area 418 high.
    int y = k_Margin;
    place(IDC_DISPLAY_MODE_GROUP, left, y, k_ColumnWidth, 60);
    place(IDC_LINEAR_MODE, radioLeft, y + 18, radioWidth, k_RadioHeight);
    place(IDC_SAMPLE_AND_HOLD, radioLeft, y + 38, radioWidth, k_RadioHeight);
    y += 70;
    place(IDC_AVAILABLE_CURVES, left, y, k_ColumnWidth, k_RadioHeight);
    y += 18;
    place(IDC_CURVE_LIST, left, y, k_ColumnWidth, k_ListHeight);
    y += k_ListHeight + 10;
    place(IDC_CURSOR_GROUP, left, y, k_ColumnWidth, 80);
    place(IDC_CURSOR_OFF, radioLeft, y + 18, radioWidth, k_RadioHeight);
    place(IDC_FREE_CURSOR, radioLeft, y + 38, radioWidth, k_RadioHeight);
    place(IDC_ATTACHED_CURSOR, radioLeft, y + 58, radioWidth, k_RadioHeight);
    y += 90;
    place(IDC_UPDATE_DISPLAY, left, y, k_ColumnWidth, k_ColumnButtonHeight);
    y += k_ColumnButtonHeight + 6;
    place(IDC_CONFIGURE_RECORDER, left, y, k_ColumnWidth, k_ColumnButtonHeight);

    // For 804 × 418 pixels left is 631 and bottom is 377, so the chart spans 15 to 621 across and
    // 15 to 367 down, the same rectangle as k_GraphStart.
    if (m_graph.IsWindow())
        m_graph.MoveWindow(CRect(k_Margin, k_Margin, k_Margin + std::max(left - 25, 0),
                                 k_Margin + std::max(bottom - 25, 0)));
}

void CDisplayChannelDataDlg::OnExit()
{
    EndDialog(IDOK);
}

// Adds the warning icon when the caller names no icon and uses one of the four listed button sets.
// MB_OK alone gets it, MB_OK with MB_ICONERROR stays as it is. Returns what the message box
// returns.
int CDisplayChannelDataDlg::ShowMessage(const std::string& text, UINT type)
{
    const UINT buttons = type & MB_TYPEMASK;
    if ((type & MB_ICONMASK) == 0 &&
        (buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL || buttons == MB_YESNO))
        type |= MB_ICONWARNING;
    return MessageBox(text, "Data Recorder", type);
}

// Rebuilds the chart from m_recordedData. Clearing drops the curves, so visibility and step mode
// are set again for each channel. The scales are fitted only when both the argument and
// m_autoScale ask for it; passing FALSE redraws within the present scales.
void CDisplayChannelDataDlg::UpdateGraph(BOOL autoScale)
{
    m_graph.Clear();
    bool leftUsed = false;
    bool rightUsed = false;
    // Axis 1 is the left scale and 2 the right one, as DecodeRecorderBuffer assigns them. Hidden
    // channels count here and in the ranges below, so hiding a curve does not change the fitted
    // scale.
    for (int c = 0; c < m_recordedData.GetChannelCount(); ++c)
    {
        leftUsed = leftUsed || m_recordedData.GetChannel(c)->GetScaleAxis() == 1;
        rightUsed = rightUsed || m_recordedData.GetChannel(c)->GetScaleAxis() == 2;
    }
    m_graph.SetAxes("", leftUsed, "", rightUsed);

    std::array<SAxisRange, 3> axes{}; // by axis number; 0 unused
    bool timeSeen = false;
    DWORD largest = 0;
    DWORD smallest = 0;
    int period = 0;
    std::string timeUnit;
    for (int c = 0; c < m_recordedData.GetChannelCount(); ++c)
    {
        const CRecordedDataChannel& channel = *m_recordedData.GetChannel(c);
        const BYTE axis = channel.GetScaleAxis();
        for (const CDataPoint& point : channel.GetDataPoints())
        {
            m_graph.AddPoint(static_cast<WORD>(c), axis, channel.GetName(), point);
            float value = 0;
            // A value of another type (only a loaded file can hold one) is drawn but not scaled for.
            if ((axis == 1 || axis == 2) && ScaleValue(point.GetValue(), value))
                axes[axis].Take(value);
            const DWORD t = point.GetTime();
            largest = timeSeen ? std::max(largest, t) : t;
            smallest = timeSeen ? std::min(smallest, t) : t;
            timeSeen = true;
        }
        m_graph.SetCurveVisible(static_cast<BYTE>(c), channel.GetVisible());
        m_graph.SetCurveStepMode(static_cast<BYTE>(c), channel.GetDisplayMode());
        // The channels share one time axis: the longest sampling period decides the room at its
        // end, and the unit is that of the last channel.
        period = std::max(period, channel.GetSamplingPeriod());
        timeUnit = channel.GetTimeUnit();
    }
    if (!autoScale || !m_autoScale)
        return;
    for (int axis = 1; axis <= 2; ++axis)
    {
        const double maximum = axes[axis].seen ? axes[axis].maximum : 1000.0;
        const double minimum = axes[axis].seen ? axes[axis].minimum : -1000.0;
        // A tenth of the span is left free on both sides: values 0 to 200 are scaled from -20 to
        // 220. A constant 5 has no span, so it gets 4 to 6. An axis without values uses ±1000 and
        // ends up at ±1200.
        const double margin = maximum == minimum ? 1.0 : (maximum - minimum) * 0.1;
        m_graph.SetScale(maximum + margin, minimum - margin, axis);
    }
    if (!timeSeen)
    {
        largest = 10000;
        smallest = 0;
    }
    // One sampling period is left after the last point: with a period of 100 and a last time of
    // 900 the axis ends at 1000. A period of 0 leaves 10 instead.
    m_graph.SetTimeRange(largest + DWORD(period != 0 ? period : 10), smallest, timeUnit);
    // Rounding comes last because it works on the value and time ranges just set.
    m_graph.RoundAllScales();
}

// Lists the channels in their own order after emptying the list, which makes the row number the
// channel number.
void CDisplayChannelDataDlg::FillCurveList()
{
    if (!m_pCurveList)
        return;
    m_pCurveList->DeleteAllItems();
    int width = m_pCurveList->GetClientRect().Width() - k_ColumnRoom;
    for (int c = 0; c < m_recordedData.GetChannelCount(); ++c)
    {
        const CRecordedDataChannel& channel = *m_recordedData.GetChannel(c);
        // Inserting a row and setting its check box both raise item changes. With the flag down
        // OnCurveChanged ignores them; otherwise each would be taken for a click and redraw the
        // chart while the list is half filled.
        m_listNotifications = FALSE;
        const int item = m_pCurveList->InsertItem(m_pCurveList->GetItemCount(), channel.GetName());
        m_pCurveList->SetCheck(item, channel.GetVisible() != 0);
        m_listNotifications = TRUE;
        width = std::max(width, m_pCurveList->GetStringWidth(channel.GetName()));
    }
    m_pCurveList->SetColumnWidth(0, width + 15);
    // The flag is up again here, so this selection reaches OnCurveChanged, which applies the
    // cursor mode to the first curve.
    if (m_pCurveList->GetItemCount() > 0)
        m_pCurveList->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CDisplayChannelDataDlg::OnCurveChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // The list's own changes while it is filled are not the user's.
    if (!m_listNotifications || !m_pCurveList)
        return;
    // NMHDR is the first member of NMLISTVIEW, so the header pointer of this notification can be
    // read as the larger structure.
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only a change of the check box counts: the list reports whole states, and a selection
    // that moves away from a checked item must not take it back.
    if ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK)
    {
        // The row whose box was clicked also becomes the selected one, so that the cursor follows
        // it. A notification caused by this carries no check box change and so does not enter this
        // branch again.
        m_pCurveList->SetItemState(change->iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // List views report -1 for a change to all items at once; such a number must not be used
        // as a channel.
        if (change->iItem >= 0 && change->iItem < m_recordedData.GetChannelCount())
        {
            const bool checked = (change->uNewState & LVIS_STATEIMAGEMASK) == LVIS_CHECKED;
            m_recordedData.SetChannelVisible(change->iItem, checked ? int(LVIS_CHECKED) : 0);
            // FALSE keeps the present scales, including a range set by hand, when a curve is only
            // shown or hidden.
            UpdateGraph(FALSE);
        }
    }
    ApplyCursorMode();
}

// Takes the radio choice and gives it to all channels, whatever mode each had before. The chart is
// changed for the present view and the recorded data for later, because UpdateGraph reads the mode
// back from there after clearing the chart.
void CDisplayChannelDataDlg::ApplyDisplayMode()
{
    UpdateData(TRUE);
    for (int c = 0; c < m_recordedData.GetChannelCount(); ++c)
    {
        m_graph.SetCurveStepMode(static_cast<BYTE>(c), m_displayMode);
        m_recordedData.SetChannelDisplayMode(c, m_displayMode);
    }
    m_graph.Invalidate();
}

// Applies the cursor radio choice to the selected row. Off and free cursor take the selected row
// as it is; the attached cursor looks for a checked curve and, if the selected one is unchecked,
// moves the selection.
void CDisplayChannelDataDlg::ApplyCursorMode()
{
    UpdateData(TRUE);
    const int selected = m_pCurveList ? m_pCurveList->GetNextItem(-1, LVNI_SELECTED) : -1;
    // With no row selected there is no curve number to pass on, so the chart keeps its cursor mode
    // and is only repainted.
    if (selected < 0)
    {
        m_graph.Invalidate();
        return;
    }
    const int channels = m_recordedData.GetChannelCount();
    if (m_cursorMode != 2 || m_pCurveList->GetCheck(selected))
    {
        // A row number at or beyond the channel count has no recorded curve to attach to, so the
        // attached cursor is switched off for it.
        const int mode = m_cursorMode == 2 && selected >= channels ? 0 : m_cursorMode;
        m_graph.SetCursorMode(mode, selected);
    }
    else
    {
        // The attached cursor needs a shown curve: the first checked one takes the selection.
        int checked = -1;
        for (int i = 0; i < m_pCurveList->GetItemCount() && checked < 0; ++i)
            if (m_pCurveList->GetCheck(i))
                checked = i;
        if (checked >= 0)
        {
            m_pCurveList->SetItemState(checked, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            if (checked < channels)
                m_graph.SetCursorMode(m_cursorMode, checked);
            else
                m_graph.SetCursorMode(0, checked - channels);
            return;
        }
        // Reached only when no row is checked. The user is told, and the mode is still set for the
        // selected row.
        ShowMessage("No visible curve!", MB_OK | MB_ICONINFORMATION);
        m_graph.SetCursorMode(m_cursorMode, selected);
    }
    m_graph.Invalidate();
}

// The member is set first because UpdateGraph tests it too. Switching off leaves the scales where
// they are, as a starting point for values set by hand.
void CDisplayChannelDataDlg::SetAutoScale(BOOL autoScale)
{
    m_autoScale = autoScale;
    if (m_autoScale)
        UpdateGraph(TRUE);
}

// Matches the recorder buttons to the acquisition mode. Mode 1 asks the drive for its status, mode
// 0 offers only Stop, and other modes leave the buttons as they were.
void CDisplayChannelDataDlg::UpdateButtons()
{
    if (!m_pConfiguration)
        return;
    const auto enable = [this](int id, bool on) {
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(on);
    };
    switch (m_pConfiguration->GetAcquisitionMode())
    {
    case 1:
    {
        DWORD status = 0;
        // Status 0 means idle. A read that fails counts as not idle, so Start is then disabled
        // while Stop and Force Trigger stay available.
        const bool idle = ReadObject(k_RecorderStatus, 0, &status, sizeof(status), nullptr) && status == 0;
        enable(IDC_START, idle);
        enable(IDC_STOP, !idle);
        enable(IDC_FORCE_TRIGGER, !idle);
        break;
    }
    case 0:
        enable(IDC_START, false);
        enable(IDC_STOP, true);
        enable(IDC_FORCE_TRIGGER, false);
        break;
    default: break;
    }
}

LRESULT CDisplayChannelDataDlg::OnUpdateButtons(WPARAM, LPARAM)
{
    UpdateButtons();
    return 0;
}

LRESULT CDisplayChannelDataDlg::OnRefresh(WPARAM, LPARAM)
{
    // The list is filled only on the first refresh after a start, since AfterRecorderStarted
    // lowers the flag. Later refreshes redraw the curves but leave the user's selection alone.
    if (!m_curveListFilled)
    {
        FillCurveList();
        m_curveListFilled = TRUE;
    }
    UpdateGraph(TRUE);
    return 0;
}

void CDisplayChannelDataDlg::OnUpdateDisplay()
{
    CWaitCursor wait;
    // Passing TRUE replaces the channels, so the list must be refilled before the cursor is
    // applied to its selected row. When the read fails, the earlier data are still there and are
    // shown again.
    UpdateRecorderData(TRUE);
    FillCurveList();
    UpdateGraph(TRUE);
    ApplyCursorMode();
}

// Callers must have checked m_pConfiguration. Lowering the flag makes the next WM_REFRESH rebuild
// the curve list, as the channels may differ from the last recording.
void CDisplayChannelDataDlg::AfterRecorderStarted()
{
    const int mode = m_pConfiguration->GetAcquisitionMode();
    if (mode != 0 && mode != 1)
        return;
    m_curveListFilled = FALSE;
    UpdateButtons();
}

void CDisplayChannelDataDlg::OnStart()
{
    // The conditions run in order: the start command goes out first, and the buttons and list flag
    // change only if it succeeded and the configured channel types pass the check.
    if (m_pManager && m_pManager->StartRecorder(m_hDevice, *m_pLayerParameters, nullptr) && m_pConfiguration &&
        m_pConfiguration->CheckChannelTypes())
        AfterRecorderStarted();
}

void CDisplayChannelDataDlg::OnStop()
{
    if (m_pManager)
        m_pManager->StopRecorder(m_hDevice, *m_pLayerParameters, nullptr);
}

void CDisplayChannelDataDlg::OnForceTrigger()
{
    if (m_pManager)
        m_pManager->ForceTrigger(m_hDevice, *m_pLayerParameters, nullptr);
}

// The settings are copied back only after OK; any other way out returns before the shared
// configuration is touched.
void CDisplayChannelDataDlg::ConfigureRecorder()
{
    if (!m_pConfiguration)
        return;
    CConfigureRecorderObjectModeDlg dialog(this);
    dialog.CopyConfigurationIn(m_pConfiguration);
    if (dialog.DoModal() != IDOK)
        return;
    dialog.CopyConfigurationOut(m_pConfiguration);
    if (m_pConfiguration->CheckChannelTypes())
        AfterRecorderStarted();
}

void CDisplayChannelDataDlg::OnContextMenu(CWnd*, CPoint screenPoint)
{
    // A right click into a zoomed chart stepped the zoom back; it opens no menu.
    if (m_graph.IsWindow() && m_graph.GetClientRect().PtInRect(m_graph.ScreenToClient(screenPoint)) &&
        m_graph.IsZoomed())
        return;
    m_contextMenu.ShowMenu(this, screenPoint);
}

// The steps depend on each other: the curves must be in the chart before their display mode is
// set, and the list must be filled before the cursor looks for the selected row.
void CDisplayChannelDataDlg::ShowNewData()
{
    UpdateGraph(TRUE);
    FillCurveList();
    ApplyDisplayMode();
    ApplyCursorMode();
}

void CDisplayChannelDataDlg::LoadRecordedData()
{
    CFileDialogRequest request;
    request.open = true;
    request.defaultExtension = "rda";
    request.filter = "RecordedData Files (*.rda)|*.rda||";
    request.overwritePrompt = true;
    if (!CurrentUiBackend()->FileDialog(request))
        return;
    switch (m_recordedData.ReadRdaFile(request.fileName))
    {
    case ERdaLoad::loaded: ShowNewData(); break;
    case ERdaLoad::wrongVersion: ShowMessage("File Version is too old!", MB_OK | MB_ICONINFORMATION); break;
    // The data stay as they were: the file is read whole or not at all.
    case ERdaLoad::malformed: ShowMessage("File could not be loaded!", MB_OK | MB_ICONERROR); break;
    case ERdaLoad::cannotOpen: break;
    }
}

void CDisplayChannelDataDlg::SaveRecordedDataAs()
{
    CFileDialogRequest request;
    request.open = false;
    request.filter = "RecordedData Files (*.rda)|*.rda|CSV Files (*.csv)|*.csv|ASCII Files (*.txt)|*.txt|"
                     "Windows Bitmap (*.bmp)|*.bmp||";
    // A name given without an extension is saved with the chosen filter's, so that "rec1" with
    // the CSV filter is the CSV file the message then names.
    request.filterExtension = true;
    request.fileName = "RecordedData";
    request.overwritePrompt = true;
    if (!CurrentUiBackend()->FileDialog(request))
        return;
    m_graph.Invalidate();
    // By the filter the user chose, under the name the user chose: the data files' filters come
    // first, in the order of their table, then the chart's picture.
    const std::string& path = request.fileName;
    // Filter numbers count from 1: filter 2 gives form 1, the CSV file, and filter 4 gives 3, the
    // table's size, which stands for the bitmap. A 0 would wrap to the largest size_t and match
    // neither branch. A new form in the table therefore needs its filter at the same position in
    // the string above.
    const size_t form = static_cast<size_t>(request.filterIndex) - 1;
    if (form < std::size(dataFileForms))
    {
        // The result is kept so that the message comes after the chart has been redrawn.
        const BOOL written = (m_recordedData.*dataFileForms[form].write)(path);
        if (dataFileForms[form].showsDataAgain)
            ShowNewData();
        ShowSaveResult(written, dataFileForms[form].savedText, path);
    }
    else if (form == std::size(dataFileForms))
        ShowSaveResult(m_graph.SaveBitmap(path), "RecordedData saved to Bitmap File", path);
}

void CDisplayChannelDataDlg::ShowSaveResult(BOOL written, const char* savedText, const std::string& path)
{
    if (written)
    {
        ShowMessage(savedText, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // What stood in the way, so that the user can choose another name or place.
    std::string reason;
    // The cause is looked up after the failure, a folder of that name first. The default text also
    // serves failures that leave the path creatable.
    if (FolderExists(path))
        reason = "\"" + path + "\" is a folder.";
    else
        switch (CheckFileCreatable(path))
        {
        case EFileAccess::folderMissing: reason = "The folder of \"" + path + "\" does not exist."; break;
        case EFileAccess::denied: reason = "\"" + path + "\" may not be written."; break;
        default: reason = "Writing \"" + path + "\" failed."; break;
        }
    ShowMessage("RecordedData could not be saved!\n" + reason, MB_OK | MB_ICONERROR);
}

void CDisplayChannelDataDlg::SetupScaleValues()
{
    EditGraphScaleValues(m_graph, this);
}

// Must be called before DoModal or ReadRecorderData. The manager, model and configuration are only
// borrowed and have to outlive their use here, while the parameter stack is copied into the
// dialog's own object.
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

// One reading of the recorder, gathered before anything is decoded. It carries the whole buffer,
// so its users allocate it on the heap.
struct CDisplayChannelDataDlg::SRecorderState
{
    WORD channelCount = 0;
    WORD samplesPerChannel = 0;
    // May be less than samplesPerChannel when the ring is not full; the decoder takes only this
    // many samples.
    WORD recordedSamples = 0;
    // The ring position of the oldest sample, counted in samples and not in words, and the same
    // for each channel.
    WORD startOffset = 0;
    WORD samplingPeriodUnits = 0;
    std::array<WORD, k_BufferWords> buffer{};
};

BOOL CDisplayChannelDataDlg::ReadObject(WORD index, BYTE subIndex, void* pBuffer, DWORD size, DWORD* pErrorCode)
{
    DWORD code = 0;
    const BOOL result = CRecorderConfiguration::ReadDeviceObject(m_pDeviceModel, m_hDevice, *m_pLayerParameters,
                                                                 index, subIndex, pBuffer, size, &code);
    // Keeps the code of the first failed read since the member was last set to 0, so that later
    // failures do not hide the cause ReadRecorderData reports.
    if (!result && m_readErrorCode == 0)
        m_readErrorCode = code;
    if (pErrorCode)
        *pErrorCode = code;
    return result;
}

// The chain stops at the first failed read and returns FALSE, so the decoder never sees a partly
// read state.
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

// Reads and decodes without clearing earlier points, which suits a dialog that holds no data yet;
// UpdateRecorderData is the one for reading again. The stored code is reset first so that it
// belongs to this reading.
BOOL CDisplayChannelDataDlg::ReadRecorderData(DWORD* pErrorCode)
{
    auto pState = std::make_unique<SRecorderState>();
    m_readErrorCode = 0;
    const BOOL result = ReadRecorderState(*pState) && Decode(*pState);
    // Decoding can fail although each read succeeded, for example when the counts lead beyond the
    // buffer. No read code exists then, and Bad Parameter is reported.
    if (!result && pErrorCode)
        *pErrorCode = m_readErrorCode != 0 ? m_readErrorCode : k_Error_BadParameter;
    // Without a window (the export) there is no chart to feed.
    if (m_graph.IsWindow())
        UpdateGraph(TRUE);
    return result;
}

// The state is read completely before anything is cleared, so a failed read leaves the earlier
// recording in place. TRUE drops the channels themselves, FALSE only their points.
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

// The buffer holds one block per channel, each a ring of samplesPerChannel samples. With 4 samples
// per channel, a start offset of 3 and 2 recorded samples, a second channel of two words behind a
// first of one word begins at word 4. Its samples sit at ring positions 3 and 0, which are words
// 10 and 4. Points are added oldest first.
BOOL CDisplayChannelDataDlg::DecodeRecorderBuffer(const WORD* pBuffer, DWORD bufferWords, WORD channelCount,
                                                  WORD startOffset, WORD samplesPerChannel, WORD recordedSamples,
                                                  WORD samplingPeriodUnits)
{
    if (!m_pConfiguration || !pBuffer)
        return FALSE;
    BOOL result = TRUE;
    // Word offsets in 64 bits: the counts come from the device.
    UINT64 channelOffset = 0;
    // The drive counts the period in steps of 100 µs, so 5 becomes 500 in the unit the channels
    // carry.
    const int period = int(samplingPeriodUnits) * 100;
    for (int i = 0; i < channelCount && result; ++i)
    {
        // The drive's object numbers its channels from sub-index 1, the configuration from 0.
        const BYTE subIndex = static_cast<BYTE>(i + 1);
        WORD index = 0;
        WORD objectSubIndex = 0;
        // A failed read does not leave the pass at once: the sample loop below tests result and
        // takes nothing, and the outer loop then ends.
        if (!ReadObject(k_ChannelIndex, subIndex, &index, sizeof(index), nullptr) ||
            !ReadObject(k_ChannelSubIndex, subIndex, &objectSubIndex, sizeof(objectSubIndex), nullptr))
            result = FALSE;
        CRecorderChannel* pChannel = m_pConfiguration->GetChannel(i);
        // The drive may report more channels than the configuration has places for; the surplus is
        // skipped without making the decoding fail.
        if (!pChannel)
            continue;
        // The drive's own assignment replaces the one in the shared configuration, so this must
        // run while the caller holds that configuration's lock.
        pChannel->SetObjectIndex(index);
        pChannel->SetObjectSubIndex(static_cast<BYTE>(objectSubIndex));
        const std::string name = pChannel->GetDisplayName();
        const int dataType = pChannel->GetRecorderDataType();
        const BYTE axis = pChannel->IsOnLeftScale() ? 1 : 2;
        // A channel that is already there is updated in place; only when that is refused is a new
        // one added, with the display mode now chosen.
        if (!m_recordedData.UpdateChannel(i, name, dataType, k_MicrosecondUnit, axis))
            m_recordedData.AddChannel(name, dataType, k_MicrosecondUnit, axis, 1, m_displayMode);
        const DWORD w = pChannel->GetSizeInWords();
        // The test for 0 samples per channel protects the modulo below from a division by zero.
        for (DWORD j = 0; j < recordedSamples && result && samplesPerChannel != 0; ++j)
        {
            const UINT64 position = (UINT64(startOffset) + j) % samplesPerChannel;
            const UINT64 wordIndex = UINT64(w) * position + channelOffset;
            // Checked before the copy: a sample wider than two words would overrun the four bytes,
            // and one ending past bufferWords would read outside the buffer. Points already added
            // are kept, but the result is FALSE.
            if (w > 2 || wordIndex + w > bufferWords)
            {
                result = FALSE;
                break;
            }
            BYTE bytes[4] = {};
            std::memcpy(bytes, pBuffer + wordIndex, 2 * w);
            m_recordedData.AddRawData(i, bytes, 2 * w, period);
        }
        // Steps over the channel's full ring, not just its recorded part, because the next block
        // begins there even when the ring is partly filled.
        channelOffset += UINT64(w) * samplesPerChannel;
    }
    return result;
}

bool CDisplayChannelDataDlg::IsDataFileName(const std::string& fileName)
{
    return DataFileFormOf(fileName) != nullptr;
}

// Picks the format by the extension, unlike SaveRecordedDataAs, which goes by the filter. It must
// use only m_recordedData, because the export releases the configuration's lock before calling it.
// The two early refusals show no message even with showMessage set, and on success pErrorCode is
// not written.
BOOL CDisplayChannelDataDlg::SaveRecordedData(const std::string& fileName, BOOL showMessage, DWORD* pErrorCode)
{
    // Both separators end the folder; the file is opened with '/'.
    std::string path = fileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // "C:\data\rec.csv" is checked as "C:/data". For "/rec.csv" the part before the slash is
    // empty, so the root itself is checked instead.
    if (!FolderExists(folder.empty() && slash == 0 ? "/" : folder))
    {
        if (pErrorCode)
            *pErrorCode = k_FolderMissing;
        return FALSE;
    }
    const SDataFileForm* form = DataFileFormOf(path);
    if (!form)
    {
        if (pErrorCode)
            *pErrorCode = k_Error_FileFormatNotSupported;
        return FALSE;
    }
    const BOOL result = (m_recordedData.*form->write)(path);
    if (!result && pErrorCode)
        *pErrorCode = k_Error_CannotCreateFile;
    if (showMessage)
        ShowSaveResult(result, form->savedText, path);
    return result;
}
