// The catalogue of the virtual command set checked against hand-written expectations: the full list
// of ids and names of every class, and the complete definition of a broad sample of rows.

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "VcsCommandSupport.h"

namespace VcsCatalogueGoldenTestLocal
{
namespace
{

using namespace vcs_test;

namespace
{
// --- Every id of every class, with its name ---

// "DRIVE 2" id, "DRIVE" id (0: the first generation lacks the command), name.
struct DriveId
{
    // The two id columns cannot be computed from each other in the early rows: 0x200010 goes with
    // 0x100005 and 0x200026 with 0x100018. Both are therefore written out.
    DWORD drive2;
    // The loops over the table skip a 0 here. 37 of the 128 rows have it, which leaves the 91 ids
    // expected of CCommand_VCS_Drive.
    DWORD drive;
    // Not unique within a class: SetEncoderParameter stands for both 0x200040 and 0x200046, and
    // GetEncoderParameter for 0x200041 and 0x200047, with different parameters. Use the id as the
    // key.
    const char* name;
};

// One row feeds two classes: drive2 goes into the expected map of CCommand_VCS_Drive2, a nonzero
// drive into that of CCommand_VCS_Drive. A row therefore needs a drive2 id in any case. From
// FindHome on, a nonzero second id is the first minus 0x100000, as in 0x200221 and 0x100221.
const DriveId DRIVE_IDS[] = {
    {0x200001, 0x100001, "SetPositionRegulatorGain"},
    {0x200002, 0x100002, "GetPositionRegulatorGain"},
    {0x200003, 0x100003, "SetPositionRegulatorFeedForward"},
    {0x200004, 0x100004, "GetPositionRegulatorFeedForward"},
    {0x200010, 0x100005, "SetVelocityRegulatorGain"},
    {0x200011, 0x100006, "GetVelocityRegulatorGain"},
    {0x200012, 0, "SetVelocityRegulatorFeedForward"},
    {0x200013, 0, "GetVelocityRegulatorFeedForward"},
    {0x200015, 0x100007, "SetCurrentRegulatorGain"},
    {0x200016, 0x100008, "GetCurrentRegulatorGain"},
    {0x200020, 0x100009, "SetMaxFollowingError"},
    {0x200021, 0x100010, "GetMaxFollowingError"},
    {0x200022, 0x100011, "SetMaxProfileVelocity"},
    {0x200023, 0x100012, "GetMaxProfileVelocity"},
    {0x200024, 0, "SetMaxAcceleration"},
    {0x200025, 0, "GetMaxAcceleration"},
    {0x200026, 0x100018, "SetVelocityUnits"},
    {0x200027, 0x100019, "GetVelocityUnits"},
    {0x200028, 0, "SetCurrentUnit"},
    {0x200029, 0, "GetCurrentUnit"},
    {0x200030, 0x100020, "GetMotorParameter"},
    {0x200031, 0x100021, "SetMotorParameter"},
    {0x200032, 0x100022, "SetMotorType"},
    {0x200033, 0x100023, "GetMotorType"},
    {0x200034, 0x100024, "SetDcMotorParameter"},
    {0x200035, 0x100025, "GetDcMotorParameter"},
    {0x200036, 0x100026, "SetEcMotorParameter"},
    {0x200037, 0x100027, "GetEcMotorParameter"},
    {0x200040, 0x100030, "SetEncoderParameter"},
    {0x200041, 0x100031, "GetEncoderParameter"},
    {0x200042, 0x100032, "SetSensorType"},
    {0x200043, 0x100033, "GetSensorType"},
    {0x200044, 0x100034, "SetIncEncoderParameter"},
    {0x200045, 0x100035, "GetIncEncoderParameter"},
    {0x200046, 0x100036, "SetEncoderParameter"},
    {0x200047, 0x100037, "GetEncoderParameter"},
    {0x200048, 0, "SetSsiAbsEncoderParameter"},
    {0x200049, 0, "GetSsiAbsEncoderParameter"},
    {0x200050, 0x100040, "GetCurrentMust"},
    {0x200051, 0x100041, "SetCurrentMust"},
    {0x200052, 0, "ActivateAnalogCurrentSetpoint"},
    {0x200053, 0, "DeactivateAnalogCurrentSetpoint"},
    {0x200054, 0, "EnableAnalogCurrentSetpoint"},
    {0x200055, 0, "DisableAnalogCurrentSetpoint"},
    {0x200060, 0x100060, "FindHome"},
    {0x200061, 0x100061, "GetHomingParameter"},
    {0x200062, 0x100062, "SetHomingParameter"},
    {0x200063, 0x100063, "StopHoming"},
    {0x200064, 0x100064, "DefinePosition"},
    {0x200065, 0x100065, "GetHomingState"},
    {0x200070, 0x100070, "DigitalInputConfiguration"},
    {0x200071, 0x100071, "DigitalOutputConfiguration"},
    {0x200072, 0x100072, "AnalogInputConfiguration"},
    {0x200073, 0x100073, "GetAllDigitalInputs"},
    {0x200074, 0x100074, "GetAllDigitalOutputs"},
    {0x200075, 0x100075, "GetAnalogInput"},
    {0x200076, 0x100076, "SetAllDigitalOutputs"},
    {0x200077, 0x100077, "SetAnalogOutput"},
    {0x200080, 0, "SetPositionCompareParameter"},
    {0x200081, 0, "GetPositionCompareParameter"},
    {0x200082, 0, "ActivatePositionCompare"},
    {0x200083, 0, "DeactivatePositionCompare"},
    {0x200084, 0, "EnablePositionCompare"},
    {0x200085, 0, "DisablePositionCompare"},
    {0x200086, 0, "SetPositionCompareReferencePosition"},
    {0x200090, 0x100090, "SetPositionMarkerParameter"},
    {0x200091, 0x100091, "GetPositionMarkerParameter"},
    {0x200092, 0x100092, "ActivatePositionMarker"},
    {0x200093, 0x100093, "DeactivatePositionMarker"},
    {0x200094, 0x100094, "ReadPositionMarkerCounter"},
    {0x200095, 0x100095, "ReadPositionMarkerCapturedPosition"},
    {0x200096, 0x100096, "ResetPositionMarkerCounter"},
    {0x200100, 0x100100, "GetCurrentIs"},
    {0x200101, 0x100101, "GetMovementState"},
    {0x200102, 0x100102, "GetPositionIs"},
    {0x200103, 0x100103, "GetVelocityIs"},
    {0x200104, 0x100104, "GetVelocityIsAveraged"},
    {0x200105, 0x100105, "GetCurrentIsAveraged"},
    {0x200110, 0x100110, "GetPositionMust"},
    {0x200111, 0x100111, "SetPositionMust"},
    {0x200112, 0, "ActivateAnalogPositionSetpoint"},
    {0x200113, 0, "DeactivateAnalogPositionSetpoint"},
    {0x200114, 0, "EnableAnalogPositionSetpoint"},
    {0x200115, 0, "DisableAnalogPositionSetpoint"},
    {0x200120, 0x100120, "GetPositionProfile"},
    {0x200121, 0x100121, "GetTargetPosition"},
    {0x200122, 0x100122, "HaltPositionMovement"},
    {0x200123, 0x100123, "MoveToPosition"},
    {0x200124, 0x100124, "SetPositionProfile"},
    {0x200125, 0x100125, "EnablePositionWindow"},
    {0x200126, 0x100126, "DisablePositionWindow"},
    {0x200130, 0x100130, "GetTargetVelocity"},
    {0x200131, 0x100131, "GetVelocityProfile"},
    {0x200132, 0x100132, "HaltVelocityMovement"},
    {0x200133, 0x100133, "MoveWithVelocity"},
    {0x200134, 0x100134, "SetVelocityProfile"},
    {0x200135, 0, "EnableVelocityWindow"},
    {0x200136, 0, "DisableVelocityWindow"},
    {0x200140, 0, "SetIpmBufferParameter"},
    {0x200141, 0, "GetIpmBufferParameter"},
    {0x200142, 0, "ClearIpmBuffer"},
    {0x200143, 0, "GetFreeIpmBufferSize"},
    {0x200144, 0, "AddPvtValueToIpmBuffer"},
    {0x200145, 0, "StartIpmTrajectory"},
    {0x200146, 0, "StopIpmTrajectory"},
    {0x200147, 0, "GetIpmStatus"},
    {0x200150, 0x100150, "SetMasterEncoderParameter"},
    {0x200151, 0x100151, "GetMasterEncoderParameter"},
    {0x200160, 0x100160, "SetStepDirectionParameter"},
    {0x200161, 0x100161, "GetStepDirectionParameter"},
    {0x200170, 0x100170, "ClearFault"},
    {0x200171, 0x100171, "GetDisableState"},
    {0x200172, 0x100172, "GetEnableState"},
    {0x200173, 0x100173, "GetFaultState"},
    {0x200174, 0x100174, "GetOperationMode"},
    {0x200175, 0x100175, "GetQuickStopState"},
    {0x200176, 0x100176, "SetDisableState"},
    {0x200177, 0x100177, "SetEnableState"},
    {0x200178, 0x100178, "SetOperationMode"},
    {0x200179, 0x100179, "SetQuickStopState"},
    {0x200200, 0x100200, "GetVelocityMust"},
    {0x200201, 0x100201, "SetVelocityMust"},
    {0x200202, 0, "ActivateAnalogVelocitySetpoint"},
    {0x200203, 0, "DeactivateAnalogVelocitySetpoint"},
    {0x200204, 0, "EnableAnalogVelocitySetpoint"},
    {0x200205, 0, "DisableAnalogVelocitySetpoint"},
    {0x200220, 0x100220, "GetBaseSectorVersion"},
    {0x200221, 0x100221, "GetSerialNumber"},
};

using IdNameMap = std::map<DWORD, std::string>;

// The keys must equal the names in LEAF_CLASSES, because the test looks the maps up by leaf.name.
// The two drive classes are added there from DRIVE_IDS. The eight ids of
// CCommand_VCS_InputsOutputs are the same numbers as in CCommand_VCS_Drive2, which matters for the
// count of distinct ids.
const std::map<std::string, IdNameMap> OTHER_CLASS_IDS = {
    {"CCommand_VCS_Common",
     {{0x10, "ResetDevice"},
      {0x11, "ClearDeviceErrors"},
      {0x12, "GetNbOfDeviceErrors"},
      {0x13, "GetDeviceErrorCode"},
      {0x14, "GotoSafeState"},
      {0x15, "WaitForReboot"},
      {0x21, "GetVersion"},
      {0x22, "GetDeviceType"}}},
    {"CCommand_VCS_CanOpen",
     {{0x10001, "GetObject"},
      {0x10002, "SetObject"},
      {0x10003, "Restore"},
      {0x10004, "Store"},
      {0x10005, "RestoreFactory"},
      {0x10010, "RequestCANFrame"},
      {0x10011, "SendCANFrame"},
      {0x10012, "ReadCANFrame"},
      {0x10013, "SendNMTService"},
      {0x10020, "SendLSSFrame"},
      {0x10021, "ReadLSSFrame"}}},
    {"CCommand_VCS_DataRecorder",
     {{0x20000, "SetRecorderParameter"},
      {0x20001, "GetRecorderParameter"},
      {0x20002, "EnableTrigger"},
      {0x20003, "DisableAllTrigger"},
      {0x20004, "ActivateChannel"},
      {0x20005, "DeactivateAllChannels"},
      {0x20010, "StartRecorder"},
      {0x20011, "StopRecorder"},
      {0x20012, "ForceTrigger"},
      {0x20013, "IsRecorderRunning"},
      {0x20014, "IsRecorderTriggered"},
      {0x20020, "ReadChannelVectorSize"},
      {0x20021, "ReadChannelDataVector"},
      {0x20030, "ReadDataBuffer"}}},
    {"CCommand_VCS_InputsOutputs",
     {{0x200070, "DigitalInputConfiguration"},
      {0x200071, "DigitalOutputConfiguration"},
      {0x200072, "AnalogInputConfiguration"},
      {0x200073, "GetAllDigitalInputs"},
      {0x200074, "GetAllDigitalOutputs"},
      {0x200075, "GetAnalogInput"},
      {0x200076, "SetAllDigitalOutputs"},
      {0x200077, "SetAnalogOutput"}}},
    {"CCommand_VCS_Plc2",
     {{0x400001, "SetBootupBehavior"},
      {0x400002, "GetBootupBehavior"},
      {0x400021, "ColdstartPlc"},
      {0x400022, "WarmstartPlc"},
      {0x400023, "HotstartPlc"},
      {0x400024, "StopPlc"},
      {0x400025, "GetPlcStatus"},
      {0x400026, "ErasePlc"},
      {0x400030, "InitVariableTable"},
      {0x400031, "SetVariable"},
      {0x400032, "GetVariable"},
      {0x400040, "SetProcessInput"},
      {0x400041, "GetProcessOutput"},
      {0x400042, "SetProcessInputBit"},
      {0x400043, "GetProcessOutputBit"},
      {0x400050, "SetProcessInputImage"},
      {0x400051, "GetProcessOutputImage"},
      {0x400060, "RequestCANFrame"},
      {0x400061, "SendCANFrame"},
      {0x400062, "ReadCANFrame"},
      {0x400063, "SendNMTService"},
      {0x400070, "SendLSSFrame"},
      {0x400071, "ReadLSSFrame"},
      {0x400080, "GetBaseSectorVersion"},
      {0x400081, "GetSerialNumber"}}},
};

// Every id that any class of the layer could plausibly use, and some beyond.
std::vector<DWORD> ScannedIds()
{
    std::vector<DWORD> ids;
    // Each pair is a half-open range, so its end is not scanned. The eight blocks hold 6 * 256 + 2
    // * 768 = 3072 ids. Outside them an extra id would go unnoticed and an expected one would be
    // reported as missing, so a new id range needs a block here. The blocks at 0x030000 and
    // 0x300000 hold no expected id and catch a class that answers there.
    const DWORD blocks[][2] = {{0x000000, 0x000100}, {0x010000, 0x010100}, {0x020000, 0x020100},
                               {0x030000, 0x030100}, {0x100000, 0x100300}, {0x200000, 0x200300},
                               {0x300000, 0x300100}, {0x400000, 0x400100}};
    for (const auto& block : blocks)
    {
        for (DWORD id = block[0]; id < block[1]; ++id)
            ids.push_back(id);
    }
    // The largest DWORD lies outside the blocks and is added by hand, which makes 3073 entries.
    ids.push_back(0xFFFFFFFF);
    return ids;
}

// The ids missing from known, unexpected in it or under another name, one per line.
std::string Differences(const IdNameMap& expected, const IdNameMap& known)
{
    std::string text;
    // The first pass goes through the expected ids. An absent one gives a "missing" line, one
    // under another name a line with both names: ResetDevice expected at 0x10 but Reset found
    // gives "0x10 is Reset, not ResetDevice".
    for (const auto& [id, name] : expected)
    {
        auto it = known.find(id);
        if (it == known.end())
            text += FormatString("missing 0x%X %s\n", id, name.c_str());
        else if (it->second != name)
            text += FormatString("0x%X is %s, not %s\n", id, it->second.c_str(), name.c_str());
    }
    // The second pass compares ids alone. An id with a wrong name was reported above and does not
    // appear a second time.
    for (const auto& [id, name] : known)
    {
        if (expected.count(id) == 0)
            text += FormatString("unexpected 0x%X %s\n", id, name.c_str());
    }
    // Empty when both maps agree, which is what the caller compares with. Within each pass the
    // lines are in ascending order of id, as std::map iterates by key.
    return text;
}

// Finds out by trial which ids a class accepts: it offers each scanned id to leaf.init and records
// the name the command then carries. The map thus shows how the class behaves, independent of the
// expected tables.
IdNameMap KnownIds(const LeafClass& leaf, const std::vector<DWORD>& scanned)
{
    IdNameMap known;
    // One object serves for the whole scan, so each id is tried on whatever the ids before it left
    // behind. Accepted and refused ids alternate on it, which makes the scan exercise redefinition
    // as well.
    std::unique_ptr<CCommand_VCS> command = CreateByName(leaf.name);
    for (DWORD id : scanned)
    {
        // The name has to be read right after a successful init, before the next id is tried on
        // the same object. A refused id makes no entry.
        if (leaf.init(*command, id))
            known[id] = command->GetCommandName();
    }
    return known;
}
} // namespace

// Compares in both directions, so a lost id, an extra id and a changed name each fail the test.
TEST(VcsCatalogue, EveryClassKnowsExactlyItsIdsUnderTheirNames)
{
    // A copy, since OTHER_CLASS_IDS is const and the maps of the two drive classes still have to
    // be added.
    std::map<std::string, IdNameMap> expected = OTHER_CLASS_IDS;
    for (const DriveId& row : DRIVE_IDS)
    {
        // operator[] creates the inner map at the first row. A repeated id would overwrite the
        // earlier name, so an id may stand in its column just once.
        expected["CCommand_VCS_Drive2"][row.drive2] = row.name;
        // Without this condition id 0 would be expected of CCommand_VCS_Drive and be reported as
        // missing.
        if (row.drive != 0)
            expected["CCommand_VCS_Drive"][row.drive] = row.name;
    }

    // All classes are offered the same ids, including those of the other classes, so a class that
    // answers to a foreign id is caught.
    const std::vector<DWORD> scanned = ScannedIds();
    // Collects the ids of all classes together. As a set it counts an id that two classes know
    // once.
    std::set<DWORD> distinct;
    std::map<std::string, size_t> counts;
    for (const LeafClass& leaf : LEAF_CLASSES)
    {
        // Names the class in each failure of this round, since the text from Differences holds ids
        // and command names but no class.
        SCOPED_TRACE(leaf.name);
        IdNameMap known = KnownIds(leaf, scanned);
        // For a class without a map, operator[] supplies an empty one, and all ids it knows are
        // then listed as unexpected. Comparing the text with "" puts the whole list of differences
        // into the failure message.
        EXPECT_EQ(Differences(expected[leaf.name], known), "");
        counts[leaf.name] = known.size();
        for (const auto& [id, name] : known)
            distinct.insert(id);
    }
    // The fixed numbers guard the tables themselves. If a command were removed from both DRIVE_IDS
    // and the class, the comparison above would still pass, but this count would drop to 127. A
    // class absent from LEAF_CLASSES gives 0 here through operator[].
    EXPECT_EQ(counts["CCommand_VCS_Drive2"], 128u);
    EXPECT_EQ(counts["CCommand_VCS_Drive"], 91u);
    EXPECT_EQ(counts["CCommand_VCS_Plc2"], 25u);
    // 8 Common + 11 CanOpen + 14 DataRecorder + 128 Drive2 + 91 Drive + 25 Plc2 = 277. The 8 ids
    // of InputsOutputs add nothing, as Drive2 has the same ones. Adding a command changes this
    // total and possibly a count above.
    EXPECT_EQ(distinct.size(), 277u);
}

// Each class serves as the yardstick for the other, so this also reaches rows that have no golden
// row, such as 0x200004 / 0x100004. It says nothing about whether the shared definition is the
// intended one; that is left to the golden rows.
TEST(VcsCatalogue, BothDriveGenerationsShareEachDefinitionUnderTheirOwnIds)
{
    for (const DriveId& row : DRIVE_IDS)
    {
        // There is no counterpart to compare with, and 0 is not an id of CCommand_VCS_Drive.
        if (row.drive == 0)
            continue;
        SCOPED_TRACE(FormatString("0x%06X / 0x%06X %s", row.drive2, row.drive, row.name));
        // Here the id goes to the constructor, while KnownIds uses leaf.init, so the two tests
        // reach a definition by different ways.
        CCommand_VCS_Drive2 second(row.drive2);
        CCommand_VCS_Drive first(row.drive);
        // The ids are checked on their own because they differ between the classes, while the two
        // descriptions must be equal.
        EXPECT_EQ(second.GetCommandId(), row.drive2);
        EXPECT_EQ(first.GetCommandId(), row.drive);
        EXPECT_EQ(DescribeDefinition(first), DescribeDefinition(second));
    }
}

// The PLC class has the CAN, NMT and LSS commands under ids of its own. Their definitions must
// stay equal to those of CCommand_VCS_CanOpen, so a change in one class has to be made in the
// other as well.
TEST(VcsCatalogue, PlcCanFramesNmtAndLssRepeatThoseOfCanOpen)
{
    // CanOpen id first, Plc2 id second. The distance is 0x3F0050 in each pair, for example
    // 0x400060 - 0x10010, but the known ids have a gap between 0x10013 and 0x10020, so the pairs
    // are listed instead of counted through.
    const DWORD pairs[][2] = {{0x10010, 0x400060}, {0x10011, 0x400061}, {0x10012, 0x400062},
                              {0x10013, 0x400063}, {0x10020, 0x400070}, {0x10021, 0x400071}};
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(FormatString("0x%X / 0x%X", pair[0], pair[1]));
        CCommand_VCS_CanOpen canOpen(pair[0]);
        CCommand_VCS_Plc2 plc(pair[1]);
        // The object has to report the PLC id and not that of the CanOpen command it repeats.
        EXPECT_EQ(plc.GetCommandId(), pair[1]);
        EXPECT_EQ(DescribeDefinition(plc), DescribeDefinition(canOpen));
    }
}

// Unlike the PLC pairs, these two classes use the same numbers, so one id defines both objects.
TEST(VcsCatalogue, InputsOutputsRepeatTheDrive2DefinitionsExactly)
{
    // The ids run without a gap and the end is included, which gives eight rounds. An id added to
    // CCommand_VCS_InputsOutputs past 0x200077 needs a new end here.
    for (DWORD id = 0x200070; id <= 0x200077; ++id)
    {
        SCOPED_TRACE(FormatString("0x%X", id));
        CCommand_VCS_InputsOutputs io(id);
        CCommand_VCS_Drive2 drive(id);
        EXPECT_EQ(io.GetCommandId(), id);
        // Together with the line above this also ties the id of drive to the id of the loop.
        EXPECT_EQ(io.GetCommandId(), drive.GetCommandId());
        EXPECT_EQ(DescribeDefinition(io), DescribeDefinition(drive));
    }
}

// --- Complete definitions of a sample of rows ---

namespace
{
// Parameters as "name TYPE[=preset][ hidden]; ...", "-" for none.
struct GoldenRow
{
    // Passed to Define to choose the class, since GOLDEN_ROWS mixes rows of several classes.
    const char* className;
    DWORD id;
    const char* name;
    // Order counts: the position of an item in the text is the index under which the parameter is
    // looked up.
    const char* parameters;
    // Written like parameters, but checked against the return parameters, none of which may be
    // editable.
    const char* returnParameters;
};

// Drive rows are checked in both classes: "DRIVE 2" id, "DRIVE" id or 0.
struct GoldenDriveRow
{
    DWORD drive2;
    // The text columns hold for both classes, so a command whose definition differs between the
    // generations cannot be written as one row.
    DWORD drive;
    const char* name;
    const char* parameters;
    const char* returnParameters;
};

// A setter and its getter are written out separately because they need not mirror each other:
// SetVelocityUnits takes velocityNotationIndex INTEGER8, while GetVelocityUnits returns
// velocityNotation UNSIGNED8. Presets may be decimal or hexadecimal; 4294967295 and 0xFFFFFFFF
// lead to the same bytes. An item without a preset still has its value checked, against zero
// bytes.
const GoldenDriveRow GOLDEN_DRIVE_ROWS[] = {
    // Regulation, limits and units
    {0x200001, 0x100001, "SetPositionRegulatorGain",
     "P UNSIGNED16=100; I UNSIGNED16=100; D UNSIGNED16=100", "-"},
    {0x200002, 0x100002, "GetPositionRegulatorGain", "-",
     "P UNSIGNED16=100; I UNSIGNED16=100; D UNSIGNED16=100"},
    {0x200003, 0x100003, "SetPositionRegulatorFeedForward",
     "velocityFeedForward UNSIGNED16; accelerationFeedForward UNSIGNED16", "-"},
    {0x200010, 0x100005, "SetVelocityRegulatorGain", "P UNSIGNED16=100; I UNSIGNED16=100", "-"},
    {0x200011, 0x100006, "GetVelocityRegulatorGain", "-", "P UNSIGNED16=100; I UNSIGNED16=100"},
    {0x200013, 0, "GetVelocityRegulatorFeedForward", "-",
     "velocityFeedForward UNSIGNED16; accelerationFeedForward UNSIGNED16"},
    {0x200015, 0x100007, "SetCurrentRegulatorGain", "P UNSIGNED16=100; I UNSIGNED16=100", "-"},
    {0x200016, 0x100008, "GetCurrentRegulatorGain", "-", "P UNSIGNED16=100; I UNSIGNED16=100"},
    {0x200020, 0x100009, "SetMaxFollowingError", "MaxFollowingError UNSIGNED32=2000", "-"},
    {0x200021, 0x100010, "GetMaxFollowingError", "-", "MaxFollowingError UNSIGNED32=2000"},
    {0x200022, 0x100011, "SetMaxProfileVelocity", "MaxProfileVelocity UNSIGNED32=25000", "-"},
    {0x200023, 0x100012, "GetMaxProfileVelocity", "-", "MaxProfileVelocity UNSIGNED32=25000"},
    {0x200024, 0, "SetMaxAcceleration", "MaxAcceleration UNSIGNED32=0xFFFFFFFF", "-"},
    {0x200025, 0, "GetMaxAcceleration", "-", "MaxAcceleration UNSIGNED32=0xFFFFFFFF"},
    {0x200026, 0x100018, "SetVelocityUnits",
     "velocityDimensionIndex UNSIGNED8=164; velocityNotationIndex INTEGER8", "-"},
    {0x200027, 0x100019, "GetVelocityUnits", "-",
     "velocityDimension UNSIGNED8=0xA4; velocityNotation UNSIGNED8"},
    {0x200028, 0, "SetCurrentUnit", "currentUnit UNSIGNED32", "-"},
    {0x200029, 0, "GetCurrentUnit", "-", "currentUnit UNSIGNED32"},
    // Motor
    {0x200030, 0x100020, "GetMotorParameter", "-",
     "motorType UNSIGNED16=10; continuousCurrent UNSIGNED16=1; peakCurrent UNSIGNED16=1; "
     "polePair UNSIGNED8=1; thermalTimeConstant UNSIGNED16=40"},
    {0x200031, 0x100021, "SetMotorParameter",
     "motorType UNSIGNED16=10; continuousCurrent UNSIGNED16=1; peakCurrent UNSIGNED16=1; "
     "polePair UNSIGNED8=1; thermalTimeConstant UNSIGNED16=40",
     "-"},
    {0x200032, 0x100022, "SetMotorType", "motorType UNSIGNED16=10", "-"},
    {0x200033, 0x100023, "GetMotorType", "-", "motorType UNSIGNED16=10"},
    {0x200034, 0x100024, "SetDcMotorParameter",
     "nominalCurrent UNSIGNED16=1; maxOutputCurrent UNSIGNED16=1; thermalTimeConstant UNSIGNED16=40",
     "-"},
    {0x200035, 0x100025, "GetDcMotorParameter", "-",
     "nominalCurrent UNSIGNED16=1; maxOutputCurrent UNSIGNED16=1; thermalTimeConstant UNSIGNED16=40"},
    {0x200036, 0x100026, "SetEcMotorParameter",
     "nominalCurrent UNSIGNED16=1; maxOutputCurrent UNSIGNED16=1; thermalTimeConstant UNSIGNED16=40; "
     "nbOfPolePairs UNSIGNED8=1",
     "-"},
    {0x200037, 0x100027, "GetEcMotorParameter", "-",
     "nominalCurrent UNSIGNED16=1; maxOutputCurrent UNSIGNED16=1; thermalTimeConstant UNSIGNED16=40; "
     "nbOfPolePairs UNSIGNED8=1"},
    // Sensor
    {0x200040, 0x100030, "SetEncoderParameter", "counts UNSIGNED16=500; positionSensorType UNSIGNED16=1",
     "-"},
    {0x200041, 0x100031, "GetEncoderParameter", "-",
     "counts UNSIGNED16=500; positionSensorType UNSIGNED16=1"},
    {0x200042, 0x100032, "SetSensorType", "sensorType UNSIGNED16=1", "-"},
    {0x200043, 0x100033, "GetSensorType", "-", "sensorType UNSIGNED16=1"},
    {0x200044, 0x100034, "SetIncEncoderParameter",
     "encoderResolution UNSIGNED32=500; invertedPolarity BOOLEAN", "-"},
    {0x200045, 0x100035, "GetIncEncoderParameter", "-",
     "encoderResolution UNSIGNED32=500; invertedPolarity BOOLEAN"},
    {0x200046, 0x100036, "SetEncoderParameter", "invertedPolarity BOOLEAN", "-"},
    {0x200047, 0x100037, "GetEncoderParameter", "-", "invertedPolarity BOOLEAN"},
    {0x200048, 0, "SetSsiAbsEncoderParameter",
     "dataRate UNSIGNED16=500; nbOfMultiTurnDataBits UNSIGNED16=12; "
     "nbOfSingleTurnDataBits UNSIGNED16=13; invertedPolarity BOOLEAN",
     "-"},
    {0x200049, 0, "GetSsiAbsEncoderParameter", "-",
     "dataRate UNSIGNED16=500; nbOfMultiTurnDataBits UNSIGNED16=12; "
     "nbOfSingleTurnDataBits UNSIGNED16=13; invertedPolarity BOOLEAN"},
    // Inputs and outputs, position compare, position marker
    {0x200070, 0x100070, "DigitalInputConfiguration",
     "inputNb UNSIGNED16; configuration UNSIGNED16; mask BOOLEAN; polarity BOOLEAN; "
     "executionMask BOOLEAN",
     "-"},
    {0x200071, 0x100071, "DigitalOutputConfiguration",
     "outputNb UNSIGNED16; configuration UNSIGNED16; state BOOLEAN; mask BOOLEAN; polarity BOOLEAN",
     "-"},
    {0x200075, 0x100075, "GetAnalogInput", "number UNSIGNED16", "analog UNSIGNED16"},
    {0x200077, 0x100077, "SetAnalogOutput", "number UNSIGNED16; outputValue UNSIGNED16", "-"},
    {0x200080, 0, "SetPositionCompareParameter",
     "operationalMode UNSIGNED8; intervalMode UNSIGNED8; directionDependency UNSIGNED8; "
     "intervalWidth UNSIGNED16; intervalRepetitions UNSIGNED16; pulseWidth UNSIGNED16",
     "-"},
    {0x200081, 0, "GetPositionCompareParameter", "-",
     "operationalMode UNSIGNED8; intervalMode UNSIGNED8; directionDependency UNSIGNED8; "
     "intervalWidth UNSIGNED16; intervalRepetitions UNSIGNED16; pulseWidth UNSIGNED16"},
    {0x200084, 0, "EnablePositionCompare", "-", "-"},
    {0x200086, 0, "SetPositionCompareReferencePosition", "referencePosition INTEGER32", "-"},
    {0x200090, 0x100090, "SetPositionMarkerParameter",
     "number UNSIGNED16; positionMarkerEdgeType UNSIGNED8; positionMarkerMode UNSIGNED8=1", "-"},
    {0x200091, 0x100091, "GetPositionMarkerParameter", "-",
     "positionMarkerEdgeType UNSIGNED8; positionMarkerMode UNSIGNED8=1"},
    {0x200092, 0x100092, "ActivatePositionMarker", "number UNSIGNED16; polarity BOOLEAN", "-"},
    {0x200095, 0x100095, "ReadPositionMarkerCapturedPosition", "counterIndex UNSIGNED16",
     "capturedPosition INTEGER32"},
    {0x200096, 0x100096, "ResetPositionMarkerCounter", "-", "-"},
    // Serial number and base sector version
    {0x200220, 0x100220, "GetBaseSectorVersion", "-", "baseSectorVersion UNSIGNED16"},
    {0x200221, 0x100221, "GetSerialNumber", "-", "serialNumber UNSIGNED64"},
    // Current mode
    {0x200050, 0x100040, "GetCurrentMust", "-", "currentMust INTEGER16"},
    {0x200051, 0x100041, "SetCurrentMust", "currentMust INTEGER16", "-"},
    {0x200052, 0, "ActivateAnalogCurrentSetpoint",
     "analogInputNumber UNSIGNED16; scaling REAL32; offset INTEGER16", "-"},
    {0x200055, 0, "DisableAnalogCurrentSetpoint", "-", "-"},
    // Homing mode
    {0x200060, 0x100060, "FindHome", "homingMethod INTEGER8", "-"},
    {0x200061, 0x100061, "GetHomingParameter", "-",
     "homingAcceleration UNSIGNED32; speedSwitch UNSIGNED32; speedIndex UNSIGNED32; "
     "homeOffset INTEGER32; currentThreshold UNSIGNED16; homePosition INTEGER32"},
    {0x200062, 0x100062, "SetHomingParameter",
     "homingAcceleration UNSIGNED32; speedSwitch UNSIGNED32; speedIndex UNSIGNED32; "
     "homeOffset INTEGER32; currentThreshold UNSIGNED16; homePosition INTEGER32",
     "-"},
    {0x200065, 0x100065, "GetHomingState", "-", "homingAttained BOOLEAN; homingError BOOLEAN"},
    // Motion info
    {0x200100, 0x100100, "GetCurrentIs", "-", "currentIs INTEGER16"},
    {0x200103, 0x100103, "GetVelocityIs", "-", "velocityIs INTEGER32"},
    {0x200104, 0x100104, "GetVelocityIsAveraged", "-", "VelocityIsAveraged INTEGER32"},
    {0x200105, 0x100105, "GetCurrentIsAveraged", "-", "CurrentIsAveraged INTEGER16"},
    // Position mode
    {0x200111, 0x100111, "SetPositionMust", "positionMust INTEGER32", "-"},
    {0x200112, 0, "ActivateAnalogPositionSetpoint",
     "analogInputNumber UNSIGNED16; scaling REAL32; offset INTEGER32", "-"},
    // Profile position mode
    {0x200120, 0x100120, "GetPositionProfile", "-",
     "profileVelocity UNSIGNED32=1000; profileAcceleration UNSIGNED32=10000; "
     "profileDeceleration UNSIGNED32=10000"},
    {0x200121, 0x100121, "GetTargetPosition", "-", "targetPosition INTEGER32"},
    {0x200122, 0x100122, "HaltPositionMovement", "nodeID UNSIGNED16 hidden", "-"},
    {0x200123, 0x100123, "MoveToPosition",
     "targetPosition INTEGER32=1000; absolute BOOLEAN; immediately BOOLEAN=1", "-"},
    {0x200124, 0x100124, "SetPositionProfile",
     "profileVelocity UNSIGNED32=1000; profileAcceleration UNSIGNED32=10000; "
     "profileDeceleration UNSIGNED32=10000",
     "-"},
    {0x200125, 0x100125, "EnablePositionWindow",
     "positionWindow UNSIGNED32=4294967295; positionWindowTime UNSIGNED16", "-"},
    {0x200126, 0x100126, "DisablePositionWindow", "-", "-"},
    // Interpolated position mode
    {0x200140, 0, "SetIpmBufferParameter",
     "underflowWarningLimit UNSIGNED16=4; overflowWarningLimit UNSIGNED16=60", "-"},
    {0x200141, 0, "GetIpmBufferParameter", "-",
     "underflowWarningLimit UNSIGNED16=4; overflowWarningLimit UNSIGNED16=60; "
     "maxBufferSize UNSIGNED32"},
    {0x200143, 0, "GetFreeIpmBufferSize", "-", "bufferSize UNSIGNED32"},
    {0x200144, 0, "AddPvtValueToIpmBuffer",
     "position UNSIGNED32; velocity UNSIGNED32; time UNSIGNED8", "-"},
    {0x200147, 0, "GetIpmStatus", "-",
     "trajectoryRunning BOOLEAN; isUnderflowWarning BOOLEAN; isOverflowWarning BOOLEAN; "
     "isVelocityWarning BOOLEAN; isAccelerationWarning BOOLEAN; isUnderflowError BOOLEAN; "
     "isOverflowError BOOLEAN; isVelocityError BOOLEAN; isAccelerationError BOOLEAN"},
    // Profile velocity mode
    {0x200131, 0x100131, "GetVelocityProfile", "-",
     "profileAcceleration UNSIGNED32; profileDeceleration UNSIGNED32"},
    {0x200133, 0x100133, "MoveWithVelocity", "targetVelocity INTEGER32", "-"},
    {0x200135, 0, "EnableVelocityWindow",
     "velocityWindow UNSIGNED32=0xFFFFFFFF; velocityWindowTime UNSIGNED16", "-"},
    {0x200136, 0, "DisableVelocityWindow", "-", "-"},
    // State machine
    {0x200170, 0x100170, "ClearFault", "-", "-"},
    {0x200174, 0x100174, "GetOperationMode", "-", "mode INTEGER8"},
    {0x200175, 0x100175, "GetQuickStopState", "-", "isQuickStoped BOOLEAN"},
    {0x200178, 0x100178, "SetOperationMode", "mode INTEGER8", "-"},
    // Velocity mode
    {0x200200, 0x100200, "GetVelocityMust", "-", "velocityMust INTEGER32"},
    {0x200202, 0, "ActivateAnalogVelocitySetpoint",
     "analogInputNumber UNSIGNED16; scaling REAL32; offset INTEGER32", "-"},
    // Master encoder mode
    {0x200150, 0x100150, "SetMasterEncoderParameter",
     "scalingNumerator UNSIGNED16=1; scalingDenominator UNSIGNED16=1; polarity UNSIGNED8; "
     "maxVelocity UNSIGNED32=25000; maxAcceleration UNSIGNED32=0xFFFFFFFF",
     "-"},
    {0x200151, 0x100151, "GetMasterEncoderParameter", "-",
     "scalingNumerator UNSIGNED16=1; scalingDenominator UNSIGNED16=1; polarity UNSIGNED8; "
     "maxVelocity UNSIGNED32=25000; maxAcceleration UNSIGNED32=0xFFFFFFFF"},
    // Step/direction mode
    {0x200160, 0x100160, "SetStepDirectionParameter",
     "scalingNumerator UNSIGNED16=1; scalingDenominator UNSIGNED16=1; polarity UNSIGNED8; "
     "maxVelocity UNSIGNED32=25000; maxAcceleration UNSIGNED32=0xFFFFFFFF",
     "-"},
    {0x200161, 0x100161, "GetStepDirectionParameter", "-",
     "scalingNumerator UNSIGNED16=1; scalingDenominator UNSIGNED16=1; polarity UNSIGNED8; "
     "maxVelocity UNSIGNED32=25000; maxAcceleration UNSIGNED32=0xFFFFFFFF"},
};

// Similar commands can differ in the order of their values: GetObject returns data before
// nbOfBytesRead, GetVariable the other way round. The order is checked by index, so look at it
// when copying a row. Items are separated by semicolons, and a long text is split into adjacent
// literals that the language joins, so the blank after the last semicolon of a piece belongs to
// the text.
const GoldenRow GOLDEN_ROWS[] = {
    {"CCommand_VCS_Common", 0x10, "ResetDevice", "waitForReboot BOOLEAN", "-"},
    {"CCommand_VCS_Common", 0x11, "ClearDeviceErrors", "-", "-"},
    {"CCommand_VCS_Common", 0x12, "GetNbOfDeviceErrors", "-", "nbOfDeviceError UNSIGNED8"},
    {"CCommand_VCS_Common", 0x13, "GetDeviceErrorCode", "errorNumber UNSIGNED8",
     "deviceErrorCode UNSIGNED32"},
    {"CCommand_VCS_Common", 0x21, "GetVersion", "-",
     "hardwareVersion UNSIGNED16; softwareVersion UNSIGNED16; applicationNumber UNSIGNED16; "
     "applicationVersion UNSIGNED16"},
    {"CCommand_VCS_Common", 0x22, "GetDeviceType", "-", "deviceType UNSIGNED32"},

    {"CCommand_VCS_CanOpen", 0x10001, "GetObject",
     "objectIndex UNSIGNED16; objectSubIndex UNSIGNED8; nbOfBytesToRead UNSIGNED32",
     "data OCTET_STRING; nbOfBytesRead UNSIGNED32"},
    {"CCommand_VCS_CanOpen", 0x10002, "SetObject",
     "objectIndex UNSIGNED16; objectSubIndex UNSIGNED8; data OCTET_STRING; "
     "nbOfBytesToWrite UNSIGNED32",
     "nbOfBytesWritten UNSIGNED32"},
    {"CCommand_VCS_CanOpen", 0x10005, "RestoreFactory", "-", "-"},
    {"CCommand_VCS_CanOpen", 0x10010, "RequestCANFrame", "cobId UNSIGNED16; length UNSIGNED16",
     "data OCTET_STRING"},
    {"CCommand_VCS_CanOpen", 0x10011, "SendCANFrame",
     "cobId UNSIGNED16; length UNSIGNED16; data OCTET_STRING", "-"},
    {"CCommand_VCS_CanOpen", 0x10012, "ReadCANFrame",
     "cobId UNSIGNED16; length UNSIGNED16; timeout UNSIGNED32", "data OCTET_STRING"},
    {"CCommand_VCS_CanOpen", 0x10013, "SendNMTService",
     "nodeIdentifier UNSIGNED16; commandSpecifier UNSIGNED16", "-"},
    {"CCommand_VCS_CanOpen", 0x10020, "SendLSSFrame", "data OCTET_STRING", "errorCode UNSIGNED32"},
    {"CCommand_VCS_CanOpen", 0x10021, "ReadLSSFrame", "timeout UNSIGNED16=10",
     "errorCode UNSIGNED32; data OCTET_STRING"},

    {"CCommand_VCS_DataRecorder", 0x20000, "SetRecorderParameter",
     "samplingPeriod UNSIGNED16=10; nbOfPrecedingSamples UNSIGNED16", "-"},
    {"CCommand_VCS_DataRecorder", 0x20001, "GetRecorderParameter", "-",
     "samplingPeriod UNSIGNED16=10; nbOfPrecedingSamples UNSIGNED16"},
    {"CCommand_VCS_DataRecorder", 0x20002, "EnableTrigger", "triggerType UNSIGNED8", "-"},
    {"CCommand_VCS_DataRecorder", 0x20004, "ActivateChannel",
     "channelNumber UNSIGNED8; objectIndex UNSIGNED16; objectSubIndex UNSIGNED8; "
     "objectSize UNSIGNED8",
     "-"},
    {"CCommand_VCS_DataRecorder", 0x20012, "ForceTrigger", "-", "-"},
    {"CCommand_VCS_DataRecorder", 0x20013, "IsRecorderRunning", "-", "running BOOLEAN"},
    {"CCommand_VCS_DataRecorder", 0x20014, "IsRecorderTriggered", "-", "triggered BOOLEAN"},
    {"CCommand_VCS_DataRecorder", 0x20020, "ReadChannelVectorSize", "-", "vectorSize UNSIGNED32=512"},
    {"CCommand_VCS_DataRecorder", 0x20021, "ReadChannelDataVector",
     "channelNumber UNSIGNED8; vectorSize UNSIGNED32", "dataVector OCTET_STRING"},
    {"CCommand_VCS_DataRecorder", 0x20030, "ReadDataBuffer", "bufferSizeToRead UNSIGNED32",
     "dataBuffer OCTET_STRING; bufferSizeRead UNSIGNED32; vectorStartOffset UNSIGNED16; "
     "maxNbOfSamples UNSIGNED16; nbOfRecordedSamples UNSIGNED16"},

    {"CCommand_VCS_InputsOutputs", 0x200070, "DigitalInputConfiguration",
     "inputNb UNSIGNED16; configuration UNSIGNED16; mask BOOLEAN; polarity BOOLEAN; "
     "executionMask BOOLEAN",
     "-"},
    {"CCommand_VCS_InputsOutputs", 0x200072, "AnalogInputConfiguration",
     "inputNb UNSIGNED16; configuration UNSIGNED16; executionMask BOOLEAN", "-"},
    {"CCommand_VCS_InputsOutputs", 0x200073, "GetAllDigitalInputs", "-", "inputs UNSIGNED16"},
    {"CCommand_VCS_InputsOutputs", 0x200076, "SetAllDigitalOutputs", "outputs UNSIGNED16", "-"},

    {"CCommand_VCS_Plc2", 0x400001, "SetBootupBehavior", "programControl UNSIGNED16", "-"},
    {"CCommand_VCS_Plc2", 0x400002, "GetBootupBehavior", "-", "programControl UNSIGNED16"},
    {"CCommand_VCS_Plc2", 0x400021, "ColdstartPlc", "-", "-"},
    {"CCommand_VCS_Plc2", 0x400025, "GetPlcStatus", "-",
     "isProgramRunning BOOLEAN; isProgramAvailable BOOLEAN"},
    {"CCommand_VCS_Plc2", 0x400030, "InitVariableTable",
     "length UNSIGNED16; projectPathName OCTET_STRING", "-"},
    {"CCommand_VCS_Plc2", 0x400031, "SetVariable",
     "nameLength UNSIGNED32; variableName OCTET_STRING; nbOfBytesToWrite UNSIGNED32; "
     "data OCTET_STRING",
     "nbOfBytesWritten UNSIGNED32"},
    {"CCommand_VCS_Plc2", 0x400032, "GetVariable",
     "nameLength UNSIGNED32; variableName OCTET_STRING; nbOfBytesToRead UNSIGNED32",
     "nbOfBytesRead UNSIGNED32; data OCTET_STRING"},
    {"CCommand_VCS_Plc2", 0x400040, "SetProcessInput",
     "processInputType UNSIGNED16; elementNumber UNSIGNED8; nbOfBytesToWrite UNSIGNED32; "
     "data OCTET_STRING",
     "nbOfBytesWritten UNSIGNED32"},
    {"CCommand_VCS_Plc2", 0x400043, "GetProcessOutputBit",
     "processOutputType UNSIGNED16; elementNumber UNSIGNED8; bitNumber UNSIGNED8",
     "bitState UNSIGNED8"},
    {"CCommand_VCS_Plc2", 0x400050, "SetProcessInputImage",
     "selectionStart UNSIGNED32; selectionLength UNSIGNED32; data OCTET_STRING", "-"},
    {"CCommand_VCS_Plc2", 0x400051, "GetProcessOutputImage",
     "selectionStart UNSIGNED32; selectionLength UNSIGNED32", "data OCTET_STRING"},
    {"CCommand_VCS_Plc2", 0x400062, "ReadCANFrame",
     "cobId UNSIGNED16; length UNSIGNED16; timeout UNSIGNED32", "data OCTET_STRING"},
    {"CCommand_VCS_Plc2", 0x400063, "SendNMTService",
     "nodeIdentifier UNSIGNED16; commandSpecifier UNSIGNED16", "-"},
    {"CCommand_VCS_Plc2", 0x400071, "ReadLSSFrame", "timeout UNSIGNED16=10",
     "errorCode UNSIGNED32; data OCTET_STRING"},
    {"CCommand_VCS_Plc2", 0x400080, "GetBaseSectorVersion", "-", "baseSectorVersion UNSIGNED16"},
    {"CCommand_VCS_Plc2", 0x400081, "GetSerialNumber", "-", "serialNumber UNSIGNED64"},
};

// Translates the type word of a golden row into what a parameter must report: the code from
// GetType and the byte count from GetLength.
struct TypeInfo
{
    // Compared exactly, including case, once the preset has been cut off the word.
    const char* name;
    // The codes are not consecutive, OCTET_STRING having 10 and UNSIGNED64 having 27, so the
    // position in TYPES cannot stand in for them.
    int code;
    // Also decides how many bytes of the preset are compared; with 0 no value is read at all.
    DWORD length;
};

// Type codes and value lengths of the parameter types: BOOLEAN is a 4-byte BOOL, an OCTET_STRING
// starts empty.
const TypeInfo TYPES[] = {
    {"BOOLEAN", 1, 4},    {"INTEGER8", 2, 1},   {"INTEGER16", 3, 2},     {"INTEGER32", 4, 4},
    {"UNSIGNED8", 5, 1},  {"UNSIGNED16", 6, 2}, {"UNSIGNED32", 7, 4},    {"REAL32", 8, 4},
    {"OCTET_STRING", 10, 0}, {"UNSIGNED64", 27, 8},
};

// What one item of a golden text demands of a parameter. The defaults remain for an item whose
// type is not in TYPES: code 0, which no listed type has, and no bytes.
struct ExpectedParameter
{
    std::string name;
    int type = 0;
    DWORD length = 0;
    // Holds exactly length bytes, lowest byte first, to be compared with the data read from the
    // command.
    std::vector<BYTE> value;
    // A hidden parameter is expected to be neither visible nor editable.
    bool hidden = false;
};

// Turns a golden text into expectations, one per item and in the same order.
// "velocityDimensionIndex UNSIGNED8=164; velocityNotationIndex INTEGER8" gives two: type 5 with
// the byte A4, then type 2 with the byte 00.
std::vector<ExpectedParameter> ParseParameters(const std::string& text)
{
    std::vector<ExpectedParameter> result;
    // Without this case the dash would be read as a parameter of that name with an unknown type.
    if (text == "-")
        return result;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ';'))
    {
        // After the split at ';' each further item starts with a blank, which the >> below skips.
        std::stringstream words(item);
        std::string name, type, flag;
        // Without a third word flag stays empty and hidden becomes false. Type and preset are read
        // as one word, so no blank may stand around '='.
        words >> name >> type >> flag;
        ExpectedParameter p;
        p.name = name;
        p.hidden = flag == "hidden";
        // Keeps its 0 when the item has no '=', so zero bytes are expected.
        unsigned long long preset = 0;
        if (size_t eq = type.find('='); eq != std::string::npos)
        {
            // Base 0 takes the base from the prefix: 164 and 0xA4 give the same number, while a
            // leading 0 alone would mean octal. Presets are whole numbers, and the REAL32 items
            // have none.
            preset = std::strtoull(type.c_str() + eq + 1, nullptr, 0);
            // Leaves the bare type for the search below, UNSIGNED8 from "UNSIGNED8=164". This has
            // to follow the conversion, which still needs the digits.
            type.resize(eq);
        }
        bool known = false;
        for (const TypeInfo& t : TYPES)
        {
            if (type == t.name)
            {
                p.type = t.code;
                p.length = t.length;
                known = true;
            }
        }
        // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The item is kept all the same, so the items after it stay at their index.
        EXPECT_TRUE(known) << "golden table names an unknown type: " << item;
        // Cuts the preset into bytes, lowest first: 25000 is 0x61A8 and becomes A8 61 00 00 as
        // UNSIGNED32, and BOOLEAN=1 becomes 01 00 00 00. The largest shift is 56, for the last
        // byte of an UNSIGNED64, and stays within the 64 bits of preset.
        for (DWORD i = 0; i < p.length; ++i)
            p.value.push_back(BYTE(preset >> (8 * i)));
        result.push_back(p);
    }
    return result;
}

