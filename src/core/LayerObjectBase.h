#pragma once
// The bases of the layer objects that handle records hold a copy of: protocol stacks, virtual
// devices, devices, interfaces and ports. They are declared here so that the handle maps and the
// layer managers can work with them without including the layers above; each layer derives its
// objects from them and fills in what its own classes do. The bodies here are the answers of a
// bare object: no copy, no gateway, nothing executed.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreTypes.h"
#include "core/Gateway.h"
#include "core/LayerManagerBase.h"
#include "platform/Collections.h"
#include "platform/Object.h"

class CCommandRoot;
class CErrorHandling;
class CErrorInfo;
class CJournalManagerBase;
class CInterface;
class CPort;

// A protocol stack (layer 2). Declared here for the handle map; its behaviour belongs to the
// protocol stack layer, which implements it (src/protocol/ProtocolStackBase.cpp) and derives the
// four stacks from it. A stack owns the interface managers (and, for a stack routed through a
// device, the device command set managers) it reaches the layers below with, and the gateways
// that carry its commands there.
class CProtocolStackBase : public CObject
{
    DECLARE_DYNCREATE(CProtocolStackBase)

public:
    CProtocolStackBase();
    ~CProtocolStackBase() override;
    CProtocolStackBase& operator=(const CProtocolStackBase&) = delete;

    void Serialize(CArchive& ar) override;
    // A new stack of the same class, a copy of this one, owned by the caller; null here. A copy
    // takes the name, key, default time-out, journal and clones of the gateways, but none of
    // the managers: it works with those its handle record names.
    virtual CProtocolStackBase* Clone() const;
    // Same name and same instance key; FALSE for a null stack.
    virtual BOOL IsEqual(const CProtocolStackBase* pOther) const;

    // Name selections and default settings, answered by the managers below
    virtual BOOL GetInterfaceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortNameSelection(const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(const std::string& interfaceName,
                                      const std::string& portName, CDWordArray* pBaudrates,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL QueryProtocolStack(DWORD* pResult, CErrorInfo* pErrorInfo);
    virtual BOOL GetDefaultPortSettings(const std::string& interfaceName, DWORD* pBaudrate,
                                        DWORD* pTimeout, CErrorInfo* pErrorInfo);
    virtual BOOL SetDefaultPortSettings(const std::string& interfaceName, DWORD baudrate,
                                        DWORD timeout, CErrorInfo* pErrorInfo);
    virtual BOOL GetDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetDeviceProtocolStackNameSelection(const std::string& deviceName,
                                                     CStringArray* pNames, CErrorInfo* pErrorInfo);
    // FALSE for a null target.
    virtual BOOL GetName(std::string* pName) const;
    virtual BOOL ForwardToStack(DWORD value, CErrorInfo* pErrorInfo);
    virtual BOOL ForwardWordToStack(WORD value, CErrorInfo* pErrorInfo);

    // The managers below; Add takes ownership (FALSE for none), Find falls back on Resolve.
    virtual BOOL AddDeviceCommandSetManager(CDeviceCommandSetManagerBase* pManager);
    virtual BOOL AddInterfaceManager(CInterfaceManagerBase* pManager);
    virtual BOOL FindDeviceCommandSetManager(const std::string& deviceName,
                                             CDeviceCommandSetManagerBase** ppManager);
    virtual BOOL FindInterfaceManager(const std::string& interfaceName,
                                      CInterfaceManagerBase** ppManager);
    virtual BOOL ResolveDeviceCommandSetManager(const std::string& deviceName,
                                                CDeviceCommandSetManagerBase** ppManager);
    virtual BOOL ResolveInterfaceManager(const std::string& interfaceName,
                                         CInterfaceManagerBase** ppManager);

    // Registration of the devices and interfaces the stack runs over
    virtual BOOL InitDevice(const std::string& deviceName,
                            const std::string& deviceProtocolStackName, CErrorInfo* pErrorInfo);
    virtual BOOL InitInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo);
    virtual BOOL InitAllInterfaces(CErrorInfo* pErrorInfo);
    virtual BOOL InitInterface(const std::string& interfaceName, const std::string& deviceFilter,
                               CErrorInfo* pErrorInfo);
    // The plug-and-play refresh of one interface's ports.
    virtual BOOL UpdateInterface(const std::string& interfaceName);
    // The gateway for the interface or device the stack is being opened on.
    virtual BOOL CreateInterfaceGateway(const std::string& interfaceName);
    virtual BOOL CreateDeviceGateway(const std::string& deviceName);
    virtual BOOL InitBaudrateSelection(const std::string& interfaceName,
                                       const CDWordArray& baudrates);
    virtual BOOL InitDefaultPortSettings(const std::string& interfaceName, DWORD baudrate,
                                         DWORD timeout);

    // Runs a command of this layer through the stack's gateway to the lower manager and handle.
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                HANDLE hLowerHandle, HANDLE hTransaction);
    // The stack's command set described in XML.
    virtual BOOL WriteCommandInfo(std::string* pCommandInfo);
    // Hands an abort value to the stack's gateways; TRUE without gateway.
    virtual BOOL SetAbort(LONG value);
    virtual BOOL InitJournalManager(CJournalManagerBase* pJournalManager);
    virtual BOOL ResetJournalManager();
    virtual BOOL InitErrorHandling();
    virtual BOOL DeleteErrorHandling();
    virtual void SetInstanceKey(LONG instanceKey);
    virtual BOOL IsInterfaceSupported(const std::string& interfaceName) const;
    virtual BOOL IsDeviceSupported(const std::string& deviceName) const;

