// Every family's device gateway: made by its class name as well as directly, under an error
// producer of its own in the device layer, and cloned into a gateway of its own class with the
// layer ids and named parameters copied and an error handling of its own.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/GatewayOrimToInfoteamSerial.h"
#include "device/GatewaysToCANopen.h"
#include "device/GatewaysToTarloSerialV1.h"
#include "device/GatewaysToTarloSerialV2.h"

namespace DeviceGatewayLeavesTestLocal
{
namespace
{

struct SLeaf
{
    const char* className;
    const char* producer;
    std::function<CGateway*()> make;
};

template <class TGateway>
CGateway* Make()
{
    return new TGateway();
}

const SLeaf k_Leaves[] = {
    {"CGatewayZuna2ToCANopen", "GatewayZuna2ToCANopen", Make<CGatewayZuna2ToCANopen>},
    {"CGatewayZunaToCANopen", "GatewayZunaToCANopen", Make<CGatewayZunaToCANopen>},
    {"CGatewayOrim2ToCANopen", "GatewayOrim2ToCANopen", Make<CGatewayOrim2ToCANopen>},
    {"CGatewayOrimToCANopen", "GatewayOrimToCANopen", Make<CGatewayOrimToCANopen>},
    {"CGatewayZuna2ToTarloSerialV1", "GatewayZuna2ToTarloSerialV1",
     Make<CGatewayZuna2ToTarloSerialV1>},
    {"CGatewayZunaToTarloSerialV1", "GatewayZunaToTarloSerialV1",
     Make<CGatewayZunaToTarloSerialV1>},
    {"CGatewayZuna2ToTarloSerialV2", "GatewayZuna2ToTarloSerialV2",
     Make<CGatewayZuna2ToTarloSerialV2>},
    {"CGatewayOrim2ToTarloSerialV2", "GatewayOrim2ToTarloSerialV2",
     Make<CGatewayOrim2ToTarloSerialV2>},
    {"CGatewayOrimToInfoteamSerial", "GatewayOrimToInfoteamSerial",
     Make<CGatewayOrimToInfoteamSerial>},
};

// The producer that the gateway's error handling names in an error it raises, with its layer.
void ExpectProducer(CGateway& gateway, const char* producer)
{
    CErrorHandling* pHandling = gateway.GetErrorHandling();
    ASSERT_NE(pHandling, nullptr);
    CErrorInfo error;
    pHandling->SetError(k_Error_Internal, &error);
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
    ASSERT_NE(error.GetErrorProducer(), nullptr);
    EXPECT_EQ(error.GetErrorProducer()->GetName(), producer);
    EXPECT_EQ(error.GetErrorProducer()->GetKind(), DEVICE_COMMAND_SET_LAYER);
}

TEST(DeviceGatewayLeavesTest, EachHasItsOwnProducerAndClonesIntoItsOwnClass)
{
    for (const SLeaf& leaf : k_Leaves)
    {
        SCOPED_TRACE(leaf.className);
        std::unique_ptr<CGateway> pGateway(leaf.make());
        EXPECT_STREQ(pGateway->GetRuntimeClass()->m_lpszClassName, leaf.className);
        ExpectProducer(*pGateway, leaf.producer);

        std::unique_ptr<CObject> pByName(CRuntimeClass::CreateObject(leaf.className));
        auto* pNamed = dynamic_cast<CGateway*>(pByName.get());
        ASSERT_NE(pNamed, nullptr);
        EXPECT_STREQ(pNamed->GetRuntimeClass()->m_lpszClassName, leaf.className);
        ExpectProducer(*pNamed, leaf.producer);

        const WORD value = 0x1234;
        ASSERT_TRUE(pGateway->AddParameter("LeafTestValue", &value, sizeof(value)));
        std::unique_ptr<CGateway> pClone(pGateway->Clone());
        ASSERT_NE(pClone, nullptr);
        EXPECT_STREQ(pClone->GetRuntimeClass()->m_lpszClassName, leaf.className);
        EXPECT_EQ(pClone->GetUpperLayerId(), DEVICE_COMMAND_SET_LAYER);
        EXPECT_EQ(pClone->GetLowerLayerId(), PROTOCOL_STACK_LAYER);
        WORD copied = 0;
        EXPECT_TRUE(pClone->GetParameter("LeafTestValue", &copied, sizeof(copied), nullptr));
        EXPECT_EQ(copied, value);
        EXPECT_NE(pClone->GetErrorHandling(), pGateway->GetErrorHandling());
        ExpectProducer(*pClone, leaf.producer);
    }
}

} // namespace
} // namespace DeviceGatewayLeavesTestLocal
