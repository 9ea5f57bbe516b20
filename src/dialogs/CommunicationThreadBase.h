#pragma once
// The base of the communication search workers: one thread per search on the library's thread
// base (the run flag is set before the body can test it, and a stop always joins the thread,
// also one that ended by itself), the three messages a worker posts to its dialog, and the
// helpers every worker shares: the pause after an open, the node id read, the layer compare.

#include <atomic>
#include <string>

#include "core/ThreadBase.h"
#include "platform/Clock.h"
#include "platform/Types.h"
#include "platform/ui/Messages.h"

class CCommandRoot;
class CDriveCommunicationSetting;
class ISearchDeviceModel;

// The stack that searches sweep node ids on, and the layer parameter they set.
inline constexpr const char* k_SearchCanOpenStack = "CANopen";
inline constexpr const char* k_SearchNodeIdParameter = "NodeId";

// Posted by a worker to its dialog's window.
constexpr UINT WM_SEARCH_CANDIDATE = WM_USER + 1; // wParam: list position of the candidate taken up
constexpr UINT WM_SEARCH_FINISHED = WM_USER + 2;  // wParam: found; lParam: the node id in use at the end
constexpr UINT WM_SEARCH_STEP = WM_USER + 3;      // wParam: the running attempt counter

// What a worker reports to: the window its messages go to and the receiver of the setting that
// answered.
class CSearchTarget
{
public:
    virtual ~CSearchTarget() = default;
    virtual HWND GetSearchWindow() const = 0;
    // Keeps a copy of the setting (null: forgets it); TRUE when one was given.
    virtual BOOL SetFoundSetting(const CDriveCommunicationSetting* pSetting) = 0;
};

class CCommunicationThreadBase : protected CThreadBase
{
public:
    CCommunicationThreadBase() = default;
    ~CCommunicationThreadBase() override;

    // FALSE while the worker runs or when no thread could be made.
    BOOL StartSearchThread();
    // Clears the run flag and waits, without a time-out, until the thread has ended.
    void StopSearchThread();
    BOOL IsSearchRunning() const { return IsRunning(); }

    // The dialog to report to; its window handle is taken now, so the worker never reads the
    // window object.
    void SetTarget(CSearchTarget* pTarget);

    // The clock of the pause after an open: the system's unless a test sets its own (null gives
    // the system's back).
    static void SetClock(CClock* pClock);
    static CClock& Clock();
    // The next count starts fail as if no thread could be made.
    static void FailStarts(int count);

    static constexpr DWORD pauseAfterOpenMs = 500;

protected:
    // Nothing is posted without a target.
    void Post(UINT message, WPARAM w, LPARAM l) const;
    // The run flag, read by the body between its steps.
    bool KeepRunning() { return m_runFlag.load() != 0; }
    // Posts WM_SEARCH_FINISHED and clears the run flag: the body's last act.
    void Finish(BOOL found, BYTE nodeId);
    // Reads the one byte of object 0x2000:00 (the serial node id) through the device model.
    static BOOL ReadNodeId(ISearchDeviceModel* pDeviceModel, HANDLE hDevice, BYTE* pNodeId);
    // Case-insensitive, as the workers compare names.
    static bool SameName(const std::string& a, const std::string& b);
    static void Pause();

    CSearchTarget* m_pTarget = nullptr;

private:
    HWND m_hwndTarget = nullptr;
};