    // Whether the calling thread still holds the stack's gateway lock after an execution.
    virtual BOOL IsGatewayLocked() const;
    // Named parameters of the gateway to the interface, or else of the gateway through a device.
    virtual BOOL SetGatewayParameter(const std::string& name, const void* pData, DWORD size);
    virtual BOOL SetGatewayParameterString(const std::string& name, const std::string& text);
    virtual BOOL GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size);
    virtual BOOL GetGatewayParameterString(const std::string& name, std::string* pText);

    // The time-out given to a command that has none of its own.
    BOOL ReadPortTimeout(CInterfaceManagerBase* pInterfaceManager, HANDLE hInterfaceHandle);
    BOOL ReadDeviceTimeout(CDeviceCommandSetManagerBase* pDeviceManager, HANDLE hDeviceHandle);
    void SetDefaultTimeout(DWORD timeout) { m_defaultTimeout = timeout; }
    DWORD GetDefaultTimeout() const { return m_defaultTimeout; }
    BOOL PassTimeoutToDeviceGateway(CDeviceCommandSetManagerBase* pDeviceManager,
                                    HANDLE hDeviceHandle, DWORD timeout);

    CInterfaceManagerBase* GetFirstInterfaceManager() const;
    CDeviceCommandSetManagerBase* GetFirstDeviceCommandSetManager() const;
    BOOL DeleteInterfaceGateway();
    BOOL DeleteDeviceGateway();
    CGateway* GetInterfaceGateway() const { return m_pInterfaceGateway.get(); }
    CGateway* GetDeviceGateway() const { return m_pDeviceGateway.get(); }
    LONG GetInstanceKey() const { return m_instanceKey; }

protected:
    // The copy of Clone: see there.
    CProtocolStackBase(const CProtocolStackBase& other);

    // The gateway commands are bound to: the device-side one when there is one.
    CGateway* GetCommandGateway() const;
    void SetInterfaceGateway(std::unique_ptr<CGateway> pGateway);
    void SetDeviceGateway(std::unique_ptr<CGateway> pGateway);
    // Registers the producer (layer 2, name) with the current error handling.
    BOOL InitErrorProducer(const char* producerName);

    std::string m_name;
    DWORD m_defaultTimeout = 0;
    LONG m_instanceKey = 0;
    std::unique_ptr<CErrorHandling> m_pErrorHandling;
    // Bound and unbound by handle while a command may read it: swapped atomically. The journal
    // manager itself lives as long as the model that binds it.
    std::atomic<CJournalManagerBase*> m_pJournalManager{nullptr};
    std::unique_ptr<CGateway> m_pInterfaceGateway;
    std::vector<std::unique_ptr<CInterfaceManagerBase>> m_interfaceManagers;
    std::unique_ptr<CGateway> m_pDeviceGateway;
    std::vector<std::unique_ptr<CDeviceCommandSetManagerBase>> m_deviceCommandSetManagers;
};

// Copies the name out; FALSE for a null target.
inline BOOL CopyLayerObjectName(const std::string& name, std::string* pTarget)
{
    if (!pTarget)
        return FALSE;
    *pTarget = name;
    return TRUE;
}

// What the bare virtual device, device, interface and port answer alike: they store nothing,
// make no copy and have no gateway to take named parameters. Self is the object's own class,
// the one its Clone returns.
template <class Self>
class TLayerObjectBase : public CObject
{
public:
    ~TLayerObjectBase() override = default;
    TLayerObjectBase& operator=(const TLayerObjectBase&) = delete;

    void Serialize(CArchive&) override {}
    // A new object of the same class, a copy of this one, owned by the caller; null here.
    virtual Self* Clone() const { return nullptr; }

    // Named parameters of the object's gateway.
    virtual BOOL SetGatewayParameter(const std::string&, const void*, DWORD) { return FALSE; }
    virtual BOOL SetGatewayParameterString(const std::string&, const std::string&)
    {
        return FALSE;
    }
    virtual BOOL GetGatewayParameter(const std::string&, void*, DWORD) { return FALSE; }
    virtual BOOL GetGatewayParameterString(const std::string&, std::string*) { return FALSE; }

protected:
    TLayerObjectBase() = default;
    TLayerObjectBase(const TLayerObjectBase&) = default;
};

