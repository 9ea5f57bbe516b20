/*
 * Splits what a search needs into two separate interfaces, one for devices and one for
 * communications. Calls report success as BOOL and hand results back through pointers. Selection
 * queries run from the general to the particular: the names picked at one level are the arguments
 * for the next, so a caller asks for stacks before interfaces, interfaces before ports and ports
 * before baud rates. Opening calls deliver a HANDLE, which the closing, naming and settings calls
 * then take.
 */
#pragma once
// What the communication searches ask of the device and communication models: the names they
// offer, the opening and closing of what a search tries, and the probe. The models above
// implement these (each operation as the model documents it); the searches hold them only
// through these interfaces, so that the dialogs need not know the models.

#include <string>

#include "core/CoreTypes.h"
#include "platform/Collections.h"
#include "platform/Types.h"

// Only pointers to these two classes appear below, so declaring them is enough and the header
// stays free of their definitions.
class CCommandRoot;
class CErrorInfo;

class ISearchDeviceModel
{
public:
    // Opens over a communication that the caller already has, given as hCommunication; the new
    // handle comes back through pHandle, apart from the BOOL.
    virtual BOOL OpenVirtualDevice(const std::string& virtualDeviceName, const std::string& deviceName,
                                   HANDLE hCommunication, HANDLE* pHandle, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL CloseVirtualDevice(HANDLE handle, HANDLE value, CErrorInfo* pErrorInfo) = 0;
    // There is no error information here, so the caller has nothing but the BOOL to go by.
    virtual BOOL IsCommunicationInUse(HANDLE hCommunication) = 0;

    virtual BOOL GetVirtualDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo) = 0;
    // Needs the virtual device name from the query above; the stack query below needs this one's
    // device name as well.
    virtual BOOL GetDeviceNameSelection(const std::string& virtualDeviceName, CStringArray* pNames,
                                        CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetProtocolStackNameSelection(const std::string& virtualDeviceName,
                                               const std::string& deviceName, CStringArray* pNames,
                                               CErrorInfo* pErrorInfo) = 0;

    virtual BOOL GetVirtualDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) = 0;
    // Takes no error information, unlike the calls around it: whatever the caller is to learn
    // beyond the BOOL has to come through the command object.
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction) = 0;
    // The value travels as raw bytes, so size must match what pData points to: a node id held in a
    // BYTE goes with size 1. The layer id says which layer the name belongs to.
    virtual BOOL SetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                              const void* pData, DWORD size, CErrorInfo* pErrorInfo) = 0;

protected:
    // Protected and not virtual: a search cannot delete the model through this interface, so
    // ownership stays with whoever made the model.
    ~ISearchDeviceModel() = default;
};

class ISearchCommunicationModel
{
public:
    virtual BOOL OpenProtocolStack(const std::string& protocolStackName,
                                   const std::string& interfaceName, const std::string& portName,
                                   HANDLE* pHandle, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL CloseProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo) = 0;
    // A gateway is opened over an existing communication, where OpenProtocolStack starts from an
    // interface and a port name.
    virtual BOOL OpenGateway(const std::string& protocolStackName, const std::string& deviceName,
                             HANDLE hCommunication, HANDLE* pHandle, CErrorInfo* pErrorInfo) = 0;
    // Wants both handles, so the caller must keep the communication handle as long as the gateway
    // is open, or ask for it with GetGatewayCommunicationHandle.
    virtual BOOL CloseGateway(HANDLE hGateway, HANDLE hCommunication, CErrorInfo* pErrorInfo) = 0;

    virtual BOOL GetHandle(const std::string& protocolStackName, const std::string& interfaceName,
                           const std::string& portName, HANDLE* pHandle, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetGatewayCommunicationHandle(HANDLE hGateway, HANDLE* pCommunication,
                                               CErrorInfo* pErrorInfo) = 0;
    // No port name is passed, so the answer cannot differ between two ports of the same interface.
    virtual BOOL GetDefaultPortSettings(const std::string& protocolStackName,
                                        const std::string& interfaceName, DWORD* pBaudrate,
                                        DWORD* pTimeout, CErrorInfo* pErrorInfo) = 0;

    // Same parameter types as the device model's query of this name, but the first string is a
    // gateway's protocol stack, not a virtual device. A class implementing both interfaces would
    // answer both with one function.
    virtual BOOL GetProtocolStackNameSelection(const std::string& gatewayProtocolStackName,
                                               const std::string& deviceName, CStringArray* pNames,
                                               CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetInterfaceNameSelection(const std::string& protocolStackName,
                                           CStringArray* pNames, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetPortNameSelection(const std::string& protocolStackName,
                                      const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo) = 0;
    // Depends on all three names above it and fills an array of numbers, not of strings.
    virtual BOOL GetBaudrateSelection(const std::string& protocolStackName,
                                      const std::string& interfaceName, const std::string& portName,
                                      CDWordArray* pBaudrates, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetGatewayProtocolStackNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetDeviceNameSelection(const std::string& gatewayProtocolStackName,
                                        CStringArray* pNames, CErrorInfo* pErrorInfo) = 0;

    virtual BOOL GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout,
                                          CErrorInfo* pErrorInfo) = 0;
    virtual BOOL SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                          BOOL onlyIfChanged, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL GetGatewayName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL SetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                              const void* pData, DWORD size, CErrorInfo* pErrorInfo) = 0;

    // The settings of the model's current communication.
    virtual BOOL GetCurrentProtocolStackSettings(DWORD* pBaudrate, DWORD* pTimeout,
                                                 CErrorInfo* pErrorInfo) = 0;

protected:
    // Not reachable from outside, as in the device interface: holders of this pointer borrow the
    // model.
    ~ISearchCommunicationModel() = default;
};
