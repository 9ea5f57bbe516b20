#pragma once
// What the dialog managers keep of their open dialogs: the time-out the user last confirmed, as
// typed, and how a port takes it.

#include <algorithm>
#include <cstdint>

#include "platform/Types.h"

class COpenDialogTimeout
{
public:
    // The time-out of the last confirmed open dialog, as typed.
    ULONGLONG GetTimeout() const { return m_timeout; }

protected:
    // The time-out as the port takes it: one too large for 32 bits is the largest it takes.
    DWORD AppliedTimeout() const { return static_cast<DWORD>(std::min<ULONGLONG>(m_timeout, UINT32_MAX)); }

    ULONGLONG m_timeout = 0;
};
