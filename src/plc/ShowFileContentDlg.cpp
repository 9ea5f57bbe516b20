/*
 * Shows the text of a memory file in a read-only box. SetFileContent only stores the name and the
 * pointer; OnInitDialog does the reading, so the call has to come before the dialog runs. The text
 * travels through m_text and DoDataExchange into the edit.
 */
#include "plc/ShowFileContentDlg.h"

#include "platform/File.h"
#include "platform/ui/Icon.h"

namespace
{
const SControlTemplate showFileContentControls[] = {
    {CShowFileContentDlg::IDC_TEXT, EControlKind::edit, "", {10, 7, 340, 264},
     ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "&Exit", {155, 281, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate showFileContentTemplate = {CShowFileContentDlg::IDD, "Show File Content", 360, 300,
                                                 DS_RESIZABLE | DS_MAXIMIZEBOX | DS_SYSMENU, showFileContentControls};

// Columns of report texts, in dialog template units.
const std::vector<int> tabStops = {5, 37, 57, 240, 320, 380};
} // namespace

CShowFileContentDlg::CShowFileContentDlg(CWnd* parent)
    : CExtStandaloneResizableDialogHelpProvider(showFileContentTemplate, parent)
{
}

void CShowFileContentDlg::SetFileContent(const std::string& fileName, CMemFile* pFile)
{
    m_fileName = fileName;
    m_pFile = pFile;
}

// Only the "Exit" row gets a special window; the base class creates the others.
std::unique_ptr<CWnd> CShowFileContentDlg::CreateControl(const SControlTemplate& row)
{
    // "Exit" offers the help menu for itself.
    if (row.id == IDOK)
        return std::make_unique<CExtButtonHelpContextMenuProvider>(EButtonKind::defaultPush);
    return CExtStandaloneResizableDialogHelpProvider::CreateControl(row);
}

void CShowFileContentDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_TEXT, m_text);
}

BOOL CShowFileContentDlg::OnInitDialog()
{
    CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
    SetWindowText("Content of " + m_fileName);
    if (auto* text = GetControl<CEdit>(IDC_TEXT))
        text->SetTabStops(tabStops);
    UpdateData(TRUE);
    if (m_pFile)
    {
        // The writer may have left the position anywhere, and the length below counts from the
        // start.
        m_pFile->SeekToBegin();
        std::string content(static_cast<size_t>(m_pFile->GetLength()), '\0');
        // A short read leaves m_text and the box as they were, so partial content is not shown.
        if (m_pFile->Read(content.data(), static_cast<UINT>(content.size())) == content.size())
        {
            m_text = std::move(content);
            UpdateData(FALSE);
        }
    }
    // Anchors are percentages of the window's size: the box is tied to opposite corners, the
    // button to the middle of the bottom edge.
    AddAnchor(IDC_TEXT, CSize(0, 0), CSize(100, 100));
    AddAnchor(IDOK, CSize(50, 100), CSize(50, 100));
    SetIcon(LoadIconResource(k_Icon, 16), FALSE);
    return TRUE;
}
