#include "dialogs/OpenDeviceDlg.h"

#include "dialogs/NameList.h"
#include "platform/ui/MessageMap.h"

namespace
{

const SControlTemplate openDeviceControls[] = {
    {IDC_STATIC, EControlKind::staticText, "Device Name", {13, 16, 44, 8}},
    {COpenDeviceDlg::IDC_DEVICE_NAME, EControlKind::dropDownList, "", {86, 12, 121, 130}, k_NameListStyle},
    {IDC_STATIC, EControlKind::staticText, "Protocol Stack Name", {13, 31, 68, 8}},
    {COpenDeviceDlg::IDC_PROTOCOL_STACK_NAME, EControlKind::dropDownList, "", {86, 27, 121, 130}, k_NameListStyle},
    {IDC_STATIC, EControlKind::staticText, "Interface Name", {13, 46, 50, 8}},
    {COpenDeviceDlg::IDC_INTERFACE_NAME, EControlKind::dropDownList, "", {86, 42, 121, 130}, k_NameListStyle},
    {IDC_STATIC, EControlKind::staticText, "Port Name", {13, 61, 34, 8}},
    {COpenDeviceDlg::IDC_PORT_NAME, EControlKind::dropDownList, "", {86, 57, 121, 130}, k_NameListStyle},
    {IDC_STATIC, EControlKind::staticText, "Baudrate", {13, 76, 30, 8}},
    {COpenDeviceDlg::IDC_BAUDRATE, EControlKind::dropDownList, "", {86, 72, 121, 130}, k_NameListStyle},
    {IDC_STATIC, EControlKind::staticText, "Timeout", {13, 91, 26, 8}},
    {COpenDeviceDlg::IDC_TIMEOUT, EControlKind::edit, "", {86, 87, 55, 12}, WS_TABSTOP | ES_AUTOHSCROLL},
    {IDC_STATIC, EControlKind::staticText, "ms", {144, 91, 10, 8}},
    {IDCANCEL, EControlKind::pushButton, "&Cancel", {86, 110, 50, 14}, WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "&Open", {157, 110, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate openDeviceTemplate = {COpenDeviceDlg::IDD, "Open Device", 222, 135,
                                            DS_MODALFRAME | DS_SYSMENU, openDeviceControls};

// The name lists from the top down: a record counts for a list when its names above it equal
// the chosen ones.
struct SLevel
{
    int listId;
    const char* emptyText;
    std::string (CDeviceSettings::*name)() const;
};
const SLevel levels[] = {
    {COpenDeviceDlg::IDC_DEVICE_NAME, "No Devices", &CDeviceSettings::GetDeviceName},
    {COpenDeviceDlg::IDC_PROTOCOL_STACK_NAME, "No Protocol Stacks", &CDeviceSettings::GetProtocolStackName},
    {COpenDeviceDlg::IDC_INTERFACE_NAME, "No Interfaces", &CDeviceSettings::GetInterfaceName},
    {COpenDeviceDlg::IDC_PORT_NAME, "No Ports", &CDeviceSettings::GetPortName},
};
} // namespace

const MessageEntry<COpenDeviceDlg> COpenDeviceDlg::messageMap[] = {
    MapControl<COpenDeviceDlg>(CBN_SELENDOK, IDC_DEVICE_NAME, &COpenDeviceDlg::OnSelectDevice),
    MapControl<COpenDeviceDlg>(CBN_SELENDOK, IDC_PORT_NAME, &COpenDeviceDlg::OnSelectPort),
    MapControl<COpenDeviceDlg>(CBN_SELENDOK, IDC_PROTOCOL_STACK_NAME, &COpenDeviceDlg::OnSelectProtocolStack),
    MapControl<COpenDeviceDlg>(CBN_SELENDOK, IDC_INTERFACE_NAME, &COpenDeviceDlg::OnSelectInterface),
    MapControl<COpenDeviceDlg>(CBN_SELENDOK, IDC_BAUDRATE, &COpenDeviceDlg::OnSelectBaudrate),
    MapControl<COpenDeviceDlg>(EN_KILLFOCUS, IDC_TIMEOUT, &COpenDeviceDlg::OnKillFocusTimeout),
};

COpenDeviceDlg::COpenDeviceDlg(CWnd* parent) : CDialog(openDeviceTemplate, parent)
{
}

BOOL COpenDeviceDlg::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    return DispatchMessageMap(*this, messageMap, message, w, l, result) || CDialog::OnWndMsg(message, w, l, result);
}

void COpenDeviceDlg::SetSettings(const CDeviceSettingsList* pTree, const CStringArray* pVirtualDeviceNames,
                                 const std::string& deviceName, const std::string& protocolStackName,
                                 const std::string& interfaceName, const std::string& portName,
                                 ULONGLONG baudrate, ULONGLONG timeout)
{
    m_tree = CopySettingsList(pTree);
    if (pVirtualDeviceNames)
        m_virtualDeviceNames.insert(m_virtualDeviceNames.end(), pVirtualDeviceNames->begin(),
                                    pVirtualDeviceNames->end());
    m_names[deviceLevel] = deviceName;
    m_names[protocolStackLevel] = protocolStackName;
    m_names[interfaceLevel] = interfaceName;
    m_names[portLevel] = portName;
    m_baudrate = baudrate;
    m_timeout = timeout;
}

void COpenDeviceDlg::GetSettings(std::string* pVirtualDeviceName, std::string* pDeviceName,
                                 std::string* pProtocolStackName, std::string* pInterfaceName,
                                 std::string* pPortName, ULONGLONG* pBaudrate, ULONGLONG* pTimeout) const
{
    if (pVirtualDeviceName)
        *pVirtualDeviceName = m_virtualDeviceName;
    std::string* outputs[levelCount] = {pDeviceName, pProtocolStackName, pInterfaceName, pPortName};
    for (int level = deviceLevel; level < levelCount; ++level)
        if (outputs[level])
            *outputs[level] = m_names[level];
    if (pBaudrate)
        *pBaudrate = m_baudrate;
    if (pTimeout)
        *pTimeout = m_timeout;
}

const CDeviceSettings* COpenDeviceDlg::FindDeviceSettings(const std::string& virtualDeviceName,
                                                          const std::string& deviceName,
                                                          const std::string& protocolStackName,
                                                          const std::string& interfaceName,
                                                          const std::string& portName) const
{
    for (const auto& record : m_tree)
        if (record->GetVirtualDeviceName() == virtualDeviceName && record->GetDeviceName() == deviceName &&
            record->GetProtocolStackName() == protocolStackName && record->GetInterfaceName() == interfaceName &&
            record->GetPortName() == portName)
            return record.get();
    return nullptr;
}

void COpenDeviceDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_BAUDRATE, m_pBaudrateList);
    for (int level = deviceLevel; level < levelCount; ++level)
        DDX_Control(dx, levels[level].listId, m_pLists[level]);
    DDX_Text(dx, IDC_TIMEOUT, m_timeoutBox);
}

