#pragma once
// The modal dialog "Search Communication" of a device search. From the wanted setting it builds
// every combination of names that the two models offer and the non-empty wanted names allow (the
// names of the setting open now first, baud rates from the highest down), lets its worker try
// them and shows the candidate being tried, the progress and, by DialogMode, the result.
//
// It searches directly (device over protocol stack, interface, port and baud rate) or, when the
// wanted setting names a gateway, behind the gateway that the caller has open.

#include <memory>

#include "dialogs/CommunicationSearchDlg.h"
#include "platform/Collections.h"
#include "dialogs/SearchDeviceCommunicationThread.h"

class CSearchDeviceCommunicationDlg : public CCommunicationSearchDlg
{
public:
    CSearchDeviceCommunicationDlg();
    ~CSearchDeviceCommunicationDlg() override;

    // Reads the setting open now from the two handles (which also start the worker), keeps the
    // label and the mode, gives the worker the models, a copy of the probe and this dialog. FALSE
    // without a worker.
    BOOL Init(HANDLE hCommunication, HANDLE hDevice, const CCommandRoot* pProbe, const std::string& label,
              int dialogMode);
    // Asked before a setting that answered is handed over to this dialog.
    void SetFoundSettingCheck(FoundSettingCheck check)
    {
        if (m_pWorker)
            m_pWorker->SetFoundSettingCheck(std::move(check));
    }
    BOOL SetSearchSetting(HANDLE hCommunication, HANDLE hDevice, const std::string& virtualDeviceName,
                          const std::string& deviceName, const std::string& protocolStackName,
                          const std::string& interfaceName, const std::string& portName);
    // hCommunication is the caller's gateway.
    BOOL SetGatewaySearchSetting(HANDLE hCommunication, HANDLE hDevice, const std::string& virtualDeviceName,
                                 const std::string& deviceName, const std::string& gatewayProtocolStackName,
                                 const std::string& gatewayDeviceName);

    const CDriveCommunicationSetting* GetCurrentSetting() const { return m_pCurrent.get(); }

protected:
    CCommunicationThreadBase* Worker() const override { return m_pWorker.get(); }
    void GiveCandidates() override;
    void BuildCandidates() override;
    void ShowCandidate(size_t position) override;
    int RowsInUse() const override;
    std::string GetResultText() const override;

private:
    void ReadCurrentSetting(HANDLE hCommunication, HANDLE hDevice);
    bool IsGatewayMode() const;
    void EnumDevices(const std::string& virtualDevice);
    void EnumProtocolStacks(const std::string& virtualDevice, const std::string& device);
    void EnumGateways(const std::string& virtualDevice, const std::string& device, const std::string& stack);
    void EnumInterfaces(const std::string& virtualDevice, const std::string& device, const std::string& stack);
    void EnumPorts(const std::string& virtualDevice, const std::string& device, const std::string& stack,
                   const std::string& interfaceName);
    void EnumBaudrates(const std::string& virtualDevice, const std::string& device, const std::string& stack,
                       const std::string& interfaceName, const std::string& port);
    bool IsExcludedCandidate(const std::string& virtualDevice, const std::string& device, const std::string& stack,
                             const std::string& interfaceName, const std::string& port, DWORD baudrate) const;
    bool IsExcludedGatewayCandidate(const std::string& virtualDevice, const std::string& device,
                                    const std::string& stack, const std::string& gatewayDevice) const;

    std::unique_ptr<CSearchDeviceCommunicationThread> m_pWorker;
    BOOL m_gatewayProtocolStackRow = TRUE;
    BOOL m_gatewayDeviceRow = TRUE;
};

// Helpers of the candidate order, shared with the gateway search.
// Moves the first name equal to preferred (case-insensitive) to the front; an empty preferred
// name or no match leaves the order.
void MoveNameToFront(CStringArray& names, const std::string& preferred);
// The first rate equal to preferred first, then the others from the highest down (equal rates in
// the order given).
void SortBaudrates(CDWordArray& baudrates, DWORD preferred);
