#pragma once
// What the four protocol stacks have in common beyond CProtocolStackBase: each is described by
// one table (name, producer, command set, the interfaces and devices it runs over, what a new
// interface is given, and the gateways it creates), which one implementation reads. The four
// rows are in ProtocolStacks.cpp.

#include <memory>
#include <string>
#include <vector>

#include "core/LayerObjectBase.h"

class CCommandRoot;
class CDeviceCommandSetManagerBase;
class CInterfacePlugInWatch;

// "CANopen" routed through a device makes device command set managers of its stack's instance
// key, so that they share the handle maps of the managers that opened the communication below.
// The device layer, above this one, registers how they are made.
using DeviceCommandSetManagerFactory = CDeviceCommandSetManagerBase* (*)(LONG instanceKey);
void RegisterDeviceCommandSetManagerFactory(DeviceCommandSetManagerFactory factory);

// The gateway that holds a stack's named parameters: the one to the interface, else the one
// through a device; null without either.
CGateway* ParameterGateway(const CProtocolStackBase& stack);

struct SProtocolStackTraits
{
    const char* name;
    const char* producerName;
    // The command set, in order; the command description follows describeOrder when given.
    std::vector<DWORD> commandIds;
    std::vector<DWORD> describeOrder;
    std::unique_ptr<CCommandRoot> (*createCommand)(DWORD commandId);
    // Interfaces accepted, compared exactly; InitAllInterfaces registers them in this order.
    std::vector<std::string> interfaces;
    // Given to a new interface when it could be initialised; none when empty / false.
    CDWordArray baudrates;
    bool givesDefaultPortSettings;
    // The registration on USB with a vendor/product id filter.
    bool offersDeviceFilter;
    // What WriteCommandInfo answers without an output text.
    bool describesWithoutOutput;
    // The gateway to the interface layer for an interface, and through a device for a device;
    // null when the stack has none for that name.
    std::unique_ptr<CGateway> (*createInterfaceGateway)(const std::string& interfaceName);
    std::unique_ptr<CGateway> (*createDeviceGateway)(const std::string& deviceName);
    // Devices a stack can be routed through (exact names); empty for the serial stacks.
    std::vector<std::string> devices;
    // The serial stacks' plug-in watch: its delay from the first device change of a burst to
    // the refresh of their interfaces, in ms; 0 for a stack without a watch.
    DWORD plugInUpdateDelay = 0;
};

class CProtocolStackFamily : public CProtocolStackBase
{
public:
    ~CProtocolStackFamily() override;

    BOOL InitDevice(const std::string& deviceName, const std::string& deviceProtocolStackName,
                    CErrorInfo* pErrorInfo) override;
    BOOL InitInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo) override;
    BOOL InitAllInterfaces(CErrorInfo* pErrorInfo) override;
    BOOL InitInterface(const std::string& interfaceName, const std::string& deviceFilter,
                       CErrorInfo* pErrorInfo) override;
    BOOL CreateInterfaceGateway(const std::string& interfaceName) override;
    BOOL CreateDeviceGateway(const std::string& deviceName) override;
    BOOL WriteCommandInfo(std::string* pCommandInfo) override;
    BOOL InitJournalManager(CJournalManagerBase* pJournalManager) override;
    BOOL ResetJournalManager() override;
    BOOL InitErrorHandling() override;
    BOOL IsInterfaceSupported(const std::string& interfaceName) const override;
    BOOL IsDeviceSupported(const std::string& deviceName) const override;
    // Refreshes the watched interfaces first.
    BOOL GetInterfaceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo) override;

    const SProtocolStackTraits& GetTraits() const { return m_traits; }
    // The prototype's plug-in watch; null for copies and stacks without one.
    CInterfacePlugInWatch* GetPlugInWatch() const { return m_pPlugInWatch.get(); }

protected:
    explicit CProtocolStackFamily(const SProtocolStackTraits& traits);
    // The copy of Clone: the base's copy, a fresh command set bound to the copied gateway.
    CProtocolStackFamily(const CProtocolStackFamily& other);
    // Stops and deletes the watch. Each class with a watch calls it first in its destructor,
    // before the object stops being of that class under the watch's refreshes.
    void DeletePlugInWatch();

private:
    // A new watch of the stack's interfaces with the family's update delay, watching no name
    // yet, in place of any watch before it.
    void CreatePlugInWatch();
    // The interface registration shared by both InitInterface forms.
    BOOL RegisterInterface(const std::string& interfaceName, const std::string* pDeviceFilter,
                           CErrorInfo* pErrorInfo);
    void CreateCommandSet();
    void BindCommands();
    // After a gateway was created (null: none was): the stack's named parameters start empty,
    // and the commands are bound anew.
    BOOL UseNewGateway(CGateway* pNew);

    const SProtocolStackTraits& m_traits;
    std::vector<std::unique_ptr<CCommandRoot>> m_commands;
    std::unique_ptr<CInterfacePlugInWatch> m_pPlugInWatch;
};

// A new stack of the given name (compared exactly), or null for a name that is none of the four.
std::unique_ptr<CProtocolStackBase> CreateProtocolStack(const std::string& name);
