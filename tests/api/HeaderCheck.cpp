// The public header as a C++ host includes it, compiled with every warning an error.
#include "ZunaPCmd.h"

int zuna_header_check_cpp();
int zuna_header_check_cpp()
{
    BOOL (ZUNAPCMD_CALL *query)(DWORD, char*, WORD) = VCM_GetErrorInfo;
    return query != nullptr && ZUNAPCMD_ERROR_BAD_PARAMETER == 0x1000000Cu;
}
