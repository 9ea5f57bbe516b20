#pragma once
// The layer manager of the device command set layer (layer 3). It keeps one prototype device
// per device name it was asked to initialise, opens devices over protocol stack handles and
// hands out device handles (from 0x30001, in the handle map its instance key shares with every
// other device command set manager of that key), executes device commands through the device
// copies' gateways and passes name selections, settings and handle queries to a device or to
// the protocol stack manager below.

#include <memory>
#include <string>
#include <vector>

#include "core/LayerManagerSteps.h"

class CDeviceBase_DCS;
class CHandleRegistrationMap_DCS;
class CHandleRegistration_DCS;

extern template class CLayerManagerBaseOfMap<CDeviceCommandSetManagerBase,
                                             CHandleRegistrationMap_DCS>;
extern template class CLayerManagerOfCopies<CDeviceCommandSetManagerBase,
                                            CHandleRegistrationMap_DCS, CDeviceBase_DCS>;

class CDeviceCommandSetManager
    : public CLayerManagerOfCopies<CDeviceCommandSetManagerBase, CHandleRegistrationMap_DCS,
                                   CDeviceBase_DCS>
{
    DECLARE_DYNCREATE(CDeviceCommandSetManager)

public:
    CDeviceCommandSetManager();
    explicit CDeviceCommandSetManager(LONG instanceKey);
    ~CDeviceCommandSetManager() override;

    using CLayerManagerOfCopies::InitJournalManager;
    using CLayerManagerOfCopies::ResetJournalManager;
    void InitJournalManager(CJournalManagerBase* pJournalManager) override;
    void ResetJournalManager() override;
    BOOL InitErrorHandling() override;
    BOOL GetLayerManager(HANDLE handle, LayerId layerId, CLayerManagerBase** ppManager) override;

    BOOL InitAllDevices(CErrorInfo* pErrorInfo) override;
    BOOL InitDevice(const std::string& deviceName, const std::string& protocolStackName,
                    const std::string& interfaceName, const std::string& deviceFilter,
                    CErrorInfo* pErrorInfo) override;
    BOOL InitDevice(const std::string& deviceName, const std::string& protocolStackName,
                    const std::string& interfaceName, CErrorInfo* pErrorInfo) override;
    BOOL InitDevice(const std::string& deviceName, const std::string& protocolStackName,
                    CErrorInfo* pErrorInfo) override;
    BOOL InitDevice(const std::string& deviceName, CErrorInfo* pErrorInfo) override;
    BOOL InitBaudrateSelection(const std::string& deviceName, const std::string& protocolStackName,
                               const std::string& interfaceName, const CDWordArray& baudrates,
                               CErrorInfo* pErrorInfo) override;
    BOOL InitDefaultPortSettings(const std::string& deviceName,
                                 const std::string& protocolStackName,
                                 const std::string& interfaceName, DWORD baudrate, DWORD timeout,
                                 CErrorInfo* pErrorInfo) override;

    HANDLE OpenDevice(const std::string& deviceName, HANDLE hProtocolStackHandle,
                      CErrorInfo* pErrorInfo) override;
    HANDLE OpenDevice(const std::string& deviceName, const std::string& protocolStackName,
                      const std::string& interfaceName, const std::string& portName,
                      CErrorInfo* pErrorInfo) override;
    BOOL CloseDevice(HANDLE handle, HANDLE hIgnored, CErrorInfo* pErrorInfo) override;
    BOOL CloseDeviceAndProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo) override;
    // Any record of the map, which every device manager of the key shares (those of the gateways
    // too), that names the protocol-stack handle.
    BOOL IsProtocolStackHandleInUse(HANDLE hProtocolStackHandle) override;
    BOOL IsOpenDownToInterface(HANDLE handle, int hops) override;
    BOOL CloseAllDevices(HANDLE hIgnored, CErrorInfo* pErrorInfo) override;
    BOOL CloseAllDevicesAndProtocolStacks(CErrorInfo* pErrorInfo) override;
    BOOL AreAllHandlesFree() override;

    BOOL GetHandle(const std::string& deviceName, const std::string& protocolStackName,
                   const std::string& interfaceName, const std::string& portName, HANDLE* pHandle,
                   CErrorInfo* pErrorInfo) override;
    BOOL GetProtocolStackHandle(HANDLE handle, HANDLE* pProtocolStackHandle,
                                CErrorInfo* pErrorInfo) override;
    BOOL GetDefaultPortSettings(const std::string& deviceName,
                                const std::string& protocolStackName,
                                const std::string& interfaceName, DWORD* pBaudrate,
                                DWORD* pTimeout, CErrorInfo* pErrorInfo) override;
    BOOL HasDevice(const std::string& deviceName) override;
    BOOL GetDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo) override;
    BOOL GetProtocolStackNameSelection(const std::string& deviceName, CStringArray* pNames,
                                       CErrorInfo* pErrorInfo) override;
    BOOL GetInterfaceNameSelection(const std::string& deviceName,
                                   const std::string& protocolStackName, CStringArray* pNames,
                                   CErrorInfo* pErrorInfo) override;
    BOOL GetPortNameSelection(const std::string& deviceName, const std::string& protocolStackName,
                              const std::string& interfaceName, CStringArray* pNames,
                              CErrorInfo* pErrorInfo) override;
    BOOL GetBaudrateSelection(const std::string& deviceName, const std::string& protocolStackName,
                              const std::string& interfaceName, const std::string& portName,
                              CDWordArray* pBaudrates, CErrorInfo* pErrorInfo) override;

    BOOL GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout,
                                  CErrorInfo* pErrorInfo) override;
    BOOL SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                  BOOL onlyIfChanged, CErrorInfo* pErrorInfo) override;
    BOOL GetDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL StartTracing(HANDLE handle, const std::string& fileName, CErrorInfo* pErrorInfo) override;
    BOOL StopTracing(HANDLE handle, CErrorInfo* pErrorInfo) override;

    BOOL AddInterfaceManager(const std::string& deviceName, const std::string& protocolStackName,
                             CInterfaceManagerBase* pManager) override;
    BOOL GetInterfaceManager(const std::string& deviceName, const std::string& protocolStackName,
                             const std::string& interfaceName,
                             CInterfaceManagerBase** ppManager) override;
    BOOL AddProtocolStackManager(const std::string& deviceName,
                                 CProtocolStackManagerBase* pManager) override;
    BOOL GetProtocolStackManager(const std::string& deviceName,
                                 const std::string& protocolStackName,
                                 CProtocolStackManagerBase** ppManager) override;
    CDeviceCommandSetManagerBase* CreateInstance() override;

