/*
 * Gives the serial gateways their common defaults and entry checks. TakesCommand guards the table
 * lookup of a command, BeginLine the manager, handle and error record of an exchange.
 */
#include "protocol/GatewaySerialToI.h"

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"

IMPLEMENT_DYNAMIC(CGatewaySerialToI, CGatewayPStoI)

BOOL CGatewaySerialToI::ReadInterfaceData(CLayerManagerBase*, HANDLE, HANDLE, BYTE*, DWORD,
                                          DWORD*, CErrorInfo*)
{
    // *pBytesRead stays unwritten, so a caller must go by the return value.
    return FALSE;
}

BOOL CGatewaySerialToI::WriteInterfaceData(CLayerManagerBase*, HANDLE, HANDLE, const BYTE*,
                                           DWORD, DWORD*, CErrorInfo*)
{
    return FALSE;
}

BOOL CGatewaySerialToI::ProcessAbortProtocol(CCommandRoot* pCommand, CLayerManagerBase*, HANDLE,
                                             HANDLE)
{
    if (!pCommand)
        return FALSE;
    // Nothing goes out on the line: the abort releases the lock and reports success with an empty
    // error record.
    Unlock();
    CErrorInfo none;
    pCommand->SetStatus(TRUE, &none);
    return TRUE;
}

BOOL CGatewaySerialToI::TakesCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                     HANDLE hLowerHandle, HANDLE hTransaction)
{
    // The qualified call avoids re-entering the override that led here. TRUE also means a non-null
    // command, which ProcessCommandOf relies on when it reads the id.
    return CGateway::ProcessCommand(pCommand, pLowerManager, hLowerHandle, hTransaction) &&
           CheckLayers(pCommand, pLowerManager) && pCommand;
}

DWORD CGatewaySerialToI::CommandTimeout(const CCommandRoot* pCommand)
{
    const LONG timeout = pCommand->GetTimeout();
    // Without the clamp a time-out of -1 would turn into 4294967295.
    return timeout < 0 ? 0 : static_cast<DWORD>(timeout);
}

BOOL CGatewaySerialToI::BeginLine(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                  CErrorInfo* pErrorInfo)
{
    if (!pLowerManager || !hLowerHandle)
    {
        // Without an error handling the record stays as it was, and FALSE alone tells of the
        // failure.
        if (CErrorHandling* pHandling = GetErrorHandling())
            pHandling->SetError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    if (pErrorInfo)
        pErrorInfo->Reset();
    return TRUE;
}
