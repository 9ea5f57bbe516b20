#include "device/DeviceCommandCalls.h"

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"

BOOL DCS_AbortSegmentedTransfer(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                                HANDLE hDeviceHandle, HANDLE hTransaction, WORD nodeId,
                                WORD index, BYTE subIndex, DWORD abortCode,
                                CErrorInfo* pErrorInfo)
{
    if (!pCommand || !pDeviceManager)
        return FALSE;
    pCommand->ResetStatus();
    pCommand->SetParameterData(0, &nodeId, sizeof(nodeId));
    pCommand->SetParameterData(1, &index, sizeof(index));
    pCommand->SetParameterData(2, &subIndex, sizeof(subIndex));
    pCommand->SetParameterData(3, &abortCode, sizeof(abortCode));
    const BOOL result = pDeviceManager->ExecuteCommand(pCommand, hDeviceHandle, hTransaction);
    if (pErrorInfo)
        pCommand->GetErrorInfo(pErrorInfo);
    return result;
}

BOOL DCS_RequestCANFrame(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                         HANDLE hDeviceHandle, HANDLE hTransaction, WORD cobId, WORD length,
                         void* pData, CErrorInfo* pErrorInfo)
{
    if (!pCommand || !pDeviceManager)
        return FALSE;
    pCommand->ResetStatus();
    pCommand->SetParameterData(0, &cobId, sizeof(cobId));
    pCommand->SetParameterData(1, &length, sizeof(length));
    const BOOL result = pDeviceManager->ExecuteCommand(pCommand, hDeviceHandle, hTransaction);
    if (pData && length > 0)
        pCommand->GetReturnParameterData(1, pData, length);
    if (pErrorInfo)
        pCommand->GetErrorInfo(pErrorInfo);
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
