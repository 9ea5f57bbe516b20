#pragma once
// The worker process of one export, import or conversion: a worker thread whose body does the
// whole job, its state, and what it tells its progress window and an optional sink.
//
// The window gets posted messages (from the worker's thread; to a window that has gone they are
// dropped): started, finished (wParam success, 0 when stopped; lParam stopped), progress in per
// mille, and the id of a status text that the window fetches with GetStatusText. The sink gets
// the same four events as calls on the worker's thread.
//
// The state and the status texts are guarded by the state lock: the caller's thread reads them
// while the worker writes them. A process reports 1 (running) for as long as its thread lives,
// and stores its final state before it posts that it finished.
//
// Every derived destructor stops the thread first: the body may still use the derived members.
//
// The parameter files of a run see the process as their job (IParameterFileJob): its status
// texts and progress.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/ThreadBase.h"
#include "parameters/ParameterFileJob.h"
#include "platform/CriticalSection.h"
#include "platform/File.h"
#include "platform/Types.h"
#include "platform/ui/Messages.h"

class CWnd;
class CCANopenParameterFile;
class CDeviceCommissioning;
class CFileInfo;
class CToolInfos;
class CParameterExportImportFactory;
class CParameterExportImportReportHandling;
class CCANopenParameterDevice;

constexpr UINT WM_PARAMETER_PROCESS_STARTED = WM_USER + 100;
constexpr UINT WM_PARAMETER_PROCESS_FINISHED = WM_USER + 101;
constexpr UINT WM_PARAMETER_PROCESS_PROGRESS = WM_USER + 120;
constexpr UINT WM_PARAMETER_PROCESS_STATUS_TEXT = WM_USER + 121;

enum ParameterProcessState : LONG
{
    PROCESS_STATE_IDLE = 0,
    PROCESS_STATE_RUNNING = 1,
    PROCESS_STATE_CANCELLED = 2,
    PROCESS_STATE_FAILED = 3,
    PROCESS_STATE_SUCCESSFUL = 4,
};

// A second receiver of a process's events, called on the worker's thread. Each call returns
// whether the event was taken.
struct IParameterProcessSink
{
    virtual ~IParameterProcessSink() = default;
    virtual bool OnStarted() = 0;
    // success is false whenever stopped is true.
    virtual bool OnFinished(bool success, bool stopped) = 0;
    virtual bool OnProgress(DWORD perMille) = 0;
    virtual bool OnStatusText(DWORD textId) = 0;
};

class CParameterProcessBase : public CThreadBase, public IParameterFileJob
{
public:
    // Status texts of one run have the ids 1 to 65535; later ones are dropped.
    static constexpr size_t k_MaxStatusTexts = 0xFFFF;

    CParameterProcessBase();
    ~CParameterProcessBase() override;

    // Set-up by the factory and the manager; each stores its argument (borrowed) and gives TRUE.
    BOOL SetFactory(CParameterExportImportFactory* pFactory);
    BOOL SetReportHandling(CParameterExportImportReportHandling* pReport);
    // The window's handle is taken now; messages go to it while it exists.
    BOOL SetProgressWindow(CWnd* pWindow);
    // Holds the sink until another one is attached or the progress is detached.
    BOOL AttachSink(std::shared_ptr<IParameterProcessSink> pSink);
    // The device side of the run (exports, imports and conversions all have one).
    BOOL SetParameterDevice(CCANopenParameterDevice* pDevice);
    // No window and no sink any more.
    void DetachProgress();

