// What the gateway through a "ZUNA2 P" controller does differently from the one through a
// ZUNA2 drive, checked on the serial V2 line of a simulated controller that forwards object
// requests to the node behind it: segments of up to 255 bytes with its own control byte, the
// segmented read the controller opens by itself, and nodes that must come from an SDO COB-ID.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "RoutedSdoClient.h"
#include "commands/Command_DCS.h"
#include "core/BoundedWait.h"
#include "core/ErrorCodes.h"
#include "device/DeviceCommandSetManager.h"
#include "device/GatewayPStoDCS.h"
#include "interface/SerialWorld.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace GatewayCANopenToOrim2TestLocal
{
namespace
{

namespace
{
using routed::Bytes;
using routed::Returned;
using routed::ReturnedBytes;

constexpr BYTE k_Drive = 4;

class GatewayCANopenToOrim2Test : public ::testing::Test
{
protected:
    GatewayCANopenToOrim2Test() : manager(0x6D01)
    {
        drive.AddDomain(0x2100, 0, zsim::OdAccess::ReadWrite, {}, 1024, "Program");
        drive.AddString(0x1008, 0, zsim::OdAccess::Const, "drive behind the ZUNA2 P controller");
        node = std::make_shared<zsim::Orim2SerialV2Node>(&own);
        node->Route(k_Drive, &drive);
        line = std::make_shared<zsim::SerialV2LineResponder>(node);
        pDevice = &world.AddDevice("COM1", line);
        CErrorInfo error;
        EXPECT_TRUE(manager.InitDevice("ZUNA2 P", "TARLO SERIAL V2", "RS232", &error));
        handle = manager.OpenDevice("ZUNA2 P", "TARLO SERIAL V2", "RS232", "COM1", &error);
        EXPECT_TRUE(handle) << std::hex << error.GetErrorCode();
        client = std::make_unique<routed::SdoClient>(
            routed::SdoClient{gateway, manager, handle, 0x600u + k_Drive});
    }
    ~GatewayCANopenToOrim2Test() override
    {
        manager.CloseAllDevicesAndProtocolStacks(nullptr);
        pDevice->Stop();
    }

    std::vector<Bytes> Requests(BYTE opCode) const
    {
        std::vector<Bytes> found;
        for (const auto& [code, request] : line->Requests())
            if (code == opCode)
                found.push_back(request);
        return found;
    }

    CSerialWorld world;
    zsim::ObjectDictionary own;
    zsim::ObjectDictionary drive;
    std::shared_ptr<zsim::Orim2SerialV2Node> node;
    std::shared_ptr<zsim::SerialV2LineResponder> line;
    zsim::PtyDevice* pDevice = nullptr;
    CDeviceCommandSetManager manager;
    HANDLE handle = nullptr;
    CGatewayCANopenToOrim2 gateway;
    std::unique_ptr<routed::SdoClient> client;
};

TEST_F(GatewayCANopenToOrim2Test, DownloadGoesInSegmentsOf255WithToggleAndLastBits)
{
    ASSERT_TRUE(handle);
    const Bytes data = routed::Pattern(300);
    ASSERT_TRUE(client->Download(0x2100, 0, data)) << std::hex << client->abortCode;
    const std::vector<Bytes> segments = Requests(0x4A);
    ASSERT_EQ(segments.size(), 2u);
    // Length, then the control byte: toggle in bit 0, last in bit 1.
    EXPECT_EQ(segments[0][0], 255);
    EXPECT_EQ(segments[0][1], 0x00);
    EXPECT_EQ(segments[1][0], 45);
    EXPECT_EQ(segments[1][1], 0x01 | 0x02);
    EXPECT_EQ(drive.Get(0x2100, 0), data);
    EXPECT_FALSE(gateway.IsLocked());
}

TEST_F(GatewayCANopenToOrim2Test, UploadOfALongObjectIsSegmentedAtOnceWithItsLength)
{
    ASSERT_TRUE(handle);
    const std::string text = "drive behind the ZUNA2 P controller";
    CCommand_PS_CANopen initiate(0x03);
    ASSERT_TRUE(client->InitiateUpload(0x1008, 0, &initiate)) << std::hex << client->abortCode;
    EXPECT_EQ(Returned(initiate, 1), 0u);
    EXPECT_EQ(Returned(initiate, 2), 1u);
    EXPECT_EQ(ReturnedBytes(initiate, 6), (Bytes{static_cast<BYTE>(text.size()), 0, 0, 0}));
    EXPECT_EQ(Returned(initiate, 7), 0u);
    // The controller opened the read itself: no segmented initiate follows.
    EXPECT_TRUE(Requests(0x41).empty());
    EXPECT_TRUE(gateway.IsLocked());

    std::string got;
    for (int toggle = 0, round = 0; round < 20; ++round, toggle ^= 1)
    {
        CCommand_PS_CANopen segment(0x04);
        routed::Put<DWORD>(segment, 0, 0x600u + k_Drive);
        routed::Put<BOOL>(segment, 2, toggle);
        ASSERT_TRUE(client->Run(segment)) << std::hex << routed::CodeOf(segment);
        Bytes piece = ReturnedBytes(segment, 4);
        piece.resize(7 - std::min<DWORD>(Returned(segment, 2), 7));
        got.append(piece.begin(), piece.end());
        if (Returned(segment, 3))
            break;
    }
    EXPECT_EQ(got, text);
    // One device segment carried the whole string.
    EXPECT_EQ(Requests(0x42).size(), 1u);
    EXPECT_FALSE(gateway.IsLocked());
}

TEST_F(GatewayCANopenToOrim2Test, NodeMustComeFromAnSdoCobIdUnlessAnIndicationNamedIt)
{
    ASSERT_TRUE(handle);
    client->clientToServer = 0x700;
    Bytes value;
    EXPECT_FALSE(client->Upload(0x1008, 0, &value));
    EXPECT_EQ(client->abortCode, k_Error_BadParameter);
    EXPECT_TRUE(line->Requests().empty());
    EXPECT_FALSE(gateway.IsLocked());

    // A network indication names the target; the next initiate of this thread goes to it,
    // under the lock the indication kept.
    CCommand_PS_CANopen indication(0x06);
    routed::Put<DWORD>(indication, 1, 0x580u + k_Drive);
    routed::Put<WORD>(indication, 2, 3);
    routed::Put<BYTE>(indication, 3, k_Drive);
    ASSERT_TRUE(client->Run(indication));
    EXPECT_EQ(Returned(indication, 1), 3u);
    EXPECT_TRUE(gateway.IsLocked());
    ASSERT_TRUE(client->Upload(0x1008, 0, &value)) << std::hex << client->abortCode;
    EXPECT_EQ(std::string(value.begin(), value.end()), "drive behind the ZUNA2 P controller");
    // Network 3 and the drive's node, from the indication.
    EXPECT_EQ(Requests(0x40).back(), (Bytes{3, 0, k_Drive, 0x08, 0x10, 0x00}));
    EXPECT_FALSE(gateway.IsLocked());
}

// The controller's open read keeps its device handle with this thread. An abort whose COB-ID
// names no node fails, but still ends the transfer at the controller, so that the handle is free
// for another thread when the gateway lock goes.
TEST_F(GatewayCANopenToOrim2Test, AnAbortThatNamesNoNodeStillEndsTheControllersTransfer)
{
    ASSERT_TRUE(handle);
    CCommand_PS_CANopen initiate(0x03);
    ASSERT_TRUE(client->InitiateUpload(0x1008, 0, &initiate)) << std::hex << client->abortCode;
    ASSERT_TRUE(gateway.IsLocked());

    CCommand_PS_CANopen abort(0x05);
    routed::Put<DWORD>(abort, 0, 0x700);
    routed::Put<WORD>(abort, 1, 0x1008);
    routed::Put<BYTE>(abort, 2, 0);
    routed::Put<DWORD>(abort, 3, 0x08000000);
    EXPECT_FALSE(client->Run(abort));
    EXPECT_EQ(routed::CodeOf(abort), k_Error_BadParameter);
    EXPECT_FALSE(gateway.IsLocked());

    // Any answer will do, even the controller's "no such object".
    auto other = std::async(std::launch::async, [&] {
        CCommand_DCS_Orim2 read(0x30010);
        routed::Put<WORD>(read, 0, 0);
        routed::Put<BYTE>(read, 1, 1);
        routed::Put<WORD>(read, 2, 0x1000);
        routed::Put<BYTE>(read, 3, 0);
        read.SetTimeout(1000);
        return manager.ExecuteCommand(&read, handle, nullptr);
    });
    if (other.wait_for(std::chrono::milliseconds(1500)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the controller's handle stays with the aborting thread";
        manager.SetAbort(handle, 1);
        Await(other, "the other thread after the lock abort");
        manager.SetAbort(handle, 0);
    }
}
} // namespace

}  // namespace
}  // namespace GatewayCANopenToOrim2TestLocal
