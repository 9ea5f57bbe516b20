/*
 * Takes a compiled program from its project path to the controller and reports how that ended.
 * StartDownload checks the data and the firmware version, then prepares the worker and starts its
 * thread. DownloadProgram gets there in two ways: through the modal dialog, whose initialisation
 * calls back into StartDownload, or directly, followed by a wait on the calling thread. The
 * worker's state is the shared record of the run: DOWNLOAD_RUNNING before the thread starts, a
 * final value after its end, which GetResult reads. Device model and handle have to be set before
 * a start, since the version check already needs them.
 */
#include "plc/ProgramDownloadHandler.h"

#include "core/ErrorCodes.h"
#include "core/ErrorTexts.h"
#include "core/LayerParameter.h"
#include "platform/MessageService.h"
#include "platform/StringFormat.h"
#include "plc/ProgramDownload.h"
#include "plc/ProgramDownloadCommands.h"
#include "plc/ProgramDownloadDlg.h"

namespace
{
constexpr char k_Caption[] = "Program Download";
constexpr UINT k_IconError = 0x10;
constexpr UINT k_IconWarning = 0x30;
constexpr UINT k_IconMask = 0xF0;
constexpr UINT k_ButtonMask = 0x0F;

// True when no icon bit is set and the button set is 0, 1, 3 or 4. ShowMessage then adds the
// warning icon, so 0x04 becomes 0x34; 0x10 keeps its own icon, and button sets 2 and 5 pass
// unchanged.
bool IsIconlessType(UINT type)
{
    const UINT buttons = type & k_ButtonMask;
    return (type & k_IconMask) == 0 && (buttons == 0 || buttons == 1 || buttons == 3 || buttons == 4);
}
} // namespace

CProgramDownloadHandler::CProgramDownloadHandler()
    : m_pCommands(std::make_unique<CProgramDownloadCommands>()),
      m_pWorker(std::make_unique<Orim2::CProgramDownload>())
{
    // The worker is handed plain pointers to this object and to the commands, so both have to
    // outlive it.
    m_pWorker->SetDownloadHandler(this);
    m_pWorker->SetCommands(m_pCommands.get());
}

CProgramDownloadHandler::~CProgramDownloadHandler()
{
    // The worker goes first: until its thread has ended it may still use the commands.
    m_pWorker.reset();
    m_pCommands.reset();
}

BOOL CProgramDownloadHandler::SetDeviceModel(CVirtualDeviceCommunicationModel* pDeviceModel)
{
    m_pDeviceModel = pDeviceModel;
    m_pCommands->SetDeviceModel(pDeviceModel);
    return TRUE;
}

BOOL CProgramDownloadHandler::SetDeviceHandle(HANDLE hPlc, const CLayerParameterStack& layerParameters)
{
    return m_pCommands ? m_pCommands->SetDeviceHandle(hPlc, layerParameters) : FALSE;
}

int CProgramDownloadHandler::ShowMessage(const std::string& text, UINT type)
{
    return MessageBox(text, k_Caption, IsIconlessType(type) ? type | k_IconWarning : type);
}

std::string CProgramDownloadHandler::VersionMessage(const std::string& projectPath, const std::string& details) const
{
    // The causes are told apart in order: version lines mean a mismatch, no lines but an error
    // code mean a failed read, and neither means that the program data gave no version. The code
    // belongs to the last CheckVersion, so this has to be called right after it.
    if (!details.empty())
        return FormatString("The Program was not compiled for the current firmware version!\n\n%s\n\n"
                            "Please recompile the program!",
                            details.c_str());
    // No version was read, so none can be said to differ.
    if (const DWORD code = m_pWorker->GetVersionErrorCode())
    {
        std::string text;
        GetErrorText(code, &text);
        return FormatString("The firmware version of the PLC could not be read!\n\n%s (0x%.8X)", text.c_str(),
                            unsigned{code});
    }
    std::string dataPath;
    Orim2::CProgramDownload::GetProgramDataPath(projectPath, &dataPath);
    return FormatString("The Program Data holds no firmware version!\n\n%s", dataPath.c_str());
}

