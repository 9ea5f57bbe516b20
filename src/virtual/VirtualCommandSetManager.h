#pragma once
// The layer manager of the virtual command set layer (layer 4), the top of the four layers. It
// keeps one prototype per virtual device a registration named ("DRIVE", "DRIVE 2", "PLC",
// "PLC 2"), opens virtual devices over an open protocol stack handle or by the names of all
// layers and hands out virtual-device handles (from 0x40001, in the handle map of key 0), runs
// commands on a handle's virtual-device copy or, for a lower layer, unchanged on its device
// handle, and answers name selections, settings, names and lookups by handle.
//
// The instance key is always 0: every manager shares one handle map, and the device command set
// managers of the prototypes are made with key 0 too.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/LayerManagerSteps.h"

class CHandleRegistrationMap_VCS;
class CHandleRegistration_VCS;
class CLayerParameterStack;
class CVirtualDeviceBase_VCS;

extern template class CLayerManagerBaseOfMap<CVirtualCommandSet_ManagerBase,
                                             CHandleRegistrationMap_VCS>;
extern template class CLayerManagerOfCopies<CVirtualCommandSet_ManagerBase,
                                            CHandleRegistrationMap_VCS, CVirtualDeviceBase_VCS>;

class CVirtualCommandSet_Manager
    : public CLayerManagerOfCopies<CVirtualCommandSet_ManagerBase, CHandleRegistrationMap_VCS,
                                   CVirtualDeviceBase_VCS>
{
    DECLARE_DYNCREATE(CVirtualCommandSet_Manager)

public:
    CVirtualCommandSet_Manager();
    ~CVirtualCommandSet_Manager() override;

    using CLayerManagerOfCopies::InitJournalManager;
    using CLayerManagerOfCopies::ResetJournalManager;
    void InitJournalManager(CJournalManagerBase* pJournalManager) override;
    void ResetJournalManager() override;
    BOOL InitErrorHandling() override;
    BOOL GetLayerManager(HANDLE handle, LayerId layerId, CLayerManagerBase** ppManager) override;

    BOOL InitVirtualDevice(const std::string& virtualDeviceName, const std::string& deviceName,
                           const std::string& protocolStackName, const std::string& interfaceName,
                           const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL InitVirtualDevice(const std::string& virtualDeviceName, const std::string& deviceName,
                           const std::string& protocolStackName, const std::string& interfaceName,
                           CErrorInfo* pErrorInfo) override;
    BOOL InitBaudrateSelection(const std::string& virtualDeviceName,
                               const std::string& deviceName,
                               const std::string& protocolStackName,
                               const std::string& interfaceName, const CDWordArray& baudrates,
                               CErrorInfo* pErrorInfo) override;
    BOOL InitDefaultPortSettings(const std::string& virtualDeviceName,
                                 const std::string& deviceName,
                                 const std::string& protocolStackName,
                                 const std::string& interfaceName, DWORD baudrate, DWORD timeout,
                                 CErrorInfo* pErrorInfo) override;

    HANDLE OpenVirtualDevice(const std::string& virtualDeviceName, const std::string& deviceName,
                             HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo) override;
    HANDLE OpenVirtualDevice(const std::string& virtualDeviceName, const std::string& deviceName,
                             const std::string& protocolStackName,
                             const std::string& interfaceName, const std::string& portName,
                             CErrorInfo* pErrorInfo) override;
    BOOL CloseVirtualDevice(HANDLE handle, HANDLE hCommunicationHandle,
                            CErrorInfo* pErrorInfo) override;
    BOOL CloseVirtualDeviceAndLowerLayers(HANDLE handle, CErrorInfo* pErrorInfo) override;
    BOOL CloseAllVirtualDevices(HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo) override;
    BOOL CloseAllVirtualDevicesAndLowerLayers(CErrorInfo* pErrorInfo) override;
    BOOL AreAllHandlesFree() override;
    // Closes every virtual device whose device no longer rests on an open interface port: the
    // communication it was opened on, or one beneath its gateway, has been closed. Each is closed
    // as CloseVirtualDevice closes it; FALSE when any of them could not be, the others closed
    // all the same.
    BOOL CloseVirtualDevicesCutOff(CErrorInfo* pErrorInfo);
    // Whether a device handle of the device layer (a drive's, a PLC's or a gateway's) runs over
    // the communication handle.
    BOOL IsCommunicationInUse(HANDLE hCommunicationHandle) const;

    BOOL GetDefaultPortSettings(const std::string& virtualDeviceName,
                                const std::string& deviceName,
                                const std::string& protocolStackName,
                                const std::string& interfaceName, DWORD* pBaudrate,
                                DWORD* pTimeout, CErrorInfo* pErrorInfo) override;
    BOOL GetVirtualDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo) override;
    BOOL GetDeviceNameSelection(const std::string& virtualDeviceName, CStringArray* pNames,
                                CErrorInfo* pErrorInfo) override;
    BOOL GetProtocolStackNameSelection(const std::string& virtualDeviceName,
                                       const std::string& deviceName, CStringArray* pNames,
                                       CErrorInfo* pErrorInfo) override;
    BOOL GetInterfaceNameSelection(const std::string& virtualDeviceName,
                                   const std::string& deviceName,
                                   const std::string& protocolStackName, CStringArray* pNames,
                                   CErrorInfo* pErrorInfo) override;
    BOOL GetPortNameSelection(const std::string& virtualDeviceName, const std::string& deviceName,
                              const std::string& protocolStackName,
                              const std::string& interfaceName, CStringArray* pNames,
                              CErrorInfo* pErrorInfo) override;
    BOOL GetBaudrateSelection(const std::string& virtualDeviceName, const std::string& deviceName,
                              const std::string& protocolStackName,
                              const std::string& interfaceName, const std::string& portName,
                              CDWordArray* pBaudrates, CErrorInfo* pErrorInfo) override;

    BOOL GetVirtualDeviceSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout,
                                  CErrorInfo* pErrorInfo) override;
    BOOL SetVirtualDeviceSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                  BOOL onlyIfChanged, CErrorInfo* pErrorInfo) override;
    BOOL GetVirtualDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL StartTracing(HANDLE handle, const std::string& fileName, CErrorInfo* pErrorInfo) override;
    BOOL StopTracing(HANDLE handle, CErrorInfo* pErrorInfo) override;

    BOOL AddInterfaceManager(const std::string& virtualDeviceName, const std::string& deviceName,
                             const std::string& protocolStackName,
                             CInterfaceManagerBase* pManager) override;
    BOOL GetInterfaceManager(const std::string& virtualDeviceName, const std::string& deviceName,
                             const std::string& protocolStackName,
                             const std::string& interfaceName,
                             CInterfaceManagerBase** ppManager) override;
    BOOL AddProtocolStackManager(const std::string& virtualDeviceName,
                                 const std::string& deviceName,
                                 CProtocolStackManagerBase* pManager) override;
    BOOL GetProtocolStackManager(const std::string& virtualDeviceName,
                                 const std::string& deviceName,
                                 const std::string& protocolStackName,
                                 CProtocolStackManagerBase** ppManager) override;
    BOOL AddDeviceCommandSetManager(const std::string& virtualDeviceName,
                                    CDeviceCommandSetManagerBase* pManager) override;
    BOOL GetDeviceCommandSetManager(const std::string& virtualDeviceName,
                                    const std::string& deviceName,
                                    CDeviceCommandSetManagerBase** ppManager) override;
    CVirtualCommandSet_ManagerBase* CreateInstance() override;

    // The handle of an open record of the virtual device on the device whose device handle has
    // the layer-3 "NodeId" that the layer parameters carry; the last such record wins. The
    // records are read without their locks.
    virtual BOOL GetHandle(const std::string& virtualDeviceName, const std::string& deviceName,
                           const CLayerParameterStack& layerParameters, HANDLE* pHandle,
                           CErrorInfo* pErrorInfo);
    // The same by the names of all layers.
    virtual BOOL GetHandle(const std::string& virtualDeviceName, const std::string& deviceName,
                           const std::string& protocolStackName, const std::string& interfaceName,
                           const std::string& portName, HANDLE* pHandle, CErrorInfo* pErrorInfo);
    // The protocol stack handle below the handle's device handle.
    virtual BOOL GetProtocolStackHandle(HANDLE handle, HANDLE* pCommunicationHandle,
                                        CErrorInfo* pErrorInfo);
    // The most bytes of the host's data that a write of the named variable on the handle sends
    // (CGatewayPlc2ToOrim2::LargestVariableWrite); 0 on a handle of another device, which sends
    // none. FALSE for a handle that is not open.
    BOOL GetLargestVariableWrite(HANDLE handle, const std::string& name, DWORD* pLargest,
                                 CErrorInfo* pErrorInfo);

    // The prototype of that exact name; null when none.
    CVirtualDeviceBase_VCS* FindVirtualDevice(const std::string& virtualDeviceName) const;
    // The prototype's device command set manager that holds the device; null when none.
    CDeviceCommandSetManagerBase* FindDeviceManager(const std::string& virtualDeviceName,
                                                    const std::string& deviceName) const;