    // Runs in the caller's thread before the start; its failure stops the start. A new empty
    // template, filled through the factory by the process's device version.
    virtual BOOL LoadTemplate();
    // Why the last LoadTemplate failed: the device's code of the version read, the factory's
    // of the template (a firmware package missing or without one), or 0 when not known.
    DWORD GetTemplateErrorCode() const { return m_templateErrorCode; }
    // Whether the last LoadTemplate failed in reading the connected device's version.
    bool VersionReadFailed() const { return m_versionReadFailed; }
    virtual BOOL GetStatusPrefix(std::string* pPrefix);
    virtual BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                                  WORD* pApplicationVersion);
    virtual BOOL GetNodeId(BYTE* pNodeId);
    virtual BOOL GetNodeName(std::string* pName);
    virtual BOOL GetBaudrate(DWORD* pBaudrate);
    virtual BOOL GetNetNumber(DWORD* pNetNumber);
    virtual BOOL GetNetworkName(std::string* pName);
    virtual BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension);

    // State 1, then the thread; a thread that cannot be started leaves state 3 and FALSE.
    BOOL StartProcess();
    BOOL SetState(LONG state);
    // 1 while the thread lives, else the stored state; always TRUE.
    BOOL GetState(LONG* pState);
    // State 2 when stopped, else 4 on success, else 3.
    BOOL SetResult(BOOL success, BOOL stopped);
    // For a finished run: state 4 gives TRUE, code 0; state 3 gives FALSE and the report's first
    // error code (the code left as it was when the report gives none). Any other state: FALSE,
    // both outputs untouched.
    BOOL GetResult(BOOL* pSuccess, DWORD* pErrorCode);

    // Each is TRUE when the window got the message or the sink took the event.
    BOOL NotifyStarted();
    BOOL NotifyFinished(BOOL success, BOOL stopped);
    // A phase of n items: ResetProgress, AddProgressTotal(n), PostProgress(1..n),
    // AddProgressOffset(n). The bar shows (offset + position) / total in per mille, 0 while the
    // total is 0.
    void ResetProgress();
    void AddProgressTotal(DWORD count);
    void AddProgressOffset(DWORD count);
    BOOL PostProgress(DWORD position) override;
    // Only with a progress window: stores the text (prefixed "prefix: text" when the process has
    // a prefix) under the next id and announces the id.
    BOOL PostStatusText(const std::string& text) override;
    BOOL GetStatusText(DWORD id, std::string* pText);
    void ClearStatusTexts();

    // The header records of a parameter file. Each sets fields only while the run flag is set
    // and answers whether it still is.
    // File name (after the last '/' or '\', empty for a path without either), the factory's
    // description and user (creator and modifier alike), and one reading of the clock for the
    // four stamps, so that no two of them straddle midnight. FALSE without a factory.
    BOOL FillFileInfo(CFileInfo* pRecord, const std::string& path);
    // The FileName that FillFileInfo gives the record of the path: its part after the last '/'
    // or '\', empty for a path without either.
    static std::string HeaderFileName(const std::string& path);
    // The description and file version of this library's version record.
    BOOL FillToolInfos(CToolInfos* pRecord);
    // What the getters of the device side deliver; no CANopen manager, no LSS serial number.
    BOOL FillDeviceCommissioning(CDeviceCommissioning* pRecord);

    CMemFile* GetTemplateFile() const { return m_pTemplateFile.get(); }
    CParameterExportImportFactory* GetFactory() const { return m_pFactory; }
    CCANopenParameterDevice* GetParameterDevice() const { return m_pParameterDevice; }

protected:
    // What one body gives the frame that every body runs in.
    struct SProcessBody
    {
        // The device, file objects and template that the body needs are there.
        bool ready = false;
        // Fresh file objects: before the steps, and again after the run.
        std::function<void()> renewFiles;
        // The body's own steps; each runs only while IsRunFlagSet, the result is their conjunction.
        std::function<bool()> steps;
    };

    // The frame: started notice, fresh files, texts and progress, the steps, the result (state 2
    // when a stop was asked for meanwhile) and the finished notice, fresh files, no progress
    // receivers, the run flag cleared. A body that is not ready fails (state 3) without steps;
    // steps that run out of memory fail it too, with a file error in the report.
    DWORD RunProcessBody(const SProcessBody& body);
    // A run that ran out of memory: a file error, so that the run's code names the file.
    void ReportNoMemory() noexcept;
    // A failed run's error lines in the log (GetErrorLines: the first error, then every other
    // object that failed), each with the report's title and file, so that a host without a
    // display (which sees no report) reads why.
    void LogFailure() const;
    bool IsRunFlagSet() const { return m_runFlag.load() != 0; }
    const ParameterRunFlag* RunFlag() const { return &m_runFlag; }

    // The factory fills the template file by the words of GetDeviceVersion; FALSE without a
    // factory, a version or a template.
    BOOL LoadTemplateByVersion();
    // The connected device's version; FALSE without a parameter device.
    BOOL GetConnectedDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                                   WORD* pApplicationVersion);
    // The report emptied and headed with the file name, the device's description and the title,
    // and handed to the files (and, unless only the files report, to the parameter device).
    BOOL InitReport(const std::string& fileName, const char* title, std::initializer_list<CCANopenParameterFile*> files,
                    bool deviceReports = true);
    // One step of reading the run's file. The file classes leave some malformed structures
    // unreported (an object list or a listed object's section missing); a step that fails
    // without a new file or object error in the report, while the run goes on, gets a file
    // error of the file, so that the run's failure is explained and carries a bad file's code.
    bool ReadFileStep(const std::string& fileName, const std::function<bool()>& step);

    CParameterExportImportReportHandling* m_pReportHandling = nullptr;
    std::unique_ptr<CMemFile> m_pTemplateFile;
    CParameterExportImportFactory* m_pFactory = nullptr;
    CCANopenParameterDevice* m_pParameterDevice = nullptr;
    DWORD m_templateErrorCode = 0;
    bool m_versionReadFailed = false;