BOOL CProgramDownloadHandler::StartDownload(const std::string& projectPath, CWnd* pProgressWindow,
                                            BOOL showMessages)
{
    m_pProgressWindow = pProgressWindow;
    // Cleared before the first check, so that GetStartErrorCode speaks of this start alone.
    m_startErrorCode = 0;
    if (!m_pWorker)
        return FALSE;
    // This check needs only the path, so missing data is reported without asking the PLC.
    if (!Orim2::CProgramDownload::IsProgramDataAvailable(projectPath))
    {
        if (showMessages)
            ShowMessage(FormatString("No Compiled Program Data available!\n\n%s", projectPath.c_str()), k_IconError);
        return FALSE;
    }
    std::string details;
    if (!m_pWorker->CheckVersion(projectPath, &details))
    {
        if (showMessages)
            ShowMessage(VersionMessage(projectPath, details), k_IconError);
        // A PLC that gave no answer is named in the code; a refusal that it answered is not.
        if (const DWORD code = m_pWorker->GetVersionErrorCode(); IsCommunicationFailure(code))
            m_startErrorCode = code;
        return FALSE;
    }
    // A worker that is still running is left with its own path, window and state; they are changed
    // only past this test.
    if (m_pWorker->GetState() == Orim2::DOWNLOAD_RUNNING)
    {
        if (showMessages)
            ShowMessage("Failed starting Program Download!", k_IconWarning);
        return FALSE;
    }
    m_pWorker->SetProjectPath(projectPath);
    m_pWorker->SetProgressWindow(pProgressWindow);
    // Set before the thread exists. Set afterwards, it could overwrite the final state of a worker
    // that ended quickly, and WaitWhileRunning would wait for an end already past.
    m_pWorker->SetState(Orim2::DOWNLOAD_RUNNING);
    if (m_pWorker->StartThread())
        return TRUE;
    // No thread runs: the download has ended as failed, not "running" for ever.
    m_pWorker->SetState(Orim2::DOWNLOAD_FAILED);
    if (showMessages)
        ShowMessage("Failed starting Program Download!", k_IconWarning);
    return FALSE;
}

BOOL CProgramDownloadHandler::DownloadProgram(const std::string& projectPath, BOOL withProgressDialog,
                                              BOOL showMessages)
{
    return withProgressDialog ? DownloadWithDialog(projectPath, showMessages)
                              : DownloadWithoutDialog(projectPath, showMessages);
}

BOOL CProgramDownloadHandler::DownloadWithDialog(const std::string& projectPath, BOOL showMessages)
{
    Orim2::CProgramDownloadDlg dialog(nullptr);
    dialog.SetDownloadHandler(this);
    dialog.SetShowMessages(showMessages);
    dialog.SetProjectPath(projectPath);
    // The dialog calls StartDownload itself, with its own window for the progress. A refused
    // start, a stop and a failure all come back as something other than IDOK, so FALSE does not
    // tell them apart.
    const INT_PTR result = dialog.DoModal();
    // The dialog has stopped the worker whichever way it ended; the window goes now.
    m_pWorker->SetProgressWindow(nullptr);
    return result == IDOK ? TRUE : FALSE;
}

BOOL CProgramDownloadHandler::DownloadWithoutDialog(const std::string& projectPath, BOOL showMessages)
{
    if (!StartDownload(projectPath, nullptr, showMessages))
        return FALSE;
    // The worker's end is what the wait without dialog waits for, without a time-out: every run
    // leaves a final state.
    m_pWorker->WaitWhileRunning();
    // A failed download gives TRUE here just as a successful one does; whether the program arrived
    // has to be taken from GetResult.
    const LONG state = m_pWorker->GetState();
    return state == Orim2::DOWNLOAD_FAILED || state == Orim2::DOWNLOAD_SUCCEEDED ? TRUE : FALSE;
}

BOOL CProgramDownloadHandler::GetResult(BOOL* pSucceeded, DWORD* pErrorCode)
{
    // Read once into a local, so that every test below judges the same state even if the worker
    // changes it meanwhile. A missing worker counts as idle and gives FALSE.
    const LONG state = m_pWorker ? m_pWorker->GetState() : Orim2::DOWNLOAD_IDLE;
    if (state != Orim2::DOWNLOAD_FAILED && state != Orim2::DOWNLOAD_SUCCEEDED)
        return FALSE;
    // A PLC that stopped answering is named; a download that failed otherwise gives 0, its
    // reasons shown in the dialog.
    const DWORD code = state == Orim2::DOWNLOAD_FAILED ? m_pWorker->GetErrorCode() : 0;
    // Both outputs are optional. After a failure whose code the PLC itself reported, the code is 0
    // and *pSucceeded FALSE, yet the method returns TRUE because a result exists.
    if (pErrorCode)
        *pErrorCode = IsCommunicationFailure(code) ? code : 0;
    if (pSucceeded)
        *pSucceeded = state == Orim2::DOWNLOAD_SUCCEEDED ? TRUE : FALSE;
    return TRUE;
}

BOOL CProgramDownloadHandler::GetStartErrorCode(DWORD* pErrorCode) const
{
    // A stored 0 means that the last start succeeded or failed for a reason other than a silent
    // PLC, or that there was none yet.
    if (!m_startErrorCode || !pErrorCode)
        return FALSE;
    *pErrorCode = m_startErrorCode;
    return TRUE;
}
