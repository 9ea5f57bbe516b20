// What opening and closing cost a host where no device is waited for. A ZUNA2 on the simulated
// IXXAT adapter is opened as "DRIVE 2" over "CANopen" through the exports; timed are the close of
// that last drive and then the close of its communication, each on its own (the open is not
// timed). Beside them, VCM_OpenCommunication calls that fail before any frame goes out: an
// interface name that no interface has, a port name the adapter does not have, and an
// interface whose driver library is not installed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>

#include "ZunaPCmd.h"
#include "sim/devices/CanOpenNetwork.h"

namespace
{
constexpr BYTE k_NodeId = 1;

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

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// arg 0: the close of the last drive; 1: the close of the communication after it.
void CloseLastDriveAndCommunication(benchmark::State& state)
{
    SetUpWorld();
    const bool communication = state.range(0) == 1;
    for (auto _ : state)
    {
        DWORD code = 0;
        HANDLE hCan = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
        HANDLE hDrive = hCan ? VCM_OpenDrive("ZUNA2", hCan, &code) : nullptr;
        if (!hDrive || !VCM_SetDriveSettings(hDrive, k_NodeId, &code))
            return state.SkipWithError("the drive did not open");
        auto start = std::chrono::steady_clock::now();
        const BOOL driveClosed = VCM_CloseDrive(hDrive, &code);
        double milliseconds = MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        const BOOL communicationClosed = VCM_CloseCommunication(hCan, &code);
        if (communication)
            milliseconds = MillisecondsSince(start);
        if (!driveClosed || !communicationClosed)
            return state.SkipWithError("the close failed");
        state.SetIterationTime(milliseconds / 1000);
    }
}
BENCHMARK(CloseLastDriveAndCommunication)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// arg 0: no such interface; 1: no such port; 2: the interface's driver library is missing.
void FailingOpenCommunication(benchmark::State& state)
{
    SetUpWorld();
    struct SCase
    {
        const char* stack;
        const char* interfaceName;
        const char* port;
    };
    static const SCase k_Cases[] = {
        {"CANopen", "NoSuchInterface", "CAN0"},
        {"CANopen", "IXXAT_USB-to-CAN compact 0", "CAN9"},
        {"TARLO SERIAL V2", "USB", "USB0"},
    };
    const SCase& c = k_Cases[state.range(0)];
    for (auto _ : state)
    {
        DWORD code = 0;
        HANDLE handle = VCM_OpenCommunication(c.stack, c.interfaceName, c.port, &code);
        if (handle)
        {
            VCM_CloseCommunication(handle, &code);
            return state.SkipWithError("the open did not fail");
        }
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(FailingOpenCommunication)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

// Everything closes before the program ends: the simulated network is a static of this program.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DWORD code = 0;
    VCM_CloseAllDrives(&code);
    VCM_CloseAllCommunication(&code);
    return 0;
}
