#pragma once
// The device model's forwarding layers: the operations through which the device facade, the
// data recorder, the parameter export and import and the connection dialogs reach the virtual
// command set manager. Nearly every operation forwards to one manager operation and answers
// FALSE (0), leaving the error info untouched, while the model has no manager; those that the
// communication model has alike come from TManagerModelBase (model/ManagerModelBase.h). The
// library's model (api/CommunicationModelDevice.h) decides which virtual devices the library
// offers.
//
// The model takes no lock: management calls are serialised by the device facade, and
// ExecuteCommand relies on the per-handle lock that the manager takes, so commands on different
// handles run in parallel.

#include <memory>
#include <string>

#include "core/CoreTypes.h"
#include "core/JournalManagerBase.h"
#include "dialogs/SearchModels.h"
#include "model/CurrentHandleModel.h"
#include "model/ManagerModelBase.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CCommandRoot;
class CErrorInfo;
class CLayerParameterStack;
class CVirtualCommandSet_DialogManager;
class CVirtualCommandSet_Manager;
struct IJournalHostObject;

class CVirtualDeviceCommunicationModelBase : public VirtualDeviceModelBase
{
public:
    CVirtualDeviceCommunicationModelBase();
    // Closes what the manager still holds (the manager, deleted by a derived model first, is
    // usually gone by then), then deletes the manager, the dialog manager and the journal
    // manager.
    virtual ~CVirtualDeviceCommunicationModelBase();

