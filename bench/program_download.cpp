// A PLC program download of 64 KiB through the library to the simulated ORIM2 controller over
// "CANopen" on the simulated IXXAT adapter, with the bus delivering each frame after its bit
// time at 1 Mbit/s. The download moves the program in SDO segments of 7 bytes, each a request
// and its answer on the bus. It is set against the rate of direct exchanges of two 8-byte frames
// (what a segment puts on the bus) with the driver library on the adapter's second bus, timed at
// the same rate, measured in the same run: five downloads alternate with five batches of as many
// direct exchanges as the download has segments, each pair in turns first. The figure is the
// median over the pairs of the share of the batch's rate the download reaches (the aim: at least
// 0.95), its spread half the distance between the quartiles (what the machine's load changed
// meanwhile). The share of the bus's bare limit is reported beside it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DirectExchange.h"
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
constexpr int k_Pairs = 5;

// The controller on the bus and "PLC 2" opened on it, once per process.
struct SWorld
{
    zsim::Orim2Controller controller;
    std::shared_ptr<zsim::Orim2CanNode> node;
    zsim::Orim2Controller directController;
    std::shared_ptr<zsim::Orim2CanNode> directNode;
    HANDLE hCommunication = nullptr;
    HANDLE hPlc = nullptr;
    std::string project;
    bool ok = false;

    SWorld()
    {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_BENCH_DRIVER_DIR, 1);
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.AddAdapter("USB-to-CAN compact", 2);
        node = zsim::Orim2CanNode::Create(controller, k_NodeId);
        const auto bus = network.GetBus(0, 0);
        // The direct exchanges' controller, of the same kind as the download's.
        directNode = zsim::Orim2CanNode::Create(directController, k_NodeId);
        const auto directBus = network.GetBus(0, bench::k_DirectBus);
        if (!bus || !directBus)
            return;
        bus->Attach(node);
        directBus->Attach(directNode);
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
        for (const auto& pNode : {node, directNode})
            if (auto bus = pNode ? pNode->Bus() : nullptr)
                bus->Detach(pNode.get());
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
    bench::DirectChannel channel(bench::k_DirectBus, k_NodeId);
    if (!world.ok || !bus || !channel.Error().empty())
    {
        state.SkipWithError("the simulated controller could not be opened");
        return;
    }
    network.SetBitRate(0, 0, k_BitRate);
    bench::TimedBus timedLibrary(0, k_BitRate);
    bench::TimedBus timedDirect(bench::k_DirectBus, k_BitRate);
    const double segments = k_ProgramSize / k_SegmentBytes;
    const int directBatch = static_cast<int>(segments);
    const auto direct = [&] { return channel.Exchange(); };
    double downloadUs = 0;
    double directSeconds = 0;
    double segmentExchangeUs = 0;
    int downloads = 0;
    std::vector<double> shares;
    for (auto _ : state)
    {
        for (int pair = 0; pair < k_Pairs; ++pair)
        {
            const bool downloadFirst = pair % 2 == 0;
            double batch = downloadFirst ? 0 : bench::TimeSteps(bench::k_DirectBus, directBatch, direct);
            world.controller.Objects().SetUnsigned(0x1F51, 1, 3); // no program: no pauses before the transfer
            network.ClearSentFrames(0, 0);
            CProgramDownloadHandler handler;
            handler.SetDeviceModel(WinDevices().CurrentModel().get());
            handler.SetDeviceHandle(world.hPlc, CLayerParameterStack());
            const auto start = std::chrono::steady_clock::now();
            const BOOL done = handler.DownloadProgram(world.project, FALSE, FALSE);
            const auto end = std::chrono::steady_clock::now();
            BOOL succeeded = FALSE;
            DWORD code = 0;
            if (downloadFirst)
                batch = bench::TimeSteps(bench::k_DirectBus, directBatch, direct);
            if (!done || !handler.GetResult(&succeeded, &code) || !succeeded || batch < 0)
            {
                state.SkipWithError("the download or a direct exchange failed");
                return;
            }
            const double thisUs = std::chrono::duration<double, std::micro>(end - start).count();
            downloadUs += thisUs;
            directSeconds += batch;
            ++downloads;
            // Segments per second over exchanges per second.
            shares.push_back(segments / (thisUs / 1e6) / (directBatch / batch));
            // The bus time of one segment: the mean frame of the download, twice.
            const auto trace = bus->Trace();
            int64_t busUs = 0;
            for (const zsim::TraceEntry& entry : trace)
                busUs += bus->FrameTimeUs(entry.frame);
            if (!trace.empty())
                segmentExchangeUs = 2.0 * static_cast<double>(busUs) / static_cast<double>(trace.size());
        }
    }
    network.ClearSentFrames(0, 0);
    const double bytesPerSecond = downloadUs > 0 ? k_ProgramSize * downloads / (downloadUs / 1e6) : 0;
    const double limit = segmentExchangeUs > 0 ? k_SegmentBytes / (segmentExchangeUs / 1e6) : 0;
    const double directRate =
        directSeconds > 0 ? k_SegmentBytes * directBatch * downloads / directSeconds : 0;
    const bench::SMedianAndSpread share = bench::MedianAndSpread(shares);
    state.SetBytesProcessed(static_cast<int64_t>(k_ProgramSize * downloads));
    state.counters["bytes_per_s"] = bytesPerSecond;
    state.counters["limit_bytes_per_s"] = limit;
    state.counters["direct_bytes_per_s"] = directRate;
    state.counters["share_of_limit"] = limit > 0 ? bytesPerSecond / limit : 0;
    state.counters["share_of_direct"] = share.median;
    state.counters["share_spread"] = share.spread;
}
BENCHMARK(BM_ProgramDownloadShareOfSegmentRate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
