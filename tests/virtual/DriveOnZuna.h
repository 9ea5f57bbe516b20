#pragma once
// A "DRIVE 2" or "DRIVE" handle on the simulated ZUNA drive, through the real virtual, device,
// protocol and interface layers: over "CANopen" on the simulated IXXAT adapter (the drive is
// node 1 on its first bus), or over "TARLO_RS232" on RS-232, a pseudo-terminal registered as
// "COM1" with the drive answering on its master side. Both virtual devices are registered with
// "ZUNA"; the world opens the one it is given. The drive's object journal, and on the serial
// line its OD-transfer journal, are what tests read.
//
//   class MyTest : public DriveOnZunaTest {};
//   TEST_P(MyTest, ...) { CCommand_VCS_Common type(0x22); ASSERT_TRUE(world->Run(type)); }
//   INSTANTIATE_TEST_SUITE_P(Links, MyTest, ZunaLinks(), ZunaLinkName);

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Drive2OnZuna2.h"
#include "core/CoveredGatewayCheck.h"
#include "sim/devices/ZunaDrive.h"

namespace zunatest
{
using namespace zuna2test;

enum class ZunaLink
{
    CanOpen,
    TarloRs232
};

inline std::string ZunaLinkName(const ::testing::TestParamInfo<ZunaLink>& info)
{
    return info.param == ZunaLink::CanOpen ? "CANopen" : "TarloRs232";
}

inline void PrintTo(ZunaLink link, std::ostream* pOut)
{
    *pOut << (link == ZunaLink::CanOpen ? "\"CANopen\"" : "\"TARLO_RS232\"");
}

inline auto ZunaLinks()
{
    return ::testing::Values(ZunaLink::CanOpen, ZunaLink::TarloRs232);
}

class CZunaWorld
{
    // Made first, so that it looks last, once the world has closed its handles.
    CCoveredGatewayCheck m_coveredGateways;

public:
    static constexpr BYTE k_NodeId = 1;
    static constexpr char k_CanInterface[] = "IXXAT_USB-to-CAN compact 0";

    CZunaWorld(ZunaLink link, const char* virtualDevice) : m_link(link)
    {
        const bool can = link == ZunaLink::CanOpen;
        const char* stack = can ? "CANopen" : "TARLO_RS232";
        const char* interfaceKind = can ? "IXXAT" : "RS232";
        if (can)
        {
            UseSimulatedDrivers();
            zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
            m_canNode = zsim::Zuna2CanNode::Create(m_drive.Machine(), k_NodeId);
            auto bus = zunasim::CanOpenNetwork::Instance().GetBus(0, 0);
            EXPECT_TRUE(bus);
            if (bus)
                bus->Attach(m_canNode);
        }
        else
        {
            m_serialWorld = std::make_unique<CSerialWorld>();
            m_line = std::make_shared<zsim::ZunaSerialV1Drive>(m_drive);
            m_pDevice = &m_serialWorld->AddDevice("COM1", m_line);
        }
        CErrorInfo error;
        for (const char* name : {"DRIVE 2", "DRIVE"})
            EXPECT_TRUE(m_manager.InitVirtualDevice(name, "ZUNA", stack, interfaceKind, &error))
                << name << " " << std::hex << error.GetErrorCode();
        m_handle = m_manager.OpenVirtualDevice(virtualDevice, "ZUNA", stack,
                                               can ? k_CanInterface : "RS232",
                                               can ? "CAN0" : "COM1", &error);
        EXPECT_NE(m_handle, nullptr) << std::hex << error.GetErrorCode();
        if (!can)
            GiveTheSerialLinkSeconds(m_manager, m_handle);
        m_drive.Objects().ClearJournal();
    }
    ~CZunaWorld()
    {
        m_manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        if (m_pDevice)
            m_pDevice->Stop();
        if (m_canNode)
            if (auto bus = m_canNode->Bus())
                bus->Detach(m_canNode.get());
    }
    CZunaWorld(const CZunaWorld&) = delete;
    CZunaWorld& operator=(const CZunaWorld&) = delete;

    ZunaLink Link() const { return m_link; }
    zsim::ZunaDrive& Drive() { return m_drive; }
    zsim::ObjectDictionary& Objects() { return m_drive.Objects(); }
    Journal DriveJournal() { return m_drive.Objects().Journal(); }
    CVirtualCommandSet_Manager& Manager() { return m_manager; }
    HANDLE Handle() const { return m_handle; }
    // Null over "TARLO_RS232".
    zsim::Zuna2CanNode* CanNode() const { return m_canNode.get(); }
    // Null over "CANopen".
    zsim::ZunaSerialV1Drive* Line() const { return m_line.get(); }

    BOOL Run(CCommandRoot& command)
    {
        return m_manager.ExecuteCommand(&command, m_handle, nullptr);
    }

private:
    const ZunaLink m_link;
    // The drive outlives the transports that serve it.
    zsim::ZunaDrive m_drive;
    std::shared_ptr<zsim::Zuna2CanNode> m_canNode;
    std::unique_ptr<CSerialWorld> m_serialWorld;
    std::shared_ptr<zsim::ZunaSerialV1Drive> m_line;
    zsim::PtyDevice* m_pDevice = nullptr;
    CVirtualCommandSet_Manager m_manager;
    HANDLE m_handle = nullptr;
};

// Tests of one virtual device on the simulated ZUNA over each link.
template <const char* VirtualDevice>
class TDriveOnZunaTest : public ::testing::TestWithParam<ZunaLink>
{
protected:
    void SetUp() override
    {
        world = std::make_unique<CZunaWorld>(GetParam(), VirtualDevice);
        ASSERT_NE(world->Handle(), nullptr);
    }
    void TearDown() override { world.reset(); }

    bool OverCanOpen() const { return GetParam() == ZunaLink::CanOpen; }

    std::unique_ptr<CZunaWorld> world;
};

inline constexpr char k_Drive2[] = "DRIVE 2";
inline constexpr char k_Drive[] = "DRIVE";
using Drive2OnZunaTest = TDriveOnZunaTest<k_Drive2>;
using DriveOnZunaTest = TDriveOnZunaTest<k_Drive>;
} // namespace zunatest
