// A drive behind a ZUNA2 P controller, end to end: the drive's device commands go down the
// "CANopen" stack opened over the controller, whose gateway turns them into the controller's
// own commands on "TARLO SERIAL V2" over a pseudo-terminal; the simulated controller forwards
// them to the simulated drive behind it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/Command_DCS.h"
#include "commands/Command_PS.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SerialWorld.h"
#include "interface/SimDriverPath.h"
#include "interface/UsbHidWorld.h"
#include "protocol/ProtocolStackManager.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"
#include "RoutedSdoClient.h"
#include "Zuna2ObjectAccess.h"

namespace RoutingThroughControllerTestLocal
{
namespace
{

namespace
{
using zuna2::Bytes;

TEST(RoutingThroughControllerTest, DriveBehindControllerReadsAndWritesObjects)
{
    CSerialWorld world;
    zsim::ObjectDictionary controller;
    zsim::ObjectDictionary drive;
    drive.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
    drive.Add(0x6081, 0, zsim::OdAccess::ReadWrite, 4, 0);
    drive.AddString(0x1008, 0, zsim::OdAccess::Const, "drive behind the controller");
    auto node = std::make_shared<zsim::Orim2SerialV2Node>(&controller);
    node->Route(2, &drive);
    auto line = std::make_shared<zsim::SerialV2LineResponder>(node);
    zsim::PtyDevice* pDevice = &world.AddDevice("COM1", line);

    // One instance key for every manager, so that all of them see the same handles.
    CProtocolStackManager stacks(0);
    CErrorInfo error;
    ASSERT_TRUE(stacks.InitProtocolStack("TARLO SERIAL V2", "RS232", &error))
        << std::hex << error.GetErrorCode();
    HANDLE hSerial = stacks.OpenProtocolStack("TARLO SERIAL V2", "RS232", "COM1", &error);
    ASSERT_TRUE(hSerial) << std::hex << error.GetErrorCode();
    ASSERT_TRUE(stacks.InitGatewayProtocolStack("CANopen", "ZUNA2 P", "TARLO SERIAL V2", &error))
        << std::hex << error.GetErrorCode();
    HANDLE hRouted = stacks.OpenGateway("CANopen", "ZUNA2 P", hSerial, &error);
    ASSERT_TRUE(hRouted) << std::hex << error.GetErrorCode();

    CDeviceCommandSetManager drives(0);
    ASSERT_TRUE(drives.InitDevice("ZUNA2", "CANopen", &error)) << std::hex << error.GetErrorCode();
    HANDLE hDrive = drives.OpenDevice("ZUNA2", hRouted, &error);
    ASSERT_TRUE(hDrive) << std::hex << error.GetErrorCode();

    // The drive is node 2 on the controller's CAN network.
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
    EXPECT_EQ(drive.GetUnsigned(0x6081, 0), 1000u);
    // The controller's own dictionary saw nothing.
    EXPECT_FALSE(controller.HasObject(0x6081));

    drives.CloseAllDevices(nullptr, nullptr);
    stacks.CloseAllGateways(hSerial, nullptr);
    stacks.CloseAllProtocolStacks(nullptr);
    pDevice->Stop();
}
} // namespace

namespace
{
struct SGatewayDevice
{
    const char* device;
    std::shared_ptr<zsim::SerialV2Handler> (*node)(zsim::ObjectDictionary* pOwn,
                                                   zsim::ObjectDictionary* pDrive);
};

template <class Node>
std::shared_ptr<zsim::SerialV2Handler> RoutingNode(zsim::ObjectDictionary* pOwn,
                                                   zsim::ObjectDictionary* pDrive)
{
    auto node = std::make_shared<Node>(pOwn);
    node->Route(2, pDrive);
    return node;
}

// The managers of a key other than 0 reach one another's handles at every step down: the
// stack's own device manager, the device and the device's stack manager all take the key.
TEST(RoutingThroughControllerTest, AGatewayDeviceWorksUnderAnyInstanceKey)
{
    const SGatewayDevice cases[] = {
        {"ZUNA2", &RoutingNode<zsim::Zuna2SerialV2Node>},
        {"ZUNA2 P", &RoutingNode<zsim::Orim2SerialV2Node>},
    };
    for (const SGatewayDevice& c : cases)
    {
        SCOPED_TRACE(c.device);
        CSerialWorld world;
        zsim::ObjectDictionary own;
        zsim::ObjectDictionary drive;
        drive.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
        auto line = std::make_shared<zsim::SerialV2LineResponder>(c.node(&own, &drive));
        zsim::PtyDevice* pDevice = &world.AddDevice("COM1", line);

        CProtocolStackManager stacks(0x7241);
        CErrorInfo error;
        ASSERT_TRUE(stacks.InitProtocolStack("TARLO SERIAL V2", "RS232", &error));
        HANDLE hSerial = stacks.OpenProtocolStack("TARLO SERIAL V2", "RS232", "COM1", &error);
        ASSERT_TRUE(hSerial) << std::hex << error.GetErrorCode();
        ASSERT_TRUE(stacks.InitGatewayProtocolStack("CANopen", c.device, "TARLO SERIAL V2", &error))
            << std::hex << error.GetErrorCode();
        HANDLE hRouted = stacks.OpenGateway("CANopen", c.device, hSerial, &error);
        ASSERT_TRUE(hRouted) << std::hex << error.GetErrorCode();

        // "Initiate SDO Upload" of 0x1000/0 at node 2, behind the gateway device.
        CCommand_PS_CANopen upload(0x03);
        routed::Put<DWORD>(upload, 0, 0x602);
        routed::Put<DWORD>(upload, 1, 0x582);
        routed::Put<WORD>(upload, 2, 0x1000);
        routed::Put<BYTE>(upload, 3, 0);
        upload.SetTimeout(3000);
        EXPECT_TRUE(stacks.ExecuteCommand(&upload, hRouted, nullptr))
            << std::hex << routed::CodeOf(upload);
        EXPECT_EQ(routed::Returned(upload, 7), 0u);
        EXPECT_EQ(routed::ReturnedBytes(upload, 6), (Bytes{0x92, 0x01, 0x02, 0x00}));

        EXPECT_TRUE(stacks.CloseAllGateways(hSerial, nullptr));
        EXPECT_TRUE(stacks.CloseAllProtocolStacks(nullptr));
        pDevice->Stop();
    }
}
} // namespace

namespace
{
// A device that CANopen is routed through, reached over one stack and interface, and the object
// that takes the routed stack's time-out there.
struct STimeoutRoute
{
    const char* device;
    const char* stack;
    const char* interfaceName;
    WORD index;
};

// Reads and writes the device's own objects for the "TARLO SERIAL V2" routes.
std::shared_ptr<zsim::SerialV2Handler> OwnNode(const char* device, zsim::ObjectDictionary* pOwn)
{
    if (std::string(device) == "ZUNA2")
        return std::make_shared<zsim::Zuna2SerialV2Node>(pOwn);
    return std::make_shared<zsim::Orim2SerialV2Node>(pOwn);
}
} // namespace

// A new time-out of the routed stack goes to the device's object for how it is reached: 0x2005
// over RS-232, 0x2006 over USB, 0x2007 for a controller on CAN.
TEST(RoutingThroughControllerTest, TheRoutedTimeOutIsWrittenToTheObjectOfTheRoute)
{
    const STimeoutRoute routes[] = {
        {"ZUNA2", "TARLO SERIAL V2", "RS232", 0x2005},
        {"ZUNA2", "TARLO SERIAL V2", "USB", 0x2006},
        {"ZUNA2 P", "TARLO SERIAL V2", "RS232", 0x2005},
        {"ZUNA2 P", "TARLO SERIAL V2", "USB", 0x2006},
        {"ZUNA2 P", "CANopen", "IXXAT", 0x2007},
    };
    for (const STimeoutRoute& route : routes)
    {
        SCOPED_TRACE(std::string(route.device) + " over " + route.interfaceName);
        CSerialWorld serialWorld;
        CUsbHidWorld usbWorld;
        zsim::ObjectDictionary own;
        for (const WORD index : {0x2005, 0x2006})
            own.Add(index, 0, zsim::OdAccess::ReadWrite, 2, 0);
        auto line = std::make_shared<zsim::SerialV2LineResponder>(OwnNode(route.device, &own));
        std::string portName = "COM1";
        zsim::PtyDevice* pPty = nullptr;
        zunasim::TableDictionary* pCanObjects = nullptr;
        if (std::string(route.interfaceName) == "RS232")
        {
            pPty = &serialWorld.AddDevice("COM1", line);
        }
        else if (std::string(route.interfaceName) == "USB")
        {
            usbWorld.AddFtdi("usb-a", "FT000001", 0x1011, line);
            portName = "USB0";
        }
        else
        {
            UseSimulatedDrivers();
            zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
            zunasim::CanOpenNetwork::Instance().AddNode(0, 0, zunasim::NodeFamily::Orim2, 1);
            pCanObjects = zunasim::CanOpenNetwork::Instance().GetDictionary(0, 0, 1);
            pCanObjects->AddUnsigned(0x2007, 0, zunasim::TableDictionary::ReadWrite, 0, 2);
            portName = "CAN0";
        }

        CProtocolStackManager stacks(0x7300);
        CErrorInfo error;
        ASSERT_TRUE(stacks.InitProtocolStack(route.stack, route.interfaceName, &error));
        const std::string interfaceName = pCanObjects ? "IXXAT_USB-to-CAN compact 0"
                                                      : route.interfaceName;
        HANDLE hComm = stacks.OpenProtocolStack(route.stack, interfaceName, portName, &error);
        ASSERT_TRUE(hComm) << std::hex << error.GetErrorCode();
        ASSERT_TRUE(stacks.InitGatewayProtocolStack("CANopen", route.device, route.stack, &error));
        HANDLE hRouted = stacks.OpenGateway("CANopen", route.device, hComm, &error);
        ASSERT_TRUE(hRouted) << std::hex << error.GetErrorCode();

        EXPECT_TRUE(stacks.SetProtocolStackSettings(hRouted, 0, 700, FALSE, &error))
            << std::hex << error.GetErrorCode();
        if (pCanObjects)
        {
            EXPECT_EQ(pCanObjects->Peek(0x2007, 0), (Bytes{0xBC, 0x02}));
        }
        for (const WORD index : {0x2005, 0x2006})
            EXPECT_EQ(own.GetUnsigned(index, 0), index == route.index ? 700u : 0u) << index;
        EXPECT_TRUE(stacks.CloseAllGateways(hComm, nullptr));
        EXPECT_TRUE(stacks.CloseAllProtocolStacks(nullptr));
        if (pPty)
            pPty->Stop();
        zunasim::CanOpenNetwork::Instance().Reset();
    }
}

}  // namespace
}  // namespace RoutingThroughControllerTestLocal
