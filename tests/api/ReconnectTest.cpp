// A host that closes a communication and opens one again, as after a lost connection: the drives
// and PLCs opened on the closed one (directly, or through a gateway on it) are closed with it.
// Every call on an old handle fails with 0x10000003 and sends nothing, also once a new
// communication has the old number, on the same stack or another, or a new gateway the old
// gateway's; only an open gives the drive number out again.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApiWorld.h"
#include "sim/devices/Orim2Controller.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/Zuna2Drive.h"

namespace
{
using apitest::ApiTest;
using apitest::kDriveNode;
using apitest::kHandleNotValid;
using apitest::kUntouched;

// What the bus and the line take, and the drive behind the controller: a ZUNA2 and a ZUNA2 P on
// the simulated CAN bus of the api world, and on the serial port "COM1" a ZUNA2 P with a ZUNA2 as
// node 1 on its CAN network 1.
class ReconnectTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        controller.AddRemoteNode(1, kDriveNode, &driveBehind.Objects());
        line = std::make_shared<zsim::SerialV2LineResponder>(
            std::make_shared<zsim::Orim2SerialV2Controller>(controller));
        device = &serial.AddDevice("COM1", line);
    }
    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllDrives(&code);
        ApiTest::TearDown();
        device->Stop();
    }

    static HANDLE OpenSerial()
    {
        DWORD code = 0;
        const HANDLE handle = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM1", &code);
        EXPECT_NE(handle, nullptr) << std::hex << code;
        return handle;
    }
    // A gateway through the controller on the serial line, on its network 1.
    static HANDLE OpenGatewayOn(HANDLE hSerial)
    {
        DWORD code = 0;
        const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hSerial, &code);
        EXPECT_NE(hGateway, nullptr) << std::hex << code;
        EXPECT_TRUE(VCM_SetGatewaySettings(hGateway, 1, 1, &code)) << std::hex << code;
        return hGateway;
    }
    static HANDLE Open(const char* pVirtualDevice, HANDLE hCommunication)
    {
        DWORD code = 0;
        const bool drive = std::string(pVirtualDevice) == "DRIVE 2";
        const HANDLE handle = drive ? VCM_OpenDrive("ZUNA2", hCommunication, &code)
                                    : VCM_OpenPlc("ZUNA2 P", hCommunication, &code);
        EXPECT_NE(handle, nullptr) << std::hex << code;
        EXPECT_TRUE(VCM_SetDriveSettings(handle, drive ? kDriveNode : apitest::kControllerNode, &code))
            << std::hex << code;
        return handle;
    }
    // What went out on the bus and the line since the last look.
    size_t Sent()
    {
        const size_t requests = line->Requests().size();
        const size_t sent = TakeSentFrames().size() + requests - m_lineRequests;
        m_lineRequests = requests;
        return sent;
    }

    zsim::Orim2Controller controller;
    zsim::Zuna2Drive driveBehind;
    std::shared_ptr<zsim::SerialV2LineResponder> line;
    zsim::PtyDevice* device = nullptr;

private:
    size_t m_lineRequests = 0;
};

using Call = std::function<BOOL(HANDLE, DWORD*)>;

