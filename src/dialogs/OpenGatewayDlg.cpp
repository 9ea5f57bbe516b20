/*
 * Asks for a gateway, its protocol stack, a node id and a remote network id.
 * SetGatewaySettingsList supplies the records, OnInitDialog fills the four lists and copies their
 * current items into the members, and the message map sends each later selection to the handler
 * that updates its one member. GetSettings reads only those members. The lists do not depend on
 * each other: both name lists are drawn from all records, so choosing a gateway does not narrow
 * the protocol stacks.
 */
#include "dialogs/OpenGatewayDlg.h"

#include "platform/StringFormat.h"
#include "dialogs/NameList.h"

namespace
{
// This text and the next serve both to fill an empty list and to recognise that item when it is
// read back. Both uses must share the constant, or the text would be returned as a name.
constexpr const char* noGateway = "No Gateway";
constexpr const char* noGatewayProtocolStack = "No Gateway Protocol Stack";
constexpr WORD lastRemoteNetworkId = 2;

const SControlTemplate openGatewayControls[] = {
    {IDC_STATIC, EControlKind::staticText, "Gateway Name", {13, 16, 97, 8}},
    {COpenGatewayDlg::IDC_GATEWAY_NAME, EControlKind::dropDownList, "", {117, 12, 90, 130}, WS_TABSTOP},
    {IDC_STATIC, EControlKind::staticText, "Gateway Protocol Stack Name", {13, 31, 97, 8}},
    {COpenGatewayDlg::IDC_PROTOCOL_STACK_NAME, EControlKind::dropDownList, "", {117, 27, 90, 130}, WS_TABSTOP},
    {IDC_STATIC, EControlKind::staticText, "Node ID", {13, 46, 97, 8}},
    {COpenGatewayDlg::IDC_NODE_ID, EControlKind::dropDownList, "", {117, 42, 90, 126}, WS_TABSTOP},
    {IDC_STATIC, EControlKind::staticText, "Remote Network ID", {13, 61, 97, 8}},
    {COpenGatewayDlg::IDC_REMOTE_NETWORK_ID, EControlKind::dropDownList, "", {117, 57, 90, 126}, WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "&Open", {86, 80, 50, 14}, WS_TABSTOP},
    {IDCANCEL, EControlKind::pushButton, "&Cancel", {157, 80, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate openGatewayTemplate = {COpenGatewayDlg::IDD, "Open Gateway Communication", 222, 103,
                                             DS_MODALFRAME | DS_SYSMENU, openGatewayControls};

} // namespace

const MessageEntry<COpenGatewayDlg> COpenGatewayDlg::messageMap[] = {
    MapControl<COpenGatewayDlg>(CBN_SELENDOK, IDC_GATEWAY_NAME, &COpenGatewayDlg::OnSelectGateway),
    MapControl<COpenGatewayDlg>(CBN_SELENDOK, IDC_PROTOCOL_STACK_NAME, &COpenGatewayDlg::OnSelectProtocolStack),
    MapControl<COpenGatewayDlg>(CBN_SELENDOK, IDC_NODE_ID, &COpenGatewayDlg::OnSelectNodeId),
    MapControl<COpenGatewayDlg>(CBN_SELENDOK, IDC_REMOTE_NETWORK_ID, &COpenGatewayDlg::OnSelectRemoteNetworkId),
};

COpenGatewayDlg::COpenGatewayDlg(CWnd* parent) : CMappedDialog(messageMap, openGatewayTemplate, parent)
{
}

void COpenGatewayDlg::SetGatewaySettingsList(const CGatewaySettingsList* pList)
{
    // Replaces the records of an earlier call. The lists are filled from them only in
    // OnInitDialog, so a call while the dialog is open does not change what it shows.
    m_gateways = CopySettingsList(pList);
}

void COpenGatewayDlg::GetSettings(std::string* pGatewayName, std::string* pProtocolStackName, BYTE* pNodeId,
                                  WORD* pRemoteNetworkId) const
{
    if (pGatewayName)
        *pGatewayName = m_gatewayName;
    if (pProtocolStackName)
        *pProtocolStackName = m_protocolStackName;
    if (pNodeId)
        *pNodeId = m_nodeId;
    if (pRemoteNetworkId)
        *pRemoteNetworkId = m_remoteNetworkId;
}

void COpenGatewayDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_GATEWAY_NAME, m_pGatewayList);
    DDX_Control(dx, IDC_PROTOCOL_STACK_NAME, m_pProtocolStackList);
    DDX_Control(dx, IDC_NODE_ID, m_pNodeIdList);
    DDX_Control(dx, IDC_REMOTE_NETWORK_ID, m_pRemoteNetworkIdList);
}

void COpenGatewayDlg::FillNames(CComboBox* pList, bool gatewayNames, std::string& preferred)
{
    if (!pList)
        return;
    // Taken before anything is added, as SelectPreferredName wants the position from before the
    // fill. After the reset in OnInitDialog it is -1, so a preferred name that is not listed gives
    // way to the first item.
    const int remembered = pList->GetCurSel();
    for (const auto& record : m_gateways)
    {
        const std::string name = gatewayNames ? record->GetGatewayName() : record->GetProtocolStackName();
        // Records without the name are passed over and repeated names are listed once: "A", "A"
        // and "" give the single item "A". If nothing is left, the list gets its empty text below.
        if (!name.empty() && pList->FindStringExact(-1, name) == CB_ERR)
            pList->AddString(name);
    }
    const char* emptyText = gatewayNames ? noGateway : noGatewayProtocolStack;
    SelectPreferredName(*pList, remembered, emptyText, preferred);
}

void COpenGatewayDlg::OnSelectGateway()
{
    TakeChosenName(m_pGatewayList, noGateway, m_gatewayName);
}

void COpenGatewayDlg::OnSelectProtocolStack()
{
    TakeChosenName(m_pProtocolStackList, noGatewayProtocolStack, m_protocolStackName);
}

void COpenGatewayDlg::OnSelectNodeId()
{
    unsigned long number = 0;
    // Without a current item the earlier node id stays. The listed ids end at 127, so the cast
    // loses nothing.
    if (CurrentNumber(m_pNodeIdList, 5, number)) // after "Node "
        m_nodeId = static_cast<BYTE>(number);
}

void COpenGatewayDlg::OnSelectRemoteNetworkId()
{
    unsigned long number = 0;
    // Nothing is skipped because these items are bare numbers: "2" gives 2.
    if (CurrentNumber(m_pRemoteNetworkIdList, 0, number))
        m_remoteNetworkId = static_cast<WORD>(number);
}

BOOL COpenGatewayDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // All lists are emptied first because FillNodeIds and the network loop append without looking
    // for duplicates; a second run on filled lists would show each id twice.
    for (CComboBox* pList : {m_pGatewayList, m_pProtocolStackList, m_pNodeIdList, m_pRemoteNetworkIdList})
        if (pList)
            pList->ResetContent();
    // The member is both the preferred name and the result, so a name chosen in an earlier run is
    // made current again if it is still listed.
    FillNames(m_pGatewayList, true, m_gatewayName);
    FillNames(m_pProtocolStackList, false, m_protocolStackName);
    if (m_pNodeIdList)
        FillNodeIds(*m_pNodeIdList);
    if (m_pRemoteNetworkIdList)
    {
        // Adds "1" and "2"; the bound is included.
        for (int network = 1; network <= lastRemoteNetworkId; ++network)
            m_pRemoteNetworkIdList->AddString(FormatString("%i", network));
        m_pRemoteNetworkIdList->SetCurSel(0);
    }
    // The fills only make an item current in the node and network lists, and doing so from code
    // sends no notification. These calls bring the members in line, so that Open works without a
    // selection by the user. The two names were already set by FillNames and are read again
    // unchanged.
    OnSelectGateway();
    OnSelectProtocolStack();
    OnSelectNodeId();
    OnSelectRemoteNetworkId();
    return TRUE;
}
