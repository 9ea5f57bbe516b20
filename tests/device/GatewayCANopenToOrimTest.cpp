// The "CANopen" stack's gateway through a "ZUNA P" controller: CANopen commands for the nodes
// behind it become the controller's own commands with their port number, checked on the
// INFOTEAM SERIAL line of a simulated controller on a pseudo-terminal that carries object
// requests to the nodes on its CAN networks. Downloads go to the controller in pieces of 63
// bytes.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "RoutedSdoClient.h"
#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/LayerParameter.h"
#include "device/DeviceCommandSetManager.h"
#include "device/GatewayPStoDCS.h"
#include "interface/SerialWorld.h"
#include "protocol/ProtocolStackManager.h"
#include "sim/devices/SerialNodeResponders.h"
#include "sim/devices/SerialV2Nodes.h"
#include "Zuna2ObjectAccess.h"

namespace GatewayCANopenToOrimTestLocal
{
namespace
{

namespace
{
using routed::Bytes;
using routed::CodeOf;
using routed::Put;
using routed::Returned;
using routed::ReturnedBytes;

constexpr BYTE k_Drive = 2;
constexpr BYTE k_OpSegmentWrite = 0x15;

LONG NextKey()
{
    static std::atomic<LONG> key{0x6C00};
    return ++key;
}

class GatewayCANopenToOrimTest : public ::testing::Test
{
protected:
    GatewayCANopenToOrimTest() : manager(NextKey())
    {
        own.Define(0x1000, 0, {0x91, 0x01, 0x00, 0x00}, true);
        own.Define(0x5005, 0, {0x00, 0x00});
        // The same node id on the controller's two CAN networks.
        drive.Add(0x6040, 0, zsim::OdAccess::ReadWrite, 2, 0x000F, "Controlword");
        drive.AddDomain(0x2100, 0, zsim::OdAccess::ReadWrite, {}, 512, "Program");
        drive.AddString(0x1008, 0, zsim::OdAccess::Const, "drive on the first CAN network of the ZUNA P");
        second.Add(0x6040, 0, zsim::OdAccess::ReadWrite, 2, 0, "Controlword");
        responder = std::make_shared<zsim::InfoteamSerialOrimResponder>(&own);
        responder->With([this](zsim::InfoteamSerialOrimNode& node) {
            node.Route(1, k_Drive, &drive);
            node.Route(2, k_Drive, &second);
        });
        pDevice = &world.AddDevice("COM1", responder);
        CErrorInfo error;
        EXPECT_TRUE(manager.InitDevice("ZUNA P", "INFOTEAM SERIAL", "RS232", &error));
        handle = manager.OpenDevice("ZUNA P", "INFOTEAM SERIAL", "RS232", "COM1", &error);
        EXPECT_TRUE(handle) << std::hex << error.GetErrorCode();
        client = std::make_unique<routed::SdoClient>(
            routed::SdoClient{gateway, manager, handle, 0x600u + k_Drive});
    }
    ~GatewayCANopenToOrimTest() override
    {
        manager.CloseAllDevicesAndProtocolStacks(nullptr);
        pDevice->Stop();
    }

    // The request blocks of one op-code the controller received, without package type and
    // op-code.
    std::vector<Bytes> Requests(BYTE opCode)
    {
        std::vector<Bytes> found;
        for (const Bytes& payload :
             responder->With([](zsim::InfoteamSerialOrimNode& node) { return node.requests; }))
            if (payload.size() >= 2 && payload[0] == 0xF1 && payload[1] == opCode)
                found.emplace_back(payload.begin() + 2, payload.end());
        return found;
    }
    size_t RequestCount()
    {
        return responder->With([](zsim::InfoteamSerialOrimNode& node) { return node.requests.size(); });
    }

