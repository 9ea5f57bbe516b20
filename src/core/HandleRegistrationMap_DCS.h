#pragma once
// The handle map of the device command set layer: device handles from 0x30001, each naming a
// copy of the device, the protocol stack manager and the protocol stack handle below it.

#include <memory>
#include <string>
#include <vector>

#include "core/HandleRegistrationMapOfKey.h"
#include "core/HandleRegistrationMapOfObject.h"
#include "core/LayerObjectBase.h"

class CProtocolStackManagerBase;

constexpr UINT_PTR k_DeviceHandleBase = 0x30001;

// An abort reaches a device as its gateway's lock time-out.
class CHandleRegistration_DCS
    : public THandleRegistrationOfObject<CDeviceBase, CProtocolStackManagerBase,
                                         &CDeviceBase::SetLockTimeout>
{
public:
    CHandleRegistration_DCS();
    ~CHandleRegistration_DCS() override;

    // The record's copy, kept alive for the caller; null when free.
    std::shared_ptr<CDeviceBase> GetDevice() const { return ShareObject(); }

private:
    friend class CHandleRegistrationMap_DCS;
};

// The key table's GetHandleRegistrationMap and ReleaseHandleRegistrationMap are this map's GetMap
// and ReleaseMap.
class CHandleRegistrationMap_DCS
    : public THandleRegistrationMapOfObject<CHandleRegistration_DCS, CDeviceBase,
                                            CProtocolStackManagerBase>,
      public CHandleRegistrationMapOfKey<CHandleRegistrationMap_DCS>
{
public:
    CHandleRegistrationMap_DCS();
    ~CHandleRegistrationMap_DCS() override;

    // Always a new handle holding a copy of the device. 0 for a null argument or when no record
    // can be made.
    HANDLE RegisterHandle(const CDeviceBase* pDevice,
                          CProtocolStackManagerBase* pProtocolStackManager,
                          HANDLE hProtocolStackHandle);

    // Runs a command on the handle under its record lock (see ExecuteOnRegistration): one of
    // layer 3 on the device copy, any other through the protocol stack manager.
    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction);
};
