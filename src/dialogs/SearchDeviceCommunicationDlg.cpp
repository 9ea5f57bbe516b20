/*
 * Builds the candidates of a search that works with two models, shows the one being tried and
 * words the result. The device model supplies the names down to the protocol stack, the
 * communication model those below it. The wanted setting chooses between two shapes of name path:
 * a direct search ends in interface and port, a gateway search in the gateway. That choice is not
 * stored but derived from the wanted gateway names whenever it is needed, so the search setting
 * has to be given before the candidates are built. The row flags set along with it decide which
 * names are displayed.
 */
#include "dialogs/SearchDeviceCommunicationDlg.h"

#include "dialogs/SearchModels.h"

// The result is that of preparing the worker. A current setting that cannot be read only leaves
// the dialog without one.
BOOL CSearchDeviceCommunicationDlg::Init(HANDLE hCommunication, HANDLE hDevice, const CCommandRoot* pProbe,
                                         const std::string& label, int dialogMode)
{
    m_dialogMode = dialogMode;
    ReadCurrentSetting(hCommunication, hDevice);
    SetLabel(label);
    return PrepareWorker(pProbe);
}

void CSearchDeviceCommunicationDlg::ReadCurrentSetting(HANDLE hCommunication, HANDLE hDevice)
{
    // The worker gets the handles even when a model is missing and no current setting can be read.
    if (m_pWorker)
        m_pWorker->SetStartingHandles(hCommunication, hDevice);
    // Dropped before any early return, so a failed read does not leave the setting of an earlier
    // handle.
    m_pCurrent.reset();
    if (!m_pDeviceModel || !m_pCommunicationModel || !hCommunication)
        return;
    // The device's names as far as they can be read: the communication decides.
    std::string virtualDevice, device;
    m_pDeviceModel->GetVirtualDeviceName(hDevice, &virtualDevice, nullptr);
    m_pDeviceModel->GetDeviceName(hDevice, &device, nullptr);
    auto pCurrent = std::make_unique<CDriveCommunicationSetting>();
    pCurrent->SetDevice(hDevice, virtualDevice, device, 0);
    // The communication alone decides: device names that could not be read do not discard the
    // record.
    if (ReadOpenCommunication(*m_pCommunicationModel, hCommunication, true, *pCurrent) != EOpenCommunication::unread)
        m_pCurrent = std::move(pCurrent);
}

BOOL CSearchDeviceCommunicationDlg::SetSearchSetting(HANDLE hCommunication, HANDLE hDevice,
                                                     const std::string& virtualDeviceName,
                                                     const std::string& deviceName,
                                                     const std::string& protocolStackName,
                                                     const std::string& interfaceName, const std::string& portName)
{
    // A new record replaces the old one, so no gateway names remain from an earlier gateway search
    // and IsGatewayMode answers false.
    m_pWanted = std::make_unique<CDriveCommunicationSetting>();
    m_pWanted->SetDevice(hDevice, virtualDeviceName, deviceName, 0);
    m_pWanted->SetCommunication(hCommunication, protocolStackName, interfaceName, portName);
    SetDirectRowFlags(deviceName, protocolStackName, interfaceName, portName);
    // Cleared because a gateway search set up earlier on this dialog may have turned them on.
    m_gatewayProtocolStackRow = FALSE;
    m_gatewayDeviceRow = FALSE;
    return TRUE;
}

BOOL CSearchDeviceCommunicationDlg::SetGatewaySearchSetting(HANDLE hCommunication, HANDLE hDevice,
                                                            const std::string& virtualDeviceName,
                                                            const std::string& deviceName,
                                                            const std::string& gatewayProtocolStackName,
                                                            const std::string& gatewayDeviceName)
{
    m_pWanted = std::make_unique<CDriveCommunicationSetting>();
    m_pWanted->SetDevice(hDevice, virtualDeviceName, deviceName, 0);
    m_pWanted->SetGateway(hCommunication, gatewayProtocolStackName, gatewayDeviceName);
    // A row is shown for a name that the search still has to find, and an open level opens those
    // below it. With device and stack given and no gateway name, only the gateway row is on; with
    // no device name all three are on, whatever else was given.
    m_deviceRow = deviceName.empty();
    m_protocolStackRow = FALSE;
    m_interfaceRow = FALSE;
    m_portRow = FALSE;
    m_gatewayProtocolStackRow = m_deviceRow || gatewayProtocolStackName.empty();
    m_gatewayDeviceRow = m_gatewayProtocolStackRow || gatewayDeviceName.empty();
    return TRUE;
}

