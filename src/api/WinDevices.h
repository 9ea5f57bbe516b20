#pragma once
// The facade behind the drive, PLC, recorder, program download, parameter and device-command
// exports. Like the communication facade it holds no model of its own: each call that needs the
// device model takes a share of it for the call's duration (api/ModelFacade.h).
//
// Each device-command export has a method here, made from its row of the device-command table
// (api/DeviceCommandTable.h): one call of ExecuteDeviceCommand with the row's command class, id
// and arguments. Without a device model such a call fails and leaves the code untouched;
// otherwise it writes the command's code and fills its out arguments even after a failure
// (core/CommandFrame.h).
//
// Locks: the opening, closing and settings operations of drives and PLCs hold the facade lock
// for the whole call; the selections, handle and name queries, the searches and the device
// commands take none.

#include <initializer_list>
#include <memory>
#include <mutex>

#include "core/CommandFrame.h"
#include "api/DeviceCommandTable.h"
#include "api/ExportSupport.h"
#include "api/ModelFacade.h"
#include "core/ReusedCommand.h"
#include "platform/Types.h"

class CClock;

class CCommunicationModelComm;
class CFoundNames;
class CCommunicationModelDevice;
class CErrorInfo;

class CWinDevices : public CModelFacade<CCommunicationModelDevice>
{
public:
    CWinDevices();

    // ---- Drives and PLCs: "DRIVE 2" and "PLC 2"
    HANDLE OpenDrive(const char* pDeviceName, HANDLE hCommunication, DWORD* pErrorCode);
    HANDLE OpenPlc(const char* pDeviceName, HANDLE hCommunication, DWORD* pErrorCode);
    HANDLE OpenDriveDlg(HANDLE hCommunication, DWORD* pErrorCode);
    HANDLE OpenPlcDlg(HANDLE hCommunication, DWORD* pErrorCode);
    // The node id of the handle (also behind VCM_SetPlcSettings).
    BOOL SetDriveSettings(HANDLE hDevice, BYTE nodeId, DWORD* pErrorCode);
    // Writes *pNodeId whenever a model exists: 0 when nothing was read.
    BOOL GetDriveSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode);
    // Reads straight into *pNodeId, which keeps its value when nothing is read.
    BOOL GetPlcSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode);
    // The share of the recorder exports: the model as it is (never made), which holds the
    // recorder manager, with the node id of the handle read on that very model as
    // GetDriveSettings reads it. Null without a model (the code untouched) and after a failed
    // read (which wrote its code). The caller keeps the share for its whole call.
    std::shared_ptr<CCommunicationModelDevice> GetRecorderShare(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode);
    // Looks the communication beneath up first and closes only when that succeeds (also behind
    // VCM_ClosePlc); a successful close releases the model when nothing is left open.
    BOOL CloseDrive(HANDLE hDevice, DWORD* pErrorCode);
    // Closes every drive and every PLC (behind VCM_CloseAllDrives and VCM_CloseAllPlc); on
    // success the code is not written and the model goes when nothing is left open.
    BOOL CloseAllDrives(DWORD* pErrorCode);
    // After a communication or gateway closed: closes the drives and PLCs that rested on it, so
    // that their handles fail with 0x10000003 also once another communication gets its number.
    // The model stays, holding no handle, so that the device commands go on answering so; the
    // next close of drives releases it. Without a model nothing.
    void CloseDevicesCutOff();
    BOOL GetDriveDeviceNameSelection(BOOL start, char* pName, WORD size, BOOL* pEnd, DWORD* pErrorCode);
    BOOL GetPlcDeviceNameSelection(BOOL start, char* pName, WORD size, BOOL* pEnd, DWORD* pErrorCode);
    // The first argument is not read.
    BOOL GetDriveHandle(const char* pReservedName, const char* pDeviceName, BYTE nodeId, HANDLE* pHandle,
                        DWORD* pErrorCode);
    BOOL GetPlcHandle(const char* pReservedName, const char* pDeviceName, BYTE nodeId, HANDLE* pHandle,
                      DWORD* pErrorCode);
    // The communication or gateway beneath a drive or PLC (also behind
    // VCM_GetDeviceGatewayHandle).
    BOOL GetDeviceCommunicationHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode);
    BOOL GetDeviceName(HANDLE hDevice, char* pName, WORD size, DWORD* pErrorCode);
    // Any code's text: the library's, then the drives' and PLCs' fault texts. Needs no model.
    BOOL GetErrorInfo(DWORD errorCode, char* pErrorInfo, WORD size);

    // ---- Communication search
    BOOL FindCommunicationSettings(HANDLE* phDevice, char* pDeviceName, char* pProtocolStackName,
                                   char* pInterfaceName, char* pPortName, WORD sizeName,
                                   HANDLE* phCommunication, DWORD dialogMode, DWORD* pErrorCode);
    BOOL FindGatewayCommunicationSettings(HANDLE* phGateway, char* pGatewayProtocolStackName,
                                          char* pGatewayName, char* pProtocolStackName,
                                          char* pInterfaceName, char* pPortName, WORD sizeName,
                                          HANDLE* phCommunication, DWORD dialogMode, DWORD* pErrorCode);
    BOOL FindDriveCommunicationSettings(HANDLE* phDrive, HANDLE hCommunication, char* pDeviceName,
                                        WORD sizeName, DWORD dialogMode, DWORD* pErrorCode);
    BOOL FindPlcCommunicationSettings(HANDLE* phPlc, HANDLE hCommunication, char* pDeviceName,
                                      WORD sizeName, DWORD dialogMode, DWORD* pErrorCode);

    // ---- Device commands, one method per row of the table
