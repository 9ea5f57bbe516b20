// A PLC program download of 64 KiB through the library to the simulated ORIM2 controller over
// "CANopen" on the simulated IXXAT adapter, with the bus delivering each frame after its bit
// time at 1 Mbit/s. The download moves the program in SDO segments of 7 bytes, each a request
// and its answer on the bus; the limit is the rate of such segments on the bus, from the bus's
// own frame time of the frames the download exchanged. The figure is the share of that limit
// the download reaches (the aim: at least 0.9).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZunaPCmd.h"
#include "api/CommunicationModelDevice.h"
#include "api/ZunaPCmdApp.h"
#include "api/WinDevices.h"
#include "core/LayerParameter.h"
#include "plc/ProgramDownloadHandler.h"
#include "sim/core/CanBus.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/Orim2Controller.h"

namespace
{
constexpr BYTE k_NodeId = 1;
constexpr DWORD k_BitRate = 1000000;
constexpr size_t k_ProgramSize = 64 * 1024;
constexpr double k_SegmentBytes = 7;

// The controller on the bus and "PLC 2" opened on it, once per process.
struct SWorld
{
    zsim::Orim2Controller controller;
    std::shared_ptr<zsim::Orim2CanNode> node;
    HANDLE hCommunication = nullptr;
    HANDLE hPlc = nullptr;
    std::string project;
    bool ok = false;

    SWorld()
    {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_BENCH_DRIVER_DIR, 1);
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.AddAdapter("USB-to-CAN compact", 1);
        node = zsim::Orim2CanNode::Create(controller, k_NodeId);
        const auto bus = network.GetBus(0, 0);
        if (!bus)
            return;
        bus->Attach(node);
        DWORD code = 0;
        hCommunication = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
        if (!hCommunication || !VCM_SetProtocolStackSettings(hCommunication, k_BitRate, 500, &code))
            return;
        hPlc = VCM_OpenPlc("ZUNA2 P", hCommunication, &code);
        if (!hPlc || !VCM_SetPlcSettings(hPlc, k_NodeId, &code))
            return;
        // The program's version numbers are the controller's.
        std::vector<char> data(k_ProgramSize);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 7 + 3);
        const unsigned char versions[] = {0x10, 0x70, 0x02, 0x00, 0x00, 0x12, 0x03, 0x01};
        std::copy(std::begin(versions), std::end(versions), data.begin() + 4);
        const auto folder = std::filesystem::temp_directory_path() / ("zuna-bench-download-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "$GEN$" / "Resource");
        std::ofstream(folder / "$GEN$" / "Resource" / "ProgramData.mem", std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
        project = (folder / "Test.var").string();
        ok = true;
    }
    ~SWorld()
    {
        DWORD code = 0;
        VCM_CloseAllPlc(&code);
        VCM_CloseAllCommunication(&code);
        if (auto bus = node ? node->Bus() : nullptr)
            bus->Detach(node.get());
        if (!project.empty())
            std::filesystem::remove_all(std::filesystem::path(project).parent_path());
    }
};

SWorld& World()
{
    static SWorld world;
    return world;
}

void BM_ProgramDownloadShareOfSegmentRate(benchmark::State& state)
{
    SWorld& world = World();
    auto& network = zunasim::CanOpenNetwork::Instance();
    const auto bus = network.GetBus(0, 0);
    if (!world.ok || !bus)
    {
        state.SkipWithError("the simulated controller could not be opened");
        return;
    }
    network.SetBitRate(0, 0, k_BitRate);
    network.SetTimedDelivery(0, 0, true);
    double downloadUs = 0;
    double segmentExchangeUs = 0;
    for (auto _ : state)
    {
        world.controller.Objects().SetUnsigned(0x1F51, 1, 3); // no program: no pauses before the transfer
        network.ClearSentFrames(0, 0);
        CProgramDownloadHandler handler;
        handler.SetDeviceModel(WinDevices().CurrentModel().get());
        handler.SetDeviceHandle(world.hPlc, CLayerParameterStack());
        const auto start = std::chrono::steady_clock::now();
        const BOOL done = handler.DownloadProgram(world.project, FALSE, FALSE);
        BOOL succeeded = FALSE;
        DWORD code = 0;
        if (!done || !handler.GetResult(&succeeded, &code) || !succeeded)
        {
            state.SkipWithError("the download failed");
            break;
        }
        downloadUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        // The bus time of one segment: the mean frame of the download, twice.
        const auto trace = bus->Trace();
        int64_t busUs = 0;
        for (const zsim::TraceEntry& entry : trace)
            busUs += bus->FrameTimeUs(entry.frame);
        if (!trace.empty())
            segmentExchangeUs = 2.0 * static_cast<double>(busUs) / static_cast<double>(trace.size());
    }
    network.SetTimedDelivery(0, 0, false);
    network.ClearSentFrames(0, 0);
    const double iterations = static_cast<double>(state.iterations());
    const double bytesPerSecond = downloadUs > 0 ? k_ProgramSize * iterations / (downloadUs / 1e6) : 0;
    const double limit = segmentExchangeUs > 0 ? k_SegmentBytes / (segmentExchangeUs / 1e6) : 0;
    state.SetBytesProcessed(static_cast<int64_t>(k_ProgramSize * iterations));
    state.counters["bytes_per_s"] = bytesPerSecond;
    state.counters["limit_bytes_per_s"] = limit;
    state.counters["share_of_limit"] = limit > 0 ? bytesPerSecond / limit : 0;
}
BENCHMARK(BM_ProgramDownloadShareOfSegmentRate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
