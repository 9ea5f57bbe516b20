/*
 * Tries the candidates in list order on the worker's thread and stops at the first one that
 * answers the probe. Run saves the starting setting, then announces, opens and probes each
 * candidate, and reopens the starting setting when none answered. The state shared by these steps
 * is m_handle, the one handle in use, which is null after a failed open. Manager, probe, starting
 * handle, candidates and dialog have to be set before the thread starts. The dialog receives the
 * final setting by a direct call and the progress as posted messages.
 */
#include "dialogs/SearchCommunicationThread.h"

#include "core/CoreTypes.h"
#include "virtual/VirtualCommandSetManager.h"

namespace
{

// Holds virtual device, device, protocol stack, interface and port in the order in which
// OpenVirtualDevice takes them.
struct SNames
{
    std::string name[5];
};

SNames NamesOf(const CCommunicationSetting& setting)
{
    SNames names;
    setting.GetNames(&names.name[0], &names.name[1], &names.name[2], &names.name[3], &names.name[4]);
    return names;
}
} // namespace

std::unique_ptr<CDriveCommunicationSetting> ReadOpenSetting(CVirtualCommandSet_Manager* pManager, HANDLE handle)
{
    if (!pManager || !handle)
        return nullptr;
    SNames n;
    DWORD baudrate = 0, timeout = 0;
    // The chain ends at the first read that fails, so a partly filled setting is not returned.
    if (!pManager->GetVirtualDeviceName(handle, &n.name[0], nullptr) ||
        !pManager->GetDeviceName(handle, &n.name[1], nullptr) ||
        !pManager->GetProtocolStackName(handle, &n.name[2], nullptr) ||
        !pManager->GetInterfaceName(handle, &n.name[3], nullptr) ||
        !pManager->GetPortName(handle, &n.name[4], nullptr) ||
        !pManager->GetVirtualDeviceSettings(handle, &baudrate, &timeout, nullptr))
        return nullptr;
    auto pSetting = std::make_unique<CDriveCommunicationSetting>();
    pSetting->SetNames(n.name[0], n.name[1], n.name[2], n.name[3], n.name[4]);
    pSetting->SetBaudrateAndTimeout(baudrate, timeout);
    return pSetting;
}

// The list searches keep the five names in the base record: a drive record's own virtual device
// name field is not used here.
bool CSearchCommunicationThread::Differs(const CCommunicationSetting* pCandidate,
                                         const CCommunicationSetting* pPrevious)
{
    if (!pCandidate || !pPrevious)
        return true;
    const SNames a = NamesOf(*pCandidate);
    const SNames b = NamesOf(*pPrevious);
    for (int i = 0; i < 5; ++i)
        if (!SameName(a.name[i], b.name[i]))
            return true;
    return false;
}

CSearchCommunicationThread::~CSearchCommunicationThread()
{
    // The body reads the members below: it ends before they go.
    StopSearchThread();
}

CSearchCommunicationWholeCanIdRangeThread::~CSearchCommunicationWholeCanIdRangeThread()
{
    // The running body calls overrides of this class, so it has to end while this part of the
    // object still exists; the base destructor would be too late.
    StopSearchThread();
}

void CSearchCommunicationThread::SetManagerAndCommand(CVirtualCommandSet_Manager* pManager,
                                                      const CCommandRoot* pProbe)
{
    m_pManager = pManager;
    // The worker owns its clone because a sweep changes the probe's layer parameters, which must
    // not show in the caller's command.
    m_pProbe.reset(pProbe ? pProbe->Clone() : nullptr);
}

void CSearchCommunicationThread::CaptureStartingSetting()
{
    // The names are read through the open handle, so this must happen before the first candidate
    // closes it.
    m_pStart = ReadOpenSetting(m_pManager, m_handle);
}

void CSearchCommunicationThread::CloseHandle()
{
    if (m_handle)
        m_pManager->CloseVirtualDeviceAndLowerLayers(m_handle, nullptr);
    // Cleared whatever the close returned, so a second call does nothing.
    m_handle = nullptr;
}

bool CSearchCommunicationThread::OpenCandidate(const CDriveCommunicationSetting& candidate,
                                               const CDriveCommunicationSetting* pPrevious)
{
    if (!m_pManager)
        return false;
    // Candidates that differ only in baud rate share one open handle: for a port at 1000000 and
    // then 500000, the second pass only applies the new settings. A null previous setting forces a
    // new open.
    if (Differs(&candidate, pPrevious))
    {
        // The old device is closed first, since the next candidate may use the same port under
        // another device name.
        CloseHandle();
        const SNames n = NamesOf(candidate);
        m_handle = m_pManager->OpenVirtualDevice(n.name[0], n.name[1], n.name[2], n.name[3], n.name[4], nullptr);
        if (!m_handle)
            return false;
    }
    DWORD baudrate = 0, timeout = 0;
    candidate.GetBaudrateAndTimeout(&baudrate, &timeout);
    // When the settings are refused the handle stays open. Run then passes no previous setting, so
    // the next candidate closes it and opens anew.
    return m_pManager->SetVirtualDeviceSettings(m_handle, baudrate, timeout, TRUE, nullptr) != FALSE;
}

