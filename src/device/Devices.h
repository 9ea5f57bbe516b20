#pragma once
// The devices of the device command set layer: "ZUNA" and "ZUNA2" (drives), "ZUNA P" and
// "ZUNA2 P" (programmable controllers ORIM and ORIM2). A device knows the protocol stacks its
// type is reached over, initialises them on its protocol stack managers with the type's default
// port settings, creates the gateway for the stack it is opened on, owns the type's command
// group and executes device commands through the gateway.
//
// Each device exists as a prototype in the device command set manager (it holds the protocol
// stack managers) and as copies in the handle records (each with its own gateway clone). The
// four classes differ only in the table of their type (SDeviceType).

#include <memory>
#include <string>
#include <vector>

#include "commands/CommandGroupsStandard_DCS.h"
#include "commands/LayerObjectOfGroup.h"
#include "core/CoreTypes.h"
#include "core/LayerObjectBase.h"
#include "platform/Collections.h"

class CCommandGroupBase_DCS;
class CErrorInfo;
class CGateway;
class CProtocolStackManagerBase;

// A named gateway parameter that a new gateway is given: name, width in bytes, initial value.
struct SDeviceGatewayParameter
{
    const char* name;
    DWORD size;
    DWORD initialValue;
};

// One protocol stack a device type is reached over, with the class of its gateway.
struct SDeviceGatewayRow
{
    const char* protocolStackName;
    // The gateway's run-time class name; a class that is not (yet) part of the library yields
    // no gateway.
    const char* gatewayClassName;
    std::vector<SDeviceGatewayParameter> parameters;
};

// The baud-rate rule of a device type's own default port settings.
enum class EDefaultBaudrateRule
{
    ZUNA,   // "CANopen": 1000000; "RS232": 38400
    ZUNA2,  // "CANopen": 1000000; "RS232": 115200; "USB": 1000000
    ORIM,   // "RS232": 115200 whatever the stack
};

struct SDeviceType
{
    const char* name;
    const char* producerName;
    // In the order of the accepted-stack test and of CreateGateway.
    std::vector<SDeviceGatewayRow> gateways;
    // The order of InitAllProtocolStacks.
    std::vector<const char*> initialisationOrder;
    bool takesDeviceFilter;
    EDefaultBaudrateRule baudrateRule;
};