private:
    // The prototype whose name equals the given one ignoring case; null when none.
    CDeviceBase_DCS* FindDevice(const std::string& deviceName) const;
    // FindDevice, or 0x10000005 when no prototype has the name.
    CDeviceBase_DCS* RequireDevice(const std::string& deviceName, CErrorInfo* pErrorInfo);
    // The selections below a named device: under the manager lock, select(RequireDevice's
    // prototype), FALSE when it reported no prototype.
    template <class Select>
    BOOL SelectOnDevice(const std::string& deviceName, CErrorInfo* pErrorInfo, Select&& select);
    // The prototype of that name, else a new one in *pCreated (not yet in the list), either
    // given the manager's instance key; null for an empty name (nothing reported) or a name no
    // device has (0x10000005).
    CDeviceBase_DCS* CreateDeviceByName(const std::string& deviceName,
                                        std::unique_ptr<CDeviceBase_DCS>* pCreated,
                                        CErrorInfo* pErrorInfo);
    // The shared steps of the four InitDevice forms.
    template <class Init>
    BOOL InitDeviceWith(const std::string& deviceName, CErrorInfo* pErrorInfo, Init&& init);
    CProtocolStackManagerBase* FindProtocolStackManager(const std::string& deviceName,
                                                        const std::string& protocolStackName);
    // The forwarding by handle: the record locked, target(protocol stack manager, handle).
    template <class Target>
    BOOL ForwardToProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo, Target&& target);
    // Closes one handle, with or without the protocol stack handle below it.
    BOOL CloseHandle(HANDLE handle, bool closeProtocolStack, CErrorInfo* pErrorInfo);
    BOOL CloseAll(bool closeProtocolStacks, CErrorInfo* pErrorInfo);

    std::vector<std::unique_ptr<CDeviceBase_DCS>> m_devices;
};

// Appends to the names every name of the others that they do not hold yet (exact comparison),
// in order; the layer above merges the name selections of several managers with it.
void AddUniqueStrings(CStringArray* pNames, const CStringArray& others);
