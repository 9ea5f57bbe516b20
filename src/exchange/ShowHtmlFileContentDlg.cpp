/*
 * Shows an HTML page from a file the caller keeps open, in a browser view above an Exit button.
 * The name, file and size are set before the dialog runs; OnInitDialog then applies them, places
 * the controls and loads the page. Later size messages pass through the message map to OnSize, so
 * both paths end in the same Layout.
 */
#include "exchange/ShowHtmlFileContentDlg.h"

#include "platform/File.h"
#include "platform/ui/Icon.h"
#include "platform/ui/UiBackend.h"

namespace
{
const SControlTemplate showHtmlControls[] = {
    {IDOK, EControlKind::defaultButton, "&Exit", {200, 299, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate showHtmlTemplate = {CShowHtmlFileContentDlg::IDD, "Show File Content", 450, 320,
                                          DS_RESIZABLE | DS_MAXIMIZEBOX | DS_SYSMENU, showHtmlControls};
} // namespace

const MessageEntry<CShowHtmlFileContentDlg> CShowHtmlFileContentDlg::messageMap[] = {
    MapSize<CShowHtmlFileContentDlg>(&CShowHtmlFileContentDlg::OnSize),
};

CShowHtmlFileContentDlg::CShowHtmlFileContentDlg(CWnd* parent) : CDialog(showHtmlTemplate, parent) {}

CShowHtmlFileContentDlg::~CShowHtmlFileContentDlg() = default;

BOOL CShowHtmlFileContentDlg::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    // The class library's handling first, then the layout.
    const BOOL handled = CDialog::OnWndMsg(message, w, l, result);
    // The dispatch stands before the || so that the layout also runs for messages the base class
    // has already handled.
    return DispatchMessageMap(*this, messageMap, message, w, l, result) || handled;
}

void CShowHtmlFileContentDlg::SetFileContent(const std::string& fileName, CFile* pFile)
{
    m_fileName = fileName;
    m_pFile = pFile;
}

void CShowHtmlFileContentDlg::SetWindowSize(int width, int height)
{
    m_windowWidth = width;
    m_windowHeight = height;
}

// A client area of 750 by 500 gives the view (10, 10) to (740, 450) and the button (338, 464) to
// (413, 486). A control that does not exist is passed over.
void CShowHtmlFileContentDlg::Layout(int width, int height)
{
    if (m_browser.IsWindow())
        m_browser.MoveWindow(CRect(10, 10, width - 10, height - 50));
    if (CWnd* exit = GetDlgItem(IDOK))
        exit->MoveWindow(CRect(width / 2 - 37, height - 36, width / 2 - 37 + 75, height - 36 + 22));
}

void CShowHtmlFileContentDlg::OnSize(UINT, int width, int height)
{
    Layout(width, height);
}

BOOL CShowHtmlFileContentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText("Content of " + m_fileName);
    SetIcon(LoadIconResource(k_Icon, 16), FALSE);
    // Without a view the window still shows its frame and Exit.
    m_browser.Create(this);
    // Where the window goes on the screen is the backend's to decide; the size is this one.
    const CRect frame = GetWindowRect();
    MoveWindow(CRect(frame.left, frame.top, frame.left + m_windowWidth, frame.top + m_windowHeight));
    // The size set above is that of the whole frame, so the client area is read back only after
    // the move.
    const CRect client = GetClientRect();
    Layout(client.Width(), client.Height());

    CWaitCursor wait;
    m_content.clear();
    if (m_pFile && m_pFile->Seek(0, CFile::begin))
    {
        char buffer[4096];
        UINT count = 0;
        // Read gives no terminator, so the count bounds each append: 10000 bytes may come as 4096,
        // 4096 and 1808.
        while ((count = m_pFile->Read(buffer, sizeof buffer)) > 0)
            m_content.append(buffer, count);
    }
    if (!m_content.empty() && m_browser.IsWindow())
        m_browser.SetHtmlText(m_content);
    return TRUE;
}
