/*
 * Starts, watches and stops the export, import or conversion that the factory selects for a file.
 * All starts end in StartProcess, which refuses while the current process runs, then selects the
 * process, checks the files and texts, loads the template and starts the run. Why a start was
 * refused is kept for GetRefusal, whereas the outcome of a run that did start comes from the
 * factory's current process. A caller without a progress dialog waits by polling the state; with
 * one, the dialog is given this manager and the file name, and its window receives the progress.
 */
#include "exchange/ParameterExportImportManager.h"

#include "core/ErrorCodes.h"
#include "core/LayerParameter.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "exchange/ExportImportStrings.h"
#include "exchange/MessageDialog.h"
#include "exchange/ParameterExportImportFactory.h"
#include "exchange/ParameterExportImportProgressDlg.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ParameterExportInfoDlg.h"
#include "exchange/ParameterProcessBase.h"
#include "platform/Clock.h"
#include "parameters/CANopenParameterFile.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/ProcessUser.h"
#include "platform/StringFormat.h"

namespace
{
// The texts of one kind of start.
struct SStartTexts
{
    // Shown when a start meets a process that is still running.
    const char* running;
    // Shown when a process was found for the file but one of the later steps refused the start.
    const char* failed;
    // Heads the log line about a device version that could not be read.
    const char* reportTitle;
};

// Indexed directly by EProcessKind, so the rows have to stand in the order of its values: export,
// import, conversion.
const SStartTexts startTexts[] = {
    {"Process is Running! Parameter Export can't be started!", "Failed starting Parameter Export!",
     CParameterExport::k_ReportTitle},
    {"Process is Running! Parameter Import can't be started!", "Failed starting Parameter Import!",
     CParameterImport::k_ReportTitle},
    {"Process is Running! Parameter Conversion can't be started!", "Failed starting Parameter Conversion!",
     "Parameter File Conversion Report"},
};

// How often the caller without a dialog looks at the state of the worker.
constexpr DWORD stateReadIntervalMs = 5;

// The factory's export or import for the file, selected and named by it; null when none was
// selected, *pNamed whether it took the name.
template <class Process>
Process* SelectForFile(CParameterExportImportFactory& factory,
                       BOOL (CParameterExportImportFactory::*select)(const std::string&),
                       BOOL (CParameterExportImportFactory::*current)(Process**), const std::string& fileName,
                       bool* pNamed)
{
    Process* pProcess = nullptr;
    // The two outcomes are kept apart because StartProcess answers them differently: no process
    // means an unsupported file format, a process that refuses the name means an internal error.
    // The name is set only once a process was handed out, so pProcess is not null there.
    const bool selected = (factory.*select)(fileName) && (factory.*current)(&pProcess);
    *pNamed = selected && pProcess->SetFileName(fileName);
    return selected ? pProcess : nullptr;
}
} // namespace

CParameterExportImportManager::CParameterExportImportManager(CClock* pClock)
    : m_pCommunicationWrapper(std::make_unique<CExportImportCommunicationWrapper>()),
      m_pFactory(std::make_unique<CParameterExportImportFactory>(pClock))
{
    // No device is selected yet, so the factory merely keeps the wrapper and the report and gives
    // them to the processes and the device that SelectDevice makes.
    m_pFactory->SetCommunicationWrapper(m_pCommunicationWrapper.get());
    m_pReportHandling = std::make_unique<CParameterExportImportReportHandling>();
    m_pFactory->SetReportHandling(m_pReportHandling.get());
}

CParameterExportImportManager::~CParameterExportImportManager()
{
    // A worker that still runs uses the report, which goes first: it is stopped before anything
    // is freed.
    StopExport();
    // At most one process is current, so at least two of the three calls find nothing and return
    // FALSE; the results do not matter here.
    StopImport();
    StopConversion();
}

BOOL CParameterExportImportManager::SetDeviceModel(CVirtualDeviceCommunicationModel* pDeviceModel)
{
    m_pDeviceModel = pDeviceModel;
    m_pCommunicationWrapper->SetDeviceModel(pDeviceModel);
    return TRUE;
}

// The wrapper takes the stack by reference, so a null pointer is refused before it is
// dereferenced.
BOOL CParameterExportImportManager::SetDeviceHandle(HANDLE hDevice, CLayerParameterStack* pLayerParameterStack)
{
    if (!pLayerParameterStack)
        return FALSE;
    return m_pCommunicationWrapper->SetDeviceHandle(hDevice, *pLayerParameterStack);
}

