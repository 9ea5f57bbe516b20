// What one read of the export walk touches when it finds the caches cold, as after the walk's
// pause on a shared machine: run under callgrind's cache simulation (scripts/bench.sh), each read
// follows a sweep of 8 MB of other data, so that a read's last-level misses count the cache
// lines of code and data it touches, the same on a quiet machine as on a busy one. The reads
// are those of the walk (UNSIGNED32 entries through the device access and every layer below it,
// here on a bus without bit times), beside direct exchanges of the same two frames.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "DirectExchange.h"

#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "parameters/ObjectEntry.h"
#include "sim/core/CanBus.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/Zuna2Drive.h"

namespace
{
constexpr BYTE k_NodeId = 1;
constexpr WORD k_FirstObject = 0x3000;
constexpr int k_Entries = 64;

struct SWorld
{
    SWorld()
    {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_BENCH_DRIVER_DIR, 1);
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.AddAdapter("USB-to-CAN compact", 2);
        for (int i = 0; i < k_Entries; ++i)
            drive.Objects().Add(WORD(k_FirstObject + i), 0, zsim::OdAccess::ReadWrite, 4, 0x01020304u + i);
        node = zsim::Zuna2CanNode::Create(drive, k_NodeId);
        bus = network.GetBus(0, 0);
        if (!bus)
            return;
        bus->Attach(node);
        bus->SetTraceCapacity(16);
        directNode = zsim::Zuna2CanNode::Create(directDrive, k_NodeId);
        directBus = network.GetBus(0, bench::k_DirectBus);
        if (!directBus)
            return;
        directBus->Attach(directNode);
        directBus->SetTraceCapacity(16);
        CErrorInfo error;
        HANDLE hCommunication = nullptr;
        if (!communication.Init() || !model.Init() ||
            !communication.OpenProtocolStack("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &hCommunication, &error) ||
            !model.OpenVirtualDevice("DRIVE 2", "ZUNA2", hCommunication, &handle, &error))
            return;
        wrapper.SetDeviceModel(&model);
        wrapper.SetDeviceHandle(handle, CLayerParameterStack());
        entries.resize(k_Entries);
        for (int i = 0; i < k_Entries; ++i)
        {
            entries[i].SetIndex(WORD(k_FirstObject + i));
            entries[i].SetSubIndex(0);
            entries[i].SetDataType(CObjectEntry::DT_UNSIGNED32);
            entries[i].SetAccessTypeFromText("rw");
        }
        ready = true;
    }
    ~SWorld()
    {
        model.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        communication.CloseAllProtocolStacks(nullptr);
        if (bus)
            bus->Detach(node.get());
        if (directBus)
            directBus->Detach(directNode.get());
    }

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
    std::vector<CObjectEntry> entries;
    bool ready = false;
};

std::vector<char>& SweepData()
{
    static std::vector<char> data(8u << 20, 1);
    return data;
}

[[gnu::noinline]] void Sweep()
{
    std::vector<char>& data = SweepData();
    for (size_t i = 0; i < data.size(); i += 64)
        data[i] = static_cast<char>(data[i] + 1);
    benchmark::ClobberMemory();
}

[[gnu::noipa]] bool ColdRead(CExportImportCommunicationWrapper& wrapper, CObjectEntry& entry)
{
    return wrapper.ReadObject(&entry, nullptr) != FALSE;
}

[[gnu::noipa]] bool ColdExchange(bench::DirectChannel& channel)
{
    return channel.Exchange();
}

SWorld& World()
{
    static SWorld world;
    return world;
}

// Reads of the drive's objects through the device access, each after the sweep.
void ReadAfterSweep(benchmark::State& state)
{
    SWorld& world = World();
    if (!world.ready)
        return state.SkipWithError("the drive did not open");
    size_t i = 0;
    for (auto _ : state)
    {
        Sweep();
        if (!ColdRead(world.wrapper, world.entries[i++ % world.entries.size()]))
            return state.SkipWithError("a read failed");
    }
}
BENCHMARK(ReadAfterSweep)->Iterations(200);

// The same two frames exchanged directly with the driver on the adapter's second bus, each
// after the sweep.
void ExchangeAfterSweep(benchmark::State& state)
{
    SWorld& world = World();
    if (!world.ready)
        return state.SkipWithError("the drive did not open");
    bench::DirectChannel channel(bench::k_DirectBus, k_NodeId);
    if (!channel.Error().empty())
        return state.SkipWithError(channel.Error().c_str());
    for (auto _ : state)
    {
        Sweep();
        if (!ColdExchange(channel))
            return state.SkipWithError("a direct exchange went unanswered");
    }
}
BENCHMARK(ExchangeAfterSweep)->Iterations(200);
} // namespace

BENCHMARK_MAIN();
