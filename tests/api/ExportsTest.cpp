// The library as the loader sees it: its exported names, the 32-bit standard-call convention
// under the decorated names, and what loading and unloading it leaves behind.

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>

#include "ApiWorld.h"
#include "platform/Registry.h"
#include "sim/devices/EchoResponder.h"

namespace
{
void* Library()
{
    static void* library = dlopen(ZUNA_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
    return library;
}

TEST(ExportsTest, PlainNamesResolveAndDecoratedOnesOnlyIn32Bits)
{
    ASSERT_NE(Library(), nullptr) << "the test program links the library";
    for (const char* name : {"VCM_ReadCANFrame", "VCM_GetBaudrateSelection", "VCM_GetDriverErrorInfo"})
        EXPECT_NE(dlsym(Library(), name), nullptr) << name;
    struct Decorated
    {
        const char* name;
        const char* plain;
    };
    for (const Decorated& d : {Decorated{"_VCM_ReadCANFrame@24", "VCM_ReadCANFrame"},
                               Decorated{"_VCM_GetBaudrateSelection@28", "VCM_GetBaudrateSelection"},
                               Decorated{"_VCM_GetDriverErrorInfo@12", "VCM_GetDriverErrorInfo"},
                               Decorated{"_VCM_OpenCommunicationDlg@4", "VCM_OpenCommunicationDlg"}})
    {
        void* address = dlsym(Library(), d.name);
        if (sizeof(void*) == 4)
            EXPECT_EQ(address, dlsym(Library(), d.plain)) << d.name << " is the same function";
        else
            EXPECT_EQ(address, nullptr) << d.name << " exists only in the 32-bit library";
    }
    // Nothing but the exports: an internal function is not found.
    EXPECT_EQ(dlsym(Library(), "_Z12GetErrorTextjPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"), nullptr);
}

#if defined(__i386__)
// Calls a function of three arguments through the decorated name the way a host compiled for
// the standard-call convention does, and measures the stack pointer around the call: the
// callee removes its arguments.
TEST(ExportsTest, TheDecoratedNameCleansItsArgumentsOffTheStack)
{
    void* function = dlsym(Library(), "_VCM_GetDriverErrorInfo@12");
    ASSERT_NE(function, nullptr);
    char text[32] = {};
    uint32_t before = 0;
    uint32_t after = 0;
    uint32_t result = 0;
    asm volatile("movl %%esp, %[before]\n\t"
                 "pushl %[size]\n\t"
                 "pushl %[text]\n\t"
                 "pushl %[code]\n\t"
                 "call *%[function]\n\t"
                 "movl %%esp, %[after]\n\t"
                 "movl %%eax, %[result]\n\t"
                 : [before] "=&m"(before), [after] "=m"(after), [result] "=m"(result)
                 : [size] "ri"(uint32_t{sizeof text}), [text] "r"(text), [code] "ri"(uint32_t{0x10000001}),
                   [function] "r"(function)
                 : "eax", "ecx", "edx", "memory", "cc");
    EXPECT_EQ(after, before) << "stack pointer moved by " << static_cast<int32_t>(after - before);
    EXPECT_EQ(result, 1u);
    EXPECT_STREQ(text, "Internal Error");
}
#endif

// Runs the host that loads and unloads the library on its own, with a ZUNA2 as node 1 on the
// simulated IXXAT adapter of its process; what it printed, or how it failed. The host looks for
// no leaks: the platform's system clock and device-change source are made never to be
// destroyed, and an unload leaves them behind unreachable.
std::string RunUnloadHost(const char* mode)
{
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    std::string command = "ASAN_OPTIONS='" + options + "' ZUNASIM_CAN_NODES=1=ZUNA2 " + ZUNA_HOST_EMULATOR + " " +
                          ZUNA_UNLOAD_HOST + " " + ZUNA_LIBRARY_FILE + " " + mode;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    return read && status == 0 ? std::string(line) : "host failed with status " + std::to_string(status);
}

// In the api world, so that the host uses the private registry folder. The counts are compared
// as "no more than": an emulator's own threads may end during the run, none of them starts.
using UnloadTest = apitest::ApiTest;

TEST_F(UnloadTest, UnloadingWithoutACallLeavesNothing)
{
    int before = 0, during = 0, after = 0, mapped = 1, driverMapped = 1;
    const std::string report = RunUnloadHost("");
    ASSERT_EQ(std::sscanf(report.c_str(), "%d %d %d %d %d", &before, &during, &after, &mapped, &driverMapped), 5)
        << report;
    EXPECT_LE(during, before) << "loading starts no thread";
    EXPECT_LE(after, before);
    EXPECT_EQ(mapped, 0) << "the library is unloaded";
}

TEST_F(UnloadTest, UnloadingJoinsThePlugInWatchOfTheModel)
{
    int before = 0, during = 0, after = 0, mapped = 1, driverMapped = 1;
    const std::string report = RunUnloadHost("use");
    ASSERT_EQ(std::sscanf(report.c_str(), "%d %d %d %d %d", &before, &during, &after, &mapped, &driverMapped), 5)
        << report;
    EXPECT_GT(during, before) << "the model's serial stack watches for devices";
    EXPECT_LT(after, during) << "its thread has ended before the library went";
    EXPECT_LE(after, before);
    EXPECT_EQ(mapped, 0);
    EXPECT_EQ(driverMapped, 0) << "the driver libraries kept loaded for the unload go with it";
}

// A device command leaves the host's thread holding the exports' per-thread commands, which must
// not keep the library loaded: a dlclose after it unmaps the library and the driver libraries,
// whether the host closed the drive and the communication first or the unload closes them, and
// the host's return ends well; a thread of the host that sent the command and ends after the
// unload ends well too.
TEST_F(UnloadTest, UnloadingAfterADeviceCommandUnmapsTheLibraryWhateverIsLeftOpen)
{
    for (const char* mode : {"command", "open", "thread"})
    {
        SCOPED_TRACE(mode);
        int before = 0, during = 0, after = 0, mapped = 1, driverMapped = 1;
        const std::string report = RunUnloadHost(mode);
        ASSERT_EQ(std::sscanf(report.c_str(), "%d %d %d %d %d", &before, &during, &after, &mapped, &driverMapped),
                  5)
            << report;
        EXPECT_EQ(mapped, 0) << "the library is unloaded";
        EXPECT_EQ(driverMapped, 0);
        EXPECT_LE(after, before) << "no thread of the library is left";
    }
}

// Loaded again after an unload that found a drive and its communication open, the library starts
// afresh: the same two opens get the first handles again.
TEST_F(UnloadTest, ALoadAfterAnUnloadFindsAFreshLibrary)
{
    int before = 0, during = 0, after = 0, mapped = 1, driverMapped = 1;
    unsigned communication = 0, drive = 0;
    const std::string report = RunUnloadHost("again");
    ASSERT_EQ(std::sscanf(report.c_str(), "%d %d %d %d %d 0x%X 0x%X", &before, &during, &after, &mapped,
                          &driverMapped, &communication, &drive),
              7)
        << report;
    EXPECT_EQ(mapped, 0);
    EXPECT_EQ(communication, 0x20001u);
    EXPECT_EQ(drive, 0x40001u) << "no drive is left from the first load";
}

// A host that loaded the library itself and returns from main without closing or unloading: the
// unload runs among the exit handlers.
TEST_F(UnloadTest, AHostThatReturnsWithALoadedLibraryAndADriveOpenEndsWell)
{
    EXPECT_EQ(RunUnloadHost("exit"), "open\n");
}

// Runs the host that returns from main with a communication of the kind open; what it printed,
// and its exit status in *pStatus.
std::string RunExitHost(const char* kind, int* pStatus)
{
    const std::string command = std::string(ZUNA_HOST_EMULATOR) + " " + ZUNA_EXIT_HOST + " " + kind;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    *pStatus = pclose(pipe);
    return read ? std::string(line) : std::string();
}

TEST_F(UnloadTest, AHostThatExitsWithACommunicationOfAnyKindOpenEndsWell)
{
    // The host finds COM1 and the VCI V2 board in this test's registry folder.
    serial.AddDevice("COM1", std::make_shared<zsim::EchoResponder>());
    CRegistryKey board;
    ASSERT_EQ(board.Create(ERegistryRoot::LocalMachine, "SOFTWARE\\IXXAT\\HW\\0"), ERegistryResult::Success);
    board.SetString("", "00000021");
    board.SetString("ENABLED", "1");
    board.SetString("DEVICE_NUMBER", "3");
    for (const char* kind :
         {"serial", "usb", "ixxat", "ixxat-v2", "vector", "ni-xnet", "ni-can", "kvaser", "gateway", "drive"})
    {
        SCOPED_TRACE(kind);
        int status = -1;
        EXPECT_EQ(RunExitHost(kind, &status), "open\n");
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    }
}
} // namespace
