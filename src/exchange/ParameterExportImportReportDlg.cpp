/*
 * Shows a modal report window and takes back what the user chose in it. ShowReportDialog asks the
 * report handling for the path, the title and the content lines, gives them to the dialog and,
 * after OK, stores the check box and a changed folder or name. The dialog works on its own copy of
 * the path, so leaving it other than by OK changes none of these settings. Viewing builds the
 * report into memory, while OK saves it to the path; both go through the report handling set
 * beforehand. The contents must be set before DoModal, because OnInitDialog puts them into the
 * controls.
 */
#include "exchange/ParameterExportImportReportDlg.h"

#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ShowHtmlFileContentDlg.h"
#include "platform/File.h"
#include "platform/MessageService.h"
#include "platform/ui/UiBackend.h"
#include "plc/ShowFileContentDlg.h"

namespace
{
using ReportDlg = CParameterExportImportReportDlg;

// Each rectangle is x, y, width, height. OK is centred: 95 plus half of 50 is 120, half the
// template's width of 240. The texts of the two content lines stand only until OnInitDialog
// replaces them.
const SControlTemplate reportControls[] = {
    {IDC_STATIC, EControlKind::groupBox, "", {7, 3, 226, 104}},
    {IDC_STATIC, EControlKind::staticText, "Report Content:", {15, 13, 80, 8}},
    {ReportDlg::IDC_FIRST_LINE, EControlKind::staticText, "- Object Values Converted", {25, 26, 200, 8}},
    {ReportDlg::IDC_SECOND_LINE, EControlKind::staticText, "- Error Writing Objects to Device", {25, 38, 200, 8}},
    {ReportDlg::IDC_SAVE_REPORT, EControlKind::checkBox, "Save Report File", {15, 57, 100, 10}, WS_TABSTOP},
    {ReportDlg::IDC_PATH, EControlKind::edit, "", {15, 71, 190, 12}, ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP},
    {ReportDlg::IDC_CHOOSE_PATH, EControlKind::pushButton, "...", {209, 71, 16, 12}, WS_TABSTOP},
    {ReportDlg::IDC_SHOW_REPORT, EControlKind::pushButton, "Show Report", {15, 89, 60, 14}, WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "&OK", {95, 114, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate reportTemplate = {ReportDlg::IDD, "Report", 240, 135, DS_MODALFRAME | DS_SYSMENU, reportControls};

// Leading "-" characters, then leading spaces, are dropped; a line left is shown after "- ".
std::string ContentLineText(const std::string& line)
{
    // An empty line and one of dashes alone both end as empty text. For "-- Values" start is 2,
    // then 3 after the space, which gives "- Values".
    size_t start = line.find_first_not_of('-');
    if (start == std::string::npos)
        return {};
    start = line.find_first_not_of(' ', start);
    if (start == std::string::npos)
        return {};
    return "- " + line.substr(start);
}

// The folder (separators at its end dropped) and the file name (separators at its start
// dropped) around the last separator; false for a path without one.
bool SplitPath(const std::string& path, std::string* pFolder, std::string* pName)
{
    const size_t last = path.find_last_of("\\/");
    if (last == std::string::npos)
        return false;
    std::string folder = path.substr(0, last);
    // For "D:/a//R.txt" the last separator is at 5, the cut leaves "D:/a/" and this loop makes it
    // "D:/a"; the name is "R.txt".
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    // The search starts at the last separator itself, so a path that ends in one gives an empty
    // name and still counts as split.
    const size_t nameStart = path.find_first_not_of("\\/", last);
    *pFolder = folder;
    *pName = nameStart == std::string::npos ? std::string() : path.substr(nameStart);
    return true;
}
} // namespace

const MessageEntry<CParameterExportImportReportDlg> CParameterExportImportReportDlg::messageMap[] = {
    MapCommand<CParameterExportImportReportDlg>(IDC_SAVE_REPORT, &CParameterExportImportReportDlg::OnSaveReportClicked),
    MapCommand<CParameterExportImportReportDlg>(IDC_CHOOSE_PATH, &CParameterExportImportReportDlg::OnChoosePath),
    MapCommand<CParameterExportImportReportDlg>(IDC_SHOW_REPORT, &CParameterExportImportReportDlg::OnShowReport),
};

CParameterExportImportReportDlg::CParameterExportImportReportDlg(CWnd* parent)
    : CMappedDialog(messageMap, reportTemplate, parent)
{
}

CParameterExportImportReportDlg::~CParameterExportImportReportDlg() = default;

BOOL CParameterExportImportReportDlg::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    m_toolTip.RelayEvent(message);
    // The tooltip goes before the window it belongs to.
    if (message == WM_DESTROY)
        m_toolTip.DestroyWindow();
    return CMappedDialog::OnWndMsg(message, w, l, result);
}

void CParameterExportImportReportDlg::SetContent(const std::string& title, const std::string& firstLine,
                                                 const std::string& secondLine, const std::string& path,
                                                 BOOL saveReportFile)
{
    m_title = title;
    m_firstLine = firstLine;
    m_secondLine = secondLine;
    m_path = path;
    m_saveReportFile = saveReportFile ? TRUE : FALSE;
}

LONG CParameterExportImportReportDlg::TextColourOf(int id)
{
    return id == IDC_FIRST_LINE || id == IDC_SECOND_LINE ? static_cast<LONG>(k_ContentLineColour) : -1;
}

void CParameterExportImportReportDlg::DoDataExchange(CDataExchange* dx)
{
    // Only the check box is exchanged. The path stays in m_path, since its field may show a
    // shortened text that names no file.
    DDX_Check(dx, IDC_SAVE_REPORT, m_saveReportFile);
}

BOOL CParameterExportImportReportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_title);
    SetDlgItemText(IDC_FIRST_LINE, ContentLineText(m_firstLine));
    SetDlgItemText(IDC_SECOND_LINE, ContentLineText(m_secondLine));
    // The dialog opens even if the tooltip cannot be made. The delays are in milliseconds: the
    // full path appears after 100 and stays for up to 10000.
    if (m_toolTip.Create(this, TTS_ALWAYSTIP))
    {
        m_toolTip.Activate(TRUE);
        m_toolTip.SetDelayTime(TTDT_AUTOPOP, 10000);
        m_toolTip.SetDelayTime(TTDT_INITIAL, 100);
        m_toolTip.SetDelayTime(TTDT_RESHOW, 100);
        m_toolTip.AddTool(GetDlgItem(IDC_PATH), m_path);
    }
    ShowPath();
    return TRUE;
}

