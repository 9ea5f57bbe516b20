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
    return operation(model->RecorderManager(), ByteOnDeviceLayer("NodeId", nodeId));
}

template <class Operation>
BOOL Recorder(HANDLE hDevice, DWORD* pErrorCode, Operation&& operation) noexcept
{
    return Guarded<BOOL>(pErrorCode, [&] { return WithRecorder(hDevice, pErrorCode, operation); });
}
} // namespace

using Stack = const CLayerParameterStack&;

// One export per recorder method that takes the export's arguments as they are: those of the
// command table and these.
#define ZUNA_RECORDER_OPERATIONS(X) \
    X(ActivateChannel, \
      ((BYTE, ChannelNumber), (WORD, ObjectIndex), (BYTE, ObjectSubIndex), (BYTE, ObjectSize))) \
    X(ReadChannelDataVector, \
      ((BYTE, ChannelNumber), (BYTE*, pDataVector), (DWORD, VectorSize))) \
    X(ExtractChannelDataVector, \
      ((BYTE, ChannelNumber), (BYTE*, pDataBuffer), (DWORD, BufferSize), (BYTE*, pDataVector), \
       (DWORD, VectorSize), (WORD, VectorStartOffset), (WORD, MaxNbOfSamples), \
       (WORD, NbOfRecordedSamples)))

#define ZUNA_RECORDER_EXPORT(name, signature)                                                     \
    ZUNA_EXPORT_ALIAS(VCM_##name);                                                                 \
    BOOL ZUNAPCMD_CALL VCM_##name(HANDLE hDevice ZUNA_PARAMETERS(signature), DWORD* pErrorCode)   \
    {                                                                                              \
        return Recorder(hDevice, pErrorCode, [&](CDataRecorderManager& m, Stack s) {               \
            return m.name(hDevice, s ZUNA_ARGUMENTS(signature), pErrorCode);                       \
        });                                                                                        \
    }
#define ZUNA_RECORDER_COMMAND_EXPORT(name, id, signature, ...) ZUNA_RECORDER_EXPORT(name, signature)
ZUNA_RECORDER_COMMANDS(ZUNA_RECORDER_COMMAND_EXPORT)
ZUNA_RECORDER_OPERATIONS(ZUNA_RECORDER_EXPORT)
#undef ZUNA_RECORDER_COMMAND_EXPORT
#undef ZUNA_RECORDER_EXPORT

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
        if (!FileName)
            return Fail(pErrorCode, k_Error_NullPointer);
        return m.ExportChannelDataToFile(hDevice, s, FileName, pErrorCode);
    });
}
