// The PLC commands of "PLC 2" on the simulated controller "ZUNA2 P", over "CANopen" and
// "TARLO SERIAL V2": inputs and outputs, boot-up behaviour and identification, program control
// with its wait for the controller, the variables of a project folder, the process values and
// their bits, and the process images. The controller's journal, the CAN bus trace and the
// requests on the serial line show what reached it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "commands/Command_VCS_InputsOutputs.h"
#include "commands/Command_VCS_Plc2.h"
#include "core/ErrorCodes.h"
#include "Drive2OnZuna2Accesses.h"
#include "Plc2OnOrim2.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Plc2OnOrim2PlcAndProcessImageTestLocal
{
using namespace orim2test;
using zuna2test::AccessesOf;
using zuna2test::Accesses;
using zuna2test::R;
using zuna2test::W;

namespace
{
namespace fs = std::filesystem;

constexpr DWORD k_General = zsim::SdoAbort::kGeneral;

class Plc2OnOrim2PlcTest : public Plc2OnOrim2Test
{
protected:
    // Runs the command on cleared journals and bus trace.
    BOOL RunFresh(CCommandRoot& command)
    {
        world->ClearJournals();
        if (OverCanOpen())
            Bus()->ClearTrace();
        return world->Run(command);
    }
    Accesses Journaled() { return AccessesOf(world->ControllerJournal()); }
    // Nothing reached the controller since the last RunFresh.
    void ExpectNoTraffic()
    {
        EXPECT_TRUE(world->ControllerJournal().empty());
        EXPECT_TRUE(world->LineOpCodes().empty());
        if (OverCanOpen())
        {
            EXPECT_TRUE(Bus()->Trace().empty());
        }
    }
    // The object requests since the last RunFresh, answered or not: SDO requests to the
    // controller, or the serial requests.
    size_t ObjectRequests()
    {
        if (!OverCanOpen())
            return world->LineOpCodes().size();
        size_t count = 0;
        for (const zsim::TraceEntry& entry : Bus()->Trace())
            count += entry.frame.id == 0x600u + COrim2World::k_NodeId ? 1 : 0;
        return count;
    }
    void Preset(WORD index, BYTE subIndex, UINT64 value)
    {
        ASSERT_TRUE(world->Objects().SetUnsigned(index, subIndex, value));
    }
    UINT64 Held(WORD index, BYTE subIndex)
    {
        return world->Objects().GetUnsigned(index, subIndex).value_or(0xDEADBEEF);
    }
    zsim::Orim2PlcObjects& Plc() { return world->Controller().Plc(); }

private:
    static std::shared_ptr<zsim::CanBus> Bus()
    {
        return zunasim::CanOpenNetwork::Instance().GetBus(0, 0);
    }
};

CCommand_VCS_Plc2 PlcCommand(DWORD id)
{
    return CCommand_VCS_Plc2(id);
}

void SetBytes(CCommandRoot& command, int index, const Bytes& bytes)
{
    command.SetParameterData(index, bytes.data(), static_cast<DWORD>(bytes.size()));
}

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// ---- Inputs and outputs -------------------------------------------------------------------------

TEST_P(Plc2OnOrim2PlcTest, InputsAndOutputsAreThoseOfTheDrives)
{
    Preset(0x2071, 0x02, 0x0101);
    Preset(0x2071, 0x03, 0x0120);
    Preset(0x2071, 0x04, 0x0001);
    // inputNb 2, configuration 5, mask true, polarity false, execution mask true.
    CCommand_VCS_InputsOutputs input(0x200070);
    Set<WORD>(input, 0, 2);
    Set<WORD>(input, 1, 5);
    Set<BOOL>(input, 2, TRUE);
    Set<BOOL>(input, 3, FALSE);
    Set<BOOL>(input, 4, 9);
    ASSERT_TRUE(RunFresh(input)) << std::hex << ErrorOf(input);
    EXPECT_EQ(Journaled(),
              (Accesses{W(0x2070, 0x02, 5), R(0x2071, 0x02), W(0x2071, 0x02, 0x0121),
                        R(0x2071, 0x03), W(0x2071, 0x03, 0x0100), R(0x2071, 0x04),
                        W(0x2071, 0x04, 0x0021)}));

    // Function 16 has no bit: the three words go back as they were.
    Preset(0x2078, 0x01, 0x1111);
    Preset(0x2078, 0x02, 0x2222);
    Preset(0x2078, 0x03, 0x4444);
    CCommand_VCS_InputsOutputs output(0x200071);
    Set<WORD>(output, 0, 3);
    Set<WORD>(output, 1, 16);
    for (int i = 2; i <= 4; ++i)
        Set<BOOL>(output, i, TRUE);
    ASSERT_TRUE(RunFresh(output)) << std::hex << ErrorOf(output);
    EXPECT_EQ(Journaled(),
              (Accesses{W(0x2079, 0x03, 16), R(0x2078, 0x01), W(0x2078, 0x01, 0x1111),
                        R(0x2078, 0x02), W(0x2078, 0x02, 0x2222), R(0x2078, 0x03),
                        W(0x2078, 0x03, 0x4444)}));

    CCommand_VCS_InputsOutputs analogConfiguration(0x200072);
    Set<WORD>(analogConfiguration, 0, 1);
    Set<WORD>(analogConfiguration, 1, 2);
    Set<BOOL>(analogConfiguration, 2, TRUE);
    ASSERT_TRUE(RunFresh(analogConfiguration)) << std::hex << ErrorOf(analogConfiguration);
    EXPECT_EQ(Journaled(), (Accesses{W(0x207B, 0x01, 2), R(0x207D, 0x00), W(0x207D, 0x00, 4)}));

    // The analog input by its number; the one analog output whatever the number.
    CCommand_VCS_InputsOutputs analog(0x200075);
    Set<WORD>(analog, 0, 3);
    ASSERT_TRUE(RunFresh(analog)) << std::hex << ErrorOf(analog);
    EXPECT_EQ(Returned<WORD>(analog, 0), 3333);
    EXPECT_EQ(Journaled(), (Accesses{R(0x207C, 0x03)}));
    CCommand_VCS_InputsOutputs analogOutput(0x200077);
    Set<WORD>(analogOutput, 0, 3);
    Set<WORD>(analogOutput, 1, 700);
    ASSERT_TRUE(RunFresh(analogOutput)) << std::hex << ErrorOf(analogOutput);
    EXPECT_EQ(Journaled(), (Accesses{W(0x207E, 0x00, 700)}));

    CCommand_VCS_InputsOutputs setOutputs(0x200076);
    Set<WORD>(setOutputs, 0, 0x8003);
    ASSERT_TRUE(RunFresh(setOutputs)) << std::hex << ErrorOf(setOutputs);
    EXPECT_EQ(Journaled(), (Accesses{W(0x2078, 0x01, 0x8003)}));
    CCommand_VCS_InputsOutputs outputs(0x200074);
    ASSERT_TRUE(RunFresh(outputs));
    EXPECT_EQ(Returned<WORD>(outputs, 0), 0x8003);
    CCommand_VCS_InputsOutputs inputs(0x200073);
    ASSERT_TRUE(RunFresh(inputs));
    EXPECT_EQ(Returned<WORD>(inputs, 0), 0x0005);
    EXPECT_EQ(Journaled(), (Accesses{R(0x2071, 0x01)}));
}

// ---- Boot-up behaviour and identification ---------------------------------------------------

TEST_P(Plc2OnOrim2PlcTest, BootUpBehaviourAndIdentification)
{
    CCommand_VCS_Plc2 set = PlcCommand(0x400001);
    Set<WORD>(set, 0, 0x0102);
    ASSERT_TRUE(RunFresh(set)) << std::hex << ErrorOf(set);
    EXPECT_EQ(Journaled(), (Accesses{W(0x2F51, 0x00, 0x0102)}));
    CCommand_VCS_Plc2 get = PlcCommand(0x400002);
    ASSERT_TRUE(RunFresh(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(Returned<WORD>(get, 0), 0x0102);

    CCommand_VCS_Plc2 baseSector = PlcCommand(0x400080);
    ASSERT_TRUE(RunFresh(baseSector)) << std::hex << ErrorOf(baseSector);
    EXPECT_EQ(Returned<WORD>(baseSector, 0), 0x0104);
    EXPECT_EQ(Journaled(), (Accesses{R(0x2003, 0x05)}));

    // Eight bytes come segmented.
    CCommand_VCS_Plc2 serial = PlcCommand(0x400081);
    ASSERT_TRUE(RunFresh(serial)) << std::hex << ErrorOf(serial);
    EXPECT_EQ(Returned<UINT64>(serial, 0), 0x0123456789ABCDEFu);
    EXPECT_FALSE(SegmentSizes(world->ControllerJournal(), Kind::ReadSegment).empty());

    // A failed read returns 0.
    world->Objects().FailNext(0x2F51, 0x00, k_General, 1, Kind::Read);
    EXPECT_FALSE(RunFresh(get));
    EXPECT_EQ(ErrorOf(get), k_General);
    EXPECT_EQ(Returned<WORD>(get, 0), 0);
}

// ---- Program control ------------------------------------------------------------------------

TEST_P(Plc2OnOrim2PlcTest, ProgramControlReturnsOnceTheControllerAnswersAgain)
{
    CGatewayClock clock(0);
    world->SetProtocolTimeout(100);
    // The controller restarting its program leaves two polls unanswered.
    Plc().programControlSilence = 2;
    CCommand_VCS_Plc2 hotstart = PlcCommand(0x400023);
    ASSERT_TRUE(RunFresh(hotstart)) << std::hex << ErrorOf(hotstart);
    EXPECT_EQ(ErrorOf(hotstart), 0u);
    EXPECT_EQ(Journaled(), (Accesses{W(0x1F51, 0x01, 0x83), R(0x1001, 0x00)}));
    EXPECT_EQ(ObjectRequests(), 4u);
    // A pause before each poll, and one more after the answer before the command returns.
    EXPECT_EQ(clock.Sleeps(), (std::vector<DWORD>{500, 500, 500, 500}));
    Plc().programControlSilence = 0;
}

TEST_P(Plc2OnOrim2PlcTest, EachProgramCommandWaitsAtMostItsTimeOut)
{
    // Polls every 500 ms on a clock that moves only with them.
    CGatewayClock clock(0);
    struct Case
    {
        DWORD id;
        BYTE command;
        size_t polls;
        // The status the command leaves.
        BOOL running;
        BOOL available;
    };
    const Case cases[] = {
        {0x400021, 0x81, 20, TRUE, TRUE},  {0x400024, 0x00, 20, FALSE, TRUE},
        {0x400022, 0x82, 20, TRUE, TRUE},  {0x400023, 0x83, 20, TRUE, TRUE},
        {0x400026, 0x03, 60, FALSE, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id);
        world->Objects().FailNext(0x1001, 0x00, k_General, 1000, Kind::Read);
        CCommand_VCS_Plc2 command = PlcCommand(c.id);
        EXPECT_FALSE(RunFresh(command));
        EXPECT_EQ(ErrorOf(command), k_General);
        const Accesses accesses = Journaled();
        ASSERT_EQ(accesses.size(), 1 + c.polls);
        EXPECT_EQ(accesses[0], W(0x1F51, 0x01, c.command));
        for (size_t i = 1; i < accesses.size(); ++i)
            EXPECT_EQ(accesses[i], R(0x1001, 0x00, k_General));
        world->Objects().ClearFaults();

        CCommand_VCS_Plc2 status = PlcCommand(0x400025);
        ASSERT_TRUE(RunFresh(status)) << std::hex << ErrorOf(status);
        EXPECT_EQ(Returned<BOOL>(status, 0), c.running);
        EXPECT_EQ(Returned<BOOL>(status, 1), c.available);
    }

    // Without a program the controller refuses a start: no wait follows.
    CCommand_VCS_Plc2 start = PlcCommand(0x400021);
    EXPECT_FALSE(RunFresh(start));
    EXPECT_EQ(ErrorOf(start), zsim::SdoAbort::kDeviceState);
    EXPECT_EQ(Journaled(), (Accesses{W(0x1F51, 0x01, 0x81, zsim::SdoAbort::kDeviceState)}));
}

TEST_P(Plc2OnOrim2PlcTest, PlcStatusReadsTheProgramState)
{
    struct Case
    {
        BYTE state;
        BOOL running;
        BOOL available;
    };
    const Case cases[] = {{1, TRUE, TRUE},   {0, FALSE, TRUE},  {2, FALSE, TRUE},
                          {3, FALSE, FALSE}, {5, FALSE, FALSE}, {0xFF, FALSE, FALSE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.state));
        Preset(0x1F51, 0x01, c.state);
        CCommand_VCS_Plc2 status = PlcCommand(0x400025);
        ASSERT_TRUE(RunFresh(status)) << std::hex << ErrorOf(status);
        EXPECT_EQ(Returned<BOOL>(status, 0), c.running);
        EXPECT_EQ(Returned<BOOL>(status, 1), c.available);
        EXPECT_EQ(Journaled(), (Accesses{R(0x1F51, 0x01)}));
    }
    // A state 0 not read is no program available.
    Preset(0x1F51, 0x01, 0);
    world->Objects().FailNext(0x1F51, 0x01, k_General, 1, Kind::Read);
    CCommand_VCS_Plc2 status = PlcCommand(0x400025);
    EXPECT_FALSE(RunFresh(status));
    EXPECT_EQ(ErrorOf(status), k_General);
    EXPECT_EQ(Returned<BOOL>(status, 0), FALSE);
    EXPECT_EQ(Returned<BOOL>(status, 1), FALSE);
}

// ---- Variables ------------------------------------------------------------------------------

class Plc2OnOrim2VariableTest : public Plc2OnOrim2PlcTest
{
protected:
    static constexpr UINT64 k_Speed = 0x0000000100002010;
    static constexpr UINT64 k_Ramp = 0x0000000100002014;
    static constexpr UINT64 k_Table = 0x0000000200000100;

    void SetUp() override
    {
        Plc2OnOrim2PlcTest::SetUp();
        char pattern[] = "/tmp/zuna-plc-project-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        project = pattern;
        // Two folder levels down.
        fs::create_directories(project / "Build" / "Output");
        std::ofstream(project / "Build" / "Output" / "Main.VariableInfo.xml")
            << "<?xml version=\"1.0\"?>\n<Variables>\n"
               "<Variable Name=\"Speed\" Type=\"INT\" SelectionAddress=\"0x0000000100002010\"/>\n"
               "<Variable Name=\"Ramp\" Type=\"DINT\" SelectionAddress=\"0x0000000100002014\"/>\n"
               "<Variable Name=\"Table\" Type=\"ARRAY\" SelectionAddress=\"0x0000000200000100\"/>\n"
               "</Variables>\n";
        Plc().AddVariable(k_Speed, {0x34, 0x12});
        Plc().AddVariable(k_Ramp, {0x01, 0x02, 0x03, 0x04});
        Plc().AddVariable(k_Table, Pattern(10));
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(project, ignored);
        Plc2OnOrim2PlcTest::TearDown();
    }

    // "InitVariableTable" with the path as given and its length.
    BOOL InitTable(const Bytes& path, WORD length)
    {
        CCommand_VCS_Plc2 init = PlcCommand(0x400030);
        Set<WORD>(init, 0, length);
        SetBytes(init, 1, path);
        const BOOL result = RunFresh(init);
        lastError = ErrorOf(init);
        return result;
    }
    BOOL InitTable(const std::string& path)
    {
        return InitTable(TextBytes(path), static_cast<WORD>(path.size()));
    }
    static CCommand_VCS_Plc2 GetVariable(const Bytes& name, DWORD nameLength, DWORD size)
    {
        CCommand_VCS_Plc2 get = PlcCommand(0x400032);
        Set<DWORD>(get, 0, nameLength);
        SetBytes(get, 1, name);
        Set<DWORD>(get, 2, size);
        return get;
    }
    static CCommand_VCS_Plc2 GetVariable(const std::string& name, DWORD size)
    {
        return GetVariable(TextBytes(name), static_cast<DWORD>(name.size()), size);
    }
    static CCommand_VCS_Plc2 SetVariable(const std::string& name, const Bytes& data)
    {
        CCommand_VCS_Plc2 set = PlcCommand(0x400031);
        Set<DWORD>(set, 0, static_cast<DWORD>(name.size()));
        SetBytes(set, 1, TextBytes(name));
        Set<DWORD>(set, 2, static_cast<DWORD>(data.size()));
        SetBytes(set, 3, data);
        return set;
    }

    fs::path project;
    DWORD lastError = 0;
};

TEST_P(Plc2OnOrim2VariableTest, VariablesAreSelectedByTheAddressOfTheirName)
{
    // No table yet.
    CCommand_VCS_Plc2 early = GetVariable("Speed", 2);
    EXPECT_FALSE(RunFresh(early));
    EXPECT_EQ(ErrorOf(early), k_Error_VariableInfoFileNotInitialized);
    EXPECT_EQ(Returned<DWORD>(early, 0), 0u);
    EXPECT_TRUE(ReturnedBytes(early, 1).empty());
    ExpectNoTraffic();

    ASSERT_TRUE(InitTable(project.string())) << std::hex << lastError;
    ExpectNoTraffic();

    // 0 bytes read the whole value: the selection (8 bytes, segmented), then the value. A
    // short value comes in one expedited answer: over "CANopen" as long as it indicates, over
    // "TARLO SERIAL V2" the four bytes the answer carries. That is what is counted.
    CCommand_VCS_Plc2 whole = GetVariable("Speed", 0);
    ASSERT_TRUE(RunFresh(whole)) << std::hex << ErrorOf(whole);
    EXPECT_EQ(ReturnedBytes(whole, 1),
              OverCanOpen() ? (Bytes{0x34, 0x12}) : (Bytes{0x34, 0x12, 0, 0}));
    EXPECT_EQ(Returned<DWORD>(whole, 0), OverCanOpen() ? 2u : 4u);
    EXPECT_EQ(Journaled(), (Accesses{W(0x2F71, 0x01, k_Speed), R(0x2F71, 0x02)}));
    EXPECT_FALSE(SegmentSizes(world->ControllerJournal(), Kind::WriteSegment).empty());
    // A long value is read whole, as long as it is.
    CCommand_VCS_Plc2 wholeTable = GetVariable("Table", 0);
    ASSERT_TRUE(RunFresh(wholeTable)) << std::hex << ErrorOf(wholeTable);
    EXPECT_EQ(ReturnedBytes(wholeTable, 1), Pattern(10));
    EXPECT_EQ(Returned<DWORD>(wholeTable, 0), 10u);

    // A buffer smaller than the value: as much as it holds.
    CCommand_VCS_Plc2 smaller = GetVariable("Table", 6);
    ASSERT_TRUE(RunFresh(smaller)) << std::hex << ErrorOf(smaller);
    const Bytes value = Pattern(10);
    EXPECT_EQ(ReturnedBytes(smaller, 1), Bytes(value.begin(), value.begin() + 6));
    EXPECT_EQ(Returned<DWORD>(smaller, 0), 6u);

    // Ten bytes go segmented.
    const Bytes table = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    CCommand_VCS_Plc2 set = SetVariable("Table", table);
    ASSERT_TRUE(RunFresh(set)) << std::hex << ErrorOf(set);
    EXPECT_EQ(Returned<DWORD>(set, 0), 10u);
    EXPECT_EQ(Plc().Variable(k_Table), table);
    const Accesses accesses = Journaled();
    ASSERT_EQ(accesses.size(), 2u);
    EXPECT_EQ(accesses[0], W(0x2F71, 0x01, k_Table));
    EXPECT_EQ(accesses[1].index, 0x2F71);
    EXPECT_EQ(accesses[1].subIndex, 0x02);

    CCommand_VCS_Plc2 ramp = SetVariable("Ramp", {0xAA, 0xBB, 0xCC, 0xDD});
    ASSERT_TRUE(RunFresh(ramp)) << std::hex << ErrorOf(ramp);
    EXPECT_EQ(Plc().Variable(k_Ramp), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));

    // A two-byte variable: an expedited write of four bytes without a size, which the
    // controller takes at the variable's length.
    CCommand_VCS_Plc2 speed = SetVariable("Speed", {0x78, 0x56});
    ASSERT_TRUE(RunFresh(speed)) << std::hex << ErrorOf(speed);
    EXPECT_EQ(Returned<DWORD>(speed, 0), 2u);
    EXPECT_EQ(Plc().Variable(k_Speed), (Bytes{0x78, 0x56}));
    const Journal speedWrites = EntriesOf(world->ControllerJournal(), Kind::Write, 0x2F71);
    ASSERT_EQ(speedWrites.size(), 2u);
    EXPECT_EQ(speedWrites[1].bytes, (std::vector<uint8_t>{0x78, 0x56, 0x00, 0x00}));

    // More bytes than the DINT holds: refused before anything is sent.
    CCommand_VCS_Plc2 tooLong = SetVariable("Ramp", Pattern(5));
    EXPECT_FALSE(RunFresh(tooLong));
    EXPECT_EQ(ErrorOf(tooLong), k_Error_BadParameter);
    EXPECT_EQ(Returned<DWORD>(tooLong, 0), 0u);
    ExpectNoTraffic();
    // Fewer bytes than the value, or a type of no width the table tells: they go as given, and
    // the controller's refusal of the value gives its code, nothing counted as written.
    CCommand_VCS_Plc2 tooShort = SetVariable("Table", Pattern(6));
    EXPECT_FALSE(RunFresh(tooShort));
    EXPECT_EQ(ErrorOf(tooShort), zsim::SdoAbort::kLengthMismatch);
    EXPECT_EQ(Returned<DWORD>(tooShort, 0), 0u);
}

TEST_P(Plc2OnOrim2VariableTest, NamesAndPathsEndAtTheirFirstZeroWithinTheirLength)
{
    // The path with a zero and more bytes behind it, all within its length.
    Bytes path = TextBytes(project.string());
    path.push_back(0);
    path.insert(path.end(), {'/', 'x', 'y'});
    ASSERT_TRUE(InitTable(path, static_cast<WORD>(path.size()))) << std::hex << lastError;

    // The name likewise; the bytes behind the zero are not part of it.
    const Bytes name = {'R', 'a', 'm', 'p', 0, 'X'};
    CCommand_VCS_Plc2 get = GetVariable(name, 6, 4);
    ASSERT_TRUE(RunFresh(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(ReturnedBytes(get, 1), (Bytes{0x01, 0x02, 0x03, 0x04}));

    // A length the name does not hold: refused before any access, the data zero-filled.
    CCommand_VCS_Plc2 longer = GetVariable(TextBytes("Ramp"), 5, 4);
    EXPECT_FALSE(RunFresh(longer));
    EXPECT_EQ(ErrorOf(longer), k_Error_VariableNameNotFound);
    ExpectNoTraffic();
    // Only the first nameLength bytes name the variable.
    CCommand_VCS_Plc2 shorter = GetVariable(TextBytes("Ramp"), 3, 4);
    EXPECT_FALSE(RunFresh(shorter));
    EXPECT_EQ(ErrorOf(shorter), k_Error_VariableNameNotFound);
    ExpectNoTraffic();
    CCommand_VCS_Plc2 unknown = SetVariable("Speeed", {1, 2});
    EXPECT_FALSE(RunFresh(unknown));
    EXPECT_EQ(ErrorOf(unknown), k_Error_VariableNameNotFound);
    EXPECT_EQ(Returned<DWORD>(unknown, 0), 0u);
    ExpectNoTraffic();

    // Data shorter than the count to write: refused, nothing sent.
    CCommand_VCS_Plc2 shortData = SetVariable("Speed", {1, 2});
    Set<DWORD>(shortData, 2, 3);
    EXPECT_FALSE(RunFresh(shortData));
    EXPECT_EQ(ErrorOf(shortData), k_Error_BadParameter);
    ExpectNoTraffic();

    // A path length beyond the path: refused, and the table is made anew, empty.
    EXPECT_FALSE(InitTable(TextBytes(project.string()),
                           static_cast<WORD>(project.string().size() + 1)));
    EXPECT_EQ(lastError, k_Error_BadParameter);
    CCommand_VCS_Plc2 afterwards = GetVariable("Ramp", 4);
    EXPECT_FALSE(RunFresh(afterwards));
    EXPECT_EQ(ErrorOf(afterwards), k_Error_VariableNameNotFound);
}

TEST_P(Plc2OnOrim2VariableTest, AFolderWithoutVariableFileLeavesAnEmptyTable)
{
    // The table loaded before is replaced by an empty one.
    ASSERT_TRUE(InitTable(project.string())) << std::hex << lastError;
    const fs::path empty = project / "Empty";
    fs::create_directories(empty);
    EXPECT_FALSE(InitTable(empty.string()));
    EXPECT_EQ(lastError, 0u);
    CCommand_VCS_Plc2 get = GetVariable("Speed", 2);
    EXPECT_FALSE(RunFresh(get));
    EXPECT_EQ(ErrorOf(get), k_Error_VariableNameNotFound);
    EXPECT_TRUE(ReturnedBytes(get, 1).empty());
    EXPECT_EQ(Returned<DWORD>(get, 0), 0u);
    ExpectNoTraffic();
}

// ---- Process values and bits ----------------------------------------------------------------

CCommand_VCS_Plc2 SetInputBit(WORD type, BYTE element, BYTE bit, BYTE state)
{
    CCommand_VCS_Plc2 command = PlcCommand(0x400042);
    Set<WORD>(command, 0, type);
    Set<BYTE>(command, 1, element);
    Set<BYTE>(command, 2, bit);
    Set<BYTE>(command, 3, state);
    return command;
}

CCommand_VCS_Plc2 GetOutputBit(WORD type, BYTE element, BYTE bit)
{
    CCommand_VCS_Plc2 command = PlcCommand(0x400043);
    Set<WORD>(command, 0, type);
    Set<BYTE>(command, 1, element);
    Set<BYTE>(command, 2, bit);
    return command;
}

CCommand_VCS_Plc2 SetInput(WORD type, BYTE element, const Bytes& data)
{
    CCommand_VCS_Plc2 command = PlcCommand(0x400040);
    Set<WORD>(command, 0, type);
    Set<BYTE>(command, 1, element);
    Set<DWORD>(command, 2, static_cast<DWORD>(data.size()));
    SetBytes(command, 3, data);
    return command;
}

CCommand_VCS_Plc2 GetOutput(WORD type, BYTE element, DWORD size)
{
    CCommand_VCS_Plc2 command = PlcCommand(0x400041);
    Set<WORD>(command, 0, type);
    Set<BYTE>(command, 1, element);
    Set<DWORD>(command, 2, size);
    return command;
}

TEST_P(Plc2OnOrim2PlcTest, AnInputBitIsChangedInTheInputObjectItself)
{
    struct Case
    {
        WORD type;
        BYTE element;
        BYTE bit;
        BYTE state;
        WORD input;
        WORD output;
        UINT64 before;
        UINT64 after;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0xA000, 0xA480, 0x0F, 0x0E},
        {3, 2, 15, 1, 0xA100, 0xA580, 0x0001, 0x8001},
        {5, 1, 3, 1, 0xA200, 0xA680, 0x11110000, 0x11110008},
        {7, 4, 63, 1, 0xA440, 0xA8C0, 0x1, 0x8000000000000001},
        {6, 8, 62, 0, 0xA400, 0xA880, 0x7FFFFFFFFFFFFFFF, 0x3FFFFFFFFFFFFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Preset(c.input, c.element, c.before);
        // The output of the same type holds other bits, which must not come into the input.
        Preset(c.output, c.element, ~c.before);
        CCommand_VCS_Plc2 command = SetInputBit(c.type, c.element, c.bit, c.state);
        ASSERT_TRUE(RunFresh(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(Journaled(),
                  (Accesses{R(c.input, c.element), W(c.input, c.element, c.after)}));
        EXPECT_EQ(Held(c.input, c.element), c.after);
    }

    // A bit beyond the element's width: refused after the read, nothing written.
    CCommand_VCS_Plc2 wide = SetInputBit(2, 1, 16, 1);
    EXPECT_FALSE(RunFresh(wide));
    EXPECT_EQ(ErrorOf(wide), k_Error_BadParameter);
    EXPECT_EQ(Journaled(), (Accesses{R(0xA0C0, 0x01)}));

    // A refused read ends the command with its code.
    world->Objects().FailNext(0xA040, 0x02, k_General, 1, Kind::Read);
    CCommand_VCS_Plc2 refused = SetInputBit(1, 2, 0, 1);
    EXPECT_FALSE(RunFresh(refused));
    EXPECT_EQ(ErrorOf(refused), k_General);
    EXPECT_EQ(Journaled(), (Accesses{R(0xA040, 0x02, k_General)}));
}

TEST_P(Plc2OnOrim2PlcTest, AnOutputBitIsReadWithTheElementsWidth)
{
    Preset(0xA8C0, 0x01, 0x8000000000000000);
    CCommand_VCS_Plc2 top = GetOutputBit(7, 1, 63);
    ASSERT_TRUE(RunFresh(top)) << std::hex << ErrorOf(top);
    EXPECT_EQ(Returned<BYTE>(top, 0), 1);
    EXPECT_EQ(Journaled(), (Accesses{R(0xA8C0, 0x01)}));
    // Eight bytes come segmented.
    EXPECT_FALSE(SegmentSizes(world->ControllerJournal(), Kind::ReadSegment).empty());

    Preset(0xA4C0, 0x03, 0x7F);
    CCommand_VCS_Plc2 clear = GetOutputBit(1, 3, 7);
    ASSERT_TRUE(RunFresh(clear)) << std::hex << ErrorOf(clear);
    EXPECT_EQ(Returned<BYTE>(clear, 0), 0);
    CCommand_VCS_Plc2 set = GetOutputBit(1, 3, 6);
    ASSERT_TRUE(RunFresh(set));
    EXPECT_EQ(Returned<BYTE>(set, 0), 1);

    // A bit beyond the width is refused after the read.
    CCommand_VCS_Plc2 wide = GetOutputBit(1, 3, 8);
    EXPECT_FALSE(RunFresh(wide));
    EXPECT_EQ(ErrorOf(wide), k_Error_BadParameter);
    EXPECT_EQ(Returned<BYTE>(wide, 0), 0);
    EXPECT_EQ(Journaled(), (Accesses{R(0xA4C0, 0x03)}));
}

TEST_P(Plc2OnOrim2PlcTest, ProcessValuesMoveByTypeAndElement)
{
    CCommand_VCS_Plc2 input = SetInput(3, 2, {0x34, 0x12});
    ASSERT_TRUE(RunFresh(input)) << std::hex << ErrorOf(input);
    EXPECT_EQ(Returned<DWORD>(input, 0), 2u);
    EXPECT_EQ(Journaled(), (Accesses{W(0xA100, 0x02, 0x1234)}));

    // Eight bytes go segmented.
    CCommand_VCS_Plc2 wide = SetInput(7, 8, Pattern(8));
    ASSERT_TRUE(RunFresh(wide)) << std::hex << ErrorOf(wide);
    EXPECT_EQ(Returned<DWORD>(wide, 0), 8u);
    EXPECT_EQ(world->Objects().Get(0xA440, 0x08), Pattern(8));
    size_t sent = 0;
    for (size_t size : SegmentSizes(world->ControllerJournal(), Kind::WriteSegment))
        sent += size;
    EXPECT_EQ(sent, 8u);

    // A buffer of one expedited answer: the bytes it indicates over "CANopen" (the object's
    // two), the four it carries over "TARLO SERIAL V2"; only what came is returned.
    Preset(0xA540, 0x05, 0xBEEF);
    CCommand_VCS_Plc2 output = GetOutput(2, 5, 4);
    ASSERT_TRUE(RunFresh(output)) << std::hex << ErrorOf(output);
    EXPECT_EQ(ReturnedBytes(output, 1), OverCanOpen() ? (Bytes{0xEF, 0xBE}) : (Bytes{0xEF, 0xBE, 0, 0}));
    EXPECT_EQ(Returned<DWORD>(output, 0), OverCanOpen() ? 2u : 4u);
    EXPECT_EQ(Journaled(), (Accesses{R(0xA540, 0x05)}));

    Preset(0xA880, 0x03, 0x0102030405060708);
    CCommand_VCS_Plc2 output64 = GetOutput(6, 3, 8);
    ASSERT_TRUE(RunFresh(output64)) << std::hex << ErrorOf(output64);
    EXPECT_EQ(ReturnedBytes(output64, 1), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));

    // The controller's refusal: its code, no data.
    world->Objects().FailNext(0xA480, 0x01, k_General, 1, Kind::Read);
    CCommand_VCS_Plc2 refused = GetOutput(0, 1, 3);
    EXPECT_FALSE(RunFresh(refused));
    EXPECT_EQ(ErrorOf(refused), k_General);
    EXPECT_EQ(ReturnedBytes(refused, 1), Bytes{});
    EXPECT_EQ(Returned<DWORD>(refused, 0), 0u);
}

TEST_P(Plc2OnOrim2PlcTest, BadTypesElementsAndCountsTouchNothing)
{
    // Element 0, a type above 7, data shorter than its count, more data than the type's width:
    // 0x1000000C before any access.
    const auto shortData = []
    {
        CCommand_VCS_Plc2 command = SetInput(1, 1, {1, 2});
        Set<DWORD>(command, 2, 3);
        return command;
    };
    const std::vector<std::pair<const char*, std::function<CCommand_VCS_Plc2()>>> commands = {
        {"input element 0", [] { return SetInput(1, 0, {1}); }},
        {"input type 8", [] { return SetInput(8, 1, {1}); }},
        {"input short data", shortData},
        {"input of 3 bytes to a 16-bit element", [] { return SetInput(3, 1, {1, 2, 3}); }},
        {"input of 9 bytes to a 64-bit element", [] { return SetInput(7, 1, Pattern(9)); }},
        {"output element 0", [] { return GetOutput(1, 0, 1); }},
        {"output type 8", [] { return GetOutput(8, 1, 1); }},
        {"input bit element 0", [] { return SetInputBit(0, 0, 0, 1); }},
        {"input bit type 8", [] { return SetInputBit(8, 1, 0, 1); }},
        {"output bit element 0", [] { return GetOutputBit(7, 0, 0); }},
        {"output bit type 9", [] { return GetOutputBit(9, 1, 0); }},
    };
    for (const auto& [name, make] : commands)
    {
        SCOPED_TRACE(name);
        CCommand_VCS_Plc2 command = make();
        EXPECT_FALSE(RunFresh(command));
        EXPECT_EQ(command.GetStatus(), COMMAND_FAILED);
        EXPECT_EQ(ErrorOf(command), k_Error_BadParameter);
        ExpectNoTraffic();
    }
}

// ---- Process images -------------------------------------------------------------------------

CCommand_VCS_Plc2 SetInputImage(DWORD start, DWORD length, const Bytes& data)
{
    CCommand_VCS_Plc2 command = PlcCommand(0x400050);
    Set<DWORD>(command, 0, start);
    Set<DWORD>(command, 1, length);
    SetBytes(command, 2, data);
    return command;
}

CCommand_VCS_Plc2 GetOutputImage(DWORD start, DWORD length)
{
    CCommand_VCS_Plc2 command = PlcCommand(0x400051);
    Set<DWORD>(command, 0, start);
    Set<DWORD>(command, 1, length);
    return command;
}

TEST_P(Plc2OnOrim2PlcTest, ImagesMoveThroughTheirSelection)
{
    // The whole input image: its size selected, then 224 bytes in one segmented transfer.
    const Bytes image = Pattern(224);
    CCommand_VCS_Plc2 input = SetInputImage(0, 224, image);
    ASSERT_TRUE(RunFresh(input)) << std::hex << ErrorOf(input);
    const Accesses accesses = Journaled();
    ASSERT_EQ(accesses.size(), 2u);
    EXPECT_EQ(accesses[0], W(0x2F70, 0x01, 224));
    EXPECT_EQ(accesses[1].index, 0x2F70);
    EXPECT_EQ(accesses[1].subIndex, 0x03);
    EXPECT_EQ(Plc().InputImage(), image);
    size_t sent = 0;
    for (size_t size : SegmentSizes(world->ControllerJournal(), Kind::WriteSegment))
        sent += size;
    EXPECT_EQ(sent, 224u);

    Bytes outputImage = Pattern(224);
    std::reverse(outputImage.begin(), outputImage.end());
    Plc().SetOutputImage(outputImage);
    CCommand_VCS_Plc2 output = GetOutputImage(0, 224);
    ASSERT_TRUE(RunFresh(output)) << std::hex << ErrorOf(output);
    EXPECT_EQ(ReturnedBytes(output, 0), outputImage);
    EXPECT_EQ(Journaled(), (Accesses{W(0x2F70, 0x02, 224), R(0x2F70, 0x03)}));

    // A start within the length selects the length less the start; the data keeps its length.
    CCommand_VCS_Plc2 offset = SetInputImage(16, 224, image);
    ASSERT_TRUE(RunFresh(offset)) << std::hex << ErrorOf(offset);
    EXPECT_EQ(Journaled().front(), W(0x2F70, 0x01, 208));
    CCommand_VCS_Plc2 outputOffset = GetOutputImage(24, 32);
    ASSERT_TRUE(RunFresh(outputOffset)) << std::hex << ErrorOf(outputOffset);
    EXPECT_EQ(Journaled(), (Accesses{W(0x2F70, 0x02, 8), R(0x2F70, 0x03)}));
    // The controller answered 8 bytes; the data has the 32 asked for, zero behind them.
    Bytes expected(outputImage.begin(), outputImage.begin() + 8);
    expected.resize(32, 0);
    EXPECT_EQ(ReturnedBytes(outputOffset, 0), expected);
}

TEST_P(Plc2OnOrim2PlcTest, AnImageStartBeyondItsLengthSelectsNothing)
{
    CCommand_VCS_Plc2 input = SetInputImage(225, 224, Pattern(224));
    EXPECT_FALSE(RunFresh(input));
    EXPECT_EQ(ErrorOf(input), k_Error_BadParameter);
    ExpectNoTraffic();

    CCommand_VCS_Plc2 output = GetOutputImage(1, 0);
    EXPECT_FALSE(RunFresh(output));
    EXPECT_EQ(ErrorOf(output), k_Error_BadParameter);
    EXPECT_TRUE(ReturnedBytes(output, 0).empty());
    ExpectNoTraffic();

    // Data shorter than the length is refused likewise.
    CCommand_VCS_Plc2 shortData = SetInputImage(0, 224, Pattern(100));
    EXPECT_FALSE(RunFresh(shortData));
    EXPECT_EQ(ErrorOf(shortData), k_Error_BadParameter);
    ExpectNoTraffic();

    // A refused selection ends the command before the data.
    world->Objects().FailNext(0x2F70, 0x02, k_General, 1, Kind::Write);
    CCommand_VCS_Plc2 refused = GetOutputImage(0, 16);
    EXPECT_FALSE(RunFresh(refused));
    EXPECT_EQ(ErrorOf(refused), k_General);
    EXPECT_EQ(ReturnedBytes(refused, 0), Bytes(16, 0));
    EXPECT_EQ(Journaled(), (Accesses{W(0x2F70, 0x02, 16, k_General)}));
}

// ---- Address --------------------------------------------------------------------------------

TEST_P(Plc2OnOrim2PlcTest, ACommandForADeviceBehindTheControllerGoesThere)
{
    world->Remote().Add(0xA100, 0x01, zsim::OdAccess::ReadWrite, 2, 0x0100);
    CCommand_VCS_Plc2 command = SetInputBit(3, 1, 0, 1);
    AddressTo(command, COrim2World::k_RemoteNode, COrim2World::k_RemoteNetwork);
    ASSERT_TRUE(RunFresh(command)) << std::hex << ErrorOf(command);
    EXPECT_TRUE(world->ControllerJournal().empty());
    EXPECT_EQ(AccessesOf(world->RemoteJournal()),
              (Accesses{R(0xA100, 0x01), W(0xA100, 0x01, 0x0101)}));
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Links, Plc2OnOrim2PlcTest, Orim2Links(), Orim2LinkName);
INSTANTIATE_TEST_SUITE_P(Links, Plc2OnOrim2VariableTest, Orim2Links(), Orim2LinkName);
} // namespace Plc2OnOrim2PlcAndProcessImageTestLocal
} // namespace
