#pragma once
// The virtual devices: "DRIVE", "DRIVE 2", "PLC" and "PLC 2", the drive or PLC as the host sees
// it. A virtual device owns the device command set manager its devices are registered with, the
// translation gateway for the device it is opened on, its command group and a journal binding,
// and runs its commands through the gateway.
//
// Each virtual device exists as a prototype in the virtual command set manager (it holds the
// device command set manager) and as copies in the handle records (each with its own gateway
// clone and no device command set manager). The four classes differ only in the table of their
// type (SVirtualDeviceType).

#include <memory>
#include <string>
#include <vector>

#include "commands/LayerObjectOfGroup.h"
#include "core/CoreTypes.h"
#include "core/LayerObjectBase.h"
#include "platform/Collections.h"

class CErrorInfo;
class CGateway;

// A device a virtual device accepts, with the translation gateway it is carried out by there.
struct SVirtualDevicePairing
{
    const char* deviceName;
    CGateway* (*createGateway)();
};

struct SVirtualDeviceType
{
    // Also the name of the virtual device's error producer.
    const char* name;
    // In the order of the accepted-device test, of CreateGateway and of InitDevices.
    std::vector<SVirtualDevicePairing> devices;
    // Whether the registration that names a port (a device filter below) is offered.
    bool takesPort;
};

class CVirtualDeviceBase_VCS
    : public TLayerObjectOfGroup<CVirtualDeviceBase, CCommandGroupBase_VCS,
                                 CDeviceCommandSetManagerBase>
{
public:
    ~CVirtualDeviceBase_VCS() override;

    // Name selections, answered by the device command set managers.
    virtual BOOL GetDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackNameSelection(const std::string& deviceName,
                                               CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceNameSelection(const std::string& deviceName,
                                           const std::string& protocolStackName,
                                           CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortNameSelection(const std::string& deviceName,
                                      const std::string& protocolStackName,
                                      const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(const std::string& deviceName,
                                      const std::string& protocolStackName,
                                      const std::string& interfaceName,
                                      const std::string& portName, CDWordArray* pBaudrates,
                                      CErrorInfo* pErrorInfo);

    // Ownership of the manager passes to the virtual device; FALSE for null.
    virtual BOOL AddDeviceCommandSetManager(CDeviceCommandSetManagerBase* pManager);
    // The first manager that holds the device; FALSE for a null target or when none does.
    virtual BOOL FindDeviceCommandSetManager(const std::string& deviceName,
                                             CDeviceCommandSetManagerBase** ppManager);
    // The fallback of FindDeviceCommandSetManager: gives no manager.
    virtual BOOL CreateDeviceCommandSetManager(const std::string& deviceName,
                                               CDeviceCommandSetManagerBase** ppManager);
    BOOL GetFirstDeviceCommandSetManager(CDeviceCommandSetManagerBase** ppManager) const;

    // Registration of a device (and protocol stack, interface, port) in the virtual device's
    // device command set manager, which the first registration creates. An empty device name
    // succeeds and does nothing; a device the type does not accept fails with no report.
    virtual BOOL InitDevice(const std::string& deviceName, const std::string& protocolStackName,
                            const std::string& interfaceName, const std::string& portName,
                            CErrorInfo* pErrorInfo);
    virtual BOOL InitDevice(const std::string& deviceName, const std::string& protocolStackName,
                            const std::string& interfaceName, CErrorInfo* pErrorInfo);
    BOOL InitDevice(const std::string& deviceName, CErrorInfo* pErrorInfo);
    // Every accepted device with all its protocol stacks; TRUE when all of them succeeded.
    virtual BOOL InitDevices(CErrorInfo* pErrorInfo);
    // Replaces the translation gateway by the one for the device (exact name); FALSE, leaving
    // the virtual device without gateway, for a device the type does not accept.
    virtual BOOL CreateGateway(const std::string& deviceName);
    virtual BOOL InitBaudrateSelection(const std::string& deviceName,
                                       const std::string& protocolStackName,
                                       const std::string& interfaceName,
                                       const CDWordArray& baudrates);
    virtual BOOL InitDefaultPortSettings(const std::string& deviceName,
                                         const std::string& protocolStackName,
                                         const std::string& interfaceName, DWORD baudrate,
                                         DWORD timeout);

    BOOL SetAbort(LONG value) override { return AbortGateway(value); }

    virtual BOOL InitErrorHandling();
    BOOL SetId(LONG id) override;
    // Exact names.
    virtual BOOL IsDeviceSupported(const std::string& deviceName) const;

    LONG GetId() const { return m_id; }
    size_t GetDeviceCommandSetManagerCount() const { return m_lowerManagers.size(); }

protected:
    CVirtualDeviceBase_VCS(const SVirtualDeviceType& type,
                           std::unique_ptr<CCommandGroupBase_VCS> pGroup);
    // A copy: name, id, journal and a clone of the gateway; no device command set manager.
    CVirtualDeviceBase_VCS(const CVirtualDeviceBase_VCS& other,
                           std::unique_ptr<CCommandGroupBase_VCS> pGroup);

private:
    // The steps that the registrations share; init runs the form's call on the manager.
    template <class Init>
    BOOL InitDeviceWith(const std::string& deviceName, Init&& init);
    // FindDeviceCommandSetManager, or 0x10000001 when no manager holds the device.
    CDeviceCommandSetManagerBase* RequireDeviceManager(const std::string& deviceName,
                                                       CErrorInfo* pErrorInfo);
    void SetError(DWORD code, CErrorInfo* pErrorInfo) const;

    const SVirtualDeviceType& m_type;
};

// The four virtual devices: each is the row of its type and its command group.
#define ZUNA_DECLARE_VIRTUAL_DEVICE(class_name)                                                  \
    class class_name : public CVirtualDeviceBase_VCS                                             \
    {                                                                                            \
        DECLARE_DYNCREATE(class_name)                                                            \
                                                                                                 \
    public:                                                                                      \
        class_name();                                                                            \
        CVirtualDeviceBase* Clone() const override;                                              \
                                                                                                 \
    private:                                                                                     \
        class_name(const class_name& other);                                                     \
    };

ZUNA_DECLARE_VIRTUAL_DEVICE(CVirtualDevice_Drive)  // "DRIVE"
ZUNA_DECLARE_VIRTUAL_DEVICE(CVirtualDevice_Drive2) // "DRIVE 2"
ZUNA_DECLARE_VIRTUAL_DEVICE(CVirtualDevice_Plc)    // "PLC"
ZUNA_DECLARE_VIRTUAL_DEVICE(CVirtualDevice_Plc2)   // "PLC 2"

#undef ZUNA_DECLARE_VIRTUAL_DEVICE
