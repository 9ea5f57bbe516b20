// A serial line as a host meets it when something outside the library takes it away: a port that
// another program holds, and a line whose far end closes while the communication is open. "PLC 2"
// on the simulated ZUNA2 P over "TARLO SERIAL V2" on a pseudo-terminal.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "DriveWorld.h"
#include "sim/devices/EchoResponder.h"

namespace SerialLinkTestLocal
{
namespace
{
using apitest::kUntouched;
using apitest::PlcApiTest;

std::string TextOf(DWORD code)
{
    char text[128] = "";
    EXPECT_TRUE(VCM_GetErrorInfo(code, text, sizeof text)) << std::hex << code;
    return text;
}

// Another program holds COM2 as the library does (a lock on the device file): the open is
// refused as in use, and succeeds once the holder lets go.
TEST_F(PlcApiTest, APortThatAnotherProgramHoldsIsRefusedAsInUse)
{
    zsim::PtyDevice& other = serial.AddDevice("COM2", std::make_shared<zsim::EchoResponder>());
    const int held = open(other.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    DWORD code = kUntouched;
    EXPECT_EQ(VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM2", &code), nullptr);
    EXPECT_EQ(code, 0x2000000Au) << std::hex << code;
    EXPECT_EQ(TextOf(code), "Port is already in use");

    close(held);
    code = kUntouched;
    HANDLE hOther = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM2", &code);
    EXPECT_NE(hOther, nullptr) << std::hex << code;
    EXPECT_TRUE(VCM_CloseCommunication(hOther, &code)) << std::hex << code;
}

// The far end closes in place of an answer: the call under way and every later call on the
// handle say that the connection is lost.
TEST_F(PlcApiTest, ALineWhoseFarEndClosedIsNamedLostInTheCallUnderWayAndEveryCallAfter)
{
    BYTE data[4] = {};
    DWORD read = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_GetObject(hPlc, 0x1000, 0, data, sizeof data, &read, &code)) << std::hex << code;

    zsim::AnswerFaults hangUp;
    hangUp.hangUp = true;
    device->SetFaults(hangUp);
    for (const char* call : {"under way", "after"})
    {
        SCOPED_TRACE(call);
        code = kUntouched;
        EXPECT_FALSE(VCM_GetObject(hPlc, 0x1000, 0, data, sizeof data, &read, &code));
        EXPECT_EQ(code, 0x2000000Bu) << std::hex << code;
        EXPECT_EQ(TextOf(code), "Connection to the device is lost");
    }
    WORD versions[4] = {};
    code = kUntouched;
    EXPECT_FALSE(VCM_GetVersion(hPlc, &versions[0], &versions[1], &versions[2], &versions[3], &code));
    EXPECT_EQ(code, 0x2000000Bu) << std::hex << code;
}
} // namespace
} // namespace SerialLinkTestLocal
