// What a device command costs on top of the CAN bus. A "ReadObject" of a 4-byte object runs
// through the device manager, the device-to-CANopen gateway, the CANopen stack and the CAN
// gateway to the simulated VCI V3 driver, whose simulated ZUNA2 node answers at once. Beside it,
// the same two frames (the SDO upload request and its answer) are exchanged directly with the
// same driver library, through its own transmit and receive entry points, with a ZUNA2 node on
// the adapter's second bus. The difference is the library's cost per command.
//
// Bus-timed reads: with the simulated buses delivering each frame after its bit time, batches of
// reads through the library alternate with batches of the direct exchange in one benchmark, so
// that both see the same load of the machine; the figure is the ratio of each pair of batches
// (its median and spread), beside the physical limit of the exchange at the bit rate, from the
// bus's own frame time of the frames exchanged.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "DirectExchange.h"
#include "commands/Command_DCS.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"

namespace
{
constexpr WORD k_Object = 0x1000;  // device type, 4 bytes
constexpr BYTE k_NodeId = 1;
constexpr DWORD k_ReadObject = 0x20010;

// One simulated IXXAT adapter with two buses and a ZUNA2 node on each, set up once per process:
// the library reads on the first, the direct exchanges run on the second.
void SetUpWorld()
{
    static const bool done = [] {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_BENCH_DRIVER_DIR, 1);
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.AddAdapter("USB-to-CAN compact", 2);
        network.AddNode(0, 0, zunasim::NodeFamily::Zuna2, k_NodeId);
        network.AddNode(0, bench::k_DirectBus, zunasim::NodeFamily::Zuna2, k_NodeId);
        return true;
    }();
    (void)done;
}

// The buses' journals of frames grow with every exchange; every loop empties its bus's now and
// then, in the same way, so that its growth costs none of them more than another.
class JournalKeeper
{
public:
    explicit JournalKeeper(int bus) : m_bus(bus) {}
    void Count()
    {
        if (++m_exchanges % 4096 == 0)
            Clear();
    }
    ~JournalKeeper() { Clear(); }

private:
    void Clear() { zunasim::CanOpenNetwork::Instance().ClearSentFrames(0, m_bus); }
    int m_bus;
    int64_t m_exchanges = 0;
};

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

// ---- direct exchange with the driver library ---------------------------------------------------

void DirectDriverExchange(benchmark::State& state)
{
    SetUpWorld();
    bench::DirectChannel channel(bench::k_DirectBus, k_NodeId);
    if(!channel.Error().empty())
    {
        state.SkipWithError(channel.Error().c_str());
        return;
    }
    // The round trip of these two frames on a 1 Mbit/s bus, which the library's cost is set
    // against.
    zunasim::CanOpenNetwork::Instance().SetBitRate(0, bench::k_DirectBus, 1000000);
    state.counters["round_trip_us"] =
        bench::ExchangeBusTimeUs(bench::k_DirectBus, [&] { return channel.Exchange(); });
    // The first exchange sets up what every later one finds ready: no run times it (or counts
    // it, where callgrind counts the runs).
    channel.Exchange();
    JournalKeeper journal(bench::k_DirectBus);
    for(auto _ : state)
    {
        if(!channel.Exchange())
        {
            state.SkipWithError("the node did not answer");
            break;
        }
        journal.Count();
    }
}
BENCHMARK(DirectDriverExchange)->UseRealTime();

// ---- the same read through the library ----------------------------------------------------------

