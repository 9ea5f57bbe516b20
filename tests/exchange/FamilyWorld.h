#pragma once
// The drives and controllers of the first generation for the family parameter devices: a ZUNA
// drive ("DRIVE") and a ZUNA P controller ("PLC") on the simulated IXXAT adapter over
// "CANopen", the ZUNA over "TARLO_RS232" and the ZUNA P over "INFOTEAM SERIAL" on a
// pseudo-terminal, each answering from one simulated dictionary whose journal the tests read. The ZUNA2 drive and ZUNA2 P controller are
// in WrapperWorld.h.

#include <memory>
#include <string>

#include "WrapperWorld.h"
#include "core/CoveredGatewayCheck.h"
#include "protocol/ProtocolStackManager.h"
#include "sim/devices/SerialNodeResponders.h"
#include "sim/devices/ZunaDrive.h"

namespace familyworld
{
using namespace wrapperworld;

enum class FamilyLink
{
    ZunaOverCanOpen,
    ZunaPOverCanOpen,
    ZunaPOverInfoteamSerial,
    ZunaOverTarloRs232,
};

class CFamilyWorld
{
    // Made first, so that it looks last, once the world has closed its handles.
    CCoveredGatewayCheck m_coveredGateways;

public:
    static constexpr BYTE k_NodeId = 1;

    explicit CFamilyWorld(FamilyLink link)
    {
        const bool zuna = link == FamilyLink::ZunaOverCanOpen || link == FamilyLink::ZunaOverTarloRs232;
        const char* stack = link == FamilyLink::ZunaPOverInfoteamSerial ? "INFOTEAM SERIAL"
                            : link == FamilyLink::ZunaOverTarloRs232    ? "TARLO_RS232"
                                                                        : "CANopen";
        if (link == FamilyLink::ZunaOverTarloRs232)
            m_pDevice = &m_serial.AddDevice("COM1", std::make_shared<zsim::ZunaSerialV1Drive>(m_drive));
        else if (link == FamilyLink::ZunaPOverInfoteamSerial)
        {
            m_access = std::make_unique<zsim::DictionaryObjectAccess>(m_controller.Objects());
            m_pDevice = &m_serial.AddDevice("COM1", std::make_shared<zsim::InfoteamSerialOrimResponder>(m_access.get()));
        }
        else
        {
            UseSimulatedDrivers();
            zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
            m_canNode = zsim::Zuna2CanNode::Create(zuna ? m_drive.Machine() : m_controller, k_NodeId);
            if (auto bus = zunasim::CanOpenNetwork::Instance().GetBus(0, 0))
                bus->Attach(m_canNode);
        }
        m_pObjects = zuna ? &m_drive.Objects() : &m_controller.Objects();
        EXPECT_TRUE(m_communication.Init());
        EXPECT_TRUE(m_model.Init());
        const bool can = std::string(stack) == "CANopen";
        CErrorInfo error;
        // The models register the second generation only; these devices as a host would add them.
        if (!can)
        {
            EXPECT_TRUE(m_communication.GetProtocolStackManager()->InitProtocolStack(stack, "RS232", &error))
                << std::hex << error.GetErrorCode();
        }
        EXPECT_TRUE(m_model.GetVirtualCommandSetManager()->InitVirtualDevice(zuna ? "DRIVE" : "PLC",
                                                                             zuna ? "ZUNA" : "ZUNA P", stack, "", &error))
            << std::hex << error.GetErrorCode();
        HANDLE hCommunication = nullptr;
        EXPECT_TRUE(m_communication.OpenProtocolStack(stack, can ? "IXXAT_USB-to-CAN compact 0" : "RS232",
                                                      can ? "CAN0" : "COM1", &hCommunication, &error))
            << std::hex << error.GetErrorCode();
        EXPECT_TRUE(m_model.OpenVirtualDevice(zuna ? "DRIVE" : "PLC", zuna ? "ZUNA" : "ZUNA P", hCommunication,
                                              &m_handle, &error))
            << std::hex << error.GetErrorCode();
        wrapper.SetDeviceModel(&m_model);
        wrapper.SetDeviceHandle(m_handle, CLayerParameterStack());
        m_pObjects->ClearJournal();
    }
    ~CFamilyWorld()
    {
        m_model.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        m_communication.CloseAllProtocolStacks(nullptr);
        if (m_pDevice)
            m_pDevice->Stop();
        if (m_canNode)
            if (auto bus = m_canNode->Bus())
                bus->Detach(m_canNode.get());
    }
    CFamilyWorld(const CFamilyWorld&) = delete;
    CFamilyWorld& operator=(const CFamilyWorld&) = delete;

    HANDLE Handle() const { return m_handle; }
    zsim::ObjectDictionary& Objects() { return *m_pObjects; }
    Journal DeviceJournal() const { return m_pObjects->Journal(); }
    void ClearJournals() { m_pObjects->ClearJournal(); }

    CExportImportCommunicationWrapper wrapper;

private:
    // The nodes outlive the transports and the model that reach them.
    zsim::ZunaDrive m_drive;
    // The ZUNA P's objects, served by the simulation's CAN node over "CANopen" and by the
    // INFOTEAM SERIAL node on its line.
    zsim::Zuna2Drive m_controller;
    std::unique_ptr<zsim::DictionaryObjectAccess> m_access;
    std::shared_ptr<zsim::Zuna2CanNode> m_canNode;
    CSerialWorld m_serial;
    zsim::PtyDevice* m_pDevice = nullptr;
    zsim::ObjectDictionary* m_pObjects = nullptr;
    CCommunicationModelComm m_communication;
    CCommunicationModelDevice m_model;
    HANDLE m_handle = nullptr;
};
} // namespace familyworld
