#pragma once
// The facade behind the drive, PLC, recorder, program download, parameter and device-command
// exports. Like the communication facade it holds no model of its own: each call that needs the
// device model takes a share of it for the call's duration.
//
// A device-command export is one call of ExecuteDeviceCommand with its command class, its
// command id and its arguments in their order:
//
//   BOOL VCM_GetMotorType(HANDLE hDevice, WORD* pMotorType, DWORD* pErrorCode)
//   {
//       return WinDevices().ExecuteDeviceCommand<CCommand_VCS_Drive2>(0x200033, hDevice, pErrorCode,
//                                                                     {Out(pMotorType)});
//   }
//
// Without a device model such a call fails and leaves the code untouched; otherwise it writes
// the command's code and fills its out arguments even after a failure (api/CommandFrame.h).

#include <initializer_list>
#include <memory>
#include <mutex>

#include "api/CommandFrame.h"
#include "api/ExportSupport.h"
#include "api/ModelShare.h"
#include "platform/CriticalSection.h"
#include "platform/Types.h"

class CCommunicationModelDevice;

class CWinDevices
{
public:
    CWinDevices() = default;
    CWinDevices(const CWinDevices&) = delete;
    CWinDevices& operator=(const CWinDevices&) = delete;

    // The communication or gateway beneath a drive or PLC (also behind
    // VCM_GetDeviceGatewayHandle).
    BOOL GetDeviceCommunicationHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode);
    // Closes every drive and every PLC (behind VCM_CloseAllDrives and VCM_CloseAllPlc); on
    // success the code is not written and the model goes when nothing is left open.
    BOOL CloseAllDrives(DWORD* pErrorCode);

    // The device-command frame: builds the command of the id, runs it on the handle through the
    // device model and hands its results back.
    template <class Command>
    BOOL ExecuteDeviceCommand(DWORD commandId, HANDLE hDevice, DWORD* pErrorCode,
                              std::initializer_list<SCommandArgument> arguments);

    // ---- The model
    // As the communication facade's: FALSE when a model is held already or none can be made.
    BOOL EnsureDeviceModel();
    // Lets the application delete the recorder manager and then the device model.
    void ReleaseDeviceModel();
    // The model, ensured first; null when none can be made.
    std::shared_ptr<CCommunicationModelDevice> GetModel();
    std::shared_ptr<CCommunicationModelDevice> CurrentModel() const;
    // The release rule: the model goes when it is still the facade's and holds no handle.
    void ReleaseIfAllHandlesFree(const std::shared_ptr<CCommunicationModelDevice>& model);

private:
    BOOL Execute(CCommunicationModelDevice& model, CCommandRoot& command, HANDLE hDevice);

    CCriticalSection m_lock; // the facade lock
    CModelShare<CCommunicationModelDevice> m_model;
};

template <class Command>
BOOL CWinDevices::ExecuteDeviceCommand(DWORD commandId, HANDLE hDevice, DWORD* pErrorCode,
                                       std::initializer_list<SCommandArgument> arguments)
{
    const std::shared_ptr<CCommunicationModelDevice> model = CurrentModel();
    if (!model)
        return FALSE;
    Command command(commandId);
    return RunCommandFrame(
        command, arguments, [&](CCommandRoot& c) { return Execute(*model, c, hDevice); }, pErrorCode);
}
