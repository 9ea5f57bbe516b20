/*
 * Lets the user pick a port from the settings tree by protocol stack, interface and port name.
 * SetSettings stores the preferred names and values, OnInitDialog fills the lists from them, and
 * GetSettings hands out the result. The choices live in the base class's m_names, one entry a
 * level, and the base class works the lists through the levels table. This class adds the table,
 * the search for the chosen record and the first fill.
 */
#include "dialogs/OpenCommunicationDlg.h"

#include "dialogs/NameList.h"

namespace
{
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

// The order is a contract: ELevel indexes m_names by it, and SetSettings and GetSettings list
// their names in it. A level added or moved here must change in those three places too. The table
// is static because the base class keeps only a span of it.
const CNameCascadeDlg::SLevel communicationLevels[] = {
    {COpenCommunicationDlg::IDC_PROTOCOL_STACK_NAME, "No Protocol Stacks", &CDeviceSettings::GetProtocolStackName},
    {COpenCommunicationDlg::IDC_INTERFACE_NAME, "No Interfaces", &CDeviceSettings::GetInterfaceName},
    {COpenCommunicationDlg::IDC_PORT_NAME, "No Ports", &CDeviceSettings::GetPortName},
};
} // namespace

COpenCommunicationDlg::COpenCommunicationDlg(CWnd* parent)
    : CNameCascadeDlg(openCommunicationTemplate, parent, communicationLevels)
{
}

void COpenCommunicationDlg::SetSettings(const CDeviceSettingsList* pTree, const CStringArray* pProtocolStackNames,
                                        const std::string& protocolStackName, const std::string& interfaceName,
                                        const std::string& portName, ULONGLONG baudrate, ULONGLONG timeout)
{
    SetTree(pTree, baudrate, timeout);
    if (pProtocolStackNames)
        m_protocolStackNames.insert(m_protocolStackNames.end(), pProtocolStackNames->begin(),
                                    pProtocolStackNames->end());
    // One entry a level, top first. The list must be complete before OnInitDialog, which writes to
    // m_names by index.
    m_names = {protocolStackName, interfaceName, portName};
}

void COpenCommunicationDlg::GetSettings(std::string* pProtocolStackName, std::string* pInterfaceName,
                                        std::string* pPortName, ULONGLONG* pBaudrate, ULONGLONG* pTimeout) const
{
    GetChoices({pProtocolStackName, pInterfaceName, pPortName}, pBaudrate, pTimeout);
}

BOOL COpenCommunicationDlg::FindDeviceSettings(const std::string& protocolStackName, const std::string& interfaceName,
                                               const std::string& portName, const CDeviceSettings** ppRecord) const
{
    // Names are compared exactly, and the first of several equal records wins. Without a match
    // *ppRecord is left untouched, so a caller that passes a pointer has to set it beforehand or
    // test the result.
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

const CDeviceSettings* COpenCommunicationDlg::FindChosenRecord() const
{
    // Starts as null because the search writes only on a match; that null is what reports "no
    // record" to the base class. A record found still belongs to m_tree.
    const CDeviceSettings* pRecord = nullptr;
    FindDeviceSettings(m_names[protocolStackLevel], m_names[interfaceLevel], m_names[portLevel], &pRecord);
    return pRecord;
}

BOOL COpenCommunicationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ResetLists();
    // Each offered stack is made the chosen one for a pass, so that the records below it count.
    // With the stacks A and B the lists are filled for A, then for B, and m_names ends with A
    // again. The call to front() is valid because the body runs only when there is a name.
    for (const std::string& name : m_protocolStackNames)
    {
        m_names[protocolStackLevel] = name;
        FillAll();
        m_names[protocolStackLevel] = m_protocolStackNames.front();
    }
    // Fills the lists below the stack afresh, so that interfaces and ports gathered in the passes
    // for other stacks do not stay.
    OnSelectName(protocolStackLevel);
    return TRUE;
}
