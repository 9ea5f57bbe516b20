// Gateways through a ZUNA2 P controller: over CANopen on the simulated IXXAT adapter and over
// "TARLO SERIAL V2" on a pseudo-terminal, where the simulated controller shows what reached it.

#include <cstring>
#include <functional>
#include <memory>

#include "ApiWorld.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace
{
using apitest::ApiTest;
using apitest::kControllerNode;
using apitest::kHandleNotValid;
using apitest::kUntouched;

using GatewayTest = ApiTest;

// Settings made on a gateway are read back through its own handle, and a lookup by protocol stack,
// device name and node ID has to lead to that same handle. The end of the test pins what the two
// bulk closes leave behind.
TEST_F(GatewayTest, AGatewayOpensWithATimeoutOf500MsAndKeepsItsSettings)
{
    const HANDLE hCan = OpenCan();
    DWORD code = kUntouched;
    // The communication gets 1234 ms before the gateway is opened, so that the 500 ms read from
    // the gateway below cannot have been taken over from it.
    ASSERT_TRUE(VCM_SetProtocolStackSettings(hCan, 1000000, 1234, &code));
    const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hCan, &code);
    ASSERT_NE(hGateway, nullptr) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_NE(hGateway, hCan);

    DWORD baudrate = 0;
    DWORD timeout = 0;
    ASSERT_TRUE(VCM_GetProtocolStackSettings(hGateway, &baudrate, &timeout, &code));
    EXPECT_EQ(timeout, 500u) << "whatever the communication's time-out";

    // This has to come before the lookup further down, which compares the node ID too: with
    // kControllerNode set here the lookup matches, and with kControllerNode + 1 it fails although
    // both names are right.
    ASSERT_TRUE(VCM_SetGatewaySettings(hGateway, kControllerNode, 3, &code)) << std::hex << code;
    BYTE nodeId = 0;
    WORD network = 0;
    ASSERT_TRUE(VCM_GetGatewaySettings(hGateway, &nodeId, &network, &code));
    EXPECT_EQ(nodeId, kControllerNode);
    EXPECT_EQ(network, 3);

    char name[32];
    EXPECT_TRUE(VCM_GetGatewayName(hGateway, name, sizeof name, &code));
    EXPECT_STREQ(name, "ZUNA2 P");
    EXPECT_TRUE(VCM_GetGatewayProtocolStackName(hGateway, name, sizeof name, &code));
    EXPECT_STREQ(name, "CANopen");
    HANDLE found = nullptr;
    EXPECT_TRUE(VCM_GetGatewayHandle("CANopen", "ZUNA2 P", kControllerNode, &found, &code)) << std::hex << code;
    EXPECT_EQ(found, hGateway);
    EXPECT_FALSE(VCM_GetGatewayHandle("CANopen", "ZUNA2 P", kControllerNode + 1, &found, &code));

    // Closing the communications leaves the gateway, and with it the model.
    code = kUntouched;
    // Unlike VCM_OpenGateway above, which writes 0 on success, this call leaves the code alone;
    // the reset just before it makes that visible.
    EXPECT_TRUE(VCM_CloseAllCommunication(&code));
    EXPECT_EQ(code, kUntouched);
    EXPECT_TRUE(HasCommunicationModel());
    EXPECT_TRUE(VCM_GetGatewayName(hGateway, name, sizeof name, &code));

    // Any handle closes every gateway; closing gateways releases no model.
    EXPECT_TRUE(VCM_CloseAllGateways(reinterpret_cast<HANDLE>(0x1234), &code)) << std::hex << code;
    // The handle was good until the bulk close, so its refusal now shows that the gateway went,
    // even though the handle passed to that close was not its own.
    EXPECT_FALSE(VCM_GetGatewayName(hGateway, name, sizeof name, &code));
    EXPECT_EQ(code, kHandleNotValid);
    EXPECT_TRUE(HasCommunicationModel());
}

