#pragma once
// The icon that the library's own message boxes show when the caller names none.

#include "platform/MessageService.h"
#include "platform/Types.h"

// The type with icon added when it names no icon and its buttons are one of the sets that ask
// or tell (OK, OK-Cancel, Yes-No-Cancel, Yes-No); any other type as it is.
inline UINT WithDefaultIcon(UINT type, UINT icon)
{
    const UINT buttons = type & MB_TYPEMASK;
    if ((type & MB_ICONMASK) == 0 &&
        (buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL || buttons == MB_YESNO))
        type |= icon;
    return type;
}
