// Opening, querying and closing communications through the exports, on the simulated IXXAT
// adapter.

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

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

TEST_F(CommunicationTest, AMissingPortAsTheFirstCallLeavesNoModel)
{
    DWORD code = 0;
    EXPECT_EQ(VCM_OpenCommunication("CANopen", kIxxat, "CAN7", &code), nullptr);
    EXPECT_NE(code, 0u);
    EXPECT_NE(code, ZUNAPCMD_ERROR_INTERNAL) << "the interface layer's code";
    EXPECT_FALSE(HasCommunicationModel());

    EXPECT_EQ(VCM_OpenCommunication("CANopen", "NoSuchInterface", kCan0, &code), nullptr);
    EXPECT_NE(code, 0u);
    EXPECT_FALSE(HasCommunicationModel());
}

// Without the simulated drivers in ZUNAPCMD_DRIVER_PATH there is no IXXAT library: the open fails,
// and the library's log (standard error) names the library with the loader's reason. A host of its
// own runs it: a driver library once loaded stays mapped in a process until the library unloads.
TEST_F(CommunicationTest, AnAdapterLibraryThatDoesNotLoadIsNamedInTheLog)
{
    const std::string command = std::string("env -u ZUNAPCMD_DRIVER_PATH ") + ZUNA_HOST_EMULATOR + " " +
                                ZUNA_EXIT_HOST + " ixxat 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string log;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
        log += chunk.data();
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the open fails\n" << log;
    EXPECT_NE(log.find(": 0x10000007"), std::string::npos) << "the interface layer's code\n" << log;
    EXPECT_NE(log.find("ZunaPCmd: Driver library libvcinpl.so not found: libvcinpl.so: cannot open shared object file"),
              std::string::npos)
        << log;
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
