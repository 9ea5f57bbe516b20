/*
 * Asks for the creator and the description of an export in a modal dialog. The caller hands in
 * values with SetValues() before showing it and fetches them with GetValues() afterwards; in
 * between, UpdateData() moves them between the members and the fields through DoDataExchange().
 * Both typing and OK pass through LimitDescription(), so a confirmed description keeps to the
 * limit.
 */
#include "exchange/ParameterExportInfoDlg.h"

#include <algorithm>

#include "exchange/ExportImportStrings.h"
#include "exchange/MessageDialog.h"
#include "platform/ProcessUser.h"

namespace
{
using InfoDlg = CParameterExportInfoDlg;

// ES_WANTRETURN makes Enter start a new line in the description. The creator's field lacks it, so
// Enter there presses the default button and reaches OnOK(), which checks the focus for that
// reason.
const SControlTemplate exportInfoControls[] = {
    {IDC_STATIC, EControlKind::staticText, "Created By", {7, 9, 40, 8}},
    {InfoDlg::IDC_CREATED_BY, EControlKind::edit, "", {52, 7, 143, 12}, ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, EControlKind::staticText, "Description", {7, 26, 40, 8}},
    {InfoDlg::IDC_DESCRIPTION, EControlKind::edit, "", {52, 24, 143, 58},
     ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "&OK", {45, 89, 50, 14}, WS_TABSTOP},
    {IDCANCEL, EControlKind::pushButton, "&Cancel", {107, 89, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate exportInfoTemplate = {InfoDlg::IDD, "Additional Information", 202, 109,
                                            DS_MODALFRAME | DS_SYSMENU, exportInfoControls};
} // namespace

const MessageEntry<CParameterExportInfoDlg> CParameterExportInfoDlg::messageMap[] = {
    MapControl<CParameterExportInfoDlg>(EN_CHANGE, IDC_DESCRIPTION, &CParameterExportInfoDlg::OnDescriptionChange),
};

CParameterExportInfoDlg::CParameterExportInfoDlg(CWnd* parent) : CMappedDialog(messageMap, exportInfoTemplate, parent)
{
}

CParameterExportInfoDlg::~CParameterExportInfoDlg() = default;

void CParameterExportInfoDlg::SetValues(const std::string& createdBy, const std::string& description,
                                        BOOL descriptionEditable)
{
    m_createdBy = createdBy;
    m_description = description;
    m_descriptionEditable = descriptionEditable;
}

void CParameterExportInfoDlg::GetValues(std::string* pCreatedBy, std::string* pDescription) const
{
    if (pCreatedBy)
        *pCreatedBy = m_createdBy;
    if (pDescription)
    {
        *pDescription = m_description;
        // Works on the caller's copy and keeps the length: "a\r\nb" comes out as "a\r b", while
        // m_description keeps its line breaks.
        std::replace(pDescription->begin(), pDescription->end(), '\n', ' ');
    }
}

void CParameterExportInfoDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_DESCRIPTION, m_description);
    DDX_Text(dx, IDC_CREATED_BY, m_createdBy);
}

BOOL CParameterExportInfoDlg::OnInitDialog()
{
    // Reset here as well as in the declaration, because the same object can be shown a second
    // time.
    m_initialised = false;
    CDialog::OnInitDialog();
    std::string user;
    // A creator handed in by the caller wins over the process user. The base call has already
    // filled the fields, so the name is also written into its field directly.
    if (m_createdBy.empty() && ReadProcessUserName(&user))
    {
        m_createdBy = user;
        SetDlgItemText(IDC_CREATED_BY, m_createdBy);
    }
    if (CWnd* description = GetDlgItem(IDC_DESCRIPTION))
        description->EnableWindow(m_descriptionEditable != FALSE);
    m_initialised = true;
    return TRUE;
}

bool CParameterExportInfoDlg::LimitDescription()
{
    // Exactly 243 passes; 250 shows the hint and loses the last 7. Only the member is cut, so both
    // callers write it back into the field with UpdateData(FALSE).
    if (m_description.size() <= k_MaxDescriptionLength)
        return false;
    CMessageDialog::ShowMessageDialog(CMessageDialog::KIND_INFORMATION, LoadExportImportString(IDS_COMMENT_TOO_LONG),
                                      "", "", "", LoadExportImportString(IDS_PARAMETER_EXPORT_IMPORT));
    m_description.resize(k_MaxDescriptionLength);
    return true;
}

void CParameterExportInfoDlg::OnDescriptionChange()
{
    // The texts going into the fields at the start are no change: reading the fields back then
    // would take the creator's still empty field.
    if (!m_initialised)
        return;
    UpdateData(TRUE);
    if (LimitDescription())
        UpdateData(FALSE);
}

void CParameterExportInfoDlg::OnOK()
{
    // Enter in a field does not close the dialog.
    CWnd* focus = GetFocus();
    if (focus && (focus == GetDlgItem(IDC_DESCRIPTION) || focus == GetDlgItem(IDC_CREATED_BY)))
        return;
    // A failed exchange leaves the dialog open.
    if (!UpdateData(TRUE))
        return;
    // A description handed in too long is cut as a typed one is: the file keeps 243 characters.
    if (LimitDescription())
        UpdateData(FALSE);
    CDialog::OnOK();
}
