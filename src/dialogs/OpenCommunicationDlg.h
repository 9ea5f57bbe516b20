#pragma once
// The modal dialog "Open Communication": a protocol stack, an interface, a port, a baud rate
// and a time-out, picked from a copy of the settings tree. Each choice narrows the lists below
// it, and a new stack, interface or port brings back that port's default baud rate and
// time-out. The dialog opens nothing itself.

#include <string>

#include "dialogs/CommunicationSettings.h"
#include "platform/Collections.h"
#include "platform/ui/Dialog.h"

class COpenCommunicationDlg : public CDialog
{
public:
    static constexpr UINT IDD = 1029;
    static constexpr int IDC_PROTOCOL_STACK_NAME = 1052;
    static constexpr int IDC_INTERFACE_NAME = 1055;
    static constexpr int IDC_PORT_NAME = 1059;
    static constexpr int IDC_BAUDRATE = 1062;
    static constexpr int IDC_TIMEOUT = 1323;

    explicit COpenCommunicationDlg(CWnd* parent = nullptr);

    // Takes copies of the tree's records and of the offered stack names; called before the run.
    void SetSettings(const CDeviceSettingsList* pTree, const CStringArray* pProtocolStackNames,
                     const std::string& protocolStackName, const std::string& interfaceName,
                     const std::string& portName, ULONGLONG baudrate, ULONGLONG timeout);
    // Writes each value whose pointer is not null.
    void GetSettings(std::string* pProtocolStackName, std::string* pInterfaceName, std::string* pPortName,
                     ULONGLONG* pBaudrate, ULONGLONG* pTimeout) const;
    // The first record of the tree with these three names.
    BOOL FindDeviceSettings(const std::string& protocolStackName, const std::string& interfaceName,
                            const std::string& portName, const CDeviceSettings** ppRecord) const;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // Open also takes a time-out typed and confirmed with Enter, the focus still in the box.
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    enum class ELevel
    {
        protocolStack,
        interfaceName,
        port
    };
    void FillNames(CComboBox* pList, ELevel level, std::string& preferred);
    void FillBaudrates();
    static void ResetList(CComboBox* pList);
    void OnSelectProtocolStack();
    void OnSelectInterface();
    void OnSelectPort();
    void OnSelectBaudrate();
    void OnKillFocusTimeout();
    static const MessageEntry<COpenCommunicationDlg> messageMap[];

    CComboBox* m_pProtocolStackList = nullptr;
    CComboBox* m_pInterfaceList = nullptr;
    CComboBox* m_pPortList = nullptr;
    CComboBox* m_pBaudrateList = nullptr;
    ULONGLONG m_timeoutBox = 0;
    CStringArray m_protocolStackNames;
    std::string m_interfaceName;
    std::string m_portName;
    std::string m_protocolStackName;
    ULONGLONG m_baudrate = 0;
    ULONGLONG m_timeout = 0;
    CDeviceSettingsList m_tree;
};
