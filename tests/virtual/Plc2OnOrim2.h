#pragma once
// A "PLC 2" handle on the simulated ORIM2 controller ("ZUNA2 P"), through the real virtual,
// device, protocol and interface layers: over "CANopen" on the simulated IXXAT adapter (the
// controller is node 1 on its first bus), over "TARLO SERIAL V2" on RS-232 (a pseudo-terminal
// registered as "COM1") or on USB (a simulated FTDI device "USB0"). Behind the controller, node 5
// on its CAN network 2 is a device of its own dictionary. The journals of both dictionaries are
// what tests read.
//
//   class MyTest : public Plc2OnOrim2Test {};
//   TEST_P(MyTest, ...) { CCommand_VCS_Common type(0x22); ASSERT_TRUE(world->Run(type)); }
//   INSTANTIATE_TEST_SUITE_P(Links, MyTest, Orim2Links(), Orim2LinkName);

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/Command_VCS_CanOpen.h"
#include "core/CoveredGatewayCheck.h"
#include "core/LayerParameter.h"
#include "interface/UsbHidWorld.h"
#include "sim/devices/Orim2Controller.h"
#include "Drive2OnZuna2.h"

namespace orim2test
{
using zuna2test::Bytes;
using zuna2test::CGatewayClock;
using zuna2test::EntriesOf;
using zuna2test::ErrorOf;
using zuna2test::IdentityService;
using zuna2test::Journal;
using zuna2test::Kind;
using zuna2test::Pattern;
using zuna2test::Returned;
using zuna2test::ReturnedBytes;
using zuna2test::ReturnedUnsigned;
using zuna2test::SegmentSizes;
using zuna2test::Set;

enum class Orim2Link
{
    CanOpen,
    SerialV2,
    SerialV2Usb
};

inline std::string Orim2LinkName(const ::testing::TestParamInfo<Orim2Link>& info)
{
    switch (info.param)
    {
    case Orim2Link::CanOpen: return "CANopen";
    case Orim2Link::SerialV2: return "SerialV2";
    case Orim2Link::SerialV2Usb: return "SerialV2Usb";
    }
    return "";
}

inline void PrintTo(Orim2Link link, std::ostream* pOut)
{
    *pOut << Orim2LinkName(::testing::TestParamInfo<Orim2Link>(link, 0));
}

// The two links most tests run over.
inline auto Orim2Links()
{
    return ::testing::Values(Orim2Link::CanOpen, Orim2Link::SerialV2);
}

// "GetObject": 0 objectIndex, 1 objectSubIndex, 2 nbOfBytesToRead.
inline CCommand_VCS_CanOpen GetObject(WORD index, BYTE subIndex, DWORD length)
{
    CCommand_VCS_CanOpen command(0x10001);
    Set<WORD>(command, 0, index);
    Set<BYTE>(command, 1, subIndex);
    Set<DWORD>(command, 2, length);
    return command;
}

// "SetObject": 0 objectIndex, 1 objectSubIndex, 2 data, 3 nbOfBytesToWrite.
inline CCommand_VCS_CanOpen SetObject(WORD index, BYTE subIndex, const Bytes& data, DWORD length)
{
    CCommand_VCS_CanOpen command(0x10002);
    Set<WORD>(command, 0, index);
    Set<BYTE>(command, 1, subIndex);
    command.SetParameterData(2, data.data(), static_cast<DWORD>(data.size()));
    Set<DWORD>(command, 3, length);
    return command;
}

// Layer-3 parameters for a command: the node and network it addresses.
inline void AddressTo(CCommandRoot& command, std::optional<BYTE> remoteNodeId,
                      std::optional<WORD> remoteNetworkId, std::optional<BYTE> nodeId = {})
{
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    if (remoteNodeId)
        set.AddParameter("RemoteNodeId", &*remoteNodeId, 1, ODT_UINT8);
    if (remoteNetworkId)
        set.AddParameter("RemoteNetworkId", &*remoteNetworkId, 2, ODT_UINT16);
    if (nodeId)
        set.AddParameter("NodeId", &*nodeId, 1, ODT_UINT8);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    command.SetLayerParameterStack(&stack);
}

class COrim2World
{
    // Made first, so that it looks last, once the world has closed its handles.
    CCoveredGatewayCheck m_coveredGateways;

public:
    static constexpr BYTE k_NodeId = 1;
    static constexpr WORD k_RemoteNetwork = 2;
    static constexpr BYTE k_RemoteNode = 5;
    static constexpr char k_CanInterface[] = "IXXAT_USB-to-CAN compact 0";

    explicit COrim2World(Orim2Link link) : m_link(link)
    {
        m_remote.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192, "Device type");
        m_remote.Add(0x1001, 0, zsim::OdAccess::ReadOnly, 1, 0, "Error register");
        m_remote.Add(0x2003, 1, zsim::OdAccess::ReadOnly, 2, 0x2120, "Software version");
        m_remote.Add(0x2003, 2, zsim::OdAccess::ReadOnly, 2, 0x6050, "Hardware version");
        m_remote.Add(0x2003, 3, zsim::OdAccess::ReadOnly, 2, 0x0001, "Application number");
        m_remote.Add(0x2003, 4, zsim::OdAccess::ReadOnly, 2, 0x0102, "Application version");
        m_remote.AddDomain(0x2100, 0, zsim::OdAccess::ReadWrite, Pattern(40));
        m_controller.AddRemoteNode(k_RemoteNetwork, k_RemoteNode, &m_remote);

