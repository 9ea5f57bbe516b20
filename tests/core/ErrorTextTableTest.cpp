// Every code and text of the error lookups, row by row. The rows are typed in by hand from the
// list of error texts the hosts show their users, not taken from the library's own tables, so a
// slip of one character in any row of either shows here. Codes near the rows that no row names
// must stay unknown, so that a row cannot be added by mistake either.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/ErrorTexts.h"

namespace ErrorTextTableTestLocal
{
namespace
{

namespace
{
// One shape serves both tables, so the two templates below can check either lookup. The rows are
// the expected side of the comparison: when a text in the library is meant to change, its row has
// to change with it, and a new code needs a new row or the search for unnamed codes will report
// it.
struct Row
{
    // Holds the value as the lookup receives it. Rows for GetErrorText use all 32 bits, whereas
    // device rows keep to the low 16 and leave the upper half zero, so that other bits can be
    // combined with them.
    DWORD code;
    // Compared by content and to the character, so case and closing punctuation count: 0x10000026
    // ends in an exclamation mark and 0x10000010 does not.
    const char* text;
};

// GetErrorText: general, interface, protocol, abort, device-specific, communication and
// device-layer codes.
const Row k_ErrorRows[] = {
    {0x10000001, "Internal Error"},
    {0x10000002, "Null Pointer"},
    {0x10000003, "Handle is not valid"},
    {0x10000004, "Bad Virtual Device Name"},
    {0x10000005, "Bad Device Name"},
    {0x10000006, "Bad ProtocolStack Name"},
    {0x10000007, "Bad Interface Name"},
    {0x10000008, "Bad Port Name"},
    {0x10000009, "Driver Library is not loaded"},
    {0x1000000A, "Error executing Command"},
    {0x1000000B, "Timeout executing Command"},
    {0x1000000C, "Bad Parameter"},
    {0x1000000D, "Command aborted by user!"},
    {0x1000000E, "Buffer is too small!"},
    {0x1000000F, "No communication settings found!"},
    {0x10000010, "Function not supported"},
    {0x10000011, "Parameter already used"},
    {0x10000012, "Bad Virtual Device Handle"},
    {0x10000013, "Bad Device Handle"},
    {0x10000014, "Bad Protocol Stack Handle"},
    {0x10000015, "Bad Interface Handle"},
    {0x10000016, "Bad Port Handle"},
    {0x10000017, "Address Parameters are not correct"},
    {0x10000018, "Variable Info File is not initialized"},
    {0x10000019, "Variable Name not found"},
    {0x10000020, "Bad Controller State"},
    {0x10000021, "Bad File Content"},
    {0x10000022, "The system cannot find the path specified."},
    {0x10000023, "The system cannot find the file specified."},
    {0x10000024, "Access is denied."},
    {0x10000025, "The file cannot be created."},
    {0x10000026, "File Format is not supported!"},
    {0x10000027, "A choice is needed, but there is no display to show the dialog"},

    {0x20000001, "Error opening interface"},
    {0x20000002, "Error closing interface"},
    {0x20000003, "Interface is not open"},
    {0x20000004, "Error opening port"},
    {0x20000005, "Error closing port"},
    {0x20000006, "Port is not open"},
    {0x20000007, "Error resetting port"},
    {0x20000008, "Error configuring port settings"},
    {0x20000009, "Error configuring port mode"},
    {0x2000000A, "Port is already in use"},
    {0x2000000B, "Connection to the device is lost"},
    {0x21000001, "Error writing RS232 Data"},
    {0x21000002, "Error reading RS232 Data"},
    {0x22000001, "Error receiving CAN Frame"},
    {0x22000002, "Error transmitting CAN Frame"},
    {0x23000001, "Error writing USB Data"},
    {0x23000002, "Error reading USB Data"},
    {0x23000003, "Error Rescanning USB Devices"},
    {0x23000004, "Error Reloading USB Devices"},
    {0x25000001, "Error writing EtherCAT Frame"},
    {0x25000002, "Error reading EtherCAT Frame"},
    {0x26000001, "Error writing TwinCAT-ADS Frame"},
    {0x26000002, "Error reading TwinCAT-ADS Frame"},

    {0x31000001, "Tarlo Serial V1 Protocol - Negative Acknowledge received"},
    {0x31000002, "Tarlo Serial V1 Protocol - Bad CRC received"},
    {0x31000003, "Tarlo Serial V1 Protocol - Bad Data received"},
    {0x32000001, "CANopen Protocol - SDO Response Frame not received"},
    {0x32000002, "CANopen Protocol - Requested Can Frame not received"},
    {0x32000003, "CANopen Protocol - Can Frame not received"},
    {0x33000001, "Infoteam Serial Protocol - Bad Acknowledge received"},
    {0x33000002, "Infoteam Serial Protocol - Repeat Acknowledge received"},
    {0x33000003, "Infoteam Serial Protocol - Bad CRC received"},
    {0x33000004, "Infoteam Serial Protocol - Bad Data received"},
    {0x33000005, "Infoteam Serial Protocol - Chunk Size too hihg"},
    {0x34000001, "Tarlo Serial V2 Protocol - Failed Stuffing Data"},
    {0x34000002, "Tarlo Serial V2 Protocol - Failed Destuffing Data"},
    {0x34000003, "Tarlo Serial V2 Protocol - Bad CRC received"},
    {0x34000004, "Tarlo Serial V2 Protocol - Bad Data Size received"},
    {0x34000005, "Tarlo Serial V2 Protocol - Bad Data Size written"},
    {0x34000006, "Tarlo Serial V2 Protocol - Failed Writing Data"},
    {0x34000007, "Tarlo Serial V2 Protocol - Failed Reading Data"},
    {0x35000001, "EtherCAT - Failed sent frame"},
    {0x35000002, "EtherCAT - Failed receive frame"},
    {0x35000003, "EtherCAT - Frame not received"},

    {0x05030000, "Toggle Error"},
    {0x05040000, "SDO Protocol Timeout"},
    {0x05040001, "Command Specifier not valid or unknown"},
    {0x05040002, "Invalid Block Size"},
    {0x05040003, "Invalid Sequence Number"},
    {0x05040004, "Crc Error"},
    {0x05040005, "Out of Memory"},
    {0x06010000, "Access denied"},
    {0x06010001, "Object is WriteOnly"},
    {0x06010002, "Object is ReadOnly"},
    {0x06020000, "Object does not exist"},
    {0x06040041, "Error PDO Mapping"},
    {0x06040042, "Error PDO Length"},
    {0x06040043, "Parameter Error"},
    {0x06040047, "Internal Incompatibility"},
    {0x06060000, "Hardware Error"},
    {0x06070010, "Service Parameter Error"},
    {0x06070012, "Service Parameter is too high"},
    {0x06070013, "Service Parameter is too low"},
    {0x06090011, "SubObject does not exist"},
    {0x06090030, "Value Range Error"},
    {0x06090031, "Value is too high"},
    {0x06090032, "Value is too low"},
    {0x06090036, "Max. Value is less than min. Value"},
    {0x060A0023, "Resource not available: SDO connection"},
    {0x08000000, "General Error"},
    {0x08000020, "Error transfering or storing data"},
    {0x08000021, "Error Local Control"},
    {0x08000022, "Wrong Device State"},
    {0x08000023, "Object dictionary generation failed or no object dictionary present"},
    {0x08000024, "No data available"},
    {0x0A000001, "Network Id is unknown"},
    {0x0A000002, "Node Id is unknown"},

    {0x0F00FFB7, "SubIndex does not exist"},
    {0x0F00FFB8, "Error Address"},
    {0x0F00FFB9, "Wrong CAN Id"},
    {0x0F00FFBA, "Sdo Abort"},
    {0x0F00FFBB, "No more segments"},
    {0x0F00FFBC, "Service Mode is needed for this operation"},
    {0x0F00FFBD, "Error Length"},
    {0x0F00FFBE, "Wrong Password"},
    {0x0F00FFBF, "Illegal Command"},
    {0x0F00FFC0, "Wrong NMT State"},
    {0x0F00FFC2, "Segmented Transfer Required"},
    {0x0F00FFE4, "Wrong Device Control State"},
    {0x0F00FFE5, "Local Control Error"},
    {0x0F00FFE6, "Transfer or Store Error"},
    {0x0F00FFE7, "General Error"},
    {0x0F00FFE8, "Max. less Min."},
    {0x0F00FFE9, "Value too Low"},
    {0x0F00FFEA, "Value too High"},
    {0x0F00FFEB, "Value Range Error"},
    {0x0F00FFEC, "SubIndex Error"},
    {0x0F00FFED, "Service Parameter too Low"},
    {0x0F00FFEE, "Service Parameter too High"},
    {0x0F00FFEF, "Service Parameter Error"},
    {0x0F00FFF0, "Hardware Error"},
    {0x0F00FFF1, "Internal Incomp Error"},
    {0x0F00FFF2, "Parameter Error"},
    {0x0F00FFF3, "PDO Length Error"},
    {0x0F00FFF4, "PDO Number Error"},
    {0x0F00FFF5, "Object does not exist"},
    {0x0F00FFF6, "Object is ReadOnly"},
    {0x0F00FFF7, "Object is WriteOnly"},
    {0x0F00FFF8, "Access Error"},
    {0x0F00FFF9, "Out of Memory"},
    {0x0F00FFFA, "Crc Error"},
    {0x0F00FFFB, "Invalid Sequence Number"},
    {0x0F00FFFC, "Invalid Block Size"},
    {0x0F00FFFD, "Command Specifier Error"},
    {0x0F00FFFE, "Timeout Error"},
    {0x0F00FFFF, "Toggle Error"},

    {0x0F010072,
     "Data History Buffer Overrun: Please reduce sampling rate or/and number of variables"},
    {0x0FFFFFF1, "Communication Aborted"},
    {0x0FFFFFF2, "Communication Buffer Overflow"},
    {0x0FFFFFF9, "Segmented Transfer Error"},
    {0x0FFFFFFA, "Wrong Axis Number"},
    {0x0FFFFFFB, "Wrong Node Id"},
    {0x0FFFFFFC, "Can Port is not valid"},
    {0x0FFFFFFD, "Calling Parameter Error"},
    {0x0FFFFFFE, "General Communication Error"},
    {0x0FFFFFFF, "Communication Timeout"},

    {0x51000001, "Bad Data Size received"},
    {0x51000002, "Homing Error"},
    {0x51000003, "Bad EtherCAT SII Category Type"},
    {0x51000004, "Bad EtherCAT SII String Table"},
    {0x51000005, "Drive is not enabled"},
    {0x51000006, "Drive is in quick stop"},
    {0x51000007, "Movement was halted"},
    {0x51000008, "Homing was stopped"},
    {0x51000009, "Drive is in another operation mode"},
    {0x5100000A, "Fault reaction has not ended"},
    {0x5100000B, "Drive is in fault"},
    {0x5100000C, "Set-point buffer is full"},
    {0x5100000D, "Trajectory ended on a buffer error"},
    {0x5100000E, "Axis stands away from its target"},
};

// GetDeviceErrorText: drive faults, then the PLC faults that the drive rows lack.
const Row k_DeviceRows[] = {
    {0x1000, "Generic Error"},
    {0x2310, "Over Current"},
    {0x3210, "Over Voltage"},
    {0x3220, "Under Voltage"},
    {0x4210, "Over Temperature"},
    {0x5113, "Supply Voltage is too low"},
    {0x5114, "Supply Voltage Output Stage is too low"},
    {0x6100, "Internal Software Error"},
    {0x6320, "Software Parameter Error"},
    {0x7320, "Sensor Position Error"},
    {0x8110, "CAN Overrun (Objects lost)"},
    {0x8111, "CAN Overrun"},
    {0x8120, "CAN Passive Mode"},
    {0x8130, "CAN Lifeguard Error"},
    {0x8150, "CAN Transmit COB-ID Collision"},
    {0x81FD, "CAN Bus Off"},
    {0x81FE, "CAN Rx Queue Overrun"},
    {0x81FF, "CAN Tx Queue Overrun"},
    {0x8210, "CAN PDO Length Error"},
    {0x8611, "Following Error"},
    {0xFF01, "Hall Sensor Error"},
    {0xFF02, "Index Processing Error"},
    {0xFF03, "Encoder Resolution Error"},
    {0xFF04, "Hallsensor not found"},
    {0xFF06, "Negative Limit Switch Error"},
    {0xFF07, "Positive Limit Switch Error"},
    {0xFF08, "Hall Angle Detection Error"},
    {0xFF09, "Software Position Limit Error"},
    {0xFF0A, "Position Sensor Breach"},
    {0xFF0B, "System Overloaded"},
    {0xFF0C, "Interpolated Position Mode Error"},
    {0xFF0D, "Auto Tuning Identification Error"},

    {0x5530, "Hardware Error by accessing nonvolatile memory"},
    {0x6181, "Error occurred at interpreting code"},
    {0x6182, "Error occured at executing native code"},
    {0x6183, "Error occured at starting a timer task"},
    {0x6184, "Error occured at starting interrupt/event task"},
    {0x6185, "Data or program access exception detected"},
    {0x6281, "Stack overflow in application task detected"},
    {0x6310, "Error occured at saving or restoring retain variables"},
    {0x6381, "Failed network bootup! Bad device type detected"},
    {0x6382, "Failed network bootup! Bad vendor-Id detected"},
    {0x6383, "Failed network bootup! Bad product code detected"},
    {0x6384, "Failed network bootup! Bad revision number detected"},
    {0x6385, "Failed network bootup! Bad serial number detected"},
    {0x6386, "Failed network bootup! Bad configuration date or time detected"},
    {0x6387, "Failed network bootup! No heartbeat received"},
    {0x6388, "Failed network bootup! Mandatory Node is not defined as slave"},
    {0x8181, "Error occured at configuring CAN controller"},
    {0x8182, "Configured Node does not answer or is not present"},
    {0x81FC, "CAN Frame Error warning level detected"},
    {0xFF81, "Serial Communication interface buffer overflow"},
};

// Taking the table as an array reference lets the compiler deduce N, so a row added to a table is
// checked without a count to maintain. The lookup comes in as a function pointer because both
// lookups share one signature. highBits is combined with each code before the call: 0 leaves the
// code alone, while 0xABCD0000 turns 0x2310 into 0xABCD2310, for which the text of 0x2310 is still
// expected.
template <size_t N>
void ExpectEveryRow(BOOL (*lookup)(DWORD, std::string*), const Row (&rows)[N], DWORD highBits)
{
    for (const Row& row : rows)
    {
        // Names the failing row in hex, as the lookup saw it with the high bits included. Without
        // this trace a failure would point at the same source line for each row.
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << (row.code | highBits));
        // Declared inside the loop so that each row starts with an empty string. A lookup that
        // returned TRUE without writing anything could otherwise pass on the text of the row
        // before.
        std::string text;
        // Both checks are EXPECT, not ASSERT, so one wrong row does not hide the others and a
        // single run lists all the differences.
        EXPECT_TRUE(lookup(row.code | highBits, &text));
        EXPECT_EQ(text, row.text);
    }
}

// Every code of the range that no row names is unknown.
template <size_t N>
void ExpectNoOtherCodes(BOOL (*lookup)(DWORD, std::string*), const Row (&rows)[N], DWORD first,
                        DWORD last)
{
    // Gathers the codes of the whole table, not just those between first and last, so the same
    // table can be passed for any range. Codes outside the range are never asked for and do no
    // harm.
    std::set<DWORD> named;
    for (const Row& row : rows)
        named.insert(row.code);
    // Both ends are included, and the loop has no condition because last may be 0xFFFFFFFF. A test
    // of code <= last would then hold for each DWORD, and ++code would wrap to 0 and run on
    // without end. first must not exceed last, or the loop would go round through the wrap before
    // it stopped.
    for (DWORD code = first;; ++code)
    {
        // Named codes are skipped here because ExpectEveryRow checks them. Together the two
        // helpers settle each code in the range: it either has its row's text or is unknown.
        if (!named.count(code))
        {
            std::string text;
            // An unknown code is reported in two ways, by a FALSE result and by a text that is
            // filled in all the same. Both are checked, since a caller that ignores the result
            // still shows the text.
            const BOOL found = lookup(code, &text);
            // The message prints the text that came back, so a code that has a text but no row can
            // be identified straight from the test output.
            EXPECT_FALSE(found) << std::hex << "code 0x" << code << " gives \"" << text << "\"";
            EXPECT_EQ(text, "Unknown Error") << std::hex << "code 0x" << code;
        }
        // Tested after the body, so last itself is checked, and before the increment, so code
        // never steps past it.
        if (code == last)
            break;
    }
}
} // namespace

// No bits are added here, because GetErrorText depends on the upper half of the code as well:
// 0x10000001 is "Internal Error" while 0x20000001 is "Error opening interface".
TEST(ErrorTextTable, EveryLibraryAndAbortCodeHasItsText)
{
    ExpectEveryRow(GetErrorText, k_ErrorRows, 0);
}

// Runs the table twice. The first pass uses the plain codes, the second puts 0xABCD in the upper
// half, so 0x8110 is asked for as 0xABCD8110 and must still give "CAN Overrun (Objects lost)".
TEST(ErrorTextTable, EveryDeviceFaultHasItsText)
{
    ExpectEveryRow(GetDeviceErrorText, k_DeviceRows, 0);
    // Only the low 16 bits count.
    ExpectEveryRow(GetDeviceErrorText, k_DeviceRows, 0xABCD0000);
}

// Looks for texts that no row accounts for. Trying all 32-bit codes of GetErrorText would take far
// too long, so only blocks around the rows are searched, while the 16-bit device codes are
// searched completely.
TEST(ErrorTextTable, NoCodeBesideTheRowsHasAText)
{
    // Both bounds belong to the range, as ExpectNoOtherCodes expects.
    struct Range
    {
        DWORD first;
        DWORD last;
    };
    // Each row of k_ErrorRows lies in one of these blocks, so gaps between rows are covered too:
    // 0x1000001A to 0x1000001F, for example, must stay unknown although 0x10000019 and 0x10000020
    // are named. Blocks such as 0x24000000, 0x27000000 and 0x52000000 contain no row and must be
    // unknown throughout. A row added outside these blocks needs a block of its own here, or its
    // neighbours go unchecked. Code 0 is in none of them.
    const Range ranges[] = {
        {0x10000000, 0x100000FF}, {0x20000000, 0x200000FF}, {0x21000000, 0x210000FF},
        {0x22000000, 0x220000FF}, {0x23000000, 0x230000FF}, {0x24000000, 0x240000FF},
        {0x25000000, 0x250000FF}, {0x26000000, 0x260000FF}, {0x27000000, 0x270000FF},
        {0x31000000, 0x310000FF}, {0x32000000, 0x320000FF}, {0x33000000, 0x330000FF},
        {0x34000000, 0x340000FF}, {0x35000000, 0x350000FF}, {0x36000000, 0x360000FF},
        {0x05030000, 0x050300FF}, {0x05040000, 0x050400FF}, {0x06010000, 0x060100FF},
        {0x06020000, 0x060200FF}, {0x06040000, 0x060400FF}, {0x06060000, 0x060600FF},
        {0x06070000, 0x060700FF}, {0x06090000, 0x060900FF}, {0x060A0000, 0x060A00FF},
        {0x08000000, 0x080000FF},
        {0x0A000000, 0x0A0000FF}, {0x0F00FF00, 0x0F010100}, {0x0FFFFF00, 0x0FFFFFFF},
        {0x50000000, 0x500000FF}, {0x51000000, 0x510000FF}, {0x52000000, 0x520000FF},
        {0xFFFFFF00, 0xFFFFFFFF},
    };
    // The full table goes in with each range, so a block can hold many rows, a few or none without
    // any change here.
    for (const Range& range : ranges)
        ExpectNoOtherCodes(GetErrorText, k_ErrorRows, range.first, range.last);
    // Covers all 65536 values of the low half, including 0, which must be unknown to this lookup.
    // Higher codes need no search of their own, as the upper 16 bits are not meant to affect the
    // result.
    ExpectNoOtherCodes(GetDeviceErrorText, k_DeviceRows, 0, 0xFFFF);
}

}  // namespace
}  // namespace ErrorTextTableTestLocal
