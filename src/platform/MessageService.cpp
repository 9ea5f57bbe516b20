#include "platform/MessageService.h"

#include "ZunaPCmdVersion.h"
#include "platform/ProcessHook.h"
#include "platform/ui/UiBackend.h"

namespace
{
TProcessHook<MessageBoxHandler>& Handler()
{
    static TProcessHook<MessageBoxHandler> handler;
    return handler;
}
} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return Handler().Replace(std::move(handler)); }

int DefaultMessageBoxAnswer(UINT type)
{
    static const int buttons[6][3] = {
        {IDOK, 0, 0},                  // MB_OK
        {IDOK, IDCANCEL, 0},           // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, 0},              // MB_YESNO
        {IDRETRY, IDCANCEL, 0},        // MB_RETRYCANCEL
    };
    const UINT set = type & MB_TYPEMASK;
    if (set > MB_RETRYCANCEL)
        return IDOK;
    const UINT index = (type & MB_DEFMASK) >> 8;
    // A default button that the box does not have falls back to the first one.
    if (index < 3 && buttons[set][index] != 0)
        return buttons[set][index];
    return buttons[set][0];
}

int UnattendedMessageBoxAnswer(UINT type)
{
    // The declining button of each button set; OK alone informs and is confirmed.
    static const int declined[6] = {IDOK, IDCANCEL, IDABORT, IDCANCEL, IDNO, IDCANCEL};
    const UINT set = type & MB_TYPEMASK;
    if (set > MB_RETRYCANCEL)
        return IDOK;
    if ((type & MB_DEFMASK) != MB_DEFBUTTON1)
    {
        // A named default that the box does not have is no choice of its author's.
        const int named = DefaultMessageBoxAnswer(type);
        if (named != DefaultMessageBoxAnswer(type & ~MB_DEFMASK))
            return named;
    }
    return declined[set];
}

int MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    return MessageBox(nullptr, text, caption, type, MessageBoxButtonTexts());
}

int MessageBox(HANDLE owner, const std::string& text, const std::string& caption, UINT type,
               const MessageBoxButtonTexts& buttons)
{
    const std::shared_ptr<const MessageBoxHandler> handler = Handler().Current();
    if (handler)
        return (*handler)(text, caption, type);
    return CurrentUiBackend()->OwnedMessageBox(static_cast<HWND>(owner), text, caption, type, buttons);
}

const std::string& ApplicationTitle()
{
    static const std::string title = ZUNA_LIBRARY_NAME;
    return title;
}

int AppMessageBox(const std::string& text, UINT type)
{
    return MessageBox(text, ApplicationTitle(), type);
}
