#pragma once
// The modal dialog "Additional Information" before an export: who made the file and what it
// holds. The description takes at most 243 characters; more shows a hint and is cut.

#include <string>

#include "dialogs/MappedDialog.h"

class CParameterExportInfoDlg : public CMappedDialog<CParameterExportInfoDlg>
{
public:
    static constexpr UINT IDD = 1051;
    static constexpr int IDC_DESCRIPTION = 1301;
    static constexpr int IDC_CREATED_BY = 1306;
    static constexpr size_t k_MaxDescriptionLength = 243;

    explicit CParameterExportInfoDlg(CWnd* parent = nullptr);
    ~CParameterExportInfoDlg() override;

    void SetValues(const std::string& createdBy, const std::string& description, BOOL descriptionEditable);
    // The description with each line feed made a space (a carriage return before it stays).
    void GetValues(std::string* pCreatedBy, std::string* pDescription) const;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    void OnDescriptionChange();
    // Shows the hint and cuts the description when it is too long; true when it was.
    bool LimitDescription();
    static const MessageEntry<CParameterExportInfoDlg> messageMap[];

    std::string m_description;
    std::string m_createdBy;
    BOOL m_descriptionEditable = TRUE;
    bool m_initialised = false;
};
