// A host against the standalone simulator: zunasim-pty serves the simulated ZUNA2 P over
// "TARLO SERIAL V2" on a pseudo-terminal and maps the port name the host opens to it, as the
// README tells a host without hardware to do.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ApiWorld.h"
#include "sim/ZunasimPtyProgram.h"

namespace
{
using apitest::ApiTest;

using ZunasimPtyHostTest = ApiTest;

DWORD Dword(const BYTE* bytes)
{
    DWORD value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

// The device type 0x1000:00 of the device behind the handle; 0 when it cannot be read.
DWORD DeviceType(HANDLE handle)
{
    BYTE data[4] = {};
    DWORD read = 0;
    DWORD code = 0;
    EXPECT_TRUE(VCM_GetObject(handle, 0x1000, 0, data, 4, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 4u);
    return Dword(data);
}

void CloseAll()
{
    DWORD code = 0;
    EXPECT_TRUE(VCM_CloseAllDrives(&code));
    EXPECT_TRUE(VCM_CloseAllGateways(nullptr, &code));
    EXPECT_TRUE(VCM_CloseAllCommunication(&code));
}

TEST_F(ZunasimPtyHostTest, TheSimulatedControllerAnswersAHostOverSerialV2)
{
    // The private registry folder of the api world is the simulator's too.
    zunasim_test::ZunasimPty program({"--port", "COM5", "ZUNA2 P"});
    const std::string path = program.ReadLine(10000);
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    DWORD code = 0;
    const HANDLE hSerial = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM5", &code);
    ASSERT_NE(hSerial, nullptr) << std::hex << code;
    const HANDLE hPlc = VCM_OpenPlc("ZUNA2 P", hSerial, &code);
    ASSERT_NE(hPlc, nullptr) << std::hex << code;
    BOOL running = FALSE;
    BOOL available = FALSE;
    EXPECT_TRUE(VCM_GetPlcStatus(hPlc, &running, &available, &code)) << std::hex << code;
    EXPECT_TRUE(running);
    EXPECT_TRUE(available);
    EXPECT_EQ(DeviceType(hPlc), 0x00000195u) << "the controller's device type";

    // A fresh gateway is on network 0, the controller itself: a drive opened through it reads
    // the controller's objects.
    const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hSerial, &code);
    ASSERT_NE(hGateway, nullptr) << std::hex << code;
    BYTE node = 0;
    WORD network = 0xFFFF;
    EXPECT_TRUE(VCM_GetGatewaySettings(hGateway, &node, &network, &code)) << std::hex << code;
    EXPECT_EQ(node, 1);
    EXPECT_EQ(network, 0);
    const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hGateway, &code);
    ASSERT_NE(hDrive, nullptr) << std::hex << code;
    EXPECT_EQ(DeviceType(hDrive), 0x00000195u) << "the controller's device type";
    // The drive on the controller's CAN network 1, through the controller.
    EXPECT_TRUE(VCM_SetGatewaySettings(hGateway, 1, 1, &code)) << std::hex << code;
    EXPECT_EQ(DeviceType(hDrive), 0x00020192u) << "the drive's device type";
    CloseAll();

    // Its mapping goes with it.
    program.CloseInput();
    ASSERT_TRUE(program.Exited(10000));
    EXPECT_EQ(VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM5", &code), nullptr);
}

// The faults of ZUNASIM_FAULTS, as a host through the serial gateway meets them: the ZUNA2 behind
// the controller is node 1, the line's answers take drop and corrupt, and a text not understood
// switches nothing on and is said.
TEST_F(ZunasimPtyHostTest, TheSimulatorTakesTheFaultsOfTheEnvironment)
{
    constexpr DWORD kFailedReadingData = 0x34000007;
    constexpr DWORD kBadCrc = 0x34000003;
    constexpr DWORD kObjectDoesNotExist = 0x06020000;
    constexpr DWORD kSdoTimeout = 0x05040000;
    struct SOpened
    {
        HANDLE hPlc;
        HANDLE hDrive;
    };
    struct Row
    {
        const char* faults;
        std::vector<std::string> errors;
        std::function<void(const SOpened&)> check;
        // The line loses every answer: each exchange ends at a short time-out.
        bool answersLost = false;
    };
    // The drive's device type through the gateway, and the controller's: read or refused so.
    const auto deviceTypes = [](const SOpened& o, DWORD driveCode, DWORD controllerCode) {
        for (const auto& [handle, expected] : {std::pair{o.hDrive, driveCode}, std::pair{o.hPlc, controllerCode}})
        {
            BYTE data[4] = {};
            DWORD read = 0;
            DWORD code = apitest::kUntouched;
            EXPECT_EQ(VCM_GetObject(handle, 0x1000, 0, data, 4, &read, &code), expected == 0) << std::hex << code;
            EXPECT_EQ(code, expected) << std::hex << code;
        }
    };
    const Row rows[] = {
        {"fault 1 code 0x2310", {},
         [&](const SOpened& o) {
             BOOL fault = FALSE;
             DWORD code = 0;
             EXPECT_TRUE(VCM_GetFaultState(o.hDrive, &fault, &code)) << std::hex << code;
             EXPECT_TRUE(fault);
             DWORD deviceError = 0;
             EXPECT_TRUE(VCM_GetDeviceErrorCode(o.hDrive, 1, &deviceError, &code)) << std::hex << code;
             EXPECT_EQ(deviceError, 0x2310u);
         }},
        {"abort 1 0x1000:0 0x06020000", {}, [&](const SOpened& o) { deviceTypes(o, kObjectDoesNotExist, 0); }},
        // The controller answers for the drive as for a node it does not reach.
        {"silent 1", {}, [&](const SOpened& o) { deviceTypes(o, kSdoTimeout, 0); }},
        {"drop every 1", {}, [&](const SOpened& o) { deviceTypes(o, kFailedReadingData, kFailedReadingData); },
         true},
        {"corrupt every 1", {}, [&](const SOpened& o) { deviceTypes(o, kBadCrc, kBadCrc); }, true},
        {"noswitch 1, silent 2", {"zunasim-pty: ZUNASIM_FAULTS: node 2 is not 1, the ZUNA2 it serves",
                                  "zunasim-pty: ZUNASIM_FAULTS: ignored, no fault is switched on"},
         [&](const SOpened& o) { deviceTypes(o, 0, 0); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.faults);
        zunasim_test::ZunasimPty program(
            {"--port", "COM5", "ZUNA2 P"},
            {.captureErrors = true, .environment = {std::string("ZUNASIM_FAULTS=") + row.faults}});
        for (const std::string& error : row.errors)
            EXPECT_EQ(program.ReadErrorLine(10000), error);
        ASSERT_EQ(program.ReadLine(10000).rfind("/dev/pts/", 0), 0u);

        DWORD code = 0;
        const HANDLE hSerial = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM5", &code);
        ASSERT_NE(hSerial, nullptr) << std::hex << code;
        // Lost answers end each exchange soon; answers that come have the whole time-out.
        if (row.answersLost)
            ASSERT_TRUE(VCM_SetProtocolStackSettings(hSerial, 115200, 200, &code)) << std::hex << code;
        const HANDLE hPlc = VCM_OpenPlc("ZUNA2 P", hSerial, &code);
        ASSERT_NE(hPlc, nullptr) << std::hex << code;
        const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hSerial, &code);
        ASSERT_NE(hGateway, nullptr) << std::hex << code;
        VCM_SetGatewaySettings(hGateway, 1, 1, &code);
        const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hGateway, &code);
        ASSERT_NE(hDrive, nullptr) << std::hex << code;
        row.check({hPlc, hDrive});
        CloseAll();
        program.CloseInput();
        EXPECT_TRUE(program.Exited(10000));
    }
}

// The search probes the device behind a controller reached directly as node 0 of each network
// behind it, and finds the drive on network 1.
TEST_F(ZunasimPtyHostTest, TheGatewaySearchFindsTheDriveBehindTheController)
{
    zunasim_test::ZunasimPty program({"--port", "COM5", "ZUNA2 P"});
    const std::string path = program.ReadLine(10000);
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    HANDLE hGateway = nullptr;
    HANDLE hCommunication = nullptr;
    char gatewayStack[32] = "", gateway[32] = "", stack[32] = "TARLO SERIAL V2", interfaceName[64] = "RS232",
         port[32] = "COM5";
    DWORD code = apitest::kUntouched;
    ASSERT_TRUE(VCM_FindGatewayCommunicationSettings(&hGateway, gatewayStack, gateway, stack, interfaceName, port, 32,
                                                     &hCommunication, 0, &code))
        << std::hex << code;
    EXPECT_STREQ(gatewayStack, "CANopen");
    EXPECT_STREQ(gateway, "ZUNA2 P");
    EXPECT_STREQ(port, "COM5");
    BYTE node = 0;
    WORD network = 0;
    ASSERT_TRUE(VCM_GetGatewaySettings(hGateway, &node, &network, &code)) << std::hex << code;
    EXPECT_EQ(node, 1);
    EXPECT_EQ(network, 1);
    const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hGateway, &code);
    ASSERT_NE(hDrive, nullptr) << std::hex << code;
    EXPECT_EQ(DeviceType(hDrive), 0x00020192u) << "the drive's device type";
    CloseAll();
    program.CloseInput();
    EXPECT_TRUE(program.Exited(10000));
}
} // namespace