private:
    // The receivers as they are now, taken under the lock and used outside it.
    HWND ProgressWindow();
    std::shared_ptr<IParameterProcessSink> Sink();
    BOOL Post(UINT message, WPARAM w, LPARAM l);

    CWnd* m_pProgressWindow = nullptr;
    HWND m_hProgressWindow = nullptr;
    std::shared_ptr<IParameterProcessSink> m_pSink;
    DWORD m_progressTotal = 0;
    DWORD m_progressOffset = 0;
    std::vector<std::string> m_statusTexts; // the text of id n at n - 1
    LONG m_state = PROCESS_STATE_IDLE;
    mutable CCriticalSection m_stateLock;
};

// One file and the connected device: what an export and an import have alike.
class CSingleFileProcess : public CParameterProcessBase
{
public:
    ~CSingleFileProcess() override;

    // The connected device's, through the parameter device and the communication wrapper.
    BOOL GetNodeId(BYTE* pNodeId) override;
    BOOL GetNodeName(std::string* pName) override;
    BOOL GetBaudrate(DWORD* pBaudrate) override;
    BOOL GetNetNumber(DWORD* pNetNumber) override;
    BOOL GetNetworkName(std::string* pName) override;

    BOOL SetFileName(std::string fileName);
    const std::string& GetFileName() const { return m_fileName; }
    // Whether the run's file format stores the text in its header so that it reads back
    // unchanged (CCANopenParameterFile::CanHoldHeaderText); any, without a file.
    virtual bool CanHoldHeaderText(const std::string&) const { return true; }

protected:
    std::string m_fileName;
};

// The file of an export.
class CParameterExport : public CSingleFileProcess
{
public:
    static constexpr const char* k_ReportTitle = "Parameter Export Report";
};

// The file of an import.
class CParameterImport : public CSingleFileProcess
{
public:
    static constexpr const char* k_ReportTitle = "Parameter Import Report";
};

// Where the template of a process comes from: the factory, by the version that GetDeviceVersion
// gives (an export's and a merging import's connected device, a conversion's device or source),
// or nowhere.
enum class ProcessTemplate
{
    ByVersion,
    None,
};

// An export or import of one file class (TProcess is CParameterExport or CParameterImport): the
// file object, renewed around each run, its format information, the template rule (by version:
// the connected device's), and the run frame around the derived process's Steps, which run once
// the report of the run's file is set up. A run is ready with the parameter device, the file
// and, by the rule, the template.
template <class TProcess, class TFile, ProcessTemplate Template>
class CParameterFileProcess : public TProcess
{
public:
    BOOL LoadTemplate() override { return Template == ProcessTemplate::None ? TRUE : TProcess::LoadTemplate(); }
    BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                          WORD* pApplicationVersion) override
    {
        return Template == ProcessTemplate::None
                   ? TProcess::GetDeviceVersion(pSoftwareVersion, pHardwareVersion, pApplicationNumber,
                                                pApplicationVersion)
                   : this->GetConnectedDeviceVersion(pSoftwareVersion, pHardwareVersion, pApplicationNumber,
                                                     pApplicationVersion);
    }
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension) override
    {
        return m_pFile ? m_pFile->GetFormatInfo(pTitle, pExtension) : FALSE;
    }
    bool CanHoldHeaderText(const std::string& text) const override
    {
        return m_pFile && m_pFile->CanHoldHeaderText(text);
    }