// Two gateways alike in stack, device, node and network differ only in the order they were opened,
// so the expected hFirst pins that order as the rule. The failing lookups then show a separate
// code for the protocol stack, the device name and the node.
TEST_F(GatewayTest, AGatewayLookupFindsTheFirstOpenedAndNamesTheLevelItFailedAt)
{
    constexpr DWORD kBadDeviceName = 0x10000005;
    constexpr DWORD kBadProtocolStackName = 0x10000006;
    constexpr DWORD kAddressParametersNotCorrect = 0x10000017;
    const HANDLE hCan = OpenCan();
    DWORD code = kUntouched;
    const HANDLE hFirst = VCM_OpenGateway("CANopen", "ZUNA2 P", hCan, &code);
    ASSERT_NE(hFirst, nullptr) << std::hex << code;
    const HANDLE hSecond = VCM_OpenGateway("CANopen", "ZUNA2 P", hCan, &code);
    ASSERT_NE(hSecond, nullptr) << std::hex << code;
    ASSERT_NE(hSecond, hFirst);
    for (HANDLE hGateway : {hFirst, hSecond})
        ASSERT_TRUE(VCM_SetGatewaySettings(hGateway, kControllerNode, 0, &code)) << std::hex << code;

    HANDLE found = nullptr;
    EXPECT_TRUE(VCM_GetGatewayHandle("CANopen", "ZUNA2 P", kControllerNode, &found, &code));
    EXPECT_EQ(found, hFirst);

    // Each row departs from the open gateways in a single argument, so its code can come from that
    // argument alone. "ZUNA2" for "ZUNA2 P", for example, has a valid stack and node and must give
    // 0x10000005.
    const struct
    {
        const char* protocolStackName;
        const char* deviceName;
        BYTE nodeId;
        DWORD code;
    } misses[] = {
        {"TARLO SERIAL V2", "ZUNA2 P", kControllerNode, kBadProtocolStackName},
        {"CANopen", "ZUNA2", kControllerNode, kBadDeviceName},
        {"CANopen", "ZUNA2 P", kControllerNode + 1, kAddressParametersNotCorrect},
    };
    for (const auto& miss : misses)
    {
        // Starts as a non-null value, so that the null expected below proves that a failed lookup
        // clears the caller's handle instead of leaving it as it was.
        found = reinterpret_cast<HANDLE>(0x1234);
        code = kUntouched;
        EXPECT_FALSE(VCM_GetGatewayHandle(miss.protocolStackName, miss.deviceName, miss.nodeId,
                                          &found, &code));
        EXPECT_EQ(code, miss.code) << miss.protocolStackName << " / " << miss.deviceName;
        EXPECT_EQ(found, nullptr);
    }
}

