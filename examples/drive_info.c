/* What a host learns of the ZUNA2 drive over "CANopen" on an IXXAT adapter, in C: the library's
   name and version, the drive's versions, its state, position and device errors. Each step
   prints its result, error code and error text.

     drive_info [INTERFACE-PORT [CAN-PORT]]     (IXXAT_USB-to-CAN compact 0, CAN0) */

#include <stdio.h>

#include "ZunaPCmd.h"

static int failures = 0;

static int Step(const char* what, BOOL ok, DWORD code)
{
    char text[256] = "no error";
    if (code != 0)
        VCM_GetErrorInfo(code, text, sizeof text);
    printf("  %-40s %s 0x%08X %s\n", what, ok ? "ok    " : "FAILED", (unsigned)code, text);
    if (!ok)
        ++failures;
    return ok != FALSE;
}

int main(int argc, char** argv)
{
    const char* interfacePort = argc > 1 ? argv[1] : "IXXAT_USB-to-CAN compact 0";
    const char* canPort = argc > 2 ? argv[2] : "CAN0";
    char name[64] = "", version[32] = "";
    DWORD code = 0;
    HANDLE hCan, hDrive;
    WORD hardware = 0, software = 0, application = 0, applicationVersion = 0, state = 0;
    int32_t position = 0;
    BYTE errors = 0;

    Step("library", VCM_GetDriverInfo(name, sizeof name, version, sizeof version, &code), code);
    printf("    %s %s\n", name, version);
    hCan = VCM_OpenCommunication("CANopen", interfacePort, canPort, &code);
    if (!Step("open \"CANopen\"", hCan != NULL, code))
        return 1;
    hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
    if (!Step("open the drive \"ZUNA2\"", hDrive != NULL, code))
        return 1;
    Step("node id 1", VCM_SetDriveSettings(hDrive, 1, &code), code);
    Step("read the version", VCM_GetVersion(hDrive, &hardware, &software, &application, &applicationVersion, &code),
         code);
    printf("    hardware 0x%04X, software 0x%04X, application 0x%04X version 0x%04X\n", hardware, software,
           application, applicationVersion);
    Step("read the state", VCM_GetState(hDrive, &state, &code), code);
    printf("    state %u (0 disabled, 1 enabled, 2 quick stop, 3 fault)\n", state);
    Step("read the position", VCM_GetPositionIs(hDrive, &position, &code), code);
    printf("    position %d qc\n", (int)position);
    Step("read the number of device errors", VCM_GetNbOfDeviceErrors(hDrive, &errors, &code), code);
    printf("    %u device errors\n", errors);
    code = 0;
    Step("close all drives", VCM_CloseAllDrives(&code), code);
    code = 0;
    Step("close all communications", VCM_CloseAllCommunication(&code), code);
    printf("%s\n", failures == 0 ? "all steps succeeded" : "some steps failed");
    return failures == 0 ? 0 : 1;
}