// Either gateway name is enough to make this a gateway search; without a wanted setting the search
// is direct.
bool CSearchDeviceCommunicationDlg::IsGatewayMode() const
{
    std::string stack, device;
    if (m_pWanted)
        m_pWanted->GetGateway(nullptr, &stack, &device);
    return !stack.empty() || !device.empty();
}

namespace
{
// The levels of the selections: a gateway search has the gateway below the protocol stack, a
// direct one the interface and the port.
enum ESettingLevel
{
    settingVirtualDevice,
    settingDevice,
    settingStack,
    settingInterface,
    settingPort,
    settingGateway = settingInterface,
    directLevelCount = settingPort + 1,
    gatewayLevelCount = settingGateway + 1
};
} // namespace

std::string CSearchDeviceCommunicationDlg::PreferredName(size_t level) const
{
    if (!m_pCurrent)
        return {};
    // Sized for the longer direct path, so each level of both modes has a slot.
    std::string names[directLevelCount];
    m_pCurrent->GetDevice(nullptr, &names[settingVirtualDevice], &names[settingDevice], nullptr);
    // Level 3 is the gateway here only in gateway mode; otherwise the same slot is filled with the
    // interface name.
    if (level == settingGateway && IsGatewayMode())
        m_pCurrent->GetGateway(nullptr, nullptr, &names[settingGateway]);
    else
        m_pCurrent->GetCommunication(nullptr, &names[settingStack], &names[settingInterface], &names[settingPort]);
    return names[level];
}

void CSearchDeviceCommunicationDlg::BuildCandidates()
{
    // Only the device model is tested here, because the first three levels need nothing else;
    // SelectNames tests the communication model when it reaches the fourth.
    if (m_pDeviceModel)
        WalkNames();
}

size_t CSearchDeviceCommunicationDlg::NameLevels() const
{
    return IsGatewayMode() ? gatewayLevelCount : directLevelCount;
}

BOOL CSearchDeviceCommunicationDlg::SelectNames(const NamePath& n, CStringArray* pNames) const
{
    // The path length is the level to be asked for. With three names chosen, a gateway search gets
    // the devices of the stack and a direct one its interfaces.
    switch (n.size())
    {
    case settingVirtualDevice:
    case settingDevice:
        return SelectDeviceNames(n, pNames);
    case settingStack:
        return m_pDeviceModel->GetProtocolStackNameSelection(n[settingVirtualDevice], n[settingDevice], pNames,
                                                             nullptr);
    case settingInterface:
        if (!m_pCommunicationModel)
            return FALSE;
        if (IsGatewayMode())
            return m_pCommunicationModel->GetDeviceNameSelection(n[settingStack], pNames, nullptr);
        return m_pCommunicationModel->GetInterfaceNameSelection(n[settingStack], pNames, nullptr);
    default:
        // Only a direct search asks for a fifth name. The path has its fourth name from the case
        // above, which has already tested the communication model.
        return m_pCommunicationModel->GetPortNameSelection(n[settingStack], n[settingInterface], pNames, nullptr);
    }
}

void CSearchDeviceCommunicationDlg::AddCandidatesAt(const NamePath& n)
{
    if (IsGatewayMode())
    {
        // A gateway path is complete with four names, and reading a port from it would go past its
        // end.
        AddGatewayCandidate(n[settingVirtualDevice], n[settingDevice], n[settingStack], n[settingGateway]);
        return;
    }
    AddModelPortCandidates(n[settingVirtualDevice], n[settingDevice], "", "", n[settingStack], n[settingInterface],
                           n[settingPort]);
}

