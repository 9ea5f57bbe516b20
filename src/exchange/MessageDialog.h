#pragma once
// The message box of parameter export and import: one text composed of up to four parts, icon
// and buttons chosen by a kind and by whether a question is asked, its buttons named "&OK",
// "&Yes", "&No" and "&Cancel", owned by the window the user works in. Modal in the calling thread;
// the answer is the pressed button (IDOK, IDCANCEL, IDYES, IDNO). The box goes through the
// library's message box, which a host's handler or the UI backend answers.

#include <string>

#include "platform/Types.h"
#include "platform/ui/Messages.h"

class CMessageDialog
{
public:
    enum EKind : LONG
    {
        KIND_ERROR = 0,
        KIND_WARNING = 1,
        KIND_WARNING_THREE_BUTTONS = 2,
        KIND_INFORMATION = 3,
        KIND_QUESTION = 4,
        KIND_QUESTION_THREE_BUTTONS = 5,
    };

    CMessageDialog(LONG kind, std::string message, std::string detail, std::string additionalText,
                   std::string question, std::string caption);
    virtual ~CMessageDialog();

    int Show();
    static int ShowMessageDialog(LONG kind, const std::string& message, const std::string& detail,
                                 const std::string& additionalText, const std::string& question,
                                 const std::string& caption);

    // The message, then the detail after one line feed, the additional text and the question each
    // after two; empty parts add nothing, and the first part given starts the text.
    std::string ComposeText() const;
    // The caption given, else the word of the kind.
    std::string EffectiveCaption() const;
    UINT Style() const;
    // The window the box stands over: the foreground window, else the first shown top-level
    // window; null for none.
    static HWND FindOwner();

private:
    LONG m_kind;
    std::string m_caption;
    std::string m_message;
    std::string m_detail;
    std::string m_additionalText;
    std::string m_question;
};
