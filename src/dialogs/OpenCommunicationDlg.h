#pragma once
// The modal dialog "Open Communication": a protocol stack, an interface, a port, a baud rate
// and a time-out, picked from a copy of the settings tree. Each choice narrows the lists below
// it, and a new stack, interface or port brings back that port's default baud rate and
// time-out. The dialog opens nothing itself.

#include <string>

#include "dialogs/NameCascadeDlg.h"
#include "platform/Collections.h"

class COpenCommunicationDlg : public CNameCascadeDlg
{
public:
    static constexpr UINT IDD = 1029;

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
    bool Counts(const CDeviceSettings&) const override { return true; }
    const CDeviceSettings* FindChosenRecord() const override;

private:
    // The name lists from the top, as the levels table lists them.
    enum ELevel : size_t
    {
        protocolStackLevel,
        interfaceLevel,
        portLevel
    };
    CStringArray m_protocolStackNames;
};
