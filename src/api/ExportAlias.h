#pragma once
// The decorated name of an exported function in the 32-bit build: _VCM_Name@Bytes, the same
// address under a second name. Put ZUNA_EXPORT_ALIAS(VCM_Name); beside each export's
// definition; the bytes come from the list generated from the public header, so a name that is
// not in the header does not compile. The alias is linked with '$' for '@' (see
// cmake/Exports.cmake); the 64-bit build has no aliases.

#include "ExportBytes.h"

#if defined(__i386__)
#define ZUNA_DECORATED_NAME(name) "\"_" #name "$" ZUNA_EXPORT_BYTES_##name "\""
#define ZUNA_EXPORT_ALIAS(name)                                                                    \
    asm(".globl " ZUNA_DECORATED_NAME(name) "\n"                                                   \
        ".type " ZUNA_DECORATED_NAME(name) ", @function\n"                                         \
        ".set " ZUNA_DECORATED_NAME(name) ", " #name "\n")
#else
#define ZUNA_EXPORT_ALIAS(name) static_assert(sizeof(ZUNA_EXPORT_BYTES_##name) > 1, #name)
#endif
