#include "dialogs/SearchGatewayCommunicationDlg.h"

#include "core/CommandRoot.h"
#include "dialogs/SearchDeviceCommunicationDlg.h"
#include "dialogs/SearchModels.h"

CSearchGatewayCommunicationDlg::CSearchGatewayCommunicationDlg()
    : m_pWorker(std::make_unique<CSearchGatewayCommunicationThread>())
{
}

CSearchGatewayCommunicationDlg::~CSearchGatewayCommunicationDlg()
{
    if (m_pWorker)
        m_pWorker->StopSearchThread();
}

BOOL CSearchGatewayCommunicationDlg::Init(HANDLE hCommunication, HANDLE hGateway, const CCommandRoot* pProbe,
                                          const std::string& label, int dialogMode)
{
    m_dialogMode = dialogMode;
    m_pCurrent.reset();
    if (m_pWorker)
        m_pWorker->SetStartingHandles(hCommunication, hGateway);
    SetLabel(label);
    if (!m_pWorker)
        return FALSE;
    m_pWorker->SetModels(m_pDeviceModel, m_pCommunicationModel);
    m_pWorker->SetProbe(pProbe);
    if (CCommandRoot* pCopy = m_pWorker->GetProbe())
        pCopy->SetTimeout(gatewayProbeTimeoutMs);
    return TRUE;
}

BOOL CSearchGatewayCommunicationDlg::SetSearchSetting(const std::string& virtualDeviceName,
                                                      const std::string& deviceName,
                                                      const std::string& gatewayProtocolStackName,
                                                      const std::string& gatewayDeviceName,
                                                      const std::string& protocolStackName,
                                                      const std::string& interfaceName, const std::string& portName)
{
    m_pWanted = std::make_unique<CDriveCommunicationSetting>();
    m_pWanted->SetDevice(nullptr, virtualDeviceName, deviceName, 0);
    m_pWanted->SetGateway(nullptr, gatewayProtocolStackName, gatewayDeviceName);
    m_pWanted->SetCommunication(nullptr, protocolStackName, interfaceName, portName);
    SetDirectRowFlags(deviceName, protocolStackName, interfaceName, portName);
    return TRUE;
}

BOOL CSearchGatewayCommunicationDlg::OnInitDialog()
{
    CCommunicationSearchDlg::OnInitDialog();
    // The focus stays where the system puts it, not on Exit.
    return FALSE;
}

void CSearchGatewayCommunicationDlg::GiveCandidates()
{
    m_pWorker->SetCandidates(&m_candidates);
}

void CSearchGatewayCommunicationDlg::BuildCandidates()
{
    if (!m_pDeviceModel || !m_pCommunicationModel)
        return;
    CStringArray virtualDevices;
    if (!m_pDeviceModel->GetVirtualDeviceNameSelection(&virtualDevices, nullptr))
        return;
    for (const std::string& virtualDevice : virtualDevices)
    {
        CStringArray devices;
        if (!m_pDeviceModel->GetDeviceNameSelection(virtualDevice, &devices, nullptr))
            continue;
        for (const std::string& device : devices)
        {
            CStringArray gatewayStacks;
            if (!m_pCommunicationModel->GetGatewayProtocolStackNameSelection(&gatewayStacks, nullptr))
                continue;
            for (const std::string& gatewayStack : gatewayStacks)
            {
                CStringArray gateways;
                if (!m_pCommunicationModel->GetDeviceNameSelection(gatewayStack, &gateways, nullptr))
                    continue;
                for (const std::string& gateway : gateways)
                {
                    CStringArray stacks;
                    if (!m_pCommunicationModel->GetProtocolStackNameSelection(gatewayStack, gateway, &stacks, nullptr))
                        continue;
                    for (const std::string& stack : stacks)
                    {
                        CStringArray interfaces;
                        if (!m_pCommunicationModel->GetInterfaceNameSelection(stack, &interfaces, nullptr))
                            continue;
                        for (const std::string& interfaceName : interfaces)
                        {
                            CStringArray ports;
                            if (!m_pCommunicationModel->GetPortNameSelection(stack, interfaceName, &ports, nullptr))
                                continue;
                            for (const std::string& port : ports)
                            {
                                CDWordArray baudrates;
                                if (!m_pCommunicationModel->GetBaudrateSelection(stack, interfaceName, port,
                                                                                 &baudrates, nullptr))
                                    continue;
                                SortBaudrates(baudrates, 0);
                                DWORD defaultBaudrate = 0, timeout = 0;
                                if (!m_pCommunicationModel->GetDefaultPortSettings(stack, interfaceName,
                                                                                   &defaultBaudrate, &timeout, nullptr))
                                    timeout = 0;
                                for (DWORD baudrate : baudrates)
                                {
                                    auto pCandidate = std::make_unique<CDriveCommunicationSetting>();
                                    pCandidate->SetDevice(nullptr, virtualDevice, device, 0);
                                    pCandidate->SetGateway(nullptr, gatewayStack, gateway);
                                    pCandidate->SetCommunication(nullptr, stack, interfaceName, port);
                                    pCandidate->SetBaudrateAndTimeout(baudrate, timeout);
                                    if (!IsExcludedCandidate(*pCandidate))
                                        m_candidates.push_back(std::move(pCandidate));
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

bool CSearchGatewayCommunicationDlg::IsExcludedCandidate(const CDriveCommunicationSetting& candidate) const
{
    if (!m_pWanted)
        return false;
    std::string wanted[7], names[7];
    DWORD wantedBaudrate = 0, baudrate = 0;
    m_pWanted->GetDevice(nullptr, &wanted[0], &wanted[1], nullptr);
    m_pWanted->GetGateway(nullptr, &wanted[2], &wanted[3]);
    m_pWanted->GetCommunication(nullptr, &wanted[4], &wanted[5], &wanted[6]);
    m_pWanted->GetBaudrateAndTimeout(&wantedBaudrate, nullptr);
    candidate.GetDevice(nullptr, &names[0], &names[1], nullptr);
    candidate.GetGateway(nullptr, &names[2], &names[3]);
    candidate.GetCommunication(nullptr, &names[4], &names[5], &names[6]);
    candidate.GetBaudrateAndTimeout(&baudrate, nullptr);
    for (int i = 0; i < 7; ++i)
        if (!wanted[i].empty() && wanted[i] != names[i])
            return true;
    return wantedBaudrate && wantedBaudrate != baudrate;
}

void CSearchGatewayCommunicationDlg::ShowCandidate(size_t position)
{
    // The gateway names are never shown.
    if (IsWindow())
        ShowDirectCandidate(CandidateAt(position));
}

int CSearchGatewayCommunicationDlg::RowsInUse() const
{
    return DirectRowsInUse();
}

std::string CSearchGatewayCommunicationDlg::GetResultText() const
{
    const CDriveCommunicationSetting* pFound = GetFoundSetting();
    return pFound ? resultHeading + DirectResultLines(*pFound, false) : std::string();
}