// Calls of every kind a drive handle takes: device commands of the drive's families, their
// composites and waits, the recorder, the management calls by handle, and last the close.
const std::vector<std::pair<const char*, Call>>& DriveCalls()
{
    static const std::vector<std::pair<const char*, Call>> calls = {
        {"GetObject",
         [](HANDLE h, DWORD* c) {
             BYTE data[4] = {};
             DWORD read = 0;
             return VCM_GetObject(h, 0x1000, 0, data, sizeof data, &read, c);
         }},
        {"GetPositionIs",
         [](HANDLE h, DWORD* c) {
             int32_t position = 0;
             return VCM_GetPositionIs(h, &position, c);
         }},
        {"SetEnableState", [](HANDLE h, DWORD* c) { return VCM_SetEnableState(h, c); }},
        {"MoveToPosition", [](HANDLE h, DWORD* c) { return VCM_MoveToPosition(h, 4000, TRUE, TRUE, c); }},
        {"GetState",
         [](HANDLE h, DWORD* c) {
             WORD state = 0;
             return VCM_GetState(h, &state, c);
         }},
        {"WaitForTargetReached", [](HANDLE h, DWORD* c) { return VCM_WaitForTargetReached(h, 200, c); }},
        {"GetMotorType",
         [](HANDLE h, DWORD* c) {
             WORD type = 0;
             return VCM_GetMotorType(h, &type, c);
         }},
        {"IsRecorderRunning",
         [](HANDLE h, DWORD* c) {
             BOOL running = FALSE;
             return VCM_IsRecorderRunning(h, &running, c);
         }},
        {"SetDriveSettings", [](HANDLE h, DWORD* c) { return VCM_SetDriveSettings(h, kDriveNode, c); }},
        {"GetDriveSettings",
         [](HANDLE h, DWORD* c) {
             BYTE node = 0;
             return VCM_GetDriveSettings(h, &node, c);
         }},
        {"GetDeviceName",
         [](HANDLE h, DWORD* c) {
             char name[32] = "";
             return VCM_GetDeviceName(h, name, sizeof name, c);
         }},
        {"GetDeviceCommunicationHandle",
         [](HANDLE h, DWORD* c) {
             HANDLE beneath = nullptr;
             return VCM_GetDeviceCommunicationHandle(h, &beneath, c);
         }},
        {"CloseDrive", [](HANDLE h, DWORD* c) { return VCM_CloseDrive(h, c); }},
    };
    return calls;
}

const std::vector<std::pair<const char*, Call>>& PlcCalls()
{
    static const std::vector<std::pair<const char*, Call>> calls = {
        {"GetPlcStatus",
         [](HANDLE h, DWORD* c) {
             BOOL running = FALSE, available = FALSE;
             return VCM_GetPlcStatus(h, &running, &available, c);
         }},
        {"SetProcessInputImage",
         [](HANDLE h, DWORD* c) {
             const BYTE image[224] = {};
             return VCM_SetProcessInputImage(h, image, c);
         }},
        {"GetObject",
         [](HANDLE h, DWORD* c) {
             BYTE data[4] = {};
             DWORD read = 0;
             return VCM_GetObject(h, 0x1000, 0, data, sizeof data, &read, c);
         }},
        {"GetPlcSettings",
         [](HANDLE h, DWORD* c) {
             BYTE node = 0;
             return VCM_GetPlcSettings(h, &node, c);
         }},
        {"ClosePlc", [](HANDLE h, DWORD* c) { return VCM_ClosePlc(h, c); }},
    };
    return calls;
}