// The named parameters of a layer object that holds one gateway (Owner's GetGateway()), handed to
// that gateway; FALSE without one. The text read stays each owner's own: not every layer answers
// it from its gateway.
template <class Base, class Owner>
class TGatewayParameters : public Base
{
public:
    BOOL SetGatewayParameter(const std::string& name, const void* pData, DWORD size) override
    {
        CGateway* pGateway = Gateway();
        return pGateway ? pGateway->SetParameter(name, pData, size, nullptr) : FALSE;
    }
    BOOL SetGatewayParameterString(const std::string& name, const std::string& text) override
    {
        CGateway* pGateway = Gateway();
        return pGateway ? pGateway->SetParameterString(name, text, nullptr) : FALSE;
    }
    BOOL GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size) override
    {
        CGateway* pGateway = Gateway();
        return pGateway ? pGateway->GetParameter(name, pBuffer, size, nullptr) : FALSE;
    }

private:
    CGateway* Gateway() const { return static_cast<const Owner&>(*this).GetGateway(); }
};

// A layer object known by a name and an id, which together tell two of them equal.
template <class Self>
class TNamedLayerObjectBase : public TLayerObjectBase<Self>
{
public:
    // Same name and same id; FALSE for a null object.
    virtual BOOL IsEqual(const Self* pOther) const
    {
        if (!pOther)
            return FALSE;
        const TNamedLayerObjectBase& other = *pOther;
        return m_name == other.m_name && m_id == other.m_id ? TRUE : FALSE;
    }
    // FALSE for a null target.
    virtual BOOL GetName(std::string* pName) const { return CopyLayerObjectName(m_name, pName); }
    virtual BOOL SetId(LONG id)
    {
        m_id = id;
        return TRUE;
    }

protected:
    TNamedLayerObjectBase() = default;
    TNamedLayerObjectBase(const TNamedLayerObjectBase&) = default;

    std::string m_name;
    LONG m_id = 0;
};

// A virtual device (layer 4).
class CVirtualDeviceBase : public TNamedLayerObjectBase<CVirtualDeviceBase>
{
    DECLARE_DYNCREATE(CVirtualDeviceBase)

public:
    CVirtualDeviceBase() = default;

    // Runs a command of this layer through the translation gateway to the device manager.
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                                HANDLE hDeviceHandle, HANDLE hTransaction);
    // Whether the calling thread still holds the translation gateway's lock.
    virtual BOOL IsGatewayLocked() const;
    // Hands an abort value to the translation gateway; TRUE without gateway.
    virtual BOOL SetAbort(LONG value);

protected:
    CVirtualDeviceBase(const CVirtualDeviceBase&) = default;
};

// A device (layer 3).
class CDeviceBase : public TLayerObjectBase<CDeviceBase>
{
    DECLARE_DYNCREATE(CDeviceBase)

public:
    CDeviceBase() = default;

    // Same name and same instance key; FALSE for a null device.
    virtual BOOL IsEqual(const CDeviceBase* pOther) const;
    // FALSE for a null target.
    virtual BOOL GetName(std::string* pName) const;

    // Runs a command of this layer through the device's gateway to the protocol stack manager.
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, CLayerManagerBase* pProtocolStackManager,
                                HANDLE hProtocolStackHandle, HANDLE hTransaction);
    // Whether the calling thread still holds the device gateway's lock.
    virtual BOOL IsGatewayLocked() const;
    // The gateway the device's commands run through; null here.
    virtual CGateway* GetCommandGateway() const;
    // Hands an abort value to the device's gateway; TRUE without gateway.
    virtual BOOL SetLockTimeout(LONG value);

protected:
    CDeviceBase(const CDeviceBase&) = default;

    std::string m_name;
    LONG m_instanceKey = 0;
};

// An interface (layer 1).
class CInterfaceBase : public TNamedLayerObjectBase<CInterfaceBase>
{
    DECLARE_DYNCREATE(CInterfaceBase)

public:
    CInterfaceBase() = default;

    // Hands an abort value to the interface's driver gateway; TRUE without gateway.
    virtual BOOL SetLockTimeout(LONG value);
    // The interface layer's own class of this object, null for any other: a look-up on every
    // command, where a dynamic cast would cost more than the rest of the layer.
    virtual CInterface* AsInterface() { return nullptr; }

protected:
    CInterfaceBase(const CInterfaceBase&) = default;
};

// A port of an interface (layer 1).
class CPortBase : public TLayerObjectBase<CPortBase>
{
    DECLARE_DYNCREATE(CPortBase)

public:
    CPortBase() = default;

    // The port name equals the text byte for byte.
    virtual BOOL IsEqual(const std::string& portName) const;
    // FALSE for a null target.
    virtual BOOL GetPortName(std::string* pPortName) const;
    // Hands an abort value to the port's driver gateway; TRUE without gateway.
    virtual BOOL SetLockTimeout(LONG value);
    // The interface layer's own class of this object, null for any other (see AsInterface).
    virtual CPort* AsPort() { return nullptr; }

protected:
    CPortBase(const CPortBase&) = default;

    std::string m_portName;
};
