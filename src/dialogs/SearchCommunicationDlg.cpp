#include "dialogs/SearchCommunicationDlg.h"

#include "dialogs/SearchDeviceCommunicationDlg.h"
#include "virtual/VirtualCommandSetManager.h"

namespace
{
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
    return !wanted.empty() && wanted != name;
}
} // namespace

CSearchCommunicationDlg::CSearchCommunicationDlg()
    : CSearchCommunicationDlg(std::make_unique<CSearchCommunicationThread>())
{
}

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
    ReadCurrentSetting(hStart);
    SetCaption(caption);
    m_dialogMode = dialogMode;
    m_pWorker->SetManagerAndCommand(pManager, pProbe);
    m_pWorker->SetDialog(this);
}

void CSearchCommunicationDlg::ReadCurrentSetting(HANDLE handle)
{
    m_pWorker->SetHandle(handle);
    m_pCurrent.reset();
    if (!m_pManager || !handle)
        return;
    std::string n[listLevelCount];
    DWORD baudrate = 0, timeout = 0;
    if (!m_pManager->GetVirtualDeviceName(handle, &n[0], nullptr) || !m_pManager->GetDeviceName(handle, &n[1], nullptr) ||
        !m_pManager->GetProtocolStackName(handle, &n[2], nullptr) ||
        !m_pManager->GetInterfaceName(handle, &n[3], nullptr) || !m_pManager->GetPortName(handle, &n[4], nullptr) ||
        !m_pManager->GetVirtualDeviceSettings(handle, &baudrate, &timeout, nullptr))
        return;
    m_pCurrent = std::make_unique<CDriveCommunicationSetting>();
    m_pCurrent->SetNames(n[0], n[1], n[2], n[3], n[4]);
    m_pCurrent->SetBaudrateAndTimeout(baudrate, timeout);
}

void CSearchCommunicationDlg::SetSearchSetting(const std::string& virtualDeviceName, const std::string& deviceName,
                                               const std::string& protocolStackName,
                                               const std::string& interfaceName, const std::string& portName)
{
    m_pWanted = std::make_unique<CDriveCommunicationSetting>();
    m_pWanted->SetNames(virtualDeviceName, deviceName, protocolStackName, interfaceName, portName);
    m_pWanted->SetBaudrateAndTimeout(0, 0);
    SetDirectRowFlags(deviceName, protocolStackName, interfaceName, portName);
}

void CSearchCommunicationDlg::SetFoundSetting(const CDriveCommunicationSetting* pSetting, HANDLE handle)
{
    m_hFound.store(handle);
    CCommunicationSearchDlg::SetFoundSetting(pSetting);
}

BOOL CSearchCommunicationDlg::GetFoundHandle(HANDLE* pHandle) const
{
    if (!pHandle)
        return FALSE;
    *pHandle = m_hFound.load();
    return TRUE;
}

void CSearchCommunicationDlg::GiveCandidates()
{
    m_pWorker->SetCandidateList(&m_candidates);
}

std::string CSearchCommunicationDlg::CurrentName(int level) const
{
    if (!m_pCurrent)
        return {};
    std::string n[listLevelCount];
    m_pCurrent->GetNames(&n[0], &n[1], &n[2], &n[3], &n[4]);
    return n[level];
}

void CSearchCommunicationDlg::BuildCandidates()
{
    CStringArray names;
    if (!m_pManager || !m_pManager->GetVirtualDeviceNameSelection(&names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(listVirtualDevice));
    for (const std::string& virtualDevice : names)
        EnumDevices(virtualDevice);
}

void CSearchCommunicationDlg::EnumDevices(const std::string& virtualDevice)
{
    CStringArray names;
    if (!m_pManager->GetDeviceNameSelection(virtualDevice, &names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(listDevice));
    for (const std::string& device : names)
        EnumProtocolStacks(virtualDevice, device);
}

void CSearchCommunicationDlg::EnumProtocolStacks(const std::string& virtualDevice, const std::string& device)
{
    CStringArray names;
    if (!m_pManager->GetProtocolStackNameSelection(virtualDevice, device, &names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(listStack));
    for (const std::string& stack : names)
        EnumInterfaces(virtualDevice, device, stack);
}

void CSearchCommunicationDlg::EnumInterfaces(const std::string& virtualDevice, const std::string& device,
                                             const std::string& stack)
{
    CStringArray names;
    if (!m_pManager->GetInterfaceNameSelection(virtualDevice, device, stack, &names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(listInterface));
    for (const std::string& interfaceName : names)
        EnumPorts(virtualDevice, device, stack, interfaceName);
}

void CSearchCommunicationDlg::EnumPorts(const std::string& virtualDevice, const std::string& device,
                                        const std::string& stack, const std::string& interfaceName)
{
    CStringArray names;
    if (!m_pManager->GetPortNameSelection(virtualDevice, device, stack, interfaceName, &names, nullptr))
        return;
    MoveNameToFront(names, CurrentName(listPort));
    for (const std::string& port : names)
        EnumBaudrates(virtualDevice, device, stack, interfaceName, port);
}

void CSearchCommunicationDlg::EnumBaudrates(const std::string& virtualDevice, const std::string& device,
                                            const std::string& stack, const std::string& interfaceName,
                                            const std::string& port)
{
    CDWordArray baudrates;
    if (!m_pManager->GetBaudrateSelection(virtualDevice, device, stack, interfaceName, port, &baudrates, nullptr))
        return;
    DWORD currentBaudrate = 0, timeout = 0;
    if (m_pCurrent)
        m_pCurrent->GetBaudrateAndTimeout(&currentBaudrate, &timeout);
    SortBaudrates(baudrates, currentBaudrate);
    if (!timeout)
    {
        DWORD defaultBaudrate = 0;
        if (!m_pManager->GetDefaultPortSettings(virtualDevice, device, stack, interfaceName, &defaultBaudrate,
                                                &timeout, nullptr))
            timeout = 0;
    }
    for (DWORD baudrate : baudrates)
    {
        auto pCandidate = std::make_unique<CDriveCommunicationSetting>();
        pCandidate->SetNames(virtualDevice, device, stack, interfaceName, port);
        pCandidate->SetBaudrateAndTimeout(baudrate, timeout);
        if (!IsExcludedCandidate(*pCandidate))
            m_candidates.push_back(std::move(pCandidate));
    }
}

bool CSearchCommunicationDlg::IsExcludedCandidate(const CCommunicationSetting& candidate) const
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
    if (message == WM_SEARCH_FINISHED)
        m_foundNodeId = static_cast<WORD>(l);
    return CSearchCommunicationDlg::OnWndMsg(message, w, l, result);
}

BOOL CSearchCommunicationWholeCanIdRangeDlg::GetFoundNodeId(WORD* pNodeId) const
{
    if (!pNodeId)
        return FALSE;
    *pNodeId = m_foundNodeId;
    return TRUE;
}
