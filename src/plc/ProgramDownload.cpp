#include "plc/ProgramDownload.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "core/ErrorCodes.h"
#include "core/ErrorTexts.h"
#include "core/TextMatch.h"
#include "platform/ClockOverride.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/StringFormat.h"
#include "platform/ui/Window.h"
#include "plc/ProgramDownloadCommands.h"

namespace Orim2
{
namespace
{
constexpr char k_DataFileBelowProject[] = "/$GEN$/Resource/ProgramData.mem";
constexpr ULONGLONG k_MinimumVersionedLength = 15;
constexpr DWORD k_PlainWriteLimit = 4;
// SDO abort codes of an ended transfer: the user stopped it, or it failed.
constexpr DWORD k_AbortByUser = 0xFFFFFFFF;
constexpr DWORD k_AbortGeneralError = 0x08000000;

CClockOverride s_clock;

// What the PLC must be brought from to take a new program: a running program is stopped, then
// a stopped one erased, each followed by a pause.
struct SClearingStep
{
    BYTE from;
    const char* text;
    BOOL (CProgramDownloadCommands::*run)();
    BYTE to;
};
constexpr SClearingStep k_ClearingSteps[] = {
    {CProgramDownloadCommands::PROGRAM_RUNNING, "Stopping Program", &CProgramDownloadCommands::StopProgram,
     CProgramDownloadCommands::PROGRAM_STOPPED},
    {CProgramDownloadCommands::PROGRAM_STOPPED, "Clearing Program", &CProgramDownloadCommands::EraseProgram,
     CProgramDownloadCommands::NO_PROGRAM},
};

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && EqualNoCase(text.substr(text.size() - end.size()), end);
}

// The version numbers in the file as the PLC's "GetVersion" names them, each with the offset
// it sits at and the line that reports a difference.
struct SVersionField
{
    LONGLONG offset;
    const char* line;
};
// In the order the lines are written: hardware, software, application number and version.
constexpr SVersionField k_VersionFields[] = {
    {4, "HW VER : Program File 0x%.4X vs Firmware 0x%.4X"},
    {8, "SW VER : Program File 0x%.4X vs Firmware 0x%.4X"},
    {6, "APP NB  : Program File 0x%.4X vs Firmware 0x%.4X"},
    {10, "APP VER: Program File 0x%.4X vs Firmware 0x%.4X"},
};
} // namespace

CProgramDownload::CProgramDownload() = default;

CProgramDownload::~CProgramDownload()
{
    StopThread();
}

void CProgramDownload::SetProgressWindow(CWnd* pWindow)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    m_hProgressWindow = pWindow ? pWindow->GetSafeHwnd() : nullptr;
}

void CProgramDownload::SetProjectPath(const std::string& path)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    m_projectPath = path;
}

LONG CProgramDownload::GetState() const
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    return m_state;
}

void CProgramDownload::SetState(LONG state)
{
    {
        std::lock_guard<CCriticalSection> lock(m_lock);
        m_state = state;
    }
    m_stateChanged.notify_all();
}

void CProgramDownload::WaitWhileRunning() const
{
    std::unique_lock<CCriticalSection> lock(m_lock);
    m_stateChanged.wait(lock, [this] { return m_state != DOWNLOAD_RUNNING; });
}

void CProgramDownload::SetClock(CClock* pClock)
{
    s_clock.Set(pClock);
}

CClock& CProgramDownload::Clock()
{
    return s_clock.Get();
}

DWORD CProgramDownload::TransferTimeout(DWORD length)
{
    return length == 0 ? 8000 : ((length / 1024) + 40) * 200;
}

BOOL CProgramDownload::GetProgramDataPath(const std::string& projectPath, std::string* pDataPath)
{
    if (!pDataPath || projectPath.size() <= 4)
        return FALSE;
    if (EndsWithNoCase(projectPath, ".mem"))
    {
        *pDataPath = projectPath;
        return TRUE;
    }
    if (!EndsWithNoCase(projectPath, ".var"))
        return FALSE;
    const size_t separator = projectPath.find_last_of("/\\");
    if (separator == std::string::npos)
        return FALSE;
    *pDataPath = projectPath.substr(0, separator) + k_DataFileBelowProject;
    return TRUE;
}

BOOL CProgramDownload::IsProgramDataAvailable(const std::string& projectPath)
{
    std::string dataPath;
    if (!GetProgramDataPath(projectPath, &dataPath))
        return FALSE;
    CFile file;
    return file.Open(dataPath, CFile::modeRead) && file.GetLength() > 0 ? TRUE : FALSE;
}

