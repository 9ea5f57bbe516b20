// What a device command costs on top of the CAN bus. A "ReadObject" of a 4-byte object runs
// through the device manager, the device-to-CANopen gateway, the CANopen stack and the CAN
// gateway to the simulated VCI V3 driver, whose simulated ZUNA2 node answers at once. Beside it,
// the same two frames (the SDO upload request and its answer) are exchanged directly with the
// same driver library, through its own transmit and receive entry points. The difference is the
// library's cost per command.
//
// Bus-timed throughput: with the simulated bus delivering each frame after its bit time, the
// reads per second through the library and of the direct exchange, against the physical limit
// of the exchange at the bus's bit rate. The limit and the round trip come from the bus's own
// frame time of the frames exchanged, the formula by which it delivers them.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "commands/Command_DCS.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/VciV3Api.h"
#include "sim/core/CanBus.h"
#include "sim/devices/CanOpenNetwork.h"

namespace
{
constexpr WORD k_Object = 0x1000;  // device type, 4 bytes
constexpr BYTE k_NodeId = 1;
constexpr DWORD k_ReadObject = 0x20010;

// One simulated IXXAT adapter with one bus and a ZUNA2 node, set up once per process.
void SetUpWorld()
{
    static const bool done = [] {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_BENCH_DRIVER_DIR, 1);
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.AddAdapter("USB-to-CAN compact", 1);
        network.AddNode(0, 0, zunasim::NodeFamily::Zuna2, k_NodeId);
        return true;
    }();
    (void)done;
}

// The bus's journal of frames grows with every exchange; every loop empties it now and then, in
// the same way, so that its growth costs none of them more than another.
void ClearJournal() { zunasim::CanOpenNetwork::Instance().ClearSentFrames(0, 0); }

class JournalKeeper
{
public:
    void Count()
    {
        if(++m_exchanges % 4096 == 0)
            ClearJournal();
    }
    ~JournalKeeper() { ClearJournal(); }

private:
    int64_t m_exchanges = 0;
};

// The bus time of the frames of one exchange, in microseconds, as the simulated bus itself
// delivers them at its bit rate: `exchange` runs once on an empty journal and every frame it put
// on the bus is counted. 0 when it failed or put nothing on the bus.
template <class Exchange>
double ExchangeBusTimeUs(Exchange&& exchange)
{
    const auto bus = zunasim::CanOpenNetwork::Instance().GetBus(0, 0);
    ClearJournal();
    if(!bus || !exchange())
        return 0;
    int64_t microseconds = 0;
    for(const zsim::TraceEntry& entry : bus->Trace())
        microseconds += bus->FrameTimeUs(entry.frame);
    ClearJournal();
    return static_cast<double>(microseconds);
}

// Switches the bus to timed delivery at a bit rate for the life of the object.
class TimedBus
{
public:
    explicit TimedBus(DWORD bitRate) : m_network(zunasim::CanOpenNetwork::Instance())
    {
        m_network.SetBitRate(0, 0, bitRate);
        m_network.SetTimedDelivery(0, 0, true);
        m_ok = m_network.GetBitRate(0, 0) == bitRate;
    }
    ~TimedBus() { m_network.SetTimedDelivery(0, 0, false); }
    TimedBus(const TimedBus&) = delete;
    TimedBus& operator=(const TimedBus&) = delete;
    bool Ok() const { return m_ok; }

private:
    zunasim::CanOpenNetwork& m_network;
    bool m_ok = false;
};

// The reads per second against the physical limit of the exchange at the bus's bit rate.
void ReportAgainstLimit(benchmark::State& state, double exchangeUs)
{
    const double limit = exchangeUs > 0 ? 1e6 / exchangeUs : 0;
    state.SetItemsProcessed(state.iterations());
    state.counters["exchange_us"] = exchangeUs;
    state.counters["limit_per_s"] = limit;
    // Reads per second over the limit: a rate of iterations / limit.
    state.counters["share_of_limit"] = benchmark::Counter(
        limit > 0 ? static_cast<double>(state.iterations()) / limit : 0, benchmark::Counter::kIsRate);
}

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

// ---- direct exchange with the driver library ---------------------------------------------------

