#pragma once
// The handle map of the device command set layer: device handles from 0x30001, each naming a
// copy of the device, the protocol stack manager and the protocol stack handle below it.

#include <memory>
#include <string>
#include <vector>

#include "core/HandleRegistrationMapBase.h"
#include "core/HandleRegistrationMapOfKey.h"

class CDeviceBase;
class CProtocolStackManagerBase;

constexpr UINT_PTR k_DeviceHandleBase = 0x30001;

class CHandleRegistration_DCS : public CHandleRegistrationBase
{
public:
    CHandleRegistration_DCS();
    ~CHandleRegistration_DCS() override;

    // Every out-argument may be null. The device pointer stays valid while the calling thread
    // holds the record's lock; without it, take GetDevice.
    BOOL GetRegistration(CDeviceBase** ppDevice, CProtocolStackManagerBase** ppProtocolStackManager,
                         HANDLE* pProtocolStackHandle) const;
    // The record's copy, kept alive for the caller; null when free.
    std::shared_ptr<CDeviceBase> GetDevice() const;

private:
    friend class CHandleRegistrationMap_DCS;

    bool HoldsRegistration() const override;
    void ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased) override;
    void AbortLayerObject(LONG value) override;

    std::shared_ptr<CDeviceBase> m_pDevice;
    CProtocolStackManagerBase* m_pProtocolStackManager = nullptr;
    HANDLE m_hProtocolStackHandle = nullptr;
};

class CHandleRegistrationMap_DCS : public CHandleRegistrationMapBase<CHandleRegistration_DCS>,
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
    // Every out-argument may be null (see CHandleRegistration_DCS).
    BOOL GetRegistration(HANDLE handle, CDeviceBase** ppDevice,
                         CProtocolStackManagerBase** ppProtocolStackManager,
                         HANDLE* pProtocolStackHandle) const;
    // No record other than the handle's own names the protocol stack handle.
    BOOL IsLowerHandleUnshared(HANDLE handle, HANDLE hProtocolStackHandle) const;

    // Runs a command on the handle under its record lock (see ExecuteOnRegistration): one of
    // layer 3 on the device copy, any other through the protocol stack manager.
    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction);
    // Hands an abort value to the device copy, to the protocol stack manager when no other
    // record uses the protocol stack handle, and to the record lock; takes no lock.
    BOOL SetAbort(HANDLE handle, LONG value);

protected:
    // Layer 3 on the device's gateway; lower layers below; higher ones refused.
    BOOL ApplyParameter(CHandleRegistration_DCS& record, const SParameterRequest& request) override;
};
