#pragma once
// What an interface and a port share as the owners of one driver gateway: the gateway slot, an
// error handling with the owner's producer, the abort value of the gateway's lock and the
// gateway's named parameters.

#include <memory>
#include <string>

#include "core/CoreTypes.h"
#include "core/ErrorInfo.h"
#include "interface/DriverGateways.h"

template <class Base>
class TGatewayOwner : public Base
{
public:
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

    // Named parameters of the gateway; FALSE without gateway.
    BOOL SetGatewayParameter(const std::string& name, const void* pData, DWORD size) override
    {
        return m_pGateway ? m_pGateway->SetParameter(name, pData, size, nullptr) : FALSE;
    }
    BOOL SetGatewayParameterString(const std::string& name, const std::string& text) override
    {
        return m_pGateway ? m_pGateway->SetParameterString(name, text, nullptr) : FALSE;
    }
    BOOL GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size) override
    {
        return m_pGateway ? m_pGateway->GetParameter(name, pBuffer, size, nullptr) : FALSE;
    }
    BOOL GetGatewayParameterString(const std::string& name, std::string* pText) override
    {
        return m_pGateway ? m_pGateway->GetParameterString(name, pText, nullptr) : FALSE;
    }

protected:
    explicit TGatewayOwner(const char* producerName)
        : m_producerName(producerName), m_pErrorHandling(std::make_unique<CErrorHandling>())
    {
        InitErrorHandling();
    }
    // A copy has an error handling of its own and a clone of the gateway.
    TGatewayOwner(const TGatewayOwner& other)
        : Base(other), m_producerName(other.m_producerName),
          m_pErrorHandling(std::make_unique<CErrorHandling>())
    {
        InitErrorHandling();
        if (other.m_pGateway)
            m_pGateway.reset(std::unique_ptr<CGatewayIToDrv>(
                static_cast<CGatewayIToDrv*>(other.m_pGateway->Clone())));
    }

    CErrorHandling* ErrorHandling() const { return m_pErrorHandling.get(); }

    const char* m_producerName;
    std::unique_ptr<CErrorHandling> m_pErrorHandling;
    CGatewaySlot m_pGateway;
};