void CParameterExportImportReportDlg::ShowPath()
{
    // Only the field's text is shortened, not m_path, which saving needs whole. For a field 200
    // wide the text may measure up to 220. A path without a separator leaves the field as it was.
    CWnd* field = GetDlgItem(IDC_PATH);
    if (!field || m_path.find_first_of("\\/") == std::string::npos)
        return;
    std::shared_ptr<IUiBackend> backend = CurrentUiBackend();
    field->SetWindowText(ShortenPath(m_path, field->GetClientRect().Width(),
                                     [&](const std::string& text) { return backend->TextWidth(text); }));
    field->Invalidate();
}

void CParameterExportImportReportDlg::OnSaveReportClicked()
{
    m_saveReportFile = IsDlgButtonChecked(IDC_SAVE_REPORT) ? TRUE : FALSE;
    ShowPath();
}

void CParameterExportImportReportDlg::OnChoosePath()
{
    CFileDialogRequest request;
    request.open = false;
    request.overwritePrompt = true;
    request.defaultExtension = m_htmlForm ? "htm" : "txt";
    request.filter = m_htmlForm ? "Report Files (*.htm)|*.htm||" : "Report Files (*.txt)|*.txt||";
    const size_t last = m_path.find_last_of("\\/");
    // The file dialog is offered the bare name: "D:/a/R.htm" becomes "R.htm".
    request.fileName = last == std::string::npos ? m_path : m_path.substr(last + 1);
    if (!CurrentUiBackend()->FileDialog(request))
        return;
    // The request carries the answer back: fileName went in as a bare name and is taken out as the
    // new path. Field and tooltip hold texts of their own, so both are renewed.
    m_path = request.fileName;
    ShowPath();
    m_toolTip.UpdateTipText(m_path, GetDlgItem(IDC_PATH));
}

void CParameterExportImportReportDlg::OnShowReport()
{
    if (!m_pReportHandling)
        return;
    // The viewers get a pointer to this local file. It outlives them because DoModal returns only
    // when the viewer is closed.
    CMemFile file(1024);
    if (!m_pReportHandling->WriteReport(file))
    {
        AppMessageBox("Failed Creating Report", MB_OK | MB_ICONERROR);
        return;
    }
    // The viewer names what it shows: the report, and its file only once the report is there.
    const std::string shown = !m_path.empty() && m_pReportHandling->GetSavedReportPath() == m_path
                                  ? m_path
                                  : (m_title.empty() ? std::string("Report") : m_title);
    if (m_htmlForm)
    {
        CShowHtmlFileContentDlg viewer;
        viewer.SetFileContent(shown, &file);
        viewer.SetWindowSize(950, 550);
        viewer.DoModal();
    }
    else
    {
        CShowFileContentDlg viewer;
        viewer.SetFileContent(shown, &file);
        viewer.DoModal();
    }
}

void CParameterExportImportReportDlg::OnOK()
{
    if (!m_pReportHandling)
        return;
    // The box must be read before m_saveReportFile is tested below.
    if (!UpdateData(TRUE))
        return;
    // A report that cannot be saved keeps the dialog open.
    if (m_saveReportFile && !m_pReportHandling->SaveReport(m_path, TRUE))
        return;
    EndDialog(IDOK);
}

// Returns TRUE only after OK. A report without content opens no dialog, which also means that
// SaveReport does not refuse for lack of content on OK.
BOOL CParameterExportImportReportHandling::ShowReportDialog(const std::string& defaultFolder)
{
    if (!HasContent())
        return FALSE;
    std::string path, title, firstLine, secondLine;
    GetReportFilePath(defaultFolder, &path);
    GetReportContent(&title, &firstLine, &secondLine);

    CParameterExportImportReportDlg dialog;
    dialog.SetReportHandling(this);
    dialog.SetContent(title, firstLine, secondLine, path, GetSaveReportFile());
    dialog.SetHtmlForm(IsHtmlForm());
    if (dialog.DoModal() != IDOK)
        return FALSE;

    SetSaveReportFile(dialog.GetSaveReportFile());
    // Folder and name compare exactly: "Reports" and "reports" are two folders here.
    std::string newFolder, newName, oldFolder, oldName;
    // Both paths go through the same split, so a separator at the end of the stored folder does
    // not count as a change. Parts left as proposed are not stored, so a default proposed here
    // does not turn into a setting.
    if (SplitPath(dialog.GetPath(), &newFolder, &newName) && SplitPath(path, &oldFolder, &oldName))
    {
        if (newFolder != oldFolder)
            SetReportFolder(newFolder);
        if (newName != oldName)
            SetReportFileName(newName);
    }
    return TRUE;
}
