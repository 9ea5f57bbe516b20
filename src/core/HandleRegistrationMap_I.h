#pragma once
// The handle map of the interface layer: interface handles from 0x10001, each naming a copy of
// the interface and a copy of the opened port. The interface layer has no layer below.

#include <memory>
#include <string>
#include <vector>

#include "core/HandleRegistrationMapBase.h"
#include "core/HandleRegistrationMapOfKey.h"

class CInterfaceBase;
class CPortBase;

constexpr UINT_PTR k_InterfaceHandleBase = 0x10001;

class CHandleRegistration_I : public CHandleRegistrationBase
{
public:
    CHandleRegistration_I();
    ~CHandleRegistration_I() override;

    // Every out-argument may be null. The pointers stay valid while the calling thread holds
    // the record's lock.
    BOOL GetRegistration(CInterfaceBase** ppInterface, CPortBase** ppPort) const;
    // Shares the copies with the caller, so that they outlive a close by another thread; FALSE
    // and nothing written for a free record. Either out-argument may be null.
    BOOL ReadRegistration(std::shared_ptr<CInterfaceBase>* ppInterface,
                          std::shared_ptr<CPortBase>* ppPort) const;
    // The interface copy equals the interface and the port copy has the port name.
    BOOL IsPair(const CInterfaceBase* pInterface, const std::string& portName) const;

private:
    friend class CHandleRegistrationMap_I;

    bool HoldsRegistration() const override;
    void ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased) override;
    // GetRegistration and ReadRegistration: the copies as pointers or as shares.
    template <class InterfaceOut, class PortOut>
    BOOL ReadCopies(InterfaceOut* pInterface, PortOut* pPort) const;

    std::shared_ptr<CInterfaceBase> m_pInterface;
    std::shared_ptr<CPortBase> m_pPort;
};

class CHandleRegistrationMap_I : public CHandleRegistrationMapBase<CHandleRegistration_I>,
                                 public CHandleRegistrationMapOfKey<CHandleRegistrationMap_I>
{
public:
    CHandleRegistrationMap_I();
    ~CHandleRegistrationMap_I() override;

    // The handle of the record that holds the same interface and port name, or a new one
    // holding copies of both. 0 for a null argument or when no record can be made.
    HANDLE RegisterHandle(const CInterfaceBase* pInterface, const CPortBase* pPort);
    // The first record holding the pair; 0 when none.
    HANDLE FindHandle(const CInterfaceBase* pInterface, const std::string& portName) const;
    // Every out-argument may be null (see CHandleRegistration_I).
    BOOL GetRegistration(HANDLE handle, CInterfaceBase** ppInterface, CPortBase** ppPort) const;

    // The first record whose interface copy equals the interface; 0 when none.
    HANDLE FindHandleOfInterface(const CInterfaceBase* pInterface) const;
    // The records whose interface copy equals the interface; 0 for a null interface.
    DWORD CountRegistrationsOfInterface(const CInterfaceBase* pInterface) const;
    // The port copies of those records, shared with the caller.
    BOOL GetPortsOfInterface(const CInterfaceBase* pInterface,
                             std::vector<std::shared_ptr<CPortBase>>* pPorts) const;
    // Hands the value to the gateways of the handle's interface and port copies, then to the
    // record lock; takes no lock, so that it reaches threads waiting for the record or working
    // on it. FALSE when no record holds the handle or a copy refuses.
    BOOL SetAbort(HANDLE handle, LONG value);

protected:
    // Layer 1 on the interface's driver gateway; the port's gateway by layer 0 for the plain
    // sets and by a negative layer id for the re-entrant set and the read; others refused.
    BOOL ApplyParameter(CHandleRegistration_I& record, const SParameterRequest& request) override;

private:
    // Held from the search for the pair to the new record's allocation, so that two threads
    // registering the same pair get one handle.
    std::mutex m_registrationGuard;
};