class CDeviceBase_DCS
    : public TLayerObjectOfGroup<CDeviceBase, CCommandGroupBase_DCS, CProtocolStackManagerBase>
{
public:
    ~CDeviceBase_DCS() override;

    BOOL IsEqual(const CDeviceBase* pOther) const override;

    // Name selections, answered by the protocol stack managers.
    virtual BOOL GetProtocolStackNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceNameSelection(const std::string& protocolStackName,
                                           CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortNameSelection(const std::string& protocolStackName,
                                      const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(const std::string& protocolStackName,
                                      const std::string& interfaceName,
                                      const std::string& portName, CDWordArray* pBaudrates,
                                      CErrorInfo* pErrorInfo);

    // Ownership of the manager passes to the device; FALSE for null.
    virtual BOOL AddProtocolStackManager(CProtocolStackManagerBase* pManager);
    virtual BOOL FindProtocolStackManagerByHandle(HANDLE hProtocolStackHandle,
                                                  CProtocolStackManagerBase** ppManager);
    virtual BOOL FindProtocolStackManagerByName(const std::string& protocolStackName,
                                                CProtocolStackManagerBase** ppManager);

    virtual BOOL InitProtocolStack(const std::string& protocolStackName,
                                   const std::string& interfaceName,
                                   const std::string& deviceFilter, CErrorInfo* pErrorInfo);
    virtual BOOL InitProtocolStack(const std::string& protocolStackName,
                                   const std::string& interfaceName, CErrorInfo* pErrorInfo);
    virtual BOOL InitProtocolStack(const std::string& protocolStackName, CErrorInfo* pErrorInfo);
    virtual BOOL InitAllProtocolStacks(CErrorInfo* pErrorInfo);
    // Replaces the gateway by the one for the stack (names compared ignoring case); FALSE,
    // leaving the device without gateway, for a stack the type has no gateway for.
    virtual BOOL CreateGateway(const std::string& protocolStackName);
    virtual BOOL InitBaudrateSelection(const std::string& protocolStackName,
                                       const std::string& interfaceName,
                                       const CDWordArray& baudrates);
    virtual BOOL InitDeviceDefaultPortSettings(CProtocolStackManagerBase* pManager,
                                               const std::string& protocolStackName,
                                               const std::string& interfaceName);
    virtual BOOL InitDefaultPortSettings(const std::string& protocolStackName,
                                         const std::string& interfaceName, DWORD baudrate,
                                         DWORD timeout);

    CGateway* GetCommandGateway() const override { return m_pGateway.get(); }
    // The gateway's abort value; TRUE without gateway.
    BOOL SetLockTimeout(LONG value) override { return AbortGateway(value); }

    virtual BOOL InitErrorHandling();
    virtual BOOL SetId(LONG instanceKey);
    virtual BOOL IsProtocolStackSupported(const std::string& protocolStackName) const;

    BOOL GetGatewayParameterString(const std::string& name, std::string* pText) override;

    const SDeviceType& GetType() const { return m_type; }
    LONG GetInstanceKey() const { return m_instanceKey; }
    size_t GetProtocolStackManagerCount() const { return m_lowerManagers.size(); }

protected:
    CDeviceBase_DCS(const SDeviceType& type, std::unique_ptr<CCommandGroupBase_DCS> pGroup);
    // A copy: key, name, journal and a clone of the gateway; no protocol stack managers.
    CDeviceBase_DCS(const CDeviceBase_DCS& other, std::unique_ptr<CCommandGroupBase_DCS> pGroup);

private:
    // The manager of a stack the type is reached over; null, with "bad protocol stack name" in
    // the record, for any other.
    CProtocolStackManagerBase* ManagerOfStack(const std::string& protocolStackName,
                                              CErrorInfo* pErrorInfo);
    // The baud rate of the type's own defaults for the stack and interface; FALSE for none.
    BOOL ChooseDefaultBaudrate(const std::string& protocolStackName,
                               const std::string& interfaceName, DWORD* pBaudrate) const;
    // The steps that the three forms of InitProtocolStack share; init runs the form's call.
    template <class Init>
    BOOL InitProtocolStackWith(const std::string& protocolStackName, Init&& init,
                               const std::string* pInterfaceName, CErrorInfo* pErrorInfo);

    const SDeviceType& m_type;
};

// A device class of one family: its type's row and its command group.
template <class Device, class Group>
class TDevice_DCS : public CDeviceBase_DCS
{
public:
    CDeviceBase* Clone() const override { return new Device(static_cast<const Device&>(*this)); }

protected:
    explicit TDevice_DCS(const SDeviceType& type)
        : CDeviceBase_DCS(type, std::make_unique<Group>())
    {
    }
    // A copy (CDeviceBase_DCS's) with a command group of its own.
    TDevice_DCS(const TDevice_DCS& other) : CDeviceBase_DCS(other, std::make_unique<Group>()) {}
};

class CDevice_Zuna : public TDevice_DCS<CDevice_Zuna, CCommandGroupStandard_DCS_Zuna>
{
    DECLARE_DYNCREATE(CDevice_Zuna)

public:
    CDevice_Zuna();
};

class CDevice_Zuna2 : public TDevice_DCS<CDevice_Zuna2, CCommandGroupStandard_DCS_Zuna2>
{
    DECLARE_DYNCREATE(CDevice_Zuna2)

public:
    CDevice_Zuna2();
};

class CDevice_Orim : public TDevice_DCS<CDevice_Orim, CCommandGroupStandard_DCS_Orim>
{
    DECLARE_DYNCREATE(CDevice_Orim)

public:
    CDevice_Orim();
};

class CDevice_Orim2 : public TDevice_DCS<CDevice_Orim2, CCommandGroupStandard_DCS_Orim2>
{
    DECLARE_DYNCREATE(CDevice_Orim2)

public:
    CDevice_Orim2();
};

// The protocol stack manager a device creates for a stack it initialises when it holds none.
CProtocolStackManagerBase* CreateDeviceProtocolStackManager(LONG instanceKey);
