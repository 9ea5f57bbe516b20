#pragma once
// The bases of the layer objects that handle records hold a copy of: protocol stacks, virtual
// devices, devices, interfaces and ports. They are declared here so that the handle maps and the
// layer managers can work with them without including the layers above; each layer derives its
// objects from them and fills in what its own classes do. The bodies here are the answers of a
// bare object: no copy, no gateway, nothing executed.

#include <string>

#include "core/CoreTypes.h"
#include "platform/Object.h"

class CCommandRoot;
class CLayerManagerBase;

// A protocol stack (layer 2).
class CProtocolStackBase : public CObject
{
    DECLARE_DYNCREATE(CProtocolStackBase)

public:
    CProtocolStackBase() = default;
    ~CProtocolStackBase() override = default;
    CProtocolStackBase& operator=(const CProtocolStackBase&) = delete;

    void Serialize(CArchive& ar) override;
    // A new stack of the same class, a copy of this one, owned by the caller; null here.
    virtual CProtocolStackBase* Clone() const;
    // Same name and same instance key; FALSE for a null stack.
    virtual BOOL IsEqual(const CProtocolStackBase* pOther) const;
    // FALSE for a null target.
    virtual BOOL GetName(std::string* pName) const;
    virtual void SetInstanceKey(LONG instanceKey) { m_instanceKey = instanceKey; }

    // Runs a command of this layer through the stack's gateway to the lower manager and handle.
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                HANDLE hLowerHandle, HANDLE hTransaction);
    // Whether the calling thread still holds the stack's gateway lock after an execution.
    virtual BOOL IsGatewayLocked() const;
    // Hands an abort value to the stack's gateways; TRUE without gateway.
    virtual BOOL SetLockTimeout(LONG value);

    // Named parameters of the gateway to the interface, or else of the gateway through a device.
    virtual BOOL SetGatewayParameter(const std::string& name, const void* pData, DWORD size);
    virtual BOOL SetGatewayParameterString(const std::string& name, const std::string& text);
    virtual BOOL GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size);

protected:
    CProtocolStackBase(const CProtocolStackBase&) = default;

    std::string m_name;
    LONG m_instanceKey = 0;
};

// A virtual device (layer 4).
class CVirtualDeviceBase : public CObject
{
    DECLARE_DYNCREATE(CVirtualDeviceBase)

public:
    CVirtualDeviceBase() = default;
    ~CVirtualDeviceBase() override = default;
    CVirtualDeviceBase& operator=(const CVirtualDeviceBase&) = delete;

    void Serialize(CArchive& ar) override;
    // A new virtual device of the same class, a copy of this one, owned by the caller; null here.
    virtual CVirtualDeviceBase* Clone() const;
    // Same name and same id; FALSE for a null virtual device.
    virtual BOOL IsEqual(const CVirtualDeviceBase* pOther) const;
    // FALSE for a null target.
    virtual BOOL GetName(std::string* pName) const;
    virtual BOOL SetId(LONG id);

    // Runs a command of this layer through the translation gateway to the device manager.
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                                HANDLE hDeviceHandle, HANDLE hTransaction);
    // Whether the calling thread still holds the translation gateway's lock.
    virtual BOOL IsGatewayLocked() const;
    // Hands an abort value to the translation gateway; TRUE without gateway.
    virtual BOOL SetAbort(LONG value);

    // Named parameters of the translation gateway.
    virtual BOOL SetGatewayParameter(const std::string& name, const void* pData, DWORD size);
    virtual BOOL SetGatewayParameterString(const std::string& name, const std::string& text);
    virtual BOOL GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size);

protected:
    CVirtualDeviceBase(const CVirtualDeviceBase&) = default;

    std::string m_name;
    LONG m_id = 0;
};

// A device (layer 3).
class CDeviceBase : public CObject
{
    DECLARE_DYNCREATE(CDeviceBase)

public:
    CDeviceBase() = default;
    ~CDeviceBase() override = default;
    CDeviceBase& operator=(const CDeviceBase&) = delete;

    void Serialize(CArchive& ar) override;
    // A new device of the same class, a copy of this one, owned by the caller; null here.
    virtual CDeviceBase* Clone() const;
    // Same name and same instance key; FALSE for a null device.
    virtual BOOL IsEqual(const CDeviceBase* pOther) const;
    // FALSE for a null target.
    virtual BOOL GetName(std::string* pName) const;

    // Runs a command of this layer through the device's gateway to the protocol stack manager.
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, CLayerManagerBase* pProtocolStackManager,
                                HANDLE hProtocolStackHandle, HANDLE hTransaction);
    // Whether the calling thread still holds the device gateway's lock.
    virtual BOOL IsGatewayLocked() const;
    // Hands an abort value to the device's gateway; TRUE without gateway.
    virtual BOOL SetLockTimeout(LONG value);

    // Named parameters of the device's gateway.
    virtual BOOL SetGatewayParameter(const std::string& name, const void* pData, DWORD size);
    virtual BOOL SetGatewayParameterString(const std::string& name, const std::string& text);
    virtual BOOL GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size);

protected:
    CDeviceBase(const CDeviceBase&) = default;

    std::string m_name;
    LONG m_instanceKey = 0;
};

// An interface (layer 1).
class CInterfaceBase : public CObject
{
    DECLARE_DYNCREATE(CInterfaceBase)

public:
    CInterfaceBase() = default;
    ~CInterfaceBase() override = default;
    CInterfaceBase& operator=(const CInterfaceBase&) = delete;

    void Serialize(CArchive& ar) override;
    // A new interface of the same class, a copy of this one, owned by the caller; null here.
    virtual CInterfaceBase* Clone() const;
    // Same name and same id; FALSE for a null interface.
    virtual BOOL IsEqual(const CInterfaceBase* pOther) const;
    // FALSE for a null target.
    virtual BOOL GetName(std::string* pName) const;
    virtual BOOL SetId(LONG id);
    // Hands an abort value to the interface's driver gateway; TRUE without gateway.
    virtual BOOL SetLockTimeout(LONG value);

    // Named parameters of the interface's driver gateway.
    virtual BOOL SetGatewayParameter(const std::string& name, const void* pData, DWORD size);
    virtual BOOL SetGatewayParameterString(const std::string& name, const std::string& text);
    virtual BOOL GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size);

protected:
    CInterfaceBase(const CInterfaceBase&) = default;

    std::string m_name;
    LONG m_id = 0;
};

// A port of an interface (layer 1).
class CPortBase : public CObject
{
    DECLARE_DYNCREATE(CPortBase)

public:
    CPortBase() = default;
    ~CPortBase() override = default;
    CPortBase& operator=(const CPortBase&) = delete;

    void Serialize(CArchive& ar) override;
    // A new port of the same class, a copy of this one, owned by the caller; null here.
    virtual CPortBase* Clone() const;
    // The port name equals the text byte for byte.
    virtual BOOL IsEqual(const std::string& portName) const;
    // FALSE for a null target.
    virtual BOOL GetPortName(std::string* pPortName) const;
    // Hands an abort value to the port's driver gateway; TRUE without gateway.
    virtual BOOL SetLockTimeout(LONG value);

    // Named parameters of the port's driver gateway.
    virtual BOOL SetGatewayParameter(const std::string& name, const void* pData, DWORD size);
    virtual BOOL SetGatewayParameterString(const std::string& name, const std::string& text);
    virtual BOOL GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size);

protected:
    CPortBase(const CPortBase&) = default;

    std::string m_portName;
};
