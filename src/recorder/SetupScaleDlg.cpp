/*
 * Lets the user edit the chart's value scales and time range by hand. EditGraphScaleValues copies
 * the ranges out of the chart, runs the dialog on them and writes them back only after OK. The
 * dialog never touches the chart: SetValues has to fill its members before DoModal, DoDataExchange
 * moves them to and from the controls, and GetValues hands them out afterwards.
 */
#include "recorder/SetupScaleDlg.h"

#include "recorder/GraphWnd.h"

namespace
{
// ES_AUTOHSCROLL lets a number longer than the visible field be typed.
constexpr DWORD editStyle = WS_TABSTOP | ES_AUTOHSCROLL;

// The rectangles are x, y, width and height: the left group box starts at 7 and is 105 wide, so it
// ends at 112, before the right one at 118. The two unit texts have ids of their own because
// DoDataExchange replaces their text.
const SControlTemplate setupScaleControls[] = {
    {IDC_STATIC, EControlKind::groupBox, "Left Scale", {7, 7, 105, 50}},
    {IDC_STATIC, EControlKind::staticText, "Max Value", {14, 21, 42, 8}},
    {CSetupScaleDlg::IDC_LEFT_MAX, EControlKind::edit, "", {58, 19, 48, 12}, editStyle},
    {IDC_STATIC, EControlKind::staticText, "Min Value", {14, 38, 42, 8}},
    {CSetupScaleDlg::IDC_LEFT_MIN, EControlKind::edit, "", {58, 36, 48, 12}, editStyle},
    {IDC_STATIC, EControlKind::groupBox, "Right Scale", {118, 7, 105, 50}},
    {IDC_STATIC, EControlKind::staticText, "Max Value", {125, 21, 42, 8}},
    {CSetupScaleDlg::IDC_RIGHT_MAX, EControlKind::edit, "", {169, 19, 48, 12}, editStyle},
    {IDC_STATIC, EControlKind::staticText, "Min Value", {125, 38, 42, 8}},
    {CSetupScaleDlg::IDC_RIGHT_MIN, EControlKind::edit, "", {169, 36, 48, 12}, editStyle},
    {IDC_STATIC, EControlKind::groupBox, "Time Scale", {7, 61, 216, 46}},
    {IDC_STATIC, EControlKind::staticText, "Min Value", {14, 75, 42, 8}},
    {CSetupScaleDlg::IDC_TIME_START, EControlKind::edit, "", {58, 73, 58, 12}, editStyle},
    {CSetupScaleDlg::IDC_TIME_START_UNIT, EControlKind::staticText, "\xB5s", {119, 75, 30, 8}},
    {IDC_STATIC, EControlKind::staticText, "Max Value", {14, 92, 42, 8}},
    {CSetupScaleDlg::IDC_TIME_END, EControlKind::edit, "", {58, 90, 58, 12}, editStyle},
    {CSetupScaleDlg::IDC_TIME_END_UNIT, EControlKind::staticText, "\xB5s", {119, 92, 30, 8}},
    {IDOK, EControlKind::defaultButton, "OK", {118, 112, 50, 14}, WS_TABSTOP},
    {IDCANCEL, EControlKind::pushButton, "&Cancel", {173, 112, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate setupScaleTemplate = {CSetupScaleDlg::IDD,         "Setup Scale Values", 230, 132,
                                            DS_MODALFRAME | DS_SYSMENU, setupScaleControls};
} // namespace

// The table holds pointers to members, not to objects, so one static table serves every dialog
// instance through this->*.
const CSetupScaleDlg::SScaleEdits CSetupScaleDlg::scaleEdits[] = {
    {IDC_LEFT_MAX, IDC_LEFT_MIN, &CSetupScaleDlg::m_left},
    {IDC_RIGHT_MAX, IDC_RIGHT_MIN, &CSetupScaleDlg::m_right},
};

CSetupScaleDlg::CSetupScaleDlg(CWnd* parent) : CDialog(setupScaleTemplate, parent)
{
}

void CSetupScaleDlg::SetValues(double leftMin, double leftMax, BOOL leftEnabled, double rightMin, double rightMax,
                               BOOL rightEnabled, DWORD timeStart, DWORD timeEnd, const std::string& timeUnit)
{
    // SScale lists max before min, the reverse of the parameters. Swapping them here would still
    // compile and would exchange the limits.
    m_left = {leftMax, leftMin, leftEnabled};
    m_right = {rightMax, rightMin, rightEnabled};
    m_timeStart = timeStart;
    m_timeEnd = timeEnd;
    m_timeStartUnit = timeUnit;
    m_timeEndUnit = timeUnit;
}

// The unit is not handed back, as the dialog offers no way to change it.
void CSetupScaleDlg::GetValues(double& leftMin, double& leftMax, double& rightMin, double& rightMax, DWORD& timeStart,
                               DWORD& timeEnd) const
{
    leftMin = m_left.min;
    leftMax = m_left.max;
    rightMin = m_right.min;
    rightMax = m_right.max;
    timeStart = m_timeStart;
    timeEnd = m_timeEnd;
}

BOOL CSetupScaleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Disabling stops only the input: DoDataExchange still covers both scales, so a scale that is
    // not shown goes back to the chart too.
    for (const SScaleEdits& edits : scaleEdits)
        for (int id : {edits.maxId, edits.minId})
            if (CWnd* edit = GetDlgItem(id))
                edit->EnableWindow((this->*edits.scale).enabled != 0);
    // TRUE leaves the choice of the first focused control to the dialog manager.
    return TRUE;
}

void CSetupScaleDlg::DoDataExchange(CDataExchange* dx)
{
    for (const SScaleEdits& edits : scaleEdits)
    {
        DDX_Text(dx, edits.maxId, (this->*edits.scale).max);
        DDX_Text(dx, edits.minId, (this->*edits.scale).min);
    }
    DDX_Text(dx, IDC_TIME_START, m_timeStart);
    DDX_Text(dx, IDC_TIME_END, m_timeEnd);
    DDX_Text(dx, IDC_TIME_START_UNIT, m_timeStartUnit);
    DDX_Text(dx, IDC_TIME_END_UNIT, m_timeEndUnit);
}

BOOL EditGraphScaleValues(CGraphWnd& graph, CWnd* parent)
{
    DWORD timeEnd = 0, timeStart = 0;
    std::string timeUnit;
    // The chart's functions take the end before the start and the maximum before the minimum, the
    // reverse of SetValues and GetValues.
    graph.GetTimeRange(&timeEnd, &timeStart, &timeUnit);
    double leftMax = 0, leftMin = 0, rightMax = 0, rightMin = 0;
    graph.GetScale(leftMax, leftMin, 1);
    graph.GetScale(rightMax, rightMin, 2);
    BOOL leftShown = FALSE, rightShown = FALSE;
    graph.GetAxes(nullptr, &leftShown, nullptr, &rightShown);

    CSetupScaleDlg dialog(parent);
    dialog.SetValues(leftMin, leftMax, leftShown, rightMin, rightMax, rightShown, timeStart, timeEnd, timeUnit);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    dialog.GetValues(leftMin, leftMax, rightMin, rightMax, timeStart, timeEnd);
    // The unit goes back as it came, so the numbers entered count in the unit the chart gave.
    graph.SetTimeRange(timeEnd, timeStart, timeUnit);
    graph.SetScale(leftMax, leftMin, 1);
    graph.SetScale(rightMax, rightMin, 2);
    graph.Invalidate();
    return TRUE;
}
