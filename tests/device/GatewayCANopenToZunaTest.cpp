// What the gateway through a ZUNA drive does differently from the one through a ZUNA2: the
// ZUNA's own commands on "TARLO_RS232", no LSS, and the routed time-out only over RS-232.

#include <gtest/gtest.h>

#include <memory>

#include "RoutedSdoClient.h"
#include "device/DeviceCommandSetManager.h"
#include "device/GatewayPStoDCS.h"
#include "interface/SerialWorld.h"
#include "sim/devices/SerialNodeResponders.h"

namespace GatewayCANopenToZunaTestLocal
{
namespace
{

namespace
{
using routed::Bytes;

TEST(GatewayCANopenToZunaTest, ZunaCommandsWithoutLss)
{
    zsim::MapObjectAccess objects;
    objects.Define(0x1000, 0, {0x92, 0x01, 0x00, 0x00}, true);
    objects.Define(0x2005, 0, {0x00, 0x00});
    CSerialWorld world;
    auto responder = std::make_shared<zsim::SerialV1ZunaResponder>(&objects);
    zsim::PtyDevice* pDevice = &world.AddDevice("COM1", responder);
    CDeviceCommandSetManager manager(0x6E01);
    CErrorInfo error;
    ASSERT_TRUE(manager.InitDevice("ZUNA", "TARLO_RS232", "RS232", &error))
        << std::hex << error.GetErrorCode();
    HANDLE handle = manager.OpenDevice("ZUNA", "TARLO_RS232", "RS232", "COM1", &error);
    ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();
    CGatewayCANopenToZuna gateway;
    routed::SdoClient client{gateway, manager, handle, 0x605};

    // The drive's own "ReadObject" (op-code 0x10: index, sub-index, node of the COB-ID).
    Bytes value;
    ASSERT_TRUE(client.Upload(0x1000, 0, &value)) << std::hex << client.abortCode;
    EXPECT_EQ(value, (Bytes{0x92, 0x01, 0x00, 0x00}));
    const auto requests = responder->With([](zsim::SerialV1ZunaNode& node) { return node.requests; });
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].opCode, 0x10);
    EXPECT_EQ(requests[0].data, (Bytes{0x00, 0x10, 0x00, 0x05}));

    // LSS frames are not the ZUNA's: refused without status or lock.
    for (DWORD id : {0x30u, 0x31u, 0x22u})
    {
        CCommand_PS_CANopen lss(id);
        EXPECT_FALSE(client.Run(lss)) << id;
        EXPECT_EQ(lss.GetStatus(), COMMAND_IDLE) << id;
    }
    EXPECT_FALSE(gateway.IsLocked());

    EXPECT_TRUE(gateway.SetGatewayTimeout(&manager, handle, 500));
    EXPECT_EQ(objects.Value(0x2005, 0), (Bytes{0xF4, 0x01}));

    manager.CloseAllDevicesAndProtocolStacks(nullptr);
    pDevice->Stop();
}
} // namespace

}  // namespace
}  // namespace GatewayCANopenToZunaTestLocal
