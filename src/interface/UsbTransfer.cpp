/*
 * Checks a USB transfer's preconditions before any data moves and turns the first failure into one
 * recorded error code.
 */
#include "interface/UsbTransfer.h"

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"

void RaiseGatewayError(CGateway& gateway, DWORD code, CErrorInfo* pErrorInfo)
{
    // Without an error handler the code goes straight into the caller's record; with neither, it
    // is dropped.
    if (CErrorHandling* pErrorHandling = gateway.GetErrorHandling())
        pErrorHandling->SetError(code, pErrorInfo);
    else if (pErrorInfo)
        pErrorInfo->SetErrorCode(code);
}

BOOL BeginTransfer(CGateway& gateway, BOOL driverLoaded, bool portOpen, const void* pData,
                   DWORD size, DWORD* pDone, CErrorInfo* pErrorInfo)
{
    if (pErrorInfo)
        pErrorInfo->Reset();
    if (pDone)
        *pDone = 0;
    DWORD code = 0;
    // The first failure wins: a missing driver with size 0 reports the driver, not the null
    // pointer.
    if (!driverLoaded)
        code = k_Error_DriverLibraryNotLoaded;
    else if (!portOpen)
        code = k_Error_PortNotOpen;
    else if (!pData || size == 0 || !pDone)
        code = k_Error_NullPointer;
    if (code == 0)
        return TRUE;
    RaiseGatewayError(gateway, code, pErrorInfo);
    return FALSE;
}
