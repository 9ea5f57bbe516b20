/*
 * Shows a program download in a modal window and turns the worker's messages into status text,
 * percentage and bar. OnInitDialog fills the controls and asks the handler to start; from then on
 * the started, status, progress and finished messages drive the display, and the last of them ends
 * the dialog. Methods change the member strings and call UpdateData(FALSE), which carries them to
 * the controls through DoDataExchange. Stop and Cancel work the other way and act on the worker.
 * The handler has to be set before DoModal, or the dialog ends at once with IDCANCEL.
 */
#include "plc/ProgramDownloadDlg.h"

#include <algorithm>

#include "platform/StringFormat.h"
#include "platform/ui/UiBackend.h"
#include "plc/ProgramDownload.h"
#include "plc/ProgramDownloadHandler.h"

namespace Orim2
{
namespace
{
using D = CProgramDownloadDlg;

// OnInitDialog replaces the three texts before the download starts. Boxes are x, y, width and
// height: the status text ends at 14 + 188 = 202, where the percentage begins.
const SControlTemplate programDownloadControls[] = {
    {D::IDC_PROJECT, EControlKind::staticText, "Downloading Project Test.var", {14, 12, 220, 8}},
    {D::IDC_STATUS, EControlKind::staticText, "ProcessText", {14, 29, 188, 8}},
    {D::IDC_PERCENT, EControlKind::staticText, "100%", {202, 29, 22, 8}},
    {D::IDC_PROGRESS, EControlKind::progress, "", {12, 40, 214, 14}, PBS_SMOOTH},
    {D::IDC_STOP, EControlKind::pushButton, "Stop", {232, 40, 42, 14}, WS_TABSTOP},
};

const SDialogTemplate programDownloadTemplate = {D::IDD, "Program Download", 285, 71, DS_MODALFRAME | DS_SYSMENU,
                                                 programDownloadControls};

constexpr int k_ProgressMax = CRunProgress::end;
// Progress values from this one up are refused by OnDownloadProgress.
constexpr WPARAM k_RefusedProgress = 32767;

// Takes thousandths and drops the remainder: 437 gives "43%", and 999 still gives "99%".
std::string PercentText(int perMille)
{
    return FormatString("%i%%", perMille / 10);
}
} // namespace

const MessageEntry<CProgramDownloadDlg> CProgramDownloadDlg::messageMap[] = {
    MapCommand<CProgramDownloadDlg>(IDC_STOP, &CProgramDownloadDlg::OnStop),
    MapMessage<CProgramDownloadDlg>(WM_PROGRAM_DOWNLOAD_STARTED, &CProgramDownloadDlg::OnDownloadStarted),
    MapMessage<CProgramDownloadDlg>(WM_PROGRAM_DOWNLOAD_FINISHED, &CProgramDownloadDlg::OnDownloadFinished),
    MapMessage<CProgramDownloadDlg>(WM_PROGRAM_DOWNLOAD_PROGRESS, &CProgramDownloadDlg::OnDownloadProgress),
    MapMessage<CProgramDownloadDlg>(WM_PROGRAM_DOWNLOAD_STATUS_TEXT, &CProgramDownloadDlg::OnDownloadStatusText),
};

CProgramDownloadDlg::CProgramDownloadDlg(CWnd* parent) : CMappedDialog(messageMap, programDownloadTemplate, parent)
{
}

CProgramDownloadDlg::~CProgramDownloadDlg() = default;

void CProgramDownloadDlg::DoDataExchange(CDataExchange* dx)
{
    // The two control pointers are bound in this method and may be null, so their users test them
    // first.
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_STATUS, m_statusText);
    DDX_Text(dx, IDC_PROJECT, m_projectText);
    DDX_Control(dx, IDC_PROGRESS, m_pProgress);
    DDX_Text(dx, IDC_PERCENT, m_percentText);
    DDX_Control(dx, IDC_STOP, m_pStop);
}

std::string CProgramDownloadDlg::GetProjectFileName(const std::string& path)
{
    const size_t dot = path.rfind('.');
    // The last dot must stand four characters from the end: C:\plc\Test.var passes (15 characters,
    // dot at 11), while Test.json gives an empty string. The size is tested first because size() -
    // 4 would wrap around for a shorter path.
    if (path.size() < 4 || dot == std::string::npos || dot != path.size() - 4)
        return {};
    const size_t separator = path.find_last_of("/\\");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // Catches a path that ends in a separator: x.ab/ passes the dot test but leaves no name, so
    // the result is empty.
    const size_t first = name.find_first_not_of("/\\");
    return first == std::string::npos ? std::string() : name.substr(first);
}

