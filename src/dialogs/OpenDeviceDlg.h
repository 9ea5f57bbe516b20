#pragma once
// The modal dialog "Open Device": a device, a protocol stack, an interface, a port, a baud rate
// and a time-out, picked from a copy of the settings tree. The virtual device is not shown: it
// is the one of the first record that has the chosen device. Each choice narrows the lists
// below it, and a new device, stack, interface or port brings back that port's default baud
// rate and time-out. The dialog opens nothing itself.

#include <string>

#include "dialogs/NameCascadeDlg.h"
#include "platform/Collections.h"

class COpenDeviceDlg : public CNameCascadeDlg
{
public:
    static constexpr UINT IDD = 1067;
    static constexpr int IDC_DEVICE_NAME = 1050;

    explicit COpenDeviceDlg(CWnd* parent = nullptr);

    // Replaces the tree copy by copies of the given records and appends the virtual device
    // names; the names given are preferred when listed. Called before the run.
    void SetSettings(const CDeviceSettingsList* pTree, const CStringArray* pVirtualDeviceNames,
                     const std::string& deviceName, const std::string& protocolStackName,
                     const std::string& interfaceName, const std::string& portName, ULONGLONG baudrate,
                     ULONGLONG timeout);
    // Writes each value whose pointer is not null.
    void GetSettings(std::string* pVirtualDeviceName, std::string* pDeviceName, std::string* pProtocolStackName,
                     std::string* pInterfaceName, std::string* pPortName, ULONGLONG* pBaudrate,
                     ULONGLONG* pTimeout) const;
    // The first record with these five names (compared exactly), or null.
    const CDeviceSettings* FindDeviceSettings(const std::string& virtualDeviceName, const std::string& deviceName,
                                              const std::string& protocolStackName,
                                              const std::string& interfaceName, const std::string& portName) const;

    BOOL OnInitDialog() override;

protected:
    // Only the records of the current virtual device count.
    bool Counts(const CDeviceSettings& record) const override;
    const CDeviceSettings* FindChosenRecord() const override;
    void OnNameChosen(size_t level) override;

private:
    // The name lists from the top, as the levels table lists them.
    enum ELevel : size_t
    {
        deviceLevel,
        protocolStackLevel,
        interfaceLevel,
        portLevel
    };
    void UpdateVirtualDeviceName();

    CStringArray m_virtualDeviceNames;
    std::string m_virtualDeviceName;
};