BOOL CProgramDownload::CheckVersion(const std::string& projectPath, std::string* pDetails)
{
    m_versionErrorCode = 0;
    if (!pDetails)
        return FALSE;
    pDetails->clear();
    std::string dataPath;
    if (!GetProgramDataPath(projectPath, &dataPath))
        return FALSE;
    WORD fileVersions[4] = {};
    {
        CFile file;
        if (!file.Open(dataPath, CFile::modeRead) || file.GetLength() < k_MinimumVersionedLength)
            return FALSE;
        for (size_t i = 0; i < 4; ++i)
        {
            BYTE bytes[2] = {};
            if (!file.Seek(k_VersionFields[i].offset, CFile::begin) || file.Read(bytes, 2) != 2)
                return FALSE;
            fileVersions[i] = static_cast<WORD>(bytes[0] | bytes[1] << 8);
        }
    }
    WORD plcVersions[4] = {};
    if (!m_pCommands)
        return FALSE;
    m_pCommands->ClearLastErrorCode();
    if (!m_pCommands->GetVersion(&plcVersions[0], &plcVersions[1], &plcVersions[2], &plcVersions[3]))
    {
        m_versionErrorCode = m_pCommands->GetLastErrorCode() ? m_pCommands->GetLastErrorCode() : k_Error_Internal;
        return FALSE;
    }
    for (size_t i = 0; i < 4; ++i)
    {
        if (fileVersions[i] == plcVersions[i])
            continue;
        if (!pDetails->empty())
            *pDetails += "\n";
        *pDetails += FormatString(k_VersionFields[i].line, unsigned{fileVersions[i]}, unsigned{plcVersions[i]});
    }
    return pDetails->empty() ? TRUE : FALSE;
}

BOOL CProgramDownload::Post(UINT message, WPARAM w, LPARAM l)
{
    HWND window = nullptr;
    {
        std::lock_guard<CCriticalSection> lock(m_lock);
        window = m_hProgressWindow;
    }
    return window && ::PostMessage(window, message, w, l) ? TRUE : FALSE;
}

BOOL CProgramDownload::PostStatusText(const std::string& text)
{
    size_t id = 0;
    {
        std::lock_guard<CCriticalSection> lock(m_lock);
        if (m_statusTexts.size() >= k_MaxStatusTexts)
            return FALSE;
        m_statusTexts.push_back(text);
        id = m_statusTexts.size();
    }
    return Post(WM_PROGRAM_DOWNLOAD_STATUS_TEXT, static_cast<WPARAM>(id), 0);
}

BOOL CProgramDownload::GetStatusText(DWORD id, std::string* pText) const
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!pText || id == 0 || id > m_statusTexts.size())
        return FALSE;
    *pText = m_statusTexts[id - 1];
    return TRUE;
}

void CProgramDownload::ClearStatusTexts()
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    m_statusTexts.clear();
}

BOOL CProgramDownload::PostProgress(DWORD done)
{
    const DWORD perMille =
        m_totalLength == 0 ? 0 : static_cast<DWORD>(static_cast<double>(done) / m_totalLength * 1000.0);
    return Post(WM_PROGRAM_DOWNLOAD_PROGRESS, perMille, 0);
}

BOOL CProgramDownload::PostFinished(BOOL success, BOOL stopped)
{
    return Post(WM_PROGRAM_DOWNLOAD_FINISHED, success ? 1 : 0, stopped ? 1 : 0);
}

DWORD CProgramDownload::GetErrorCode() const
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    return m_errorCode;
}

template <class Step>
BOOL CProgramDownload::RunCommands(Step step)
{
    m_pCommands->ClearLastErrorCode();
    if (step())
        return TRUE;
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (m_errorCode == 0)
        m_errorCode = m_pCommands->GetLastErrorCode();
    return FALSE;
}

void CProgramDownload::LogFailure() const
{
    const DWORD code = GetErrorCode();
    if (code == 0)
        return;
    std::string text;
    GetErrorText(code, &text);
    WriteLog(FormatString(IsCommunicationFailure(code) ? "Program Download failed: the PLC did not answer (%s, 0x%.8X)"
                                                       : "Program Download failed: %s (0x%.8X)",
                          text.c_str(), unsigned{code}));
}

DWORD CProgramDownload::Run()
{
    const BOOL result = RunSteps();
    if (!result)
        LogFailure();
    // Whether a stop came while the steps ran, taken before the final state is set: a stop asked
    // once the state says the download ended (a handler's wait does so) came after it.
    const BOOL stopped = StopRequested() ? TRUE : FALSE;
    // Every end of the body leaves a final state before it says it finished, so that the
    // handler's wait and the window both see the end.
    SetState(result ? DOWNLOAD_SUCCEEDED : DOWNLOAD_FAILED);
    PostFinished(result, stopped);
    m_runFlag.store(0);
    return 0;
}