void CSearchDeviceCommunicationDlg::AddGatewayCandidate(const std::string& virtualDevice, const std::string& device,
                                                        const std::string& stack, const std::string& gateway)
{
    HANDLE hGateway = nullptr;
    std::string wantedGateway;
    // The wanted setting exists here, since IsGatewayMode is true only with one. Its handle is the
    // communication handle given to SetGatewaySearchSetting.
    m_pWanted->GetGateway(&hGateway, nullptr, &wantedGateway);
    // That handle belongs to the wanted gateway, so it must not be attached to a candidate with
    // another gateway name.
    if (gateway != wantedGateway)
        return;
    DWORD baudrate = 0, timeout = 0;
    // The values come from the communication model's current protocol stack and not from the
    // gateway's name. If they cannot be read both become 0, and the result text then leaves out
    // their lines.
    if (!m_pCommunicationModel->GetCurrentProtocolStackSettings(&baudrate, &timeout, nullptr))
        baudrate = timeout = 0;
    auto pCandidate = std::make_unique<CDriveCommunicationSetting>();
    // The device handle is null because the candidate only names a device, while the gateway
    // already comes with a handle.
    pCandidate->SetDevice(nullptr, virtualDevice, device, 0);
    pCandidate->SetGateway(hGateway, stack, gateway);
    pCandidate->SetGatewayBaudrateAndTimeout(baudrate, timeout);
    if (!IsExcludedGatewayCandidate(*pCandidate))
        m_candidates.push_back(std::move(pCandidate));
}

void CSearchDeviceCommunicationDlg::ShowCandidate(size_t position)
{
    if (!IsWindow())
        return;
    const CDriveCommunicationSetting* pCandidate = CandidateAt(position);
    std::string device, gatewayStack, gatewayDevice;
    if (pCandidate)
        pCandidate->GetGateway(nullptr, &gatewayStack, &gatewayDevice);
    // The candidate's own names choose the display. A position without a candidate leaves both
    // empty and is passed on as a null direct candidate.
    if (gatewayStack.empty() || gatewayDevice.empty())
    {
        ShowDirectCandidate(pCandidate);
        return;
    }
    // Only the levels being searched get a row; names given by the caller are left out.
    std::vector<std::pair<std::string, std::string>> rows;
    if (m_gatewayProtocolStackRow)
        rows.emplace_back("ProtocolStack", gatewayStack);
    if (m_gatewayDeviceRow)
        rows.emplace_back("Gateway", gatewayDevice);
    FillRows(rows);
}

int CSearchDeviceCommunicationDlg::RowsInUse() const
{
    // With the gateway stack and device given but no gateway name, this is 2 + 0 + 1 = 3 rows.
    if (IsGatewayMode())
        return 2 + (m_gatewayProtocolStackRow ? 1 : 0) + (m_gatewayDeviceRow ? 1 : 0);
    return DirectRowsInUse();
}

std::string CSearchDeviceCommunicationDlg::GetResultText() const
{
    const CDriveCommunicationSetting* pFound = GetFoundSetting();
    // Without a found setting the text is empty, heading included.
    if (!pFound)
        return {};
    // The found setting itself tells its kind, so the wording does not depend on the wanted names.
    if (!pFound->IsGateway())
        return resultHeading + DirectResultLines(*pFound, true);
    std::string device, gatewayStack, gatewayDevice;
    DWORD gatewayBaudrate = 0, gatewayTimeout = 0;
    pFound->GetDevice(nullptr, nullptr, &device, nullptr);
    pFound->GetGateway(nullptr, &gatewayStack, &gatewayDevice);
    pFound->GetGatewayBaudrateAndTimeout(&gatewayBaudrate, &gatewayTimeout);
    // Each line carries its own condition: names appear if they were searched for, numbers if they
    // are not 0. With device and stack given, a found gateway at 500000 and a time-out of 0, the
    // heading is followed by the gateway and baud rate lines only.
    const std::pair<bool, std::string> lines[] = {
        {m_deviceRow, "    Device\t\t" + device},
        {m_gatewayProtocolStackRow, "    Protocol\t" + gatewayStack},
        {m_gatewayDeviceRow, "    Gateway\t" + gatewayDevice},
        {gatewayBaudrate != 0, "    Baudrate\t" + Bps(gatewayBaudrate)},
        {gatewayTimeout != 0, "    Timeout\t" + Ms(gatewayTimeout)},
    };
    std::string text = resultHeading;
    for (const auto& [shown, line] : lines)
        if (shown)
            text += line + "\n";
    return text;
}