    // ---- Opening and closing. An open writes the out handle only when a handle came back.
    virtual BOOL OpenVirtualDevice(const std::string& virtualDeviceName, const std::string& deviceName,
                                   HANDLE hCommunication, HANDLE* pHandle, CErrorInfo* pErrorInfo);
    // A protocol stack name "ZUNA2_USB" (exactly so) is taken as "TARLO SERIAL V2".
    virtual BOOL OpenVirtualDeviceByNames(const std::string& virtualDeviceName,
                                          const std::string& deviceName,
                                          const std::string& protocolStackName,
                                          const std::string& interfaceName, const std::string& portName,
                                          HANDLE* pHandle, CErrorInfo* pErrorInfo);
    // The communication stays open. The second argument is handed on; no layer reads it.
    virtual BOOL CloseVirtualDevice(HANDLE handle, HANDLE value, CErrorInfo* pErrorInfo);
    // Also closes the communication when no other device uses it.
    virtual BOOL CloseVirtualDeviceAndLowerLayers(HANDLE handle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseAllVirtualDevices(HANDLE value, CErrorInfo* pErrorInfo);
    virtual BOOL CloseAllVirtualDevicesAndLowerLayers(CErrorInfo* pErrorInfo);
    // Closes the drives and PLCs whose communication, or one beneath their gateway, has been
    // closed (the manager's CloseVirtualDevicesCutOff).
    virtual BOOL CloseVirtualDevicesCutOff(CErrorInfo* pErrorInfo);
    // Whether a drive, a PLC or a gateway of either model runs over the communication handle.
    virtual BOOL IsCommunicationInUse(HANDLE hCommunication);

    // ---- Lookups
    virtual BOOL GetHandle(const std::string& virtualDeviceName, const std::string& deviceName,
                           const CLayerParameterStack& layerParameters, HANDLE* pHandle,
                           CErrorInfo* pErrorInfo);
    virtual BOOL GetHandleByNames(const std::string& virtualDeviceName, const std::string& deviceName,
                                  const std::string& protocolStackName, const std::string& interfaceName,
                                  const std::string& portName, HANDLE* pHandle, CErrorInfo* pErrorInfo);
    // The protocol stack handle beneath a drive or PLC: its communication or gateway.
    virtual BOOL GetLowerHandle(HANDLE handle, HANDLE* pCommunication, CErrorInfo* pErrorInfo);
    // The most bytes of the host's data that "SetVariable" of the name sends on the handle
    // (the manager's GetLargestVariableWrite).
    virtual BOOL GetLargestVariableWrite(HANDLE handle, const std::string& name, DWORD* pLargest,
                                         CErrorInfo* pErrorInfo);
    // The product name and version of the version record of "CommonLib.lib"; FALSE when the
    // name is empty, which it is here: no such record is compiled in.
    virtual BOOL GetVersionInfo(std::string* pProductName, std::string* pVersion);
    virtual BOOL GetDefaultPortSettings(const std::string& virtualDeviceName, const std::string& deviceName,
                                        const std::string& protocolStackName,
                                        const std::string& interfaceName, DWORD* pBaudrate,
                                        DWORD* pTimeout, CErrorInfo* pErrorInfo);

    // ---- Name selections
    virtual BOOL GetVirtualDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetDeviceNameSelection(const std::string& virtualDeviceName, CStringArray* pNames,
                                        CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackNameSelection(const std::string& virtualDeviceName,
                                               const std::string& deviceName, CStringArray* pNames,
                                               CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceNameSelection(const std::string& virtualDeviceName,
                                           const std::string& deviceName,
                                           const std::string& protocolStackName, CStringArray* pNames,
                                           CErrorInfo* pErrorInfo);
    virtual BOOL GetPortNameSelection(const std::string& virtualDeviceName, const std::string& deviceName,
                                      const std::string& protocolStackName,
                                      const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(const std::string& virtualDeviceName, const std::string& deviceName,
                                      const std::string& protocolStackName,
                                      const std::string& interfaceName, const std::string& portName,
                                      CDWordArray* pBaudrates, CErrorInfo* pErrorInfo);

    // ---- By handle
    virtual BOOL GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout,
                                          CErrorInfo* pErrorInfo);
    virtual BOOL SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                          BOOL onlyIfChanged, CErrorInfo* pErrorInfo);
    virtual BOOL GetVirtualDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    // TRUE also without a manager.
    virtual BOOL SetLockTimeout(HANDLE handle, LONG value, CErrorInfo* pErrorInfo);

    // ---- Journal: no export reaches these.
    virtual BOOL ExecuteJournalCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hJournal);
    // A file journal of the handle's commands; null on any failure.
    virtual HANDLE OpenJournal(HANDLE handle, const std::string& fileName);
    virtual BOOL CloseJournal(HANDLE handle, HANDLE hJournal);
    virtual HANDLE OpenEventJournal(HANDLE handle, IJournalEventSink* pEventSink);
    virtual HANDLE OpenCallbackJournal(HANDLE handle, JournalCallback callback);
    virtual BOOL IsJournalListEmpty();
    virtual BOOL ResetJournalTime();
    virtual BOOL StartJournalTime();
    virtual BOOL AddJournalEntry(HANDLE hTransaction, const std::string& text);

    // ---- Tracing, carried down to the interface of the handle
    virtual BOOL StartTracing(HANDLE handle, const std::string& fileName, CErrorInfo* pErrorInfo);
    virtual BOOL StopTracing(HANDLE handle, CErrorInfo* pErrorInfo);

    // ---- Searches and dialogs. The older searches run the list search dialogs from the handle in
    // *pHandle and write back the handle they ended with; the flag asks for the result box. Their
    // names: virtual device, device, protocol stack, interface, port, then the status line text
    // (missing or empty names are wildcards).
    // Probes with "GetDeviceType" under the given layer parameters.
    virtual BOOL SearchVirtualDevice(HANDLE* pHandle, const CLayerParameterStack& layerParameters,
                                     const std::string& virtualDeviceName, const std::string& deviceName,
                                     const std::string& protocolStackName, const std::string& interfaceName,
                                     BOOL flag);
    virtual BOOL SearchCommunicationDlg(HANDLE* pHandle, CCommandRoot* pProbe,
                                        const std::string& virtualDeviceName, const std::string& deviceName,
                                        const std::string& protocolStackName,
                                        const std::string& interfaceName, BOOL flag);
    virtual BOOL SearchCommunicationRangeDlg(void* pParent, CCommandRoot* pProbe, const CStringArray& names,
                                             HANDLE* pHandle, BOOL flag);
    virtual BOOL SearchWholeCanIdRangeDlg(void* pParent, CCommandRoot* pProbe, const CStringArray& names,
                                          BYTE* pNodeId, HANDLE* pHandle, BOOL flag);
    // The list search dialogs over the manager (no parent window). FALSE without manager, probe or
    // found-handle pointer; else the found flag. The first receives the found handle in *pHandle.
    virtual BOOL FindCommunicationDlg(HANDLE* pHandle, CCommandRoot* pProbe, const std::string& caption,
                                      const std::string& virtualDeviceName, const std::string& deviceName,
                                      const std::string& protocolStackName, int dialogMode);
    virtual BOOL FindCommunicationDlg(HANDLE handle, CCommandRoot* pProbe, const std::string& caption,
                                      const std::string& virtualDeviceName, const std::string& deviceName,
                                      const std::string& protocolStackName, const std::string& interfaceName,
                                      const std::string& portName, HANDLE* pFoundHandle, int dialogMode);
    virtual BOOL FindCommunicationWholeCanIdRangeDlg(HANDLE handle, CCommandRoot* pProbe, const std::string& caption,
                                                     const std::string& virtualDeviceName,
                                                     const std::string& deviceName,
                                                     const std::string& protocolStackName,
                                                     const std::string& interfaceName, const std::string& portName,
                                                     WORD* pNodeId, HANDLE* pFoundHandle, int dialogMode);
    virtual BOOL OpenDeviceDlg(const CStringArray& virtualDeviceNames, HANDLE* pHandle, CErrorInfo* pErrorInfo);
    virtual BOOL OpenDriveDlg(const std::string& virtualDeviceName, const CStringArray& deviceNames,
                              HANDLE hCommunication, HANDLE* pHandle, CErrorInfo* pErrorInfo);
    virtual BOOL OpenPlcDlg(const std::string& virtualDeviceName, const CStringArray& deviceNames,
                            HANDLE hCommunication, HANDLE* pHandle, CErrorInfo* pErrorInfo);

    CVirtualCommandSet_Manager* GetVirtualCommandSetManager() const { return m_pManager.get(); }

protected:
    CJournalManagerBase* EnsureJournalManager();

    // A host's journal object, wrapped instead of an own journal manager; nothing sets it.
    IJournalHostObject* m_pHostJournal = nullptr;
};

// Adds a current handle: one drive or PLC that the model can open and then use without naming
// it. No export uses it. The operations both models have on it come
// from TCurrentHandleModel.
class CVirtualDeviceCommunicationModel : public TCurrentHandleModel<CVirtualDeviceCommunicationModelBase>
{
public:
    CVirtualDeviceCommunicationModel() = default;
    // Closes the current device with the communication beneath it.
    ~CVirtualDeviceCommunicationModel() override;

