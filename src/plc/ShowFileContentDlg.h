#pragma once
// The resizable window "Content of <file>": the text of a memory file, read-only, with tab
// stops for columns; the text box grows with the window and "Exit" stays centred below it.

#include <string>

#include "platform/ui/DialogHelpProviders.h"

class CMemFile;

class CShowFileContentDlg : public CExtStandaloneResizableDialogHelpProvider
{
public:
    static constexpr UINT IDD = 1048;
    // The window's small icon.
    static constexpr WORD k_Icon = 1078;
    static constexpr int IDC_TEXT = 1080;

    explicit CShowFileContentDlg(CWnd* parent = nullptr);

    // The name for the caption and the file shown (borrowed: kept alive while the dialog runs).
    void SetFileContent(const std::string& fileName, CMemFile* pFile);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    std::unique_ptr<CWnd> CreateControl(const SControlTemplate& row) override;

private:
    std::string m_text;
    CMemFile* m_pFile = nullptr;
    std::string m_fileName = "UnknownFile";
};