    zsim::MapObjectAccess own;
    zsim::ObjectDictionary drive;
    zsim::ObjectDictionary second;
    CSerialWorld world;
    std::shared_ptr<zsim::InfoteamSerialOrimResponder> responder;
    zsim::PtyDevice* pDevice = nullptr;
    CDeviceCommandSetManager manager;
    HANDLE handle = nullptr;
    CGatewayCANopenToOrim gateway;
    std::unique_ptr<routed::SdoClient> client;
};

TEST_F(GatewayCANopenToOrimTest, DownloadGoesToTheControllerInPiecesOf63)
{
    ASSERT_TRUE(handle);
    // Control bytes of the controller's segments: the count in bits 0-6, bit 7 on the last.
    const struct
    {
        size_t length;
        std::vector<BYTE> controlBytes;
    } cases[] = {
        {20, {0x80 | 20}},
        {63, {0x80 | 63}},
        {64, {63, 0x80 | 1}},
        {126, {63, 0x80 | 63}},
        {200, {63, 63, 63, 0x80 | 11}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        const size_t before = Requests(k_OpSegmentWrite).size();
        const Bytes data = routed::Pattern(c.length);
        ASSERT_TRUE(client->Download(0x2100, 0, data)) << std::hex << client->abortCode;
        std::vector<Bytes> segments = Requests(k_OpSegmentWrite);
        segments.erase(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_EQ(segments.size(), c.controlBytes.size());
        Bytes carried;
        for (size_t i = 0; i < segments.size(); ++i)
        {
            ASSERT_GE(segments[i].size(), 2u);
            EXPECT_EQ(segments[i][0], 1) << "port number";
            EXPECT_EQ(segments[i][1], c.controlBytes[i]);
            EXPECT_EQ(segments[i].size(), 2u + (c.controlBytes[i] & 0x7F));
            carried.insert(carried.end(), segments[i].begin() + 2, segments[i].end());
        }
        EXPECT_EQ(carried, data);
        EXPECT_EQ(drive.Get(0x2100, 0), data);
        EXPECT_FALSE(gateway.IsLocked());
    }
    // The initiate: port, index, sub-index, node, length.
    EXPECT_EQ(Requests(0x13).front(), (Bytes{1, 0x00, 0x21, 0x00, k_Drive, 20, 0, 0, 0}));
}

TEST_F(GatewayCANopenToOrimTest, NothingGoesToTheControllerUntilAPieceIsFull)
{
    ASSERT_TRUE(handle);
    const Bytes data = routed::Pattern(64);
    CCommand_PS_CANopen initiate(0x01);
    ASSERT_TRUE(client->InitiateDownload(0x2100, 0, data, &initiate));
    for (size_t offset = 0, toggle = 0; offset < 63; offset += 7, toggle ^= 1)
    {
        CCommand_PS_CANopen segment(0x02);
        ASSERT_TRUE(client->DownloadSegment(data, offset, static_cast<int>(toggle), &segment));
        // Returns the client's toggle; the transfer stays open under the lock.
        EXPECT_EQ(Returned(segment, 1), toggle);
        EXPECT_EQ(Requests(k_OpSegmentWrite).size(), offset + 7 < 63 ? 0u : 1u);
        EXPECT_TRUE(gateway.IsLocked());
    }
    CCommand_PS_CANopen last(0x02);
    ASSERT_TRUE(client->DownloadSegment(data, 63, 1, &last));
    EXPECT_EQ(Requests(k_OpSegmentWrite).back(), (Bytes{1, 0x81, data[63]}));
    EXPECT_FALSE(gateway.IsLocked());
    EXPECT_EQ(drive.Get(0x2100, 0), data);
}

TEST_F(GatewayCANopenToOrimTest, UploadsAreAnsweredExpeditedOrWithTheLengthTheControllerGives)
{
    ASSERT_TRUE(handle);
    // A 2-byte object: expedited without size, zero-padded.
    Bytes value;
    ASSERT_TRUE(client->Upload(0x6040, 0, &value)) << std::hex << client->abortCode;
    EXPECT_EQ(value, (Bytes{0x0F, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Requests(0x10).back(), (Bytes{1, 0x40, 0x60, 0x00, k_Drive}));

    // A string: the controller's read fails, its segmented read gives the length.
    const std::string text = "drive on the first CAN network of the ZUNA P";
    CCommand_PS_CANopen initiate(0x03);
    ASSERT_TRUE(client->InitiateUpload(0x1008, 0, &initiate)) << std::hex << CodeOf(initiate);
    EXPECT_EQ(Returned(initiate, 1), 0u);
    EXPECT_EQ(Returned(initiate, 2), 1u);
    EXPECT_EQ(ReturnedBytes(initiate, 6), (Bytes{static_cast<BYTE>(text.size()), 0, 0, 0}));
    EXPECT_EQ(Returned(initiate, 7), 0u);
    EXPECT_EQ(Requests(0x12).back(), (Bytes{1, 0x08, 0x10, 0x00, k_Drive}));
    CCommand_PS_CANopen abort(0x05);
    Put<DWORD>(abort, 0, 0x600u + k_Drive);
    EXPECT_TRUE(client->Run(abort));

    ASSERT_TRUE(client->Upload(0x1008, 0, &value)) << std::hex << client->abortCode;
    EXPECT_EQ(std::string(value.begin(), value.end()), text);
    // The controller's segment read carries only the port.
    EXPECT_EQ(Requests(0x14).back(), (Bytes{1}));
    EXPECT_FALSE(gateway.IsLocked());
}

TEST_F(GatewayCANopenToOrimTest, PortNumberOfTheCommandComesBeforeThatOfTheDevice)
{
    ASSERT_TRUE(handle);
    // The device handle's port number, 1 unless set.
    ASSERT_TRUE(client->Download(0x6040, 0, {0x06, 0x00}));
    EXPECT_EQ(drive.GetUnsigned(0x6040, 0), 0x0006u);
    EXPECT_EQ(second.GetUnsigned(0x6040, 0), 0u);

    // A layer-3 "PortNumber" of the stack command chooses the other network.
    CLayerParameterStack stack;
    CLayerParameterSet deviceSet(DEVICE_COMMAND_SET_LAYER);
    const BYTE port = 2;
    deviceSet.AddParameter("PortNumber", &port, 1, 0);
    stack.PushLayerParameterSet(deviceSet);
    stack.PushLayerParameterSet(CLayerParameterSet(PROTOCOL_STACK_LAYER));
    CCommand_PS_CANopen write(0x01);
    write.SetLayerParameterStack(&stack);
    ASSERT_TRUE(client->InitiateDownload(0x6040, 0, {0x07, 0x00}, &write)) << std::hex << CodeOf(write);
    EXPECT_EQ(second.GetUnsigned(0x6040, 0), 0x0007u);
    EXPECT_EQ(Requests(0x11).back(), (Bytes{2, 0x40, 0x60, 0x00, k_Drive, 0x07, 0x00, 0x00, 0x00}));

    // NMT goes with the port too: port, node (16-bit), command specifier (16-bit).
    CCommand_PS_CANopen nmt(0x10);
    Put<BYTE>(nmt, 0, 0x01);
    Put<BYTE>(nmt, 1, k_Drive);
    ASSERT_TRUE(client->Run(nmt)) << std::hex << CodeOf(nmt);
    EXPECT_EQ(Requests(0x0E).back(), (Bytes{1, k_Drive, 0, 0x01, 0}));

    // The routed time-out goes to the controller's own node on port 0.
    EXPECT_TRUE(gateway.SetGatewayTimeout(&manager, handle, 500));
    EXPECT_EQ(own.Value(0x5005, 0), (Bytes{0xF4, 0x01}));
    EXPECT_EQ(Requests(0x11).back(), (Bytes{0, 0x05, 0x50, 0x00, 1, 0xF4, 0x01, 0x00, 0x00}));
}

// CAN and LSS frames go to the controller with the port of the handle in front, or the one the
// command names.
TEST_F(GatewayCANopenToOrimTest, FramesGoToAPortOfTheController)
{
    ASSERT_TRUE(handle);
    CCommand_PS_CANopen send(0x20);
    Put<DWORD>(send, 0, 0x181);
    Put<BYTE>(send, 1, 2);
    const Bytes frame = {0xA1, 0xA2, 0xA3};
    send.SetParameterData(2, frame.data(), static_cast<DWORD>(frame.size()));
    CLayerParameterStack stack;
    CLayerParameterSet deviceSet(DEVICE_COMMAND_SET_LAYER);
    const BYTE port = 2;
    deviceSet.AddParameter("PortNumber", &port, 1, 0);
    stack.PushLayerParameterSet(deviceSet);
    stack.PushLayerParameterSet(CLayerParameterSet(PROTOCOL_STACK_LAYER));
    send.SetLayerParameterStack(&stack);
    ASSERT_TRUE(client->Run(send)) << std::hex << CodeOf(send);
    EXPECT_EQ(Requests(0x20).back(), (Bytes{2, 0x81, 0x01, 2, 0, 0xA1, 0xA2, 0, 0, 0, 0, 0, 0}));

    CCommand_PS_CANopen request(0x21);
    Put<DWORD>(request, 0, 0x281);
    Put<BYTE>(request, 1, 3);
    ASSERT_TRUE(client->Run(request)) << std::hex << CodeOf(request);
    Bytes expected = {1, 0x81, 0x02, 3, 0};
    expected.resize(54, 0);
    EXPECT_EQ(Requests(0x21).back(), expected);
    EXPECT_EQ(ReturnedBytes(request, 0), (Bytes{0xA0, 0xA1, 0xA2}));

    CCommand_PS_CANopen lss(0x30);
    const Bytes data = routed::Pattern(9);
    lss.SetParameterData(0, data.data(), static_cast<DWORD>(data.size()));
    ASSERT_TRUE(client->Run(lss)) << std::hex << CodeOf(lss);
    expected = {1};
    expected.insert(expected.end(), data.begin(), data.begin() + 8);
    EXPECT_EQ(Requests(0x30).back(), expected);

    CCommand_PS_CANopen readLss(0x31);
    Put<WORD>(readLss, 0, 40);
    ASSERT_TRUE(client->Run(readLss)) << std::hex << CodeOf(readLss);
    EXPECT_EQ(Requests(0x31).back(), (Bytes{1, 40, 0}));
    EXPECT_EQ(ReturnedBytes(readLss, 0), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    EXPECT_FALSE(gateway.IsLocked());
}

TEST_F(GatewayCANopenToOrimTest, FailuresGiveTheirCodesAsAbortCode)
{
    ASSERT_TRUE(handle);
    const struct
    {
        const char* name;
        DWORD clientToServer;
        WORD index;
        BOOL upload;
        DWORD code;
        size_t requests; // sent to the controller
    } cases[] = {
        {"COB-ID outside the SDO range", 0x700, 0x6040, FALSE, k_Error_BadParameter, 0},
        {"COB-ID outside the SDO range", 0x700, 0x6040, TRUE, k_Error_BadParameter, 0},
        {"missing object, download", 0x602, 0x5555, FALSE, zsim::SdoAbort::kNoObject, 1},
        // The expedited read and the segmented one both fail.
        {"missing object, upload", 0x602, 0x5555, TRUE, zsim::SdoAbort::kNoObject, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        client->clientToServer = c.clientToServer;
        const size_t before = RequestCount();
        Bytes value;
        const BOOL result = c.upload ? client->Upload(c.index, 0, &value)
                                     : client->Download(c.index, 0, {1, 2});
        EXPECT_FALSE(result);
        EXPECT_EQ(client->abortCode, c.code);
        EXPECT_EQ(RequestCount() - before, c.requests);
        EXPECT_FALSE(gateway.IsLocked());
    }
}

TEST_F(GatewayCANopenToOrimTest, AbortEndsARoutedDownloadAndFreesTheController)
{
    ASSERT_TRUE(handle);
    const Bytes data = routed::Pattern(100);
    CCommand_PS_CANopen initiate(0x01);
    ASSERT_TRUE(client->InitiateDownload(0x2100, 0, data, &initiate));
    for (size_t offset = 0; offset < 70; offset += 7)
    {
        CCommand_PS_CANopen segment(0x02);
        ASSERT_TRUE(client->DownloadSegment(data, offset, (offset / 7) & 1, &segment));
    }
    ASSERT_EQ(Requests(k_OpSegmentWrite).size(), 1u);
    const size_t before = RequestCount();
    CCommand_PS_CANopen abort(0x05);
    Put<DWORD>(abort, 0, 0x600u + k_Drive);
    Put<WORD>(abort, 1, 0x2100);
    Put<DWORD>(abort, 3, 0x08000000);
    EXPECT_TRUE(client->Run(abort)) << std::hex << CodeOf(abort);
    EXPECT_FALSE(gateway.IsLocked());
    // The controller's abort sends nothing; its locks are free for the next command.
    EXPECT_EQ(RequestCount(), before);
    EXPECT_EQ(drive.Get(0x2100, 0), Bytes{});
    CCommand_PS_CANopen late(0x02);
    EXPECT_FALSE(client->DownloadSegment(data, 70, 0, &late));
    EXPECT_EQ(late.GetStatus(), COMMAND_IDLE);
    ASSERT_TRUE(client->Download(0x6040, 0, {0x0B, 0x00})) << std::hex << client->abortCode;
    EXPECT_EQ(drive.GetUnsigned(0x6040, 0), 0x000Bu);
}

TEST_F(GatewayCANopenToOrimTest, IndicationIsTrueAndReadCanFrameIsNotHandled)
{
    CCommand_PS_CANopen indication(0x06);
    EXPECT_TRUE(client->Run(indication));
    EXPECT_EQ(indication.GetStatus(), COMMAND_IDLE);
    CCommand_PS_CANopen readFrame(0x22);
    EXPECT_FALSE(client->Run(readFrame));
    EXPECT_EQ(readFrame.GetStatus(), COMMAND_IDLE);
    EXPECT_FALSE(gateway.IsLocked());
}

// A ZUNA2 drive behind a ZUNA P controller, end to end: the drive's device commands go down
// the "CANopen" stack opened over the controller, whose gateway turns them into the
// controller's own commands on "INFOTEAM SERIAL" over a pseudo-terminal.
TEST(RoutingThroughOrimTest, DriveBehindZunaPReadsAndWritesObjects)
{
    zsim::MapObjectAccess controller;
    zsim::ObjectDictionary driveObjects;
    driveObjects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
    driveObjects.Add(0x6081, 0, zsim::OdAccess::ReadWrite, 4, 0);
    driveObjects.AddString(0x1008, 0, zsim::OdAccess::Const, "drive behind the ZUNA P controller");
    driveObjects.AddDomain(0x2100, 0, zsim::OdAccess::ReadWrite, {}, 512, "Program");
    CSerialWorld world;
    auto responder = std::make_shared<zsim::InfoteamSerialOrimResponder>(&controller);
    responder->With([&](zsim::InfoteamSerialOrimNode& node) { node.Route(1, 2, &driveObjects); });
    zsim::PtyDevice* pDevice = &world.AddDevice("COM1", responder);

    // One instance key for every manager, so that all of them see the same handles.
    const LONG key = 0;
    CProtocolStackManager stacks(key);
    CErrorInfo error;
    ASSERT_TRUE(stacks.InitProtocolStack("INFOTEAM SERIAL", "RS232", &error))
        << std::hex << error.GetErrorCode();
    HANDLE hSerial = stacks.OpenProtocolStack("INFOTEAM SERIAL", "RS232", "COM1", &error);
    ASSERT_TRUE(hSerial) << std::hex << error.GetErrorCode();
    // The controller's acknowledge of each request is awaited for the line's time-out (500 ms by
    // default), which a busy machine can make the simulated controller miss: the request then
    // fails with the line's read error, and the routed transfer it was part of with it. A
    // time-out of seconds leaves the controller all the time it needs.
    DWORD baudrate = 0;
    DWORD timeout = 0;
    ASSERT_TRUE(stacks.GetProtocolStackSettings(hSerial, &baudrate, &timeout, &error));
    ASSERT_TRUE(stacks.SetProtocolStackSettings(hSerial, baudrate, 10000, FALSE, &error))
        << std::hex << error.GetErrorCode();
    ASSERT_TRUE(stacks.InitGatewayProtocolStack("CANopen", "ZUNA P", "INFOTEAM SERIAL", &error))
        << std::hex << error.GetErrorCode();
    HANDLE hRouted = stacks.OpenGateway("CANopen", "ZUNA P", hSerial, &error);
    ASSERT_TRUE(hRouted) << std::hex << error.GetErrorCode();

    CDeviceCommandSetManager drives(key);
    ASSERT_TRUE(drives.InitDevice("ZUNA2", "CANopen", &error)) << std::hex << error.GetErrorCode();
    HANDLE hDrive = drives.OpenDevice("ZUNA2", hRouted, &error);
    ASSERT_TRUE(hDrive) << std::hex << error.GetErrorCode();

    // The drive is node 2 on the controller's CAN network of port 1.
    CCommand_DCS_Zuna2 read(0x20010);
    zuna2::Address(read, 0x1000, 0, 2);
    read.SetTimeout(3000);
    EXPECT_TRUE(drives.ExecuteCommand(&read, hDrive, nullptr)) << std::hex << zuna2::CodeOf(read);
    EXPECT_EQ(zuna2::ReturnedOctets(read, 1), (Bytes{0x92, 0x01, 0x02, 0x00}));

    CCommand_DCS_Zuna2 write(0x20011);
    zuna2::Address(write, 0x6081, 0, 2);
    const Bytes velocity = {0xE8, 0x03, 0x00, 0x00};
    write.SetParameterData(3, velocity.data(), 4);
    zuna2::Set<DWORD>(write, 4, 4);
    write.SetTimeout(3000);
    EXPECT_TRUE(drives.ExecuteCommand(&write, hDrive, nullptr)) << std::hex << zuna2::CodeOf(write);
    EXPECT_EQ(driveObjects.GetUnsigned(0x6081, 0), 1000u);
    EXPECT_TRUE(controller.Value(0x6081, 0).empty());

    // Segmented both ways: on CANopen the drive's segments are SDO segments of 7 bytes, which
    // the controller's gateway passes on in its own pieces.
    const Bytes program = routed::Pattern(150);
    CCommand_DCS_Zuna2 initiateWrite(0x20013);
    zuna2::Address(initiateWrite, 0x2100, 0, 2);
    zuna2::Set<DWORD>(initiateWrite, 3, static_cast<DWORD>(program.size()));
    initiateWrite.SetTimeout(3000);
    ASSERT_TRUE(drives.ExecuteCommand(&initiateWrite, hDrive, nullptr))
        << std::hex << zuna2::CodeOf(initiateWrite);
    BYTE toggle = 0;
    for (size_t position = 0; position < program.size(); position += 7, toggle ^= 0x40)
    {
        const size_t count = std::min<size_t>(7, program.size() - position);
        const bool more = position + count < program.size();
        CCommand_DCS_Zuna2 segment(0x20015);
        zuna2::Set<BYTE>(segment, 1, static_cast<BYTE>(count | toggle | (more ? 0x80 : 0)));
        segment.SetParameterData(2, program.data() + position, static_cast<DWORD>(count));
        segment.SetTimeout(3000);
        ASSERT_TRUE(drives.ExecuteCommand(&segment, hDrive, nullptr))
            << std::hex << zuna2::CodeOf(segment);
    }
    EXPECT_EQ(driveObjects.Get(0x2100, 0), program);

    CCommand_DCS_Zuna2 initiateRead(0x20012);
    zuna2::Address(initiateRead, 0x1008, 0, 2);
    initiateRead.SetTimeout(3000);
    ASSERT_TRUE(drives.ExecuteCommand(&initiateRead, hDrive, nullptr))
        << std::hex << zuna2::CodeOf(initiateRead);
    std::string text;
    toggle = 0;
    for (int round = 0; round < 20; ++round, toggle ^= 0x40)
    {
        CCommand_DCS_Zuna2 segment(0x20014);
        zuna2::Set<BYTE>(segment, 1, toggle);
        segment.SetTimeout(3000);
        ASSERT_TRUE(drives.ExecuteCommand(&segment, hDrive, nullptr))
            << std::hex << zuna2::CodeOf(segment);
        const Bytes data = zuna2::ReturnedOctets(segment, 2);
        text.append(data.begin(), data.end());
        BYTE controlByte = 0;
        segment.GetReturnParameterData(1, &controlByte, 1);
        if ((controlByte & 0x80) == 0)
            break;
    }
    EXPECT_EQ(text, "drive behind the ZUNA P controller");

    drives.CloseAllDevices(nullptr, nullptr);
    stacks.CloseAllGateways(hSerial, nullptr);
    stacks.CloseAllProtocolStacks(nullptr);
    pDevice->Stop();
}
} // namespace

}  // namespace
}  // namespace GatewayCANopenToOrimTestLocal
