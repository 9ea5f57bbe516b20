/*
 * Gives exports, imports and conversions their common frame: a worker thread, a state, progress
 * notices, status texts and the header records of the written file. StartProcess() marks the run
 * as running and starts the thread; RunProcessBody() then carries out the steps it is given,
 * stores the result and tells the window and the sink. The state, window, sink and status texts
 * are shared between threads under m_stateLock. The factory, report and device pointers are set
 * without that lock and are not owned here, so they have to be set before the start and outlive
 * the run.
 */
#include "exchange/ParameterProcessBase.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "ZunaPCmdVersion.h"
#include "core/ErrorCodes.h"
#include "core/FileVersionInformation.h"
#include "exchange/CANopenParameterDevice.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "exchange/ParameterExportImportFactory.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "parameters/CANopenParameterFile.h"
#include "parameters/ParameterFileRecords.h"
#include "platform/LocalTime.h"
#include "platform/Log.h"
#include "platform/ui/Window.h"

CParameterProcessBase::CParameterProcessBase() = default;

CParameterProcessBase::~CParameterProcessBase()
{
    // By now the members of derived classes are gone, so their destructors stop the thread
    // themselves before this one does.
    StopThread();
}

BOOL CParameterProcessBase::SetFactory(CParameterExportImportFactory* pFactory)
{
    m_pFactory = pFactory;
    return TRUE;
}

BOOL CParameterProcessBase::SetReportHandling(CParameterExportImportReportHandling* pReport)
{
    m_pReportHandling = pReport;
    return TRUE;
}

BOOL CParameterProcessBase::SetParameterDevice(CCANopenParameterDevice* pDevice)
{
    m_pParameterDevice = pDevice;
    return TRUE;
}

BOOL CParameterProcessBase::SetProgressWindow(CWnd* pWindow)
{
    std::lock_guard<CCriticalSection> lock(m_stateLock);
    m_pProgressWindow = pWindow;
    // The handle is kept beside the window pointer so that the thread can post by handle without
    // touching the window object.
    m_hProgressWindow = pWindow ? pWindow->GetSafeHwnd() : nullptr;
    return TRUE;
}

BOOL CParameterProcessBase::AttachSink(std::shared_ptr<IParameterProcessSink> pSink)
{
    std::lock_guard<CCriticalSection> lock(m_stateLock);
    if (pSink != m_pSink)
        m_pSink.swap(pSink);
    return TRUE; // the previous sink is let go here, outside the lock
}

void CParameterProcessBase::DetachProgress()
{
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the lock is
    // released first and a sink that dies here runs its destructor outside it.
    std::shared_ptr<IParameterProcessSink> released;
    std::lock_guard<CCriticalSection> lock(m_stateLock);
    m_pProgressWindow = nullptr;
    m_hProgressWindow = nullptr;
    released.swap(m_pSink);
}

BOOL CParameterProcessBase::LoadTemplate()
{
    // A new memory file for each load, so nothing of an earlier template remains in it.
    m_pTemplateFile = std::make_unique<CMemFile>(1024);
    return LoadTemplateByVersion();
}

BOOL CParameterProcessBase::LoadTemplateByVersion()
{
    WORD software = 0;
    WORD hardware = 0;
    WORD applicationNumber = 0;
    WORD applicationVersion = 0;
    // Both members describe the latest attempt, so they are reset before the first exit.
    m_templateErrorCode = 0;
    m_versionReadFailed = false;
    if (!m_pFactory || !m_pTemplateFile)
    {
        m_templateErrorCode = k_Error_Internal;
        return FALSE;
    }
    if (!GetDeviceVersion(&software, &hardware, &applicationNumber, &applicationVersion))
    {
        // The device's read, or else a source file that gave no version.
        const DWORD deviceCode = m_pParameterDevice ? m_pParameterDevice->GetVersionErrorCode() : 0;
        // The device's own code wins. If it is 0, or there is no device, the caller gets
        // k_Error_BadFileContent and m_versionReadFailed stays false.
        m_templateErrorCode = deviceCode ? deviceCode : k_Error_BadFileContent;
        m_versionReadFailed = deviceCode != 0;
        return FALSE;
    }
    if (m_pFactory->GetTemplate(software, hardware, applicationNumber, applicationVersion, m_pTemplateFile.get()))
        return TRUE;
    m_templateErrorCode = m_pFactory->GetTemplateErrorCode();
    return FALSE;
}

