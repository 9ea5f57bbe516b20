#pragma once
// The handle map of the protocol stack layer: protocol stack handles from 0x20001, each naming
// a copy of the stack and the way down from it, either an interface manager and interface
// handle (a communication) or a device command set manager and device handle (a stack routed
// through a device that acts as gateway).

#include <memory>
#include <string>
#include <vector>

#include "core/HandleRegistrationMapBase.h"
#include "core/HandleRegistrationMapOfKey.h"

class CDeviceCommandSetManagerBase;
class CInterfaceManagerBase;
class CProtocolStackBase;

constexpr UINT_PTR k_ProtocolStackHandleBase = 0x20001;

class CHandleRegistration_PS : public CHandleRegistrationBase
{
public:
    CHandleRegistration_PS();
    ~CHandleRegistration_PS() override;

    // The stack and the respective pair (manager and handle) are complete.
    BOOL HasInterfaceRegistration() const;
    BOOL HasDeviceRegistration() const;

    // Every out-argument may be null. The stack pointer stays valid while the calling thread
    // holds the record's lock; without it, take GetProtocolStack.
    BOOL GetInterfaceRegistration(CProtocolStackBase** ppProtocolStack,
                                  CInterfaceManagerBase** ppInterfaceManager,
                                  HANDLE* pInterfaceHandle) const;
    BOOL GetDeviceRegistration(CProtocolStackBase** ppProtocolStack,
                               CDeviceCommandSetManagerBase** ppDeviceManager,
                               HANDLE* pDeviceHandle) const;
    // The interface pair when there is one, else the device pair.
    BOOL GetRegistration(CProtocolStackBase** ppProtocolStack, CLayerManagerBase** ppLowerManager,
                         HANDLE* pLowerHandle) const;
    // The record's stack copy, kept alive for the caller; null when free.
    std::shared_ptr<CProtocolStackBase> GetProtocolStack() const;

private:
    friend class CHandleRegistrationMap_PS;

    bool HoldsRegistration() const override;
    void ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased) override;
    void AbortLayerObject(LONG value) override;
    // The stack copy (kept alive), the lower manager and the lower handle; false when free.
    bool ReadRegistration(std::shared_ptr<CProtocolStackBase>* pProtocolStack,
                          CLayerManagerBase** ppLowerManager, HANDLE* pLowerHandle) const;
    // The interface pair when there is one, else the device pair; called with the field guard.
    bool ReadLowerPair(CLayerManagerBase** ppLowerManager, HANDLE* pLowerHandle) const;

    // One way down: a manager of the layer below and its handle.
    template <class Manager>
    struct SLowerPair
    {
        Manager* pManager = nullptr;
        HANDLE hHandle = nullptr;
        bool IsComplete() const { return pManager && hHandle; }
    };
    // The stack and the pair, when the pair has a manager; every out-argument may be null.
    template <class Manager>
    BOOL ReadPair(const SLowerPair<Manager>& pair, CProtocolStackBase** ppProtocolStack,
                  Manager** ppManager, HANDLE* pHandle) const;
    template <class Manager>
    BOOL HoldsPair(const SLowerPair<Manager>& pair) const;

    std::shared_ptr<CProtocolStackBase> m_pProtocolStack;
    SLowerPair<CInterfaceManagerBase> m_interfacePair;
    SLowerPair<CDeviceCommandSetManagerBase> m_devicePair;
};

class CHandleRegistrationMap_PS : public CHandleRegistrationMapBase<CHandleRegistration_PS>,
                                  public CHandleRegistrationMapOfKey<CHandleRegistrationMap_PS>
{
public:
    CHandleRegistrationMap_PS();
    ~CHandleRegistrationMap_PS() override;

    // The handle of an equal registration, or a new one holding a copy of the stack. 0 for a
    // null argument or when no record can be made. *pExisting (when given) tells whether the
    // handle is that of an equal registration.
    HANDLE RegisterHandle(const CProtocolStackBase* pProtocolStack,
                          CInterfaceManagerBase* pInterfaceManager, HANDLE hInterfaceHandle,
                          BOOL* pExisting = nullptr);
    HANDLE RegisterDeviceHandle(const CProtocolStackBase* pProtocolStack,
                                CDeviceCommandSetManagerBase* pDeviceManager, HANDLE hDeviceHandle);

    // The record's registration; every out-argument may be null (see CHandleRegistration_PS).
    BOOL GetInterfaceRegistration(HANDLE handle, CProtocolStackBase** ppProtocolStack,
                                  CInterfaceManagerBase** ppInterfaceManager,
                                  HANDLE* pInterfaceHandle) const;
    BOOL GetDeviceRegistration(HANDLE handle, CProtocolStackBase** ppProtocolStack,
                               CDeviceCommandSetManagerBase** ppDeviceManager,
                               HANDLE* pDeviceHandle) const;
    BOOL GetRegistration(HANDLE handle, CProtocolStackBase** ppProtocolStack,
                         CLayerManagerBase** ppLowerManager, HANDLE* pLowerHandle) const;

    // Runs a command on the handle under its record lock (see ExecuteOnRegistration): one of
    // layer 2 on the stack copy, any other through the lower manager and lower handle.
    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction);
    // Hands an abort value to the stack copy's gateways, to the lower manager for the lower
    // handle and to the record lock; takes no lock, so that it can end another thread's wait.
    BOOL SetAbort(HANDLE handle, LONG value);

protected:
    // Layer 2 on the stack's gateway; other layer ids below, except that the re-entrant set
    // passes only the interface layer down.
    BOOL ApplyParameter(CHandleRegistration_PS& record, const SParameterRequest& request) override;

private:
    template <class Manager>
    using PairOf = CHandleRegistration_PS::SLowerPair<Manager> CHandleRegistration_PS::*;

    // The handle of an existing record whose stack equals the given one and whose pair on that
    // side has the same lower name and handle, or 0.
    template <class Manager>
    HANDLE FindEqualRegistration(const CProtocolStackBase* pProtocolStack, Manager* pLowerManager,
                                 HANDLE hLowerHandle, PairOf<Manager> pair) const;
    // The handle of an equal registration, or a new record holding a copy of the stack and the
    // pair on that side, the other side empty.
    template <class Manager>
    HANDLE RegisterPair(const CProtocolStackBase* pProtocolStack, Manager* pLowerManager,
                        HANDLE hLowerHandle, PairOf<Manager> pair, BOOL* pExisting);

    // Held from the search for an equal registration to the new record's allocation, so that
    // two threads registering the same stack, manager and handle get one handle.
    std::mutex m_registrationGuard;
};
