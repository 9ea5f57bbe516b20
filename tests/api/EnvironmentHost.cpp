// A host on the public header alone whose simulated world comes from the environment only, as the
// README's "Testing a host without hardware" tells: ZUNASIM_CAN_NODES puts a ZUNA2 on the
// simulated IXXAT adapter and ZUNASIM_FAULTS switches faults on. It opens "CANopen" on
// "IXXAT_USB-to-CAN compact 0", "CAN0" (1 Mbit/s, time-out 50 ms) and the drive "ZUNA2" at node
// 1, then runs its arguments in order, printing one line for each:
//
//   reads N   N reads of the position: "reads N: F failed, code C" (C: the last failure's code)
//   fault     "fault 1" or "fault 0"
//   errors    "errors N: E1 E2 ... (C)": the number of device errors, each error's code, and the
//             code of the read of the error one past the number
//   home M P  homes the enabled drive with method M and the home position P (fast homing
//             speeds, waiting up to 10 s): "home M: attained, position X" or "home M: failed,
//             code C"
//   move P    moves the enabled drive in profile position mode to the position P at once (its
//             profile as it is), waiting up to 10 s: "move P: reached" or "move P: failed, code
//             C", once the drive stands (in fault, when it faulted)
//   position  "position X"
//   rss       "rss K": the resident size in KiB
//
// It exits with 0, with 3 when the communication or the drive did not open, and with 2 for an
// argument it does not know.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZunaPCmd.h"

namespace
{
long ResidentKib()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kib;
}

void Reads(HANDLE hDrive, long count)
{
    long failed = 0;
    DWORD lastCode = 0;
    for (long i = 0; i < count; ++i)
    {
        int32_t position = 0;
        DWORD code = 0;
        if (!VCM_GetPositionIs(hDrive, &position, &code))
        {
            ++failed;
            lastCode = code;
        }
    }
    std::printf("reads %ld: %ld failed, code 0x%08X\n", count, failed, static_cast<unsigned>(lastCode));
}

void Home(HANDLE hDrive, int method, int32_t homePosition)
{
    DWORD code = 0;
    int32_t position = 0;
    // 1000 rpm for the switch search, 100 rpm for zero, 10000 rpm/s, no home offset.
    const BOOL homed = VCM_SetEnableState(hDrive, &code) && VCM_ActivateHomingMode(hDrive, &code) &&
                       VCM_SetHomingParameter(hDrive, 10000, 1000, 100, 0, 500, homePosition, &code) &&
                       VCM_FindHome(hDrive, static_cast<int8_t>(method), &code) &&
                       VCM_WaitForHomingAttained(hDrive, 10000, &code) && VCM_GetPositionIs(hDrive, &position, &code);
    if (homed)
        std::printf("home %d: attained, position %d\n", method, static_cast<int>(position));
    else
        std::printf("home %d: failed, code 0x%08X\n", method, static_cast<unsigned>(code));
}

void Move(HANDLE hDrive, int32_t target)
{
    DWORD code = 0;
    if (VCM_SetEnableState(hDrive, &code) && VCM_ActivateProfilePositionMode(hDrive, &code) &&
        VCM_MoveToPosition(hDrive, target, TRUE, TRUE, &code) && VCM_WaitForTargetReached(hDrive, 10000, &code))
    {
        std::printf("move %d: reached\n", static_cast<int>(target));
        return;
    }
    std::printf("move %d: failed, code 0x%08X\n", static_cast<int>(target), static_cast<unsigned>(code));
    // A fault reaction stops the axis before the drive is in fault.
    BOOL fault = FALSE;
    for (int read = 0; read < 100000 && !fault; ++read)
        if (!VCM_GetFaultState(hDrive, &fault, &code))
            break;
}

void Errors(HANDLE hDrive)
{
    BYTE count = 0;
    DWORD code = 0;
    if (!VCM_GetNbOfDeviceErrors(hDrive, &count, &code))
    {
        std::printf("errors failed, code 0x%08X\n", static_cast<unsigned>(code));
        return;
    }
    std::printf("errors %u:", count);
    for (unsigned number = 1; number <= count + 1u; ++number)
    {
        DWORD deviceCode = 0;
        code = 0;
        const BOOL read = VCM_GetDeviceErrorCode(hDrive, static_cast<BYTE>(number), &deviceCode, &code);
        if (number <= count)
            std::printf(read ? " 0x%04X" : " (failed 0x%08X)", static_cast<unsigned>(read ? deviceCode : code));
        else
            std::printf(" (0x%08X)", static_cast<unsigned>(read ? 0 : code));
    }
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
{
    DWORD code = 0;
    const HANDLE hCan = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
    if (!hCan || !VCM_SetProtocolStackSettings(hCan, 1000000, 50, &code))
    {
        std::printf("no communication, code 0x%08X\n", static_cast<unsigned>(code));
        return 3;
    }
    const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
    if (!hDrive || !VCM_SetDriveSettings(hDrive, 1, &code))
    {
        std::printf("no drive, code 0x%08X\n", static_cast<unsigned>(code));
        return 3;
    }
    int status = 0;
    for (int i = 1; i < argc && status == 0; ++i)
    {
        const std::string command = argv[i];
        if (command == "reads" && i + 1 < argc)
            Reads(hDrive, std::strtol(argv[++i], nullptr, 10));
        else if (command == "fault")
        {
            BOOL fault = FALSE;
            code = 0;
            if (VCM_GetFaultState(hDrive, &fault, &code))
                std::printf("fault %d\n", fault ? 1 : 0);
            else
                std::printf("fault failed, code 0x%08X\n", static_cast<unsigned>(code));
        }
        else if (command == "errors")
            Errors(hDrive);
        else if (command == "home" && i + 2 < argc)
        {
            const int method = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
            Home(hDrive, method, static_cast<int32_t>(std::strtol(argv[i + 2], nullptr, 10)));
            i += 2;
        }
        else if (command == "move" && i + 1 < argc)
            Move(hDrive, static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10)));
        else if (command == "position")
        {
            int32_t position = 0;
            if (VCM_GetPositionIs(hDrive, &position, &code))
                std::printf("position %d\n", static_cast<int>(position));
            else
                std::printf("position failed, code 0x%08X\n", static_cast<unsigned>(code));
        }
        else if (command == "rss")
            std::printf("rss %ld\n", ResidentKib());
        else
            status = 2;
        std::fflush(stdout);
    }
    VCM_CloseAllDrives(&code);
    VCM_CloseAllCommunication(&code);
    return status;
}
