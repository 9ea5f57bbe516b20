// "TARLO SERIAL V2" end to end over USB and HID: the protocol stack manager over the interface
// layer, the simulated D2XX and HID libraries, and a simulated device answering a ZUNA2 object
// read.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "commands/Command_PS.h"
#include "core/ErrorInfo.h"
#include "protocol/ProtocolStackManager.h"
#include "sim/devices/SerialV2Device.h"
#include "InterfaceTestHelpers.h"
#include "UsbHidWorld.h"

namespace UsbHidSerialV2TestLocal
{
namespace
{

namespace
{
using Bytes = std::vector<BYTE>;
constexpr BYTE k_ReadObject = 0x10;

// Each reply is eight bytes: a four-byte error code, then the four-byte value. The handler
// captures by copy because it runs after this function has returned, when the parameter is gone.
std::shared_ptr<zsim::SerialV2Responder> Zuna2ObjectReader(DWORD value)
{
    auto responder = std::make_shared<zsim::SerialV2Responder>();
    responder->SetHandler(k_ReadObject, [=](uint8_t, const std::vector<uint8_t>& request,
                                            std::vector<uint8_t>* pReply) {
        WORD index = 0;
        // The index is copied in host byte order, so on a little-endian machine 0x41, 0x60 becomes
        // 0x6041. The request must hold at least three bytes, as nothing here checks its length.
        std::memcpy(&index, request.data(), 2);
        // Only index 0x6041 with sub-index 0 gets code 0. The value is sent even with the non-zero
        // code, so a caller has to look at the code first.
        const DWORD code = index == 0x6041 && request[2] == 0 ? 0 : 0x06020000;
        pReply->resize(8);
        std::memcpy(pReply->data(), &code, 4);
        std::memcpy(pReply->data() + 4, &value, 4);
        return true;
    });
    return responder;
}

// Returns the raw reply, or an empty vector if execution fails; the command's error code goes to
// pError in both cases.
Bytes ReadStatusword(CProtocolStackManager& manager, HANDLE handle, DWORD* pError)
{
    CCommand_PS_TarloSerialV2 command(0x30001);
    const BYTE opCode = k_ReadObject;
    const Bytes request = {0x41, 0x60, 0x00, 0x01};
    const BYTE keepLock = 0;
    command.SetParameterData(0, &opCode, 1);
    command.SetParameterData(2, request.data(), static_cast<DWORD>(request.size()));
    command.SetParameterData(4, &keepLock, 1);
    const Bytes expected(8, 0);
    command.SetReturnParameterData(2, expected.data(), static_cast<DWORD>(expected.size()));
    const BOOL ok = manager.ExecuteCommand(&command, handle, nullptr);
    command.GetErrorCode(pError);
    // The length is asked for after execution, so the buffer fits what the command now holds.
    Bytes answer(command.GetReturnParameterLength(2));
    if (!answer.empty())
        command.GetReturnParameterData(2, answer.data(), static_cast<DWORD>(answer.size()));
    return ok ? answer : Bytes{};
}
} // namespace

TEST(UsbHidSerialV2, AZuna2ObjectIsReadOverUsbAndOverHid)
{
    // Declared before the manager so that it is destroyed after it: its destructor resets the
    // simulated devices and restores the environment.
    CUsbHidWorld world;
    // The two values differ, so an answer from the wrong device would fail the comparison.
    auto usbDevice = Zuna2ObjectReader(0x0237);
    auto hidDevice = Zuna2ObjectReader(0x1337);
    world.AddFtdi("usb-a", "FT000001", 0x1011, usbDevice);
    world.AddHid("hid-a", CUsbHidWorld::HidPath(1), hidDevice);

    CProtocolStackManager manager(0x1802);
    CErrorInfo error;
    ASSERT_TRUE(manager.InitProtocolStack(k_V2, "USB", &error)) << std::hex << error.GetErrorCode();
    ASSERT_TRUE(manager.InitProtocolStack(k_V2, "HID", &error)) << std::hex << error.GetErrorCode();

    struct SCase
    {
        const char* interfaceName;
        const char* portName;
        DWORD value;
    };
    for (const SCase& c : {SCase{"USB", "USB0", 0x0237}, SCase{"HID", "HID0", 0x1337}})
    {
        SCOPED_TRACE(c.interfaceName);
        const HANDLE handle = manager.OpenProtocolStack(k_V2, c.interfaceName, c.portName, &error);
        ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();
        // Starts non-zero so that an unwritten code cannot pass for success.
        DWORD code = 0xFFFFFFFF;
        const Bytes answer = ReadStatusword(manager, handle, &code);
        EXPECT_EQ(code, 0u);
        // Must stop the test here, since the copy below reads bytes 4 to 7.
        ASSERT_EQ(answer.size(), 8u);
        DWORD value = 0;
        std::memcpy(&value, answer.data() + 4, 4);
        EXPECT_EQ(value, c.value);
        EXPECT_TRUE(manager.CloseProtocolStack(handle, nullptr));
    }
    // One request per device shows that no read was repeated or sent to the other device.
    EXPECT_EQ(usbDevice->Requests().size(), 1u);
    EXPECT_EQ(hidDevice->Requests().size(), 1u);
}

}  // namespace
}  // namespace UsbHidSerialV2TestLocal