protected:
    CParameterFileProcess() : m_pFile(std::make_unique<TFile>()) {}

    // The report of the run's file, headed with the process's title.
    BOOL InitFileReport() { return this->InitReport(this->m_fileName, TProcess::k_ReportTitle, {m_pFile.get()}); }

    DWORD Run() override
    {
        typename TProcess::SProcessBody body;
        body.ready = this->m_pParameterDevice && m_pFile &&
                     (Template == ProcessTemplate::None || this->m_pTemplateFile);
        body.renewFiles = [this] { m_pFile = std::make_unique<TFile>(); };
        body.steps = [this] { return InitFileReport() && Steps(); };
        return this->RunProcessBody(body);
    }
    virtual bool Steps() = 0;

    std::unique_ptr<TFile> m_pFile;
};

// The source and target files of a conversion; its format information names both formats.
class CParameterConversion : public CParameterProcessBase
{
public:
    ~CParameterConversion() override;

    BOOL SetFileNames(std::string sourceFileName, std::string targetFileName);
    const std::string& GetSourceFileName() const { return m_sourceFileName; }
    const std::string& GetTargetFileName() const { return m_targetFileName; }

    using CParameterProcessBase::GetFileFormatInfo;
    virtual BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension, std::string* pTargetTitle,
                                   std::string* pTargetExtension);

protected:
    std::string m_sourceFileName;
    std::string m_targetFileName;
};

// A conversion of one file class into another: the two file objects, renewed around each run,
// their format information, the template rule and the run frame around the derived conversion's
// Steps, which run once the report of the source file is set up. By version, LoadTemplate loads the source first (the template is not looked for when
// it fails). A run is ready with both files and, by the rule, the template.
template <class TSource, class TTarget, ProcessTemplate Template>
class CFileConversion : public CParameterConversion
{
public:
    BOOL LoadTemplate() override { return Template == ProcessTemplate::None ? TRUE : LoadSourceAndTemplate(); }
    using CParameterConversion::GetFileFormatInfo;
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension, std::string* pTargetTitle,
                           std::string* pTargetExtension) override
    {
        return m_pSourceFile && m_pTargetFile && m_pSourceFile->GetFormatInfo(pTitle, pExtension) &&
                       m_pTargetFile->GetFormatInfo(pTargetTitle, pTargetExtension)
                   ? TRUE
                   : FALSE;
    }

protected:
    CFileConversion() : m_pSourceFile(std::make_unique<TSource>()), m_pTargetFile(std::make_unique<TTarget>()) {}

    BOOL LoadSourceAndTemplate()
    {
        m_pTemplateFile = std::make_unique<CMemFile>(1024);
        // The source's own flag: the run flag is not set before the start.
        const ParameterRunFlag loading{1};
        m_sourceLoaded = m_pSourceFile && m_pSourceFile->Load(nullptr, m_sourceFileName, &loading);
        return m_sourceLoaded && LoadTemplateByVersion();
    }
    // The report of the source file; the device side takes no part in a conversion.
    BOOL InitConversionReport()
    {
        return InitReport(m_sourceFileName, "Parameter File Conversion Report",
                          {m_pSourceFile.get(), m_pTargetFile.get()}, false);
    }

    DWORD Run() override
    {
        SProcessBody body;
        body.ready = m_pSourceFile && m_pTargetFile && (Template == ProcessTemplate::None || m_pTemplateFile);
        body.renewFiles = [this] {
            m_pSourceFile = std::make_unique<TSource>();
            m_pTargetFile = std::make_unique<TTarget>();
            m_sourceLoaded = false;
        };
        body.steps = [this] { return InitConversionReport() && Steps(); };
        return RunProcessBody(body);
    }
    virtual bool Steps() = 0;

    std::unique_ptr<TSource> m_pSourceFile;
    std::unique_ptr<TTarget> m_pTargetFile;
    // Whether LoadTemplate loaded the source; a run's fresh source has not.
    bool m_sourceLoaded = false;
};