#define ZUNA_DECLARE_DEVICE_COMMAND(name, commandClass, id, code, signature, ...)                  \
    BOOL name(HANDLE hDevice ZUNA_PARAMETERS(signature), DWORD* pErrorCode);
    ZUNA_DEVICE_COMMANDS(ZUNA_DECLARE_DEVICE_COMMAND)
#undef ZUNA_DECLARE_DEVICE_COMMAND

    // ---- Device commands made of several: each runs the single methods above
    // 0 disabled, 1 enabled, 2 quick stop; any other state sends nothing and writes no code.
    BOOL SetState(HANDLE hDevice, WORD state, DWORD* pErrorCode);
    // Reads the states one by one up to the first that holds; the state is written only when
    // every read succeeded.
    BOOL GetState(HANDLE hDevice, WORD* pState, DWORD* pErrorCode);
    // The command of the id, and on success what VCM_WaitForTargetReached judges the move or the
    // trajectory by: its mode and, of an absolute position move, its target.
    BOOL MoveToPosition(HANDLE hDevice, int32_t TargetPosition, BOOL Absolute, BOOL Immediately,
                        DWORD* pErrorCode);
    BOOL MoveWithVelocity(HANDLE hDevice, int32_t TargetVelocity, DWORD* pErrorCode);
    BOOL StartIpmTrajectory(HANDLE hDevice, DWORD* pErrorCode);
    // A handle opened (anew): no motion given through it yet.
    static void ForgetMotion(HANDLE hDevice);
    // Poll without pause until the drive reports it or timeout ms have passed; what the drive
    // shows ends them short of it (the header tells the codes): its state, the fault bit, a
    // halt, another operation mode, a stopped homing, an axis at rest away from its target, and
    // a closed handle.
    BOOL WaitForTargetReached(HANDLE hDevice, DWORD timeout, DWORD* pErrorCode);
    BOOL WaitForHomingAttained(HANDLE hDevice, DWORD timeout, DWORD* pErrorCode);
    // The clock these waits read their time from: a test's, or null for the system's.
    static void SetWaitClock(CClock* pClock);
    // Homes on the current position (method 35) with homePosition as its value, then returns to
    // the operation mode the drive was in. A drive that is not enabled fails with code 0.
    BOOL DefinePosition(HANDLE hDevice, LONG homePosition, DWORD* pErrorCode);

    // The device-command frame: builds the command of the id, runs it on the handle through the
    // device model and hands its results back.
    template <class Command>
    BOOL ExecuteDeviceCommand(DWORD commandId, HANDLE hDevice, DWORD* pErrorCode,
                              std::initializer_list<SCommandArgument> arguments,
                              ECodeCopy codeCopy = ECodeCopy::CodeLast);
    // The same frame on a command the caller built and keeps.
    BOOL RunDeviceCommand(CCommandRoot& command, HANDLE hDevice, DWORD* pErrorCode,
                          std::initializer_list<SCommandArgument> arguments);

    // ---- The model; GetModel, CurrentModel and the release rule are the base's
    BOOL EnsureDeviceModel() { return EnsureModel(); }
    // Lets the application delete the device model with its recorder manager.
    void ReleaseDeviceModel() { ReleaseModel(); }

