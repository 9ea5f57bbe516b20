/*
 * Asks for a device name and a node id in two dialogs that share one base class and one layout
 * function. SetDeviceNames supplies the names, OnInitDialog fills both lists and takes their first
 * items as the choice, and each later selection arrives through OnWndMsg and is copied into m_name
 * or m_nodeId. GetSettings reads these members and not the controls. The twins only pass their
 * template, list id and empty-list text to the base class.
 */
#include "dialogs/OpenDriveAndPlcDlg.h"

#include <array>

#include "dialogs/NameList.h"

namespace
{
// Has to equal the length of the prefix that FillNodeIds writes. With 6 the first digit would be
// lost and "Node 12" would be read as 2.
constexpr size_t nodePrefixLength = 5; // "Node "

// The twins' one layout: the name list and its caption, the node list and its caption (each
// caption as wide as the twin has it), the buttons.
constexpr std::array<SControlTemplate, 6> NodeDeviceControls(int nameListId, const char* nameCaption,
                                                             int nameCaptionWidth, int nodeCaptionWidth)
{
    return {{
        {IDC_STATIC, EControlKind::staticText, nameCaption, {13, 16, nameCaptionWidth, 8}},
        {nameListId, EControlKind::dropDownList, "", {70, 12, 90, 130}, WS_TABSTOP},
        {IDC_STATIC, EControlKind::staticText, "Node ID", {13, 31, nodeCaptionWidth, 8}},
        {COpenNodeDeviceDlg::IDC_NODE_ID, EControlKind::dropDownList, "", {70, 27, 90, 126}, WS_TABSTOP},
        {IDOK, EControlKind::defaultButton, "&Open", {55, 50, 50, 14}, WS_TABSTOP},
        {IDCANCEL, EControlKind::pushButton, "&Cancel", {110, 50, 50, 14}, WS_TABSTOP},
    }};
}

constexpr auto openDriveControls = NodeDeviceControls(COpenDriveDlg::IDC_DRIVE_NAME, "Drive Name", 70, 28);
constexpr auto openPlcControls = NodeDeviceControls(COpenPlcDlg::IDC_PLC_NAME, "PLC Name", 56, 56);

const SDialogTemplate openDriveTemplate = {COpenDriveDlg::IDD, "Open Drive Communication", 171, 74,
                                           DS_MODALFRAME | DS_SYSMENU, openDriveControls};
const SDialogTemplate openPlcTemplate = {COpenPlcDlg::IDD, "Open PLC Communication", 171, 74,
                                         DS_MODALFRAME | DS_SYSMENU, openPlcControls};
} // namespace

// The empty-list text is kept as a pointer, so it must outlive the dialog; the twins pass string
// literals.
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
    // The name list's id belongs to the object and not to the class, so it is compared here at run
    // time. WM_COMMAND carries the notification code in the high word of w and the control's id in
    // the low word. Everything else, the two buttons included, goes on to the base class.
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
    // Has to come first: it runs the data exchange that sets the two list pointers used below.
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
    // Setting the current item from code sends no CBN_SELENDOK, so the handlers are called by
    // hand. Without this, pressing Open with both lists untouched would return an empty name and
    // node id 0.
    OnSelEndOkName();
    OnSelEndOkNodeId();
    return TRUE;
}

BOOL COpenNodeDeviceDlg::OnSelEndOkName()
{
    return TakeChosenName(m_pNameList, m_emptyListText, m_name) ? TRUE : FALSE;
}

BOOL COpenNodeDeviceDlg::OnSelEndOkNodeId()
{
    unsigned long number = 0;
    if (!CurrentNumber(m_pNodeIdList, nodePrefixLength, number))
        return FALSE;
    // The list offers 1 to 127, so the number fits into a BYTE.
    m_nodeId = static_cast<BYTE>(number);
    return TRUE;
}

// The id must be the one the name list has in openDriveControls, because DoDataExchange and
// OnWndMsg look for the list under it.
COpenDriveDlg::COpenDriveDlg(CWnd* parent) : COpenNodeDeviceDlg(openDriveTemplate, IDC_DRIVE_NAME, "No Drive", parent)
{
}

COpenPlcDlg::COpenPlcDlg(CWnd* parent) : COpenNodeDeviceDlg(openPlcTemplate, IDC_PLC_NAME, "No Plc", parent)
{
}
