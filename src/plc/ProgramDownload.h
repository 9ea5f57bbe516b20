#pragma once
// The worker thread of one PLC program download: it finds the compiled program data of the
// project, stops and erases the program the PLC holds, raises the communication time-out for
// the transfer, writes the whole data file into the program object 0x1F50:01 and restores the
// time-out, telling its progress window each step by posted messages (none without a window).
//
// The state and the status texts are guarded by the worker's lock: the window's thread and the
// handler read them while the worker writes them. Every run ends with state 2 (failed, also
// after a stop) or 3 (succeeded), stored before the finished message is posted.
//
// A transfer that has begun at the PLC and then fails or is stopped is aborted there, so that
// the PLC keeps no open transfer and no lock of the layers below stays with the ended thread.
// A PLC that takes no byte of a segment, or claims more than it was offered, fails the transfer.
// The progress posted never goes beyond what the PLC took: the end only after a program sent
// whole.

#include <condition_variable>
#include <memory>
#include <string>
#include <vector>

#include "core/ThreadBase.h"
#include "platform/Clock.h"
#include "platform/CriticalSection.h"
#include "platform/Types.h"
#include "platform/ui/Messages.h"

class CFile;
class CProgramDownloadCommands;
class CProgramDownloadHandler;
class CWnd;

namespace Orim2
{
constexpr UINT WM_PROGRAM_DOWNLOAD_STARTED = WM_USER + 100;
// wParam 1 success, 0 failure; lParam 1 when a stop was asked for.
constexpr UINT WM_PROGRAM_DOWNLOAD_FINISHED = WM_USER + 101;
// wParam the progress in per mille.
constexpr UINT WM_PROGRAM_DOWNLOAD_PROGRESS = WM_USER + 120;
// wParam the id of a status text (GetStatusText).
constexpr UINT WM_PROGRAM_DOWNLOAD_STATUS_TEXT = WM_USER + 121;

enum DownloadState : LONG
{
    DOWNLOAD_IDLE = 0,
    DOWNLOAD_RUNNING = 1,
    DOWNLOAD_FAILED = 2,
    DOWNLOAD_SUCCEEDED = 3,
};

class CProgramDownload : public CThreadBase
{
public:
    static constexpr DWORD k_MaxSegment = 254;
    static constexpr DWORD k_ReadAheadBytes = 64 * 1024;
    static constexpr DWORD k_StepPauseMs = 500;
    // Status texts of one run have the ids 1 to 65535; later ones are dropped.
    static constexpr size_t k_MaxStatusTexts = 0xFFFF;

    CProgramDownload();
    ~CProgramDownload() override;

    void SetDownloadHandler(CProgramDownloadHandler* pHandler) { m_pHandler = pHandler; }
    void SetCommands(CProgramDownloadCommands* pCommands) { m_pCommands = pCommands; }
    // The window's handle is taken now; messages to a window that has gone are dropped.
    void SetProgressWindow(CWnd* pWindow);
    void SetProjectPath(const std::string& path);

    LONG GetState() const;
    void SetState(LONG state);
    // Returns once the state is other than running.
    void WaitWhileRunning() const;

    // ".var" project: "<folder of the project>/$GEN$/Resource/ProgramData.mem"; ".mem": the path
    // itself (both compared without regard to case). The path is split at '/' and '\'.
    static BOOL GetProgramDataPath(const std::string& projectPath, std::string* pDataPath);
    static BOOL IsProgramDataAvailable(const std::string& projectPath);
    // TRUE when the file's four version numbers equal the PLC's; else one line per difference,
    // or none when a version could not be read: from the file, or from the PLC (whose command's
    // code GetVersionErrorCode then gives).
    BOOL CheckVersion(const std::string& projectPath, std::string* pDetails);
    DWORD GetVersionErrorCode() const { return m_versionErrorCode; }

    // The code of the device command whose failure ended the last run; 0 after a success, and
    // after a run that failed on the file or on what the PLC answered.
    DWORD GetErrorCode() const;

    BOOL PostStatusText(const std::string& text);
    BOOL GetStatusText(DWORD id, std::string* pText) const;
    BOOL PostProgress(DWORD done);
    BOOL PostFinished(BOOL success, BOOL stopped);
    void ClearStatusTexts();

    // The clock of the pauses between the steps (the system's unless a test sets one).
    static void SetClock(CClock* pClock);
    static CClock& Clock();

    // The new time-out for a transfer of that many bytes: 8000 ms plus 200 per whole KiB.
    static DWORD TransferTimeout(DWORD length);

protected:
    DWORD Run() override;

private:
    // The body's result; the state and the finished message are the caller's.
    BOOL RunSteps();
    BOOL DownloadData(CFile& file);
    BOOL WriteSegments(CFile& file, DWORD length);
    BOOL RaiseTimeout(DWORD length);
    BOOL RestoreTimeout();
    BOOL Post(UINT message, WPARAM w, LPARAM l);
    bool StopRequested() const { return m_runFlag.load() == 0; }
    // One step of device commands: TRUE when it succeeded; else FALSE, the run keeping the code
    // of the command that failed in it (the first such failure of the run counts).
    template <class Step>
    BOOL RunCommands(Step step);
    // A line in the log that names why the run failed, when a command's failure ended it.
    void LogFailure() const;

    CProgramDownloadHandler* m_pHandler = nullptr;
    CProgramDownloadCommands* m_pCommands = nullptr;
    HWND m_hProgressWindow = nullptr;
    std::string m_projectPath;
    DWORD m_savedTimeout = 0;
    // Only a time-out that was read is written back.
    bool m_timeoutSaved = false;
    std::vector<std::string> m_statusTexts; // the text of id n at n - 1
    LONG m_state = DOWNLOAD_IDLE;
    DWORD m_totalLength = 0;
    DWORD m_errorCode = 0;
    DWORD m_versionErrorCode = 0;
    mutable CCriticalSection m_lock;
    mutable std::condition_variable_any m_stateChanged;
};
} // namespace Orim2