// Checks one of the two lists of a defined command, the return parameters if returns is true. It
// compares position by position and then makes sure that nothing follows the last expected entry.
void ExpectParameters(CCommand_VCS& command, const std::string& text, bool returns)
{
    std::vector<ExpectedParameter> expected = ParseParameters(text);
    CParameterInfo* info = command.GetParameterInfo();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const ExpectedParameter& e = expected[i];
        // Lasts until the end of the round, so each failure below names the parameter and the list
        // it is in.
        SCOPED_TRACE((returns ? "return parameter " : "parameter ") + e.name);
        int index = int(i);
        // The casts give both branches of the conditional the same pointer type, so one set of
        // checks serves both lists.
        CParameterBase* p = returns ? static_cast<CParameterBase*>(info->FindReturnParameter(index))
                                    : static_cast<CParameterBase*>(info->FindParameter(index));
        // Leaves the function, since p is used below. The rest of this list goes unchecked, but
        // the caller continues.
        ASSERT_NE(p, nullptr);
        // The stored index must agree with the position, by which the data is also fetched below.
        EXPECT_EQ(p->GetIndex(), index);
        EXPECT_EQ(p->GetName(), e.name);
        EXPECT_EQ(p->GetType(), e.type);
        // The golden text has no place for an element count, so a single element is expected
        // throughout.
        EXPECT_EQ(p->GetElementCount(), 1u);
        // bool() reduces the result to true or false, so a nonzero value other than 1 also counts
        // as true.
        EXPECT_EQ(bool(p->IsVisible()), !e.hidden);
        // Just a visible input may be edited; a return parameter must not be, whether hidden or
        // not.
        EXPECT_EQ(bool(p->IsEditable()), !returns && !e.hidden);
        EXPECT_EQ(p->GetLength(), e.length);
        // Sized by the expected length and not by the reported one, so a wrong GetLength does not
        // change how many bytes are compared.
        std::vector<BYTE> value(e.length);
        // An OCTET_STRING starts with nothing to fetch, and data() of an empty vector may be null,
        // so no read is made. Both sides of the comparison below are then empty.
        if (e.length != 0)
        {
            // Nothing has been written to the command since it was defined, so the value read here
            // is the preset.
            BOOL read = returns ? command.GetReturnParameterData(index, value.data(), e.length)
                                : command.GetParameterData(index, value.data(), e.length);
            EXPECT_TRUE(read);
        }
        // Compared as text so that a failure shows the bytes of both sides.
        EXPECT_EQ(Hex(value), Hex(e.value));
    }
    // Looking up one index past the last must give null; otherwise the command has more parameters
    // than the row. For "-" this is index 0 and the one check made, as the loop does not run.
    int past = int(expected.size());
    // The casts to void* again give both branches one type; here it matters just whether the
    // pointer is null.
    EXPECT_EQ(returns ? static_cast<void*>(info->FindReturnParameter(past))
                      : static_cast<void*>(info->FindParameter(past)),
              nullptr)
        << "more " << (returns ? "return parameters" : "parameters") << " than " << past;
}

