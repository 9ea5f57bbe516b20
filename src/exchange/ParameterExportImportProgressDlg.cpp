/*
 * Shows the progress of one export, import or conversion and ends with OK only when the run
 * reports success. Opening the dialog prepares the texts and the bar and then asks the manager to
 * start the run. From there the run drives the display through the mapped messages for start,
 * progress, status text and finish, and the finish message closes the dialog. Stop and Cancel both
 * go back through the manager to end the run. Manager, process kind and file names have to be set
 * before the dialog opens, because initialization already uses them.
 */
#include "exchange/ParameterExportImportProgressDlg.h"

#include <algorithm>
#include <cctype>

#include "exchange/ParameterExportImportManager.h"
#include "exchange/ParameterProcessBase.h"
#include "platform/StringFormat.h"
#include "platform/ui/UiBackend.h"

namespace
{
using ProgressDlg = CParameterExportImportProgressDlg;

const SControlTemplate progressControls[] = {
    {ProgressDlg::IDC_HEADLINE, EControlKind::staticText, "Exporting DCF File \"Parameter.dcf\"", {7, 7, 271, 8}},
    {ProgressDlg::IDC_STATUS_TEXT, EControlKind::staticText, "ProcessText", {7, 20, 271, 8}},
    {ProgressDlg::IDC_PROGRESS, EControlKind::progress, "", {7, 33, 230, 10}, PBS_SMOOTH},
    {ProgressDlg::IDC_PERCENTAGE, EControlKind::staticText, "100%", {243, 34, 35, 8}},
    {ProgressDlg::IDC_STOP, EControlKind::pushButton, "Stop", {117, 50, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate progressTemplate = {ProgressDlg::IDD, "Parameter Export", 285, 71, DS_MODALFRAME | DS_SYSMENU,
                                          progressControls};

// The texts of one process kind; a null text leaves the status as it is.
struct SKindTexts
{
    LONG kind;
    const char* caption;
    const char* headline;
    const char* start;
    const char* success;
    const char* failure;
    const char* stopped;
};

// The headlines are format strings: export and import take one file extension, conversion takes
// two, source first. A changed number of placeholders needs the matching change in OnInitDialog.
const SKindTexts kindTexts[] = {
    {ProgressDlg::KIND_EXPORT, "Parameter Export", "Exporting Parameter to %s File", "Starting Parameter Export",
     "Parameter Export successful", "Parameter Export failed", "Parameter Export stopped"},
    {ProgressDlg::KIND_IMPORT, "Parameter Import", "Importing Parameter from %s File", "Starting Parameter Import",
     "Parameter Import successful", "Parameter Import failed", "Parameter Import stopped"},
    {ProgressDlg::KIND_CONVERSION, "Parameter Conversion", "Converting %s File to %s File",
     "Starting Parameter Conversion", "Parameter Conversion successful", "Parameter Conversion failed",
     "Parameter Conversion stopped"},
};
// The fallback for an unknown kind. Caption and start text must not be null, since OnInitDialog
// copies both into strings unchecked; the null headline makes it show the start text instead.
const SKindTexts otherKindTexts = {-1, "Parameter", nullptr, "Starting", nullptr, nullptr, nullptr};

const SKindTexts& TextsOf(LONG kind)
{
    for (const SKindTexts& row : kindTexts)
        if (row.kind == kind)
            return row;
    return otherKindTexts;
}

// Bar range, clamping and the final frame of a successful run share this end value, so they cannot
// drift apart.
constexpr int progressEnd = CRunProgress::end;
} // namespace

const MessageEntry<CParameterExportImportProgressDlg> CParameterExportImportProgressDlg::messageMap[] = {
    MapMessage<CParameterExportImportProgressDlg>(WM_PARAMETER_PROCESS_STARTED,
                                                  &CParameterExportImportProgressDlg::OnProcessStarted),
    MapMessage<CParameterExportImportProgressDlg>(WM_PARAMETER_PROCESS_FINISHED,
                                                  &CParameterExportImportProgressDlg::OnProcessFinished),
    MapMessage<CParameterExportImportProgressDlg>(WM_PARAMETER_PROCESS_PROGRESS,
                                                  &CParameterExportImportProgressDlg::OnProcessProgress),
    MapMessage<CParameterExportImportProgressDlg>(WM_PARAMETER_PROCESS_STATUS_TEXT,
                                                  &CParameterExportImportProgressDlg::OnProcessStatusText),
    MapCommand<CParameterExportImportProgressDlg>(IDC_STOP, &CParameterExportImportProgressDlg::OnStop),
};

CParameterExportImportProgressDlg::CParameterExportImportProgressDlg(CWnd* parent)
    : CMappedDialog(messageMap, progressTemplate, parent)
{
}

CParameterExportImportProgressDlg::~CParameterExportImportProgressDlg() = default;

void CParameterExportImportProgressDlg::SetManager(CParameterExportImportManager* pManager, BOOL showMessages)
{
    m_pManager = pManager;
    m_showMessages = showMessages;
}

void CParameterExportImportProgressDlg::SetConversionFileNames(const std::string& sourceFileName,
                                                               const std::string& targetFileName)
{
    m_sourceFileName = sourceFileName;
    m_targetFileName = targetFileName;
}

// Gives the extension in upper case, but only when exactly three characters follow the last dot:
// "Parameter.dcf" gives "DCF", while "a.json" and a name without a dot give an empty string.
std::string CParameterExportImportProgressDlg::FileExtensionText(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    if (fileName.size() < 4 || dot == std::string::npos || fileName.size() - dot - 1 != 3)
        return {};
    std::string extension = fileName.substr(dot + 1);
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF.
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

// Refresh runs this exchange to bring the text members to the screen, so a changed member stays
// invisible until the next Refresh.
void CParameterExportImportProgressDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_STATUS_TEXT, m_statusText);
    DDX_Text(dx, IDC_HEADLINE, m_headline);
    DDX_Control(dx, IDC_PROGRESS, m_pProgress);
    DDX_Text(dx, IDC_PERCENTAGE, m_percentage);
    DDX_Control(dx, IDC_STOP, m_pStopButton);
}

void CParameterExportImportProgressDlg::Refresh()
{
    UpdateData(FALSE);
    Invalidate();
}

void CParameterExportImportProgressDlg::ResetProgress()
{
    if (m_pProgress)
        m_pProgress->SetRange32(0, progressEnd);
    // The remembered progress is cleared together with the bar, so that a failed run cannot end on
    // a position from before the reset.
    m_progress.Reset();
    ShowProgress(0, 0);
}

void CParameterExportImportProgressDlg::ShowProgress(int position, int perMille)
{
    if (m_pProgress)
        m_pProgress->SetPos(position);
    // The integer division rounds down: 456 per mille is shown as "45%", and 999 still as "99%".
    m_percentage = FormatString("%i%%", perMille / 10);
    Refresh();
}

BOOL CParameterExportImportProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Cleared on each opening, because OnCancel would otherwise skip stopping a run after an
    // earlier one had finished.
    m_finished = false;
    const SKindTexts& texts = TextsOf(m_processKind);
    std::string caption = texts.caption;
    if (!m_captionText.empty())
        caption += " - " + m_captionText;
    SetWindowText(caption);

    // Conversion is handled first because its headline needs two extensions, taken from the source
    // and target names instead of m_fileName.
    if (m_processKind == KIND_CONVERSION)
        m_headline = FormatString(texts.headline, FileExtensionText(m_sourceFileName).c_str(),
                                  FileExtensionText(m_targetFileName).c_str());
    else if (texts.headline)
        m_headline = FormatString(texts.headline, FileExtensionText(m_fileName).c_str());
    else
        m_headline = texts.start;
    Refresh();
    m_statusText = texts.start;
    Refresh();
    // The display gets its starting state before the manager starts the run, so that nothing the
    // run reports is overwritten by it.
    ResetProgress();

    BOOL started = FALSE;
    {
        CWaitCursor wait;
        if (m_pManager)
            switch (m_processKind)
            {
            case KIND_EXPORT: started = m_pManager->StartExportFromDialog(m_fileName, this, m_showMessages); break;
            case KIND_IMPORT: started = m_pManager->StartImportFromDialog(m_fileName, this, m_showMessages); break;
            case KIND_CONVERSION:
                started = m_pManager->StartConversionFromDialog(m_sourceFileName, m_targetFileName, this,
                                                                m_showMessages);
                break;
            default: break;
            }
    }
    // Reached when the manager refuses the start, when no manager is set or when the kind is
    // unknown. No finish message can be expected then, so the dialog has to close itself here.
    if (!started)
    {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    return TRUE;
}

LRESULT CParameterExportImportProgressDlg::OnProcessStarted(WPARAM, LPARAM)
{
    ResetProgress();
    m_statusText = TextsOf(m_processKind).start;
    Refresh();
    return 0;
}

LRESULT CParameterExportImportProgressDlg::OnProcessProgress(WPARAM w, LPARAM)
{
    // Checked on the full WPARAM before narrowing: 65541 would otherwise be cut to 5 by the WORD
    // cast, and values from 32768 on would turn negative as SHORT.
    if (w >= 32767)
        return -1;
    const int position = static_cast<SHORT>(static_cast<WORD>(w));
    const int perMille = std::clamp(position, 0, progressEnd);
    // Remembers both values for OnProcessFinished, which takes the last frame of an unsuccessful
    // run from them. The bar gets the position as it came, the percentage the clamped one.
    m_progress.Shown(position, perMille);
    ShowProgress(position, perMille);
    return 0;
}

LRESULT CParameterExportImportProgressDlg::OnProcessStatusText(WPARAM w, LPARAM)
{
    std::string text;
    // The text is fetched into a local string, so an unknown id leaves the shown status unchanged.
    if (!m_pManager || !m_pManager->GetStatusText(static_cast<WORD>(w), &text))
        return -1;
    m_statusText = text;
    Refresh();
    return 0;
}

LRESULT CParameterExportImportProgressDlg::OnProcessFinished(WPARAM w, LPARAM l)
{
    // Set before the final frame is held and the dialog ends, so that a Cancel handled from here
    // on does not try to stop the run again.
    m_finished = true;
    if (m_pStopButton)
        m_pStopButton->EnableWindow(false);
    const SKindTexts& texts = TextsOf(m_processKind);
    // A nonzero l marks a stopped run and takes precedence for the text alone; bar and dialog
    // result depend on w. With w and l both 0 the text is the failure text and the dialog ends
    // with IDCANCEL.
    const char* status = l != 0 ? texts.stopped : (w != 0 ? texts.success : texts.failure);
    if (status)
        m_statusText = status;
    if (w != 0)
        ShowProgress(progressEnd, progressEnd);
    else
        ShowProgress(m_progress.ShortOfEndPosition(), m_progress.ShortOfEndPerMille());
    // The final text stays readable for a moment; the dialog's thread waits meanwhile.
    HoldFinalFrame(k_CloseDelayMs);
    EndDialog(w != 0 ? IDOK : IDCANCEL);
    return 0;
}

void CParameterExportImportProgressDlg::StopProcess()
{
    if (!m_pManager)
        return;
    // The manager has a separate stop call for each process kind, so the kind must still be the
    // one the run was started with.
    switch (m_processKind)
    {
    case KIND_EXPORT: m_pManager->StopExport(); break;
    case KIND_IMPORT: m_pManager->StopImport(); break;
    case KIND_CONVERSION: m_pManager->StopConversion(); break;
    default: break;
    }
}

void CParameterExportImportProgressDlg::OnStop()
{
    // Does not close the dialog; that is left to the finish message, which also shows the stopped
    // text.
    StopProcess();
}

void CParameterExportImportProgressDlg::OnCancel()
{
    // Stopping returns once the worker has ended; a run that already finished is left alone.
    if (!m_finished)
        StopProcess();
    CDialog::OnCancel();
}
