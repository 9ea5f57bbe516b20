#pragma once
// The world of the export benchmarks: a simulated ZUNA2 with objects of its own (0x3000 on,
// UNSIGNED32) on the first bus of the simulated IXXAT adapter, opened through the device model
// as a host's export would, with the export's device access on it; and a drive of the same kind
// on the adapter's second bus for the direct exchanges (DirectExchange.h).

#include <stdlib.h>

#include <memory>

#include "DirectExchange.h"
#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "sim/core/CanBus.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/Zuna2Drive.h"

namespace bench
{
constexpr BYTE k_ExportNodeId = 1;
constexpr WORD k_FirstExportObject = 0x3000;

struct SExportWorld
{
    // The drive with `objects` objects of its own; `ready` tells whether all of it opened.
    explicit SExportWorld(int objects)
    {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_BENCH_DRIVER_DIR, 1);
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.AddAdapter("USB-to-CAN compact", 2);
        for (int i = 0; i < objects; ++i)
            drive.Objects().Add(WORD(k_FirstExportObject + i), 0, zsim::OdAccess::ReadWrite, 4, 0x01020304u + i);
        node = zsim::Zuna2CanNode::Create(drive, k_ExportNodeId);
        bus = network.GetBus(0, 0);
        if (!bus)
            return;
        bus->Attach(node);
        directNode = zsim::Zuna2CanNode::Create(directDrive, k_ExportNodeId);
        directBus = network.GetBus(0, k_DirectBus);
        if (!directBus)
            return;
        directBus->Attach(directNode);
        CErrorInfo error;
        HANDLE hCommunication = nullptr;
        if (!communication.Init() || !model.Init() ||
            !communication.OpenProtocolStack("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &hCommunication, &error) ||
            !model.OpenVirtualDevice("DRIVE 2", "ZUNA2", hCommunication, &handle, &error))
            return;
        wrapper.SetDeviceModel(&model);
        wrapper.SetDeviceHandle(handle, CLayerParameterStack());
        ready = true;
    }
    ~SExportWorld()
    {
        model.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        communication.CloseAllProtocolStacks(nullptr);
        if (bus)
            bus->Detach(node.get());
        if (directBus)
            directBus->Detach(directNode.get());
    }
    SExportWorld(const SExportWorld&) = delete;
    SExportWorld& operator=(const SExportWorld&) = delete;

    zsim::Zuna2Drive drive;
    std::shared_ptr<zsim::Zuna2CanNode> node;
    std::shared_ptr<zsim::CanBus> bus;
    zsim::Zuna2Drive directDrive;
    std::shared_ptr<zsim::Zuna2CanNode> directNode;
    std::shared_ptr<zsim::CanBus> directBus;
    CCommunicationModelComm communication;
    CCommunicationModelDevice model;
    HANDLE handle = nullptr;
    CExportImportCommunicationWrapper wrapper;
    bool ready = false;
};
} // namespace bench