// Checks one golden row against one class: name, id and layer first, then both parameter lists.
// The command is obtained from Define anew for each call, so the rows do not depend on their
// order.
void ExpectDefinition(const std::string& className, DWORD id, const char* name,
                      const char* parameters, const char* returnParameters)
{
    SCOPED_TRACE(FormatString("%s 0x%X %s", className.c_str(), id, name));
    std::unique_ptr<CCommand_VCS> command = Define(className, id);
    // Stops before the pointer is used. ASSERT leaves just this function, so the calling test goes
    // on with the next row.
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetCommandName(), name);
    EXPECT_EQ(command->GetCommandId(), id);
    // The layer is the same for all golden rows, so it is a constant here and not a column of the
    // tables.
    EXPECT_EQ(command->GetLayerId(), 4);
    // The last argument selects the list, false for the inputs and true for the return parameters.
    // The second call runs even if the first one ended early.
    ExpectParameters(*command, parameters, false);
    ExpectParameters(*command, returnParameters, true);
}
} // namespace

TEST(VcsCatalogue, DriveDefinitionsMatchTheGoldenRowsInBothGenerations)
{
    for (const GoldenDriveRow& row : GOLDEN_DRIVE_ROWS)
    {
        // One row is checked twice: 0x200001 here and 0x100001 in CCommand_VCS_Drive below must
        // both give its name, parameters and return parameters.
        ExpectDefinition("CCommand_VCS_Drive2", row.drive2, row.name, row.parameters,
                         row.returnParameters);
        // Rows with 0 are checked in the second generation alone; without the condition Define
        // would be asked for id 0.
        if (row.drive != 0)
            ExpectDefinition("CCommand_VCS_Drive", row.drive, row.name, row.parameters,
                             row.returnParameters);
    }
}

// Each row names its own class, so rows may stand in any order and a row for a further class needs
// no change in this test.
TEST(VcsCatalogue, OtherDefinitionsMatchTheGoldenRows)
{
    for (const GoldenRow& row : GOLDEN_ROWS)
        ExpectDefinition(row.className, row.id, row.name, row.parameters, row.returnParameters);
}

}  // namespace
}  // namespace VcsCatalogueGoldenTestLocal
