/*
 * Carries serial bytes through the interface layer: the input goes into parameter 0 of a command,
 * the manager executes it, and return parameter 0 holds the outcome. Both transfers reset the
 * command's status before the execution and copy its error record out after it. The value returned
 * is that of the execution alone, so a caller must compare the byte count itself.
 */
#include "protocol/SerialInterfaceCommands.h"

#include <algorithm>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"

BOOL ReadInterfaceBytes(CCommandRoot* pReadCommand, CLayerManagerBase* pInterfaceManager,
                        HANDLE hInterfaceHandle, HANDLE hTransaction, BYTE* pBuffer, DWORD count,
                        DWORD* pBytesRead, CErrorInfo* pErrorInfo)
{
    if (pBytesRead)
        *pBytesRead = 0;
    if (!pReadCommand || !pInterfaceManager)
        return FALSE;
    pReadCommand->ResetStatus();
    pReadCommand->SetParameterData(0, &count, sizeof(count));
    const BOOL result =
        pInterfaceManager->ExecuteCommand(pReadCommand, hInterfaceHandle, hTransaction);
    // Never more than the caller's buffer holds, whatever the interface returned.
    const DWORD copied = std::min(pReadCommand->GetReturnParameterLength(0), count);
    // The execution result is not tested here, so bytes that came with a failed read still reach
    // the caller. With count 8 and 3 bytes returned, 3 are copied.
    if (copied != 0 && pBuffer)
        pReadCommand->GetReturnParameterData(0, pBuffer, copied);
    // Without a buffer nothing was delivered, so 0 is reported whatever the interface returned.
    if (pBytesRead)
        *pBytesRead = pBuffer ? copied : 0;
    if (pErrorInfo)
        pReadCommand->GetErrorInfo(pErrorInfo);
    return result;
}

BOOL WriteInterfaceBytes(CCommandRoot* pWriteCommand, CLayerManagerBase* pInterfaceManager,
                         HANDLE hInterfaceHandle, HANDLE hTransaction, const BYTE* pData,
                         DWORD size, DWORD* pBytesWritten, CErrorInfo* pErrorInfo)
{
    if (pBytesWritten)
        *pBytesWritten = 0;
    if (!pWriteCommand || !pInterfaceManager)
        return FALSE;
    pWriteCommand->ResetStatus();
    pWriteCommand->SetParameterData(0, pData, size);
    const BOOL result =
        pInterfaceManager->ExecuteCommand(pWriteCommand, hInterfaceHandle, hTransaction);
    DWORD written = 0;
    pWriteCommand->GetReturnParameterData(0, &written, sizeof(written));
    if (pBytesWritten)
        *pBytesWritten = written;
    if (pErrorInfo)
        pWriteCommand->GetErrorInfo(pErrorInfo);
    return result;
}

void ResetInterfacePort(CLayerManagerBase* pInterfaceManager, HANDLE hInterfaceHandle)
{
    // The cast gives null for a null pointer or a manager of another type; the reset is then
    // skipped.
    if (auto* pManager = dynamic_cast<CInterfaceManagerBase*>(pInterfaceManager))
        pManager->ResetPort(hInterfaceHandle, nullptr);
}