// Prepares the report for a new run and connects the files to it, and the device too if
// deviceReports is set. The title becomes a std::string and therefore must not be null.
BOOL CParameterProcessBase::InitReport(const std::string& fileName, const char* title,
                                       std::initializer_list<CCANopenParameterFile*> files, bool deviceReports)
{
    if (!m_pReportHandling || !m_pParameterDevice)
        return FALSE;
    // Checks the files before Clear(), so a null file leaves the earlier report as it was.
    for (CCANopenParameterFile* pFile : files)
        if (!pFile)
            return FALSE;
    m_pReportHandling->Clear();
    std::string description;
    m_pParameterDevice->GetDeviceDescription(&description);
    m_pReportHandling->SetReportHeader(fileName, description, title);
    if (deviceReports)
        m_pParameterDevice->SetReportHandling(m_pReportHandling);
    for (CCANopenParameterFile* pFile : files)
        pFile->SetReportHandling(m_pReportHandling);
    return TRUE;
}

namespace
{
// Counts the failures a reading step may add, so that two counts can be compared. A device error
// is left out, as are conversions and remarks.
size_t ReportedErrors(const CParameterExportImportReportHandling& report)
{
    size_t errors = report.GetFileError() ? 1 : 0;
    for (const CParameterExportImportNetwork& network : report.GetNetworks())
        errors += network.GetObjectErrors().size();
    return errors;
}
} // namespace

// Makes sure that a failed read leaves a reason in the report. With 2 errors before the step and 3
// after it, the step explained itself; with 2 before and 2 after, the general file error is added.
// A file error already present stays, because AddFileError() keeps the first.
bool CParameterProcessBase::ReadFileStep(const std::string& fileName, const std::function<bool()>& step)
{
    const size_t before = m_pReportHandling ? ReportedErrors(*m_pReportHandling) : 0;
    if (step())
        return true;
    // A stop ends a read as a failure too; that run is cancelled and needs no explanation.
    if (m_pReportHandling && IsRunFlagSet() && ReportedErrors(*m_pReportHandling) == before)
        m_pReportHandling->AddFileError(CCANopenParameterFile::FILE_ERROR_LOADING, fileName, "Failed Reading File");
    return false;
}

// This and the getters below are the answers of a process that does not know the value. FALSE is a
// normal answer: PostStatusText() then goes without a prefix and FillDeviceCommissioning() leaves
// the field alone.
BOOL CParameterProcessBase::GetStatusPrefix(std::string*)
{
    return FALSE;
}

// Without an answer of its own here, a process cannot load a template, since
// LoadTemplateByVersion() gives up on FALSE.
BOOL CParameterProcessBase::GetDeviceVersion(WORD*, WORD*, WORD*, WORD*)
{
    return FALSE;
}

BOOL CParameterProcessBase::GetNodeId(BYTE*)
{
    return FALSE;
}

BOOL CParameterProcessBase::GetNodeName(std::string*)
{
    return FALSE;
}

BOOL CParameterProcessBase::GetBaudrate(DWORD*)
{
    return FALSE;
}

BOOL CParameterProcessBase::GetNetNumber(DWORD*)
{
    return FALSE;
}

BOOL CParameterProcessBase::GetNetworkName(std::string*)
{
    return FALSE;
}

BOOL CParameterProcessBase::GetFileFormatInfo(std::string*, std::string*)
{
    return FALSE;
}

BOOL CParameterProcessBase::StartProcess()
{
    // Set before the thread starts: set afterwards, it could overwrite the final state of a thread
    // that finished quickly.
    SetState(PROCESS_STATE_RUNNING);
    if (StartThread())
        return TRUE;
    SetState(PROCESS_STATE_FAILED);
    return FALSE;
}

