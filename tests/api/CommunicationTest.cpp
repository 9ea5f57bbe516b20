// Opening, querying and closing communications through the exports, on the simulated IXXAT
// adapter.

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>

#include "ApiWorld.h"

namespace
{
using apitest::ApiTest;
using apitest::kCan0;
using apitest::kHandleNotValid;
using apitest::kIxxat;
using apitest::kUntouched;

using CommunicationTest = ApiTest;

TEST_F(CommunicationTest, AnOpenCommunicationAnswersByHandleAndByNames)
{
    const HANDLE hCan = OpenCan();
    ASSERT_NE(hCan, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(hCan) & 0xFFFF0000u, 0x20000u) << "a protocol stack handle";

    DWORD code = kUntouched;
    EXPECT_EQ(VCM_OpenCommunication("CANopen", kIxxat, kCan0, &code), hCan) << "the same names, the same handle";
    EXPECT_EQ(code, 0u);
    HANDLE found = nullptr;
    EXPECT_TRUE(VCM_GetCommunicationHandle("CANopen", kIxxat, kCan0, &found, &code));
    EXPECT_EQ(found, hCan);

    char name[64] = {};
    EXPECT_TRUE(VCM_GetProtocolStackName(hCan, name, sizeof name, &code));
    EXPECT_STREQ(name, "CANopen");
    EXPECT_TRUE(VCM_GetGatewayProtocolStackName(hCan, name, sizeof name, &code));
    EXPECT_STREQ(name, "CANopen");
    EXPECT_TRUE(VCM_GetInterfaceName(hCan, name, sizeof name, &code));
    EXPECT_STREQ(name, kIxxat);
    EXPECT_TRUE(VCM_GetPortName(hCan, name, sizeof name, &code));
    EXPECT_STREQ(name, kCan0);
    EXPECT_EQ(code, 0u);
    // A communication has no gateway device beneath it.
    EXPECT_FALSE(VCM_GetGatewayName(hCan, name, sizeof name, &code));
    EXPECT_NE(code, 0u);

    DWORD baudrate = 0;
    DWORD timeout = 0;
    EXPECT_TRUE(VCM_SetProtocolStackSettings(hCan, 250000, 321, &code)) << std::hex << code;
    EXPECT_TRUE(VCM_GetProtocolStackSettings(hCan, &baudrate, &timeout, &code));
    EXPECT_EQ(baudrate, 250000u);
    EXPECT_EQ(timeout, 321u);

    code = kUntouched;
    EXPECT_TRUE(VCM_CloseCommunication(hCan, &code));
    EXPECT_EQ(code, kUntouched) << "a successful close leaves the code as it was";
    EXPECT_FALSE(HasCommunicationModel()) << "the last close deletes the model";
    EXPECT_FALSE(VCM_CloseCommunication(hCan, &code));
    EXPECT_EQ(code, kHandleNotValid) << "closed already: without a model no handle is open";
}

TEST_F(CommunicationTest, ANameIsCopiedOnlyWhenItIsShorterThanTheBuffer)
{
    const HANDLE hCan = OpenCan();
    char name[16];
    DWORD code = 0;
    EXPECT_TRUE(VCM_GetProtocolStackName(hCan, name, 8, &code)); // "CANopen" and its zero
    EXPECT_STREQ(name, "CANopen");
    std::memset(name, '#', sizeof name);
    EXPECT_FALSE(VCM_GetProtocolStackName(hCan, name, 7, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
    EXPECT_EQ(name[0], '#');
    EXPECT_FALSE(VCM_GetPortName(hCan, nullptr, 16, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
}

// The registry store's file as it stands: its bytes, and which file it is and when it was
// written (a rewrite replaces the file).
std::tuple<std::string, ino_t, long long> StoreFile()
{
    const std::string path = std::string(std::getenv("ZUNAPCMD_REGISTRY_DIR")) + "/registry";
    struct stat status{};
    if (stat(path.c_str(), &status) != 0)
        return {};
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return {text.str(), status.st_ino, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

// An open as the first call that fails on a name that no interface or port of the stack bears
// makes no model to take down again: the interfaces of the other kinds are not set up, and the
// registry store is neither read for them nor written.
TEST_F(CommunicationTest, AnOpenOfNamesInNoListAsTheFirstCallMakesNoModelAndWritesNothing)
{
    // A model made and released once leaves the store as the interfaces keep it.
    DWORD code = 0;
    ASSERT_TRUE(VCM_CloseCommunication(OpenCan(), &code));
    ASSERT_FALSE(HasCommunicationModel());
    const auto storeBefore = StoreFile();
    ASSERT_FALSE(std::get<0>(storeBefore).empty());

    constexpr DWORD kBadInterfaceName = 0x10000007;
    constexpr DWORD kBadPortName = 0x10000008;
    const struct
    {
        const char* stack;
        const char* interfaceName;
        const char* port;
        DWORD code;
    } cases[] = {
        {"CANopen", "NoSuchInterface", kCan0, kBadInterfaceName},
        {"CANopen", "IXXAT_USB-to-CAN compact 9", kCan0, kBadInterfaceName},
        {"CANopen", "RS232", "COM1", kBadInterfaceName}, // a kind the stack is not on
        {"NoSuchStack", kIxxat, kCan0, kBadInterfaceName},
        {"CANopen", kIxxat, "CAN7", kBadPortName},
        {"TARLO SERIAL V2", "USB", "USB9", kBadPortName},
        {"TARLO SERIAL V2", "RS232", "COM77", kBadPortName},
    };
    for (const auto& c : cases)
    {
        code = kUntouched;
        EXPECT_EQ(VCM_OpenCommunication(c.stack, c.interfaceName, c.port, &code), nullptr);
        EXPECT_EQ(code, c.code) << c.stack << " / " << c.interfaceName << " / " << c.port;
        EXPECT_FALSE(HasCommunicationModel());
    }
    EXPECT_EQ(StoreFile(), storeBefore) << "the store is left as it was";

    // A name that passes goes on to the open as before.
    const HANDLE hCan = OpenCan();
    EXPECT_TRUE(VCM_CloseCommunication(hCan, &code));
}

// Without the simulated drivers in ZUNAPCMD_DRIVER_PATH there are no driver libraries: the open
// fails, an interface that offers no port for want of its library with the code that says so, and
// the library's log (standard error) names the library with the loader's reason. A host of its
// own runs it: a driver library once loaded stays mapped in a process until the library unloads.
TEST_F(CommunicationTest, AnAdapterLibraryThatDoesNotLoadIsNamedInTheLog)
{
    const struct
    {
        const char* kind;
        const char* code;
        const char* library;
    } cases[] = {
        {"ixxat", ": 0x10000007", "libvcinpl.so"}, // no board without the library: no such interface
        {"usb", ": 0x10000009", "libftd2xx.so"},   // the interface is there: its library is missing
    };
    for (const auto& c : cases)
    {
        const std::string command = std::string("env -u ZUNAPCMD_DRIVER_PATH ") + ZUNA_HOST_EMULATOR + " " +
                                    ZUNA_EXIT_HOST + " " + c.kind + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string log;
        std::array<char, 512> chunk{};
        while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
            log += chunk.data();
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << log;
        EXPECT_EQ(WEXITSTATUS(status), 3) << "the open fails\n" << log;
        EXPECT_NE(log.find(c.code), std::string::npos) << c.kind << "\n" << log;
        EXPECT_NE(log.find(std::string("ZunaPCmd: Driver library ") + c.library + " not found: " + c.library +
                           ": cannot open shared object file"),
                  std::string::npos)
            << log;
    }
}

TEST_F(CommunicationTest, AFailedOpenKeepsTheModelOfTheOpenCommunications)
{
    const HANDLE hCan = OpenCan();
    DWORD code = 0;
    EXPECT_EQ(VCM_OpenCommunication("CANopen", kIxxat, "CAN7", &code), nullptr);
    EXPECT_TRUE(VCM_GetProtocolStackName(hCan, std::array<char, 16>().data(), 16, &code));
    EXPECT_TRUE(VCM_CloseCommunication(hCan, &code));
}

TEST_F(CommunicationTest, NullNamesAndOutputsAreRefusedBeforeAnythingIsMade)
{
    DWORD code = 0;
    EXPECT_EQ(VCM_OpenCommunication(nullptr, kIxxat, kCan0, &code), nullptr);
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    EXPECT_FALSE(HasCommunicationModel());

    const HANDLE hCan = OpenCan();
    HANDLE handle = nullptr;
    DWORD value = 0;
    BYTE nodeId = 0;
    const std::pair<const char*, std::function<BOOL(DWORD*)>> cases[] = {
        {"GetCommunicationHandle", [&](DWORD* e) { return VCM_GetCommunicationHandle("CANopen", kIxxat, nullptr, &handle, e); }},
        {"GetCommunicationHandle out", [&](DWORD* e) { return VCM_GetCommunicationHandle("CANopen", kIxxat, kCan0, nullptr, e); }},
        {"GetGatewayHandle", [&](DWORD* e) { return VCM_GetGatewayHandle(nullptr, "ZUNA2 P", 2, &handle, e); }},
        {"GetProtocolStackSettings", [&](DWORD* e) { return VCM_GetProtocolStackSettings(hCan, &value, nullptr, e); }},
        {"GetGatewaySettings", [&](DWORD* e) { return VCM_GetGatewaySettings(hCan, &nodeId, nullptr, e); }},
        {"GetInterfaceNameSelection", [&](DWORD* e) { return VCM_GetInterfaceNameSelection(nullptr, TRUE, nullptr, 0, nullptr, e); }},
        {"OpenGateway", [&](DWORD* e) { return static_cast<BOOL>(VCM_OpenGateway("CANopen", nullptr, hCan, e) != nullptr); }},
    };
    for (const auto& [call, run] : cases)
    {
        DWORD written = kUntouched;
        EXPECT_FALSE(run(&written)) << call;
        EXPECT_EQ(written, ZUNAPCMD_ERROR_NULL_POINTER) << call;
    }
    EXPECT_TRUE(VCM_CloseCommunication(hCan, &code));
}

TEST_F(CommunicationTest, CallsThatOnlyTestTheModelAnswerInternalErrorWithoutOne)
{
    DWORD code = 0;
    EXPECT_FALSE(VCM_SetProtocolStackSettings(nullptr, 1000000, 100, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_INTERNAL);
    code = 0;
    EXPECT_FALSE(VCM_CloseAllGateways(nullptr, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_INTERNAL);
    EXPECT_FALSE(HasCommunicationModel()) << "they make none";
}
} // namespace

namespace
{
TEST_F(CommunicationTest, TheCommunicationBeneathAnUnknownDeviceIsNone)
{
    HANDLE below = reinterpret_cast<HANDLE>(0x77);
    DWORD code = 0;
    EXPECT_FALSE(VCM_GetDeviceCommunicationHandle(reinterpret_cast<HANDLE>(0x40001), &below, &code));
    EXPECT_EQ(code, 0x10000003u) << "Handle is not valid";
    EXPECT_FALSE(VCM_GetDeviceGatewayHandle(reinterpret_cast<HANDLE>(0x40001), &below, &code));
    EXPECT_EQ(code, 0x10000003u);
    EXPECT_FALSE(VCM_GetDeviceCommunicationHandle(reinterpret_cast<HANDLE>(0x40001), nullptr, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
}
} // namespace