TEST_F(ReconnectTest, EveryCallOnAHandleOfAClosedCommunicationFailsAsNotValidAndSendsNothing)
{
    struct Row
    {
        const char* what;
        const char* virtualDevice;
        // Opens what the device is opened on and gives it.
        std::function<HANDLE()> openBeneath;
        // Closes, and opens again what the host opens after a lost connection; gives what a
        // device is opened on now.
        std::function<HANDLE(HANDLE hBeneath)> reconnect;
        // What is opened on that: a drive takes only "CANopen".
        const char* reopened;
    };
    const auto closeCommunication = [](HANDLE hCommunication) {
        DWORD code = kUntouched;
        EXPECT_TRUE(VCM_CloseCommunication(hCommunication, &code)) << std::hex << code;
    };
    HANDLE hSerial = nullptr;
    const Row rows[] = {
        {"CANopen closed and opened again on its names", "DRIVE 2", [] { return OpenCan(); },
         [&](HANDLE hCan) {
             closeCommunication(hCan);
             const HANDLE hNew = OpenCan();
             EXPECT_EQ(hNew, hCan) << "the new communication has the old number";
             return hNew;
         },
         "DRIVE 2"},
        {"CANopen closed, TARLO SERIAL V2 opened with its number", "DRIVE 2", [] { return OpenCan(); },
         [&](HANDLE hCan) {
             closeCommunication(hCan);
             const HANDLE hNew = OpenSerial();
             EXPECT_EQ(hNew, hCan);
             return hNew;
         },
         "PLC 2"},
        {"TARLO SERIAL V2 closed, CANopen opened with its number", "PLC 2", [] { return OpenSerial(); },
         [&](HANDLE hOld) {
             closeCommunication(hOld);
             const HANDLE hNew = OpenCan();
             EXPECT_EQ(hNew, hOld);
             return hNew;
         },
         "PLC 2"},
        {"the communication beneath a gateway closed, both opened again", "DRIVE 2",
         [&] { return OpenGatewayOn(hSerial = OpenSerial()); },
         [&](HANDLE) {
             closeCommunication(hSerial);
             return OpenGatewayOn(OpenSerial());
         },
         "DRIVE 2"},
        {"the gateway closed and opened again with its number", "DRIVE 2",
         [&] { return OpenGatewayOn(hSerial = OpenSerial()); },
         [&](HANDLE hGateway) {
             DWORD code = kUntouched;
             EXPECT_TRUE(VCM_CloseGateway(hGateway, &code)) << std::hex << code;
             const HANDLE hNew = OpenGatewayOn(hSerial);
             EXPECT_EQ(hNew, hGateway);
             return hNew;
         },
         "DRIVE 2"},
        {"every communication closed, the gateway left open", "DRIVE 2",
         [&] { return OpenGatewayOn(hSerial = OpenSerial()); },
         [&](HANDLE) {
             DWORD code = kUntouched;
             EXPECT_TRUE(VCM_CloseAllCommunication(&code)) << std::hex << code;
             EXPECT_EQ(OpenSerial(), hSerial);
             return OpenGatewayOn(hSerial);
         },
         "DRIVE 2"},
        {"every gateway closed, one opened again with the old number", "DRIVE 2",
         [&] { return OpenGatewayOn(hSerial = OpenSerial()); },
         [&](HANDLE hGateway) {
             DWORD code = kUntouched;
             EXPECT_TRUE(VCM_CloseAllGateways(nullptr, &code)) << std::hex << code;
             const HANDLE hNew = OpenGatewayOn(hSerial);
             EXPECT_EQ(hNew, hGateway);
             return hNew;
         },
         "DRIVE 2"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const HANDLE hBeneath = row.openBeneath();
        const HANDLE hOld = Open(row.virtualDevice, hBeneath);
        ASSERT_NE(hOld, nullptr);
        DWORD code = kUntouched;
        BYTE data[4] = {};
        DWORD read = 0;
        ASSERT_TRUE(VCM_GetObject(hOld, 0x1000, 0, data, sizeof data, &read, &code)) << std::hex << code;
        const HANDLE hNewBeneath = row.reconnect(hBeneath);
        Sent();

        const bool drive = std::string(row.virtualDevice) == "DRIVE 2";
        for (const auto& [name, call] : drive ? DriveCalls() : PlcCalls())
        {
            SCOPED_TRACE(name);
            code = kUntouched;
            EXPECT_FALSE(call(hOld, &code));
            EXPECT_EQ(code, kHandleNotValid) << std::hex << code;
            EXPECT_EQ(Sent(), 0u) << "nothing went out";
        }
        HANDLE found = nullptr;
        EXPECT_FALSE(drive ? VCM_GetDriveHandle(nullptr, "ZUNA2", kDriveNode, &found, &code)
                           : VCM_GetPlcHandle(nullptr, "ZUNA2 P", apitest::kControllerNode, &found, &code))
            << "no lookup finds it";

        // The next open gives the number out again, for the device it is opened on.
        const HANDLE hNew = Open(row.reopened, hNewBeneath);
        EXPECT_EQ(hNew, hOld);
        code = kUntouched;
        EXPECT_TRUE(VCM_GetObject(hNew, 0x1000, 0, data, sizeof data, &read, &code)) << std::hex << code;
        VCM_CloseAllDrives(&code);
        VCM_CloseAllGateways(nullptr, &code);
        VCM_CloseAllCommunication(&code);
    }
}
} // namespace
