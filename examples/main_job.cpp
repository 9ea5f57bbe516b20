// The main job: a host program on the public header alone, as a host on real hardware would be.
// It lists the protocol stacks, interfaces and ports the library offers; opens "CANopen" on an
// IXXAT adapter and the ZUNA2 drive on it; enables it, records two profile-position moves in a
// row on two channels and saves the recording as csv; exports the drive's parameters to a DCF
// (its template from a firmware package) and imports them back; opens the ZUNA2 P controller over
// "TARLO SERIAL V2" on an RS-232 port and reads its PLC status and a variable; and closes
// everything. Each step prints its result, error code and error text.
//
//   main_job DATA-FOLDER OUTPUT-FOLDER [RS232-PORT]
//
// DATA-FOLDER holds zuna2-firmware.cfb and plc-project (examples/data); the files made go to
// OUTPUT-FOLDER; the controller is on RS232-PORT (COM1). simulated-world.sh runs it against
// simulated devices.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ZunaPCmd.h"

namespace
{
int g_steps = 0;
int g_failures = 0;

std::string TextOf(DWORD code)
{
    char text[256] = "";
    if (code != 0)
        VCM_GetErrorInfo(code, text, sizeof text);
    return code == 0 ? "no error" : text;
}

// Prints one step with its result, error code and text; counts it.
bool Step(const std::string& what, BOOL ok, DWORD code)
{
    ++g_steps;
    if (!ok)
        ++g_failures;
    std::printf("  %-60s %s 0x%08X %s\n", what.c_str(), ok ? "ok    " : "FAILED", static_cast<unsigned>(code),
                TextOf(code).c_str());
    return ok != FALSE;
}

// A check of a value the host reads, counted as a step.
bool Expect(const std::string& what, bool ok)
{
    return Step(what, ok, 0);
}

// One selection list, entry by entry.
template <class Next>
std::vector<std::string> Selection(Next next)
{
    std::vector<std::string> entries;
    BOOL end = FALSE;
    for (BOOL start = TRUE; !end; start = FALSE)
    {
        char name[128] = "";
        DWORD code = 0;
        if (!next(start, name, static_cast<WORD>(sizeof name), &end, &code))
            break;
        entries.push_back(name);
    }
    return entries;
}

void ListSelections()
{
    std::printf("== protocol stacks, interfaces and ports\n");
    const auto stacks = Selection([](BOOL start, char* name, WORD size, BOOL* end, DWORD* code) {
        return VCM_GetProtocolStackNameSelection(start, name, size, end, code);
    });
    Expect("protocol stacks listed", !stacks.empty());
    for (const std::string& stack : stacks)
    {
        const auto interfaces = Selection([&](BOOL start, char* name, WORD size, BOOL* end, DWORD* code) {
            return VCM_GetInterfaceNameSelection(stack.c_str(), start, name, size, end, code);
        });
        for (const std::string& interfaceName : interfaces)
        {
            const auto ports = Selection([&](BOOL start, char* name, WORD size, BOOL* end, DWORD* code) {
                return VCM_GetPortNameSelection(stack.c_str(), interfaceName.c_str(), start, name, size, end, code);
            });
            std::string line;
            for (const std::string& port : ports)
                line += (line.empty() ? "" : ", ") + port;
            std::printf("  %s / %s: %s\n", stack.c_str(), interfaceName.c_str(), line.empty() ? "no port" : line.c_str());
        }
    }
}

int32_t Sample(const std::vector<BYTE>& vector, size_t position)
{
    int32_t value = 0;
    std::memcpy(&value, vector.data() + 4 * position, 4);
    return value;
}

void DriveOverCanOpen(const std::string& data, const std::string& output)
{
    std::printf("== the ZUNA2 drive over \"CANopen\"\n");
    DWORD code = 0;
    const HANDLE hCan = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
    if (!Step("open \"CANopen\" on IXXAT_USB-to-CAN compact 0, CAN0", hCan != nullptr, code))
        return;
    Step("bit rate 1 Mbit/s, time-out 500 ms", VCM_SetProtocolStackSettings(hCan, 1000000, 500, &code), code);
    const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
    if (!Step("open the drive \"ZUNA2\"", hDrive != nullptr, code))
        return;
    Step("node id 1", VCM_SetDriveSettings(hDrive, 1, &code), code);
    WORD hardware = 0, software = 0, application = 0, applicationVersion = 0;
    Step("read the version", VCM_GetVersion(hDrive, &hardware, &software, &application, &applicationVersion, &code),
         code);
    std::printf("    hardware 0x%04X, software 0x%04X, application 0x%04X version 0x%04X\n", hardware, software,
                application, applicationVersion);
    Step("clear faults", VCM_ClearFault(hDrive, &code), code);
    Step("enable", VCM_SetEnableState(hDrive, &code), code);
    BOOL enabled = FALSE;
    Step("read the enable state", VCM_GetEnableState(hDrive, &enabled, &code), code);
    Expect("the drive is enabled", enabled != FALSE);

    // The recorder: position and velocity every 40 ms, from shortly before the first move
    // starts: its 128 samples span five seconds, so that the second move ends within them
    // however long a busy machine makes the calls between the moves.
    Step("recorder: 40 ms sampling period, 8 samples before the trigger",
         VCM_SetRecorderParameter(hDrive, 400, 8, &code), code);
    Step("recorder: no triggers", VCM_DisableAllTriggers(hDrive, &code), code);
    Step("recorder: trigger on movement", VCM_EnableTrigger(hDrive, ZUNAPCMD_TRIGGER_MOVEMENT, &code), code);
    Step("recorder: no channels", VCM_DeactivateAllChannels(hDrive, &code), code);
    Step("recorder: channel 1 position actual value 0x6064:00",
         VCM_ActivateChannel(hDrive, 1, 0x6064, 0x00, 4, &code), code);
    Step("recorder: channel 2 velocity actual value 0x606C:00",
         VCM_ActivateChannel(hDrive, 2, 0x606C, 0x00, 4, &code), code);

    Step("profile position mode", VCM_ActivateProfilePositionMode(hDrive, &code), code);
    Step("profile: 3000 rpm, 60000 rpm/s up and down", VCM_SetPositionProfile(hDrive, 3000, 60000, 60000, &code),
         code);
    Step("start the recorder", VCM_StartRecorder(hDrive, &code), code);
    // Time for the samples before the trigger.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Two moves in a row, each with its one controlword: out to 50000, a pause, back by 20000.
    const int32_t first = 50000;
    const int32_t back = -20000;
    const int32_t target = first + back;
    Step("move to position 50000 (absolute, at once)", VCM_MoveToPosition(hDrive, first, TRUE, TRUE, &code), code);
    Step("wait for the target (at most 5 s)", VCM_WaitForTargetReached(hDrive, 5000, &code), code);
    int32_t position = 0, velocity = 0;
    Step("read the position", VCM_GetPositionIs(hDrive, &position, &code), code);
    std::printf("    position %d qc\n", position);
    Expect("at the first target", position == first);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Step("move by -20000 (relative, at once)", VCM_MoveToPosition(hDrive, back, FALSE, TRUE, &code), code);
    Step("wait for the target (at most 5 s)", VCM_WaitForTargetReached(hDrive, 5000, &code), code);
    Step("read the position", VCM_GetPositionIs(hDrive, &position, &code), code);
    Step("read the velocity", VCM_GetVelocityIs(hDrive, &velocity, &code), code);
    std::printf("    position %d qc, velocity %d rpm\n", position, velocity);
    Expect("at the second target, standing still", position == target && velocity == 0);

    BOOL running = TRUE;
    for (int waited = 0; running && waited < 10000; waited += 10)
    {
        if (!VCM_IsRecorderRunning(hDrive, &running, &code))
            break;
        if (running)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Step("the recorder has stopped after its samples", !running, code);
    DWORD samples = 0;
    Step("read the samples per channel", VCM_ReadChannelVectorSize(hDrive, &samples, &code), code);
    std::vector<BYTE> positions(4 * samples), velocities(4 * samples);
    Step("read channel 1", VCM_ReadChannelDataVector(hDrive, 1, positions.data(), 4 * samples, &code), code);
    Step("read channel 2", VCM_ReadChannelDataVector(hDrive, 2, velocities.data(), 4 * samples, &code), code);
    if (samples > 0)
    {
        int32_t fastest = 0, farthest = Sample(positions, 0);
        for (size_t i = 0; i < samples; ++i)
        {
            fastest = std::max(fastest, Sample(velocities, i));
            farthest = std::max(farthest, Sample(positions, i));
        }
        std::printf("    %u samples: position from %d out to %d and back to %d qc, up to %d rpm\n",
                    static_cast<unsigned>(samples), Sample(positions, 0), farthest, Sample(positions, samples - 1),
                    fastest);
        Expect("the recording shows both moves",
               farthest == first && Sample(positions, samples - 1) == target && fastest == 3000);
    }
    const std::string csv = output + "/moves.csv";
    Step("save the recording as " + csv, VCM_ExportChannelDataToFile(hDrive, csv.c_str(), &code), code);

    // The parameters: exported with the template of the firmware package, one changed, and the
    // file imported back.
    Step("disable", VCM_SetDisableState(hDrive, &code), code);
    const std::string dcf = output + "/zuna2.dcf";
    const std::string package = data + "/zuna2-firmware.cfb";
    code = 0;
    Step("export the parameters to " + dcf,
         VCM_ExportParameter(hDrive, dcf.c_str(), package.c_str(), "main job", "The simulated ZUNA2 after a move",
                             FALSE, FALSE, &code),
         code);
    DWORD exported = 0, changed = 0;
    Step("read the max following error", VCM_GetMaxFollowingError(hDrive, &exported, &code), code);
    Step("change it", VCM_SetMaxFollowingError(hDrive, exported + 1000, &code), code);
    code = 0;
    Step("import the parameters from " + dcf, VCM_ImportParameter(hDrive, dcf.c_str(), FALSE, FALSE, &code), code);
    Step("read the max following error again", VCM_GetMaxFollowingError(hDrive, &changed, &code), code);
    std::printf("    max following error %u exported, %u after the import\n", static_cast<unsigned>(exported),
                static_cast<unsigned>(changed));
    Expect("the import restored it", changed == exported);
}

void ControllerOverSerial(const std::string& data, const std::string& port)
{
    std::printf("== the ZUNA2 P controller over \"TARLO SERIAL V2\"\n");
    DWORD code = 0;
    const HANDLE hSerial = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", port.c_str(), &code);
    if (!Step("open \"TARLO SERIAL V2\" on RS232, " + port, hSerial != nullptr, code))
        return;
    const HANDLE hPlc = VCM_OpenPlc("ZUNA2 P", hSerial, &code);
    if (!Step("open the PLC \"ZUNA2 P\"", hPlc != nullptr, code))
        return;
    Step("node id 1", VCM_SetPlcSettings(hPlc, 1, &code), code);
    BOOL running = FALSE, available = FALSE;
    Step("read the PLC status", VCM_GetPlcStatus(hPlc, &running, &available, &code), code);
    std::printf("    program %s, %s\n", available ? "available" : "not available", running ? "running" : "stopped");
    const std::string project = data + "/plc-project";
    Step("variable table of " + project, VCM_InitVariableTable(hPlc, project.c_str(), &code), code);
    int32_t counter = 0;
    DWORD read = 0;
    Step("read the variable Counter", VCM_GetVariable(hPlc, "Counter", &counter, sizeof counter, &read, &code), code);
    std::printf("    Counter = %d (%u bytes)\n", counter, static_cast<unsigned>(read));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: main_job DATA-FOLDER OUTPUT-FOLDER [RS232-PORT]\n");
        return 2;
    }
    const std::string data = argv[1];
    const std::string output = argv[2];
    const std::string port = argc > 3 ? argv[3] : "COM1";

    char name[64] = "", version[32] = "";
    DWORD code = 0;
    Step("library", VCM_GetDriverInfo(name, sizeof name, version, sizeof version, &code), code);
    std::printf("    %s %s\n", name, version);
    ListSelections();
    DriveOverCanOpen(data, output);
    ControllerOverSerial(data, port);

    std::printf("== closing\n");
    code = 0;
    Step("close all drives and PLCs", VCM_CloseAllDrives(&code), code);
    code = 0;
    Step("close all communications", VCM_CloseAllCommunication(&code), code);
    if (g_failures == 0)
        std::printf("all %d steps succeeded\n", g_steps);
    else
        std::printf("%d of %d steps failed\n", g_failures, g_steps);
    return g_failures == 0 ? 0 : 1;
}
