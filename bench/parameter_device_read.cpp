// What an export's read walk adds to the bus. ReadObjectDictionaryFromDevice reads a dictionary
// of 1,000 UNSIGNED32 entries from a simulated ZUNA2 on the simulated IXXAT adapter, its bus
// delivering each frame after its bit time at 1 Mbit/s, through the device access and every
// layer below it. Each entry costs one SDO round trip on the bus and the walk's 1 ms pause; the
// walk's time is printed against that floor, 1,000 x (the round trip + 1 ms): `of_floor` is the
// walk's time over it, so what lies above 1 is what the library adds.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <memory>

#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "exchange/CANopenParameterDevice.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ObjectEntry.h"
#include "sim/core/CanBus.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/Zuna2Drive.h"

namespace
{
constexpr BYTE k_NodeId = 1;
constexpr WORD k_FirstObject = 0x3000;
constexpr int k_Entries = 1000;
constexpr DWORD k_BitRate = 1000000;
constexpr double k_PauseUs = 1000;

// The drive on its bus, opened through the device model as a host's export would, once per
// process; the dictionary to read mirrors the drive's added objects.
struct SWorld
{
    SWorld()
    {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_BENCH_DRIVER_DIR, 1);
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.AddAdapter("USB-to-CAN compact", 1);
        for (int i = 0; i < k_Entries; ++i)
            drive.Objects().Add(WORD(k_FirstObject + i), 0, zsim::OdAccess::ReadWrite, 4, 0x01020304u + i);
        node = zsim::Zuna2CanNode::Create(drive, k_NodeId);
        bus = network.GetBus(0, 0);
        if (!bus)
            return;
        bus->Attach(node);
        CErrorInfo error;
        HANDLE hCommunication = nullptr;
        if (!communication.Init() || !model.Init() ||
            !communication.OpenProtocolStack("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &hCommunication, &error) ||
            !model.OpenVirtualDevice("DRIVE 2", "ZUNA2", hCommunication, &handle, &error))
            return;
        wrapper.SetDeviceModel(&model);
        wrapper.SetDeviceHandle(handle, CLayerParameterStack());
        device.SetCommunicationWrapper(&wrapper);
        for (int i = 0; i < k_Entries; ++i)
        {
            CObjectEntry entry;
            entry.SetIndex(WORD(k_FirstObject + i));
            entry.SetSubIndex(0);
            entry.SetDataType(CObjectEntry::DT_UNSIGNED32);
            entry.SetAccessTypeFromText("rw");
            dictionary.AddEntry(&entry);
        }
        ready = true;
    }
    ~SWorld()
    {
        model.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        communication.CloseAllProtocolStacks(nullptr);
        if (bus)
            bus->Detach(node.get());
    }

    zsim::Zuna2Drive drive;
    std::shared_ptr<zsim::Zuna2CanNode> node;
    std::shared_ptr<zsim::CanBus> bus;
    CCommunicationModelComm communication;
    CCommunicationModelDevice model;
    HANDLE handle = nullptr;
    CExportImportCommunicationWrapper wrapper;
    CCANopenParameterDevice device;
    CObjectDictionary dictionary;
    bool ready = false;
};

SWorld& World()
{
    static SWorld world;
    return world;
}

// The bus time of one entry's SDO upload and its answer at the bus's bit rate, by the bus's own
// frame time; 0 when the read failed.
double RoundTripUs(SWorld& world)
{
    CObjectEntry probe;
    probe.CopyFrom(world.dictionary.FindEntry(k_FirstObject, 0));
    world.bus->ClearTrace();
    if (!world.wrapper.ReadObject(&probe, nullptr))
        return 0;
    int64_t microseconds = 0;
    for (const zsim::TraceEntry& entry : world.bus->Trace())
        microseconds += world.bus->FrameTimeUs(entry.frame);
    world.bus->ClearTrace();
    return static_cast<double>(microseconds);
}

void ReadDictionaryFromDevice(benchmark::State& state)
{
    SWorld& world = World();
    if (!world.ready)
        return state.SkipWithError("the drive did not open");
    auto& network = zunasim::CanOpenNetwork::Instance();
    network.SetBitRate(0, 0, k_BitRate);
    network.SetTimedDelivery(0, 0, true);
    const double roundTripUs = RoundTripUs(world);
    if (roundTripUs <= 0)
        return state.SkipWithError("the probe read failed");
    std::atomic<LONG> running{1};
    for (auto _ : state)
    {
        CParameterExport process;
        if (!world.device.ReadObjectDictionaryFromDevice(&process, &world.dictionary, &running))
            return state.SkipWithError("the walk failed");
        world.bus->ClearTrace();
    }
    network.SetTimedDelivery(0, 0, false);
    const double floorMs = k_Entries * (roundTripUs + k_PauseUs) / 1000.0;
    state.counters["round_trip_us"] = roundTripUs;
    state.counters["floor_ms"] = floorMs;
    // The walks' seconds over the floors' seconds.
    state.counters["of_floor"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * floorMs / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * k_Entries);
}
BENCHMARK(ReadDictionaryFromDevice)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
