#pragma once
// The modal dialog "Open Gateway Communication": a device that serves as a gateway, the
// protocol stack behind it, the gateway's node id and the remote network id. The two name
// lists do not cascade: each shows the distinct names of the whole list.

#include <string>

#include "dialogs/CommunicationSettings.h"
#include "dialogs/MappedDialog.h"

class COpenGatewayDlg : public CMappedDialog<COpenGatewayDlg>
{
public:
    static constexpr UINT IDD = 1030;
    static constexpr int IDC_GATEWAY_NAME = 1058;
    static constexpr int IDC_PROTOCOL_STACK_NAME = 1076;
    static constexpr int IDC_NODE_ID = 1377;
    static constexpr int IDC_REMOTE_NETWORK_ID = 1380;

    explicit COpenGatewayDlg(CWnd* parent = nullptr);

    // Takes copies of the list's records.
    void SetGatewaySettingsList(const CGatewaySettingsList* pList);
    // Writes each value whose pointer is not null.
    void GetSettings(std::string* pGatewayName, std::string* pProtocolStackName, BYTE* pNodeId,
                     WORD* pRemoteNetworkId) const;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    void FillNames(CComboBox* pList, bool gatewayNames, std::string& preferred);
    void OnSelectGateway();
    void OnSelectProtocolStack();
    void OnSelectNodeId();
    void OnSelectRemoteNetworkId();
    static const MessageEntry<COpenGatewayDlg> messageMap[];

    CComboBox* m_pGatewayList = nullptr;
    CComboBox* m_pProtocolStackList = nullptr;
    CComboBox* m_pNodeIdList = nullptr;
    CComboBox* m_pRemoteNetworkIdList = nullptr;
    BYTE m_nodeId = 0;
    std::string m_gatewayName;
    std::string m_protocolStackName;
    CGatewaySettingsList m_gateways;
    WORD m_remoteNetworkId = 0;
};