    BOOL CloseAllVirtualDevicesAndLowerLayers(CErrorInfo* pErrorInfo) override;

    // Only while no current handle is set; FALSE without an error otherwise.
    virtual BOOL OpenCurrentVirtualDevice(const std::string& virtualDeviceName, const std::string& deviceName,
                                          const std::string& protocolStackName,
                                          const std::string& interfaceName, const std::string& portName,
                                          CErrorInfo* pErrorInfo);
    virtual BOOL CloseCurrentVirtualDevice(CErrorInfo* pErrorInfo);
    virtual BOOL GetCurrentVirtualDeviceName(std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetCurrentDeviceName(std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL IsCurrentVirtualDeviceOpen();
    // The layer parameters of the current device; there are none: 0.
    virtual CLayerParameterStack* GetParameterStackHook();
    virtual CLayerParameterStack* GetSearchParameterStackHook();
    virtual CLayerParameterStack* GetOptionParameterStackHook();
    virtual BOOL SetCurrentLockTimeout(LONG value, CErrorInfo* pErrorInfo);
    virtual BOOL ExecuteCurrentJournalCommand(CCommandRoot* pCommand, HANDLE hJournal);
    virtual HANDLE OpenCurrentJournal(const std::string& fileName);
    virtual BOOL StartCurrentTracing(const std::string& fileName, CErrorInfo* pErrorInfo);
    virtual BOOL StopCurrentTracing(CErrorInfo* pErrorInfo);
    // Asks GetParameterStackHook for the layer parameters; without them there is no search.
    virtual BOOL SearchCurrentVirtualDevice(const std::string& virtualDeviceName, const std::string& deviceName,
                                            const std::string& protocolStackName,
                                            const std::string& interfaceName, BOOL flag);
    // The search dialogs, the handle found becoming the current handle.
    virtual BOOL SearchCurrentCommunicationDlg(CCommandRoot* pProbe, const std::string& virtualDeviceName,
                                               const std::string& deviceName,
                                               const std::string& protocolStackName,
                                               const std::string& interfaceName, BOOL flag);
    virtual BOOL SearchCurrentCommunicationRangeDlg(void* pParent, CCommandRoot* pProbe,
                                                    const CStringArray& names, BOOL flag);
    virtual BOOL SearchCurrentWholeCanIdRangeDlg(void* pParent, CCommandRoot* pProbe, const CStringArray& names,
                                                 BYTE* pNodeId, BOOL flag);

    // The list searches from the current device handle.
    using CVirtualDeviceCommunicationModelBase::FindCommunicationDlg;
    using CVirtualDeviceCommunicationModelBase::FindCommunicationWholeCanIdRangeDlg;
    // The current device handle then receives the found handle.
    virtual BOOL FindCommunicationDlg(CCommandRoot* pProbe, const std::string& caption,
                                      const std::string& virtualDeviceName, const std::string& deviceName,
                                      const std::string& protocolStackName, int dialogMode);
    virtual BOOL FindCommunicationDlg(CCommandRoot* pProbe, const std::string& caption,
                                      const std::string& virtualDeviceName, const std::string& deviceName,
                                      const std::string& protocolStackName, const std::string& interfaceName,
                                      const std::string& portName, HANDLE* pFoundHandle, int dialogMode);
    virtual BOOL FindCommunicationWholeCanIdRangeDlg(CCommandRoot* pProbe, const std::string& caption,
                                                     const std::string& virtualDeviceName,
                                                     const std::string& deviceName,
                                                     const std::string& protocolStackName,
                                                     const std::string& interfaceName, const std::string& portName,
                                                     WORD* pNodeId, HANDLE* pFoundHandle, int dialogMode);
};