BOOL CParameterProcessBase::SetState(LONG state)
{
    std::lock_guard<CCriticalSection> lock(m_stateLock);
    m_state = state;
    return TRUE;
}

BOOL CParameterProcessBase::GetState(LONG* pState)
{
    if (!pState)
        return FALSE;
    std::lock_guard<CCriticalSection> lock(m_stateLock);
    // A waiting caller sees "running" until the thread has fully returned.
    *pState = IsRunning() ? PROCESS_STATE_RUNNING : m_state;
    return TRUE;
}

BOOL CParameterProcessBase::SetResult(BOOL success, BOOL stopped)
{
    // A stop outranks success, so a run that succeeded but was stopped counts as cancelled.
    return SetState(stopped ? PROCESS_STATE_CANCELLED : success ? PROCESS_STATE_SUCCESSFUL : PROCESS_STATE_FAILED);
}

// Returns TRUE when the run has succeeded or failed, which *pSuccess tells apart. It reads m_state
// itself, so the result is available from the finished notice on, while GetState() may still say
// running.
BOOL CParameterProcessBase::GetResult(BOOL* pSuccess, DWORD* pErrorCode)
{
    LONG state = PROCESS_STATE_IDLE;
    {
        std::lock_guard<CCriticalSection> lock(m_stateLock);
        state = m_state;
    }
    if (state == PROCESS_STATE_SUCCESSFUL)
    {
        if (pSuccess)
            *pSuccess = TRUE;
        if (pErrorCode)
            *pErrorCode = 0;
        return TRUE;
    }
    if (state == PROCESS_STATE_FAILED)
    {
        if (pSuccess)
            *pSuccess = FALSE;
        // A failure that the report does not explain leaves the caller's code (the entry points
        // pass 0).
        if (m_pReportHandling && pErrorCode)
            m_pReportHandling->GetFirstErrorCode(pErrorCode);
        return TRUE;
    }
    // Idle, running and cancelled runs end here with both outputs untouched.
    return FALSE;
}

HWND CParameterProcessBase::ProgressWindow()
{
    std::lock_guard<CCriticalSection> lock(m_stateLock);
    return m_hProgressWindow;
}

// Hands out a shared copy, so the sink stays alive through a call even if DetachProgress() lets it
// go meanwhile. The notices call it after the lock is released.
std::shared_ptr<IParameterProcessSink> CParameterProcessBase::Sink()
{
    std::lock_guard<CCriticalSection> lock(m_stateLock);
    return m_pSink;
}

BOOL CParameterProcessBase::Post(UINT message, WPARAM w, LPARAM l)
{
    // PostMessage only queues the message, so the thread does not wait for the window to handle
    // it.
    const HWND window = ProgressWindow();
    return window && ::PostMessage(window, message, w, l) ? TRUE : FALSE;
}

BOOL CParameterProcessBase::NotifyStarted()
{
    const BOOL posted = Post(WM_PARAMETER_PROCESS_STARTED, 0, 0);
    const std::shared_ptr<IParameterProcessSink> sink = Sink();
    // Evaluated apart from the post, so the sink is told even when the window has already taken
    // the notice.
    const bool taken = sink && sink->OnStarted();
    return posted || taken ? TRUE : FALSE;
}

BOOL CParameterProcessBase::NotifyFinished(BOOL success, BOOL stopped)
{
    // The window reads the outcome from the two parameters: success is (1, 0), failure (0, 0) and
    // a stop (0, 1).
    const BOOL posted = Post(WM_PARAMETER_PROCESS_FINISHED, stopped ? 0 : (success ? 1 : 0), stopped ? 1 : 0);
    const std::shared_ptr<IParameterProcessSink> sink = Sink();
    const bool taken = sink && sink->OnFinished(success && !stopped, stopped != FALSE);
    return posted || taken ? TRUE : FALSE;
}

