#pragma once
// A "DRIVE 2" handle on the simulated ZUNA2 drive, through the real virtual, device, protocol
// and interface layers: over "CANopen" on the simulated IXXAT adapter (the drive is node 1 on
// its first bus), or over "TARLO SERIAL V2" on RS-232, a pseudo-terminal registered as "COM1"
// with the drive answering on its master side, or on USB (a simulated FTDI device "USB0"). The
// drive's object journal is what tests read.
//
//   class MyTest : public Drive2OnZuna2Test {};
//   TEST_P(MyTest, ...) { CCommand_VCS_Common type(0x22); ASSERT_TRUE(world->Run(type)); }
//   INSTANTIATE_TEST_SUITE_P(Links, MyTest, Zuna2Links(), Zuna2LinkName);
//
// The waits of the translation gateways run on a CSteppingClock, which makes them instant.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/Command_DCS.h"
#include "core/CommandRoot.h"
#include "core/CoveredGatewayCheck.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "device/Zuna2ObjectAccess.h"
#include "interface/SerialWorld.h"
#include "interface/SimDriverPath.h"
#include "interface/UsbHidWorld.h"
#include "platform/Clock.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/Zuna2Drive.h"
#include "virtual/DeviceObjectAccess.h"
#include "virtual/VirtualCommandSetManager.h"

namespace zuna2test
{
using Bytes = std::vector<BYTE>;
using Journal = std::vector<zsim::OdJournalEntry>;
using Kind = zsim::OdJournalEntry::Kind;

enum class Zuna2Link
{
    CanOpen,
    SerialV2,
    SerialV2Usb
};

inline std::string Zuna2LinkName(const ::testing::TestParamInfo<Zuna2Link>& info)
{
    switch (info.param)
    {
    case Zuna2Link::CanOpen: return "CANopen";
    case Zuna2Link::SerialV2: return "SerialV2";
    case Zuna2Link::SerialV2Usb: return "SerialV2Usb";
    }
    return "";
}

inline void PrintTo(Zuna2Link link, std::ostream* pOut)
{
    *pOut << Zuna2LinkName(::testing::TestParamInfo<Zuna2Link>(link, 0));
}

inline auto Zuna2Links()
{
    return ::testing::Values(Zuna2Link::CanOpen, Zuna2Link::SerialV2);
}

// ---- Commands ---------------------------------------------------------------------------------

using zuna2::Set;
inline Bytes ReturnedBytes(CCommandRoot& command, int index)
{
    return zuna2::ReturnedOctets(command, index);
}

template <class T>
T Returned(CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

// A return parameter of up to 8 bytes as the unsigned number of its little-endian bytes.
inline UINT64 ReturnedUnsigned(CCommandRoot& command, int index)
{
    const Bytes bytes = ReturnedBytes(command, index);
    UINT64 value = 0;
    for (size_t i = std::min<size_t>(bytes.size(), 8); i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}

inline DWORD ErrorOf(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

// A virtual-command-set command that no catalogue class defines (the identity and
// communication services 0x30001 to 0x30016): parameters 0 and 1 of 4 bytes, return parameter
// 0 of 4 bytes or, for the device name, a byte string.
inline CCommandRoot IdentityService(DWORD id)
{
    CCommandRoot command;
    command.SetCommandInfo("IdentityService", VIRTUAL_COMMAND_SET_LAYER, id);
    command.AddParameter(0, "value", ODT_UINT32);
    command.AddParameter(1, "wait", ODT_UINT32);
    command.AddReturnParameter(0, "value", id == 0x30003 ? ODT_OCTET_STRING : ODT_UINT32);
    return command;
}

// ---- The journal ------------------------------------------------------------------------------

inline Journal EntriesOf(const Journal& journal, Kind kind, WORD index = 0)
{
    Journal entries;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(entries),
                 [&](const zsim::OdJournalEntry& e) {
                     return e.kind == kind && (index == 0 || e.index == index);
                 });
    return entries;
}

// The NMT services that reached a simulated device after the first `before` of them, once
// `count` more have come, or what came within seconds. An NMT service gets no answer: the call
// that sent it may return before the device took it, on a real line as here.
template <class Device>
auto NmtServicesAfter(const Device& device, size_t before, size_t count)
{
    constexpr int k_NmtWaitMs = 5000;
    device.WaitNmtServices(before + count, k_NmtWaitMs);
    const auto all = device.NmtServices();
    return decltype(all)(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                         all.end());
}

inline std::vector<size_t> SegmentSizes(const Journal& journal, Kind kind)
{
    std::vector<size_t> sizes;
    for (const zsim::OdJournalEntry& entry : EntriesOf(journal, kind))
        sizes.push_back(entry.bytes.size());
    return sizes;
}

inline Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + 1);
    return bytes;
}

// ---- Time -------------------------------------------------------------------------------------

// A clock whose every reading is `step` later than the one before and whose sleeps return at
// once, moved on by their time: the gateways' waits run through their limits without waiting.
class CSteppingClock : public CClock
{
public:
    explicit CSteppingClock(DWORD stepMilliseconds) : m_stepUs(UINT64{stepMilliseconds} * 1000) {}
    UINT64 NowMicroseconds() override { return m_nowUs.fetch_add(m_stepUs); }
    void Sleep(DWORD milliseconds) override
    {
        m_nowUs += UINT64{milliseconds} * 1000;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sleeps.push_back(milliseconds);
    }
    // Every sleep so far, in order.
    std::vector<DWORD> Sleeps() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleeps;
    }

private:
    const UINT64 m_stepUs;
    std::atomic<UINT64> m_nowUs{0};
    mutable std::mutex m_mutex;
    std::vector<DWORD> m_sleeps;
};