BOOL CProgramDownloadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText("Program Download");
    m_projectText = FormatString("Download Project %s", GetProjectFileName(m_projectPath).c_str());
    m_statusText = "Starting Program Download";
    if (m_pProgress)
    {
        m_pProgress->SetRange32(0, k_ProgressMax);
        m_pProgress->SetPos(0);
    }
    m_percentText = PercentText(0);
    // The texts go to the controls before StartDownload, whose checks may ask the PLC and open
    // message boxes.
    UpdateData(FALSE);
    CWaitCursor wait;
    if (m_pHandler && m_pHandler->StartDownload(m_projectPath, this, m_showMessages))
        return TRUE;
    // A refused start has no worker to post the finished message, so the dialog has to end itself
    // here.
    EndDialog(IDCANCEL);
    return FALSE;
}

void CProgramDownloadDlg::OnStop()
{
    CProgramDownload* pWorker = m_pHandler ? m_pHandler->GetWorker() : nullptr;
    // Does nothing unless a download is running, so OnCancel can call this in any state.
    if (!pWorker || pWorker->GetState() != DOWNLOAD_RUNNING)
        return;
    // The wait for the worker blocks this thread: the screen says first that the stop was taken.
    if (m_pStop)
        m_pStop->EnableWindow(false);
    m_statusText = "Stopping Program Download";
    UpdateData(FALSE);
    ShowNow();
    pWorker->StopThread();
}

void CProgramDownloadDlg::OnCancel()
{
    OnStop();
    CDialog::OnCancel();
}

void CProgramDownloadDlg::ShowProgress(int position, int perMille)
{
    if (m_pProgress)
        m_pProgress->SetPos(position);
    m_percentText = PercentText(perMille);
    UpdateData(FALSE);
}

LRESULT CProgramDownloadDlg::OnDownloadStarted(WPARAM, LPARAM)
{
    if (m_pProgress)
        m_pProgress->SetRange32(0, k_ProgressMax);
    m_statusText = "Starting Program Download";
    // Clears the recorded position, so that an end without any progress does not fall back on an
    // old one.
    m_progress.Reset();
    ShowProgress(0, 0);
    return 0;
}

LRESULT CProgramDownloadDlg::OnDownloadProgress(WPARAM w, LPARAM)
{
    // A refused value returns -1 and leaves bar, text and recorded position as they were.
    if (w >= k_RefusedProgress)
        return -1;
    const int value = static_cast<int>(w);
    const int shown = (value & 0x8000) ? 0 : std::min(value, k_ProgressMax);
    // Recorded for OnDownloadFinished, which takes the bar's resting place from here when the
    // download did not succeed.
    m_progress.Shown(value, shown);
    ShowProgress(value, shown);
    return 0;
}

LRESULT CProgramDownloadDlg::OnDownloadStatusText(WPARAM w, LPARAM)
{
    // The message carries only a number; the text itself is fetched from the worker. If there is
    // none for it, the old status line stays.
    CProgramDownload* pWorker = m_pHandler ? m_pHandler->GetWorker() : nullptr;
    std::string text;
    if (!pWorker || w > 0xFFFF || !pWorker->GetStatusText(static_cast<DWORD>(w), &text))
        return -1;
    m_statusText = text;
    UpdateData(FALSE);
    return 0;
}

// A nonzero w means success, a nonzero l a stop. l chooses only the text, while w alone decides
// the bar and the result: w 0 with l 1 shows "Program Download stopped", a bar short of the end,
// and gives IDCANCEL.
LRESULT CProgramDownloadDlg::OnDownloadFinished(WPARAM w, LPARAM l)
{
    if (m_pStop)
        m_pStop->EnableWindow(false);
    if (l)
        m_statusText = "Program Download stopped";
    else if (w)
        m_statusText = "Program Download successful";
    else
        m_statusText = "Program Download failed";
    // A full bar would tell of a program sent whole: a stopped or failed one keeps the bar where
    // its transfer ended.
    if (!w)
        ShowProgress(m_progress.ShortOfEndPosition(), m_progress.ShortOfEndPerMille());
    else
        ShowProgress(k_ProgressMax, k_ProgressMax);
    // Has to come before EndDialog, or the final text would go with the window.
    HoldFinalFrame(k_EndPauseMs);
    EndDialog(w ? IDOK : IDCANCEL);
    return 0;
}
} // namespace Orim2
