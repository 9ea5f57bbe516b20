// A velocity move of the ZUNA2 drive over "CANopen" on an IXXAT adapter: enabled in profile
// velocity mode it speeds up to 1200 rpm, the host watches the velocity, then halts it. Each step
// prints its result, error code and error text.
//
//   drive_velocity [INTERFACE-PORT [CAN-PORT]]     (IXXAT_USB-to-CAN compact 0, CAN0)

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "ZunaPCmd.h"

namespace
{
int g_failures = 0;

bool Step(const std::string& what, BOOL ok, DWORD code)
{
    char text[256] = "no error";
    if (code != 0)
        VCM_GetErrorInfo(code, text, sizeof text);
    std::printf("  %-48s %s 0x%08X %s\n", what.c_str(), ok ? "ok    " : "FAILED", static_cast<unsigned>(code), text);
    g_failures += ok ? 0 : 1;
    return ok != FALSE;
}

void Watch(HANDLE hDrive, int milliseconds)
{
    for (int elapsed = 0; elapsed <= milliseconds; elapsed += 50)
    {
        int32_t velocity = 0;
        DWORD code = 0;
        BOOL reached = FALSE;
        if (!VCM_GetVelocityIs(hDrive, &velocity, &code) || !VCM_GetMovementState(hDrive, &reached, &code))
        {
            Step("read the velocity", FALSE, code);
            return;
        }
        std::printf("    %4d ms  %5d rpm%s\n", elapsed, velocity, reached ? "  (target reached)" : "");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
} // namespace

int main(int argc, char** argv)
{
    const char* interfacePort = argc > 1 ? argv[1] : "IXXAT_USB-to-CAN compact 0";
    const char* canPort = argc > 2 ? argv[2] : "CAN0";
    DWORD code = 0;
    const HANDLE hCan = VCM_OpenCommunication("CANopen", interfacePort, canPort, &code);
    if (!Step(std::string("open \"CANopen\" on ") + interfacePort, hCan != nullptr, code))
        return 1;
    const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
    if (!Step("open the drive \"ZUNA2\"", hDrive != nullptr, code))
        return 1;
    Step("node id 1", VCM_SetDriveSettings(hDrive, 1, &code), code);
    Step("enable", VCM_SetEnableState(hDrive, &code), code);
    Step("profile velocity mode", VCM_ActivateProfileVelocityMode(hDrive, &code), code);
    Step("profile: 3000 rpm/s up, 6000 rpm/s down", VCM_SetVelocityProfile(hDrive, 3000, 6000, &code), code);
    Step("move with 1200 rpm", VCM_MoveWithVelocity(hDrive, 1200, &code), code);
    Watch(hDrive, 500);
    Step("halt", VCM_HaltVelocityMovement(hDrive, &code), code);
    Watch(hDrive, 250);
    Step("disable", VCM_SetDisableState(hDrive, &code), code);
    code = 0;
    Step("close all drives", VCM_CloseAllDrives(&code), code);
    code = 0;
    Step("close all communications", VCM_CloseAllCommunication(&code), code);
    return g_failures == 0 ? 0 : 1;
}
