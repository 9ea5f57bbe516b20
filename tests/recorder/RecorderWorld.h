#pragma once
// The device model with "DRIVE 2" open on a simulated ZUNA2 (node 1) behind the simulated IXXAT
// adapter over "CANopen". What reached the drive is read from its dictionary's journal.

#include <gtest/gtest.h>

#include <memory>

#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "core/CoveredGatewayCheck.h"
#include "core/ErrorInfo.h"
#include "interface/SimDriverPath.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/Zuna2Drive.h"

namespace rectest
{
class CRecorderWorld
{
    // Made first, so that it looks last, once the world has closed its handles.
    CCoveredGatewayCheck m_coveredGateways;

public:
    static constexpr BYTE k_NodeId = 1;

    CRecorderWorld()
    {
        UseSimulatedDrivers();
        zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
        m_canNode = zsim::Zuna2CanNode::Create(m_drive, k_NodeId);
        if (auto bus = zunasim::CanOpenNetwork::Instance().GetBus(0, 0))
            bus->Attach(m_canNode);
        EXPECT_TRUE(m_communication.Init());
        EXPECT_TRUE(m_model.Init());
        CErrorInfo error;
        HANDLE hCommunication = nullptr;
        EXPECT_TRUE(m_communication.OpenProtocolStack("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0",
                                                      &hCommunication, &error))
            << std::hex << error.GetErrorCode();
        EXPECT_TRUE(m_model.OpenVirtualDevice("DRIVE 2", "ZUNA2", hCommunication, &m_handle, &error))
            << std::hex << error.GetErrorCode();
        m_drive.Objects().ClearJournal();
    }
    ~CRecorderWorld()
    {
        m_model.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        m_communication.CloseAllProtocolStacks(nullptr);
        if (auto bus = m_canNode->Bus())
            bus->Detach(m_canNode.get());
    }
    CRecorderWorld(const CRecorderWorld&) = delete;
    CRecorderWorld& operator=(const CRecorderWorld&) = delete;

    HANDLE Handle() const { return m_handle; }
    CCommunicationModelDevice& Model() { return m_model; }
    zsim::ObjectDictionary& Objects() { return m_drive.Objects(); }

private:
    // The node outlives the transports and the model that reach it.
    zsim::Zuna2Drive m_drive;
    std::shared_ptr<zsim::Zuna2CanNode> m_canNode;
    CCommunicationModelComm m_communication;
    CCommunicationModelDevice m_model;
    HANDLE m_handle = nullptr;
};
} // namespace rectest
