#include "dialogs/OpenCommunicationDlg.h"

#include "dialogs/NameList.h"
#include "platform/ui/MessageMap.h"

namespace
{
constexpr const char* noProtocolStacks = "No Protocol Stacks";
constexpr const char* noInterfaces = "No Interfaces";
constexpr const char* noPorts = "No Ports";


const SControlTemplate openCommunicationControls[] = {
    {IDC_STATIC, EControlKind::staticText, "Protocol Stack Name", {13, 16, 68, 8}},
    {COpenCommunicationDlg::IDC_PROTOCOL_STACK_NAME, EControlKind::dropDownList, "", {86, 12, 121, 130}, k_NameListStyle},
    {IDC_STATIC, EControlKind::staticText, "Interface Name", {13, 31, 68, 8}},
    {COpenCommunicationDlg::IDC_INTERFACE_NAME, EControlKind::dropDownList, "", {86, 27, 121, 130}, k_NameListStyle},
    {IDC_STATIC, EControlKind::staticText, "Port Name", {13, 46, 68, 8}},
    {COpenCommunicationDlg::IDC_PORT_NAME, EControlKind::dropDownList, "", {86, 42, 121, 130}, k_NameListStyle},
    {IDC_STATIC, EControlKind::staticText, "Baudrate", {13, 61, 68, 8}},
    {COpenCommunicationDlg::IDC_BAUDRATE, EControlKind::dropDownList, "", {86, 57, 121, 130}, k_NameListStyle},
    {IDC_STATIC, EControlKind::staticText, "Timeout", {13, 76, 68, 8}},
    {COpenCommunicationDlg::IDC_TIMEOUT, EControlKind::edit, "", {86, 72, 55, 12}, WS_TABSTOP | ES_AUTOHSCROLL},
    {IDC_STATIC, EControlKind::staticText, "ms", {144, 76, 10, 8}},
    {IDOK, EControlKind::defaultButton, "&Open", {86, 95, 50, 14}, WS_TABSTOP},
    {IDCANCEL, EControlKind::pushButton, "&Cancel", {157, 95, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate openCommunicationTemplate = {COpenCommunicationDlg::IDD, "Open Communication", 222, 119,
                                                   DS_MODALFRAME | DS_SYSMENU, openCommunicationControls};

// The current item's text, or nothing when the list has no current item.
bool CurrentText(const CComboBox* pList, std::string& text)
{
    if (!pList || pList->GetCurSel() < 0)
        return false;
    text = pList->GetLBText(pList->GetCurSel());
    return true;
}
} // namespace

const MessageEntry<COpenCommunicationDlg> COpenCommunicationDlg::messageMap[] = {
    MapControl<COpenCommunicationDlg>(CBN_SELENDOK, IDC_PROTOCOL_STACK_NAME,
                                      &COpenCommunicationDlg::OnSelectProtocolStack),
    MapControl<COpenCommunicationDlg>(CBN_SELENDOK, IDC_INTERFACE_NAME, &COpenCommunicationDlg::OnSelectInterface),
    MapControl<COpenCommunicationDlg>(CBN_SELENDOK, IDC_PORT_NAME, &COpenCommunicationDlg::OnSelectPort),
    MapControl<COpenCommunicationDlg>(CBN_SELENDOK, IDC_BAUDRATE, &COpenCommunicationDlg::OnSelectBaudrate),
    MapControl<COpenCommunicationDlg>(EN_KILLFOCUS, IDC_TIMEOUT, &COpenCommunicationDlg::OnKillFocusTimeout),
};

COpenCommunicationDlg::COpenCommunicationDlg(CWnd* parent) : CDialog(openCommunicationTemplate, parent)
{
}

BOOL COpenCommunicationDlg::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    return DispatchMessageMap(*this, messageMap, message, w, l, result) || CDialog::OnWndMsg(message, w, l, result);
}

void COpenCommunicationDlg::SetSettings(const CDeviceSettingsList* pTree, const CStringArray* pProtocolStackNames,
                                        const std::string& protocolStackName, const std::string& interfaceName,
                                        const std::string& portName, ULONGLONG baudrate, ULONGLONG timeout)
{
    m_tree = CopySettingsList(pTree);
    if (pProtocolStackNames)
        m_protocolStackNames.insert(m_protocolStackNames.end(), pProtocolStackNames->begin(),
                                    pProtocolStackNames->end());
    m_protocolStackName = protocolStackName;
    m_interfaceName = interfaceName;
    m_portName = portName;
    m_baudrate = baudrate;
    m_timeout = timeout;
}

void COpenCommunicationDlg::GetSettings(std::string* pProtocolStackName, std::string* pInterfaceName,
                                        std::string* pPortName, ULONGLONG* pBaudrate, ULONGLONG* pTimeout) const
{
    if (pProtocolStackName)
        *pProtocolStackName = m_protocolStackName;
    if (pInterfaceName)
        *pInterfaceName = m_interfaceName;
    if (pPortName)
        *pPortName = m_portName;
    if (pBaudrate)
        *pBaudrate = m_baudrate;
    if (pTimeout)
        *pTimeout = m_timeout;
}

BOOL COpenCommunicationDlg::FindDeviceSettings(const std::string& protocolStackName, const std::string& interfaceName,
                                               const std::string& portName, const CDeviceSettings** ppRecord) const
{
    for (const auto& record : m_tree)
        if (record->GetProtocolStackName() == protocolStackName && record->GetInterfaceName() == interfaceName &&
            record->GetPortName() == portName)
        {
            if (ppRecord)
                *ppRecord = record.get();
            return TRUE;
        }
    return FALSE;
}

void COpenCommunicationDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PROTOCOL_STACK_NAME, m_pProtocolStackList);
    DDX_Control(dx, IDC_INTERFACE_NAME, m_pInterfaceList);
    DDX_Control(dx, IDC_PORT_NAME, m_pPortList);
    DDX_Control(dx, IDC_BAUDRATE, m_pBaudrateList);
    DDX_Text(dx, IDC_TIMEOUT, m_timeoutBox);
}