void CParameterProcessBase::ResetProgress()
{
    m_progressTotal = 0;
    m_progressOffset = 0;
}

void CParameterProcessBase::AddProgressTotal(DWORD count)
{
    m_progressTotal += count;
}

void CParameterProcessBase::AddProgressOffset(DWORD count)
{
    // Positions given to PostProgress() count from this offset, so a further part of the run can
    // start again at 0.
    m_progressOffset += count;
}

BOOL CParameterProcessBase::PostProgress(DWORD position)
{
    DWORD perMille = 0;
    if (m_progressTotal != 0)
    {
        // With a total of 400, an offset of 100 and a position of 50 this gives 150 / 400 * 1000 =
        // 375. In double neither the sum nor the product can wrap as a DWORD would, and the cap
        // keeps the cast in range. A total of 0 skips the division and reports 0.
        const double value = (double(m_progressOffset) + double(position)) / double(m_progressTotal) * 1000.0;
        perMille = static_cast<DWORD>(std::min(value, 4294967295.0));
    }
    const BOOL posted = Post(WM_PARAMETER_PROCESS_PROGRESS, perMille, 0);
    const std::shared_ptr<IParameterProcessSink> sink = Sink();
    const bool taken = sink && sink->OnProgress(perMille);
    return posted || taken ? TRUE : FALSE;
}

BOOL CParameterProcessBase::PostStatusText(const std::string& text)
{
    {
        std::lock_guard<CCriticalSection> lock(m_stateLock);
        if (!m_pProgressWindow || m_statusTexts.size() >= k_MaxStatusTexts)
            return FALSE;
    }
    std::string prefix;
    // The prefix "Node 3" and the text "Reading" give "Node 3: Reading".
    const std::string stored = GetStatusPrefix(&prefix) && !prefix.empty() ? prefix + ": " + text : text;

    DWORD id = 0;
    HWND window = nullptr;
    std::shared_ptr<IParameterProcessSink> sink;
    {
        std::lock_guard<CCriticalSection> lock(m_stateLock);
        // Checked again because the lock was released while the prefix was fetched: the window may
        // have been detached or the list filled up since.
        if (!m_pProgressWindow || m_statusTexts.size() >= k_MaxStatusTexts)
            return FALSE;
        m_statusTexts.push_back(stored);
        // The number is the size after the push, so the first text gets 1 and 0 is never given
        // out. GetStatusText() subtracts 1 to find the entry.
        id = static_cast<DWORD>(m_statusTexts.size());
        window = m_hProgressWindow;
        sink = m_pSink;
    }
    // Sent after the lock is released, so a receiver on another thread can fetch the text at once.
    // The message carries the number alone; the text waits in the list.
    const bool posted = window && ::PostMessage(window, WM_PARAMETER_PROCESS_STATUS_TEXT, id, 0);
    const bool taken = sink && sink->OnStatusText(id);
    return posted || taken ? TRUE : FALSE;
}

BOOL CParameterProcessBase::GetStatusText(DWORD id, std::string* pText)
{
    if (!pText)
        return FALSE;
    std::lock_guard<CCriticalSection> lock(m_stateLock);
    if (id == 0 || id > m_statusTexts.size())
        return FALSE;
    *pText = m_statusTexts[id - 1];
    return TRUE;
}

// Numbering starts again at 1 afterwards, so a number from an earlier run no longer names its
// text.
void CParameterProcessBase::ClearStatusTexts()
{
    std::lock_guard<CCriticalSection> lock(m_stateLock);
    m_statusTexts.clear();
}

// ---- Header records

BOOL CParameterProcessBase::FillFileInfo(CFileInfo* pRecord, const std::string& path)
{
    // A stopped run fills no header record; the other two Fill methods test the run flag in the
    // same way.
    if (!pRecord || !m_pFactory || !IsRunFlagSet())
        return FALSE;
    pRecord->SetFileName(HeaderFileName(path));
    std::string description;
    m_pFactory->GetDescription(&description);
    pRecord->SetDescription(description);
    std::string createdBy;
    m_pFactory->GetCreatedBy(&createdBy);
    pRecord->SetCreatedBy(createdBy);
    pRecord->SetModifiedBy(createdBy);
    // Read once, so that creation and modification carry the same moment.
    const TIME64 now = CurrentTime();
    pRecord->SetCreationTime(&now);
    pRecord->SetCreationDate(&now);
    pRecord->SetModificationTime(&now);
    pRecord->SetModificationDate(&now);
    return TRUE;
}

