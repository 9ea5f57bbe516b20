// What an export's read walk adds to the bus. ReadObjectDictionaryFromDevice reads a dictionary
// of 1,000 UNSIGNED32 entries from a simulated ZUNA2 on the simulated IXXAT adapter, its bus
// delivering each frame after its bit time at 1 Mbit/s, through the device access and every
// layer below it. Each entry costs one SDO round trip on the bus and the walk's 1 ms pause. Its
// floor is the same walk without the library: a direct exchange of the same two frames with the
// driver library (with a drive of the same kind on the adapter's second bus, timed alike) and the
// same pause, per entry, measured in the same run. The dictionary is walked in five parts of 200
// entries, each part paired with a batch of 200 direct entries, each pair in turns first, so that
// a change of the machine's load within a run sways few pairs. `of_floor` is the median over the
// pairs of the part's time over its batch's, so what lies above 1 is what the library adds,
// `of_floor_spread` its spread; `of_bare_floor` sets the walks against 1,000 x (the round trip's
// bus time + 1 ms).
//
// Where the walk's extra time goes: `paused_extra_us` is what an entry of the walk takes over an
// entry of its floor (the median over the pairs), `back_to_back_extra_us` what a read of the same
// entries through the same device access takes over a direct exchange when both run back to back,
// without the pause (the median over pairs of batches, taken in turns first). The reads are the
// same; after a pause of a millisecond the thread finds little of them left in the processor's
// caches, and a read through every layer touches far more code and data than a direct exchange.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "ExportWorld.h"
#include "exchange/CANopenParameterDevice.h"
#include "exchange/DictionaryWalk.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ObjectEntry.h"
#include "platform/Clock.h"

namespace
{
constexpr BYTE k_NodeId = bench::k_ExportNodeId;
constexpr WORD k_FirstObject = bench::k_FirstExportObject;
constexpr int k_Entries = 1000;
constexpr int k_Parts = 5;
constexpr int k_PartEntries = k_Entries / k_Parts;
constexpr DWORD k_BitRate = 1000000;
constexpr double k_PauseUs = 1000;

// The drive on its bus, opened through the device model as a host's export would, once per
// process; the dictionary to read mirrors the drive's added objects.
struct SWorld : bench::SExportWorld
{
    SWorld() : SExportWorld(k_Entries)
    {
        if (!ready)
            return;
        device.SetCommunicationWrapper(&wrapper);
        for (int i = 0; i < k_Entries; ++i)
        {
            CObjectEntry entry;
            entry.SetIndex(WORD(k_FirstObject + i));
            entry.SetSubIndex(0);
            entry.SetDataType(CObjectEntry::DT_UNSIGNED32);
            entry.SetAccessTypeFromText("rw");
            dictionary.AddEntry(&entry);
            parts[i / k_PartEntries].AddEntry(&entry);
        }
    }

    CCANopenParameterDevice device;
    CObjectDictionary dictionary;
    // The dictionary's entries in the walk's parts, in order.
    CObjectDictionary parts[k_Parts];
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
    bench::DirectChannel channel(bench::k_DirectBus, k_NodeId);
    if (!channel.Error().empty())
        return state.SkipWithError(channel.Error().c_str());
    bench::TimedBus timedLibrary(0, k_BitRate);
    bench::TimedBus timedDirect(bench::k_DirectBus, k_BitRate);
    const double roundTripUs = RoundTripUs(world);
    if (roundTripUs <= 0)
        return state.SkipWithError("the probe read failed");
    // One entry of the walk without the library: the exchange, then the walk's pause.
    const auto directEntry = [&] {
        const bool answered = channel.Exchange();
        SystemClock().SleepExactly(static_cast<DWORD>(k_PauseUs / 1000));
        return answered;
    };
    std::atomic<LONG> running{1};
    double walkSeconds = 0;
    double floorSeconds = 0;
    std::vector<double> ratios;
    std::vector<double> pausedExtras;
    std::vector<double> backToBackExtras;
    for (auto _ : state)
    {
        double walkOfIteration = 0;
        for (CObjectDictionary& part : world.parts)
        {
            const bool walkFirst = ratios.size() % 2 == 0;
            double floor = walkFirst ? 0 : bench::TimeSteps(bench::k_DirectBus, k_PartEntries, directEntry);
            CParameterExport process;
            const auto start = std::chrono::steady_clock::now();
            if (!world.device.ReadObjectDictionaryFromDevice(&process, &part, &running))
                return state.SkipWithError("the walk failed");
            const double walk = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            world.bus->ClearTrace();
            if (walkFirst)
                floor = bench::TimeSteps(bench::k_DirectBus, k_PartEntries, directEntry);
            if (floor < 0)
                return state.SkipWithError("a direct exchange went unanswered");
            walkOfIteration += walk;
            floorSeconds += floor;
            ratios.push_back(walk / floor);
            pausedExtras.push_back(1e6 * (walk - floor) / k_PartEntries);

            // The same entries back to back, beside as many direct exchanges back to back.
            const bool readsFirst = backToBackExtras.size() % 2 == 0;
            const auto readEntry = [&](CObjectEntry* pEntry) {
                return world.wrapper.ReadObject(pEntry, nullptr) != FALSE;
            };
            const auto reads = [&] {
                return bench::TimeSteps(0, 1, [&] { return ForEachEntry(part, readEntry); });
            };
            const auto exchanges = [&] {
                return bench::TimeSteps(bench::k_DirectBus, k_PartEntries, [&] { return channel.Exchange(); });
            };
            const double first = readsFirst ? reads() : exchanges();
            const double second = readsFirst ? exchanges() : reads();
            world.bus->ClearTrace();
            if (first < 0 || second < 0)
                return state.SkipWithError("a back-to-back read failed");
            const double readSeconds = readsFirst ? first : second;
            const double exchangeSeconds = readsFirst ? second : first;
            backToBackExtras.push_back(1e6 * (readSeconds - exchangeSeconds) / k_PartEntries);
        }
        walkSeconds += walkOfIteration;
        state.SetIterationTime(walkOfIteration);
    }
    const bench::SMedianAndSpread ratio = bench::MedianAndSpread(ratios);
    state.counters["paused_extra_us"] = bench::MedianAndSpread(pausedExtras).median;
    state.counters["back_to_back_extra_us"] = bench::MedianAndSpread(backToBackExtras).median;
    const double bareFloorMs = k_Entries * (roundTripUs + k_PauseUs) / 1000.0;
    state.counters["round_trip_us"] = roundTripUs;
    state.counters["walk_ms"] = 1000 * walkSeconds / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = 1000 * floorSeconds / static_cast<double>(state.iterations());
    state.counters["bare_floor_ms"] = bareFloorMs;
    state.counters["of_floor"] = ratio.median;
    state.counters["of_floor_spread"] = ratio.spread;
    state.counters["of_bare_floor"] =
        1000 * walkSeconds / static_cast<double>(state.iterations()) / bareFloorMs;
    state.SetItemsProcessed(state.iterations() * k_Entries);
}
BENCHMARK(ReadDictionaryFromDevice)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
} // namespace

BENCHMARK_MAIN();
