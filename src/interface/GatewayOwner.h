#pragma once
// What an interface and a port share as the owners of one driver gateway: the gateway slot, an
// error handling with the owner's producer, the abort value of the gateway's lock, the
// gateway's named parameters, and the journal bound to the owner, which its copies keep.

#include <atomic>
#include <memory>
#include <string>

#include "core/CoreTypes.h"
#include "core/ErrorInfo.h"
#include "core/LayerObjectBase.h"
#include "core/OwnErrorHandling.h"
#include "interface/DriverGateways.h"

class CJournalManagerBase;

// Owner is the class that derives from it (CInterface, CPort): its leaves make their copies
// (NewCopy), and its InitJournalManager binds a journal to it and to what it holds.
template <class Base, class Owner>
class TGatewayOwner : public TGatewayParameters<Base, TGatewayOwner<Base, Owner>>
{
public:
    // A copy made by the leaf, with the journal bound again.
    Base* Clone() const override
    {
        Owner* pCopy = NewCopy();
        if (pCopy)
            pCopy->InitJournalManager(m_pJournalManager);
        return pCopy;
    }

    BOOL HasGateway() const { return m_pGateway.get() != nullptr; }
    CGatewayIToDrv* GetGateway() const { return m_pGateway.get(); }

    // The abort value of the gateway's lock; TRUE without gateway.
    BOOL SetLockTimeout(LONG value) override { return m_pGateway.SetAbort(value); }

    BOOL InitErrorHandling()
    {
        if (!m_pErrorHandling)
            return FALSE;
        CErrorProducer producer;
        producer.Init(INTERFACE_LAYER, m_producerName);
        return m_pErrorHandling->SetErrorProducer(&producer);
    }
    BOOL DeleteErrorHandling()
    {
        m_pErrorHandling.reset();
        return TRUE;
    }

    // The text of a named parameter of the gateway; FALSE without gateway.
    BOOL GetGatewayParameterString(const std::string& name, std::string* pText) override
    {
        return m_pGateway ? m_pGateway->GetParameterString(name, pText, nullptr) : FALSE;
    }

protected:
    explicit TGatewayOwner(const char* producerName) : m_producerName(producerName)
    {
        NewOwnErrorHandling(&m_pErrorHandling, INTERFACE_LAYER, m_producerName);
    }
    // A copy has an error handling of its own, the journal and a clone of the gateway.
    TGatewayOwner(const TGatewayOwner& other)
        : TGatewayParameters<Base, TGatewayOwner>(other), m_producerName(other.m_producerName),
          m_pJournalManager(other.m_pJournalManager.load())
    {
        NewOwnErrorHandling(&m_pErrorHandling, INTERFACE_LAYER, m_producerName);
        if (other.m_pGateway)
            m_pGateway.reset(std::unique_ptr<CGatewayIToDrv>(
                static_cast<CGatewayIToDrv*>(other.m_pGateway->Clone())));
    }

    // The leaf's copy, made by its copy constructor.
    virtual Owner* NewCopy() const = 0;

    CErrorHandling* ErrorHandling() const { return m_pErrorHandling.get(); }

    const char* m_producerName;
    // Bound and unbound by handle while a command may read it: swapped atomically. The journal
    // manager itself lives as long as the model that binds it.
    std::atomic<CJournalManagerBase*> m_pJournalManager{nullptr};
    std::unique_ptr<CErrorHandling> m_pErrorHandling;
    CGatewaySlot m_pGateway;
};
