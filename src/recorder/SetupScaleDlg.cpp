#include "recorder/SetupScaleDlg.h"

#include "recorder/GraphWnd.h"

namespace
{
constexpr DWORD editStyle = WS_TABSTOP | ES_AUTOHSCROLL;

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

CSetupScaleDlg::CSetupScaleDlg(CWnd* parent) : CDialog(setupScaleTemplate, parent)
{
}

void CSetupScaleDlg::SetValues(double leftMin, double leftMax, BOOL leftEnabled, double rightMin, double rightMax,
                               BOOL rightEnabled, DWORD timeStart, DWORD timeEnd, const std::string& timeUnit)
{
    m_leftMin = leftMin;
    m_leftMax = leftMax;
    m_leftEnabled = leftEnabled;
    m_rightMin = rightMin;
    m_rightMax = rightMax;
    m_rightEnabled = rightEnabled;
    m_timeStart = timeStart;
    m_timeEnd = timeEnd;
    m_timeStartUnit = timeUnit;
    m_timeEndUnit = timeUnit;
}

void CSetupScaleDlg::GetValues(double& leftMin, double& leftMax, double& rightMin, double& rightMax, DWORD& timeStart,
                               DWORD& timeEnd) const
{
    leftMin = m_leftMin;
    leftMax = m_leftMax;
    rightMin = m_rightMin;
    rightMax = m_rightMax;
    timeStart = m_timeStart;
    timeEnd = m_timeEnd;
}

BOOL CSetupScaleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int id : {IDC_LEFT_MAX, IDC_LEFT_MIN})
        if (CWnd* edit = GetDlgItem(id))
            edit->EnableWindow(m_leftEnabled != 0);
    for (int id : {IDC_RIGHT_MAX, IDC_RIGHT_MIN})
        if (CWnd* edit = GetDlgItem(id))
            edit->EnableWindow(m_rightEnabled != 0);
    return TRUE;
}

void CSetupScaleDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_LEFT_MAX, m_leftMax);
    DDX_Text(dx, IDC_LEFT_MIN, m_leftMin);
    DDX_Text(dx, IDC_RIGHT_MAX, m_rightMax);
    DDX_Text(dx, IDC_RIGHT_MIN, m_rightMin);
    DDX_Text(dx, IDC_TIME_START, m_timeStart);
    DDX_Text(dx, IDC_TIME_END, m_timeEnd);
    DDX_Text(dx, IDC_TIME_START_UNIT, m_timeStartUnit);
    DDX_Text(dx, IDC_TIME_END_UNIT, m_timeEndUnit);
}

BOOL EditGraphScaleValues(CGraphWnd& graph, CWnd* parent)
{
    DWORD timeEnd = 0, timeStart = 0;
    std::string timeUnit;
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
    graph.SetTimeRange(timeEnd, timeStart, timeUnit);
    graph.SetScale(leftMax, leftMin, 1);
    graph.SetScale(rightMax, rightMin, 2);
    graph.Invalidate();
    return TRUE;
}
