#include "dialogs/SearchDeviceCommunicationDlg.h"

#include <algorithm>

#include "core/TextMatch.h"
#include "dialogs/SearchModels.h"

void MoveNameToFront(CStringArray& names, const std::string& preferred)
{
    if (preferred.empty())
        return;
    const auto match = std::find_if(names.begin(), names.end(),
                                    [&](const std::string& name) { return EqualNoCase(name, preferred); });
    if (match != names.end())
        std::rotate(names.begin(), match, match + 1);
}

void SortBaudrates(CDWordArray& baudrates, DWORD preferred)
{
    auto rest = baudrates.begin();
    const auto match = std::find(baudrates.begin(), baudrates.end(), preferred);
    if (preferred && match != baudrates.end())
    {
        std::rotate(baudrates.begin(), match, match + 1);
        ++rest;
    }
    std::stable_sort(rest, baudrates.end(), std::greater<DWORD>());
}

CSearchDeviceCommunicationDlg::CSearchDeviceCommunicationDlg()
    : m_pWorker(std::make_unique<CSearchDeviceCommunicationThread>())
{
}

CSearchDeviceCommunicationDlg::~CSearchDeviceCommunicationDlg()
{
    // The worker reads the candidates: it ends before they go.
    if (m_pWorker)
        m_pWorker->StopSearchThread();
}

BOOL CSearchDeviceCommunicationDlg::Init(HANDLE hCommunication, HANDLE hDevice, const CCommandRoot* pProbe,
                                         const std::string& label, int dialogMode)
{
    m_dialogMode = dialogMode;
    ReadCurrentSetting(hCommunication, hDevice);
    SetLabel(label);
    if (!m_pWorker)
        return FALSE;
    m_pWorker->SetModels(m_pDeviceModel, m_pCommunicationModel);
    m_pWorker->SetProbe(pProbe);
    return TRUE;
}

void CSearchDeviceCommunicationDlg::ReadCurrentSetting(HANDLE hCommunication, HANDLE hDevice)
{
    if (m_pWorker)
        m_pWorker->SetStartingHandles(hCommunication, hDevice);
    m_pCurrent.reset();
    if (!m_pDeviceModel || !m_pCommunicationModel || !hCommunication)
        return;
    std::string virtualDevice, device, stack, interfaceName, port, gateway;
    m_pDeviceModel->GetVirtualDeviceName(hDevice, &virtualDevice, nullptr);
    m_pDeviceModel->GetDeviceName(hDevice, &device, nullptr);
    auto pCurrent = std::make_unique<CDriveCommunicationSetting>();
    pCurrent->SetDevice(hDevice, virtualDevice, device, 0);
    if (m_pCommunicationModel->GetInterfaceName(hCommunication, &interfaceName, nullptr))
    {
        DWORD baudrate = 0, timeout = 0;
        if (!m_pCommunicationModel->GetProtocolStackName(hCommunication, &stack, nullptr) ||
            !m_pCommunicationModel->GetPortName(hCommunication, &port, nullptr) ||
            !m_pCommunicationModel->GetProtocolStackSettings(hCommunication, &baudrate, &timeout, nullptr))
            return;
        pCurrent->SetCommunication(hCommunication, stack, interfaceName, port);
        pCurrent->SetBaudrateAndTimeout(baudrate, timeout);
    }
    else
    {
        if (!m_pCommunicationModel->GetProtocolStackName(hCommunication, &stack, nullptr) ||
            !m_pCommunicationModel->GetGatewayName(hCommunication, &gateway, nullptr))
            return;
        pCurrent->SetGateway(hCommunication, stack, gateway);
    }
    m_pCurrent = std::move(pCurrent);
}

BOOL CSearchDeviceCommunicationDlg::SetSearchSetting(HANDLE hCommunication, HANDLE hDevice,
                                                     const std::string& virtualDeviceName,
                                                     const std::string& deviceName,
                                                     const std::string& protocolStackName,
                                                     const std::string& interfaceName, const std::string& portName)
{
    m_pWanted = std::make_unique<CDriveCommunicationSetting>();
    m_pWanted->SetDevice(hDevice, virtualDeviceName, deviceName, 0);
    m_pWanted->SetCommunication(hCommunication, protocolStackName, interfaceName, portName);
    SetDirectRowFlags(deviceName, protocolStackName, interfaceName, portName);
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
    m_deviceRow = deviceName.empty();
    m_protocolStackRow = FALSE;
    m_interfaceRow = FALSE;
    m_portRow = FALSE;
    m_gatewayProtocolStackRow = m_deviceRow || gatewayProtocolStackName.empty();
    m_gatewayDeviceRow = m_gatewayProtocolStackRow || gatewayDeviceName.empty();
    return TRUE;
}

