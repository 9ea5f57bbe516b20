#pragma once
// The resizable window "Content of <file>" that shows an HTML page from a file in a browser view,
// with "Exit" centred below it.

#include <string>

#include "exchange/WebBrowserCtrl.h"
#include "platform/ui/Dialog.h"

class CFile;

class CShowHtmlFileContentDlg : public CDialog
{
public:
    static constexpr UINT IDD = 1063;
    // The window's small icon, that of the text file window.
    static constexpr WORD k_Icon = 1078;

    explicit CShowHtmlFileContentDlg(CWnd* parent = nullptr);
    ~CShowHtmlFileContentDlg() override;

    // The name for the caption and the file shown (borrowed: kept open while the dialog runs).
    void SetFileContent(const std::string& fileName, CFile* pFile);
    // The window's size in pixels.
    void SetWindowSize(int width, int height);

    BOOL OnInitDialog() override;

    CWebBrowserCtrl& GetBrowser() { return m_browser; }

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    void OnSize(UINT type, int width, int height);
    void Layout(int width, int height);
    static const MessageEntry<CShowHtmlFileContentDlg> messageMap[];

    std::string m_content;
    CFile* m_pFile = nullptr;
    std::string m_fileName = "UnknownFile";
    CWebBrowserCtrl m_browser;
    int m_windowWidth = 750;
    int m_windowHeight = 500;
};
