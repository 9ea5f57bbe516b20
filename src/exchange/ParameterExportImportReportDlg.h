#pragma once
// The modal dialog "Report" after a failed run: what the report holds (two lines in blue), where
// it would be saved (the path shortened to the field's width, the full path as tooltip), a check
// box to save it on OK, a save-file dialog to choose the path, and "Show Report" to view it.

#include <string>

#include "dialogs/MappedDialog.h"
#include "platform/ui/ToolTipCtrl.h"

class CParameterExportImportReportHandling;

class CParameterExportImportReportDlg : public CMappedDialog<CParameterExportImportReportDlg>
{
public:
    static constexpr UINT IDD = 1050;
    static constexpr int IDC_FIRST_LINE = 1060;
    static constexpr int IDC_SECOND_LINE = 1064;
    static constexpr int IDC_PATH = 1249;
    static constexpr int IDC_SHOW_REPORT = 1300;
    static constexpr int IDC_SAVE_REPORT = 1304;
    static constexpr int IDC_CHOOSE_PATH = 1305;
    static constexpr COLORREF k_ContentLineColour = RGB(0, 0, 255);

    explicit CParameterExportImportReportDlg(CWnd* parent = nullptr);
    ~CParameterExportImportReportDlg() override;

    void SetReportHandling(CParameterExportImportReportHandling* pReport) { m_pReportHandling = pReport; }
    void SetContent(const std::string& title, const std::string& firstLine, const std::string& secondLine,
                    const std::string& path, BOOL saveReportFile);
    void SetHtmlForm(BOOL htmlForm) { m_htmlForm = htmlForm; }
    const std::string& GetPath() const { return m_path; }
    BOOL GetSaveReportFile() const { return m_saveReportFile; }

    BOOL OnInitDialog() override;

    // The colour a control's text is drawn in: blue for the two content lines, else none (-1).
    static LONG TextColourOf(int id);
    LONG GetTextColour(const CWnd& control) const override
    {
        return TextColourOf(static_cast<int>(control.GetDlgCtrlID()));
    }
    const CToolTipCtrl& GetToolTip() const { return m_toolTip; }

    // The path as a field of that width shows it: folders after the first separator are left out
    // (each leaving "/..." or "\..." by the separator found there) until the text fits in 1.1
    // times the width; paths without a separator are not shown. The text is measured by the
    // metric.
    template <class Measure>
    static std::string ShortenPath(const std::string& path, LONG clientWidth, Measure measure);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
    void OnOK() override;

private:
    void OnSaveReportClicked();
    void OnChoosePath();
    void OnShowReport();
    void ShowPath();
    static const MessageEntry<CParameterExportImportReportDlg> messageMap[];

    int m_saveReportFile = TRUE;
    CParameterExportImportReportHandling* m_pReportHandling = nullptr;
    std::string m_path;
    std::string m_title;
    std::string m_firstLine;
    std::string m_secondLine;
    BOOL m_htmlForm = FALSE;
    CToolTipCtrl m_toolTip;
};

template <class Measure>
std::string CParameterExportImportReportDlg::ShortenPath(const std::string& path, LONG clientWidth, Measure measure)
{
    const size_t anchor = path.find_first_of("\\/");
    if (path.empty() || anchor == std::string::npos)
        return {};
    const LONG limit = static_cast<LONG>(1.1 * static_cast<double>(clientWidth));
    std::string text = path;
    LONG width = measure(text);
    size_t removed = 0;
    while (width > limit)
    {
        const size_t next = text.find_first_of("\\/", anchor + 1);
        if (next == std::string::npos)
            break;
        text.erase(anchor + 1, next - anchor);
        ++removed;
        width = measure(text);
    }
    if (removed == 0)
        return text;
    const std::string gap = std::string(1, path[anchor]) + "...";
    text.insert(anchor, gap);
    for (size_t inserted = 1; inserted < removed && width + 16 < limit; ++inserted)
    {
        width = measure(text);
        text.insert(anchor, gap);
    }
    return text;
}