BOOL CParameterExportImportManager::SetApplicationAdjustment(CApplicationAdjustment* pAdjustment)
{
    m_pApplicationAdjustment = pAdjustment;
    m_pFactory->SetApplicationAdjustment(pAdjustment);
    return TRUE;
}

// The factory destroys its earlier processes and device here; a pointer to one of them that was
// fetched before is no longer valid afterwards.
BOOL CParameterExportImportManager::SelectDevice(const std::string& deviceName)
{
    return m_pFactory->SelectDevice(deviceName);
}

BOOL CParameterExportImportManager::SetFirmwareFileName(const std::string& fileName)
{
    return m_pFactory->SetFirmwareFileName(fileName);
}

BOOL CParameterExportImportManager::SetCreatedBy(const std::string& createdBy)
{
    return m_pFactory->SetCreatedBy(createdBy);
}

BOOL CParameterExportImportManager::SetDescription(const std::string& description)
{
    return m_pFactory->SetDescription(description);
}

void CParameterExportImportManager::ShowMessage(BOOL showMessages, const std::string& text) const
{
    if (showMessages)
        CMessageDialog::ShowMessageDialog(CMessageDialog::KIND_ERROR, text, "", "", "",
                                          LoadExportImportString(IDS_PARAMETER_EXPORT_IMPORT));
}

// The steps run in a fixed order, and the first that fails sets the refusal code and keeps the
// later ones from running: process for the file, file name, file access, header texts (exports
// only), template, start. TRUE means only that the run has begun, not that it succeeded.
BOOL CParameterExportImportManager::StartProcess(EProcessKind kind, const std::string& fileName,
                                                 const std::string& targetFileName, BOOL showMessages)
{
    const SStartTexts& texts = startTexts[kind];
    // Cleared before anything else, so GetRefusal speaks of this start alone. A start turned away
    // because a process is running leaves it 0, and GetRefusal then gives FALSE.
    m_refusalCode = 0;
    LONG state = PROCESS_STATE_IDLE;
    // Has to be asked before the selection below: selecting clears the current pointers, and after
    // that neither the state nor the stop methods would reach the running process.
    m_pFactory->GetState(&state);
    if (state == PROCESS_STATE_RUNNING)
    {
        ShowMessage(showMessages, texts.running);
        return FALSE;
    }

    CParameterProcessBase* pProcess = nullptr;
    // The same object as pProcess when the kind is an export, else null; only exports have header
    // texts to check.
    CParameterExport* pExport = nullptr;
    bool named = false;
    switch (kind)
    {
    case EXPORT:
        pProcess = pExport = SelectForFile(*m_pFactory, &CParameterExportImportFactory::SelectExportProcess,
                                           &CParameterExportImportFactory::GetCurrentExport, fileName, &named);
        break;
    case IMPORT:
        pProcess = SelectForFile(*m_pFactory, &CParameterExportImportFactory::SelectImportProcess,
                                 &CParameterExportImportFactory::GetCurrentImport, fileName, &named);
        break;
    case CONVERSION:
    {
        CParameterConversion* pConversion = nullptr;
        const bool selected = m_pFactory->SelectConversionProcess(fileName, targetFileName) &&
                              m_pFactory->GetCurrentConversion(&pConversion);
        // Both names are given at once; as in SelectForFile, a refused name is not the same as a
        // missing process.
        named = selected && pConversion->SetFileNames(fileName, targetFileName);
        pProcess = selected ? pConversion : nullptr;
        break;
    }
    }
    // Reached for a name without a three-letter extension as well as for a format that the
    // selected device family does not serve, and for every file before SelectDevice was called.
    if (!pProcess)
    {
        m_refusalCode = k_Error_FileFormatNotSupported;
        ShowMessage(showMessages, "File Format is not supported!");
        return FALSE;
    }

    // The processes outlive a run and are used again, so the window is set at every start, null
    // included; that replaces the window of an earlier run. It comes before the template is loaded
    // and the run begins.
    pProcess->SetProgressWindow(m_pProgressWindow);
    if (m_pProgressSink)
        pProcess->AttachSink(m_pProgressSink);
    // An example: for an import of a file that does not exist the name is accepted, CheckFiles
    // gives k_Error_FileNotFound, and the chain ends there, so neither the template is loaded nor
    // the process started.
    if (!named)
        m_refusalCode = k_Error_Internal;
    else if (const DWORD fileCode = CheckFiles(kind, fileName, targetFileName))
        m_refusalCode = fileCode;
    else if (pExport && RefuseHeaderTexts(*pExport, fileName))
        m_refusalCode = k_Error_BadParameter;
    else if (!pProcess->LoadTemplate())
    {
        // A failure without a code of its own becomes k_Error_Internal, because a refusal code of
        // 0 would read as no refusal.
        m_refusalCode = pProcess->GetTemplateErrorCode() ? pProcess->GetTemplateErrorCode() : k_Error_Internal;
        // No report tells of it: the run did not start.
        if (pProcess->VersionReadFailed())
            WriteLog(FormatString("%s (%s): The device's version could not be read (0x%.8X)", texts.reportTitle,
                                  fileName.c_str(), static_cast<unsigned>(m_refusalCode)));
    }
    else if (!pProcess->StartProcess())
        m_refusalCode = k_Error_Internal;
    else
        return TRUE;
    // The user's own cancel (of the firmware choice) is no failure to report with an error box;
    // the start fails all the same, with its code.
    if (m_refusalCode != k_Error_CommandAbortedByUser)
        ShowMessage(showMessages, texts.failed);
    return FALSE;
}

