#pragma once
// The facade behind the communication exports: communications, gateways, their settings and
// names, the name selections, library information, CAN frames and NMT services. Each operation
// bears its export's name without "VCM_" and takes the export's arguments.
//
// The facade holds no model of its own: every operation that needs the communication model
// takes a share of it for the whole call (api/ModelFacade.h).
//
// Locks: the opening, closing and gateway settings operations hold the facade lock for the
// whole call; the settings of a communication, the name queries, the selections, the handle
// queries and the CAN and NMT operations take none and rely on the layers' own locks.

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

#include "core/CommandFrame.h"
#include "api/ExportSupport.h"
#include "api/ModelFacade.h"
#include "platform/Types.h"

class CCommunicationModelComm;
class CErrorInfo;
class CLayerParameterStack;

class CWinCommunication : public CModelFacade<CCommunicationModelComm>
{
public:
    CWinCommunication();

    // ---- Opening, closing and settings
    HANDLE OpenCommunication(const char* pProtocolStackName, const char* pInterfaceName,
                             const char* pPortName, DWORD* pErrorCode);
    HANDLE OpenCommunicationDlg(DWORD* pErrorCode);
    BOOL SetProtocolStackSettings(HANDLE hCommunication, DWORD baudrate, DWORD timeout,
                                  DWORD* pErrorCode);
    BOOL GetProtocolStackSettings(HANDLE hCommunication, DWORD* pBaudrate, DWORD* pTimeout,
                                  DWORD* pErrorCode);
    BOOL CloseCommunication(HANDLE hCommunication, DWORD* pErrorCode);
    BOOL CloseAllCommunication(DWORD* pErrorCode);
    HANDLE OpenGateway(const char* pProtocolStackName, const char* pDeviceName,
                       HANDLE hCommunication, DWORD* pErrorCode);
    HANDLE OpenGatewayDlg(HANDLE hCommunication, DWORD* pErrorCode);
    BOOL SetGatewaySettings(HANDLE hGateway, BYTE nodeId, WORD remoteNetworkId, DWORD* pErrorCode);
    BOOL GetGatewaySettings(HANDLE hGateway, BYTE* pNodeId, WORD* pRemoteNetworkId,
                            DWORD* pErrorCode);
    BOOL CloseGateway(HANDLE hGateway, DWORD* pErrorCode);
    BOOL CloseAllGateways(HANDLE hCommunication, DWORD* pErrorCode);

    // ---- Names, selections and handles
    BOOL GetProtocolStackNameSelection(BOOL start, char* pName, WORD size, BOOL* pEnd,
                                       DWORD* pErrorCode);
    BOOL GetInterfaceNameSelection(const char* pProtocolStackName, BOOL start, char* pName,
                                   WORD size, BOOL* pEnd, DWORD* pErrorCode);
    BOOL GetPortNameSelection(const char* pProtocolStackName, const char* pInterfaceName,
                              BOOL start, char* pName, WORD size, BOOL* pEnd, DWORD* pErrorCode);
    BOOL GetBaudrateSelection(const char* pProtocolStackName, const char* pInterfaceName,
                              const char* pPortName, BOOL start, DWORD* pBaudrate, BOOL* pEnd,
                              DWORD* pErrorCode);
    BOOL GetGatewayProtocolStackNameSelection(BOOL start, char* pName, WORD size, BOOL* pEnd,
                                              DWORD* pErrorCode);
    BOOL GetGatewayNameSelection(const char* pProtocolStackName, BOOL start, char* pName,
                                 WORD size, BOOL* pEnd, DWORD* pErrorCode);
    BOOL GetCommunicationHandle(const char* pProtocolStackName, const char* pInterfaceName,
                                const char* pPortName, HANDLE* pHandle, DWORD* pErrorCode);
    BOOL GetGatewayHandle(const char* pProtocolStackName, const char* pDeviceName, BYTE nodeId,
                          HANDLE* pHandle, DWORD* pErrorCode);
    // Also behind VCM_GetGatewayProtocolStackName.
    BOOL GetProtocolStackName(HANDLE hCommunication, char* pName, WORD size, DWORD* pErrorCode);
    BOOL GetInterfaceName(HANDLE hCommunication, char* pName, WORD size, DWORD* pErrorCode);
    BOOL GetPortName(HANDLE hCommunication, char* pName, WORD size, DWORD* pErrorCode);
    BOOL GetGatewayName(HANDLE hGateway, char* pName, WORD size, DWORD* pErrorCode);

    // ---- Library information
    BOOL GetDriverInfo(char* pLibraryName, WORD nameSize, char* pLibraryVersion, WORD versionSize,
                       DWORD* pErrorCode);
    BOOL GetDriverErrorInfo(DWORD errorCode, char* pErrorInfo, WORD size);

    // ---- CAN frames and NMT services. An argument that would become another frame is refused
    // (0x1000000C) before anything is sent: a COB-ID beyond the 11 bits of a standard frame, more
    // than 8 data bytes (at least one to send), a command specifier beyond a byte, a node id
    // beyond 127.
    BOOL SendCANFrame(HANDLE hCommunication, WORD cobId, WORD length, const void* pData,
                      DWORD* pErrorCode);
    BOOL RequestCANFrame(HANDLE hCommunication, WORD cobId, WORD length, void* pData,
                         DWORD* pErrorCode);
    BOOL ReadCANFrame(HANDLE hCommunication, WORD cobId, WORD length, void* pData, DWORD timeout,
                      DWORD* pErrorCode);
    BOOL SendNMTService(HANDLE hCommunication, WORD commandSpecifier, DWORD* pErrorCode);
    BOOL SendNMTServiceEx(HANDLE hCommunication, WORD nodeId, WORD commandSpecifier,
                          DWORD* pErrorCode);

    // ---- The model; GetModel (for the search) and CurrentModel are the base's
    BOOL EnsureCommunicationModel() { return EnsureModel(); }
    void ReleaseCommunicationModel() { ReleaseModel(); }

private:
    // An open under the facade lock on the model, made when there is none (0x10000001 when none
    // can be): open(Model&, HANDLE*, CErrorInfo*) writes its code whatever the result, and a
    // failed open releases the model when none of its handles is left.
    template <class Open>
    HANDLE OpenAndRelease(DWORD* pErrorCode, Open&& open);
    // The device-command frame of a CANopen stack command on the communication model: without a
    // model FALSE and the code untouched; the frame refuses bad arguments before anything is
    // sent (core/CommandFrame.h). The layer parameters, when given, replace the command's own
    // for the execution.
    BOOL ExecuteCanOpenCommand(DWORD commandId, HANDLE hCommunication, DWORD* pErrorCode,
                               std::initializer_list<SCommandArgument> arguments,
                               const CLayerParameterStack* pLayerParameters = nullptr);
    // A close's result; the drives and PLCs that rested on what it closed are closed too (the
    // device facade's CloseDevicesCutOff).
    static BOOL CutOffDevicesAfter(BOOL closed);
    // A new gateway's time-out becomes 500 ms; the errors of this step go to the error info.
    void SetGatewayTimeout(CCommunicationModelComm& model, HANDLE hGateway, CErrorInfo* pErrorInfo);

    CNameSelection m_protocolStackNames;
    CNameSelection m_interfaceNames;
    CNameSelection m_portNames;
    CNumberSelection m_baudrates;
    CNameSelection m_gatewayProtocolStackNames;
    CNameSelection m_gatewayNames;
};
