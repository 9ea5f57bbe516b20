#pragma once
// The view of an HTML page inside a dialog: the page goes to the screen as it is (the display
// module draws it in FLTK's HTML view); loading is done at once, so the page is always in its
// complete state.

#include <string>

#include "platform/ui/Controls.h"

constexpr LONG READYSTATE_UNINITIALIZED = 0;
constexpr LONG READYSTATE_COMPLETE = 4;

class CWebBrowserCtrl : public CHtmlView
{
public:
    CWebBrowserCtrl();
    ~CWebBrowserCtrl() override;

    // A child of the parent with the parent's text and id and an empty rectangle; FALSE without
    // a parent window.
    BOOL Create(CWnd* parent);
    // Replaces the page by a blank one, then writes the text into it; FALSE when the view or its
    // parent is gone.
    BOOL SetHtmlText(const std::string& text);
    const std::string& GetHtmlText() const { return m_html; }
    // 0 when the state is reached, -1 after the time-out (0: none), -2 when the parent is gone.
    int WaitForReadyState(LONG readyState, DWORD timeoutMs);

private:
    CWnd* m_pParent = nullptr;
    std::string m_html;
};