// The simulated driver's entry points, fetched by name as a host without the library would.
class DirectChannel
{
public:
    DirectChannel()
    {
        const std::string path = std::string(ZUNA_BENCH_DRIVER_DIR) + "/libvcinpl.so";
        m_library = dlopen(path.c_str(), RTLD_NOW);
        if(!m_library)
        {
            m_error = dlerror();
            return;
        }
#define ZUNA_BENCH_FETCH(name, result, params)                                                   \
    m_##name = reinterpret_cast<VciV3_##name>(dlsym(m_library, #name));                          \
    if(!m_##name)                                                                                \
    {                                                                                            \
        m_error = "missing entry point " #name;                                                  \
        return;                                                                                  \
    }
        ZUNA_VCIV3_ENTRY_POINTS(ZUNA_BENCH_FETCH)
#undef ZUNA_BENCH_FETCH
        HANDLE enumerator = nullptr;
        VciDeviceInfo info{};
        if(m_vciEnumDeviceOpen(&enumerator) != k_Vci_Ok ||
           m_vciEnumDeviceNext(enumerator, &info) != k_Vci_Ok)
        {
            m_error = "no simulated adapter";
            return;
        }
        m_vciEnumDeviceClose(enumerator);
        // 1 Mbit/s: BTR0 0x00, BTR1 0x14.
        if(m_vciDeviceOpen(&info.vciObjectId, &m_device) != k_Vci_Ok ||
           m_canControlOpen(m_device, 0, &m_control) != k_Vci_Ok ||
           m_canControlInitialize(m_control, k_VciCanOpMode_Standard, 0x00, 0x14) != k_Vci_Ok ||
           m_canControlStart(m_control, TRUE) != k_Vci_Ok ||
           m_canChannelOpen(m_device, 0, FALSE, &m_channel) != k_Vci_Ok ||
           m_canChannelInitialize(m_channel, 64, 1, 64, 1) != k_Vci_Ok ||
           m_canChannelActivate(m_channel, TRUE) != k_Vci_Ok)
            m_error = "could not open a channel";
    }
    ~DirectChannel()
    {
        if(m_channel)
            m_canChannelClose(m_channel);
        if(m_control)
            m_canControlClose(m_control);
        if(m_device)
            m_vciDeviceClose(m_device);
        if(m_library)
            dlclose(m_library);
    }
    DirectChannel(const DirectChannel&) = delete;
    DirectChannel& operator=(const DirectChannel&) = delete;

    const std::string& Error() const { return m_error; }

    // The expedited upload request of the object and its answer; false when no answer came.
    // Never inlined: scripts/bench.sh counts the instructions of an exchange over this function.
    [[gnu::noinline]] bool Exchange()
    {
        VciCanMessage request{};
        request.identifier = 0x600 + k_NodeId;
        request.info = 8u << k_VciMsgInfo_DlcShift;
        request.data[0] = 0x40;
        request.data[1] = static_cast<BYTE>(k_Object & 0xFF);
        request.data[2] = static_cast<BYTE>(k_Object >> 8);
        if(m_canChannelSendMessage(m_channel, 100, &request) != k_Vci_Ok)
            return false;
        VciCanMessage answer{};
        if(m_canChannelReadMessage(m_channel, 100, &answer) != k_Vci_Ok)
            return false;
        benchmark::DoNotOptimize(answer);
        return answer.identifier == 0x580u + k_NodeId && answer.data[0] == 0x43;
    }

private:
    void* m_library = nullptr;
    HANDLE m_device = nullptr;
    HANDLE m_control = nullptr;
    HANDLE m_channel = nullptr;
    std::string m_error;
#define ZUNA_BENCH_MEMBER(name, result, params) VciV3_##name m_##name = nullptr;
    ZUNA_VCIV3_ENTRY_POINTS(ZUNA_BENCH_MEMBER)
#undef ZUNA_BENCH_MEMBER
};

void DirectDriverExchange(benchmark::State& state)
{
    SetUpWorld();
    DirectChannel channel;
    if(!channel.Error().empty())
    {
        state.SkipWithError(channel.Error().c_str());
        return;
    }
    // The round trip of these two frames on a 1 Mbit/s bus, which the library's cost is set
    // against.
    zunasim::CanOpenNetwork::Instance().SetBitRate(0, 0, 1000000);
    state.counters["round_trip_us"] = ExchangeBusTimeUs([&] { return channel.Exchange(); });
    JournalKeeper journal;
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

// The same exchange with each frame delivered after its bit time at the bit rate (the argument):
// what the simulated bus itself lets through, the baseline of the bus-timed reads below.
void BusTimedDirectExchange(benchmark::State& state)
{
    SetUpWorld();
    DirectChannel channel;
    if(!channel.Error().empty())
    {
        state.SkipWithError(channel.Error().c_str());
        return;
    }
    TimedBus timed(static_cast<DWORD>(state.range(0)));
    if(!timed.Ok())
        state.SkipWithError("the simulated bus did not take the bit rate");
    const double exchangeUs = ExchangeBusTimeUs([&] { return channel.Exchange(); });
    JournalKeeper journal;
    for(auto _ : state)
    {
        if(!channel.Exchange())
        {
            state.SkipWithError("the node did not answer");
            break;
        }
        journal.Count();
    }
    ReportAgainstLimit(state, exchangeUs);
}
BENCHMARK(BusTimedDirectExchange)->Arg(1000000)->Arg(125000)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
    JournalKeeper journal;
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

// Expedited SDO reads through the library with each frame delivered after its bit time at the
// bit rate (the argument), against the physical limit of the exchange at that rate (request and
// answer back to back).
void BusTimedSdoReads(benchmark::State& state)
{
    SetUpWorld();
    const auto bitRate = static_cast<DWORD>(state.range(0));
    OpenDevice device(bitRate);
    if(!device.Error().empty())
    {
        state.SkipWithError(device.Error().c_str());
        return;
    }
    TimedBus timed(bitRate);
    if(!timed.Ok())
        state.SkipWithError("the simulated bus did not take the bit rate");
    const double exchangeUs = ExchangeBusTimeUs([&] { return device.ReadObject(); });
    JournalKeeper journal;
    for(auto _ : state)
    {
        if(!device.ReadObject())
        {
            state.SkipWithError("ReadObject failed");
            break;
        }
        journal.Count();
    }
    ReportAgainstLimit(state, exchangeUs);
}
BENCHMARK(BusTimedSdoReads)->Arg(1000000)->Arg(125000)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
