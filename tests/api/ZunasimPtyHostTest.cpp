// A host against the standalone simulator: zunasim-pty serves the simulated ZUNA2 P over
// "TARLO SERIAL V2" on a pseudo-terminal and maps the port name the host opens to it, as the
// README tells a host without hardware to do.

#include <cstring>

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
    BYTE data[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(VCM_GetObject(hPlc, 0x1000, 0, data, 4, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(Dword(data), 0x00000195u) << "the controller's device type";

    // The drive on the controller's CAN network 1, through the controller.
    const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hSerial, &code);
    ASSERT_NE(hGateway, nullptr) << std::hex << code;
    EXPECT_TRUE(VCM_SetGatewaySettings(hGateway, 1, 1, &code)) << std::hex << code;
    const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hGateway, &code);
    ASSERT_NE(hDrive, nullptr) << std::hex << code;
    EXPECT_TRUE(VCM_GetObject(hDrive, 0x1000, 0, data, 4, &read, &code)) << std::hex << code;
    EXPECT_EQ(Dword(data), 0x00020192u) << "the drive's device type";

    EXPECT_TRUE(VCM_CloseAllDrives(&code));
    EXPECT_TRUE(VCM_CloseAllGateways(nullptr, &code));
    EXPECT_TRUE(VCM_CloseAllCommunication(&code));

    // Its mapping goes with it.
    program.CloseInput();
    ASSERT_TRUE(program.Exited(10000));
    EXPECT_EQ(VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM5", &code), nullptr);
}
} // namespace
