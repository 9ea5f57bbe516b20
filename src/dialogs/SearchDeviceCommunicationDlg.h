#pragma once
// The modal dialog "Search Communication" of a device search. From the wanted setting it builds
// every combination of names that the two models offer and the non-empty wanted names allow (the
// names of the setting open now first, baud rates from the highest down), lets its worker try
// them and shows the candidate being tried, the progress and, by DialogMode, the result.
//
// It searches directly (device over protocol stack, interface, port and baud rate) or, when the
// wanted setting names a gateway, behind the gateway that the caller has open.

#include <memory>

#include "dialogs/LayeredSearchDlg.h"

class CSearchDeviceCommunicationDlg : public CLayeredSearchDlg<CSearchDeviceCommunicationThread>
{
public:
    CSearchDeviceCommunicationDlg() = default;

    // Reads the setting open now from the two handles (which also start the worker), keeps the
    // label and the mode, gives the worker the models, a copy of the probe and this dialog. FALSE
    // without a worker.
    BOOL Init(HANDLE hCommunication, HANDLE hDevice, const CCommandRoot* pProbe, const std::string& label,
              int dialogMode);
    BOOL SetSearchSetting(HANDLE hCommunication, HANDLE hDevice, const std::string& virtualDeviceName,
                          const std::string& deviceName, const std::string& protocolStackName,
                          const std::string& interfaceName, const std::string& portName);
    // hCommunication is the caller's gateway.
    BOOL SetGatewaySearchSetting(HANDLE hCommunication, HANDLE hDevice, const std::string& virtualDeviceName,
                                 const std::string& deviceName, const std::string& gatewayProtocolStackName,
                                 const std::string& gatewayDeviceName);

    const CDriveCommunicationSetting* GetCurrentSetting() const { return m_pCurrent.get(); }

protected:
    void BuildCandidates() override;
    size_t NameLevels() const override;
    BOOL SelectNames(const NamePath& path, CStringArray* pNames) const override;
    std::string PreferredName(size_t level) const override;
    void AddCandidatesAt(const NamePath& path) override;
    void ShowCandidate(size_t position) override;
    int RowsInUse() const override;
    std::string GetResultText() const override;

private:
    void ReadCurrentSetting(HANDLE hCommunication, HANDLE hDevice);
    bool IsGatewayMode() const;
    // The one candidate behind the wanted gateway, when these names lead to it.
    void AddGatewayCandidate(const std::string& virtualDevice, const std::string& device, const std::string& stack,
                             const std::string& gateway);
    // The gateway candidate's filter: the comparison of every candidate, which takes in its
    // gateway names.
    bool IsExcludedGatewayCandidate(const CDriveCommunicationSetting& candidate) const
    {
        return IsExcludedCandidate(candidate);
    }

    BOOL m_gatewayProtocolStackRow = TRUE;
    BOOL m_gatewayDeviceRow = TRUE;
};