// Gives 0 when the files allow the start, else the code for the refusal. It runs before the
// template is loaded, so a wrong path is found without that work.
DWORD CParameterExportImportManager::CheckFiles(EProcessKind kind, const std::string& fileName,
                                                const std::string& targetFileName)
{
    // Only a denied access has a code of its own; every other obstacle counts as file not found.
    const auto readable = [](const std::string& name) -> DWORD {
        switch (CheckFileReadable(name))
        {
        case EFileAccess::ok: return 0;
        case EFileAccess::denied: return k_Error_AccessDenied;
        default: return k_Error_FileNotFound;
        }
    };
    // Only a missing folder is told apart; all else, a denied access included, is
    // k_Error_CannotCreateFile.
    const auto creatable = [](const std::string& name) -> DWORD {
        switch (CheckFileCreatable(name))
        {
        case EFileAccess::ok: return 0;
        case EFileAccess::folderMissing: return k_Error_PathNotFound;
        default: return k_Error_CannotCreateFile;
        }
    };
    switch (kind)
    {
    case EXPORT: return creatable(fileName);
    case IMPORT: return readable(fileName);
    case CONVERSION:
        // The source is checked first: when the source is missing and the target's folder too, the
        // caller gets k_Error_FileNotFound. The target is not looked at until the source is
        // readable.
        if (const DWORD code = readable(fileName))
            return code;
        return creatable(targetFileName);
    }
    return 0;
}

namespace
{
// A text as a report line shows it: its line ends, tabs and other control characters written
// as escapes.
std::string Shown(const std::string& text)
{
    // A line feed in a user name becomes the two characters \n, and the byte 0x1B becomes \x1B, so
    // the text stays on one report line. A backslash is passed through as it is, so the result is
    // for reading and cannot be turned back without doubt.
    std::string shown;
    for (const char c : text)
    {
        switch (c)
        {
        case '\r': shown += "\\r"; break;
        case '\n': shown += "\\n"; break;
        case '\t': shown += "\\t"; break;
        default:
            // Where char is signed, bytes from 0x80 on are negative; the cast keeps them from
            // counting as control characters, so they pass unchanged.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                shown += FormatString("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            else
                shown += c;
        }
    }
    return shown;
}
} // namespace

// TRUE means refused. The texts are tried in the order of the table and the first that the process
// cannot hold ends the check, so the report names one text even when several are unfit. When all
// fit, report and log are left untouched.
bool CParameterExportImportManager::RefuseHeaderTexts(const CParameterExport& process, const std::string& fileName)
{
    std::string createdBy, description;
    m_pFactory->GetCreatedBy(&createdBy);
    m_pFactory->GetDescription(&description);
    // The file name is tested in the form that HeaderFileName gives it, not as the path the caller
    // passed.
    const std::pair<const char*, std::string> texts[] = {
        {"User Name", createdBy},
        {"Description", description},
        {"File Name", CParameterProcessBase::HeaderFileName(fileName)},
    };
    for (const auto& [what, text] : texts)
    {
        if (process.CanHoldHeaderText(text))
            continue;
        // The report of the run that does not start; the log shows it to a host without a display.
        m_pReportHandling->Clear();
        // The header is set after Clear and before the error is added; the report then belongs to
        // this file and no longer to an earlier run.
        m_pReportHandling->SetReportHeader(fileName, "", CParameterExport::k_ReportTitle);
        m_pReportHandling->AddFileError(CCANopenParameterFile::FILE_ERROR_STORING, fileName,
                                        FormatString("The %s \"%s\" cannot be stored in the file", what,
                                                     Shown(text).c_str()));
        std::string line;
        // Relies on the Clear above: the first error line is the one just added only because no
        // older ones are left.
        m_pReportHandling->GetFirstErrorLine(&line);
        WriteLog(std::string(CParameterExport::k_ReportTitle) + " (" + fileName + "): " + line);
        return true;
    }
    return false;
}

