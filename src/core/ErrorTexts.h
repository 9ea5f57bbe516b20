#pragma once
// The fixed English texts of the error codes. The texts reach the host unchanged.

#include <string>

#include "platform/Types.h"

// The text of one of the library's codes or of an abort code that a device returned. Code 0 gives
// an empty text and TRUE; a code no table holds gives "Unknown Error" and FALSE. A null target
// gives FALSE and nothing is written.
BOOL GetErrorText(DWORD code, std::string* pText);

// The text of a drive's or PLC's 16-bit fault code; only the low 16 bits of the code count.
// Same conventions as GetErrorText, except that 0 is unknown.
BOOL GetDeviceErrorText(DWORD code, std::string* pText);
