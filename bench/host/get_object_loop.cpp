// A host program on the public header alone, built for either width by scripts/bench.sh, which
// counts the instructions of its reads in 32-bit and in 64-bit: it opens the simulated ZUNA2 that
// ZUNASIM_CAN_NODES puts at node 1 of the simulated IXXAT adapter and reads 0x1000/0 (4 bytes)
// through VCM_GetObject as often as its argument says (1,000 without one).

#include <cstdio>
#include <cstdlib>

#include "ZunaPCmd.h"

// Never inlined: the count is taken over this function, in the calling thread.
__attribute__((noinline)) bool ReadDeviceType(HANDLE hDrive)
{
    BYTE data[4];
    DWORD read = 0;
    DWORD code = 0;
    return VCM_GetObject(hDrive, 0x1000, 0, data, sizeof data, &read, &code) && read == sizeof data;
}

int main(int argc, char** argv)
{
    const int reads = argc > 1 ? std::atoi(argv[1]) : 1000;
    DWORD code = 0;
    HANDLE hCommunication = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
    HANDLE hDrive = hCommunication ? VCM_OpenDrive("ZUNA2", hCommunication, &code) : nullptr;
    if (!hDrive || !VCM_SetDriveSettings(hDrive, 1, &code))
    {
        std::fprintf(stderr, "the drive did not open: 0x%08X\n", static_cast<unsigned>(code));
        return 1;
    }
    int done = 0;
    while (done < reads && ReadDeviceType(hDrive))
        ++done;
    VCM_CloseAllDrives(&code);
    VCM_CloseAllCommunication(&code);
    if (done < reads)
    {
        std::fprintf(stderr, "read %d of %d\n", done, reads);
        return 1;
    }
    return 0;
}