private:
    using NameGetter = BOOL (CDeviceCommandSetManagerBase::*)(HANDLE, std::string*, CErrorInfo*);

    // FindVirtualDevice, or 0x10000001 when there is no such prototype.
    CVirtualDeviceBase_VCS* RequirePrototype(const std::string& virtualDeviceName,
                                             CErrorInfo* pErrorInfo) const;
    // The selections below a named prototype: select(RequirePrototype's prototype), FALSE when
    // it reported none.
    template <class Select>
    BOOL SelectOnPrototype(const std::string& virtualDeviceName, CErrorInfo* pErrorInfo,
                           Select&& select);
    // The prototype of that name, else a new one in *pCreated (not yet in the list), either
    // given the manager's instance key; null for an empty name (nothing reported) or a name no
    // virtual device has (0x10000004).
    CVirtualDeviceBase_VCS* CreateVirtualDeviceByName(
        const std::string& virtualDeviceName, std::unique_ptr<CVirtualDeviceBase_VCS>* pCreated,
        CErrorInfo* pErrorInfo);
    // The steps that the two InitVirtualDevice forms share.
    template <class Init>
    BOOL InitVirtualDeviceWith(const std::string& virtualDeviceName, CErrorInfo* pErrorInfo,
                               Init&& init);
    // The steps that the two OpenVirtualDevice forms share: open(device manager) opens the
    // device handle, close(device manager, device handle) gives it back after a failure.
    template <class Open, class Close>
    HANDLE OpenWith(const std::string& virtualDeviceName, const std::string& deviceName,
                    CErrorInfo* pErrorInfo, Open&& open, Close&& close);
    // The course of the operations by handle: the record locked without time-out, then
    // call(virtual device, device manager, device handle). lockFailure is the code of a lock
    // that was not obtained.
    template <class Call>
    BOOL ByHandle(HANDLE handle, CErrorInfo* pErrorInfo, DWORD lockFailure, Call&& call);
    // The by-handle course for a name of the device handle from the device manager.
    BOOL NameByHandle(HANDLE handle, NameGetter get, std::string* pName, CErrorInfo* pErrorInfo);
    // Closes one handle; closeBelow(record's device manager, device handle) gives the device
    // handle back.
    template <class CloseBelow>
    BOOL CloseHandle(HANDLE handle, CErrorInfo* pErrorInfo, CloseBelow&& closeBelow);
    // Closes every record in list order with close(handle); stops at the first failure.
    template <class Close>
    BOOL CloseAll(Close&& close);
    // The walk of the two GetHandle forms over the open records, without their locks:
    // passed(virtual device, device manager, device handle) tells how many of the levels in
    // levelCodes a record passes, in order. The last record that passes all of them wins; else
    // the code of the first level that no record passed is reported.
    template <class Passed>
    BOOL FindHandle(std::span<const DWORD> levelCodes, HANDLE* pHandle, CErrorInfo* pErrorInfo,
                    Passed&& passed);

    // The prototype itself, shared with the records opened through it.
    std::shared_ptr<CVirtualDeviceBase_VCS> SharePrototype(const CVirtualDeviceBase_VCS* pVirtualDevice) const;

    // Shared: the records keep the prototype whose device command set managers they run on
    // alive, also after this manager went while another manager still uses the map.
    std::vector<std::shared_ptr<CVirtualDeviceBase_VCS>> m_virtualDevices;
};
