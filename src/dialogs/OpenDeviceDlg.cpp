/*
 * Lets the user pick a device and the port it is reached through, while keeping track of a virtual
 * device that has no list of its own. That hidden name filters the records through Counts and is
 * part of the search for the chosen record, so it has to be right before lists are filled or a
 * record is looked up. OnInitDialog steps it through the offered virtual devices to fill the
 * lists; afterwards it follows the chosen device, by way of OnNameChosen and
 * UpdateVirtualDeviceName.
 */
#include "dialogs/OpenDeviceDlg.h"

#include "dialogs/NameList.h"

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

// The order must match ELevel and the name lists in SetSettings and GetSettings, since m_names is
// indexed by level. The virtual device is missing on purpose: it is a filter in Counts, not a
// level.
const CNameCascadeDlg::SLevel deviceLevels[] = {
    {COpenDeviceDlg::IDC_DEVICE_NAME, "No Devices", &CDeviceSettings::GetDeviceName},
    {COpenDeviceDlg::IDC_PROTOCOL_STACK_NAME, "No Protocol Stacks", &CDeviceSettings::GetProtocolStackName},
    {COpenDeviceDlg::IDC_INTERFACE_NAME, "No Interfaces", &CDeviceSettings::GetInterfaceName},
    {COpenDeviceDlg::IDC_PORT_NAME, "No Ports", &CDeviceSettings::GetPortName},
};
} // namespace

COpenDeviceDlg::COpenDeviceDlg(CWnd* parent) : CNameCascadeDlg(openDeviceTemplate, parent, deviceLevels)
{
}

void COpenDeviceDlg::SetSettings(const CDeviceSettingsList* pTree, const CStringArray* pVirtualDeviceNames,
                                 const std::string& deviceName, const std::string& protocolStackName,
                                 const std::string& interfaceName, const std::string& portName,
                                 ULONGLONG baudrate, ULONGLONG timeout)
{
    SetTree(pTree, baudrate, timeout);
    if (pVirtualDeviceNames)
        m_virtualDeviceNames.insert(m_virtualDeviceNames.end(), pVirtualDeviceNames->begin(),
                                    pVirtualDeviceNames->end());
    // One entry a level, top first. No virtual device is taken here, because it is worked out from
    // the device name once the lists are filled.
    m_names = {deviceName, protocolStackName, interfaceName, portName};
}

void COpenDeviceDlg::GetSettings(std::string* pVirtualDeviceName, std::string* pDeviceName,
                                 std::string* pProtocolStackName, std::string* pInterfaceName,
                                 std::string* pPortName, ULONGLONG* pBaudrate, ULONGLONG* pTimeout) const
{
    // Comes from its own member, as GetChoices knows only the names that have a level.
    if (pVirtualDeviceName)
        *pVirtualDeviceName = m_virtualDeviceName;
    GetChoices({pDeviceName, pProtocolStackName, pInterfaceName, pPortName}, pBaudrate, pTimeout);
}

const CDeviceSettings* COpenDeviceDlg::FindDeviceSettings(const std::string& virtualDeviceName,
                                                          const std::string& deviceName,
                                                          const std::string& protocolStackName,
                                                          const std::string& interfaceName,
                                                          const std::string& portName) const
{
    // Records that differ only in the virtual device are told apart here, which the four visible
    // names could not do. The pointer returned belongs to m_tree and lasts no longer than that
    // record.
    for (const auto& record : m_tree)
        if (record->GetVirtualDeviceName() == virtualDeviceName && record->GetDeviceName() == deviceName &&
            record->GetProtocolStackName() == protocolStackName && record->GetInterfaceName() == interfaceName &&
            record->GetPortName() == portName)
            return record.get();
    return nullptr;
}

bool COpenDeviceDlg::Counts(const CDeviceSettings& record) const
{
    // The answer changes with m_virtualDeviceName: a record left out in one pass of OnInitDialog
    // can count in the next. Whoever changes the member has to refill the lists for it to show.
    return record.GetVirtualDeviceName() == m_virtualDeviceName;
}

const CDeviceSettings* COpenDeviceDlg::FindChosenRecord() const
{
    return FindDeviceSettings(m_virtualDeviceName, m_names[deviceLevel], m_names[protocolStackLevel],
                              m_names[interfaceLevel], m_names[portLevel]);
}

void COpenDeviceDlg::OnNameChosen(size_t level)
{
    // Runs before the lists below are filled, so Counts already filters them by the new device's
    // virtual device. A choice further down leaves the device, and with it the virtual device, as
    // it is.
    if (level == deviceLevel)
        UpdateVirtualDeviceName();
}

void COpenDeviceDlg::UpdateVirtualDeviceName()
{
    // Cleared first, so a device without a record ends with an empty name and not with the
    // previous device's. If V1 and V2 both have a device D, the record that comes first in the
    // tree decides: with V1 first, choosing D gives V1.
    m_virtualDeviceName.clear();
    for (const auto& record : m_tree)
        if (record->GetDeviceName() == m_names[deviceLevel])
        {
            m_virtualDeviceName = record->GetVirtualDeviceName();
            return;
        }
}

BOOL COpenDeviceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ResetLists();
    // Each virtual device adds its names to the same lists; a choice still listed is kept.
    for (const std::string& virtualDeviceName : m_virtualDeviceNames)
    {
        // Set before the fill because Counts compares the records with it.
        m_virtualDeviceName = virtualDeviceName;
        FillAll();
    }
    // The loop leaves the last virtual device offered, which need not own the chosen device. With
    // D1 under V1 and D2 under V2, a kept choice of D1 would stand beside V2, and FindChosenRecord
    // would find nothing; this puts V1 back.
    UpdateVirtualDeviceName();
    return TRUE;
}
