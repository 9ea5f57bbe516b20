// The stacks by name and the gateway each makes for the interface it is opened on: the class of
// the gateway by the interface's exact name (a CAN board's kind by the start of its name), none
// for any other name, and the stack's named parameters on that gateway.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Gateway.h"
#include "protocol/ProtocolStackFamily.h"

namespace ProtocolStackGatewaysTestLocal
{
namespace
{

struct SGatewayCase
{
    const char* stack;
    const char* interfaceName;
    // Null: the stack makes no gateway for that interface.
    const char* gatewayClass;
};

TEST(ProtocolStackGateways, EachStackMakesTheGatewayOfItsInterfaceByName)
{
    const SGatewayCase cases[] = {
        {"TARLO_RS232", "RS232", "CGatewayTarloSerialV1ToRS232"},
        {"TARLO_RS232", "USB", nullptr},
        {"TARLO_RS232", "rs232", nullptr},
        {"TARLO SERIAL V2", "RS232", "CGatewayTarloSerialV2ToRS232"},
        {"TARLO SERIAL V2", "USB", "CGatewayTarloSerialV2ToUSB"},
        {"TARLO SERIAL V2", "HID", "CGatewayTarloSerialV2ToHID"},
        {"TARLO SERIAL V2", "HID ", nullptr},
        {"TARLO SERIAL V2", "", nullptr},
        {"INFOTEAM SERIAL", "RS232", "CGatewayInfoteamSerialToRS232"},
        {"INFOTEAM SERIAL", "HID", nullptr},
        {"CANopen", "IXXAT USB-to-CAN V2 0", "CGatewayCANopenToIXXAT"},
        {"CANopen", "Vector VN1610 1", "CGatewayCANopenToVector"},
        {"CANopen", "NI PCI-CAN 0", "CGatewayCANopenToNI"},
        {"CANopen", "Kvaser Leaf Light 0", "CGatewayCANopenToKvaser"},
        {"CANopen", "RS232", nullptr},
        {"CANopen", "ixxat 0", nullptr},
    };
    for (const SGatewayCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.stack) + " on \"" + c.interfaceName + "\"");
        std::unique_ptr<CProtocolStackBase> pStack = CreateProtocolStack(c.stack);
        ASSERT_NE(pStack, nullptr);
        std::string name;
        ASSERT_TRUE(pStack->GetName(&name));
        EXPECT_EQ(name, c.stack);

        EXPECT_EQ(pStack->CreateInterfaceGateway(c.interfaceName), c.gatewayClass ? TRUE : FALSE);
        CGateway* pGateway = pStack->GetInterfaceGateway();
        if (!c.gatewayClass)
        {
            EXPECT_EQ(pGateway, nullptr);
            continue;
        }
        ASSERT_NE(pGateway, nullptr);
        EXPECT_STREQ(pGateway->GetRuntimeClass()->m_lpszClassName, c.gatewayClass);

        // The stack's named parameters live on that gateway, and a copy of the stack keeps them
        // on a gateway of the same class.
        const DWORD value = 0x1234;
        ASSERT_TRUE(pGateway->AddParameter("Probe", &value, sizeof(value)));
        DWORD read = 0;
        EXPECT_TRUE(pStack->GetGatewayParameter("Probe", &read, sizeof(read)));
        EXPECT_EQ(read, value);
        std::unique_ptr<CProtocolStackBase> pCopy(pStack->Clone());
        ASSERT_NE(pCopy, nullptr);
        ASSERT_NE(pCopy->GetInterfaceGateway(), nullptr);
        EXPECT_STREQ(pCopy->GetInterfaceGateway()->GetRuntimeClass()->m_lpszClassName,
                     c.gatewayClass);
        read = 0;
        EXPECT_TRUE(pCopy->GetGatewayParameter("Probe", &read, sizeof(read)));
        EXPECT_EQ(read, value);

        // A gateway made anew starts without them.
        ASSERT_TRUE(pStack->CreateInterfaceGateway(c.interfaceName));
        EXPECT_FALSE(pStack->GetGatewayParameter("Probe", &read, sizeof(read)));
    }
}

TEST(ProtocolStackGateways, StacksAreMadeByTheirExactNamesOnly)
{
    for (const char* name : {"canopen", "TARLO_RS232 ", "TARLO SERIAL", "", "INFOTEAM"})
        EXPECT_EQ(CreateProtocolStack(name), nullptr) << '"' << name << '"';
    // The serial stacks run over no device.
    for (const char* name : {"TARLO_RS232", "TARLO SERIAL V2", "INFOTEAM SERIAL"})
    {
        std::unique_ptr<CProtocolStackBase> pStack = CreateProtocolStack(name);
        ASSERT_NE(pStack, nullptr) << name;
        EXPECT_FALSE(pStack->CreateDeviceGateway("ZUNA2")) << name;
        EXPECT_EQ(pStack->GetDeviceGateway(), nullptr) << name;
    }
}

} // namespace
} // namespace ProtocolStackGatewaysTestLocal
