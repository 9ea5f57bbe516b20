/*
 * Tries each candidate by opening three layers, communication, gateway and device, and probing the
 * device through the gateway. The held handles outlive a single candidate, and a layer is opened
 * again only when it differs from the previous candidate or a layer beneath it was reopened. Each
 * layer runs over the one before it, so closing goes in the opposite order. A device that answers
 * goes through HandOver, and the end of the run is reported by Finish or Conclude.
 */
#include "dialogs/SearchGatewayCommunicationThread.h"

#include "core/CoreTypes.h"
#include "dialogs/SearchModels.h"

namespace
{
constexpr const char* kRemoteNetworkId = "RemoteNetworkId";
constexpr WORD kLastRemoteNetworkId = 3;
} // namespace

// The thread has to end while this object is still whole: it runs this class's Run, and after this
// body only the base class part is left.
CSearchGatewayCommunicationThread::~CSearchGatewayCommunicationThread()
{
    StopSearchThread();
}

void CSearchGatewayCommunicationThread::SetStartingHandles(HANDLE hCommunication, HANDLE hGateway)
{
    // The base class takes a device as its second handle. The caller's second handle is a gateway
    // here, so the base gets null and the gateway is kept in its own member.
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
    // A gateway handle is bound to the communication it was opened over, so a reopened
    // communication forces a new gateway even when the gateway names are the same.
    if (reopenGateway || !gateway.handle || GatewayLayerDiffers(candidate, pPrevious))
    {
        CloseDevice(device, gateway.handle);
        CloseGateway(gateway, communication.handle);
        std::string gatewayStack, gatewayDevice;
        candidate.GetGateway(nullptr, &gatewayStack, &gatewayDevice);
        HANDLE handle = nullptr;
        // A call that succeeds but gives a null handle counts as a failed candidate too.
        if (!m_pCommunicationModel->OpenGateway(gatewayStack, gatewayDevice, communication.handle, &handle, nullptr) ||
            !handle)
            return false;
        // The handle is held before the settings below are touched: if one of those calls fails,
        // the open gateway is still known and can be closed later.
        gateway = Held(handle);
        // A device opened over the old gateway is of no use over the new one, so the device layer
        // must be opened again as well.
        reopenDevice = true;
        DWORD gatewayBaudrate = 0, gatewayTimeout = 0, wantedTimeout = 0;
        candidate.GetGatewayBaudrateAndTimeout(nullptr, &wantedTimeout);
        if (!m_pCommunicationModel->GetProtocolStackSettings(gateway.handle, &gatewayBaudrate, &gatewayTimeout,
                                                             nullptr))
            return false;
        // The baud rate just read is written back unchanged; only the timeout comes from the
        // candidate.
        if (!m_pCommunicationModel->SetProtocolStackSettings(gateway.handle, gatewayBaudrate, wantedTimeout, TRUE,
                                                             nullptr))
            return false;
    }
    return OpenDeviceLayer(candidate, pPrevious, reopenDevice, device, gateway.handle);
}

DWORD CSearchGatewayCommunicationThread::Run()
{
    if (!m_pCandidates || !m_pDeviceModel || !m_pProbe || !m_pCommunicationModel)
    {
        Finish(FALSE, 0);
        return 0xFFFFFFFF;
    }
    CaptureStartingSetting(false);
    // These live outside the two lambdas so that the handles of one candidate are still there when
    // the next is opened.
    SHeld communication, gateway, device;
    BYTE nodeId = 0;
    BOOL found = FALSE;
    TryCandidates(
        [&](CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious) {
            return OpenCandidate(candidate, pPrevious, communication, gateway, device);
        },
        [&](CDriveCommunicationSetting& candidate, WPARAM& attempt) {
            // Starts from 0 for each candidate, so that an id tried on an earlier one does not
            // reach Conclude.
            nodeId = 0;
            std::string stack;
            candidate.GetCommunication(nullptr, &stack, nullptr, nullptr);
            if (stack == k_SearchCanOpenStack)
            {
                // The gateway device sits on the CAN network: its node id is searched too.
                while (KeepRunning() && nodeId < lastNodeId)
                {
                    // Counting up before use gives the ids 1 to lastNodeId. An attempt is one node
                    // id, not one probe: with three networks, each attempt makes up to three
                    // probes.
                    ++nodeId;
                    ++attempt;
                    Post(WM_SEARCH_STEP, attempt, 0);
                    for (WORD network = 1; network <= kLastRemoteNetworkId && KeepRunning(); ++network)
                    {
                        SetGatewayAddress(gateway.handle, nodeId, network);
                        SetNodeId(device.handle, 0);
                        if (Probe(candidate, device.handle))
                        {
                            // An answer and its acceptance are kept apart: the lambda returns true
                            // whatever HandOver gives, and found carries HandOver's result to
                            // Conclude.
                            found = HandOver(candidate, device.handle, communication.handle, nodeId, gateway.handle);
                            return true;
                        }
                    }
                }
                return false;
            }
            // Without CANopen there is no node id to search, so the gateway is addressed with 0
            // and a candidate costs at most three probes.
            for (WORD network = 1; network <= kLastRemoteNetworkId && KeepRunning(); ++network)
            {
                SetGatewayAddress(gateway.handle, 0, network);
                SetNodeId(device.handle, 0);
                if (!Probe(candidate, device.handle))
                    continue;
                BYTE read = 0;
                const WORD none = 0;
                m_pCommunicationModel->SetParameter(DEVICE_COMMAND_SET_LAYER, gateway.handle, kRemoteNetworkId, &none,
                                                    sizeof none, nullptr);
                // The id is read with the remote network set to 0 and then used as the gateway's
                // node id. If network 2 answered and the read gives 5, the gateway is set to node
                // 5 and network 2 before the hand over.
                if (ReadNodeId(m_pDeviceModel, device.handle, &read))
                {
                    nodeId = read;
                    SetGatewayAddress(gateway.handle, nodeId, network);
                }
                found = HandOver(candidate, device.handle, communication.handle, nodeId, gateway.handle);
                return true;
            }
            return false;
        });
    // The closing steps run from the top layer down, since closing a device or a gateway takes the
    // handle of the layer beneath it.
    Conclude(found, nodeId, communication.handle, [&] {
        CloseDevice(device, gateway.handle);
        CloseGateway(gateway, communication.handle);
        CloseCommunication(communication);
    });
    // The exit code is the same for every outcome; the result travels through Conclude, or through
    // Finish above.
    return 0xFFFFFFFF;
}
