// The drive and PLC management exports, the PLC command exports and the searches, as a host
// sees them: "PLC 2" on the simulated ZUNA2 P over "TARLO SERIAL V2" (a pseudo-terminal), and
// "DRIVE 2" on the simulated ZUNA2 over "CANopen".

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DriveWorld.h"

namespace
{
using apitest::AccessesIn;
using apitest::ApiTest;
using apitest::Bytes;
using apitest::BytesOf;
using apitest::DriveApiTest;
using apitest::kDriveNode;
using apitest::kClosedHandle;
using apitest::kHandleNotValid;
using apitest::kUntouched;
using apitest::PlcApiTest;
using apitest::Rd;
using apitest::SNodeAccess;
using apitest::Wr;

constexpr DWORD kBadDeviceName = 0x10000005;

// The code is preset to kUntouched, so the 0 after a successful read proves that the export wrote
// it. Two exports that do the same job are then compared on a closed handle, where they share the
// error code but differ in what they do to the output byte.
TEST_F(DriveApiTest, TheNodeIdOfAHandleIsReadBackAndAClosedHandleReadsAsTheExportSays)
{
    BYTE nodeId = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_GetDriveSettings(hDrive, &nodeId, &code)) << std::hex << code;
    EXPECT_EQ(nodeId, kDriveNode);
    EXPECT_EQ(code, 0u);

    // The drive's read gives 0 for nothing read, the PLC's leaves its output as it was.
    nodeId = 0x5A;
    // The preset 0x5A separates the two outcomes: here it must turn into 0, while the PLC export
    // below must leave it standing. A host can therefore not tell a failed read by the node id and
    // has to look at the result.
    EXPECT_FALSE(VCM_GetDriveSettings(kClosedHandle, &nodeId, &code));
    EXPECT_EQ(nodeId, 0);
    EXPECT_EQ(code, kHandleNotValid);
    nodeId = 0x5A;
    code = kUntouched;
    EXPECT_FALSE(VCM_GetPlcSettings(kClosedHandle, &nodeId, &code));
    EXPECT_EQ(nodeId, 0x5A);
    EXPECT_EQ(code, kHandleNotValid);
    code = kUntouched;
    EXPECT_FALSE(VCM_SetDriveSettings(kClosedHandle, 3, &code));
    EXPECT_EQ(code, kHandleNotValid);
}