// The translation gateways' clock for the life of the object.
class CGatewayClock
{
public:
    explicit CGatewayClock(DWORD stepMilliseconds) : m_clock(stepMilliseconds)
    {
        CDeviceObjectAccess::SetClock(&m_clock);
    }
    ~CGatewayClock() { CDeviceObjectAccess::SetClock(nullptr); }
    CGatewayClock(const CGatewayClock&) = delete;
    CGatewayClock& operator=(const CGatewayClock&) = delete;
    std::vector<DWORD> Sleeps() const { return m_clock.Sleeps(); }

private:
    CSteppingClock m_clock;
};

// The serial links' own time-outs are shorter than a busy machine can delay an answer: a world
// over a serial line gives its link seconds, and a test that wants a failure at a time-out sets
// the time-out it wants.
inline void GiveTheSerialLinkSeconds(CVirtualCommandSet_Manager& manager, HANDLE handle)
{
    DWORD baudrate = 0;
    DWORD timeout = 0;
    EXPECT_TRUE(handle && manager.GetVirtualDeviceSettings(handle, &baudrate, &timeout, nullptr) &&
                manager.SetVirtualDeviceSettings(handle, baudrate, 5000, FALSE, nullptr));
}

// ---- The world of one test --------------------------------------------------------------------

class CZuna2World
{
    // Made first, so that it looks last, once the world has closed its handles.
    CCoveredGatewayCheck m_coveredGateways;

public:
    static constexpr BYTE k_NodeId = 1;
    static constexpr char k_CanInterface[] = "IXXAT_USB-to-CAN compact 0";