// A ZUNA2 opened over "CANopen" on the simulated IXXAT adapter.
class OpenDevice
{
public:
    explicit OpenDevice(DWORD baudrate = 1000000)
    {
        static LONG key = 0x7B00;
        m_pManager = new CDeviceCommandSetManager(++key);
        CErrorInfo error;
        if(!m_pManager->InitDevice("ZUNA2", "CANopen", "IXXAT", &error))
        {
            m_error = "InitDevice failed";
            return;
        }
        m_handle = m_pManager->OpenDevice("ZUNA2", "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0",
                                          &error);
        if(!m_handle)
            m_error = "OpenDevice failed";
        else if(!m_pManager->SetProtocolStackSettings(m_handle, baudrate, 500, FALSE, &error))
            m_error = "SetProtocolStackSettings failed";
        Set<WORD>(m_read, 0, k_Object);
        Set<BYTE>(m_read, 1, 0);
        Set<BYTE>(m_read, 2, k_NodeId);
    }
    ~OpenDevice()
    {
        m_pManager->CloseAllDevicesAndProtocolStacks(nullptr);
        delete m_pManager;
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;

    const std::string& Error() const { return m_error; }

    // Never inlined: scripts/bench.sh counts the instructions of a read over this function.
    [[gnu::noinline]] bool ReadObject()
    {
        if(!m_pManager->ExecuteCommand(&m_read, m_handle, nullptr))
            return false;
        DWORD value = 0;
        m_read.GetReturnParameterData(1, &value, sizeof(value));
        benchmark::DoNotOptimize(value);
        return true;
    }

private:
    CDeviceCommandSetManager* m_pManager = nullptr;
    HANDLE m_handle = nullptr;
    CCommand_DCS_Zuna2 m_read{k_ReadObject};
    std::string m_error;
};

void LibraryReadObject(benchmark::State& state)
{
    SetUpWorld();
    OpenDevice device;
    if(!device.Error().empty())
    {
        state.SkipWithError(device.Error().c_str());
        return;
    }
    // As for the direct exchange: the first read is not timed.
    device.ReadObject();
    JournalKeeper journal(0);
    for(auto _ : state)
    {
        if(!device.ReadObject())
        {
            state.SkipWithError("ReadObject failed");
            break;
        }
        journal.Count();
    }
}
BENCHMARK(LibraryReadObject)->UseRealTime();

// ---- bus-timed reads -------------------------------------------------------------------------

// Expedited SDO reads through the library and direct exchanges, each bus delivering every frame
// after its bit time at the bit rate (the argument). Each iteration is one pair of batches of
// equal count, the library's and the direct exchange's, taken in turns first (so that a change
// of load in the middle of a pair falls on either alike); the pair's ratio is the library's rate
// over the direct exchange's. Reported: the rates over all batches, their shares of the limit of
// the exchange at the bit rate (request and answer back to back), and the median and spread of
// the pairs' ratios.
void BusTimedReads(benchmark::State& state)
{
    SetUpWorld();
    const auto bitRate = static_cast<DWORD>(state.range(0));
    // About 25 ms of bus time per batch at either rate.
    const int batch = bitRate >= 1000000 ? 100 : 12;
    OpenDevice device(bitRate);
    bench::DirectChannel channel(bench::k_DirectBus, k_NodeId);
    if(!device.Error().empty() || !channel.Error().empty())
    {
        state.SkipWithError(device.Error().empty() ? channel.Error().c_str() : device.Error().c_str());
        return;
    }
    bench::TimedBus timedLibrary(0, bitRate);
    bench::TimedBus timedDirect(bench::k_DirectBus, bitRate);
    if(!timedLibrary.Ok() || !timedDirect.Ok())
    {
        state.SkipWithError("the simulated bus did not take the bit rate");
        return;
    }
    const double exchangeUs = bench::ExchangeBusTimeUs(0, [&] { return device.ReadObject(); });
    const auto library = [&] { return device.ReadObject(); };
    const auto direct = [&] { return channel.Exchange(); };
    std::vector<double> ratios;
    double librarySeconds = 0;
    double directSeconds = 0;
    for(auto _ : state)
    {
        const bool libraryFirst = ratios.size() % 2 == 0;
        const double first = libraryFirst ? bench::TimeSteps(0, batch, library)
                                          : bench::TimeSteps(bench::k_DirectBus, batch, direct);
        const double second = libraryFirst ? bench::TimeSteps(bench::k_DirectBus, batch, direct)
                                           : bench::TimeSteps(0, batch, library);
        if(first < 0 || second < 0)
        {
            state.SkipWithError("a read went unanswered");
            return;
        }
        const double libraryBatch = libraryFirst ? first : second;
        const double directBatch = libraryFirst ? second : first;
        librarySeconds += libraryBatch;
        directSeconds += directBatch;
        ratios.push_back(directBatch / libraryBatch);
        state.SetIterationTime(first + second);
    }
    const double reads = static_cast<double>(batch) * static_cast<double>(ratios.size());
    const double limit = exchangeUs > 0 ? 1e6 / exchangeUs : 0;
    const bench::SMedianAndSpread ratio = bench::MedianAndSpread(ratios);
    state.counters["exchange_us"] = exchangeUs;
    state.counters["limit_per_s"] = limit;
    state.counters["library_per_s"] = librarySeconds > 0 ? reads / librarySeconds : 0;
    state.counters["direct_per_s"] = directSeconds > 0 ? reads / directSeconds : 0;
    state.counters["ratio"] = ratio.median;
    state.counters["ratio_spread"] = ratio.spread;
}
BENCHMARK(BusTimedReads)->Arg(1000000)->Arg(125000)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
