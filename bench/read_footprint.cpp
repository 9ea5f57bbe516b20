// What one read of the export walk touches when it finds the caches cold, as after the walk's
// pause on a shared machine: run under callgrind's cache simulation (scripts/bench.sh), each read
// follows a sweep of 8 MB of other data, so that a read's last-level misses count the cache
// lines of code and data it touches, the same on a quiet machine as on a busy one. The reads
// are those of the walk (UNSIGNED32 entries through the device access and every layer below it,
// here on a bus without bit times), beside direct exchanges of the same two frames.

#include <benchmark/benchmark.h>

#include <vector>

#include "ExportWorld.h"
#include "parameters/ObjectEntry.h"

namespace
{
constexpr int k_Entries = 64;

// The drive's objects as the walk's entries.
struct SWorld : bench::SExportWorld
{
    SWorld() : SExportWorld(k_Entries), entries(k_Entries)
    {
        for (int i = 0; i < k_Entries; ++i)
        {
            entries[i].SetIndex(WORD(bench::k_FirstExportObject + i));
            entries[i].SetSubIndex(0);
            entries[i].SetDataType(CObjectEntry::DT_UNSIGNED32);
            entries[i].SetAccessTypeFromText("rw");
        }
        // The journals of the buses stay small: a read adds nothing to be kept.
        if (ready)
        {
            bus->SetTraceCapacity(16);
            directBus->SetTraceCapacity(16);
        }
    }

    std::vector<CObjectEntry> entries;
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
    bench::DirectChannel channel(bench::k_DirectBus, bench::k_ExportNodeId);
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