private:
    BOOL Execute(CCommunicationModelDevice& model, CCommandRoot& command, HANDLE hDevice);
    // How many of the host's bytes "SetVariable" of the name copies at most: the variable's
    // width on the handle, found before the command (0 where it sends none, and without a model
    // or a name).
    DWORD LargestVariableWrite(HANDLE hDevice, const char* pName);
    HANDLE OpenVirtualDevice(const char* pVirtualDeviceName, const char* pDeviceName,
                             HANDLE hCommunication, DWORD* pErrorCode);
    // The two models a search runs over, shared for the call and handed to the search manager;
    // none with "Null Pointer" for names that are not all given, or with "Internal Error" when
    // a model is missing.
    struct SSearchModels
    {
        std::shared_ptr<CCommunicationModelDevice> pDevice;
        std::shared_ptr<CCommunicationModelComm> pCommunication;
    };
    SSearchModels BeginSearch(const CFoundNames& names, DWORD* pErrorCode);
    // The drive and PLC dialogs, offering the one device name.
    using OpenDlg = BOOL (CCommunicationModelDevice::*)(const std::string&, const CStringArray&,
                                                        HANDLE, HANDLE*, CErrorInfo*);
    HANDLE OpenVirtualDeviceDlg(OpenDlg openDlg, const char* pVirtualDeviceName,
                                const char* pDeviceName, HANDLE hCommunication, DWORD* pErrorCode);
    // The node id of the handle: into a byte that starts at 0 and is then written, or (not
    // zeroWhenUnread) straight into *pNodeId, which keeps its value when nothing is read.
    BOOL GetNodeId(HANDLE hDevice, BYTE* pNodeId, bool zeroWhenUnread, DWORD* pErrorCode);
    // The same on the model given, under the facade lock the caller holds.
    static BOOL ReadNodeId(CCommunicationModelDevice& model, HANDLE hDevice, BYTE* pNodeId, bool zeroWhenUnread,
                           DWORD* pErrorCode);
    BOOL GetVirtualDeviceHandle(const char* pVirtualDeviceName, const char* pDeviceName, BYTE nodeId,
                                HANDLE* pHandle, DWORD* pErrorCode);
    BOOL SelectDeviceName(CNameSelection& selection, const char* pVirtualDeviceName, BOOL start,
                          char* pName, WORD size, BOOL* pEnd, DWORD* pErrorCode);
    // The search of a drive or PLC beneath a communication or gateway.
    BOOL FindDeviceBeneath(const char* pVirtualDeviceName, HANDLE* phDevice, HANDLE hCommunication,
                           char* pDeviceName, WORD sizeName, DWORD dialogMode, DWORD* pErrorCode);

    CNameSelection m_driveDeviceNames;
    CNameSelection m_plcDeviceNames;
};

template <class Command>
BOOL CWinDevices::ExecuteDeviceCommand(DWORD commandId, HANDLE hDevice, DWORD* pErrorCode,
                                       std::initializer_list<SCommandArgument> arguments,
                                       ECodeCopy codeCopy)
{
    const std::shared_ptr<CCommunicationModelDevice> model = CurrentModel();
    if (!model)
        return FALSE;
    CReusedCommand<Command> command(commandId);
    return RunCommandFrame(
        command.Get(), arguments, [&](CCommandRoot& c) { return Execute(*model, c, hDevice); }, pErrorCode,
        codeCopy);
}