// Returns as soon as the process has started; how the run ends is learned from WaitForProcess or
// GetResult.
BOOL CParameterExportImportManager::StartExport(const std::string& fileName, BOOL showMessages)
{
    return StartProcess(EXPORT, fileName, {}, showMessages);
}

BOOL CParameterExportImportManager::StartImport(const std::string& fileName, BOOL showMessages)
{
    return StartProcess(IMPORT, fileName, {}, showMessages);
}

BOOL CParameterExportImportManager::StartConversion(const std::string& sourceFileName,
                                                    const std::string& targetFileName, BOOL showMessages)
{
    return StartProcess(CONVERSION, sourceFileName, targetFileName, showMessages);
}

// Has to be called before the start, since StartProcess passes window and sink on to the process.
// With the sink dropped, StartProcess attaches none, and the progress goes to the dialog's window.
void CParameterExportImportManager::ReportToDialog(CParameterExportImportProgressDlg* pDialog)
{
    m_pProgressWindow = pDialog;
    m_pProgressSink.reset();
}

BOOL CParameterExportImportManager::StartExportFromDialog(const std::string& fileName,
                                                          CParameterExportImportProgressDlg* pDialog,
                                                          BOOL showMessages)
{
    ReportToDialog(pDialog);
    return StartExport(fileName, showMessages);
}

BOOL CParameterExportImportManager::StartImportFromDialog(const std::string& fileName,
                                                          CParameterExportImportProgressDlg* pDialog,
                                                          BOOL showMessages)
{
    ReportToDialog(pDialog);
    return StartImport(fileName, showMessages);
}

BOOL CParameterExportImportManager::StartConversionFromDialog(const std::string& sourceFileName,
                                                              const std::string& targetFileName,
                                                              CParameterExportImportProgressDlg* pDialog,
                                                              BOOL showMessages)
{
    ReportToDialog(pDialog);
    return StartConversion(sourceFileName, targetFileName, showMessages);
}

// FALSE without a process, TRUE at once for one that is not running, since there is nothing to
// stop, and otherwise whatever StopThread gives.
BOOL CParameterExportImportManager::StopProcess(CParameterProcessBase* pProcess)
{
    if (!pProcess)
        return FALSE;
    LONG state = PROCESS_STATE_IDLE;
    pProcess->GetState(&state);
    if (state != PROCESS_STATE_RUNNING)
        return TRUE;
    return pProcess->StopThread();
}

// Also FALSE while an import or a conversion is the current process, because then no export is
// selected; a running import is not touched by this call.
BOOL CParameterExportImportManager::StopExport()
{
    CParameterExport* pExport = nullptr;
    return m_pFactory->GetCurrentExport(&pExport) ? StopProcess(pExport) : FALSE;
}

BOOL CParameterExportImportManager::StopImport()
{
    CParameterImport* pImport = nullptr;
    return m_pFactory->GetCurrentImport(&pImport) ? StopProcess(pImport) : FALSE;
}

BOOL CParameterExportImportManager::StopConversion()
{
    CParameterConversion* pConversion = nullptr;
    return m_pFactory->GetCurrentConversion(&pConversion) ? StopProcess(pConversion) : FALSE;
}

BOOL CParameterExportImportManager::GetStatusText(WORD id, std::string* pText)
{
    return m_pFactory->GetStatusText(id, pText);
}

// Blocks the calling thread, without a time limit, until the state is no longer
// PROCESS_STATE_RUNNING. Of the states that end the loop only PROCESS_STATE_SUCCESSFUL gives TRUE;
// cancelled, failed and idle alike give FALSE. Call it only after a start that returned TRUE, as
// the state of an earlier run would otherwise decide the result.
BOOL CParameterExportImportManager::WaitForProcess()
{
    LONG state = PROCESS_STATE_IDLE;
    while (m_pFactory->GetState(&state) && state == PROCESS_STATE_RUNNING)
        SleepMilliseconds(stateReadIntervalMs);
    return state == PROCESS_STATE_SUCCESSFUL;
}

