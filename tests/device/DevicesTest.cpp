// The four devices: gateways by stack, their parameters, default port settings, stack
// initialisation and copies.

#include <gtest/gtest.h>

#include <memory>

#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/Devices.h"
#include "device/GatewaysToTarloSerialV2.h"
#include "ScriptedSerialV2Manager.h"

namespace DevicesTestLocal
{
namespace
{

namespace
{
// A device with a scripted protocol stack manager handed over (the device owns it).
template <class TDevice>
struct SDeviceWithManager
{
    SDeviceWithManager() : pManager(new CScriptedSerialV2Manager)
    {
        // Hands over ownership, so the pointer kept in pManager is valid only as long as the
        // device lives and must not be deleted by a test.
        device.AddProtocolStackManager(pManager);
    }
    TDevice device;
    CScriptedSerialV2Manager* pManager;
};

TEST(DevicesTest, NamesAndProducers)
{
    struct Case
    {
        std::unique_ptr<CDeviceBase_DCS> device;
        const char* name;
        const char* producer;
    };
    // A plain array, because its elements are built in place. A vector filled from an initializer
    // list would have to copy them, which unique_ptr forbids. The producer names follow no common
    // pattern and differ from the device names ("ZUNA P" reports as "DeviceOrim"), so each is
    // spelled out.
    Case cases[] = {{std::make_unique<CDevice_Zuna>(), "ZUNA", "DeviceZuna"},
                    {std::make_unique<CDevice_Zuna2>(), "ZUNA2", "Device_Zuna2"},
                    {std::make_unique<CDevice_Orim>(), "ZUNA P", "DeviceOrim"},
                    {std::make_unique<CDevice_Orim2>(), "ZUNA2 P", "DeviceOrim2"}};
    for (Case& c : cases)
    {
        std::string name;
        ASSERT_TRUE(c.device->GetName(&name));
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(std::string(c.device->GetType().producerName), c.producer);
        // A null array is the device's own error.
        CErrorInfo error;
        // The call fails on the null array before any manager is needed, since these devices have
        // none.
        EXPECT_FALSE(c.device->GetProtocolStackNameSelection(nullptr, &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_NullPointer);
        ASSERT_NE(error.GetErrorProducer(), nullptr);
        EXPECT_EQ(error.GetErrorProducer()->GetName(), c.producer);
    }
}

TEST(DevicesTest, GatewayBySerialV2StackIgnoringCaseWithItsParameters)
{
    CDevice_Zuna2 zuna2;
    ASSERT_TRUE(zuna2.CreateGateway("tarlo serial v2"));
    // The cast checks the concrete class, as a gateway of another family would also be non-null.
    EXPECT_NE(dynamic_cast<CGatewayZuna2ToTarloSerialV2*>(zuna2.GetGateway()), nullptr);
    BYTE nodeId = 0;
    EXPECT_TRUE(zuna2.GetGatewayParameter("NodeId", &nodeId, 1));
    EXPECT_EQ(nodeId, 1);

    CDevice_Orim2 orim2;
    ASSERT_TRUE(orim2.CreateGateway("TARLO SERIAL V2"));
    EXPECT_NE(dynamic_cast<CGatewayOrim2ToTarloSerialV2*>(orim2.GetGateway()), nullptr);
    // Both start with all bits set, so the zeros expected below must have been written by the
    // calls.
    WORD networkId = 0xFFFF;
    BYTE remoteNodeId = 0xFF;
    EXPECT_TRUE(orim2.GetGatewayParameter("RemoteNetworkId", &networkId, 2));
    EXPECT_TRUE(orim2.GetGatewayParameter("RemoteNodeId", &remoteNodeId, 1));
    EXPECT_EQ(networkId, 0);
    EXPECT_EQ(remoteNodeId, 0);

    // A stack the type has no gateway for leaves it without one, the previous deleted.
    EXPECT_FALSE(zuna2.CreateGateway("INFOTEAM SERIAL"));
    // The failed call does not keep the earlier gateway, so a caller cannot go on using the old
    // one after a failed change of stack.
    EXPECT_EQ(zuna2.GetGateway(), nullptr);
    EXPECT_TRUE(zuna2.SetLockTimeout(1)); // without gateway
    // Serial V2 is not a stack of the first generation.
    CDevice_Zuna zuna;
    EXPECT_FALSE(zuna.CreateGateway("TARLO SERIAL V2"));
    EXPECT_FALSE(zuna.IsProtocolStackSupported("TARLO SERIAL V2"));
    // The support check ignores case, unlike the default port settings in the next test.
    EXPECT_TRUE(zuna.IsProtocolStackSupported("canopen"));
}

TEST(DevicesTest, DefaultPortSettingsCompareNamesExactly)
{
    struct Case
    {
        std::unique_ptr<CDeviceBase_DCS> device;
        const char* stack;
        const char* interfaceName;
        const char* expected; // empty: none
    };
    // A row expects the text "stack/interface/baudrate/500" as the scripted manager records it.
    // The two "canopen" rows belong together: in lower case the stack gets no default for IXXAT,
    // yet RS232 still gets 38400, with the stack name passed on as the caller spelled it.
    Case cases[] = {
        {std::make_unique<CDevice_Zuna>(), "TARLO_RS232", "RS232", "TARLO_RS232/RS232/38400/500"},
        {std::make_unique<CDevice_Zuna>(), "CANopen", "IXXAT", "CANopen/IXXAT/1000000/500"},
        {std::make_unique<CDevice_Zuna>(), "canopen", "IXXAT", ""},
        {std::make_unique<CDevice_Zuna>(), "canopen", "RS232", "canopen/RS232/38400/500"},
        {std::make_unique<CDevice_Zuna2>(), "TARLO_RS232", "RS232",
         "TARLO_RS232/RS232/115200/500"},
        {std::make_unique<CDevice_Zuna2>(), "TARLO SERIAL V2", "USB",
         "TARLO SERIAL V2/USB/1000000/500"},
        {std::make_unique<CDevice_Orim2>(), "TARLO SERIAL V2", "HID", ""},
        {std::make_unique<CDevice_Orim>(), "INFOTEAM SERIAL", "RS232",
         "INFOTEAM SERIAL/RS232/115200/500"},
        {std::make_unique<CDevice_Orim>(), "CANopen", "IXXAT", ""},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.stack) + " " + c.interfaceName);
        CScriptedSerialV2Manager manager;
        const BOOL result = c.device->InitDeviceDefaultPortSettings(&manager, c.stack,
                                                                    c.interfaceName);
        // The result must be TRUE exactly when the row expects a setting, and a refused
        // combination must not have reached the manager either.
        EXPECT_EQ(result != FALSE, c.expected[0] != '\0');
        if (c.expected[0])
            EXPECT_EQ(manager.defaultPortSettings, std::vector<std::string>{c.expected});
        else
            EXPECT_TRUE(manager.defaultPortSettings.empty());
    }
}

TEST(DevicesTest, InitProtocolStackOnTheDevicesManager)
{
    SDeviceWithManager<CDevice_Zuna2> zuna2;
    // Initialises the stack on the manager handed over and then sets the defaults of each of its
    // interfaces. The count of 1 below shows that no second manager was created beside it.
    ASSERT_TRUE(zuna2.device.InitProtocolStack("TARLO SERIAL V2", nullptr));
    EXPECT_EQ(zuna2.pManager->initialisedStacks, std::vector<std::string>{"TARLO SERIAL V2"});
    // Defaults for every interface of the stack: RS232 and USB.
    EXPECT_EQ(zuna2.pManager->defaultPortSettings,
              (std::vector<std::string>{"TARLO SERIAL V2/RS232/115200/500",
                                        "TARLO SERIAL V2/USB/1000000/500"}));
    EXPECT_EQ(zuna2.device.GetProtocolStackManagerCount(), 1u);
    EXPECT_TRUE(zuna2.device.InitProtocolStack("", nullptr));

    // A stack the type does not speak, and the device-filter form of a type without one.
    SDeviceWithManager<CDevice_Orim> orim;
    // Both refusals come before the manager is asked, which is why the lists of initialised stacks
    // stay empty below.
    EXPECT_FALSE(orim.device.InitProtocolStack("TARLO SERIAL V2", "RS232", nullptr));
    SDeviceWithManager<CDevice_Zuna> zuna;
    EXPECT_FALSE(zuna.device.InitProtocolStack("CANopen", "IXXAT", "filter", nullptr));
    EXPECT_TRUE(orim.pManager->initialisedStacks.empty());
    EXPECT_TRUE(zuna.pManager->initialisedStacks.empty());

    // A type's own manager created for a stack it does not speak is deleted again.
    CDevice_Orim bare;
    // This device starts without a manager, so the count of 0 afterwards shows that the failed
    // call left none behind.
    EXPECT_FALSE(bare.InitProtocolStack("TARLO SERIAL V2", nullptr));
    EXPECT_EQ(bare.GetProtocolStackManagerCount(), 0u);

    // All stacks are tried even when one fails.
    SDeviceWithManager<CDevice_Zuna2> failing;
    // Makes each initialisation fail. All three names are still recorded, in the order in which
    // the device tries them, while the overall result is FALSE.
    failing.pManager->initResult = FALSE;
    EXPECT_FALSE(failing.device.InitAllProtocolStacks(nullptr));
    EXPECT_EQ(failing.pManager->initialisedStacks,
              (std::vector<std::string>{"TARLO_RS232", "TARLO SERIAL V2", "CANopen"}));
}

TEST(DevicesTest, CopyHasItsOwnGatewayAndNoManagers)
{
    SDeviceWithManager<CDevice_Zuna2> prototype;
    prototype.device.SetId(7);
    ASSERT_TRUE(prototype.device.CreateGateway("TARLO SERIAL V2"));
    // Not the default of 1, so the 3 read from the copy shows that the value was carried over and
    // not just set up anew with a fresh gateway.
    const BYTE nodeId = 3;
    ASSERT_TRUE(prototype.device.SetGatewayParameter("NodeId", &nodeId, 1));
    std::unique_ptr<CDeviceBase> pCopy(prototype.device.Clone());
    auto* pDevice = dynamic_cast<CDeviceBase_DCS*>(pCopy.get());
    ASSERT_NE(pDevice, nullptr);
    // Equal to the prototype although the gateways are two separate objects, so equality does not
    // depend on sharing the gateway.
    EXPECT_TRUE(pDevice->IsEqual(&prototype.device));
    EXPECT_NE(pDevice->GetGateway(), prototype.device.GetGateway());
    BYTE copied = 0;
    EXPECT_TRUE(pDevice->GetGatewayParameter("NodeId", &copied, 1));
    EXPECT_EQ(copied, 3);
    // The old entry has to go: a copy has no managers to list, but the call still succeeds and
    // empties the array.
    CStringArray names{"stale"};
    EXPECT_TRUE(pDevice->GetProtocolStackNameSelection(&names, nullptr));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(prototype.device.GetProtocolStackNameSelection(&names, nullptr));
    EXPECT_EQ(names, CStringArray{"TARLO SERIAL V2"});

    // The copy executes through its own gateway.
    CScriptedSerialV2Manager lower;
    // No node is set on this manager, so the queued reply answers the read. The manager is passed
    // to ExecuteCommand because the copy has none of its own.
    lower.replies.push_back({TRUE, Reply(0, {1, 2, 3, 4}), 0});
    CCommand_DCS_Zuna2 read(0x20010);
    EXPECT_TRUE(pDevice->ExecuteCommand(&read, &lower, reinterpret_cast<HANDLE>(0x20001),
                                        nullptr));
    // The command is bound to the gateway only while it runs. Afterwards it must hold no pointer
    // to it, and the gateway must be unlocked for the next command.
    EXPECT_EQ(read.GetGateway(), nullptr); // unbound afterwards
    EXPECT_FALSE(pDevice->IsGatewayLocked());

    std::string info;
    // The description must name the device's commands, and the copy can write it without a
    // protocol stack manager.
    EXPECT_TRUE(pDevice->WriteCommandInfo(&info));
    EXPECT_NE(info.find("<CommandInfo"), std::string::npos);
    EXPECT_NE(info.find("ReadObject"), std::string::npos);
}
} // namespace

}  // namespace
}  // namespace DevicesTestLocal