void COpenDeviceDlg::FillNames(ELevel level)
{
    CComboBox* pList = m_pLists[level];
    if (!pList)
        return;
    const int remembered = pList->GetCurSel();
    for (const auto& record : m_tree)
    {
        bool counts = record->GetVirtualDeviceName() == m_virtualDeviceName;
        for (int upper = deviceLevel; upper < level && counts; ++upper)
            counts = (record.get()->*levels[upper].name)() == m_names[upper];
        if (!counts)
            continue;
        const std::string name = (record.get()->*levels[level].name)();
        if (!name.empty() && pList->FindStringExact(-1, name) == CB_ERR)
            pList->AddString(name);
    }
    SelectPreferredName(*pList, remembered, levels[level].emptyText, m_names[level]);
}

void COpenDeviceDlg::FillBaudrates()
{
    if (!m_pBaudrateList)
        return;
    const CDeviceSettings* pRecord = FindDeviceSettings(m_virtualDeviceName, m_names[deviceLevel], m_names[protocolStackLevel],
                                                        m_names[interfaceLevel], m_names[portLevel]);
    const bool noBaudrates = FillBaudrateList(*m_pBaudrateList, pRecord, m_baudrate, m_timeout);
    m_timeoutBox = noBaudrates ? 0 : m_timeout;
    if (GetSafeHwnd())
        UpdateData(FALSE);
}

void COpenDeviceDlg::UpdateVirtualDeviceName()
{
    m_virtualDeviceName.clear();
    for (const auto& record : m_tree)
        if (record->GetDeviceName() == m_names[deviceLevel])
        {
            m_virtualDeviceName = record->GetVirtualDeviceName();
            return;
        }
}

void COpenDeviceDlg::OnSelectName(ELevel level)
{
    CComboBox* pList = m_pLists[level];
    if (!pList || pList->GetCurSel() < 0)
        return;
    m_names[level] = pList->GetLBText(pList->GetCurSel());
    if (m_names[level] == levels[level].emptyText)
        m_names[level].clear();
    if (level == deviceLevel)
        UpdateVirtualDeviceName();
    for (int lower = level + 1; lower < levelCount; ++lower)
        if (m_pLists[lower])
            m_pLists[lower]->ResetContent();
    if (m_pBaudrateList)
        m_pBaudrateList->ResetContent();
    m_baudrate = 0;
    m_timeout = 0;
    for (int lower = level + 1; lower < levelCount; ++lower)
        FillNames(static_cast<ELevel>(lower));
    FillBaudrates();
}

void COpenDeviceDlg::OnSelectBaudrate()
{
    if (m_pBaudrateList && m_pBaudrateList->GetCurSel() >= 0)
        m_baudrate = m_pBaudrateList->GetItemData(m_pBaudrateList->GetCurSel());
}

void COpenDeviceDlg::OnKillFocusTimeout()
{
    // A refused text keeps the previous value in force.
    if (GetSafeHwnd() && UpdateData(TRUE))
        m_timeout = m_timeoutBox;
}

void COpenDeviceDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_timeout = m_timeoutBox;
    EndDialog(IDOK);
}

BOOL COpenDeviceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CComboBox* pList : m_pLists)
        if (pList)
            pList->ResetContent();
    if (m_pBaudrateList)
        m_pBaudrateList->ResetContent();
    // Each virtual device adds its names to the same lists; a choice still listed is kept.
    for (const std::string& virtualDeviceName : m_virtualDeviceNames)
    {
        m_virtualDeviceName = virtualDeviceName;
        for (int level = deviceLevel; level < levelCount; ++level)
            FillNames(static_cast<ELevel>(level));
        FillBaudrates();
    }
    UpdateVirtualDeviceName();
    return TRUE;
}
