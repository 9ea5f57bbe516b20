/*
 * Connects a list search dialog to its worker thread. Name selections of the manager become the
 * candidate list, the worker borrows that list, and its reports come back as candidate messages
 * and as a direct call with the final setting and handle. Init has to come before the candidates
 * are built, because it sets the manager and reads the open setting that supplies the preferred
 * names. A wanted setting is optional: without one no candidate is excluded. The whole-range
 * dialog reuses all this with another worker and takes the node id from the end message.
 */
#include "dialogs/SearchCommunicationDlg.h"

#include "virtual/VirtualCommandSetManager.h"

namespace
{
// The values index the name paths and the name arrays alike, so their order must stay that of the
// arguments of GetNames and SetNames.
enum EListLevel
{
    listVirtualDevice,
    listDevice,
    listStack,
    listInterface,
    listPort,
    listLevelCount
};

// A wanted name that is not empty must be met exactly.
bool Excludes(const std::string& wanted, const std::string& name)
{
    // The comparison is case-sensitive: a wanted "usb" excludes "USB".
    return !wanted.empty() && wanted != name;
}
} // namespace

CSearchCommunicationDlg::CSearchCommunicationDlg()
    : CSearchCommunicationDlg(std::make_unique<CSearchCommunicationThread>())
{
}

// Takes ownership of the worker, which lets a derived dialog bring its own kind.
CSearchCommunicationDlg::CSearchCommunicationDlg(std::unique_ptr<CSearchCommunicationThread> pWorker)
    : m_pWorker(std::move(pWorker))
{
}

CSearchCommunicationDlg::~CSearchCommunicationDlg()
{
    // The worker reads the candidates and reports here: it ends before they go.
    if (m_pWorker)
        m_pWorker->StopSearchThread();
}

void CSearchCommunicationDlg::Init(CVirtualCommandSet_Manager* pManager, HANDLE hStart, const CCommandRoot* pProbe,
                                   const std::string& caption, int dialogMode)
{
    m_pManager = pManager;
    // Reads through m_pManager, so the manager must be stored first.
    ReadCurrentSetting(hStart);
    SetCaption(caption);
    m_dialogMode = dialogMode;
    m_pWorker->SetManagerAndCommand(pManager, pProbe);
    m_pWorker->SetDialog(this);
}

void CSearchCommunicationDlg::ReadCurrentSetting(HANDLE handle)
{
    m_pWorker->SetHandle(handle);
    m_pCurrent = ReadOpenSetting(m_pManager, handle);
}

void CSearchCommunicationDlg::SetSearchSetting(const std::string& virtualDeviceName, const std::string& deviceName,
                                               const std::string& protocolStackName,
                                               const std::string& interfaceName, const std::string& portName)
{
    m_pWanted = std::make_unique<CDriveCommunicationSetting>();
    m_pWanted->SetNames(virtualDeviceName, deviceName, protocolStackName, interfaceName, portName);
    // A wanted baud rate of 0 stands for any rate: IsExcludedCandidate then skips that comparison.
    m_pWanted->SetBaudrateAndTimeout(0, 0);
    SetDirectRowFlags(deviceName, protocolStackName, interfaceName, portName);
}

void CSearchCommunicationDlg::SetFoundSetting(const CDriveCommunicationSetting* pSetting, HANDLE handle)
{
    // The worker makes this call from its own thread, hence the atomic handle. It comes before the
    // worker finishes, so handle and setting are in place when the end is reported.
    m_hFound.store(handle);
    CCommunicationSearchDlg::SetFoundSetting(pSetting);
}

// TRUE only says that the pointer was written. After a search without an answer the handle is that
// of the reopened starting setting, or null.
BOOL CSearchCommunicationDlg::GetFoundHandle(HANDLE* pHandle) const
{
    if (!pHandle)
        return FALSE;
    *pHandle = m_hFound.load();
    return TRUE;
}

void CSearchCommunicationDlg::GiveCandidates()
{
    // The worker keeps a pointer and no copy, so the list must not change while it runs.
    m_pWorker->SetCandidateList(&m_candidates);
}

std::string CSearchCommunicationDlg::PreferredName(size_t level) const
{
    // Without a readable open setting there is no preferred name at any level.
    if (!m_pCurrent)
        return {};
    std::string n[listLevelCount];
    m_pCurrent->GetNames(&n[0], &n[1], &n[2], &n[3], &n[4]);
    return n[level];
}

void CSearchCommunicationDlg::BuildCandidates()
{
    // SelectNames uses the manager untested, so without one the walk is not started.
    if (m_pManager)
        WalkNames();
}

size_t CSearchCommunicationDlg::NameLevels() const
{
    return listLevelCount;
}

