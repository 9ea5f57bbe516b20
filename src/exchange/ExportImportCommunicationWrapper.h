#pragma once
// The one way by which parameter export and import reach the connected device: each request
// becomes one command of the virtual command set, run through the device model with the
// device handle and layer parameters of the run; names and settings of the handle come from
// the device model too. It also knows how each CANopen data type of an object entry moves as
// bytes.
//
// The wrapper has no lock: one worker uses it at a time, and the device model serialises the
// commands of a handle itself. The device model and the handle are borrowed; the entry point
// keeps them alive for the whole call.

#include <memory>
#include <string>

#include "platform/Types.h"

class CCommandRoot;
class CLayerParameterStack;
class CObjectEntry;
class CVirtualDeviceCommunicationModel;

// The interface of the device access; every operation of the base answers FALSE.
class CExportImportCommunicationWrapperBase
{
public:
    CExportImportCommunicationWrapperBase() = default;
    virtual ~CExportImportCommunicationWrapperBase() = default;
    CExportImportCommunicationWrapperBase(const CExportImportCommunicationWrapperBase&) = delete;
    CExportImportCommunicationWrapperBase& operator=(const CExportImportCommunicationWrapperBase&) = delete;

    // TRUE only for a name that is not empty; nothing fills it, so the parameter device always
    // describes itself.
    BOOL GetName(std::string* pName) const;

    virtual BOOL GetDeviceName(std::string* pName);
    virtual BOOL GetProtocolStackName(std::string* pName);
    virtual BOOL GetInterfaceName(std::string* pName);
    virtual BOOL GetNodeId(WORD* pNodeId);
    virtual BOOL GetRemoteNetworkId(DWORD* pNetworkId);
    virtual BOOL GetNetworkName(std::string* pName);
    virtual BOOL GetBaudrate(DWORD* pBaudrate);
    virtual BOOL SetLayerParameterStack(const CLayerParameterStack& layerParameters);
    virtual BOOL ResetLayerParameterStack();
    virtual BOOL ReadObject(CObjectEntry* pEntry, DWORD* pErrorCode);
    virtual BOOL WriteObject(CObjectEntry* pEntry, DWORD* pErrorCode);
    virtual BOOL Restore(DWORD* pErrorCode);
    virtual BOOL Store(DWORD* pErrorCode);
    virtual BOOL ResetDevice(DWORD* pErrorCode);
    virtual BOOL ClearDeviceErrors(DWORD* pErrorCode);
    virtual BOOL GotoSafeState(DWORD* pErrorCode);
    virtual BOOL GetVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                            WORD* pApplicationVersion, DWORD* pErrorCode);
    virtual BOOL GetHardwareVersion(WORD* pHardwareVersion, DWORD* pErrorCode);
    virtual BOOL GetObjectValue(WORD index, BYTE subIndex, DWORD* pValue, DWORD* pErrorCode);
    virtual BOOL SearchCommunication(DWORD option);
    virtual BOOL GetErrorText(DWORD errorCode, std::string* pText);

protected:
    std::string m_name;
};

// The device access of this library, over the device model of the drive and PLC entry points.
// Every command operation answers the execution's result, FALSE without a device model; an
// error code pointer, when given, receives the command's error code (0 on success).
class CExportImportCommunicationWrapper : public CExportImportCommunicationWrapperBase
{
public:
    CExportImportCommunicationWrapper();
    ~CExportImportCommunicationWrapper() override;

    BOOL SetDeviceModel(CVirtualDeviceCommunicationModel* pDeviceModel);
    // Handle 0 stands for the device model's current handle. The own layer parameters become a
    // copy of the given ones.
    BOOL SetDeviceHandle(HANDLE hDevice, const CLayerParameterStack& layerParameters);

