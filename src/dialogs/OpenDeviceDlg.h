#pragma once
// The modal dialog "Open Device": a device, a protocol stack, an interface, a port, a baud rate
// and a time-out, picked from a copy of the settings tree. The virtual device is not shown: it
// is the one of the first record that has the chosen device. Each choice narrows the lists
// below it, and a new device, stack, interface or port brings back that port's default baud
// rate and time-out. The dialog opens nothing itself.

#include <string>

#include "dialogs/CommunicationSettings.h"
#include "platform/Collections.h"
#include "platform/ui/Dialog.h"

class COpenDeviceDlg : public CDialog
{
public:
    static constexpr UINT IDD = 1067;
    static constexpr int IDC_DEVICE_NAME = 1050;
    static constexpr int IDC_PROTOCOL_STACK_NAME = 1052;
    static constexpr int IDC_INTERFACE_NAME = 1055;
    static constexpr int IDC_PORT_NAME = 1059;
    static constexpr int IDC_BAUDRATE = 1062;
    static constexpr int IDC_TIMEOUT = 1323;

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
    void DoDataExchange(CDataExchange* dx) override;
    // Open also takes a time-out typed and confirmed with Enter, the focus still in the box.
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    enum ELevel
    {
        deviceLevel,
        protocolStackLevel,
        interfaceLevel,
        portLevel,
        levelCount
    };
    // Fills the list of a level from the records under the chosen names above it.
    void FillNames(ELevel level);
    void FillBaudrates();
    void UpdateVirtualDeviceName();
    // A new name chosen at this level: the lists below are filled afresh.
    void OnSelectName(ELevel level);
    void OnSelectDevice() { OnSelectName(deviceLevel); }
    void OnSelectProtocolStack() { OnSelectName(protocolStackLevel); }
    void OnSelectInterface() { OnSelectName(interfaceLevel); }
    void OnSelectPort() { OnSelectName(portLevel); }
    void OnSelectBaudrate();
    void OnKillFocusTimeout();
    static const MessageEntry<COpenDeviceDlg> messageMap[];

    CComboBox* m_pBaudrateList = nullptr;
    CComboBox* m_pLists[levelCount] = {};
    ULONGLONG m_timeoutBox = 0;
    CDeviceSettingsList m_tree;
    CStringArray m_virtualDeviceNames;
    std::string m_virtualDeviceName;
    std::string m_names[levelCount];
    ULONGLONG m_baudrate = 0;
    ULONGLONG m_timeout = 0;
};
