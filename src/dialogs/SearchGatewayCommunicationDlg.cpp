/*
 * Builds the candidates of a gateway search from the names the two models offer, and prepares the
 * worker that tries them. A candidate is a path of seven names, from the virtual device down to
 * the port, and the choices at the lower levels depend on names already in the path. The gateway
 * takes part in the search and in the result of the worker, but the rows on screen show the direct
 * communication alone.
 */
#include "dialogs/SearchGatewayCommunicationDlg.h"

#include "core/CommandRoot.h"
#include "dialogs/SearchModels.h"

BOOL CSearchGatewayCommunicationDlg::Init(HANDLE hCommunication, HANDLE hGateway, const CCommandRoot* pProbe,
                                          const std::string& label, int dialogMode)
{
    m_dialogMode = dialogMode;
    m_pCurrent.reset();
    if (m_pWorker)
        m_pWorker->SetStartingHandles(hCommunication, hGateway);
    SetLabel(label);
    if (!PrepareWorker(pProbe))
        return FALSE;
    // The shorter timeout goes to the worker's own copy, so the caller's probe keeps the timeout
    // it came with.
    if (CCommandRoot* pCopy = m_pWorker->GetProbe())
        pCopy->SetTimeout(gatewayProbeTimeoutMs);
    return TRUE;
}

BOOL CSearchGatewayCommunicationDlg::SetSearchSetting(const std::string& virtualDeviceName,
                                                      const std::string& deviceName,
                                                      const std::string& gatewayProtocolStackName,
                                                      const std::string& gatewayDeviceName,
                                                      const std::string& protocolStackName,
                                                      const std::string& interfaceName, const std::string& portName)
{
    // A new setting is made on each call, so no name of an earlier call is left in it. Its handles
    // are null: the search is wanted by names alone.
    m_pWanted = std::make_unique<CDriveCommunicationSetting>();
    m_pWanted->SetDevice(nullptr, virtualDeviceName, deviceName, 0);
    m_pWanted->SetGateway(nullptr, gatewayProtocolStackName, gatewayDeviceName);
    m_pWanted->SetCommunication(nullptr, protocolStackName, interfaceName, portName);
    SetDirectRowFlags(deviceName, protocolStackName, interfaceName, portName);
    return TRUE;
}

BOOL CSearchGatewayCommunicationDlg::OnInitDialog()
{
    CCommunicationSearchDlg::OnInitDialog();
    // The focus stays where the system puts it, not on Exit.
    return FALSE;
}

namespace
{
// Each value is both an index into a name path and the number of names chosen before that level.
enum EGatewaySearchLevel
{
    searchVirtualDevice,
    searchDevice,
    searchGatewayStack,
    searchGateway,
    searchStack,
    searchInterface,
    searchPort,
    searchLevelCount
};
} // namespace

void CSearchGatewayCommunicationDlg::BuildCandidates()
{
    // The models' order: nothing is preferred.
    if (m_pDeviceModel && m_pCommunicationModel)
        WalkNames();
}

size_t CSearchGatewayCommunicationDlg::NameLevels() const
{
    return searchLevelCount;
}

BOOL CSearchGatewayCommunicationDlg::SelectNames(const NamePath& n, CStringArray* pNames) const
{
    // The length of the path is the level to fill next. With four names chosen the size is 4,
    // searchStack, and the protocol stacks are asked for with n[2] and n[3], the gateway stack and
    // the gateway.
    switch (n.size())
    {
    case searchVirtualDevice:
    case searchDevice:
        return SelectDeviceNames(n, pNames);
    case searchGatewayStack:
        return m_pCommunicationModel->GetGatewayProtocolStackNameSelection(pNames, nullptr);
    case searchGateway:
        return m_pCommunicationModel->GetDeviceNameSelection(n[searchGatewayStack], pNames, nullptr);
    case searchStack:
        return m_pCommunicationModel->GetProtocolStackNameSelection(n[searchGatewayStack], n[searchGateway], pNames,
                                                                    nullptr);
    case searchInterface:
        return m_pCommunicationModel->GetInterfaceNameSelection(n[searchStack], pNames, nullptr);
    default:
        return m_pCommunicationModel->GetPortNameSelection(n[searchStack], n[searchInterface], pNames, nullptr);
    }
}

void CSearchGatewayCommunicationDlg::AddCandidatesAt(const NamePath& n)
{
    // Needs a full path: n[searchPort] is the seventh name, at index 6.
    AddModelPortCandidates(n[searchVirtualDevice], n[searchDevice], n[searchGatewayStack], n[searchGateway],
                           n[searchStack], n[searchInterface], n[searchPort]);
}

void CSearchGatewayCommunicationDlg::ShowCandidate(size_t position)
{
    // The gateway names are never shown.
    if (IsWindow())
        ShowDirectCandidate(CandidateAt(position));
}

int CSearchGatewayCommunicationDlg::RowsInUse() const
{
    return DirectRowsInUse();
}

std::string CSearchGatewayCommunicationDlg::GetResultText() const
{
    const CDriveCommunicationSetting* pFound = GetFoundSetting();
    // An empty text means that no setting was found; the heading never stands alone.
    return pFound ? resultHeading + DirectResultLines(*pFound, false) : std::string();
}