bool CSearchCommunicationThread::RestoreStartingSetting()
{
    CloseHandle();
    // With no starting setting to reopen, the handle simply stays null, and that counts as
    // success.
    if (!m_pStart)
        return true;
    return OpenCandidate(*m_pStart, nullptr);
}

bool CSearchCommunicationThread::Execute()
{
    return m_pManager->ExecuteCommand(m_pProbe.get(), m_handle, nullptr) != FALSE;
}

bool CSearchCommunicationThread::ProbeCandidate(const CDriveCommunicationSetting&, BYTE*)
{
    return Execute();
}

void CSearchCommunicationThread::AnnounceCandidate(size_t position)
{
    Post(WM_SEARCH_CANDIDATE, position, 0);
}

// Stopping the worker leaves the loop with found still FALSE, so a stopped search restores the
// starting setting just like one without an answer.
DWORD CSearchCommunicationThread::Run()
{
    BOOL found = FALSE;
    BYTE nodeId = 0;
    if (m_pCandidates && m_pManager && m_pProbe)
    {
        CaptureStartingSetting();
        // The starting setting counts as the previous one, so a first candidate with the same
        // names uses the handle already open.
        const CDriveCommunicationSetting* pPrevious = m_pStart.get();
        size_t position = 0;
        for (const auto& pCandidate : *m_pCandidates)
        {
            if (!KeepRunning())
                break;
            // The position advances for null and unopened candidates too, so it remains the index
            // into the list from which the dialog shows the candidate.
            AnnounceCandidate(position);
            if (!pCandidate || !OpenCandidate(*pCandidate, pPrevious))
            {
                pPrevious = nullptr;
            }
            else
            {
                Pause();
                if (ProbeCandidate(*pCandidate, &nodeId))
                {
                    found = TRUE;
                    // Handed over before Finish, so the dialog already has the setting and its
                    // handle when it learns of the end. The handle stays open for the caller.
                    if (m_pDialog)
                        m_pDialog->SetFoundSetting(pCandidate.get(), m_handle);
                    break;
                }
                pPrevious = pCandidate.get();
            }
            ++position;
        }
        if (!found)
        {
            // The dialog gets the last candidate that opened (the starting setting when none was
            // tried) with the handle of the starting setting reopened.
            RestoreStartingSetting();
            if (m_pDialog)
                m_pDialog->SetFoundSetting(pPrevious, m_handle);
        }
    }
    // Also reached when there was no list, manager or probe, so the dialog is not left waiting.
    Finish(found, nodeId);
    return 0;
}

// A swept first candidate posts step 0 and then 1 to 127, and the second candidate starts at 128.
// Position 0 resets the counter for a new run.
void CSearchCommunicationWholeCanIdRangeThread::AnnounceCandidate(size_t position)
{
    // The counter moves on after each candidate, so the next one starts one above the last step.
    if (position == 0)
        m_attempts = 0;
    else
        ++m_attempts;
    Post(WM_SEARCH_STEP, m_attempts, 0);
    CSearchCommunicationThread::AnnounceCandidate(position);
}

bool CSearchCommunicationWholeCanIdRangeThread::ProbeCandidate(const CDriveCommunicationSetting& candidate,
                                                              BYTE* pNodeId)
{
    std::string stack;
    candidate.GetNames(nullptr, nullptr, &stack, nullptr, nullptr);
    if (stack != k_SearchCanOpenStack)
        return Execute();
    // The probe gets back its own layer parameters after the sweep: the last node id swept must
    // not steer the probe of a later candidate that is not swept.
    CLayerParameterStack own;
    m_pProbe->GetLayerParameterStack(&own);
    bool answered = false;
    // The stop request is checked before each node id, so a sweep can end early. Leaving the loop
    // either way still passes the line that restores the probe's own parameters.
    for (BYTE nodeId = 1; nodeId <= lastNodeId && KeepRunning(); ++nodeId)
    {
        *pNodeId = nodeId;
        ++m_attempts;
        Post(WM_SEARCH_STEP, m_attempts, 0);
        // Built anew for each pass, so the probe carries exactly one node id at a time.
        CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
        set.AddParameter(k_SearchNodeIdParameter, &nodeId, sizeof nodeId, 0);
        CLayerParameterStack sweep;
        sweep.PushLayerParameterSet(set);
        m_pProbe->SetLayerParameterStack(&sweep);
        // Leaving here keeps *pNodeId at the id that answered: if node 5 is the first to answer,
        // it is 5 after five posted steps.
        if (Execute())
        {
            answered = true;
            break;
        }
    }
    m_pProbe->SetLayerParameterStack(&own);
    return answered;
}
