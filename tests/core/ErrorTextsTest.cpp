/*
 * Checks the two lookups that turn a numeric code into a text, GetErrorText and
 * GetDeviceErrorText, against tables of codes. Each table test hands its rows and one lookup to
 * ExpectLookups, which calls the lookup row by row and checks the result and the written text. The
 * lookups read a code differently: the first compares all 32 bits, the second just the low 16, so
 * a code known to one can be unknown to the other. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ErrorCodes.h"
#include "core/ErrorTexts.h"

namespace ErrorTextsTestLocal
{
namespace
{

namespace
{
// A failed lookup still writes a text, "Unknown Error", so a row states the text and the result
// separately. The result is compared for equality, so a row must say TRUE or FALSE exactly.
struct TextCase
{
    DWORD code;
    const char* text;
    BOOL found;
};

// Takes the lookup as a function pointer so that one loop serves both lookups. The rows are a
// half-open range: end points one past the last row and is not read.
void ExpectLookups(BOOL (*lookup)(DWORD, std::string*), const TextCase* begin, const TextCase* end)
{
    for (const TextCase* c = begin; c != end; ++c)
    {
        // The checks below are the same lines for all rows, so without this trace a failure would
        // not tell which code it belongs to.
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c->code);
        // Starts with a text that no row expects, so a lookup that returns without writing, or
        // that appends, fails the comparison.
        std::string text = "stale text";
        EXPECT_EQ(lookup(c->code, &text), c->found);
        EXPECT_EQ(text, c->text);
    }
}
} // namespace

TEST(ErrorTexts, LibraryCodes)
{
    // Several rows sit at the edge of a range: 0x5100000E is known and 0x5100000F is not, so a
    // range that reaches one code too far shows up here.
    const TextCase cases[] = {
        {0, "", TRUE},
        {0x10000001, "Internal Error", TRUE},
        {0x1000000C, "Bad Parameter", TRUE},
        {0x10000019, "Variable Name not found", TRUE},
        {0x1000001A, "Unknown Error", FALSE}, // the gap in the general codes
        {0x1000001F, "Unknown Error", FALSE},
        {0x10000020, "Bad Controller State", TRUE},
        {0x10000022, "The system cannot find the path specified.", TRUE},
        {0x10000023, "The system cannot find the file specified.", TRUE},
        {0x20000009, "Error configuring port mode", TRUE},
        {0x23000004, "Error Reloading USB Devices", TRUE},
        {0x26000002, "Error reading TwinCAT-ADS Frame", TRUE},
        {0x31000001, "Tarlo Serial V1 Protocol - Negative Acknowledge received", TRUE},
        {0x32000001, "CANopen Protocol - SDO Response Frame not received", TRUE},
        {0x33000005, "Infoteam Serial Protocol - Chunk Size too hihg", TRUE},
        {0x34000007, "Tarlo Serial V2 Protocol - Failed Reading Data", TRUE},
        {0x35000003, "EtherCAT - Frame not received", TRUE},
        {0x51000001, "Bad Data Size received", TRUE},
        {0x51000004, "Bad EtherCAT SII String Table", TRUE},
        {0x5100000B, "Drive is in fault", TRUE},
        {0x5100000E, "Axis stands away from its target", TRUE},
        {0x5100000F, "Unknown Error", FALSE},
        {0xFFFFFFFF, "Unknown Error", FALSE},
    };
    ExpectLookups(GetErrorText, std::begin(cases), std::end(cases));
}

TEST(ErrorTexts, AbortAndCommunicationCodes)
{
    // 0x0F00FFC2 is known while its neighbours 0x0F00FFC1 and 0x0F00FFC3 are not, which a lookup
    // by range instead of by single code would get wrong.
    const TextCase cases[] = {
        {0x05030000, "Toggle Error", TRUE},
        {0x06090036, "Max. Value is less than min. Value", TRUE},
        {0x08000020, "Error transfering or storing data", TRUE},
        {0x0A000002, "Node Id is unknown", TRUE},
        {0x0F00FFB7, "SubIndex does not exist", TRUE},
        {0x0F00FFBE, "Wrong Password", TRUE},
        {0x0F00FFC0, "Wrong NMT State", TRUE},
        {0x0F00FFC1, "Unknown Error", FALSE},
        {0x0F00FFC2, "Segmented Transfer Required", TRUE},
        {0x0F00FFC3, "Unknown Error", FALSE},
        {0x0F00FFFF, "Toggle Error", TRUE},
        {0x0F010072, "Data History Buffer Overrun: Please reduce sampling rate or/and number of variables",
         TRUE},
        {0x0FFFFFF1, "Communication Aborted", TRUE},
        {0x0FFFFFF3, "Unknown Error", FALSE},
        {0x0FFFFFFF, "Communication Timeout", TRUE},
        // The full 32-bit code counts: neither a bare device code nor a fault code is known here.
        {0x0000FFBE, "Unknown Error", FALSE},
        {0x00008110, "Unknown Error", FALSE},
    };
    ExpectLookups(GetErrorText, std::begin(cases), std::end(cases));
}

TEST(ErrorTexts, DeviceFaultCodes)
{
    // The upper half is dropped before the comparison: 0xABCD8110 becomes 0x8110 and is found,
    // while 0x00010000 becomes 0 and 0x10000001 becomes 1, which have no text here.
    const TextCase cases[] = {
        {0x00001000, "Generic Error", TRUE},
        {0x00008110, "CAN Overrun (Objects lost)", TRUE},
        {0xABCD8110, "CAN Overrun (Objects lost)", TRUE}, // only the low 16 bits count
        {0x00008111, "CAN Overrun", TRUE},
        {0x00006100, "Internal Software Error", TRUE}, // the drive text wins over the PLC's
        {0x0000FF0D, "Auto Tuning Identification Error", TRUE},
        {0x00005530, "Hardware Error by accessing nonvolatile memory", TRUE},
        {0x00006281, "Stack overflow in application task detected", TRUE},
        {0x12346386, "Failed network bootup! Bad configuration date or time detected", TRUE},
        {0x0000FF81, "Serial Communication interface buffer overflow", TRUE},
        {0, "Unknown Error", FALSE},
        {0x00010000, "Unknown Error", FALSE},
        {0x0000FF05, "Unknown Error", FALSE},
        {0x10000001, "Unknown Error", FALSE},
    };
    ExpectLookups(GetDeviceErrorText, std::begin(cases), std::end(cases));
}

TEST(ErrorTexts, NullTargetFails)
{
    // Without a target the result is FALSE even for codes that are known, 0 included.
    EXPECT_FALSE(GetErrorText(k_Error_Internal, nullptr));
    EXPECT_FALSE(GetErrorText(0, nullptr));
    EXPECT_FALSE(GetDeviceErrorText(0x8110, nullptr));
}

TEST(ErrorTexts, NamedCodesMatchTheirTexts)
{
    // A few names that other layers lean on, checked against the texts they stand for.
    const TextCase cases[] = {
        {k_Error_HandleNotValid, "Handle is not valid", TRUE},
        {k_Error_BadParameter, "Bad Parameter", TRUE},
        {k_Error_CANopen_SdoResponseNotReceived, "CANopen Protocol - SDO Response Frame not received", TRUE},
        {k_Error_SerialV2_BadCrc, "Tarlo Serial V2 Protocol - Bad CRC received", TRUE},
        {k_Error_SdoObjectDoesNotExist, "Object does not exist", TRUE},
        {k_Error_Device_WrongPassword, "Wrong Password", TRUE},
        {k_Error_Device_Base | 0xFFF5, "Object does not exist", TRUE},
        {k_Error_DeviceLayer_Homing, "Homing Error", TRUE},
    };
    // The row built with k_Error_Device_Base shows how a 16-bit device code reaches this lookup:
    // it has to be combined with the base first, as a bare one such as 0x0000FFBE is unknown.
    ExpectLookups(GetErrorText, std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace ErrorTextsTestLocal