void COpenCommunicationDlg::ResetList(CComboBox* pList)
{
    if (pList)
        pList->ResetContent();
}

void COpenCommunicationDlg::FillNames(CComboBox* pList, ELevel level, std::string& preferred)
{
    if (!pList)
        return;
    const int remembered = pList->GetCurSel();
    for (const auto& record : m_tree)
    {
        std::string name;
        if (level == ELevel::protocolStack)
            name = record->GetProtocolStackName();
        else if (record->GetProtocolStackName() != m_protocolStackName)
            continue;
        else if (level == ELevel::interfaceName)
            name = record->GetInterfaceName();
        else if (record->GetInterfaceName() != m_interfaceName)
            continue;
        else
            name = record->GetPortName();
        if (!name.empty() && pList->FindStringExact(-1, name) == CB_ERR)
            pList->AddString(name);
    }
    const char* emptyText = level == ELevel::protocolStack ? noProtocolStacks
                            : level == ELevel::interfaceName ? noInterfaces
                                                             : noPorts;
    SelectPreferredName(*pList, remembered, emptyText, preferred);
}

void COpenCommunicationDlg::FillBaudrates()
{
    if (!m_pBaudrateList)
        return;
    const CDeviceSettings* pRecord = nullptr;
    FindDeviceSettings(m_protocolStackName, m_interfaceName, m_portName, &pRecord);
    const bool noBaudrates = FillBaudrateList(*m_pBaudrateList, pRecord, m_baudrate, m_timeout);
    m_timeoutBox = noBaudrates ? 0 : m_timeout;
    if (GetSafeHwnd())
        UpdateData(FALSE);
}

void COpenCommunicationDlg::OnSelectProtocolStack()
{
    if (!CurrentText(m_pProtocolStackList, m_protocolStackName))
        return;
    if (m_protocolStackName == noProtocolStacks)
        m_protocolStackName.clear();
    ResetList(m_pInterfaceList);
    ResetList(m_pPortList);
    ResetList(m_pBaudrateList);
    m_baudrate = 0;
    m_timeout = 0;
    FillNames(m_pInterfaceList, ELevel::interfaceName, m_interfaceName);
    FillNames(m_pPortList, ELevel::port, m_portName);
    FillBaudrates();
}

void COpenCommunicationDlg::OnSelectInterface()
{
    if (!CurrentText(m_pInterfaceList, m_interfaceName))
        return;
    if (m_interfaceName == noInterfaces)
        m_interfaceName.clear();
    ResetList(m_pPortList);
    ResetList(m_pBaudrateList);
    m_baudrate = 0;
    m_timeout = 0;
    FillNames(m_pPortList, ELevel::port, m_portName);
    FillBaudrates();
}

void COpenCommunicationDlg::OnSelectPort()
{
    if (!CurrentText(m_pPortList, m_portName))
        return;
    if (m_portName == noPorts)
        m_portName.clear();
    ResetList(m_pBaudrateList);
    m_baudrate = 0;
    m_timeout = 0;
    FillBaudrates();
}

void COpenCommunicationDlg::OnSelectBaudrate()
{
    if (m_pBaudrateList && m_pBaudrateList->GetCurSel() >= 0)
        m_baudrate = m_pBaudrateList->GetItemData(m_pBaudrateList->GetCurSel());
}

void COpenCommunicationDlg::OnKillFocusTimeout()
{
    // A refused text keeps the previous value in force.
    if (GetSafeHwnd() && UpdateData(TRUE))
        m_timeout = m_timeoutBox;
}

void COpenCommunicationDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_timeout = m_timeoutBox;
    EndDialog(IDOK);
}

BOOL COpenCommunicationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CComboBox* pList : {m_pProtocolStackList, m_pInterfaceList, m_pPortList, m_pBaudrateList})
        ResetList(pList);
    for (const std::string& name : m_protocolStackNames)
    {
        m_protocolStackName = name;
        FillNames(m_pProtocolStackList, ELevel::protocolStack, m_protocolStackName);
        FillNames(m_pInterfaceList, ELevel::interfaceName, m_interfaceName);
        FillNames(m_pPortList, ELevel::port, m_portName);
        FillBaudrates();
        m_protocolStackName = m_protocolStackNames.front();
    }
    OnSelectProtocolStack();
    return TRUE;
}
