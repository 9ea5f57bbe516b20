#pragma once
// The handle map of the virtual command set layer: virtual-device handles from 0x40001, each
// naming a copy of the virtual device, the device command set manager and the device handle
// below it.

#include <memory>
#include <string>
#include <vector>

#include "core/HandleRegistrationMapOfKey.h"
#include "core/HandleRegistrationMapOfObject.h"
#include "core/LayerObjectBase.h"

class CDeviceCommandSetManagerBase;

constexpr UINT_PTR k_VirtualDeviceHandleBase = 0x40001;

class CHandleRegistration_VCS
    : public THandleRegistrationOfObject<CVirtualDeviceBase, CDeviceCommandSetManagerBase,
                                         &CVirtualDeviceBase::SetAbort>
{
public:
    CHandleRegistration_VCS();
    ~CHandleRegistration_VCS() override;

    // The record's copy, kept alive for the caller; null when free.
    std::shared_ptr<CVirtualDeviceBase> GetVirtualDevice() const { return ShareObject(); }

private:
    friend class CHandleRegistrationMap_VCS;
};

class CHandleRegistrationMap_VCS
    : public THandleRegistrationMapOfObject<CHandleRegistration_VCS, CVirtualDeviceBase,
                                            CDeviceCommandSetManagerBase>,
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

    // Runs a command on the handle under its record lock (see ExecuteOnRegistration): one of
    // layer 4 on the virtual-device copy, any other through the device manager.
    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction);
};