BOOL CSearchCommunicationDlg::SelectNames(const NamePath& n, CStringArray* pNames) const
{
    // The number of names already chosen tells which level comes next. A path of virtual device
    // and device has size 2, which is listStack, and asks for the protocol stacks of that device.
    switch (n.size())
    {
    case listVirtualDevice:
        return m_pManager->GetVirtualDeviceNameSelection(pNames, nullptr);
    case listDevice:
        return m_pManager->GetDeviceNameSelection(n[0], pNames, nullptr);
    case listStack:
        return m_pManager->GetProtocolStackNameSelection(n[0], n[1], pNames, nullptr);
    case listInterface:
        return m_pManager->GetInterfaceNameSelection(n[0], n[1], n[2], pNames, nullptr);
    default:
        return m_pManager->GetPortNameSelection(n[0], n[1], n[2], n[3], pNames, nullptr);
    }
}

// Called with a complete path of five names. The three functions supply the port's baud rates, its
// default settings and the names of a new candidate.
void CSearchCommunicationDlg::AddCandidatesAt(const NamePath& n)
{
    AddPortCandidates(
        [&](CDWordArray* pBaudrates) {
            return m_pManager->GetBaudrateSelection(n[0], n[1], n[2], n[3], n[4], pBaudrates, nullptr);
        },
        [&](DWORD* pBaudrate, DWORD* pTimeout) {
            return m_pManager->GetDefaultPortSettings(n[0], n[1], n[2], n[3], pBaudrate, pTimeout, nullptr);
        },
        [&](CDriveCommunicationSetting& candidate) { candidate.SetNames(n[0], n[1], n[2], n[3], n[4]); });
}

// One mismatch is enough. With only the port "COM1" wanted, a candidate on "COM2" is excluded and
// one on "COM1" passes whatever its other names are. The time-out is not compared.
bool CSearchCommunicationDlg::IsExcludedCandidate(const CDriveCommunicationSetting& candidate) const
{
    if (!m_pWanted)
        return false;
    std::string wanted[listLevelCount], name[listLevelCount];
    DWORD wantedBaudrate = 0, baudrate = 0;
    m_pWanted->GetNames(&wanted[0], &wanted[1], &wanted[2], &wanted[3], &wanted[4]);
    m_pWanted->GetBaudrateAndTimeout(&wantedBaudrate, nullptr);
    candidate.GetNames(&name[0], &name[1], &name[2], &name[3], &name[4]);
    candidate.GetBaudrateAndTimeout(&baudrate, nullptr);
    for (int level = 0; level < listLevelCount; ++level)
        if (Excludes(wanted[level], name[level]))
            return true;
    return wantedBaudrate && wantedBaudrate != baudrate;
}

void CSearchCommunicationDlg::SetProgressRange()
{
    if (m_pProgress)
        m_pProgress->SetRange(0, static_cast<SHORT>(m_candidates.size()));
}

void CSearchCommunicationDlg::ShowCandidate(size_t position)
{
    if (!IsWindow())
        return;
    // The position counts from 0, so the bar shows the candidates already done: while the last of
    // four is tried it stands at 3.
    if (m_pProgress)
        m_pProgress->SetPos(static_cast<int>(position));
    ShowDirectCandidate(CandidateAt(position));
}

std::string CSearchCommunicationDlg::GetResultText() const
{
    const CDriveCommunicationSetting* pFound = GetFoundSetting();
    return resultHeading + (pFound ? DirectResultLines(*pFound, false) : std::string());
}

CSearchCommunicationWholeCanIdRangeDlg::CSearchCommunicationWholeCanIdRangeDlg()
    : CSearchCommunicationDlg(std::make_unique<CSearchCommunicationWholeCanIdRangeThread>())
{
}

void CSearchCommunicationWholeCanIdRangeDlg::ShowCandidate(size_t position)
{
    // The progress follows the node ids tried, not the candidates.
    if (IsWindow())
        ShowDirectCandidate(CandidateAt(position));
}

BOOL CSearchCommunicationWholeCanIdRangeDlg::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    // The node id is taken before the base class handles the message, so it can be read once that
    // has acted on the end of the search.
    if (message == WM_SEARCH_FINISHED)
        m_foundNodeId = static_cast<WORD>(l);
    return CSearchCommunicationDlg::OnWndMsg(message, w, l, result);
}

// TRUE does not mean that a node answered: before a search has ended the value written is 0.
BOOL CSearchCommunicationWholeCanIdRangeDlg::GetFoundNodeId(WORD* pNodeId) const
{
    if (!pNodeId)
        return FALSE;
    *pNodeId = m_foundNodeId;
    return TRUE;
}