    explicit CZuna2World(Zuna2Link link) : m_link(link)
    {
        const char* stack = link == Zuna2Link::CanOpen ? "CANopen" : "TARLO SERIAL V2";
        const char* interfaceKind = "RS232";
        const char* interfaceName = "RS232";
        const char* port = "COM1";
        if (link == Zuna2Link::CanOpen)
        {
            UseSimulatedDrivers();
            zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
            m_canNode = AddCanDrive(m_drive, k_NodeId);
            interfaceKind = "IXXAT";
            interfaceName = k_CanInterface;
            port = "CAN0";
        }
        else
        {
            m_line = std::make_shared<zsim::SerialV2LineResponder>(
                std::make_shared<zsim::Zuna2SerialV2Drive>(m_drive));
            if (link == Zuna2Link::SerialV2)
            {
                m_serialWorld = std::make_unique<CSerialWorld>();
                m_pDevice = &m_serialWorld->AddDevice("COM1", m_line);
            }
            else
            {
                m_usbWorld = std::make_unique<CUsbHidWorld>();
                m_usbWorld->AddFtdi("usb-a", "FT000002", 0x1011, m_line);
                interfaceKind = interfaceName = "USB";
                port = "USB0";
            }
        }
        CErrorInfo error;
        EXPECT_TRUE(m_manager.InitVirtualDevice("DRIVE 2", "ZUNA2", stack, interfaceKind, &error))
            << std::hex << error.GetErrorCode();
        m_handle =
            m_manager.OpenVirtualDevice("DRIVE 2", "ZUNA2", stack, interfaceName, port, &error);
        EXPECT_NE(m_handle, nullptr) << std::hex << error.GetErrorCode();
        if (link != Zuna2Link::CanOpen)
            GiveTheSerialLinkSeconds(m_manager, m_handle);
        m_drive.Objects().ClearJournal();
    }
    ~CZuna2World()
    {
        m_manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        if (m_pDevice)
            m_pDevice->Stop();
        for (const auto& node : m_canNodes)
            if (auto bus = node->Bus())
                bus->Detach(node.get());
    }
    CZuna2World(const CZuna2World&) = delete;
    CZuna2World& operator=(const CZuna2World&) = delete;

    Zuna2Link Link() const { return m_link; }
    zsim::Zuna2Drive& Drive() { return m_drive; }
    zsim::ObjectDictionary& Objects() { return m_drive.Objects(); }
    Journal DriveJournal() { return m_drive.Objects().Journal(); }
    CVirtualCommandSet_Manager& Manager() { return m_manager; }
    HANDLE Handle() const { return m_handle; }
    // Null over "TARLO SERIAL V2".
    zsim::Zuna2CanNode* CanNode() const { return m_canNode.get(); }
    // Null over "CANopen".
    zsim::SerialV2LineResponder* Line() const { return m_line.get(); }

    BOOL Run(CCommandRoot& command)
    {
        return m_manager.ExecuteCommand(&command, m_handle, nullptr);
    }

    // The device command set manager below the handle.
    CLayerManagerBase* DeviceManager()
    {
        CLayerManagerBase* pManager = nullptr;
        EXPECT_TRUE(m_manager.GetLayerManager(m_handle, DEVICE_COMMAND_SET_LAYER, &pManager));
        return pManager;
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

    // A further drive on the CAN bus (CANopen only).
    std::shared_ptr<zsim::Zuna2CanNode> AddCanDrive(zsim::Zuna2Drive& drive, BYTE nodeId)
    {
        auto node = zsim::Zuna2CanNode::Create(drive, nodeId);
        auto bus = zunasim::CanOpenNetwork::Instance().GetBus(0, 0);
        EXPECT_TRUE(bus);
        if (bus)
            bus->Attach(node);
        m_canNodes.push_back(node);
        return node;
    }

private:
    const Zuna2Link m_link;
    // The drive outlives the transports that serve it.
    zsim::Zuna2Drive m_drive;
    std::vector<std::shared_ptr<zsim::Zuna2CanNode>> m_canNodes;
    std::shared_ptr<zsim::Zuna2CanNode> m_canNode;
    std::unique_ptr<CSerialWorld> m_serialWorld;
    std::unique_ptr<CUsbHidWorld> m_usbWorld;
    std::shared_ptr<zsim::SerialV2LineResponder> m_line;
    zsim::PtyDevice* m_pDevice = nullptr;
    CVirtualCommandSet_Manager m_manager;
    HANDLE m_handle = nullptr;
};

// Tests of "DRIVE 2" on the simulated ZUNA2 over each link.
class Drive2OnZuna2Test : public ::testing::TestWithParam<Zuna2Link>
{
protected:
    void SetUp() override
    {
        world = std::make_unique<CZuna2World>(GetParam());
        ASSERT_NE(world->Handle(), nullptr);
    }
    void TearDown() override { world.reset(); }

    bool OverCanOpen() const { return GetParam() == Zuna2Link::CanOpen; }

    std::unique_ptr<CZuna2World> world;
};
} // namespace zuna2test
