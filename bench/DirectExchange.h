#pragma once
// The baseline of the bus-timed benchmarks: SDO exchanges (an expedited upload request of 0x1000
// and its answer, two 8-byte frames) made directly with the simulated VCI V3 driver library,
// through its own transmit and receive entry points as a host without the library would, on a
// bus of its own beside the bus the library works on. A loaded machine delays the simulated bus's
// deliveries (its threads wait in real time) for both alike, so each benchmark measures the
// direct exchange in the same run as the library, in batches that alternate with the library's,
// and sets the library against it, not against the bus's bare limit.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "interface/VciV3Api.h"
#include "sim/core/CanBus.h"
#include "sim/devices/CanOpenNetwork.h"

namespace bench
{
// The simulated IXXAT adapter's bus that the direct exchanges run on (the library's is bus 0).
constexpr int k_DirectBus = 1;

// The simulated driver's entry points, fetched by name, with one channel open on a bus of the
// first simulated adapter, at 1 Mbit/s until the bus is set otherwise.
class DirectChannel
{
public:
    DirectChannel(int bus, BYTE nodeId) : m_nodeId(nodeId)
    {
        const std::string path = std::string(ZUNA_BENCH_DRIVER_DIR) + "/libvcinpl.so";
        m_library = dlopen(path.c_str(), RTLD_NOW);
        if (!m_library)
        {
            m_error = dlerror();
            return;
        }
#define ZUNA_BENCH_FETCH(name, result, params)                                                   \
    m_##name = reinterpret_cast<VciV3_##name>(dlsym(m_library, #name));                          \
    if (!m_##name)                                                                               \
    {                                                                                            \
        m_error = "missing entry point " #name;                                                  \
        return;                                                                                  \
    }
        ZUNA_VCIV3_ENTRY_POINTS(ZUNA_BENCH_FETCH)
#undef ZUNA_BENCH_FETCH
        HANDLE enumerator = nullptr;
        VciDeviceInfo info{};
        if (m_vciEnumDeviceOpen(&enumerator) != k_Vci_Ok || m_vciEnumDeviceNext(enumerator, &info) != k_Vci_Ok)
        {
            m_error = "no simulated adapter";
            return;
        }
        m_vciEnumDeviceClose(enumerator);
        const DWORD line = static_cast<DWORD>(bus);
        // 1 Mbit/s: BTR0 0x00, BTR1 0x14.
        if (m_vciDeviceOpen(&info.vciObjectId, &m_device) != k_Vci_Ok ||
            m_canControlOpen(m_device, line, &m_control) != k_Vci_Ok ||
            m_canControlInitialize(m_control, k_VciCanOpMode_Standard, 0x00, 0x14) != k_Vci_Ok ||
            m_canControlStart(m_control, TRUE) != k_Vci_Ok ||
            m_canChannelOpen(m_device, line, FALSE, &m_channel) != k_Vci_Ok ||
            m_canChannelInitialize(m_channel, 64, 1, 64, 1) != k_Vci_Ok ||
            m_canChannelActivate(m_channel, TRUE) != k_Vci_Ok)
            m_error = "could not open a channel";
    }
    ~DirectChannel()
    {
        if (m_channel)
            m_canChannelClose(m_channel);
        if (m_control)
            m_canControlClose(m_control);
        if (m_device)
            m_vciDeviceClose(m_device);
        if (m_library)
            dlclose(m_library);
    }
    DirectChannel(const DirectChannel&) = delete;
    DirectChannel& operator=(const DirectChannel&) = delete;

    const std::string& Error() const { return m_error; }

    // The expedited upload request of 0x1000 and its answer; false when no answer came.
    // Never inlined: scripts/bench.sh counts the instructions of an exchange over this function.
    [[gnu::noinline]] bool Exchange()
    {
        VciCanMessage request{};
        request.identifier = 0x600u + m_nodeId;
        request.info = 8u << k_VciMsgInfo_DlcShift;
        request.data[0] = 0x40;
        request.data[1] = 0x00;
        request.data[2] = 0x10;
        if (m_canChannelSendMessage(m_channel, 100, &request) != k_Vci_Ok)
            return false;
        VciCanMessage answer{};
        if (m_canChannelReadMessage(m_channel, 100, &answer) != k_Vci_Ok)
            return false;
        benchmark::DoNotOptimize(answer);
        return answer.identifier == 0x580u + m_nodeId && answer.data[0] == 0x43;
    }

private:
    BYTE m_nodeId;
    void* m_library = nullptr;
    HANDLE m_device = nullptr;
    HANDLE m_control = nullptr;
    HANDLE m_channel = nullptr;
    std::string m_error;
#define ZUNA_BENCH_MEMBER(name, result, params) VciV3_##name m_##name = nullptr;
    ZUNA_VCIV3_ENTRY_POINTS(ZUNA_BENCH_MEMBER)
#undef ZUNA_BENCH_MEMBER
};

// Switches a bus of the first adapter to timed delivery at a bit rate for the life of the object.
class TimedBus
{
public:
    TimedBus(int bus, DWORD bitRate) : m_bus(bus)
    {
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.SetBitRate(0, bus, bitRate);
        network.SetTimedDelivery(0, bus, true);
        m_ok = network.GetBitRate(0, bus) == bitRate;
    }
    ~TimedBus() { zunasim::CanOpenNetwork::Instance().SetTimedDelivery(0, m_bus, false); }
    TimedBus(const TimedBus&) = delete;
    TimedBus& operator=(const TimedBus&) = delete;
    bool Ok() const { return m_ok; }

private:
    int m_bus;
    bool m_ok = false;
};

// The bus time of what `exchange` puts on a bus of the first adapter, in microseconds, as the
// simulated bus itself delivers it at its bit rate: run once on an empty journal; 0 when it
// failed or put nothing on the bus.
template <class Exchange>
double ExchangeBusTimeUs(int busIndex, Exchange&& exchange)
{
    auto& network = zunasim::CanOpenNetwork::Instance();
    const auto bus = network.GetBus(0, busIndex);
    network.ClearSentFrames(0, busIndex);
    if (!bus || !exchange())
        return 0;
    int64_t microseconds = 0;
    for (const zsim::TraceEntry& entry : bus->Trace())
        microseconds += bus->FrameTimeUs(entry.frame);
    network.ClearSentFrames(0, busIndex);
    return static_cast<double>(microseconds);
}

// The seconds that `count` runs of `step` take, or a negative figure when one failed. Every
// 4096 steps the bus's journal of frames is emptied, outside the time.
template <class Step>
double TimeSteps(int busIndex, int count, Step&& step)
{
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    for (int done = 0; done < count;)
    {
        const int batch = std::min(count - done, 4096);
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i)
            if (!step())
                return -1;
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        zunasim::CanOpenNetwork::Instance().ClearSentFrames(0, busIndex);
        done += batch;
    }
    return seconds;
}

// The median and the spread (half the distance between the quartiles) of a set of figures.
struct SMedianAndSpread
{
    double median = 0;
    double spread = 0;
};

inline SMedianAndSpread MedianAndSpread(std::vector<double> figures)
{
    if (figures.empty())
        return {};
    std::sort(figures.begin(), figures.end());
    const auto at = [&](double q) {
        const double position = q * static_cast<double>(figures.size() - 1);
        const size_t below = static_cast<size_t>(position);
        const size_t above = std::min(below + 1, figures.size() - 1);
        return figures[below] + (figures[above] - figures[below]) * (position - static_cast<double>(below));
    };
    return {at(0.5), (at(0.75) - at(0.25)) / 2};
}
} // namespace bench
