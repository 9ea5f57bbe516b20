/*
 * Builds a message box from text parts and a kind, shows it and returns the pressed button. Show
 * puts everything together when it is called: ComposeText joins the parts, while EffectiveCaption
 * and Style look up the kind in one shared table. The constructor accepts any number as a kind, so
 * both lookups have a fallback for one that is not in the table.
 */
#include "exchange/MessageDialog.h"

#include "platform/MessageService.h"
#include "platform/ui/Window.h"

namespace
{
// Per kind: the caption's word and the style without and with a question.
struct SKindRow
{
    LONG kind;
    const char* word;
    UINT plain;
    UINT withQuestion;
};

// A question turns the buttons of a two-style kind into Yes and No, so the caller of a warning
// gets IDOK without a question but IDYES with one. An error keeps its single OK, and the
// three-button kinds keep Yes, No and Cancel in both cases.
const SKindRow kinds[] = {
    {CMessageDialog::KIND_ERROR, "Error", MB_ICONERROR | MB_OK, MB_ICONERROR | MB_OK},
    {CMessageDialog::KIND_WARNING, "Warning", MB_ICONWARNING | MB_OKCANCEL, MB_ICONWARNING | MB_YESNO},
    {CMessageDialog::KIND_WARNING_THREE_BUTTONS, "Warning", MB_ICONWARNING | MB_YESNOCANCEL,
     MB_ICONWARNING | MB_YESNOCANCEL},
    {CMessageDialog::KIND_INFORMATION, "Information", MB_ICONINFORMATION | MB_OK, MB_ICONINFORMATION | MB_YESNO},
    {CMessageDialog::KIND_QUESTION, "Question", MB_ICONQUESTION | MB_OKCANCEL, MB_ICONQUESTION | MB_YESNO},
    {CMessageDialog::KIND_QUESTION_THREE_BUTTONS, "Question", MB_ICONQUESTION | MB_YESNOCANCEL,
     MB_ICONQUESTION | MB_YESNOCANCEL},
};

const SKindRow* FindKind(LONG kind)
{
    for (const SKindRow& row : kinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

void AppendPart(std::string& text, const std::string& part, const char* separator)
{
    if (part.empty())
        return;
    // Only a part that follows another gets a separator. With an empty message, the detail "X" and
    // the question "Y?" give "X", two line feeds and "Y?".
    if (!text.empty())
        text += separator;
    text += part;
}
} // namespace

CMessageDialog::CMessageDialog(LONG kind, std::string message, std::string detail, std::string additionalText,
                               std::string question, std::string caption)
    : m_kind(kind),
      m_caption(std::move(caption)),
      m_message(std::move(message)),
      m_detail(std::move(detail)),
      m_additionalText(std::move(additionalText)),
      m_question(std::move(question))
{
}

CMessageDialog::~CMessageDialog() = default;

std::string CMessageDialog::ComposeText() const
{
    std::string text = m_message;
    AppendPart(text, m_detail, "\n");
    AppendPart(text, m_additionalText, "\n\n");
    AppendPart(text, m_question, "\n\n");
    return text;
}

std::string CMessageDialog::EffectiveCaption() const
{
    if (!m_caption.empty())
        return m_caption;
    const SKindRow* row = FindKind(m_kind);
    // An unknown kind without a caption of its own leaves the caption empty.
    return row ? row->word : "";
}

UINT CMessageDialog::Style() const
{
    const SKindRow* row = FindKind(m_kind);
    // An unknown kind still gives a box that can be closed, with OK and no icon.
    if (!row)
        return MB_OK;
    return m_question.empty() ? row->plain : row->withQuestion;
}

HWND CMessageDialog::FindOwner()
{
    if (CWnd* foreground = CWnd::GetForegroundWindow())
        return foreground->GetSafeHwnd();
    CWnd* first = CWnd::GetFirstVisibleTopLevel();
    return first ? first->GetSafeHwnd() : nullptr;
}

int CMessageDialog::Show()
{
    // These four cover every button that the styles in the table can show; a style with another
    // button needs an entry here as well.
    MessageBoxButtonTexts buttons;
    buttons[IDOK] = "&OK";
    buttons[IDYES] = "&Yes";
    buttons[IDNO] = "&No";
    buttons[IDCANCEL] = "&Cancel";
    return MessageBox(FindOwner(), ComposeText(), EffectiveCaption(), Style(), buttons);
}

int CMessageDialog::ShowMessageDialog(LONG kind, const std::string& message, const std::string& detail,
                                      const std::string& additionalText, const std::string& question,
                                      const std::string& caption)
{
    CMessageDialog dialog(kind, message, detail, additionalText, question, caption);
    return dialog.Show();
}
