/*
 * Runs device commands that the caller keeps, by listing the arguments as entries of index,
 * pointer and size for KeptCommand::Run, and looks up one-byte layer parameters. A lookup asks the
 * command first and the device handle second; the port number is the same search with a fixed
 * name. The command object carries the answer as well as the parameters, so an answer is read from
 * it right after the run.
 */
#include "device/DeviceCommandCalls.h"

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "device/KeptCommand.h"

BOOL DCS_AbortSegmentedTransfer(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                                HANDLE hDeviceHandle, HANDLE hTransaction, WORD nodeId,
                                WORD index, BYTE subIndex, DWORD abortCode,
                                CErrorInfo* pErrorInfo)
{
    // The entries point at this function's own by-value arguments, which live until Run has
    // returned.
    return KeptCommand::Run({pCommand, pDeviceManager, hDeviceHandle, hTransaction},
                            {{0, &nodeId, sizeof(nodeId)},
                             {1, &index, sizeof(index)},
                             {2, &subIndex, sizeof(subIndex)},
                             {3, &abortCode, sizeof(abortCode)}},
                            pErrorInfo);
}

BOOL DCS_RequestCANFrame(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                         HANDLE hDeviceHandle, HANDLE hTransaction, WORD cobId, WORD length,
                         void* pData, CErrorInfo* pErrorInfo)
{
    const KeptCommand::SRun run{pCommand, pDeviceManager, hDeviceHandle, hTransaction};
    // pCommand is used again after the run, so a missing command or manager has to end the call
    // here and not just inside Run.
    if (!KeptCommand::Ready(run))
        return FALSE;
    const BOOL result = KeptCommand::Run(
        run, {{0, &cobId, sizeof(cobId)}, {1, &length, sizeof(length)}}, pErrorInfo);
    if (pData && length > 0)
        pCommand->GetReturnParameterData(1, pData, length);
    return result;
}

BOOL GetDeviceLayerByteParameter(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                                 HANDLE hDeviceHandle, const char* name, BYTE* pValue,
                                 CErrorInfo* pErrorInfo)
{
    if (!pValue)
        return FALSE;
    if (pCommand &&
        pCommand->GetLayerParameter(DEVICE_COMMAND_SET_LAYER, name, pValue, 1, pErrorInfo))
        return TRUE;
    // Reached without a command too, so a device handle alone is enough to get a value.
    if (!pDeviceManager)
        return FALSE;
    return pDeviceManager->GetParameter(DEVICE_COMMAND_SET_LAYER, hDeviceHandle, name, pValue, 1,
                                        pErrorInfo);
}

BOOL GetPortNumberParameter(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                            HANDLE hDeviceHandle, BYTE* pPortNumber, CErrorInfo* pErrorInfo)
{
    return GetDeviceLayerByteParameter(pCommand, pDeviceManager, hDeviceHandle, "PortNumber",
                                       pPortNumber, pErrorInfo);
}