BOOL CProgramDownload::RunSteps()
{
    {
        std::lock_guard<CCriticalSection> lock(m_lock);
        m_errorCode = 0;
    }
    if (!m_pCommands)
        return FALSE;
    Post(WM_PROGRAM_DOWNLOAD_STARTED, 0, 0);
    ClearStatusTexts();
    std::string projectPath;
    {
        std::lock_guard<CCriticalSection> lock(m_lock);
        projectPath = m_projectPath;
    }
    std::string dataPath;
    CFile file;
    if (!GetProgramDataPath(projectPath, &dataPath) || !file.Open(dataPath, CFile::modeRead) ||
        file.GetLength() == 0)
        return FALSE;

    BYTE status = CProgramDownloadCommands::STATUS_UNKNOWN;
    if (!RunCommands([&] { return (status = m_pCommands->GetProgramStatus()) != CProgramDownloadCommands::STATUS_UNKNOWN; }))
        return FALSE;
    for (const SClearingStep& step : k_ClearingSteps)
    {
        if (status != step.from)
            continue;
        PostStatusText(step.text);
        if (!RunCommands([&] { return (m_pCommands->*step.run)(); }))
            return FALSE;
        Clock().Sleep(k_StepPauseMs);
        status = step.to;
    }
    if (status != CProgramDownloadCommands::NO_PROGRAM)
        return FALSE;

    const ULONGLONG length = file.GetLength();
    if (length > 0xFFFFFFFFull)
        return FALSE; // the object's length is a 32-bit number
    m_totalLength = static_cast<DWORD>(length);
    PostStatusText("Downloading Program");
    RaiseTimeout(m_totalLength);
    const BOOL result = DownloadData(file);
    RestoreTimeout();
    return result;
}

BOOL CProgramDownload::DownloadData(CFile& file)
{
    BOOL result = FALSE;
    const DWORD length = static_cast<DWORD>(file.GetLength());
    if (m_pCommands && file.Seek(0, CFile::begin))
    {
        if (length <= k_PlainWriteLimit)
        {
            BYTE buffer[k_PlainWriteLimit] = {};
            if (file.Read(buffer, length) == length)
                result = RunCommands([&] {
                    return m_pCommands->WriteObject(CProgramDownloadCommands::k_ProgramIndex,
                                                    CProgramDownloadCommands::k_ProgramSubIndex, buffer, length);
                });
        }
        else if (RunCommands([&] { return m_pCommands->InitiateSegmentedWrite(length); }))
        {
            result = WriteSegments(file, length);
            if (!result)
                m_pCommands->AbortSegmentedTransfer(StopRequested() ? k_AbortByUser : k_AbortGeneralError);
        }
    }
    // The whole length only for a program sent whole: a failed or stopped transfer leaves the
    // progress at what the PLC took.
    if (result)
        PostProgress(length);
    return result;
}

BOOL CProgramDownload::WriteSegments(CFile& file, DWORD length)
{
    // The data is read ahead in blocks: the PLC takes a few bytes a segment, and a seek and a
    // read for each segment would cost more than the library's own part of the exchange.
    std::vector<BYTE> block(std::min(length, k_ReadAheadBytes));
    DWORD blockStart = 0;
    DWORD blockLength = 0;
    DWORD remaining = length;
    DWORD done = 0;
    BYTE toggle = 0;
    DWORD segmentLength = std::min(length, k_MaxSegment);
    while (remaining > 0)
    {
        if (done + segmentLength > blockStart + blockLength)
        {
            blockStart = done;
            blockLength = std::min(remaining, static_cast<DWORD>(block.size()));
            if (!file.Seek(done, CFile::begin) || file.Read(block.data(), blockLength) != blockLength)
                return FALSE;
        }
        if (StopRequested())
            return FALSE;
        const BOOL moreFollows = remaining > segmentLength ? TRUE : FALSE;
        DWORD written = 0;
        if (!RunCommands([&] {
                return m_pCommands->SegmentWrite(toggle, moreFollows, block.data() + (done - blockStart),
                                                 segmentLength, &written);
            }))
            return FALSE;
        // A PLC that takes nothing would have the same segment sent for ever; one that claims
        // more than it was sent would wrap the remaining count.
        if (written == 0 || written > segmentLength)
            return FALSE;
        remaining -= written;
        done += written;
        toggle ^= 1;
        segmentLength = std::min(written, remaining);
        PostProgress(done);
    }
    return TRUE;
}

BOOL CProgramDownload::RaiseTimeout(DWORD length)
{
    if (!m_pCommands)
        return FALSE;
    const DWORD timeout = TransferTimeout(length);
    DWORD saved = 0;
    if (!m_pCommands->GetTimeout(&saved))
        return FALSE;
    m_savedTimeout = saved;
    m_timeoutSaved = true;
    if (!m_pCommands->SetTimeout(timeout))
        return FALSE;
    if (m_pCommands->SetDeviceTimeoutObject(timeout))
        return TRUE;
    RestoreTimeout();
    return FALSE;
}

BOOL CProgramDownload::RestoreTimeout()
{
    // A time-out that could not be read is not written: 0 ms would be set on the link and in
    // the device.
    if (!m_pCommands || !m_timeoutSaved)
        return FALSE;
    const BOOL link = m_pCommands->SetTimeout(m_savedTimeout);
    const BOOL device = m_pCommands->SetDeviceTimeoutObject(m_savedTimeout);
    if (!link || !device)
        return FALSE;
    m_savedTimeout = 0;
    m_timeoutSaved = false;
    return TRUE;
}
} // namespace Orim2