// Accepts both kinds of slash: "C:\data\a.dcf" and "data/a.dcf" give "a.dcf". A path without a
// separator gives an empty string.
std::string CParameterProcessBase::HeaderFileName(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(separator + 1);
}

BOOL CParameterProcessBase::FillToolInfos(CToolInfos* pRecord)
{
    if (!pRecord || !IsRunFlagSet())
        return FALSE;
    const CFileVersionInformation version(ZUNA_MODULE_FILE_NAME);
    pRecord->SetToolVersion(version.GetFileDescription() + " " + version.GetFileVersion());
    return TRUE;
}

BOOL CParameterProcessBase::FillDeviceCommissioning(CDeviceCommissioning* pRecord)
{
    if (!pRecord || !IsRunFlagSet())
        return FALSE;
    BYTE nodeId = 0;
    // Each value is written only if its getter succeeds, so an unknown one leaves the record's
    // field as it was.
    if (GetNodeId(&nodeId))
        pRecord->SetNodeId(nodeId);
    std::string text;
    if (GetNodeName(&text))
        pRecord->SetNodeName(text);
    DWORD number = 0;
    if (GetBaudrate(&number))
        pRecord->SetBaudrate(number);
    if (GetNetNumber(&number))
        pRecord->SetNetNumber(number);
    if (GetNetworkName(&text))
        pRecord->SetNetworkName(text);
    // These two are set to 0 whatever the device answers.
    pRecord->SetCANopenManager(0);
    pRecord->SetLssSerialNumber(0);
    return TRUE;
}

// ---- The frame of a body

DWORD CParameterProcessBase::RunProcessBody(const SProcessBody& body)
{
    // A body that is not ready sends the finished notice without a started one, and its steps do
    // not run.
    if (!body.ready)
    {
        SetResult(FALSE, FALSE);
        NotifyFinished(FALSE, FALSE);
    }
    else
    {
        NotifyStarted();
        if (body.renewFiles)
            body.renewFiles();
        ClearStatusTexts();
        ResetProgress();
        bool result = false;
        try
        {
            // A body without steps counts as successful.
            result = body.steps ? body.steps() : true;
        }
        catch (const std::exception&)
        {
            // Out of memory (a file far larger than any parameter file can bring a 32-bit
            // process there): what the steps held is freed by now, and the run fails with the
            // file as its cause instead of ending the process from its thread.
            ReportNoMemory();
        }
        // Read after the steps, so a stop that arrives late still turns a completed run into a
        // cancelled one. A stopped run is not logged as a failure.
        const bool stopped = !IsRunFlagSet();
        if (!result && !stopped)
            LogFailure();
        // The final state is stored before the finished notice, so whoever closes on it reads it.
        SetResult(result, stopped);
        NotifyFinished(result, stopped);
    }
    if (body.renewFiles)
        body.renewFiles();
    // Comes after the finished notice, which still needs the window and the sink. The run flag is
    // cleared last, since clearing it before the check above would make the run look stopped.
    DetachProgress();
    m_runFlag.store(0);
    return 0;
}

void CParameterProcessBase::LogFailure() const
{
    if (!m_pReportHandling)
        return;
    // Every object that failed, so that a host without the report dialog learns them all.
    for (const std::string& line : m_pReportHandling->GetErrorLines())
        WriteLog(m_pReportHandling->GetTitle() + " (" + m_pReportHandling->GetFileName() + "): " + line);
}