        const char* stack = link == Orim2Link::CanOpen ? "CANopen" : "TARLO SERIAL V2";
        const char* interfaceKind = "RS232";
        const char* interfaceName = "RS232";
        const char* port = "COM1";
        if (link == Orim2Link::CanOpen)
        {
            UseSimulatedDrivers();
            zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
            m_canNode = zsim::Orim2CanNode::Create(m_controller, k_NodeId);
            auto bus = zunasim::CanOpenNetwork::Instance().GetBus(0, 0);
            EXPECT_TRUE(bus);
            if (bus)
                bus->Attach(m_canNode);
            interfaceKind = "IXXAT";
            interfaceName = k_CanInterface;
            port = "CAN0";
        }
        else
        {
            m_line = std::make_shared<zsim::SerialV2LineResponder>(
                std::make_shared<zsim::Orim2SerialV2Controller>(m_controller, k_NodeId));
            if (link == Orim2Link::SerialV2)
            {
                m_serialWorld = std::make_unique<CSerialWorld>();
                m_pDevice = &m_serialWorld->AddDevice("COM1", m_line);
            }
            else
            {
                m_usbWorld = std::make_unique<CUsbHidWorld>();
                m_usbWorld->AddFtdi("usb-a", "FT000001", 0x1011, m_line);
                interfaceKind = interfaceName = "USB";
                port = "USB0";
            }
        }
        CErrorInfo error;
        EXPECT_TRUE(m_manager.InitVirtualDevice("PLC 2", "ZUNA2 P", stack, interfaceKind, &error))
            << std::hex << error.GetErrorCode();
        m_handle =
            m_manager.OpenVirtualDevice("PLC 2", "ZUNA2 P", stack, interfaceName, port, &error);
        EXPECT_NE(m_handle, nullptr) << std::hex << error.GetErrorCode();
        if (link != Orim2Link::CanOpen)
            zuna2test::GiveTheSerialLinkSeconds(m_manager, m_handle);
        ClearJournals();
    }
    ~COrim2World()
    {
        m_manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        if (m_pDevice)
            m_pDevice->Stop();
        if (m_canNode)
            if (auto bus = m_canNode->Bus())
                bus->Detach(m_canNode.get());
    }
    COrim2World(const COrim2World&) = delete;
    COrim2World& operator=(const COrim2World&) = delete;

    Orim2Link Link() const { return m_link; }
    zsim::Orim2Controller& Controller() { return m_controller; }
    zsim::ObjectDictionary& Objects() { return m_controller.Objects(); }
    zsim::ObjectDictionary& Remote() { return m_remote; }
    Journal ControllerJournal() { return m_controller.Objects().Journal(); }
    Journal RemoteJournal() { return m_remote.Journal(); }
    // The journals of both dictionaries and the requests on the serial line so far.
    void ClearJournals()
    {
        m_controller.Objects().ClearJournal();
        m_remote.ClearJournal();
        m_lineMark = m_line ? m_line->Requests().size() : 0;
    }
    CVirtualCommandSet_Manager& Manager() { return m_manager; }
    HANDLE Handle() const { return m_handle; }
    // Null over "TARLO SERIAL V2".
    zsim::Orim2CanNode* CanNode() const { return m_canNode.get(); }
    // Null over "CANopen".
    zsim::SerialV2LineResponder* Line() const { return m_line.get(); }

    BOOL Run(CCommandRoot& command)
    {
        return m_manager.ExecuteCommand(&command, m_handle, nullptr);
    }

    void SetProtocolTimeout(DWORD timeout)
    {
        DWORD baudrate = 0;
        DWORD previous = 0;
        ASSERT_TRUE(m_manager.GetVirtualDeviceSettings(m_handle, &baudrate, &previous, nullptr));
        ASSERT_TRUE(
            m_manager.SetVirtualDeviceSettings(m_handle, baudrate, timeout, FALSE, nullptr));
    }
    DWORD ProtocolTimeout()
    {
        DWORD baudrate = 0;
        DWORD timeout = 0;
        EXPECT_TRUE(m_manager.GetVirtualDeviceSettings(m_handle, &baudrate, &timeout, nullptr));
        return timeout;
    }

    // The requests on the serial line since the journals were cleared (none over "CANopen"):
    // op-code and data.
    std::vector<std::pair<uint8_t, Bytes>> LineRequests() const
    {
        if (!m_line)
            return {};
        auto requests = m_line->Requests();
        requests.erase(requests.begin(),
                       requests.begin() + static_cast<std::ptrdiff_t>(
                                              std::min(m_lineMark, requests.size())));
        return requests;
    }
    std::vector<uint8_t> LineOpCodes() const
    {
        std::vector<uint8_t> codes;
        for (const auto& request : LineRequests())
            codes.push_back(request.first);
        return codes;
    }

private:
    const Orim2Link m_link;
    // The dictionaries outlive the transports that serve them.
    zsim::ObjectDictionary m_remote;
    zsim::Orim2Controller m_controller;
    std::shared_ptr<zsim::Orim2CanNode> m_canNode;
    std::unique_ptr<CSerialWorld> m_serialWorld;
    std::unique_ptr<CUsbHidWorld> m_usbWorld;
    std::shared_ptr<zsim::SerialV2LineResponder> m_line;
    zsim::PtyDevice* m_pDevice = nullptr;
    CVirtualCommandSet_Manager m_manager;
    HANDLE m_handle = nullptr;
    size_t m_lineMark = 0;
};

// Tests of "PLC 2" on the simulated ORIM2 over each link.
class Plc2OnOrim2Test : public ::testing::TestWithParam<Orim2Link>
{
protected:
    void SetUp() override
    {
        world = std::make_unique<COrim2World>(GetParam());
        ASSERT_NE(world->Handle(), nullptr);
    }
    void TearDown() override { world.reset(); }

    bool OverCanOpen() const { return GetParam() == Orim2Link::CanOpen; }

    std::unique_ptr<COrim2World> world;
};
} // namespace orim2test