TEST_F(DriveApiTest, NullNamesAndOutputsAreRefusedWithNothingSent)
{
    // Each row wraps one export as a call that takes just the place for the error code. Exports
    // that return a handle are turned into a BOOL by comparing it with null, so the loop can
    // expect FALSE from every row.
    const struct
    {
        const char* name;
        std::function<BOOL(DWORD*)> call;
    } rows[] = {
        {"OpenDrive", [&](DWORD* c) { return VCM_OpenDrive(nullptr, hCan, c) != nullptr; }},
        {"OpenPlc", [&](DWORD* c) { return VCM_OpenPlc(nullptr, hCan, c) != nullptr; }},
        {"GetDriveHandle", [&](DWORD* c) {
             // The output handle is a real one here, so the missing device name alone accounts for
             // the refusal. The next row turns this round: the name is given and the output is
             // missing.
             HANDLE h = nullptr;
             return VCM_GetDriveHandle(nullptr, nullptr, kDriveNode, &h, c);
         }},
        {"GetPlcHandle no output", [&](DWORD* c) { return VCM_GetPlcHandle(nullptr, "ZUNA2 P", 1, nullptr, c); }},
        {"GetDriveSettings", [&](DWORD* c) { return VCM_GetDriveSettings(hDrive, nullptr, c); }},
        {"GetPlcSettings", [&](DWORD* c) { return VCM_GetPlcSettings(hDrive, nullptr, c); }},
        {"GetDeviceName", [&](DWORD* c) { return VCM_GetDeviceName(hDrive, nullptr, 16, c); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        DWORD code = kUntouched;
        EXPECT_FALSE(row.call(&code));
        EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    }
    // One look after the loop covers all the rows together. A frame sent by any of them fails the
    // test here, outside the trace that names the row.
    EXPECT_TRUE(TakeSentFrames().empty());
}

TEST_F(DriveApiTest, HandlesAndNamesOfAnOpenDrive)
{
    HANDLE found = nullptr;
    DWORD code = kUntouched;
    // The first argument is not read.
    ASSERT_TRUE(VCM_GetDriveHandle(reinterpret_cast<const char*>(1), "ZUNA2", kDriveNode, &found, &code))
        << std::hex << code;
    // The lookup gives back the very handle the open gave, not a second one for the same drive.
    // The two lookups after it fail on a node nobody opened and on asking for a drive as a PLC, so
    // both name and node have to match.
    EXPECT_EQ(found, hDrive);
    EXPECT_FALSE(VCM_GetDriveHandle(nullptr, "ZUNA2", kDriveNode + 1, &found, &code));
    EXPECT_FALSE(VCM_GetPlcHandle(nullptr, "ZUNA2", kDriveNode, &found, &code)) << "not a PLC";

    // Six bytes are the exact need of "ZUNA2": five letters and the terminating zero. The next
    // buffer, one byte shorter, has room for the letters but not for the zero; it is refused
    // whole, without a cut-off name being written.
    char name[6];
    ASSERT_TRUE(VCM_GetDeviceName(hDrive, name, sizeof name, &code)) << std::hex << code;
    EXPECT_STREQ(name, "ZUNA2");
    char shortName[5] = "xxxx";
    EXPECT_FALSE(VCM_GetDeviceName(hDrive, shortName, sizeof shortName, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
    EXPECT_STREQ(shortName, "xxxx");

    // The drive knows only "ZUNA2"; the failed open leaves everything in place.
    EXPECT_EQ(VCM_OpenDrive("ZUNA2 P", hCan, &code), nullptr);
    EXPECT_NE(code, 0u);
    // The drive opened before must still answer after the refused open, which shows that the
    // failure did not take the existing device or its communication down.
    EXPECT_TRUE(VCM_GetDeviceName(hDrive, name, sizeof name, &code));

    // Name selections, each with a list of its own.
    BOOL end = FALSE;
    // TRUE asks for the first entry of the list and FALSE for the one after it. With a single
    // drive name the end flag is already set by the first call, so a further step has nothing to
    // give.
    ASSERT_TRUE(VCM_GetDriveDeviceNameSelection(TRUE, name, sizeof name, &end, &code));
    EXPECT_STREQ(name, "ZUNA2");
    EXPECT_TRUE(end);
    char plcName[16];
    ASSERT_TRUE(VCM_GetPlcDeviceNameSelection(TRUE, plcName, sizeof plcName, &end, &code));
    EXPECT_STREQ(plcName, "ZUNA2 P");
    // The PLC selection was started in between. The drive's selection still stands at its own end
    // and is refused, so starting the one list does not rewind the other.
    EXPECT_FALSE(VCM_GetDriveDeviceNameSelection(FALSE, name, sizeof name, &end, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
}

TEST_F(DriveApiTest, ClosingLooksTheCommunicationUpFirstAndCloseAllTakesThePlcsToo)
{
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_CloseDrive(kClosedHandle, &code));
    EXPECT_EQ(code, kHandleNotValid) << "the lookup's code";

    // The PLC is opened on the same communication as the drive of the fixture, so that the call
    // that closes all drives meets one device of each kind.
    const HANDLE hPlc = VCM_OpenPlc("ZUNA2 P", hCan, &code);
    ASSERT_NE(hPlc, nullptr) << std::hex << code;
    code = kUntouched;
    ASSERT_TRUE(VCM_CloseAllDrives(&code));
    // This export reports success by its result alone and does not write the code, unlike
    // VCM_CloseDrive below, which sets it to 0. A host that reads the code after it would see
    // whatever stood there before.
    EXPECT_EQ(code, kUntouched);
    // The failed close is the proof that the PLC went with the drives: its handle is no longer
    // known.
    EXPECT_FALSE(VCM_ClosePlc(hPlc, &code));

    // The last one closed took the model: the next open makes a fresh one.
    hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
    ASSERT_NE(hDrive, nullptr) << std::hex << code;
    code = kUntouched;
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    WORD motorType = 0;
    code = kUntouched;
    // With no device left, a device command fails without setting a code at all, whereas the
    // management calls report kHandleNotValid for a closed handle. Only the result tells the
    // failure here, and so the code must be preset for the check to mean anything.
    EXPECT_FALSE(VCM_GetMotorType(hDrive, &motorType, &code));
    EXPECT_EQ(code, kUntouched) << "no model is left for a device command";
}

// A plain TEST without a fixture: the texts are looked up with no communication or device open.
TEST(ErrorInfoTest, EveryCodeHasItsTextWhereItFits)
{
    char text[64];
    ASSERT_TRUE(VCM_GetErrorInfo(0x8110, text, sizeof text));
    EXPECT_STREQ(text, "CAN Overrun (Objects lost)");
    ASSERT_TRUE(VCM_GetErrorInfo(0x51000002, text, sizeof text));
    EXPECT_STREQ(text, "Homing Error");
    // An unknown code returns FALSE and still fills the buffer, so the caller gets a text to show.
    // That differs from a buffer that is too small, which returns FALSE and is left as it was.
    EXPECT_FALSE(VCM_GetErrorInfo(0x7FFFFFFE, text, sizeof text));
    EXPECT_STREQ(text, "Unknown Error");
    // "Homing Error" has 12 characters, so this buffer would take the letters but not the
    // terminating zero.
    char small[12] = "untouched";
    EXPECT_FALSE(VCM_GetErrorInfo(0x51000002, small, sizeof small)) << "\"Homing Error\" needs 13 bytes";
    EXPECT_STREQ(small, "untouched");
    EXPECT_FALSE(VCM_GetErrorInfo(0x51000002, nullptr, 64));
}

// A drive is registered over "CANopen" only; a PLC over "TARLO SERIAL V2" too.
TEST_F(PlcApiTest, ADriveDoesNotOpenOnTheSerialStack)
{
    // The requests are compared with a count taken at the start, so those made while the fixture
    // was set up do not matter. The tests of refused calls below use the same pattern.
    const size_t before = LineRequests();
    DWORD code = kUntouched;
    EXPECT_EQ(VCM_OpenDrive("ZUNA2", hSerial, &code), nullptr);
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PROTOCOL_STACK_HANDLE);
    EXPECT_EQ(LineRequests(), before) << "nothing is sent";
}

// ---- PLC commands

TEST_F(PlcApiTest, ANullTextIsRefusedBeforeAnythingReachesTheController)
{
    const size_t before = LineRequests();
    BYTE data[4] = {};
    // The count keeps this preset when the text is null. Refusals that come later, such as an
    // unknown variable name in VariablesByName, set it to 0 instead, so the null check comes
    // before the outputs are cleared.
    DWORD count = 0x5A5A;
    const struct
    {
        const char* name;
        std::function<BOOL(DWORD*)> call;
    } rows[] = {
        {"InitVariableTable", [&](DWORD* c) { return VCM_InitVariableTable(hPlc, nullptr, c); }},
        {"SetVariable", [&](DWORD* c) { return VCM_SetVariable(hPlc, nullptr, data, 4, &count, c); }},
        {"GetVariable", [&](DWORD* c) { return VCM_GetVariable(hPlc, nullptr, data, 4, &count, c); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        DWORD code = kUntouched;
        EXPECT_FALSE(row.call(&code));
        EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    }
    EXPECT_EQ(count, 0x5A5Au);
    EXPECT_EQ(LineRequests(), before);
}

TEST_F(PlcApiTest, ObjectsVersionsAndStoreReachTheController)
{
    BYTE data[4] = {};
    DWORD read = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_GetObject(hPlc, 0x1000, 0, data, sizeof data, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 4u);
    DWORD deviceType = 0;
    std::memcpy(&deviceType, data, 4);
    // The expected value is read straight from the simulated dictionary. The fallback of
    // 0xFFFFFFFF differs from the 0 that deviceType starts with, so a missing object cannot pass
    // as a match.
    EXPECT_EQ(deviceType, controller.Objects().GetUnsigned(0x1000, 0).value_or(0xFFFFFFFF));
    // More asked than the object holds: only what came is copied, the rest stays the host's.
    Bytes serial(12, 0x5A);
    ASSERT_TRUE(VCM_GetObject(hPlc, 0x200B, 0, serial.data(), 12, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 8u);
    // The eight bytes are the number 0x0123456789ABCDEF with its lowest byte first, followed by
    // four bytes of the preset.
    EXPECT_EQ(serial, (Bytes{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0x5A, 0x5A, 0x5A, 0x5A}));

    WORD versions[4] = {};
    ASSERT_TRUE(VCM_GetVersion(hPlc, &versions[0], &versions[1], &versions[2], &versions[3], &code))
        << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(versions[1], controller.Objects().GetUnsigned(0x2003, 1).value_or(0xFFFF));

    // Emptying the journal here makes its last entry belong to VCM_Store and not to one of the
    // reads above.
    controller.Objects().ClearJournal();
    ASSERT_TRUE(VCM_Store(hPlc, &code)) << std::hex << code;
    const auto journal = controller.Objects().Journal();
    // This has to be an ASSERT: back() on an empty journal would be undefined behaviour.
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().index, 0x1010);

    // A closed handle fails in the layer and fills the outputs with the initial values.
    std::memset(versions, 0x5A, sizeof versions);
    EXPECT_FALSE(VCM_GetVersion(kClosedHandle, &versions[0], &versions[1], &versions[2], &versions[3], &code));
    EXPECT_EQ(code, kHandleNotValid);
    EXPECT_EQ(versions[0], 0);
    EXPECT_EQ(versions[3], 0);
}

// The same over "TARLO SERIAL V2", whose controller refuses the segmented write at its start.
TEST_F(PlcApiTest, AWriteOfACountFarBeyondTheObjectIsRefusedAtItsStartAndCopiesNothing)
{
    // The lambda hands the helper the object's present value straight from the simulated
    // dictionary, without a read over the line.
    apitest::ExpectWritesFarBeyondRefused(hPlc, 0x2005, [&] { return controller.Objects().GetUnsigned(0x2005, 0); });
}

// The PLC command exports on the controller, row by row in one session: what the host gives,
// what reached the controller's dictionary (reads with the bytes it answered) and what the host
// got back. A row's outputs start as 0x5A so that a byte the export should not touch shows.
class PlcCommandExportsTest : public PlcApiTest
{
protected:
    // The address of "Speed" on the controller. SetUp adds the variable under this constant but
    // repeats the number as text in the XML, so a change here needs the same change there;
    // otherwise the library would select a variable the controller does not have.
    static constexpr UINT64 kSpeed = 0x0000000100002010;

    void SetUp() override
    {
        PlcApiTest::SetUp();
        // A writable array and not a pointer to a literal, because mkdtemp replaces the six X in
        // place. Each test gets a directory of its own in this way.
        char pattern[] = "/tmp/zuna-api-project-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        project = pattern;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test asks the library to load it.
        std::ofstream(project / "Main.VariableInfo.xml")
            << "<?xml version=\"1.0\"?>\n<Variables>\n"
               "<Variable Name=\"Speed\" Type=\"DINT\" SelectionAddress=\"0x0000000100002010\"/>\n"
               "</Variables>\n";
        // Four bytes, the width of the DINT the XML declares. The rows about counts that are too
        // small or too large all rest on this width.
        controller.Plc().AddVariable(kSpeed, {0x34, 0x12, 0x00, 0x00});
    }
    void TearDown() override
    {
        std::filesystem::remove_all(project);
        PlcApiTest::TearDown();
    }

    struct SRow
    {
        const char* name;
        std::function<BOOL(DWORD*)> call;
        // Checked apart from the code, since a call can fail with code 0: InitVariableTable with
        // an empty path does.
        BOOL result;
        DWORD code;
        // The full list in its order, not a selection. An empty list therefore states that the
        // call never reached the dictionary, which is how the rows show that a refusal came before
        // sending.
        std::vector<SNodeAccess> accesses;
        // Looks at the outputs and the controller after the call. It may be null when the row has
        // nothing more to check.
        std::function<void()> check;
    };
    // The rows run in order on one session and build on each other: the controller, the variable
    // table and the fixture's output members keep what earlier rows left. Moving or removing a row
    // can change what later ones must expect.
    void Run(const std::vector<SRow>& rows)
    {
        for (const SRow& row : rows)
        {
            SCOPED_TRACE(row.name);
            // Cleared for each row, so that the accesses compared below are those of this call
            // alone.
            controller.Objects().ClearJournal();
            DWORD code = kUntouched;
            EXPECT_EQ(row.call(&code), row.result);
            EXPECT_EQ(code, row.code) << std::hex << code;
            EXPECT_EQ(AccessesIn(controller.Objects().Journal(), true), row.accesses);
            // Calling an empty std::function would throw, so rows that give nullptr are skipped
            // here.
            if (row.check)
                row.check();
        }
    }

    // A write whose count says nearly 4 GiB, from a buffer of a few bytes: it must not read
    // beyond them, nor hold more than its element in memory.
    static BOOL InBoundedMemory(const std::function<BOOL()>& write)
    {
        const long peakBefore = apitest::PeakResidentKib();
        const BOOL result = write();
        // The limit is 256 MiB. The callers say 0xFFFFFFF0 bytes, 16 short of 4 GiB, so a copy of
        // the size said would go far beyond it, while ordinary growth stays well below.
        EXPECT_LT(apitest::PeakResidentKib() - peakBefore, 256 * 1024) << "KiB more at the peak";
        return result;
    }

    std::filesystem::path project;
    WORD word = 0x5A5A;
    // 0x5A is neither TRUE nor FALSE, so either answer shows that the export wrote the flag.
    BOOL running = 0x5A;
    BOOL available = 0x5A;
    BYTE bit = 0x5A;
    DWORD count = 0x5A5A;
    // Twice the four bytes that the reads bring, so the second half shows whether anything was
    // written beyond them. The parentheses matter: braces would make a vector of the two bytes 8
    // and 0x5A.
    Bytes data = Bytes(8, 0x5A);
};

// The controller's own abort code, which the export passes on to the host as it came. The row that
// expects it still shows the write in the journal.
constexpr DWORD kNoProgramAbort = 0x08000022;
// Given when no table was set up for the PLC. The next code needs a table that lacks the name,
// which is also the state an empty path leaves behind. Both come with nothing sent.
constexpr DWORD kNoVariableTable = 0x10000018;
constexpr DWORD kVariableNotFound = 0x10000019;

TEST_F(PlcCommandExportsTest, BootupBehaviourAndProgramControl)
{
    // What a start, stop or clear leaves in the journal: the command as four bytes to 0x1F51/1,
    // then a read of 0x1001. That read belongs to the wait after the command; it answers 0, and
    // the wait ends after this one read.
    const auto started = [](BYTE command) {
        return std::vector<SNodeAccess>{Wr(0x1F51, 1, {command, 0, 0, 0}), SNodeAccess{false, 0x1001, 0, {0}}};
    };
    // The status comes from the same entry the commands are written to, but it reads as a single
    // state byte. The rows below pair 0x00 with a stopped program, 0x01 with a running one and
    // 0x03 with none available.
    const auto status = [&](BYTE state) { return std::vector<SNodeAccess>{SNodeAccess{false, 0x1F51, 1, {state}}}; };
    const auto statusIs = [&](BOOL isRunning, BOOL isAvailable) {
        // The expected values are captured by copy because this inner lambda runs later, from Run,
        // when the parameters of the outer one are gone.
        return [&, isRunning, isAvailable] {
            EXPECT_EQ(running, isRunning);
            EXPECT_EQ(available, isAvailable);
            // Both flags go back to the preset, so the next status row cannot pass on the values
            // this one read.
            running = available = 0x5A;
        };
    };
    // The order carries the state. The status rows read what the command before them set, and the
    // clearing must come after the three successful starts, because it takes the program that the
    // last start then misses. The bootup value 0x0102 travels as 02 01 00 00 and comes back as the
    // two bytes 02 01.
    Run({
        {"SetBootupBehavior", [&](DWORD* c) { return VCM_SetBootupBehavior(hPlc, 0x0102, c); }, TRUE, 0,
         {Wr(0x2F51, 0, {0x02, 0x01, 0, 0})}, nullptr},
        {"GetBootupBehavior", [&](DWORD* c) { return VCM_GetBootupBehavior(hPlc, &word, c); }, TRUE, 0,
         {SNodeAccess{false, 0x2F51, 0, {0x02, 0x01}}}, [&] { EXPECT_EQ(word, 0x0102); }},
        {"StopPlc", [&](DWORD* c) { return VCM_StopPlc(hPlc, c); }, TRUE, 0, started(0x00), nullptr},
        {"GetPlcStatus stopped", [&](DWORD* c) { return VCM_GetPlcStatus(hPlc, &running, &available, c); }, TRUE,
         0, status(0x00), statusIs(FALSE, TRUE)},
        {"ColdstartPlc", [&](DWORD* c) { return VCM_ColdstartPlc(hPlc, c); }, TRUE, 0, started(0x81), nullptr},
        {"GetPlcStatus running", [&](DWORD* c) { return VCM_GetPlcStatus(hPlc, &running, &available, c); }, TRUE,
         0, status(0x01), statusIs(TRUE, TRUE)},
        {"WarmstartPlc", [&](DWORD* c) { return VCM_WarmstartPlc(hPlc, c); }, TRUE, 0, started(0x82), nullptr},
        {"HotstartPlc", [&](DWORD* c) { return VCM_HotstartPlc(hPlc, c); }, TRUE, 0, started(0x83), nullptr},
        {"ClearPlcProgram", [&](DWORD* c) { return VCM_ClearPlcProgram(hPlc, c); }, TRUE, 0, started(0x03), nullptr},
        {"GetPlcStatus cleared", [&](DWORD* c) { return VCM_GetPlcStatus(hPlc, &running, &available, c); }, TRUE,
         0, status(0x03), statusIs(FALSE, FALSE)},
        // The controller refuses to start without a program; the wait does not begin.
        {"ColdstartPlc without a program", [&](DWORD* c) { return VCM_ColdstartPlc(hPlc, c); }, FALSE,
         kNoProgramAbort, {Wr(0x1F51, 1, {0x81, 0, 0, 0})}, nullptr},
        {"GetPlcStatus closed handle",
         [&](DWORD* c) { return VCM_GetPlcStatus(kClosedHandle, &running, &available, c); }, FALSE,
         kHandleNotValid, {}, statusIs(FALSE, FALSE)},
    });
}

TEST_F(PlcCommandExportsTest, VariablesByName)
{
    // Kept in a named string because the rows call c_str() on it later; a pointer into the
    // temporary from string() would be dangling by then.
    const std::string path = project.string();
    // Each access by name takes two steps: the address goes to 0x2F71/1 as eight bytes, here 10 20
    // 00 00 01 00 00 00, and then the value is written to or read from 0x2F71/2.
    const SNodeAccess selectSpeed = Wr(0x2F71, 1, BytesOf<UINT64>(kSpeed));
    const Bytes value = {0x78, 0x56, 0x34, 0x12};
    constexpr DWORD kBig = 4096;
    const Bytes big(kBig, 0x77);
    // The first row must stay ahead of InitVariableTable to meet a PLC without a table, and the
    // empty path must stay near the end because it discards the table the other rows need. The
    // value set by the third row is the one the reads expect.
    Run({
        {"GetVariable without a table", [&](DWORD* c) { return VCM_GetVariable(hPlc, "Speed", data.data(), 8, &count, c); },
         FALSE, kNoVariableTable, {}, [&] { EXPECT_EQ(count, 0u); }},
        {"InitVariableTable", [&](DWORD* c) { return VCM_InitVariableTable(hPlc, path.c_str(), c); }, TRUE, 0, {},
         nullptr},
        {"SetVariable", [&](DWORD* c) { return VCM_SetVariable(hPlc, "Speed", value.data(), 4, &count, c); }, TRUE,
         0, {selectSpeed, Wr(0x2F71, 2, value)}, [&] {
             EXPECT_EQ(count, 4u);
             EXPECT_EQ(controller.Plc().Variable(kSpeed), value);
         }},
        // Asked for more than the variable holds: only what came is copied and counted.
        {"GetVariable", [&](DWORD* c) { return VCM_GetVariable(hPlc, "Speed", data.data(), 8, &count, c); }, TRUE, 0,
         {selectSpeed, SNodeAccess{false, 0x2F71, 2, value}}, [&] {
             EXPECT_EQ(count, 4u);
             EXPECT_EQ(data, (Bytes{0x78, 0x56, 0x34, 0x12, 0x5A, 0x5A, 0x5A, 0x5A}));
         }},
        // Said into nearly 4 GiB: what the library holds follows the variable, not the size said.
        {"GetVariable said into 4 GiB",
         [&](DWORD* c) {
             const long peakBefore = apitest::PeakResidentKib();
             // The buffer really holds 8 bytes, so this call relies on the library copying the 4
             // bytes that came and not the size it was told.
             const BOOL result = VCM_GetVariable(hPlc, "Speed", data.data(), 0xFFFFFFF0, &count, c);
             EXPECT_LT(apitest::PeakResidentKib() - peakBefore, 256 * 1024) << "KiB more at the peak";
             return result;
         },
         TRUE, 0, {selectSpeed, SNodeAccess{false, 0x2F71, 2, value}}, [&] {
             EXPECT_EQ(count, 4u);
             EXPECT_EQ(data, (Bytes{0x78, 0x56, 0x34, 0x12, 0x5A, 0x5A, 0x5A, 0x5A}));
         }},
        {"GetVariable unknown name", [&](DWORD* c) { return VCM_GetVariable(hPlc, "Ramp", data.data(), 8, &count, c); },
         FALSE, kVariableNotFound, {}, [&] { EXPECT_EQ(count, 0u); }},
        // More bytes than the DINT holds: refused before anything is sent, whatever the host's
        // buffer holds and the count says, and the library copies no more than the DINT's 4.
        {"SetVariable of 4 KiB", [&](DWORD* c) { return VCM_SetVariable(hPlc, "Speed", big.data(), kBig, &count, c); },
         FALSE, ZUNAPCMD_ERROR_BAD_PARAMETER, {}, [&] { EXPECT_EQ(controller.Plc().Variable(kSpeed), value); }},
        {"SetVariable said from 4 GiB",
         [&](DWORD* c) {
             // The value has 4 bytes behind it. Reading as many as the count says would run off
             // its end, so the refusal has to come from comparing the count with the DINT's width.
             return InBoundedMemory(
                 [&] { return VCM_SetVariable(hPlc, "Speed", value.data(), 0xFFFFFFF0, &count, c); });
         },
         FALSE, ZUNAPCMD_ERROR_BAD_PARAMETER, {}, [&] { EXPECT_EQ(count, 0u); }},
        {"SetVariable of 5 bytes", [&](DWORD* c) { return VCM_SetVariable(hPlc, "Speed", big.data(), 5, &count, c); },
         FALSE, ZUNAPCMD_ERROR_BAD_PARAMETER, {}, nullptr},
        {"SetVariable unknown name said from 4 GiB",
         [&](DWORD* c) {
             // The count is as wrong as in the row above, yet the code is that of the missing
             // name: the name is looked up before the size is judged.
             return InBoundedMemory(
                 [&] { return VCM_SetVariable(hPlc, "Ramp", value.data(), 0xFFFFFFF0, &count, c); });
         },
         FALSE, kVariableNotFound, {}, [&] { EXPECT_EQ(count, 0u); }},
        // An empty path goes as its terminating zero alone: the table is made anew and finds
        // nothing to load.
        {"InitVariableTable empty path", [&](DWORD* c) { return VCM_InitVariableTable(hPlc, "", c); }, FALSE, 0, {},
         nullptr},
        {"GetVariable after the empty path",
         [&](DWORD* c) { return VCM_GetVariable(hPlc, "Speed", data.data(), 8, &count, c); }, FALSE,
         kVariableNotFound, {}, nullptr},
    });
}

TEST_F(PlcCommandExportsTest, ProcessValuesBitsAndImages)
{
    // The presets for the reads and for the bit rows. 0x44332211 arrives as 11 22 33 44, lowest
    // byte first. 0x0200 has just bit 9 set, the one asked for below. 0x81 has bits 0 and 7 set,
    // so setting bit 2 gives 0x85 and shows that the neighbours are kept.
    controller.Objects().SetUnsigned(0xA680, 1, 0x44332211);
    controller.Objects().SetUnsigned(0xA580, 1, 0x0200);
    controller.Objects().SetUnsigned(0xA040, 3, 0x81);
    Bytes input(224);
    Bytes output(224);
    for (size_t i = 0; i < 224; ++i)
    {
        // The input rises from 0 and the output falls from 0xFF, so the two differ at every
        // position (2 * i is never 255). A shifted image or a mix-up of the two directions would
        // show.
        input[i] = static_cast<BYTE>(i);
        output[i] = static_cast<BYTE>(0xFF - i);
    }
    controller.Plc().SetOutputImage(output);
    Bytes image(224, 0x5A);
    // The size of a whole image as four bytes, E0 00 00 00. It is written to 0x2F70/1 before the
    // input image and to 0x2F70/2 before the output image; the bytes themselves then pass through
    // 0x2F70/3 in both directions.
    const Bytes fullImage = BytesOf<DWORD>(224);
    const Bytes four = {0x11, 0x22, 0x33, 0x44};
    // The type picks the object and the element its subindex: input type 3, element 2 goes to
    // 0xA100/2, and output type 5, element 1 comes from 0xA680/1. Setting a bit reads the element,
    // changes it and writes it back. Bit 8 of the 8-bit element is refused after that read, which
    // finds the 0x85 of the row before, so those two rows must keep their order.
    Run({
        {"SetProcessInput", [&](DWORD* c) { return VCM_SetProcessInput(hPlc, 3, 2, "\x34\x12", 2, &count, c); },
         TRUE, 0, {Wr(0xA100, 2, {0x34, 0x12, 0, 0})}, [&] { EXPECT_EQ(count, 2u); }},
        // Asked for 8 bytes of a 32-bit output.
        {"GetProcessOutput", [&](DWORD* c) { return VCM_GetProcessOutput(hPlc, 5, 1, data.data(), 8, &count, c); },
         TRUE, 0, {SNodeAccess{false, 0xA680, 1, {0x11, 0x22, 0x33, 0x44}}}, [&] {
             EXPECT_EQ(count, 4u);
             EXPECT_EQ(data, (Bytes{0x11, 0x22, 0x33, 0x44, 0x5A, 0x5A, 0x5A, 0x5A}));
         }},
        // Said into nearly 4 GiB: what the library holds follows the element, not the size said.
        {"GetProcessOutput said into 4 GiB",
         [&](DWORD* c) {
             const long peakBefore = apitest::PeakResidentKib();
             const BOOL result = VCM_GetProcessOutput(hPlc, 5, 1, data.data(), 0xFFFFFFF0, &count, c);
             EXPECT_LT(apitest::PeakResidentKib() - peakBefore, 256 * 1024) << "KiB more at the peak";
             return result;
         },
         TRUE, 0, {SNodeAccess{false, 0xA680, 1, {0x11, 0x22, 0x33, 0x44}}}, [&] {
             EXPECT_EQ(count, 4u);
             EXPECT_EQ(data, (Bytes{0x11, 0x22, 0x33, 0x44, 0x5A, 0x5A, 0x5A, 0x5A}));
         }},
        {"GetProcessOutput element 0", [&](DWORD* c) { return VCM_GetProcessOutput(hPlc, 5, 0, data.data(), 4, &count, c); },
         FALSE, ZUNAPCMD_ERROR_BAD_PARAMETER, {}, [&] { EXPECT_EQ(count, 0u); }},
        // More bytes than the element's type holds: refused before anything is sent, and no more
        // than its width is copied, whatever the count says.
        {"SetProcessInput of 3 bytes to a UInt16",
         [&](DWORD* c) { return VCM_SetProcessInput(hPlc, 3, 2, "\x34\x12\x00", 3, &count, c); }, FALSE,
         ZUNAPCMD_ERROR_BAD_PARAMETER, {}, [&] { EXPECT_EQ(count, 0u); }},
        {"SetProcessInput of an Int32 said from 4 GiB",
         [&](DWORD* c) {
             // Four real bytes stand behind the count, exactly the width of the element, so
             // copying more than that width would read beyond the buffer.
             return InBoundedMemory(
                 [&] { return VCM_SetProcessInput(hPlc, 4, 1, four.data(), 0xFFFFFFF0, &count, c); });
         },
         FALSE, ZUNAPCMD_ERROR_BAD_PARAMETER, {}, [&] { EXPECT_EQ(count, 0u); }},
        {"SetProcessInput of type 8 said from 4 GiB",
         [&](DWORD* c) {
             return InBoundedMemory(
                 [&] { return VCM_SetProcessInput(hPlc, 8, 1, four.data(), 0xFFFFFFF0, &count, c); });
         },
         FALSE, ZUNAPCMD_ERROR_BAD_PARAMETER, {}, [&] { EXPECT_EQ(count, 0u); }},
        {"SetProcessInputBit", [&](DWORD* c) { return VCM_SetProcessInputBit(hPlc, 1, 3, 2, 1, c); }, TRUE, 0,
         {SNodeAccess{false, 0xA040, 3, {0x81}}, Wr(0xA040, 3, {0x85, 0, 0, 0})}, nullptr},
        {"SetProcessInputBit beyond the width", [&](DWORD* c) { return VCM_SetProcessInputBit(hPlc, 1, 3, 8, 1, c); },
         FALSE, ZUNAPCMD_ERROR_BAD_PARAMETER, {SNodeAccess{false, 0xA040, 3, {0x85}}}, nullptr},
        {"GetProcessOutputBit", [&](DWORD* c) { return VCM_GetProcessOutputBit(hPlc, 3, 1, 9, &bit, c); }, TRUE, 0,
         {SNodeAccess{false, 0xA580, 1, {0x00, 0x02}}}, [&] { EXPECT_EQ(bit, 1); }},
        // The images move whole, from their first byte.
        {"SetProcessInputImage", [&](DWORD* c) { return VCM_SetProcessInputImage(hPlc, input.data(), c); }, TRUE, 0,
         {Wr(0x2F70, 1, fullImage), Wr(0x2F70, 3, input)}, [&] { EXPECT_EQ(controller.Plc().InputImage(), input); }},
        {"GetProcessOutputImage", [&](DWORD* c) { return VCM_GetProcessOutputImage(hPlc, image.data(), c); }, TRUE,
         0, {Wr(0x2F70, 2, fullImage), SNodeAccess{false, 0x2F70, 3, output}}, [&] { EXPECT_EQ(image, output); }},
        {"GetProcessOutputImage closed handle",
         [&](DWORD* c) { return VCM_GetProcessOutputImage(kClosedHandle, image.data(), c); }, FALSE,
         kHandleNotValid, {}, nullptr},
    });
}

// ---- Searches (the search finds nothing yet)

TEST_F(ApiTest, ASearchThatFindsNothingLeavesEveryBufferAsItWas)
{
    // Nothing on the bus answers: the searches run unseen (no display) and find nothing.
    apitest::Bus().Reset();
    // The adapter is there, but no node is put on its bus. The searches have something to search
    // on and end because nothing answers.
    apitest::Bus().AddAdapter("USB-to-CAN compact", 1);
    // The buffers serve as input and output at once. They start with valid names, so a search that
    // cleared or overwrote one would show in the comparisons after all four searches.
    char device[16] = "ZUNA2";
    char stack[16] = "CANopen";
    char interfaceName[16] = "IXXAT";
    char port[16] = "CAN0";
    char gatewayStack[16] = "CANopen";
    char gateway[16] = "ZUNA2 P";
    HANDLE hDevice = nullptr;
    HANDLE hCommunication = nullptr;
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_FindCommunicationSettings(&hDevice, device, stack, interfaceName, port, 16, &hCommunication,
                                               0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NO_SETTINGS_FOUND);
    EXPECT_FALSE(VCM_FindGatewayCommunicationSettings(&hDevice, gatewayStack, gateway, stack, interfaceName, port,
                                                      16, &hCommunication, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NO_SETTINGS_FOUND);
    // The drive and PLC searches take an open communication, unlike the two before, which get
    // names to start from.
    const HANDLE hCan = OpenCan();
    // Each candidate node that does not answer costs the communication's time-out.
    ASSERT_TRUE(VCM_SetProtocolStackSettings(hCan, 1000000, 2, &code)) << std::hex << code;
    code = kUntouched;
    EXPECT_FALSE(VCM_FindDriveCommunicationSettings(&hDevice, hCan, device, 16, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NO_SETTINGS_FOUND);
    EXPECT_FALSE(VCM_FindPlcCommunicationSettings(&hDevice, hCan, device, 16, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NO_SETTINGS_FOUND);
    EXPECT_STREQ(device, "ZUNA2");
    EXPECT_STREQ(stack, "CANopen");
    EXPECT_STREQ(interfaceName, "IXXAT");
    EXPECT_STREQ(port, "CAN0");
    EXPECT_STREQ(gatewayStack, "CANopen");
    EXPECT_STREQ(gateway, "ZUNA2 P");
    EXPECT_EQ(hDevice, nullptr);

    // Without a communication handle to start from, the gateway search does not start.
    code = kUntouched;
    // The earlier gateway search was given the address of a handle; here the pointer itself is
    // null. The code is the internal error and not the null pointer code that the missing name
    // buffer gets below.
    EXPECT_FALSE(VCM_FindGatewayCommunicationSettings(&hDevice, gatewayStack, gateway, stack, interfaceName, port,
                                                      16, nullptr, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_INTERNAL);
    // A name buffer that is not there.
    EXPECT_FALSE(VCM_FindDriveCommunicationSettings(&hDevice, hCan, nullptr, 16, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    DWORD closeCode = 0;
    VCM_CloseAllDrives(&closeCode);
}
} // namespace