// Runs inside the handler of RunProcessBody(), and an exception leaving a noexcept function ends
// the process. Building the texts needs memory itself, hence the handler of its own.
void CParameterProcessBase::ReportNoMemory() noexcept
{
    try
    {
        if (m_pReportHandling)
            m_pReportHandling->AddFileError(CCANopenParameterFile::FILE_ERROR_LOADING, m_pReportHandling->GetFileName(),
                                            "Not Enough Memory");
    }
    catch (const std::exception&)
    {
        // Still none: the run fails without its report line.
    }
}

// What exports and imports tell of the connected device.
namespace
{
BOOL DeviceNodeId(CCANopenParameterDevice* pDevice, BYTE* pNodeId)
{
    return pDevice ? pDevice->GetNodeId(pNodeId) : FALSE;
}

// Unlike the values around it, the name comes from the factory's communication wrapper and not
// from the device, so both the factory and its wrapper may be null here.
BOOL DeviceName(CParameterExportImportFactory* pFactory, std::string* pName)
{
    CExportImportCommunicationWrapperBase* pWrapper = pFactory ? pFactory->GetCommunicationWrapper() : nullptr;
    return pWrapper ? pWrapper->GetDeviceName(pName) : FALSE;
}

BOOL DeviceBaudrate(CCANopenParameterDevice* pDevice, DWORD* pBaudrate)
{
    return pDevice ? pDevice->GetBaudrate(pBaudrate) : FALSE;
}

BOOL DeviceNetNumber(CCANopenParameterDevice* pDevice, DWORD* pNetNumber)
{
    return pDevice ? pDevice->GetNetworkNumber(pNetNumber) : FALSE;
}

BOOL DeviceNetworkName(CCANopenParameterDevice* pDevice, std::string* pName)
{
    return pDevice ? pDevice->GetNetworkName(pName) : FALSE;
}
} // namespace

// These five supply FillDeviceCommissioning() with the values of the connected device; without a
// device or factory they answer FALSE and the field is skipped.
BOOL CSingleFileProcess::GetNodeId(BYTE* pNodeId) { return DeviceNodeId(m_pParameterDevice, pNodeId); }
BOOL CSingleFileProcess::GetNodeName(std::string* pName) { return DeviceName(m_pFactory, pName); }
BOOL CSingleFileProcess::GetBaudrate(DWORD* pBaudrate) { return DeviceBaudrate(m_pParameterDevice, pBaudrate); }
BOOL CSingleFileProcess::GetNetNumber(DWORD* pNetNumber) { return DeviceNetNumber(m_pParameterDevice, pNetNumber); }
BOOL CSingleFileProcess::GetNetworkName(std::string* pName) { return DeviceNetworkName(m_pParameterDevice, pName); }

// For processes whose version is that of the connected device; GetDeviceVersion() of this class
// does not use it by itself.
BOOL CParameterProcessBase::GetConnectedDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion,
                                                      WORD* pApplicationNumber, WORD* pApplicationVersion)
{
    return m_pParameterDevice ? m_pParameterDevice->GetDeviceVersion(pSoftwareVersion, pHardwareVersion,
                                                                     pApplicationNumber, pApplicationVersion)
                              : FALSE;
}

// The thread must end while this class is still whole: afterwards m_fileName is gone and virtual
// calls from the thread would reach the base versions. A derived class with members the thread
// uses needs the same call in its own destructor.
CSingleFileProcess::~CSingleFileProcess()
{
    StopThread();
}

BOOL CSingleFileProcess::SetFileName(std::string fileName)
{
    m_fileName = std::move(fileName);
    return TRUE;
}

// Stops the thread here for the same reason, as both file names belong to this class.
CParameterConversion::~CParameterConversion()
{
    StopThread();
}

// Stores the names without a lock, so they are to be set before the thread starts.
BOOL CParameterConversion::SetFileNames(std::string sourceFileName, std::string targetFileName)
{
    m_sourceFileName = std::move(sourceFileName);
    m_targetFileName = std::move(targetFileName);
    return TRUE;
}

BOOL CParameterConversion::GetFileFormatInfo(std::string*, std::string*, std::string*, std::string*)
{
    return FALSE;
}
