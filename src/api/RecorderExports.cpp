// The data recorder exports: each reads the node id of the handle as the drive settings do and
// hands the handle with a stack of that node id to the recorder manager. Each holds its share
// of the device model, and so of the recorder manager in it, until it returns (the dialog's
// for its whole modal run): a close on another thread frees neither under it.

#include <string>

#include "ZunaPCmd.h"
#include "api/ExportAlias.h"
#include "api/CommunicationModelDevice.h"
#include "api/ExportSupport.h"
#include "api/WinDevices.h"
#include "api/ZunaPCmdApp.h"
#include "core/LayerParameter.h"
#include "recorder/DataRecorderManager.h"

namespace
{
// No device model (none made yet): FALSE with the code untouched; no model is created.
template <class Operation>
BOOL WithRecorder(HANDLE hDevice, DWORD* pErrorCode, Operation&& operation)
{
    BYTE nodeId = 0;
    const std::shared_ptr<CCommunicationModelDevice> model =
        WinDevices().GetRecorderShare(hDevice, &nodeId, pErrorCode);
    if (!model)
        return FALSE;
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    set.AddParameter("NodeId", &nodeId, sizeof(nodeId), 0);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    return operation(model->RecorderManager(), stack);
}

template <class Operation>
BOOL Recorder(HANDLE hDevice, DWORD* pErrorCode, Operation&& operation) noexcept
{
    return Guarded<BOOL>(pErrorCode, [&] { return WithRecorder(hDevice, pErrorCode, operation); });
}
} // namespace

using Stack = const CLayerParameterStack&;

ZUNA_EXPORT_ALIAS(VCM_SetRecorderParameter);
BOOL ZUNAPCMD_CALL VCM_SetRecorderParameter(HANDLE hDevice, WORD SamplingPeriod, WORD NbOfPrecedingSamples,
                                            DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return m.SetRecorderParameter(hDevice, s, SamplingPeriod, NbOfPrecedingSamples, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_GetRecorderParameter);
BOOL ZUNAPCMD_CALL VCM_GetRecorderParameter(HANDLE hDevice, WORD* pSamplingPeriod, WORD* pNbOfPrecedingSamples,
                                            DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return m.GetRecorderParameter(hDevice, s, pSamplingPeriod, pNbOfPrecedingSamples, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_EnableTrigger);
BOOL ZUNAPCMD_CALL VCM_EnableTrigger(HANDLE hDevice, BYTE TriggerType, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode,
                    [&](CDataRecorderManager& m, Stack s) { return m.EnableTrigger(hDevice, s, TriggerType, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_DisableAllTriggers);
BOOL ZUNAPCMD_CALL VCM_DisableAllTriggers(HANDLE hDevice, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode,
                    [&](CDataRecorderManager& m, Stack s) { return m.DisableAllTriggers(hDevice, s, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_ActivateChannel);
BOOL ZUNAPCMD_CALL VCM_ActivateChannel(HANDLE hDevice, BYTE ChannelNumber, WORD ObjectIndex, BYTE ObjectSubIndex,
                                       BYTE ObjectSize, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return m.ActivateChannel(hDevice, s, ChannelNumber, ObjectIndex, ObjectSubIndex, ObjectSize, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_DeactivateAllChannels);
BOOL ZUNAPCMD_CALL VCM_DeactivateAllChannels(HANDLE hDevice, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode,
                    [&](CDataRecorderManager& m, Stack s) { return m.DeactivateAllChannels(hDevice, s, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_StartRecorder);
BOOL ZUNAPCMD_CALL VCM_StartRecorder(HANDLE hDevice, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode,
                    [&](CDataRecorderManager& m, Stack s) { return m.StartRecorder(hDevice, s, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_StopRecorder);
BOOL ZUNAPCMD_CALL VCM_StopRecorder(HANDLE hDevice, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode,
                    [&](CDataRecorderManager& m, Stack s) { return m.StopRecorder(hDevice, s, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_ForceTrigger);
BOOL ZUNAPCMD_CALL VCM_ForceTrigger(HANDLE hDevice, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode,
                    [&](CDataRecorderManager& m, Stack s) { return m.ForceTrigger(hDevice, s, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_IsRecorderRunning);
BOOL ZUNAPCMD_CALL VCM_IsRecorderRunning(HANDLE hDevice, BOOL* pRunning, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return m.IsRecorderRunning(hDevice, s, pRunning, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_IsRecorderTriggered);
BOOL ZUNAPCMD_CALL VCM_IsRecorderTriggered(HANDLE hDevice, BOOL* pTriggered, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return m.IsRecorderTriggered(hDevice, s, pTriggered, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_ReadChannelVectorSize);
BOOL ZUNAPCMD_CALL VCM_ReadChannelVectorSize(HANDLE hDevice, DWORD* pVectorSize, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return m.ReadChannelVectorSize(hDevice, s, pVectorSize, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_ReadChannelDataVector);
BOOL ZUNAPCMD_CALL VCM_ReadChannelDataVector(HANDLE hDevice, BYTE ChannelNumber, BYTE* pDataVector, DWORD VectorSize,
                                             DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return m.ReadChannelDataVector(hDevice, s, ChannelNumber, pDataVector, VectorSize, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_ShowChannelDataDlg);
BOOL ZUNAPCMD_CALL VCM_ShowChannelDataDlg(HANDLE hDevice, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode,
                    [&](CDataRecorderManager& m, Stack s) { return m.ShowChannelDataDlg(hDevice, s, nullptr); });
}

ZUNA_EXPORT_ALIAS(VCM_ExportChannelDataToFile);
BOOL ZUNAPCMD_CALL VCM_ExportChannelDataToFile(HANDLE hDevice, const char* FileName, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return FileName && m.ExportChannelDataToFile(hDevice, s, FileName, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_ReadDataBuffer);
BOOL ZUNAPCMD_CALL VCM_ReadDataBuffer(HANDLE hDevice, BYTE* pDataBuffer, DWORD BufferSizeToRead,
                                      DWORD* pBufferSizeRead, WORD* pVectorStartOffset, WORD* pMaxNbOfSamples,
                                      WORD* pNbOfRecordedSamples, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return m.ReadDataBuffer(hDevice, s, pDataBuffer, BufferSizeToRead, pBufferSizeRead, pVectorStartOffset,
                                pMaxNbOfSamples, pNbOfRecordedSamples, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_ExtractChannelDataVector);
BOOL ZUNAPCMD_CALL VCM_ExtractChannelDataVector(HANDLE hDevice, BYTE ChannelNumber, BYTE* pDataBuffer,
                                                DWORD BufferSize, BYTE* pDataVector, DWORD VectorSize,
                                                WORD VectorStartOffset, WORD MaxNbOfSamples,
                                                WORD NbOfRecordedSamples, DWORD* pErrorCode)
{
    return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {
        return m.ExtractChannelDataVector(hDevice, s, ChannelNumber, pDataBuffer, BufferSize, pDataVector, VectorSize,
                                          VectorStartOffset, MaxNbOfSamples, NbOfRecordedSamples, pErrorCode);
    });
}
