#pragma once
// The device access of parameter export and import, through the real device model and the
// layers below it to simulated devices: a ZUNA2 drive ("DRIVE 2") on the simulated IXXAT
// adapter over "CANopen", and a ZUNA2 P controller ("PLC 2") over "TARLO SERIAL V2" on a
// pseudo-terminal, with a node of its own behind it on CAN network 2. What reached a device is
// read from its dictionary's journal.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "core/CoveredGatewayCheck.h"
#include "core/LayerParameter.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "parameters/ObjectEntry.h"
#include "virtual/Plc2OnOrim2.h"

namespace wrapperworld
{
using zuna2test::Bytes;
using zuna2test::Journal;
using zuna2test::Kind;

enum class Target
{
    Drive2OverCanOpen,
    Plc2OverSerialV2
};

inline std::string TargetName(const ::testing::TestParamInfo<Target>& info)
{
    return info.param == Target::Drive2OverCanOpen ? "Drive2OverCanOpen" : "Plc2OverSerialV2";
}

inline void PrintTo(Target target, std::ostream* pOut)
{
    *pOut << TargetName(::testing::TestParamInfo<Target>(target, 0));
}

// The device model with one device open on a simulated node, and the wrapper over it.
class CWrapperWorld
{
    // Made first, so that it looks last, once the world has closed its handles.
    CCoveredGatewayCheck m_coveredGateways;

public:
    static constexpr BYTE k_NodeId = 1;
    static constexpr WORD k_RemoteNetwork = 2;
    static constexpr BYTE k_RemoteNode = 5;
    // A second node behind the controller, on its internal network.
    static constexpr WORD k_InternalNetwork = 1;
    static constexpr BYTE k_InternalNode = 6;

    explicit CWrapperWorld(Target target)
    {
        // The adapters and ports are there before the models look for them.
        if (target == Target::Drive2OverCanOpen)
        {
            UseSimulatedDrivers();
            zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
            m_canNode = zsim::Zuna2CanNode::Create(m_drive, k_NodeId);
            if (auto bus = zunasim::CanOpenNetwork::Instance().GetBus(0, 0))
                bus->Attach(m_canNode);
            m_pObjects = &m_drive.Objects();
            EXPECT_TRUE(m_communication.Init());
            EXPECT_TRUE(m_model.Init());
            Open("DRIVE 2", "ZUNA2", "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0");
        }
        else
        {
            for (BYTE subIndex = 1; subIndex <= 4; ++subIndex)
                m_remote.Add(0x2003, subIndex, zsim::OdAccess::ReadOnly, 2, 0x7070 + subIndex, "Version");
            m_controller.AddRemoteNode(k_RemoteNetwork, k_RemoteNode, &m_remote);
            m_controller.AddRemoteNode(k_InternalNetwork, k_InternalNode, &m_internal);
            m_pDevice = &m_serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(
                                                        std::make_shared<zsim::Orim2SerialV2Controller>(m_controller,
                                                                                                        k_NodeId)));
            m_pObjects = &m_controller.Objects();
            EXPECT_TRUE(m_communication.Init());
            EXPECT_TRUE(m_model.Init());
            Open("PLC 2", "ZUNA2 P", "TARLO SERIAL V2", "RS232", "COM1");
        }
        wrapper.SetDeviceModel(&m_model);
        wrapper.SetDeviceHandle(m_handle, CLayerParameterStack());
        ClearJournals();
    }
    ~CWrapperWorld()
    {
        m_model.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        m_communication.CloseAllProtocolStacks(nullptr);
        if (m_pDevice)
            m_pDevice->Stop();
        if (m_canNode)
            if (auto bus = m_canNode->Bus())
                bus->Detach(m_canNode.get());
    }
    CWrapperWorld(const CWrapperWorld&) = delete;
    CWrapperWorld& operator=(const CWrapperWorld&) = delete;

    HANDLE Handle() const { return m_handle; }
    CCommunicationModelDevice& Model() { return m_model; }
    // The dictionary of the device under the handle.
    zsim::ObjectDictionary& Objects() { return *m_pObjects; }
    zsim::ObjectDictionary& Remote() { return m_remote; }
    zsim::ObjectDictionary& InternalRemote() { return m_internal; }
    // The simulated drive (what reached it beyond its dictionary: the NMT services).
    zsim::Zuna2Drive& Drive() { return m_drive; }
    zsim::Orim2Controller& Controller() { return m_controller; }
    Journal DeviceJournal() const { return m_pObjects->Journal(); }
    void ClearJournals()
    {
        m_pObjects->ClearJournal();
        m_remote.ClearJournal();
        m_internal.ClearJournal();
    }

    CExportImportCommunicationWrapper wrapper;

private:
    // As the entry points do: the communication first, then the device on it.
    void Open(const char* virtualDevice, const char* device, const char* stack, const char* interfaceName,
              const char* port)
    {
        CErrorInfo error;
        HANDLE hCommunication = nullptr;
        EXPECT_TRUE(m_communication.OpenProtocolStack(stack, interfaceName, port, &hCommunication, &error))
            << std::hex << error.GetErrorCode();
        EXPECT_TRUE(m_model.OpenVirtualDevice(virtualDevice, device, hCommunication, &m_handle, &error))
            << std::hex << error.GetErrorCode();
    }

    // The nodes outlive the transports and the model that reach them.
    zsim::Zuna2Drive m_drive;
    std::shared_ptr<zsim::Zuna2CanNode> m_canNode;
    zsim::ObjectDictionary m_remote;
    zsim::ObjectDictionary m_internal;
    zsim::Orim2Controller m_controller;
    CSerialWorld m_serial;
    zsim::PtyDevice* m_pDevice = nullptr;
    zsim::ObjectDictionary* m_pObjects = nullptr;
    CCommunicationModelComm m_communication;
    CCommunicationModelDevice m_model;
    HANDLE m_handle = nullptr;
};

inline CObjectEntry Entry(WORD index, BYTE subIndex, INT32 dataType, INT32 accessType = CObjectEntry::AT_RW)
{
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);
    entry.SetDataType(dataType);
    entry.SetAccessTypeFromText(accessType == CObjectEntry::AT_RW   ? "rw"
                                : accessType == CObjectEntry::AT_RO ? "ro"
                                                                    : "wo");
    return entry;
}

inline Bytes ValueOf(const CObjectEntry& entry)
{
    Bytes value(entry.GetValueSize());
    if (!value.empty())
        entry.GetValue(value.data(), static_cast<DWORD>(value.size()));
    return value;
}

inline CLayerParameterStack LayerParameters(std::optional<BYTE> nodeId, std::optional<WORD> remoteNetworkId,
                                     std::optional<BYTE> remoteNodeId = {})
{
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    if (nodeId)
        set.AddParameter("NodeId", &*nodeId, 1, 0);
    if (remoteNetworkId)
        set.AddParameter("RemoteNetworkId", &*remoteNetworkId, 2, 0);
    if (remoteNodeId)
        set.AddParameter("RemoteNodeId", &*remoteNodeId, 1, 0);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    return stack;
}
} // namespace wrapperworld