void CSearchDeviceCommunicationDlg::GiveCandidates()
{
    m_pWorker->SetCandidates(&m_candidates);
}

bool CSearchDeviceCommunicationDlg::IsGatewayMode() const
{
    std::string stack, device;
    if (m_pWanted)
        m_pWanted->GetGateway(nullptr, &stack, &device);
    return !stack.empty() || !device.empty();
}

namespace
{
std::string CurrentName(const CDriveCommunicationSetting* pCurrent, int level)
{
    if (!pCurrent)
        return {};
    std::string names[7];
    pCurrent->GetDevice(nullptr, &names[0], &names[1], nullptr);
    pCurrent->GetCommunication(nullptr, &names[2], &names[3], &names[4]);
    pCurrent->GetGateway(nullptr, nullptr, &names[5]);
    return names[level];
}
enum ESettingLevel
{
    settingVirtualDevice,
    settingDevice,
    settingStack,
    settingInterface,
    settingPort,
    settingGateway
};
} // namespace

void CSearchDeviceCommunicationDlg::BuildCandidates()
{
    if (!m_pDeviceModel)
        return;
    CStringArray names;
    if (!m_pDeviceModel->GetVirtualDeviceNameSelection(&names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(m_pCurrent.get(), settingVirtualDevice));
    for (const std::string& virtualDevice : names)
        EnumDevices(virtualDevice);
}

void CSearchDeviceCommunicationDlg::EnumDevices(const std::string& virtualDevice)
{
    CStringArray names;
    if (!m_pDeviceModel->GetDeviceNameSelection(virtualDevice, &names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(m_pCurrent.get(), settingDevice));
    for (const std::string& device : names)
        EnumProtocolStacks(virtualDevice, device);
}

void CSearchDeviceCommunicationDlg::EnumProtocolStacks(const std::string& virtualDevice, const std::string& device)
{
    CStringArray names;
    if (!m_pDeviceModel->GetProtocolStackNameSelection(virtualDevice, device, &names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(m_pCurrent.get(), settingStack));
    for (const std::string& stack : names)
        if (IsGatewayMode())
            EnumGateways(virtualDevice, device, stack);
        else
            EnumInterfaces(virtualDevice, device, stack);
}

void CSearchDeviceCommunicationDlg::EnumGateways(const std::string& virtualDevice, const std::string& device,
                                                 const std::string& stack)
{
    CStringArray names;
    if (!m_pCommunicationModel || !m_pCommunicationModel->GetDeviceNameSelection(stack, &names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(m_pCurrent.get(), settingGateway));
    HANDLE hGateway = nullptr;
    std::string wantedGateway;
    m_pWanted->GetGateway(&hGateway, nullptr, &wantedGateway);
    for (const std::string& gateway : names)
    {
        if (gateway != wantedGateway)
            continue;
        DWORD baudrate = 0, timeout = 0;
        if (!m_pCommunicationModel->GetCurrentProtocolStackSettings(&baudrate, &timeout, nullptr))
            baudrate = timeout = 0;
        if (IsExcludedGatewayCandidate(virtualDevice, device, stack, gateway))
            continue;
        auto pCandidate = std::make_unique<CDriveCommunicationSetting>();
        pCandidate->SetDevice(nullptr, virtualDevice, device, 0);
        pCandidate->SetGateway(hGateway, stack, gateway);
        pCandidate->SetGatewayBaudrateAndTimeout(baudrate, timeout);
        m_candidates.push_back(std::move(pCandidate));
    }
}

void CSearchDeviceCommunicationDlg::EnumInterfaces(const std::string& virtualDevice, const std::string& device,
                                                   const std::string& stack)
{
    CStringArray names;
    if (!m_pCommunicationModel || !m_pCommunicationModel->GetInterfaceNameSelection(stack, &names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(m_pCurrent.get(), settingInterface));
    for (const std::string& interfaceName : names)
        EnumPorts(virtualDevice, device, stack, interfaceName);
}

void CSearchDeviceCommunicationDlg::EnumPorts(const std::string& virtualDevice, const std::string& device,
                                              const std::string& stack, const std::string& interfaceName)
{
    CStringArray names;
    if (!m_pCommunicationModel->GetPortNameSelection(stack, interfaceName, &names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(m_pCurrent.get(), settingPort));
    for (const std::string& port : names)
        EnumBaudrates(virtualDevice, device, stack, interfaceName, port);
}

void CSearchDeviceCommunicationDlg::EnumBaudrates(const std::string& virtualDevice, const std::string& device,
                                                  const std::string& stack, const std::string& interfaceName,
                                                  const std::string& port)
{
    CDWordArray baudrates;
    if (!m_pCommunicationModel->GetBaudrateSelection(stack, interfaceName, port, &baudrates, nullptr))
        return;
    DWORD currentBaudrate = 0, timeout = 0;
    if (m_pCurrent)
        m_pCurrent->GetBaudrateAndTimeout(&currentBaudrate, &timeout);
    SortBaudrates(baudrates, currentBaudrate);
    if (!timeout)
    {
        DWORD defaultBaudrate = 0, defaultTimeout = 0;
        if (m_pCommunicationModel->GetDefaultPortSettings(stack, interfaceName, &defaultBaudrate, &defaultTimeout,
                                                          nullptr))
            timeout = defaultTimeout;
    }
    for (DWORD baudrate : baudrates)
    {
        if (IsExcludedCandidate(virtualDevice, device, stack, interfaceName, port, baudrate))
            continue;
        auto pCandidate = std::make_unique<CDriveCommunicationSetting>();
        pCandidate->SetDevice(nullptr, virtualDevice, device, 0);
        pCandidate->SetCommunication(nullptr, stack, interfaceName, port);
        pCandidate->SetBaudrateAndTimeout(baudrate, timeout);
        m_candidates.push_back(std::move(pCandidate));
    }
}

namespace
{
// A wanted name that is not empty must be met exactly.
bool Differs(const std::string& wanted, const std::string& name)
{
    return !wanted.empty() && wanted != name;
}
} // namespace

bool CSearchDeviceCommunicationDlg::IsExcludedCandidate(const std::string& virtualDevice, const std::string& device,
                                                        const std::string& stack, const std::string& interfaceName,
                                                        const std::string& port, DWORD baudrate) const
{
    if (!m_pWanted)
        return false;
    std::string wanted[5];
    DWORD wantedBaudrate = 0;
    m_pWanted->GetDevice(nullptr, &wanted[0], &wanted[1], nullptr);
    m_pWanted->GetCommunication(nullptr, &wanted[2], &wanted[3], &wanted[4]);
    m_pWanted->GetBaudrateAndTimeout(&wantedBaudrate, nullptr);
    return Differs(wanted[0], virtualDevice) || Differs(wanted[1], device) || Differs(wanted[2], stack) ||
           Differs(wanted[3], interfaceName) || Differs(wanted[4], port) ||
           (wantedBaudrate && wantedBaudrate != baudrate);
}

bool CSearchDeviceCommunicationDlg::IsExcludedGatewayCandidate(const std::string& virtualDevice,
                                                               const std::string& device, const std::string& stack,
                                                               const std::string& gatewayDevice) const
{
    if (!m_pWanted)
        return false;
    std::string wanted[4];
    m_pWanted->GetDevice(nullptr, &wanted[0], &wanted[1], nullptr);
    m_pWanted->GetGateway(nullptr, &wanted[2], &wanted[3]);
    return Differs(wanted[0], virtualDevice) || Differs(wanted[1], device) || Differs(wanted[2], stack) ||
           Differs(wanted[3], gatewayDevice);
}

void CSearchDeviceCommunicationDlg::ShowCandidate(size_t position)
{
    if (!IsWindow())
        return;
    const CDriveCommunicationSetting* pCandidate = CandidateAt(position);
    std::string device, gatewayStack, gatewayDevice;
    if (pCandidate)
        pCandidate->GetGateway(nullptr, &gatewayStack, &gatewayDevice);
    if (gatewayStack.empty() || gatewayDevice.empty())
    {
        ShowDirectCandidate(pCandidate);
        return;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    if (m_gatewayProtocolStackRow)
        rows.emplace_back("ProtocolStack", gatewayStack);
    if (m_gatewayDeviceRow)
        rows.emplace_back("Gateway", gatewayDevice);
    FillRows(rows);
}

int CSearchDeviceCommunicationDlg::RowsInUse() const
{
    if (IsGatewayMode())
        return 2 + (m_gatewayProtocolStackRow ? 1 : 0) + (m_gatewayDeviceRow ? 1 : 0);
    return DirectRowsInUse();
}

std::string CSearchDeviceCommunicationDlg::GetResultText() const
{
    const CDriveCommunicationSetting* pFound = GetFoundSetting();
    if (!pFound)
        return {};
    if (!pFound->IsGateway())
        return resultHeading + DirectResultLines(*pFound, true);
    std::string device, gatewayStack, gatewayDevice;
    DWORD gatewayBaudrate = 0, gatewayTimeout = 0;
    pFound->GetDevice(nullptr, nullptr, &device, nullptr);
    pFound->GetGateway(nullptr, &gatewayStack, &gatewayDevice);
    pFound->GetGatewayBaudrateAndTimeout(&gatewayBaudrate, &gatewayTimeout);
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
