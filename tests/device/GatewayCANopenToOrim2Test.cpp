// What the gateway through a "ZUNA2 P" controller does differently from the one through a
// ZUNA2 drive, checked on the serial V2 line of a simulated controller that forwards object
// requests to the node behind it: segments of up to 255 bytes with its own control byte, the
// segmented read the controller opens by itself, and nodes that must come from an SDO COB-ID.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <memory>
#include <string>

#include "RoutedSdoClient.h"
#include "commands/Command_DCS.h"
#include "core/BoundedWait.h"
#include "core/ErrorCodes.h"
#include "core/LayerParameter.h"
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

// NMT, CAN and LSS frames go to the controller's commands with the network of the command, else
// of the device handle, in front; only the bytes the caller gave go out.
TEST_F(GatewayCANopenToOrim2Test, BusServicesGoOnTheNetworkOfTheCommandOrOfTheHandle)
{
    ASSERT_TRUE(handle);
    struct SCase
    {
        const char* name;
        DWORD commandId;
        std::function<void(CCommand_PS_CANopen&)> fill;
        BYTE opCode; // 0: nothing goes on the line
        Bytes fields; // after the network id
        BOOL result;
        DWORD code;
        Bytes returned; // return parameter 0 where the command has one
    };
    const Bytes lss = routed::Pattern(10);
    const SCase cases[] = {
        {"NMT", 0x10,
         [](CCommand_PS_CANopen& c) {
             routed::Put<BYTE>(c, 0, 0x01);
             routed::Put<BYTE>(c, 1, k_Drive);
         },
         0x4B, {k_Drive, 0x01}, TRUE, 0, {}},
        {"send CAN frame", 0x20,
         [](CCommand_PS_CANopen& c) {
             routed::Put<DWORD>(c, 0, 0x10181);
             routed::Put<BYTE>(c, 1, 3);
             const Bytes data = {1, 2, 3, 4, 5};
             c.SetParameterData(2, data.data(), static_cast<DWORD>(data.size()));
         },
         0x50, {0x81, 0x01, 3, 0, 1, 2, 3, 0, 0, 0, 0, 0}, TRUE, 0, {}},
        {"request CAN frame", 0x21,
         [](CCommand_PS_CANopen& c) {
             routed::Put<DWORD>(c, 0, 0x281);
             routed::Put<BYTE>(c, 1, 2);
         },
         0x51, {0x81, 0x02, 2, 0}, TRUE, 0, {0, 0}},
        {"read CAN frame", 0x22,
         [](CCommand_PS_CANopen& c) {
             routed::Put<DWORD>(c, 0, 0x281);
             routed::Put<BYTE>(c, 1, 2);
             routed::Put<DWORD>(c, 2, 100);
         },
         0, {}, FALSE, k_Error_Device_IllegalCommand, {}},
        {"send LSS frame", 0x30,
         [&lss](CCommand_PS_CANopen& c) {
             c.SetParameterData(0, lss.data(), static_cast<DWORD>(lss.size()));
         },
         0x54, Bytes(lss.begin(), lss.begin() + 8), TRUE, 0, {}},
        {"read LSS frame", 0x31, [](CCommand_PS_CANopen& c) { routed::Put<WORD>(c, 0, 50); },
         0x55, {50, 0}, TRUE, 0, Bytes(8, 0)},
    };
    // The handle's network, then one a layer parameter of the command names.
    for (const std::optional<WORD> network : {std::optional<WORD>{}, std::optional<WORD>{0x0102}})
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (network ? " on the command's network" : ""));
            CCommand_PS_CANopen command(c.commandId);
            c.fill(command);
            if (network)
            {
                CLayerParameterStack stack;
                CLayerParameterSet deviceSet(DEVICE_COMMAND_SET_LAYER);
                deviceSet.AddParameter("RemoteNetworkId", &*network, 2, 0);
                stack.PushLayerParameterSet(deviceSet);
                stack.PushLayerParameterSet(CLayerParameterSet(PROTOCOL_STACK_LAYER));
                command.SetLayerParameterStack(&stack);
            }
            const size_t before = line->Requests().size();
            EXPECT_EQ(client->Run(command), c.result);
            EXPECT_EQ(routed::CodeOf(command), c.code);
            const auto requests = line->Requests();
            if (c.opCode)
            {
                ASSERT_EQ(requests.size(), before + 1);
                const WORD sent = network.value_or(0);
                Bytes expected = {static_cast<BYTE>(sent), static_cast<BYTE>(sent >> 8)};
                expected.insert(expected.end(), c.fields.begin(), c.fields.end());
                EXPECT_EQ(requests.back().first, c.opCode);
                EXPECT_EQ(requests.back().second, expected);
            }
            else
            {
                EXPECT_EQ(requests.size(), before);
            }
            if (c.commandId == 0x21 || c.commandId == 0x22 || c.commandId == 0x31)
            {
                EXPECT_EQ(ReturnedBytes(command, 0), c.returned);
            }
            EXPECT_FALSE(gateway.IsLocked());
        }

    // After a network indication, NMT of this thread goes to the network it named.
    CCommand_PS_CANopen indication(0x06);
    routed::Put<DWORD>(indication, 1, 0x580u + k_Drive);
    routed::Put<WORD>(indication, 2, 3);
    routed::Put<BYTE>(indication, 3, k_Drive);
    ASSERT_TRUE(client->Run(indication));
    CCommand_PS_CANopen nmt(0x10);
    routed::Put<BYTE>(nmt, 0, 0x02);
    routed::Put<BYTE>(nmt, 1, 9);
    ASSERT_TRUE(client->Run(nmt)) << std::hex << routed::CodeOf(nmt);
    EXPECT_EQ(Requests(0x4B).back(), (Bytes{3, 0, 9, 0x02}));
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