    BOOL GetDeviceName(std::string* pName) override;
    BOOL GetProtocolStackName(std::string* pName) override;
    BOOL GetInterfaceName(std::string* pName) override;
    // Layer 3 "NodeId" (1 byte) from exactly one source: the temporary layer parameters when
    // they hold a set, else the own ones when they hold a set, else the device model's
    // parameter of the handle. A miss in the chosen source is final: FALSE, output untouched.
    // Without a device model nothing is found.
    BOOL GetNodeId(WORD* pNodeId) override;
    // Layer 3 "RemoteNetworkId" (2 bytes) from the same one source, without the device model's
    // parameter; 0 when there is none. Always TRUE.
    BOOL GetRemoteNetworkId(DWORD* pNetworkId) override;
    // "Network %i" of the remote network id.
    BOOL GetNetworkName(std::string* pName) override;
    BOOL GetBaudrate(DWORD* pBaudrate) override;
    // Layer parameters that stand in for the own ones until ResetLayerParameterStack: the
    // remote node behind a gateway.
    BOOL SetLayerParameterStack(const CLayerParameterStack& layerParameters) override;
    BOOL ResetLayerParameterStack() override;

    // An entry that must not be read (or written) is skipped: TRUE without a command. Fixed-size
    // types move with their own size; BOOLEAN moves as 2 bytes on the wire, whatever width the
    // entry stores; a VISIBLE_STRING is read with 4 bytes, then with 256 when that fails, and is
    // never written. DOMAIN and unknown types: FALSE.
    BOOL ReadObject(CObjectEntry* pEntry, DWORD* pErrorCode) override;
    BOOL WriteObject(CObjectEntry* pEntry, DWORD* pErrorCode) override;
    BOOL Restore(DWORD* pErrorCode) override;
    BOOL Store(DWORD* pErrorCode) override;
    // Waits for the reboot; the error code is written only when the reset fails.
    BOOL ResetDevice(DWORD* pErrorCode) override;
    BOOL ClearDeviceErrors(DWORD* pErrorCode) override;
    BOOL GotoSafeState(DWORD* pErrorCode) override;
    // Each output is optional; the command runs also when none is asked for.
    BOOL GetVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                    WORD* pApplicationVersion, DWORD* pErrorCode) override;
    BOOL GetHardwareVersion(WORD* pHardwareVersion, DWORD* pErrorCode) override;
    // 4 bytes of the object; bytes the device does not deliver keep the value's content.
    BOOL GetObjectValue(WORD index, BYTE subIndex, DWORD* pValue, DWORD* pErrorCode) override;
    // TRUE when the device answers; otherwise the device model's search for it, which may
    // replace the device handle.
    BOOL SearchCommunication(DWORD option) override;
    BOOL GetErrorText(DWORD errorCode, std::string* pText) override;

private:
    // The handle a request goes to: the own one, or the device model's current one for 0.
    HANDLE Handle() const;
    // The one source of layer parameters of a request, or null for the device model's (none).
    const CLayerParameterStack* LayerParameterSource() const;
    // The chosen layer parameters and handle for the command, its execution, and its error
    // code into pErrorCode when given (only on failure when onlyOnFailure).
    BOOL Execute(CCommandRoot& command, DWORD* pErrorCode, bool onlyOnFailure = false);
    // "GetObject" / "SetObject" of a bounded buffer.
    BOOL GetObject(WORD index, BYTE subIndex, void* pData, DWORD size, DWORD* pBytesRead, DWORD* pErrorCode);
    BOOL SetObject(WORD index, BYTE subIndex, const void* pData, DWORD size, DWORD* pErrorCode);
    BOOL RunCommon(DWORD commandId, DWORD* pErrorCode);
    BOOL RunCanOpen(DWORD commandId, DWORD* pErrorCode);

    CVirtualDeviceCommunicationModel* m_pDeviceModel = nullptr;
    HANDLE m_hDevice = nullptr;
    std::unique_ptr<CLayerParameterStack> m_pLayerParameters;
    std::unique_ptr<CLayerParameterStack> m_pTemporaryLayerParameters;
};
