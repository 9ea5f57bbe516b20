#pragma once
// "PLC" and "DRIVE" handles on the simulated controller "ZUNA P" (ORIM) over "INFOTEAM SERIAL"
// on a pseudo-terminal registered as "COM1", through the real virtual, device, protocol and
// interface layers. The controller's own objects are a map; behind its port 1, node 2 is a drive
// of its own dictionary and node 3 a simulated ZUNA2 drive, whose journals the tests read, as
// they read the requests on the line.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/CoveredGatewayCheck.h"
#include "core/LayerParameter.h"
#include "sim/devices/SerialNodeResponders.h"
#include "sim/devices/Zuna2Drive.h"
#include "sim/devices/ZunaPControllerObjects.h"
#include "Plc2OnOrim2.h"

namespace orimtest
{
using orim2test::GetObject;
using orim2test::SetObject;
using zuna2test::Bytes;
using zuna2test::EntriesOf;
using zuna2test::ErrorOf;
using zuna2test::Journal;
using zuna2test::Kind;
using zuna2test::Pattern;
using zuna2test::Returned;
using zuna2test::ReturnedBytes;
using zuna2test::Set;

// Layer-3 "NodeId" and "PortNumber" of a command, each when given.
inline void AddressTo(CCommandRoot& command, std::optional<BYTE> nodeId,
                      std::optional<BYTE> portNumber)
{
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    if (nodeId)
        set.AddParameter("NodeId", &*nodeId, 1, ODT_UINT8);
    if (portNumber)
        set.AddParameter("PortNumber", &*portNumber, 1, ODT_UINT8);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    command.SetLayerParameterStack(&stack);
}

class CZunaPWorld
{
    // Made first, so that it looks last, once the world has closed its handles.
    CCoveredGatewayCheck m_coveredGateways;

public:
    static constexpr BYTE k_DrivePort = 1;
    static constexpr BYTE k_DriveNode = 2;
    // A drive of the ZUNA2 profile (state machine, motion objects) on the same port.
    static constexpr BYTE k_Zuna2Node = 3;

    explicit CZunaPWorld(const char* virtualDevice)
    {
        m_responder = std::make_shared<zsim::InfoteamSerialOrimResponder>(&m_objects);
        zsim::AddZunaPControllerObjects(m_objects);
        m_responder->With([this](zsim::InfoteamSerialOrimNode& node) {
            node.Route(k_DrivePort, k_DriveNode, &m_drive);
            node.Route(k_DrivePort, k_Zuna2Node, &m_zuna2.Objects());
            return 0;
        });
        m_pDevice = &m_serialWorld.AddDevice("COM1", m_responder);
        CErrorInfo error;
        EXPECT_TRUE(m_manager.InitVirtualDevice(virtualDevice, "ZUNA P", "INFOTEAM SERIAL",
                                                "RS232", &error))
            << std::hex << error.GetErrorCode();
        m_handle = m_manager.OpenVirtualDevice(virtualDevice, "ZUNA P", "INFOTEAM SERIAL",
                                               "RS232", "COM1", &error);
        EXPECT_NE(m_handle, nullptr) << std::hex << error.GetErrorCode();
        zuna2test::GiveTheSerialLinkSeconds(m_manager, m_handle);
        ClearJournals();
    }
    ~CZunaPWorld()
    {
        m_manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        m_pDevice->Stop();
    }
    CZunaPWorld(const CZunaPWorld&) = delete;
    CZunaPWorld& operator=(const CZunaPWorld&) = delete;

    zsim::MapObjectAccess& Objects() { return m_objects; }
    zsim::ObjectDictionary& Drive() { return m_drive; }
    Journal DriveJournal() { return m_drive.Journal(); }
    zsim::Zuna2Drive& Zuna2() { return m_zuna2; }
    HANDLE Handle() const { return m_handle; }
    CVirtualCommandSet_Manager& Manager() { return m_manager; }

    template <class F> auto WithController(F f) { return m_responder->With(f); }
    void ClearJournals()
    {
        m_drive.ClearJournal();
        m_zuna2.Objects().ClearJournal();
        m_mark = Requests().size() + m_mark;
    }
    // The request payloads since the journals were cleared: [0] 0xF1, [1] the op-code, then the
    // request block.
    std::vector<Bytes> Requests()
    {
        auto all = m_responder->With([](zsim::InfoteamSerialOrimNode& node) { return node.requests; });
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(m_mark, all.size())));
        return all;
    }
    std::vector<BYTE> OpCodes()
    {
        std::vector<BYTE> codes;
        for (const Bytes& request : Requests())
            if (request.size() >= 2 && request[0] == 0xF1)
                codes.push_back(request[1]);
        return codes;
    }

    BOOL Run(CCommandRoot& command) { return m_manager.ExecuteCommand(&command, m_handle, nullptr); }
    BOOL SetAbort(LONG abort) { return m_manager.SetAbort(m_handle, abort); }

private:
    // The objects outlive the line that serves them.
    zsim::MapObjectAccess m_objects;
    zsim::ObjectDictionary m_drive;
    zsim::Zuna2Drive m_zuna2;
    CSerialWorld m_serialWorld;
    std::shared_ptr<zsim::InfoteamSerialOrimResponder> m_responder;
    zsim::PtyDevice* m_pDevice = nullptr;
    CVirtualCommandSet_Manager m_manager;
    HANDLE m_handle = nullptr;
    size_t m_mark = 0;
};
} // namespace orimtest
