#include "dialogs/SearchGatewayCommunicationThread.h"

#include "core/CoreTypes.h"
#include "dialogs/SearchModels.h"

namespace
{
constexpr const char* kRemoteNetworkId = "RemoteNetworkId";
constexpr WORD kLastRemoteNetworkId = 3;
} // namespace

CSearchGatewayCommunicationThread::~CSearchGatewayCommunicationThread()
{
    StopSearchThread();
}

void CSearchGatewayCommunicationThread::SetStartingHandles(HANDLE hCommunication, HANDLE hGateway)
{
    CSearchDeviceCommunicationThread::SetStartingHandles(hCommunication, nullptr);
    m_hStartGateway = hGateway;
}

void CSearchGatewayCommunicationThread::SetGatewayAddress(HANDLE hGateway, BYTE nodeId, WORD remoteNetworkId)
{
    m_pCommunicationModel->SetParameter(DEVICE_COMMAND_SET_LAYER, hGateway, k_SearchNodeIdParameter, &nodeId, sizeof nodeId, nullptr);
    m_pCommunicationModel->SetParameter(DEVICE_COMMAND_SET_LAYER, hGateway, kRemoteNetworkId, &remoteNetworkId,
                                        sizeof remoteNetworkId, nullptr);
}

bool CSearchGatewayCommunicationThread::OpenCandidate(CDriveCommunicationSetting& candidate,
                                                      const CDriveCommunicationSetting* pPrevious,
                                                      SHeld& communication, SHeld& gateway, SHeld& device)
{
    // The upper layers go first: they run over the communication.
    bool reopenGateway = false;
    if (!OpenCommunicationLayer(
            candidate, pPrevious, communication,
            [&] {
                CloseDevice(device, gateway.handle);
                CloseGateway(gateway, communication.handle);
            },
            &reopenGateway))
        return false;

    bool reopenDevice = false;
    if (reopenGateway || !gateway.handle || GatewayLayerDiffers(candidate, pPrevious))
    {
        CloseDevice(device, gateway.handle);
        CloseGateway(gateway, communication.handle);
        std::string gatewayStack, gatewayDevice;
        candidate.GetGateway(nullptr, &gatewayStack, &gatewayDevice);
        HANDLE handle = nullptr;
        if (!m_pCommunicationModel->OpenGateway(gatewayStack, gatewayDevice, communication.handle, &handle, nullptr) ||
            !handle)
            return false;
        gateway = Held(handle);
        reopenDevice = true;
        DWORD gatewayBaudrate = 0, gatewayTimeout = 0, wantedTimeout = 0;
        candidate.GetGatewayBaudrateAndTimeout(nullptr, &wantedTimeout);
        if (!m_pCommunicationModel->GetProtocolStackSettings(gateway.handle, &gatewayBaudrate, &gatewayTimeout,
                                                             nullptr))
            return false;
        if (!m_pCommunicationModel->SetProtocolStackSettings(gateway.handle, gatewayBaudrate, wantedTimeout, TRUE,
                                                             nullptr))
            return false;
    }
    if (reopenDevice || !device.handle || DeviceLayerDiffers(candidate, pPrevious))
    {
        CloseDevice(device, gateway.handle);
        std::string virtualDevice, deviceName;
        candidate.GetDevice(nullptr, &virtualDevice, &deviceName, nullptr);
        HANDLE handle = nullptr;
        if (!m_pDeviceModel->OpenVirtualDevice(virtualDevice, deviceName, gateway.handle, &handle, nullptr) || !handle)
            return false;
        device = Held(handle);
    }
    return true;
}

DWORD CSearchGatewayCommunicationThread::Run()
{
    if (!m_pCandidates || !m_pDeviceModel || !m_pProbe || !m_pCommunicationModel)
    {
        Finish(FALSE, 0);
        return 0xFFFFFFFF;
    }
    CaptureStartingSetting(false);
    SHeld communication, gateway, device;
    BYTE nodeId = 0;
    WPARAM attempt = 0;
    WPARAM position = 0;
    BOOL found = FALSE;
    bool answered = false;
    const CDriveCommunicationSetting* pPrevious = m_pStart.get();
    const auto handOver = [&](CDriveCommunicationSetting& candidate) {
        answered = true;
        found = HandOver(candidate, device.handle, communication.handle, nodeId, gateway.handle);
    };
    for (const auto& pCandidate : *m_pCandidates)
    {
        if (!KeepRunning() || answered)
            break;
        CDriveCommunicationSetting& candidate = *pCandidate;
        Post(WM_SEARCH_STEP, attempt, 0);
        Post(WM_SEARCH_CANDIDATE, position, 0);
        if (!OpenCandidate(candidate, pPrevious, communication, gateway, device))
            pPrevious = nullptr;
        else
        {
            Pause();
            nodeId = 0;
            std::string stack;
            candidate.GetCommunication(nullptr, &stack, nullptr, nullptr);
            if (stack == k_SearchCanOpenStack)
            {
                // The gateway device sits on the CAN network: its node id is searched too.
                while (KeepRunning() && nodeId < lastNodeId && !answered)
                {
                    ++nodeId;
                    ++attempt;
                    Post(WM_SEARCH_STEP, attempt, 0);
                    for (WORD network = 1; network <= kLastRemoteNetworkId && KeepRunning(); ++network)
                    {
                        SetGatewayAddress(gateway.handle, nodeId, network);
                        SetNodeId(device.handle, 0);
                        if (Probe(candidate, device.handle))
                        {
                            handOver(candidate);
                            break;
                        }
                    }
                }
            }
            else
            {
                for (WORD network = 1; network <= kLastRemoteNetworkId && KeepRunning(); ++network)
                {
                    SetGatewayAddress(gateway.handle, 0, network);
                    SetNodeId(device.handle, 0);
                    if (!Probe(candidate, device.handle))
                        continue;
                    BYTE read = 0;
                    const WORD none = 0;
                    m_pCommunicationModel->SetParameter(DEVICE_COMMAND_SET_LAYER, gateway.handle, kRemoteNetworkId,
                                                        &none, sizeof none, nullptr);
                    if (ReadNodeId(m_pDeviceModel, device.handle, &read))
                    {
                        nodeId = read;
                        SetGatewayAddress(gateway.handle, nodeId, network);
                    }
                    handOver(candidate);
                    break;
                }
            }
            pPrevious = &candidate;
        }
        ++position;
        ++attempt;
    }
    if (found)
        RestoreBorrowedSettings(communication.handle);
    else
    {
        CloseDevice(device, gateway.handle);
        CloseGateway(gateway, communication.handle);
        CloseCommunication(communication);
        RestoreBorrowedSettings(nullptr);
    }
    Finish(found, nodeId);
    return 0xFFFFFFFF;
}