TEST_F(GatewayTest, SettingsOfAnUnknownHandleReadAsZero)
{
    const HANDLE hCan = OpenCan();
    // Both outputs start as a pattern other than zero; otherwise the zeros expected after the
    // failed call would prove nothing.
    BYTE nodeId = 0xAA;
    WORD network = 0xAAAA;
    DWORD code = 0;
    EXPECT_FALSE(VCM_GetGatewaySettings(reinterpret_cast<HANDLE>(0x2FFFF), &nodeId, &network, &code));
    EXPECT_EQ(nodeId, 0);
    EXPECT_EQ(network, 0);
    EXPECT_EQ(code, kHandleNotValid);
    // The node ID pointer is null here while the handle is an open communication's; the code must
    // name the pointer, not the handle.
    EXPECT_FALSE(VCM_GetGatewaySettings(hCan, nullptr, &network, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    EXPECT_FALSE(VCM_CloseGateway(reinterpret_cast<HANDLE>(0x2FFFF), &code));
    EXPECT_EQ(code, kHandleNotValid);
}

// A gateway's handle is no communication's and a communication's no gateway's: each close
// refuses the other kind as a handle it does not know, and closes nothing.
TEST_F(GatewayTest, ACloseOfTheOtherKindOfHandleClosesNothing)
{
    const HANDLE hCan = OpenCan();
    DWORD code = kUntouched;
    const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hCan, &code);
    ASSERT_NE(hGateway, nullptr) << std::hex << code;
    // The lambdas hold hGateway and hCan by reference, which is fine because the rows are used up
    // inside this test.
    const struct
    {
        const char* what;
        std::function<BOOL(DWORD*)> close;
    } rows[] = {
        {"a gateway closed as a communication", [&](DWORD* c) { return VCM_CloseCommunication(hGateway, c); }},
        {"a communication closed as a gateway", [&](DWORD* c) { return VCM_CloseGateway(hCan, c); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        code = kUntouched;
        EXPECT_FALSE(row.close(&code));
        EXPECT_EQ(code, kHandleNotValid) << std::hex << code;
        // Both handles are tried after either close: a mix-up could have closed the object named
        // by the handle or one of the other kind.
        char name[32];
        EXPECT_TRUE(VCM_GetGatewayName(hGateway, name, sizeof name, &code)) << "the gateway is open";
        EXPECT_TRUE(VCM_GetPortName(hCan, name, sizeof name, &code)) << "the communication is open";
    }
}

// The test programs run without a display: a dialog that needs a choice opens nothing and says
// why.
TEST_F(GatewayTest, ADialogThatCannotBeShownOpensNothing)
{
    DWORD code = kUntouched;
    // Without a communication the refusal is about the missing settings, not the display; the same
    // call with hCan below gets as far as the choice and gives the display code.
    EXPECT_EQ(VCM_OpenGatewayDlg(nullptr, &code), nullptr);
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NO_SETTINGS_FOUND);
    const HANDLE hCan = OpenCan();
    code = kUntouched;
    EXPECT_EQ(VCM_OpenGatewayDlg(hCan, &code), nullptr);
    EXPECT_EQ(code, ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY);
    code = kUntouched;
    EXPECT_EQ(VCM_OpenCommunicationDlg(&code), nullptr);
    EXPECT_EQ(code, ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY);
    code = kUntouched;
    EXPECT_EQ(VCM_OpenDriveDlg(hCan, &code), nullptr);
    EXPECT_EQ(code, ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY);
}

// Nothing is opened beforehand, so a model found afterwards could only have been left by the
// failed dialog call.
TEST_F(GatewayTest, ADialogOpenThatFailsAsTheFirstCallLeavesNoModel)
{
    DWORD code = kUntouched;
    EXPECT_EQ(VCM_OpenCommunicationDlg(&code), nullptr);
    EXPECT_EQ(code, ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY);
    EXPECT_FALSE(HasCommunicationModel());
}

// The service goes from the gateway handle through the serial communication and the
// pseudo-terminal to the simulated controller, whose own record is then compared with what was
// sent.
TEST_F(GatewayTest, NmtServicesThroughAControllerOnASerialLineReachTheController)
{
    // Declared before the controller, which works on a pointer to it, so that it is destroyed
    // after this test's share of the controller.
    zsim::ObjectDictionary objects;
    auto controller = std::make_shared<zsim::Orim2SerialV2Node>(&objects);
    auto line = std::make_shared<zsim::SerialV2LineResponder>(controller);
    // The port must exist before the open below, which asks for it by the name COM1.
    zsim::PtyDevice& device = serial.AddDevice("COM1", line);

    DWORD code = kUntouched;
    const HANDLE hSerial = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM1", &code);
    ASSERT_NE(hSerial, nullptr) << std::hex << code;
    const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hSerial, &code);
    ASSERT_NE(hGateway, nullptr) << std::hex << code;
    DWORD baudrate = 0;
    DWORD timeout = 0;
    ASSERT_TRUE(VCM_GetProtocolStackSettings(hGateway, &baudrate, &timeout, &code));
    EXPECT_EQ(timeout, 500u);

    // Opening and reading settings may already have caused answers, so the wait counts from here:
    // with 4 answers so far it waits for the fifth.
    const size_t answered = device.AnswerCount();
    ASSERT_TRUE(VCM_SendNMTServiceEx(hGateway, 5, 1, &code)) << std::hex << code;
    // The simulated controller notes the service before it answers.
    ASSERT_TRUE(device.WaitAnswers(answered + 1, 1000));
    // Exactly one entry means that the service was not repeated, and the assertion guards the
    // index 0 used next. The values 5 and 1 differ, so a swapped pair would show.
    ASSERT_EQ(controller->nmtServices.size(), 1u);
    EXPECT_EQ(controller->nmtServices[0], (std::pair<uint8_t, uint8_t>{5, 1}));

    EXPECT_TRUE(VCM_CloseGateway(hGateway, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    // With the gateway already closed, this close leaves nothing open and the model is released,
    // whereas closing all gateways last, as in the first test, keeps it.
    EXPECT_TRUE(VCM_CloseCommunication(hSerial, &code));
    EXPECT_FALSE(HasCommunicationModel());
    // The device belongs to the fixture's serial and outlives this body, while the controller
    // behind it uses the local objects; it is therefore stopped before they go.
    device.Stop();
}
} // namespace
