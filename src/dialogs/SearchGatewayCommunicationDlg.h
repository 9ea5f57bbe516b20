#pragma once
// The modal search dialog of a gateway search: it searches the communication (protocol stack,
// interface, port, baud rate) and the gateway over it (gateway protocol stack over a device that
// serves as gateway) through which a device answers the probe. Built like the device search
// dialog; its candidates always have all three parts and keep the models' order.

#include <memory>

#include "dialogs/LayeredSearchDlg.h"
#include "dialogs/SearchGatewayCommunicationThread.h"

class CSearchGatewayCommunicationDlg : public CLayeredSearchDlg<CSearchGatewayCommunicationThread>
{
public:
    static constexpr LONG gatewayProbeTimeoutMs = 500;

    CSearchGatewayCommunicationDlg() = default;

    // No setting open now is read: the handles only start the worker, whose probe copy waits
    // 500 ms for an answer. FALSE without a worker.
    BOOL Init(HANDLE hCommunication, HANDLE hGateway, const CCommandRoot* pProbe, const std::string& label,
              int dialogMode);
    BOOL SetSearchSetting(const std::string& virtualDeviceName, const std::string& deviceName,
                          const std::string& gatewayProtocolStackName, const std::string& gatewayDeviceName,
                          const std::string& protocolStackName, const std::string& interfaceName,
                          const std::string& portName);
    BOOL OnInitDialog() override;

protected:
    void BuildCandidates() override;
    size_t NameLevels() const override;
    BOOL SelectNames(const NamePath& path, CStringArray* pNames) const override;
    void AddCandidatesAt(const NamePath& path) override;
    void ShowCandidate(size_t position) override;
    int RowsInUse() const override;
    std::string GetResultText() const override;
};