// Does not start the process itself: the dialog gets the kind, the manager and the file name for
// that. TRUE only when the dialog closes with IDOK.
BOOL CParameterExportImportManager::RunWithProgressDialog(LONG dialogKind, const std::string& fileName,
                                                          BOOL showMessages)
{
    CParameterExportImportProgressDlg dialog;
    std::string caption;
    m_pFactory->GetCaptionText(&caption);
    dialog.SetProcessKind(dialogKind);
    dialog.SetManager(this, showMessages);
    dialog.SetCaptionText(caption);
    dialog.SetFileName(fileName);
    // Returns only when the dialog is closed, so everything the dialog needs has to be set above.
    const INT_PTR result = dialog.DoModal();
    // The dialog is gone: later messages of the worker are dropped, not sent to a stale window.
    m_pProgressWindow = nullptr;
    return result == IDOK;
}

BOOL CParameterExportImportManager::Export(const std::string& fileName, BOOL showProgressDialog,
                                           BOOL showInformationDialog, BOOL descriptionEditable, BOOL showMessages)
{
    // Without the progress dialog the information dialog is not shown either, even if it was asked
    // for; the header texts are then those the factory already holds.
    if (!showProgressDialog)
        return StartExport(fileName, showMessages) && WaitForProcess();

    if (showInformationDialog)
    {
        CParameterExportInfoDlg info;
        std::string createdBy, description;
        m_pFactory->GetCreatedBy(&createdBy);
        m_pFactory->GetDescription(&description);
        info.SetValues(createdBy, description, descriptionEditable);
        const bool accepted = info.DoModal() == IDOK;
        // SetState reaches both a process still selected from an earlier run and the factory's own
        // copy, so neither goes on showing how that run ended.
        m_pFactory->SetState(PROCESS_STATE_IDLE);
        if (!accepted)
        {
            // Nothing was exported: the run did not succeed.
            m_pFactory->SetState(PROCESS_STATE_CANCELLED);
            return FALSE;
        }
        // The texts are taken over only after the user accepted; a cancel leaves the factory's
        // texts as they were. Once stored they also serve as the preset values of the next export.
        info.GetValues(&createdBy, &description);
        m_pFactory->SetCreatedBy(createdBy);
        m_pFactory->SetDescription(description);
    }
    else
        m_pFactory->SetState(PROCESS_STATE_IDLE);
    return RunWithProgressDialog(CParameterExportImportProgressDlg::KIND_EXPORT, fileName, showMessages);
}

BOOL CParameterExportImportManager::Import(const std::string& fileName, BOOL showProgressDialog, BOOL showMessages,
                                           BOOL askConfirmation)
{
    // The question depends on askConfirmation alone and appears even when showMessages is FALSE,
    // so a caller that must run without any box has to switch off both. Every answer but IDYES,
    // such as closing the box, counts as no.
    if (askConfirmation &&
        CMessageDialog::ShowMessageDialog(CMessageDialog::KIND_INFORMATION,
                                          LoadExportImportString(IDS_PARAMETERS_OVERWRITTEN), "", "",
                                          LoadExportImportString(IDS_CONTINUE_QUESTION), "") != IDYES)
    {
        // Nothing has been selected or started at this point; the state alone tells a later query
        // that the import was cancelled.
        m_pFactory->SetState(PROCESS_STATE_CANCELLED);
        return FALSE;
    }
    if (showProgressDialog)
        return RunWithProgressDialog(CParameterExportImportProgressDlg::KIND_IMPORT, fileName, showMessages);
    return StartImport(fileName, showMessages) && WaitForProcess();
}

BOOL CParameterExportImportManager::ShowReport()
{
    if (!m_pReportHandling)
        return FALSE;
    // The current directory is taken only while no folder is set, so a later change of directory
    // does not move the report folder.
    if (m_reportFolder.empty())
        m_reportFolder = CurrentDirectory();
    return m_pReportHandling->ShowReportDialog(m_reportFolder);
}

// Tells of a run that was started; the reason why a start was refused comes from GetRefusal.
BOOL CParameterExportImportManager::GetResult(BOOL* pSuccess, DWORD* pErrorCode)
{
    return m_pFactory->GetResult(pSuccess, pErrorCode);
}

// FALSE means that no code is kept or that there is no place for it, and *pErrorCode is then left
// unchanged. Reading the code does not clear it; the next StartProcess does.
BOOL CParameterExportImportManager::GetRefusal(DWORD* pErrorCode) const
{
    if (!m_refusalCode || !pErrorCode)
        return FALSE;
    *pErrorCode = m_refusalCode;
    return TRUE;
}
