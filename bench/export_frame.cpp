// What the device-command frame of the exports costs. "GetObject" of a 4-byte object runs to a
// simulated ZUNA2 that answers at once, once through VCM_GetObject (the facade builds the
// command on its stack, sets its parameters, runs it through the device model and copies its
// results and code) and once as a command built beforehand and run through the virtual command
// set manager on the same handle. The difference is the frame's cost per call; scripts/bench.sh
// also counts it in instructions (callgrind over ExportRead and ManagerRead), which a loaded
// machine does not change.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>

#include "ZunaPCmd.h"
#include "api/CommunicationModelDevice.h"
#include "api/WinDevices.h"
#include "api/ZunaPCmdApp.h"
#include "commands/Command_VCS_CanOpen.h"
#include "sim/devices/CanOpenNetwork.h"
#include "virtual/VirtualCommandSetManager.h"

namespace
{
constexpr WORD k_Object = 0x1000; // device type, 4 bytes
constexpr BYTE k_SubIndex = 0;
constexpr DWORD k_Bytes = 4;
constexpr BYTE k_NodeId = 1;

// One simulated IXXAT adapter with a ZUNA2 node, and the drive opened on it through the
// exports, once per process.
HANDLE Drive()
{
    static const HANDLE hDrive = [] {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_BENCH_DRIVER_DIR, 1);
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.AddAdapter("USB-to-CAN compact", 1);
        network.AddNode(0, 0, zunasim::NodeFamily::Zuna2, k_NodeId);
        DWORD code = 0;
        HANDLE hCan = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
        HANDLE handle = hCan ? VCM_OpenDrive("ZUNA2", hCan, &code) : nullptr;
        if (handle && !VCM_SetDriveSettings(handle, k_NodeId, &code))
            handle = nullptr;
        // The first command sets up what every later one finds ready: no run times it.
        BYTE data[k_Bytes];
        DWORD read = 0;
        if (handle && !VCM_GetObject(handle, k_Object, k_SubIndex, data, k_Bytes, &read, &code))
            handle = nullptr;
        return handle;
    }();
    return hDrive;
}

void ClearJournal() { zunasim::CanOpenNetwork::Instance().ClearSentFrames(0, 0); }

// Never inlined: scripts/bench.sh counts the instructions of a call over these functions.
[[gnu::noinline]] bool ExportRead(HANDLE hDrive, BYTE* pData)
{
    DWORD read = 0;
    DWORD code = 0;
    return VCM_GetObject(hDrive, k_Object, k_SubIndex, pData, k_Bytes, &read, &code) && read == k_Bytes;
}

[[gnu::noinline]] bool ManagerRead(CVirtualCommandSet_Manager& manager, CCommand_VCS_CanOpen& command, HANDLE hDrive)
{
    return manager.ExecuteCommand(&command, hDrive, nullptr);
}

void ExportGetObject(benchmark::State& state)
{
    const HANDLE hDrive = Drive();
    if (!hDrive)
        return state.SkipWithError("the drive did not open");
    BYTE data[k_Bytes];
    size_t calls = 0;
    for (auto _ : state)
    {
        if (!ExportRead(hDrive, data))
            return state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(data);
        if (++calls % 4096 == 0)
            ClearJournal();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ExportGetObject)->UseRealTime();

void ManagerGetObject(benchmark::State& state)
{
    const HANDLE hDrive = Drive();
    const std::shared_ptr<CCommunicationModelDevice> model = WinDevices().CurrentModel();
    if (!hDrive || !model)
        return state.SkipWithError("the drive did not open");
    CVirtualCommandSet_Manager& manager = *model->GetVirtualCommandSetManager();
    CCommand_VCS_CanOpen command(0x10001);
    command.SetParameterData(0, &k_Object, sizeof(k_Object));
    command.SetParameterData(1, &k_SubIndex, sizeof(k_SubIndex));
    command.SetParameterData(2, &k_Bytes, sizeof(k_Bytes));
    size_t calls = 0;
    for (auto _ : state)
    {
        if (!ManagerRead(manager, command, hDrive))
            return state.SkipWithError("the read failed");
        if (++calls % 4096 == 0)
            ClearJournal();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ManagerGetObject)->UseRealTime();
} // namespace

// The drive and its communication close before the program ends: the simulated network they
// reach is a static of this program and may be gone when the library's own exit handling runs.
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
