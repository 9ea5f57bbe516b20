#pragma once
// The handle map of the virtual command set layer: virtual-device handles from 0x40001, each
// naming a copy of the virtual device, the device command set manager and the device handle
// below it.

#include <memory>
#include <string>
#include <vector>

#include "core/HandleRegistrationMapBase.h"
#include "core/HandleRegistrationMapOfKey.h"

class CDeviceCommandSetManagerBase;
class CVirtualDeviceBase;

constexpr UINT_PTR k_VirtualDeviceHandleBase = 0x40001;

class CHandleRegistration_VCS : public CHandleRegistrationBase
{
public:
    CHandleRegistration_VCS();
    ~CHandleRegistration_VCS() override;

    // Every out-argument may be null. The virtual-device pointer stays valid while the calling
    // thread holds the record's lock; without it, take GetVirtualDevice.
    BOOL GetRegistration(CVirtualDeviceBase** ppVirtualDevice,
                         CDeviceCommandSetManagerBase** ppDeviceManager,
                         HANDLE* pDeviceHandle) const;
    // The record's copy, kept alive for the caller; null when free.
    std::shared_ptr<CVirtualDeviceBase> GetVirtualDevice() const;
    // The whole registration read at once, with the copy kept alive for the caller, for the
    // operations that work without the record lock. Every out-argument may be null; FALSE when
    // the record is free.
    BOOL ShareRegistration(HANDLE* pHandle, std::shared_ptr<CVirtualDeviceBase>* pVirtualDevice,
                           CDeviceCommandSetManagerBase** ppDeviceManager,
                           HANDLE* pDeviceHandle) const;

private:
    friend class CHandleRegistrationMap_VCS;

    bool HoldsRegistration() const override;
    void ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased) override;
    void AbortLayerObject(LONG value) override;

    // What owns the device manager, kept alive while the record holds the registration (and
    // declared first, so that it outlives the copy).
    std::shared_ptr<CObject> m_pDeviceManagerOwner;
    std::shared_ptr<CVirtualDeviceBase> m_pVirtualDevice;
    CDeviceCommandSetManagerBase* m_pDeviceManager = nullptr;
    HANDLE m_hDeviceHandle = nullptr;
};

class CHandleRegistrationMap_VCS : public CHandleRegistrationMapBase<CHandleRegistration_VCS>,
                                   public CHandleRegistrationMapOfKey<CHandleRegistrationMap_VCS>
{
public:
    CHandleRegistrationMap_VCS();
    ~CHandleRegistrationMap_VCS() override;

    // Always a new handle holding a copy of the virtual device, also for a registration that
    // exists already. 0 for a null argument or when no record can be made. The record keeps
    // pOwner (what owns the device manager; may be null) alive until it is closed, so that the
    // map, which all managers of the layer share, never holds a manager that has gone.
    HANDLE RegisterHandle(const CVirtualDeviceBase* pVirtualDevice,
                          CDeviceCommandSetManagerBase* pDeviceManager, HANDLE hDeviceHandle,
                          std::shared_ptr<CObject> pOwner = nullptr);
    // Every out-argument may be null (see CHandleRegistration_VCS).
    BOOL GetRegistration(HANDLE handle, CVirtualDeviceBase** ppVirtualDevice,
                         CDeviceCommandSetManagerBase** ppDeviceManager,
                         HANDLE* pDeviceHandle) const;
    // The same without the record lock (see CHandleRegistration_VCS::ShareRegistration).
    BOOL ShareRegistration(HANDLE handle, std::shared_ptr<CVirtualDeviceBase>* pVirtualDevice,
                           CDeviceCommandSetManagerBase** ppDeviceManager,
                           HANDLE* pDeviceHandle) const;
    // No record other than the handle's own names the device handle.
    BOOL IsLowerHandleUnshared(HANDLE handle, HANDLE hDeviceHandle) const;

    // Runs a command on the handle under its record lock (see ExecuteOnRegistration): one of
    // layer 4 on the virtual-device copy, any other through the device manager.
    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction);
    // Hands an abort value to the virtual-device copy, to the device manager when no other
    // record uses the device handle, and to the record lock; takes no lock.
    BOOL SetAbort(HANDLE handle, LONG value);

protected:
    // Layer 4 on the virtual device's gateway; layers up to 3 below; higher ones refused.
    BOOL ApplyParameter(CHandleRegistration_VCS& record, const SParameterRequest& request) override;
};
