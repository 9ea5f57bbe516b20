/*
 * Starts and stops a search worker and carries its reports to the dialog as posted window
 * messages. A dialog sets the target before starting the thread, because the body reads the target
 * fields without a lock. The body posts its progress, tests the run flag between steps and ends
 * with Finish. The clock and the count of forced start failures are shared by all workers.
 */
#include "dialogs/CommunicationThreadBase.h"

#include "commands/CommandIds.h"
#include "commands/Command_VCS_CanOpen.h"
#include "core/TextMatch.h"
#include "dialogs/SearchModels.h"
#include "platform/ClockOverride.h"
#include "platform/ui/Window.h"

namespace
{
CClockOverride g_clock;
std::atomic<int> g_failedStarts{0};

using CommandIds::Vcs::k_GetObject;
constexpr WORD kNodeIdIndex = 0x2000;
} // namespace

// Members of a derived class are already gone here, so a body that uses them must have been
// stopped earlier, as CLayeredSearchDlg does in its destructor.
CCommunicationThreadBase::~CCommunicationThreadBase()
{
    StopSearchThread();
}

BOOL CCommunicationThreadBase::StartSearchThread()
{
    int failures = g_failedStarts.load();
    // A failed exchange reloads failures, so concurrent starts each use up one failure. After
    // FailStarts(2) two calls return FALSE and the third reaches StartThread.
    while (failures > 0 && !g_failedStarts.compare_exchange_weak(failures, failures - 1))
    {
    }
    if (failures > 0)
        return FALSE;
    return StartThread();
}

void CCommunicationThreadBase::StopSearchThread()
{
    StopThread();
}

void CCommunicationThreadBase::SetTarget(CSearchTarget* pTarget)
{
    m_pTarget = pTarget;
    m_hwndTarget = pTarget ? pTarget->GetSearchWindow() : nullptr;
}

void CCommunicationThreadBase::SetClock(CClock* pClock)
{
    g_clock.Set(pClock);
}

CClock& CCommunicationThreadBase::Clock()
{
    return g_clock.Get();
}

void CCommunicationThreadBase::FailStarts(int count)
{
    g_failedStarts.store(count);
}

void CCommunicationThreadBase::Post(UINT message, WPARAM w, LPARAM l) const
{
    // Posting only queues the message, so the worker does not wait for a dialog that may itself be
    // waiting in StopSearchThread.
    if (m_hwndTarget)
        ::PostMessage(m_hwndTarget, message, w, l);
}

void CCommunicationThreadBase::Finish(BOOL found, BYTE nodeId)
{
    Post(WM_SEARCH_FINISHED, found ? 1 : 0, nodeId);
    m_runFlag.store(0);
}

// The parameters are index, subindex and length, in that order. On FALSE *pNodeId is left
// unchanged.
BOOL CCommunicationThreadBase::ReadNodeId(ISearchDeviceModel* pDeviceModel, HANDLE hDevice, BYTE* pNodeId)
{
    if (!pDeviceModel || !pNodeId)
        return FALSE;
    CCommand_VCS_CanOpen command(k_GetObject);
    const WORD index = kNodeIdIndex;
    const BYTE subIndex = 0;
    const DWORD length = 1;
    command.SetParameterData(0, &index, sizeof index);
    command.SetParameterData(1, &subIndex, sizeof subIndex);
    command.SetParameterData(2, &length, sizeof length);
    if (!pDeviceModel->ExecuteCommand(&command, hDevice, nullptr))
        return FALSE;
    BYTE value = 0;
    command.GetReturnParameterData(0, &value, sizeof value);
    *pNodeId = value;
    return TRUE;
}

bool CCommunicationThreadBase::SameName(const std::string& a, const std::string& b)
{
    return EqualNoCase(a, b) != FALSE;
}

void CCommunicationThreadBase::Pause()
{
    Clock().Sleep(pauseAfterOpenMs);
}
