/* The public header as a C host includes it, compiled with every warning an error. */
#include "ZunaPCmd.h"

int zuna_header_check_c(void);
int zuna_header_check_c(void)
{
    BOOL (ZUNAPCMD_CALL *open)(HANDLE, HANDLE*, DWORD*) = VCM_GetDeviceCommunicationHandle;
    return open != 0 && ZUNAPCMD_MODE_POSITION < 0;
}
