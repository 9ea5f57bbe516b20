#pragma once
// The worker of the gateway search: each candidate is a communication over an interface port,
// a gateway (a protocol stack over a device that serves as gateway) over it and a virtual
// device over the gateway. The worker sets the gateway's "NodeId" and "RemoteNetworkId" and
// probes the device behind it: over a CANopen communication for every gateway node id 1..127
// and remote network 1..3, otherwise for the remote networks 1..3 alone. Handles are kept and
// closed as by the device worker.

#include "dialogs/SearchDeviceCommunicationThread.h"

class CSearchGatewayCommunicationThread : public CSearchDeviceCommunicationThread
{
public:
    CSearchGatewayCommunicationThread() = default;
    ~CSearchGatewayCommunicationThread() override;

    // The caller's communication and gateway; the starting device is none.
    void SetStartingHandles(HANDLE hCommunication, HANDLE hGateway);

protected:
    DWORD Run() override;

private:
    bool OpenCandidate(CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious,
                       SHeld& communication, SHeld& gateway, SHeld& device);
    void SetGatewayAddress(HANDLE hGateway, BYTE nodeId, WORD remoteNetworkId);
};
