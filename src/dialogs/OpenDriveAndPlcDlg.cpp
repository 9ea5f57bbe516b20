#include "dialogs/OpenDriveAndPlcDlg.h"

#include "dialogs/NameList.h"

namespace
{
constexpr size_t nodePrefixLength = 5; // "Node "

const SControlTemplate openDriveControls[] = {
    {IDC_STATIC, EControlKind::staticText, "Drive Name", {13, 16, 70, 8}},
    {COpenDriveDlg::IDC_DRIVE_NAME, EControlKind::dropDownList, "", {70, 12, 90, 130}, WS_TABSTOP},
    {IDC_STATIC, EControlKind::staticText, "Node ID", {13, 31, 28, 8}},
    {COpenNodeDeviceDlg::IDC_NODE_ID, EControlKind::dropDownList, "", {70, 27, 90, 126}, WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "&Open", {55, 50, 50, 14}, WS_TABSTOP},
    {IDCANCEL, EControlKind::pushButton, "&Cancel", {110, 50, 50, 14}, WS_TABSTOP},
};

const SControlTemplate openPlcControls[] = {
    {IDC_STATIC, EControlKind::staticText, "PLC Name", {13, 16, 56, 8}},
    {COpenPlcDlg::IDC_PLC_NAME, EControlKind::dropDownList, "", {70, 12, 90, 130}, WS_TABSTOP},
    {IDC_STATIC, EControlKind::staticText, "Node ID", {13, 31, 56, 8}},
    {COpenNodeDeviceDlg::IDC_NODE_ID, EControlKind::dropDownList, "", {70, 27, 90, 126}, WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "&Open", {55, 50, 50, 14}, WS_TABSTOP},
    {IDCANCEL, EControlKind::pushButton, "&Cancel", {110, 50, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate openDriveTemplate = {COpenDriveDlg::IDD, "Open Drive Communication", 171, 74,
                                           DS_MODALFRAME | DS_SYSMENU, openDriveControls};
const SDialogTemplate openPlcTemplate = {COpenPlcDlg::IDD, "Open PLC Communication", 171, 74,
                                         DS_MODALFRAME | DS_SYSMENU, openPlcControls};
} // namespace

COpenNodeDeviceDlg::COpenNodeDeviceDlg(const SDialogTemplate& dialogTemplate, int nameListId,
                                       const char* emptyListText, CWnd* parent)
    : CDialog(dialogTemplate, parent), m_nameListId(nameListId), m_emptyListText(emptyListText)
{
}

void COpenNodeDeviceDlg::SetDeviceNames(const CStringArray& names)
{
    m_names.insert(m_names.end(), names.begin(), names.end());
}

void COpenNodeDeviceDlg::GetSettings(std::string* pName, BYTE* pNodeId) const
{
    if (pName)
        *pName = m_name;
    if (pNodeId)
        *pNodeId = m_nodeId;
}

BOOL COpenNodeDeviceDlg::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(w) == CBN_SELENDOK &&
        (LOWORD(w) == m_nameListId || LOWORD(w) == IDC_NODE_ID))
    {
        if (LOWORD(w) == m_nameListId)
            OnSelEndOkName();
        else
            OnSelEndOkNodeId();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, w, l, result);
}

void COpenNodeDeviceDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, m_nameListId, m_pNameList);
    DDX_Control(dx, IDC_NODE_ID, m_pNodeIdList);
}

BOOL COpenNodeDeviceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_pNameList)
    {
        m_pNameList->ResetContent();
        // Every caller offers one name; several are listed in order, none shows the
        // empty-list text, which stands for the empty name.
        for (const std::string& name : m_names)
            if (m_pNameList->FindStringExact(-1, name) == CB_ERR)
                m_pNameList->AddString(name);
        if (m_pNameList->GetCount() == 0)
            m_pNameList->AddString(m_emptyListText);
        m_pNameList->SetCurSel(0);
    }
    if (m_pNodeIdList)
    {
        m_pNodeIdList->ResetContent();
        FillNodeIds(*m_pNodeIdList);
    }
    OnSelEndOkName();
    OnSelEndOkNodeId();
    return TRUE;
}

BOOL COpenNodeDeviceDlg::OnSelEndOkName()
{
    if (!m_pNameList || m_pNameList->GetCurSel() < 0)
        return FALSE;
    m_name = m_pNameList->GetLBText(m_pNameList->GetCurSel());
    if (m_name == m_emptyListText)
        m_name.clear();
    return TRUE;
}

BOOL COpenNodeDeviceDlg::OnSelEndOkNodeId()
{
    unsigned long number = 0;
    if (!CurrentNumber(m_pNodeIdList, nodePrefixLength, number))
        return FALSE;
    m_nodeId = static_cast<BYTE>(number);
    return TRUE;
}

COpenDriveDlg::COpenDriveDlg(CWnd* parent) : COpenNodeDeviceDlg(openDriveTemplate, IDC_DRIVE_NAME, "No Drive", parent)
{
}

COpenPlcDlg::COpenPlcDlg(CWnd* parent) : COpenNodeDeviceDlg(openPlcTemplate, IDC_PLC_NAME, "No Plc", parent)
{
}
