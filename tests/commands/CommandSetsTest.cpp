/*
 * Checks which commands the sets and groups hold, in what order they describe them as XML, and how
 * a gateway and a journal manager reach them. Objects are built by class name or directly, their
 * commands are walked through the sub-sets, and descriptions are written under a "CommandInfo"
 * element and read back as names, ids or whole trees. The expected values are literal lists, a
 * golden text and a table of ids, so adding, moving or renaming a command in a set means changing
 * them as well. Each test builds its own objects; only constant tables are shared between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/CommandGroupsStandard_VCS.h"
#include "commands/CommandSetTestSupport.h"
#include "commands/CommandSetsDrive2_VCS.h"
#include "commands/CommandSetsDrive_VCS.h"
#include "commands/CommandSetsShared_VCS.h"
#include "core/Gateway.h"
#include "core/JournalManagerBase.h"

namespace CommandSetsTestLocal
{
namespace
{

using namespace command_sets_test;

// The return values matter because a group acts on them: it stops binding at the first set that
// answers FALSE. A set class that does not override InitGateway inherits that FALSE, which
// CFailingSet further down relies on, while a group base answers TRUE with no layout given to it.
TEST(CommandSetBases, SetsThatBindNothingFailGroupsSucceed)
{
    CGateway gateway;
    CCommandSetBase_VCS setVcs;
    CCommandSetBase_DCS setDcs;
    CCommandGroupBase_VCS groupVcs;
    CCommandGroupBase_DCS groupDcs;
    EXPECT_FALSE(setVcs.InitGateway(&gateway));
    EXPECT_FALSE(setDcs.InitGateway(&gateway));
    EXPECT_TRUE(groupVcs.InitGateway(&gateway));
    EXPECT_TRUE(groupDcs.InitGateway(&gateway));
    EXPECT_EQ(groupVcs.GetName(), "");

    // One document serves both bases. A null return alone would not show that nothing was written,
    // since a set can append its element first and fail afterwards, so the child list of the
    // parent is checked as well once both calls are done.
    Description d;
    EXPECT_EQ(setVcs.WriteCommandSetXml(&d.file, d.pInfo, FALSE), nullptr);
    EXPECT_EQ(setDcs.WriteCommandSetXml(&d.file, d.pInfo, FALSE), nullptr);
    EXPECT_TRUE(d.pInfo->m_children.empty());
}

// Creation by name goes through the run-time class lookup, so a class that cannot be found there
// gives no compile error, only a null object when the name is asked for.
TEST(CommandSetBases, AreRunTimeClassesCreatableByName)
{
    for (const char* name : {"CCommandSetBase_VCS", "CCommandSetBase_DCS", "CCommandGroupBase_VCS",
                             "CCommandGroupBase_DCS"})
    {
        // The created object belongs to the caller, so it goes straight into a unique_ptr. The
        // assertion below has to be fatal because the lines after it dereference the object.
        std::unique_ptr<CObject> object(CRuntimeClass::CreateObject(name));
        ASSERT_NE(object, nullptr) << name;
        // The object has to report its own class name. A class without run-time class data of its
        // own would report that of its base, and this comparison would show it.
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
        EXPECT_EQ(object->GetRuntimeClass()->m_wSchema, 1u);
    }
}

// Every set class is creatable by name and complete: each of its commands and those of its
// sub-sets is defined by its id in the virtual command set layer.
TEST(CommandSets, CreatedByNameHoldDefinedCommands)
{
    // The numbers are the commands a set holds itself, without those of its sub-sets:
    // "Configuration" of Drive2 counts 20 here, although a walk that includes its "Motor" (8) and
    // "Sensor" (10) sub-sets meets 38. Held is also not the same as described: the error handling
    // set holds 5 commands and describes 4, the general gateway set holds 4 and describes 3.
    const std::vector<std::pair<const char*, int>> vcsSets = {
        {"CCommandSetConfiguration_VCS_Drive2", 20}, {"CCommandSetConfigurationMotor_VCS_Drive2", 8},
        {"CCommandSetConfigurationSensor_VCS_Drive2", 10}, {"CCommandSetCurrentMode_VCS_Drive2", 6},
        {"CCommandSetHomingMode_VCS_Drive2", 5}, {"CCommandSetInputsOutputs_VCS_Drive2", 7},
        {"CCommandSetOutputsPositionCompare_VCS_Drive2", 7}, {"CCommandSetInputsPositionMarker_VCS_Drive2", 7},
        {"CCommandSetInterpolatedPositionMode_VCS_Drive2", 8}, {"CCommandSetMasterEncoderMode_VCS_Drive2", 2},
        {"CCommandSetMotionInfo_VCS_Drive2", 4}, {"CCommandSetPositionMode_VCS_Drive2", 6},
        {"CCommandSetProfilePositionMode_VCS_Drive2", 7}, {"CCommandSetProfileVelocityMode_VCS_Drive2", 7},
        {"CCommandSetStateMachine_VCS_Drive2", 10}, {"CCommandSetStepDirectionMode_VCS_Drive2", 2},
        {"CCommandSetVelocityMode_VCS_Drive2", 6},
        {"CCommandSetConfiguration_VCS_Drive", 10}, {"CCommandSetConfigurationMotor_VCS_Drive", 8},
        {"CCommandSetConfigurationSensor_VCS_Drive", 8}, {"CCommandSetCurrentMode_VCS_Drive", 2},
        {"CCommandSetHomingMode_VCS_Drive", 5}, {"CCommandSetInputsOutputs_VCS_Drive", 6},
        {"CCommandSetInputsPositionMarker_VCS_Drive", 7}, {"CCommandSetMotionInfo_VCS_Drive", 4},
        {"CCommandSetPositionMode_VCS_Drive", 2}, {"CCommandSetProfilePositionMode_VCS_Drive", 7},
        {"CCommandSetProfileVelocityMode_VCS_Drive", 5}, {"CCommandSetStateMachine_VCS_Drive", 10},
        {"CCommandSetVelocityMode_VCS_Drive", 2},
        {"CCommandSetVersion_VCS_Common", 2}, {"CCommandSetErrorHandling_VCS_Common", 5},
        {"CCommandSetObjectDictionary_VCS_CanOpen", 4}, {"CCommandSetLayerSettingServices_VCS_CanOpen", 2},
        {"CCommandSetGeneralGateway_VCS_CanOpen", 4}, {"CCommandSetDataRecording_VCS_DataRecorder", 13},
    };
    for (const auto& [className, commandCount] : vcsSets)
    {
        // Names the class in the message of a failure in this round, including one raised inside
        // the lambda below, where the class name is not at hand.
        SCOPED_TRACE(className);
        // CreateByName casts the object to the requested type without a check of its own, so the
        // IsKindOf expectation below is what establishes that the class named in the table really
        // derives from the set base.
        auto set = CreateByName<CCommandSetBase_VCS>(className);
        ASSERT_NE(set, nullptr);
        EXPECT_STREQ(set->GetRuntimeClass()->m_lpszClassName, className);
        EXPECT_EQ(set->GetRuntimeClass()->m_wSchema, 1u);
        EXPECT_TRUE(set->IsKindOf(RUNTIME_CLASS(CCommandSetBase_VCS)));
        EXPECT_EQ(set->GetCommandCount(), commandCount);
        // The walk goes down into sub-sets, so the commands of "Motor", for example, are checked
        // under "Configuration" and again under the entry for their own class. The assertion
        // inside the lambda returns only from the lambda: a null command is reported and the walk
        // goes on with the next one.
        ForEachCommand(set.get(), [](CCommandRoot* pCommand) {
            ASSERT_NE(pCommand, nullptr);
            EXPECT_NE(pCommand->GetCommandId(), 0u);
            EXPECT_FALSE(pCommand->GetCommandName().empty());
            EXPECT_EQ(pCommand->GetLayerId(), VIRTUAL_COMMAND_SET_LAYER);
        });
    }
}

// The order is fixed in two steps: the set's own commands come first, then its sub-sets, each in
// its own order. Outline puts the element name before the "Name" attribute, so a sub-set written
// as a plain command would not pass.
TEST(CommandSetDescription, InputsAndOutputsListsCommandsThenSubSets)
{
    struct Case
    {
        // A factory instead of an object, so that the table can be constant and each round gets a
        // fresh set. It returns a raw pointer that the caller has to own; the loop below hands it
        // to a unique_ptr at once.
        std::function<CCommandSetBase_VCS*()> make;
        Names outline;
    };
    // The two generations differ in two entries: only Drive2 has "SetAnalogOutput" and the
    // "Position Compare" sub-set. That gives 7 commands and 2 sub-sets against 6 commands and 1
    // sub-set.
    const std::vector<Case> cases = {
        {[] { return new CCommandSetInputsOutputs_VCS_Drive2; },
         {"Command:DigitalInputConfiguration", "Command:DigitalOutputConfiguration", "Command:GetAllDigitalInputs",
          "Command:GetAllDigitalOutputs", "Command:GetAnalogInput", "Command:SetAllDigitalOutputs",
          "Command:SetAnalogOutput", "CommandSubSet:Position Compare", "CommandSubSet:Position Marker"}},
        {[] { return new CCommandSetInputsOutputs_VCS_Drive; },
         {"Command:DigitalInputConfiguration", "Command:DigitalOutputConfiguration", "Command:GetAllDigitalInputs",
          "Command:GetAllDigitalOutputs", "Command:GetAnalogInput", "Command:SetAllDigitalOutputs",
          "CommandSubSet:Position Marker"}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CCommandSetBase_VCS> set(c.make());
        // A new document for each case. The element returned below lives in this document's tree,
        // so the pointer is good only as long as the document is.
        Description d;
        const Element* pSet = set->WriteCommandSetXml(&d.file, d.pInfo, FALSE);
        ASSERT_NE(pSet, nullptr);
        EXPECT_EQ(pSet->m_text, "CommandSet");
        EXPECT_EQ(Attribute(pSet, "Name"), "Input and Outputs");
        EXPECT_EQ(Outline(pSet), c.outline);
    }

    // The outlines above stop at the names of the sub-sets; this second part goes one level deeper
    // and reads the commands inside them, for Drive2 alone, as it has both sub-sets.
    CCommandSetInputsOutputs_VCS_Drive2 set;
    Description d;
    const Element* pSet = set.WriteCommandSetXml(&d.file, d.pInfo, FALSE);
    ASSERT_NE(pSet, nullptr);
    const auto subSets = Children(pSet, "CommandSubSet");
    // Fatal, because the lines below index the list at 0 and 1 without another check.
    ASSERT_EQ(subSets.size(), 2u);
    EXPECT_EQ(CommandNames(subSets[0]),
              (Names{"GetPositionCompareParameter", "SetPositionCompareParameter",
                     "SetPositionCompareReferencePosition", "ActivatePositionCompare", "DeactivatePositionCompare",
                     "EnablePositionCompare", "DisablePositionCompare"}));
    EXPECT_EQ(CommandNames(subSets[1]),
              (Names{"GetPositionMarkerParameter", "SetPositionMarkerParameter", "ActivatePositionMarker",
                     "DeactivatePositionMarker", "ReadPositionMarkerCounter", "ReadPositionMarkerCapturedPosition",
                     "ResetPositionMarkerCounter"}));
}

// Both generations are written into the same document, one after the other under the same parent.
// Each call returns its own set element, so the two descriptions can be read separately.
TEST(CommandSetDescription, ConfigurationEndsWithMotorAndSensor)
{
    CCommandSetConfiguration_VCS_Drive2 drive2;
    CCommandSetConfiguration_VCS_Drive drive;
    Description d;
    const Element* pDrive2 = drive2.WriteCommandSetXml(&d.file, d.pInfo, FALSE);
    const Element* pDrive = drive.WriteCommandSetXml(&d.file, d.pInfo, FALSE);
    ASSERT_NE(pDrive2, nullptr);
    ASSERT_NE(pDrive, nullptr);

    // CommandNames looks only at direct "Command" children, so the commands of the "Motor" and
    // "Sensor" sub-sets do not appear in this list of 20. The getters come first, then the setters
    // in the same order.
    EXPECT_EQ(CommandNames(pDrive2),
              (Names{"GetCurrentRegulatorGain", "GetPositionRegulatorGain", "GetPositionRegulatorFeedForward",
                     "GetVelocityRegulatorGain", "GetVelocityRegulatorFeedForward", "GetMaxFollowingError",
                     "GetMaxProfileVelocity", "GetMaxAcceleration", "GetVelocityUnits", "GetCurrentUnit",
                     "SetCurrentRegulatorGain", "SetPositionRegulatorGain", "SetPositionRegulatorFeedForward",
                     "SetVelocityRegulatorGain", "SetVelocityRegulatorFeedForward", "SetMaxFollowingError",
                     "SetMaxProfileVelocity", "SetMaxAcceleration", "SetVelocityUnits", "SetCurrentUnit"}));
    // The first generation leaves out the feed-forward, acceleration and unit commands. The ten
    // that remain keep their relative order from the list above.
    EXPECT_EQ(CommandNames(pDrive),
              (Names{"GetCurrentRegulatorGain", "GetPositionRegulatorGain", "GetVelocityRegulatorGain",
                     "GetMaxFollowingError", "GetMaxProfileVelocity", "SetCurrentRegulatorGain",
                     "SetPositionRegulatorGain", "SetVelocityRegulatorGain", "SetMaxFollowingError",
                     "SetMaxProfileVelocity"}));
    for (const Element* pSet : {pDrive2, pDrive})
    {
        Names outline = Outline(pSet);
        // Without this check, end() - 2 below would point before the beginning of a shorter
        // outline, which is undefined behaviour. Comparing just the last two entries keeps this
        // step independent of how many commands precede the sub-sets, 20 or 10.
        ASSERT_GE(outline.size(), 2u);
        EXPECT_EQ(Names(outline.end() - 2, outline.end()), (Names{"CommandSubSet:Motor", "CommandSubSet:Sensor"}));
    }

    // The sensor sub-set holds two commands of each encoder-parameter name, told apart by id.
    const Element* pSensor = Children(pDrive2, "CommandSubSet")[1];
    // Ids are collected in the order they are described, so each list shows the order of its two
    // commands too. They are compared as the decimal text of the attribute: 0x200041 is 2097152 +
    // 65 = 2097217.
    std::map<std::string, std::vector<std::string>> idsByName;
    for (const Element* pCommand : Children(pSensor, "Command"))
        idsByName[Attribute(pCommand, "Name")].push_back(Attribute(pCommand, "CommandId"));
    // A name that was not described gives an empty list here, since the map's index operator
    // creates the entry, and the comparison then fails instead of reading a missing element.
    EXPECT_EQ(idsByName["GetEncoderParameter"], (Names{"2097217", "2097223"}));  // 0x200041, 0x200047
    EXPECT_EQ(idsByName["SetEncoderParameter"], (Names{"2097216", "2097222"}));  // 0x200040, 0x200046
}

// The topic sets of both generations, by the names of their commands in description order; the
// first generation keeps the order for the commands it has.
TEST(CommandSetDescription, DriveSetsDescribeTheirCommandsInOrder)
{
    // Lists that both generations share are named once and compared twice, so a change to one of
    // them is a change to the expectation for both. "Sensor" is used for Drive2 only, as the first
    // generation lacks commands from the middle and the end of it.
    const Names motor = {"GetMotorParameter", "GetMotorType",  "GetDcMotorParameter", "GetEcMotorParameter",
                         "SetMotorParameter", "SetMotorType", "SetDcMotorParameter", "SetEcMotorParameter"};
    // "GetEncoderParameter" and "SetEncoderParameter" stand twice on purpose: each name belongs to
    // two commands with different ids. Names cannot show whether the two are swapped; the id
    // comparisons elsewhere do that.
    const Names sensor = {"GetEncoderParameter",    "GetSensorType",       "GetIncEncoderParameter",
                          "GetEncoderParameter",    "GetSsiAbsEncoderParameter", "SetEncoderParameter",
                          "SetSensorType",          "SetIncEncoderParameter",    "SetEncoderParameter",
                          "SetSsiAbsEncoderParameter"};
    const Names homing = {"GetHomingParameter", "SetHomingParameter", "FindHome", "StopHoming", "DefinePosition"};
    const Names motionInfo = {"GetCurrentIs", "GetPositionIs", "GetVelocityIs", "GetMovementState"};
    const Names profilePosition = {"GetPositionProfile",   "GetTargetPosition",    "SetPositionProfile",
                                   "MoveToPosition",       "HaltPositionMovement", "EnablePositionWindow",
                                   "DisablePositionWindow"};
    const Names profileVelocity = {"GetTargetVelocity",    "GetVelocityProfile",   "SetVelocityProfile",
                                   "MoveWithVelocity",     "HaltVelocityMovement", "EnableVelocityWindow",
                                   "DisableVelocityWindow"};
    const Names stateMachine = {"ClearFault",        "GetEnableState", "GetDisableState",  "GetFaultState",
                                "GetOperationMode",  "GetQuickStopState", "SetEnableState", "SetDisableState",
                                "SetOperationMode",  "SetQuickStopState"};
    const Names positionMarker = {"GetPositionMarkerParameter", "SetPositionMarkerParameter",
                                  "ActivatePositionMarker",     "DeactivatePositionMarker",
                                  "ReadPositionMarkerCounter",  "ReadPositionMarkerCapturedPosition",
                                  "ResetPositionMarkerCounter"};

    // DescribedCommands builds the set, writes it with hidden parameters included and reads the
    // names back. A set that returns no element gives the single entry "<not described>", so a
    // missing description fails as a readable difference and not as a null access.
    EXPECT_EQ(DescribedCommands<CCommandSetConfigurationMotor_VCS_Drive2>(), motor);
    EXPECT_EQ(DescribedCommands<CCommandSetConfigurationSensor_VCS_Drive2>(), sensor);
    EXPECT_EQ(DescribedCommands<CCommandSetCurrentMode_VCS_Drive2>(),
              (Names{"GetCurrentMust", "SetCurrentMust", "ActivateAnalogCurrentSetpoint",
                     "DeactivateAnalogCurrentSetpoint", "EnableAnalogCurrentSetpoint",
                     "DisableAnalogCurrentSetpoint"}));
    EXPECT_EQ(DescribedCommands<CCommandSetHomingMode_VCS_Drive2>(), homing);
    EXPECT_EQ(DescribedCommands<CCommandSetInterpolatedPositionMode_VCS_Drive2>(),
              (Names{"GetIpmBufferParameter", "GetFreeIpmBufferSize", "GetIpmStatus", "SetIpmBufferParameter",
                     "ClearIpmBuffer", "AddPvtValueToIpmBuffer", "StartIpmTrajectory", "StopIpmTrajectory"}));
    EXPECT_EQ(DescribedCommands<CCommandSetMasterEncoderMode_VCS_Drive2>(),
              (Names{"GetMasterEncoderParameter", "SetMasterEncoderParameter"}));
    EXPECT_EQ(DescribedCommands<CCommandSetMotionInfo_VCS_Drive2>(), motionInfo);
    EXPECT_EQ(DescribedCommands<CCommandSetPositionMode_VCS_Drive2>(),
              (Names{"GetPositionMust", "SetPositionMust", "ActivateAnalogPositionSetpoint",
                     "DeactivateAnalogPositionSetpoint", "EnableAnalogPositionSetpoint",
                     "DisableAnalogPositionSetpoint"}));
    EXPECT_EQ(DescribedCommands<CCommandSetProfilePositionMode_VCS_Drive2>(), profilePosition);
    EXPECT_EQ(DescribedCommands<CCommandSetProfileVelocityMode_VCS_Drive2>(), profileVelocity);
    EXPECT_EQ(DescribedCommands<CCommandSetStateMachine_VCS_Drive2>(), stateMachine);
    EXPECT_EQ(DescribedCommands<CCommandSetStepDirectionMode_VCS_Drive2>(),
              (Names{"GetStepDirectionParameter", "SetStepDirectionParameter"}));
    EXPECT_EQ(DescribedCommands<CCommandSetVelocityMode_VCS_Drive2>(),
              (Names{"GetVelocityMust", "SetVelocityMust", "ActivateAnalogVelocitySetpoint",
                     "DeactivateAnalogVelocitySetpoint", "EnableAnalogVelocitySetpoint",
                     "DisableAnalogVelocitySetpoint"}));

    EXPECT_EQ(DescribedCommands<CCommandSetConfigurationMotor_VCS_Drive>(), motor);
    // Written out in full because the two SSI commands missing here sit at positions 5 and 10 of
    // the Drive2 list, so no single range of that list would match.
    EXPECT_EQ(DescribedCommands<CCommandSetConfigurationSensor_VCS_Drive>(),
              (Names{"GetEncoderParameter", "GetSensorType", "GetIncEncoderParameter", "GetEncoderParameter",
                     "SetEncoderParameter", "SetSensorType", "SetIncEncoderParameter", "SetEncoderParameter"}));
    EXPECT_EQ(DescribedCommands<CCommandSetCurrentMode_VCS_Drive>(), (Names{"GetCurrentMust", "SetCurrentMust"}));
    EXPECT_EQ(DescribedCommands<CCommandSetHomingMode_VCS_Drive>(), homing);
    EXPECT_EQ(DescribedCommands<CCommandSetInputsPositionMarker_VCS_Drive>(), positionMarker);
    EXPECT_EQ(DescribedCommands<CCommandSetMotionInfo_VCS_Drive>(), motionInfo);
    EXPECT_EQ(DescribedCommands<CCommandSetPositionMode_VCS_Drive>(), (Names{"GetPositionMust", "SetPositionMust"}));
    EXPECT_EQ(DescribedCommands<CCommandSetProfilePositionMode_VCS_Drive>(), profilePosition);
    // The first five of the seven names: "EnableVelocityWindow" and "DisableVelocityWindow" stand
    // last in the shared list and do not exist in the first generation. Moving them forward in
    // that list would break this shortcut.
    EXPECT_EQ(DescribedCommands<CCommandSetProfileVelocityMode_VCS_Drive>(),
              Names(profileVelocity.begin(), profileVelocity.begin() + 5));
    EXPECT_EQ(DescribedCommands<CCommandSetStateMachine_VCS_Drive>(), stateMachine);
    EXPECT_EQ(DescribedCommands<CCommandSetVelocityMode_VCS_Drive>(), (Names{"GetVelocityMust", "SetVelocityMust"}));
}

// Some sets describe fewer commands than they hold. Error handling gives 4 names for 5 commands
// and the general gateway 3 for 4, although the descriptions are not written visible-only, so the
// omission belongs to the set and not to that switch.
TEST(CommandSetDescription, SharedSetsDescribeTheirCommandsInOrder)
{
    EXPECT_EQ(DescribedCommands<CCommandSetErrorHandling_VCS_Common>(),
              (Names{"ResetDevice", "ClearDeviceErrors", "GetNbOfDeviceErrors", "GetDeviceErrorCode"}));
    EXPECT_EQ(DescribedCommands<CCommandSetGeneralGateway_VCS_CanOpen>(),
              (Names{"SendCANFrame", "RequestCANFrame", "SendNMTService"}));
    EXPECT_EQ(DescribedCommands<CCommandSetObjectDictionary_VCS_CanOpen>(),
              (Names{"GetObject", "SetObject", "Store", "Restore"}));
    EXPECT_EQ(DescribedCommands<CCommandSetDataRecording_VCS_DataRecorder>(),
              (Names{"GetRecorderParameter", "SetRecorderParameter", "EnableTrigger", "DisableAllTrigger",
                     "ActivateChannel", "DeactivateAllChannels", "StartRecorder", "StopRecorder", "ForceTrigger",
                     "IsRecorderRunning", "IsRecorderTriggered", "ReadChannelVectorSize", "ReadDataBuffer"}));
    // The set exists and holds two commands, yet its description call returns no element at all.
    // The groups below show the same thing from outside: "LayerSettingServices" is among their
    // members and absent from their description.
    EXPECT_EQ(DescribedCommands<CCommandSetLayerSettingServices_VCS_CanOpen>(), (Names{"<not described>"}));
}

// Each call lacks just one of its two targets, so both null checks are needed. The parent given
// together with the null file must stay empty as well, which the last line checks after all four
// calls.
TEST(CommandSetDescription, WithoutFileOrParentWritesNothing)
{
    CCommandSetVersion_VCS_Common set;
    CCommandGroupStandard_VCS_Plc2 group;
    Description d;
    EXPECT_EQ(set.WriteCommandSetXml(nullptr, d.pInfo, FALSE), nullptr);
    EXPECT_EQ(set.WriteCommandSetXml(&d.file, nullptr, FALSE), nullptr);
    EXPECT_EQ(group.WriteCommandGroupXml(nullptr, d.pInfo), nullptr);
    EXPECT_EQ(group.WriteCommandGroupXml(&d.file, nullptr), nullptr);
    EXPECT_TRUE(d.pInfo->m_children.empty());
}

// Two orders are compared for each group: the order in which it holds its sets and the order in
// which it writes them. They differ in length too. Drive2 holds 21 sets and writes 18, leaving out
// "LayerSettingServices" and the separate "Motor" and "Sensor", which are described inside
// "Configuration".
TEST(CommandGroups, VirtualDeviceGroupsDescribeTheirSetsInOrder)
{
    struct Case
    {
        const char* className;
        Names members;
        Names written;
    };
    // Both Plc groups are expected to hold and write the same sets, hence one pair of lists: five
    // members, of which four are written.
    const Names plcMembers = {"CAN Commands", "LayerSettingServices", "ObjectDictionary", "ErrorHandling", "Version"};
    const Names plcWritten = {"CommandSet:CAN Commands", "CommandSet:ObjectDictionary", "CommandSet:ErrorHandling",
                              "CommandSet:Version"};
    const std::vector<Case> cases = {
        {"CCommandGroupStandard_VCS_Drive2",
         {"Configuration", "Motor", "Sensor", "CurrentMode", "HomingMode", "Input and Outputs", "MotionInfo",
          "PositionMode", "ProfilePositionMode", "InterpolatedPositionMode", "MasterEncoderMode",
          "StepDirectionMode", "ProfileVelocityMode", "StateMachine", "VelocityMode", "ObjectDictionary",
          "CAN Commands", "LayerSettingServices", "ErrorHandling", "Version", "DataRecording"},
         {"CommandSet:Configuration", "CommandSet:ProfilePositionMode", "CommandSet:HomingMode",
          "CommandSet:InterpolatedPositionMode", "CommandSet:PositionMode", "CommandSet:MasterEncoderMode",
          "CommandSet:StepDirectionMode", "CommandSet:ProfileVelocityMode", "CommandSet:VelocityMode",
          "CommandSet:CurrentMode", "CommandSet:MotionInfo", "CommandSet:Input and Outputs", "CommandSet:StateMachine",
          "CommandSet:ObjectDictionary", "CommandSet:CAN Commands", "CommandSet:ErrorHandling", "CommandSet:Version",
          "CommandSet:DataRecording"}},
        {"CCommandGroupStandard_VCS_Drive",
         {"Configuration", "Motor", "Sensor", "CurrentMode", "HomingMode", "Input and Outputs", "MotionInfo",
          "PositionMode", "ProfilePositionMode", "ProfileVelocityMode", "StateMachine", "VelocityMode",
          "ObjectDictionary", "CAN Commands", "LayerSettingServices", "ErrorHandling", "Version"},
         {"CommandSet:Configuration", "CommandSet:ProfilePositionMode", "CommandSet:HomingMode",
          "CommandSet:PositionMode", "CommandSet:ProfileVelocityMode", "CommandSet:VelocityMode",
          "CommandSet:CurrentMode", "CommandSet:MotionInfo", "CommandSet:Input and Outputs", "CommandSet:StateMachine",
          "CommandSet:ObjectDictionary", "CommandSet:CAN Commands", "CommandSet:ErrorHandling",
          "CommandSet:Version"}},
        {"CCommandGroupStandard_VCS_Plc2", plcMembers, plcWritten},
        {"CCommandGroupStandard_VCS_Plc", plcMembers, plcWritten},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        auto group = CreateByName<CCommandGroupBase_VCS>(c.className);
        ASSERT_NE(group, nullptr);
        EXPECT_STREQ(group->GetRuntimeClass()->m_lpszClassName, c.className);
        EXPECT_EQ(group->GetName(), "Standard");

        Names members;
        // The index runs over the group's holding order. Other code that picks a set by index
        // depends on this order, whereas the order of the description can differ from it.
        for (int i = 0; i < group->GetCommandSetCount(); ++i)
            members.push_back(group->GetCommandSet(i)->GetName());
        EXPECT_EQ(members, c.members);

        Description d;
        const Element* pGroup = group->WriteCommandGroupXml(&d.file, d.pInfo);
        ASSERT_NE(pGroup, nullptr);
        // Exactly one element may appear under the parent, the group itself; its sets have to hang
        // below it and not beside it. The next line then reads those sets from the returned
        // element.
        EXPECT_EQ(Outline(d.pInfo), (Names{"CommandGroup:Standard"}));
        EXPECT_EQ(Outline(pGroup), c.written);
    }
}

// Binding reaches every command of every set and sub-set, including those that are not described:
// 21 sets, "Configuration" and "Input and Outputs" with their sub-sets, "Motor" and "Sensor" once
// more on their own, and the six shared sets.
TEST(CommandGroups, BindingReachesEveryCommand)
{
    // The terms follow the group's holding order, with a set and its sub-sets in brackets, and add
    // up to 170 for Drive2. A new command in "Motor" or "Sensor" raises the total by two, because
    // each is reached once through "Configuration" and once on its own.
    CCommandGroupStandard_VCS_Drive2 drive2;
    ExpectGroupBindsEveryCommand(drive2, (20 + 8 + 10) + 8 + 10 + 6 + 5 + (7 + 7 + 7) + 4 + 6 + 7 + 8 + 2 + 2 + 7 +
                                             10 + 6 + 4 + 4 + 2 + 5 + 2 + 13);
    // The same reckoning without the sets that only Drive2 has, and with the smaller counts of the
    // first generation: 109 in all. "Input and Outputs" has one sub-set here, hence 6 + 7.
    CCommandGroupStandard_VCS_Drive drive;
    ExpectGroupBindsEveryCommand(drive, (10 + 8 + 8) + 8 + 8 + 2 + 5 + (6 + 7) + 4 + 2 + 7 + 5 + 10 + 2 + 4 + 4 +
                                            2 + 5 + 2);
    // The sum is 17 commands, in the order gateway, layer setting, object dictionary, error
    // handling, version. Commands that the description leaves out are counted, since binding does
    // not depend on being described.
    CCommandGroupStandard_VCS_Plc2 plc2;
    ExpectGroupBindsEveryCommand(plc2, 4 + 2 + 4 + 5 + 2);
    CCommandGroupStandard_VCS_Plc plc;
    ExpectGroupBindsEveryCommand(plc, 4 + 2 + 4 + 5 + 2);
}

// Shows that a binding belongs to the command objects and not to the set: rebuilding the commands
// loses it, so InitGateway has to be called again after InitCommands. It also shows that being
// empty is not an error for a set or a group.
TEST(CommandGroups, RebuiltSetsAndEmptiedGroupsBindAndDescribeNothing)
{
    // Bound commands hand back this very address, so the gateway has to outlive them. Declared
    // first, it is destroyed after the set and the group.
    CGateway gateway;
    CCommandSetErrorHandling_VCS_Common set;
    ASSERT_TRUE(set.InitGateway(&gateway));
    // The set was bound successfully just before, so a null gateway afterwards can only come from
    // this rebuild.
    set.InitCommands();
    for (int i = 0; i < set.GetCommandCount(); ++i)
        EXPECT_EQ(set.GetCommand(i)->GetGateway(), nullptr);

    // After the deletion an index that was valid gives null and not a stale pointer. Binding then
    // has no command that could fail and succeeds.
    set.DeleteCommands();
    EXPECT_EQ(set.GetCommand(0), nullptr);
    EXPECT_TRUE(set.InitGateway(&gateway));
    Description d;
    // An emptied set still writes its named element, just without children. A null return is thus
    // kept for a set that is not described, and callers can tell the two apart.
    const Element* pSet = set.WriteCommandSetXml(&d.file, d.pInfo, FALSE);
    ASSERT_NE(pSet, nullptr);
    EXPECT_EQ(Attribute(pSet, "Name"), "ErrorHandling");
    EXPECT_TRUE(pSet->m_children.empty());

    CCommandGroupStandard_VCS_Drive2 group;
    // The group is built with its 21 sets and emptied at once, so the calls below run over no set
    // at all. InitJournalManager is given null here and merely has to return.
    group.DeleteCommandSets();
    EXPECT_TRUE(group.InitGateway(&gateway));
    group.InitJournalManager(nullptr);
    // The document already contains the error handling element from above, so the check reads the
    // returned group element and not the children of the shared parent.
    const Element* pGroup = group.WriteCommandGroupXml(&d.file, d.pInfo);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_TRUE(pGroup->m_children.empty());
}

namespace
{
// A set whose description fails after it appended its element.
class CFailingSet : public CCommandSetBase_VCS
{
public:
    // The name is set directly in the member that the description below writes, so the failing
    // element can be recognised in the outline.
    CFailingSet() { m_strName = "Failing"; }
    CXXMLFile::CElement* WriteCommandSetXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent, BOOL) override
    {
        // The element is appended before the null return, leaving a partial result in the
        // document. That makes it visible whether the group keeps or removes what a failing set
        // has written.
        AppendNamedElement(pFile, pParent, "CommandSet", m_strName);
        return nullptr;
    }
};

// The failing set is put between two working ones, so that a test can tell the part before the
// failure from the part after it. The writing order counts from 1: entry 1 is the version set, as
// the expected outline of the test below confirms, where "Version" precedes "Failing".
constexpr CommandGroupLayout s_testLayout = {
    .name = "Standard",
    .sets = {&NewObject<CCommandSetVersion_VCS_Common>,
             &NewObject<CFailingSet>,            // binds nothing: its InitGateway fails
             &NewObject<CCommandSetErrorHandling_VCS_Common>},
    .writingOrder = {1, 2, 3},
};

class CTestGroup : public TCommandGroup<CCommandGroupBase_VCS, CCommandSetBase_VCS>
{
public:
    // The layout has static storage duration, so it exists for as long as any group built from it.
    CTestGroup() : TCommandGroup(s_testLayout) {}
};
} // namespace

// A failure stops the work but undoes nothing. Set 0 keeps its gateway, set 2 never gets one, and
// the caller learns of it only through the FALSE return.
TEST(CommandGroups, AFailingSetEndsBindingAndDescription)
{
    CGateway gateway;
    CTestGroup group;
    EXPECT_FALSE(group.InitGateway(&gateway));
    // Index 0 is the version set and index 2 the error handling set. Index 1, the failing set, is
    // skipped as it is the one that ended the binding.
    ForEachCommand(group.GetCommandSet(0), [&](CCommandRoot* pCommand) { EXPECT_EQ(pCommand->GetGateway(), &gateway); });
    ForEachCommand(group.GetCommandSet(2), [&](CCommandRoot* pCommand) { EXPECT_EQ(pCommand->GetGateway(), nullptr); });

    Description d;
    const Element* pGroup = group.WriteCommandGroupXml(&d.file, d.pInfo);
    // In contrast to InitGateway, the description does not report the failure through its return
    // value: the group element comes back although a set failed.
    ASSERT_NE(pGroup, nullptr);
    // The partial element of the failing set stays in the tree, and "ErrorHandling", third in the
    // writing order, is missing because writing ended before it.
    EXPECT_EQ(Outline(pGroup), (Names{"CommandSet:Version", "CommandSet:Failing"}));
}

// Hidden parameters, such as ZUNA2's objectLength of "ReadObject", are left out only when the
// description is written visible-only.

namespace
{
// Compares two element trees: names and children in order, attributes as a set; texts between
// elements (the golden's indentation) are ignored.
void ExpectSameTree(const Element* pExpected, const Element* pActual, const std::string& path)
{
    // A different element name ends the comparison of this branch, as attributes and children of
    // unlike elements would only add noise. The assertion returns from this call alone, so the
    // caller goes on with the next sibling.
    ASSERT_EQ(pExpected->m_text, pActual->m_text) << path;
    const std::string here = path + "/" + pActual->m_text + "[" + Attribute(pActual, "Name") + "]";
    EXPECT_EQ(pExpected->m_attributes, pActual->m_attributes) << here;
    const auto expected = Children(pExpected);
    const auto actual = Children(pActual);
    // Has to be fatal: the loop below uses one index for both lists, and a shorter actual list
    // would be read beyond its end.
    ASSERT_EQ(expected.size(), actual.size()) << here;
    for (std::size_t i = 0; i < expected.size(); ++i)
        ExpectSameTree(expected[i], actual[i], here);
}

// Written by hand from the command definitions: every command fresh, idle, without error and
// journal time, each parameter at its zero value.
const char* const s_plc2Golden = R"(<CommandInfo>
 <CommandGroup Name="Standard">
  <CommandSet Name="CAN Commands">
   <Command Name="SendCANFrame" Layer="Application Layer" CommandId="65553" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <Parameter Id="0" Name="cobId" Type="UInt16" Value="0x0000"/>
     <Parameter Id="1" Name="length" Type="UInt16" Value="0x0000"/>
     <Parameter Id="2" Name="data" Type="Void" Value=""/>
    </ParameterInfo>
   </Command>
   <Command Name="RequestCANFrame" Layer="Application Layer" CommandId="65552" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <Parameter Id="0" Name="cobId" Type="UInt16" Value="0x0000"/>
     <Parameter Id="1" Name="length" Type="UInt16" Value="0x0000"/>
     <ReturnParameter Id="0" Name="data" Type="Void" Value=""/>
    </ParameterInfo>
   </Command>
   <Command Name="SendNMTService" Layer="Application Layer" CommandId="65555" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <Parameter Id="0" Name="nodeIdentifier" Type="UInt16" Value="0x0000"/>
     <Parameter Id="1" Name="commandSpecifier" Type="UInt16" Value="0x0000"/>
    </ParameterInfo>
   </Command>
  </CommandSet>
  <CommandSet Name="ObjectDictionary">
   <Command Name="GetObject" Layer="Application Layer" CommandId="65537" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <Parameter Id="0" Name="objectIndex" Type="UInt16" Value="0x0000"/>
     <Parameter Id="1" Name="objectSubIndex" Type="UInt8" Value="0x00"/>
     <Parameter Id="2" Name="nbOfBytesToRead" Type="UInt32" Value="0x00000000"/>
     <ReturnParameter Id="0" Name="data" Type="Void" Value=""/>
     <ReturnParameter Id="1" Name="nbOfBytesRead" Type="UInt32" Value="0x00000000"/>
    </ParameterInfo>
   </Command>
   <Command Name="SetObject" Layer="Application Layer" CommandId="65538" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <Parameter Id="0" Name="objectIndex" Type="UInt16" Value="0x0000"/>
     <Parameter Id="1" Name="objectSubIndex" Type="UInt8" Value="0x00"/>
     <Parameter Id="2" Name="data" Type="Void" Value=""/>
     <Parameter Id="3" Name="nbOfBytesToWrite" Type="UInt32" Value="0x00000000"/>
     <ReturnParameter Id="0" Name="nbOfBytesWritten" Type="UInt32" Value="0x00000000"/>
    </ParameterInfo>
   </Command>
   <Command Name="Store" Layer="Application Layer" CommandId="65540" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000"/>
   <Command Name="Restore" Layer="Application Layer" CommandId="65539" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000"/>
  </CommandSet>
  <CommandSet Name="ErrorHandling">
   <Command Name="ResetDevice" Layer="Application Layer" CommandId="16" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <Parameter Id="0" Name="waitForReboot" Type="Bool" Value="False"/>
    </ParameterInfo>
   </Command>
   <Command Name="ClearDeviceErrors" Layer="Application Layer" CommandId="17" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000"/>
   <Command Name="GetNbOfDeviceErrors" Layer="Application Layer" CommandId="18" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <ReturnParameter Id="0" Name="nbOfDeviceError" Type="UInt8" Value="0x00"/>
    </ParameterInfo>
   </Command>
   <Command Name="GetDeviceErrorCode" Layer="Application Layer" CommandId="19" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <Parameter Id="0" Name="errorNumber" Type="UInt8" Value="0x00"/>
     <ReturnParameter Id="0" Name="deviceErrorCode" Type="UInt32" Value="0x00000000"/>
    </ParameterInfo>
   </Command>
  </CommandSet>
  <CommandSet Name="Version">
   <Command Name="GetVersion" Layer="Application Layer" CommandId="33" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <ReturnParameter Id="0" Name="hardwareVersion" Type="UInt16" Value="0x0000"/>
     <ReturnParameter Id="1" Name="softwareVersion" Type="UInt16" Value="0x0000"/>
     <ReturnParameter Id="2" Name="applicationNumber" Type="UInt16" Value="0x0000"/>
     <ReturnParameter Id="3" Name="applicationVersion" Type="UInt16" Value="0x0000"/>
    </ParameterInfo>
   </Command>
   <Command Name="GetDeviceType" Layer="Application Layer" CommandId="34" Status="Idle" ErrorCode="0" JournalRunTime="00:00:00.000" CommandDuration="00.000.000">
    <ParameterInfo>
     <ReturnParameter Id="0" Name="deviceType" Type="UInt32" Value="0x00000000"/>
    </ParameterInfo>
   </Command>
  </CommandSet>
 </CommandGroup>
</CommandInfo>)";
} // namespace

// Covers what the name lists cannot: ids, types, parameter order and zero values of a whole group.
// In the golden text ids are decimal, so 65537 is 0x10001, the id of "GetObject".
TEST(CommandGroups, Plc2DescriptionMatchesGolden)
{
    CXXMLFile golden;
    // The golden text is parsed first and must leave no messages, so that a slip in the
    // hand-written XML shows up here and not as a difference in the group's description.
    ASSERT_TRUE(golden.Parse(s_plc2Golden));
    ASSERT_TRUE(golden.GetMessages().empty());

    CCommandGroupStandard_VCS_Plc2 group;
    Description d;
    ASSERT_NE(group.WriteCommandGroupXml(&d.file, d.pInfo), nullptr);
    // Through the text, as a host receives it.
    std::string text;
    // Writing the text and parsing it again sends both sides through the same parser, and the
    // comparison covers the text output as well as the tree in memory.
    ASSERT_TRUE(d.file.WriteText(&text));
    CXXMLFile written;
    ASSERT_TRUE(written.Parse(text));

    ExpectSameTree(golden.GetRoot(), written.GetRoot(), "");
}

namespace
{
// The commands of the drive sets, in each set's description order, with the id and the member
// position in each generation (0: the generation's set lacks the command), as the catalogue of
// the drive command sets lists them.
struct DriveSetRow
{
    // The key that ties a row to its entry in k_DriveSetClasses. It has to match the set's own
    // name letter for letter; for a sub-set it is the name of the sub-set.
    const char* set;
    const char* command;
    // Zero marks the row as absent in the generation, and the test skips it on the id alone. The
    // member position beside it is then never looked at.
    DWORD secondId;
    // Counts from 1 and gives the place among the commands the set holds, which can differ from
    // the place in the description. "GetMaxProfileVelocity" is the seventh row of "Configuration"
    // but its ninth member in Drive2.
    int secondMember;
    DWORD firstId;
    int firstMember;
};
// The order of the rows is data: within a set they must stand in description order, because the
// test takes the expected description by reading from top to bottom. The order of holding comes
// from the member columns instead, so rows must not be sorted by id or by member.
const DriveSetRow k_DriveSetRows[] = {
    {"Configuration", "GetCurrentRegulatorGain", 0x200016, 1, 0x100008, 1},
    {"Configuration", "GetPositionRegulatorGain", 0x200002, 2, 0x100002, 2},
    {"Configuration", "GetPositionRegulatorFeedForward", 0x200004, 3, 0, 0},
    {"Configuration", "GetVelocityRegulatorGain", 0x200011, 4, 0x100006, 3},
    {"Configuration", "GetVelocityRegulatorFeedForward", 0x200013, 5, 0, 0},
    {"Configuration", "GetMaxFollowingError", 0x200021, 6, 0x100010, 4},
    {"Configuration", "GetMaxProfileVelocity", 0x200023, 9, 0x100012, 5},
    {"Configuration", "GetMaxAcceleration", 0x200025, 10, 0, 0},
    {"Configuration", "GetVelocityUnits", 0x200027, 7, 0, 0},
    {"Configuration", "GetCurrentUnit", 0x200029, 8, 0, 0},
    {"Configuration", "SetCurrentRegulatorGain", 0x200015, 11, 0x100007, 6},
    {"Configuration", "SetPositionRegulatorGain", 0x200001, 12, 0x100001, 7},
    {"Configuration", "SetPositionRegulatorFeedForward", 0x200003, 13, 0, 0},
    {"Configuration", "SetVelocityRegulatorGain", 0x200010, 14, 0x100005, 8},
    {"Configuration", "SetVelocityRegulatorFeedForward", 0x200012, 15, 0, 0},
    {"Configuration", "SetMaxFollowingError", 0x200020, 16, 0x100009, 9},
    {"Configuration", "SetMaxProfileVelocity", 0x200022, 19, 0x100011, 10},
    {"Configuration", "SetMaxAcceleration", 0x200024, 20, 0, 0},
    {"Configuration", "SetVelocityUnits", 0x200026, 17, 0, 0},
    {"Configuration", "SetCurrentUnit", 0x200028, 18, 0, 0},
    {"Motor", "GetMotorParameter", 0x200030, 2, 0x100020, 2},
    {"Motor", "GetMotorType", 0x200033, 4, 0x100023, 4},
    {"Motor", "GetDcMotorParameter", 0x200035, 6, 0x100025, 6},
    {"Motor", "GetEcMotorParameter", 0x200037, 8, 0x100027, 8},
    {"Motor", "SetMotorParameter", 0x200031, 1, 0x100021, 1},
    {"Motor", "SetMotorType", 0x200032, 3, 0x100022, 3},
    {"Motor", "SetDcMotorParameter", 0x200034, 5, 0x100024, 5},
    {"Motor", "SetEcMotorParameter", 0x200036, 7, 0x100026, 7},
    {"Sensor", "GetEncoderParameter", 0x200041, 1, 0x100031, 1},
    {"Sensor", "GetSensorType", 0x200043, 3, 0x100033, 3},
    {"Sensor", "GetIncEncoderParameter", 0x200045, 5, 0x100035, 5},
    {"Sensor", "GetEncoderParameter", 0x200047, 7, 0x100037, 7},
    {"Sensor", "GetSsiAbsEncoderParameter", 0x200049, 9, 0, 0},
    {"Sensor", "SetEncoderParameter", 0x200040, 2, 0x100030, 2},
    {"Sensor", "SetSensorType", 0x200042, 4, 0x100032, 4},
    {"Sensor", "SetIncEncoderParameter", 0x200044, 6, 0x100034, 6},
    {"Sensor", "SetEncoderParameter", 0x200046, 8, 0x100036, 8},
    {"Sensor", "SetSsiAbsEncoderParameter", 0x200048, 10, 0, 0},
    {"CurrentMode", "GetCurrentMust", 0x200050, 1, 0x100040, 1},
    {"CurrentMode", "SetCurrentMust", 0x200051, 2, 0x100041, 2},
    {"CurrentMode", "ActivateAnalogCurrentSetpoint", 0x200052, 3, 0, 0},
    {"CurrentMode", "DeactivateAnalogCurrentSetpoint", 0x200053, 4, 0, 0},
    {"CurrentMode", "EnableAnalogCurrentSetpoint", 0x200054, 5, 0, 0},
    {"CurrentMode", "DisableAnalogCurrentSetpoint", 0x200055, 6, 0, 0},
    {"HomingMode", "GetHomingParameter", 0x200061, 2, 0x100061, 2},
    {"HomingMode", "SetHomingParameter", 0x200062, 3, 0x100062, 3},
    {"HomingMode", "FindHome", 0x200060, 1, 0x100060, 1},
    {"HomingMode", "StopHoming", 0x200063, 4, 0x100063, 4},
    {"HomingMode", "DefinePosition", 0x200064, 5, 0x100064, 5},
    {"Input and Outputs", "DigitalInputConfiguration", 0x200070, 1, 0x100070, 1},
    {"Input and Outputs", "DigitalOutputConfiguration", 0x200071, 2, 0x100071, 2},
    {"Input and Outputs", "GetAllDigitalInputs", 0x200073, 3, 0x100073, 3},
    {"Input and Outputs", "GetAllDigitalOutputs", 0x200074, 4, 0x100074, 4},
    {"Input and Outputs", "GetAnalogInput", 0x200075, 5, 0x100075, 5},
    {"Input and Outputs", "SetAllDigitalOutputs", 0x200076, 6, 0x100076, 6},
    {"Input and Outputs", "SetAnalogOutput", 0x200077, 7, 0, 0},
    {"Position Compare", "GetPositionCompareParameter", 0x200081, 2, 0, 0},
    {"Position Compare", "SetPositionCompareParameter", 0x200080, 1, 0, 0},
    {"Position Compare", "SetPositionCompareReferencePosition", 0x200086, 7, 0, 0},
    {"Position Compare", "ActivatePositionCompare", 0x200082, 3, 0, 0},
    {"Position Compare", "DeactivatePositionCompare", 0x200083, 4, 0, 0},
    {"Position Compare", "EnablePositionCompare", 0x200084, 5, 0, 0},
    {"Position Compare", "DisablePositionCompare", 0x200085, 6, 0, 0},
    {"Position Marker", "GetPositionMarkerParameter", 0x200091, 2, 0x100091, 2},
    {"Position Marker", "SetPositionMarkerParameter", 0x200090, 1, 0x100090, 1},
    {"Position Marker", "ActivatePositionMarker", 0x200092, 3, 0x100092, 3},
    {"Position Marker", "DeactivatePositionMarker", 0x200093, 4, 0x100093, 4},
    {"Position Marker", "ReadPositionMarkerCounter", 0x200094, 5, 0x100094, 5},
    {"Position Marker", "ReadPositionMarkerCapturedPosition", 0x200095, 6, 0x100095, 6},
    {"Position Marker", "ResetPositionMarkerCounter", 0x200096, 7, 0x100096, 7},
    {"InterpolatedPositionMode", "GetIpmBufferParameter", 0x200141, 2, 0, 0},
    {"InterpolatedPositionMode", "GetFreeIpmBufferSize", 0x200143, 4, 0, 0},
    {"InterpolatedPositionMode", "GetIpmStatus", 0x200147, 8, 0, 0},
    {"InterpolatedPositionMode", "SetIpmBufferParameter", 0x200140, 1, 0, 0},
    {"InterpolatedPositionMode", "ClearIpmBuffer", 0x200142, 3, 0, 0},
    {"InterpolatedPositionMode", "AddPvtValueToIpmBuffer", 0x200144, 5, 0, 0},
    {"InterpolatedPositionMode", "StartIpmTrajectory", 0x200145, 6, 0, 0},
    {"InterpolatedPositionMode", "StopIpmTrajectory", 0x200146, 7, 0, 0},
    {"MasterEncoderMode", "GetMasterEncoderParameter", 0x200151, 1, 0, 0},
    {"MasterEncoderMode", "SetMasterEncoderParameter", 0x200150, 2, 0, 0},
    {"MotionInfo", "GetCurrentIs", 0x200100, 1, 0x100100, 1},
    {"MotionInfo", "GetPositionIs", 0x200102, 3, 0x100102, 3},
    {"MotionInfo", "GetVelocityIs", 0x200103, 4, 0x100103, 4},
    {"MotionInfo", "GetMovementState", 0x200101, 2, 0x100101, 2},
    {"PositionMode", "GetPositionMust", 0x200110, 1, 0x100110, 1},
    {"PositionMode", "SetPositionMust", 0x200111, 2, 0x100111, 2},
    {"PositionMode", "ActivateAnalogPositionSetpoint", 0x200112, 3, 0, 0},
    {"PositionMode", "DeactivateAnalogPositionSetpoint", 0x200113, 4, 0, 0},
    {"PositionMode", "EnableAnalogPositionSetpoint", 0x200114, 5, 0, 0},
    {"PositionMode", "DisableAnalogPositionSetpoint", 0x200115, 6, 0, 0},
    {"ProfilePositionMode", "GetPositionProfile", 0x200120, 1, 0x100120, 1},
    {"ProfilePositionMode", "GetTargetPosition", 0x200121, 2, 0x100121, 2},
    {"ProfilePositionMode", "SetPositionProfile", 0x200124, 5, 0x100124, 5},
    {"ProfilePositionMode", "MoveToPosition", 0x200123, 4, 0x100123, 4},
    {"ProfilePositionMode", "HaltPositionMovement", 0x200122, 3, 0x100122, 3},
    {"ProfilePositionMode", "EnablePositionWindow", 0x200125, 6, 0x100125, 6},
    {"ProfilePositionMode", "DisablePositionWindow", 0x200126, 7, 0x100126, 7},
    {"ProfileVelocityMode", "GetTargetVelocity", 0x200130, 1, 0x100130, 1},
    {"ProfileVelocityMode", "GetVelocityProfile", 0x200131, 2, 0x100131, 2},
    {"ProfileVelocityMode", "SetVelocityProfile", 0x200134, 5, 0x100134, 5},
    {"ProfileVelocityMode", "MoveWithVelocity", 0x200133, 4, 0x100133, 4},
    {"ProfileVelocityMode", "HaltVelocityMovement", 0x200132, 3, 0x100132, 3},
    {"ProfileVelocityMode", "EnableVelocityWindow", 0x200135, 6, 0, 0},
    {"ProfileVelocityMode", "DisableVelocityWindow", 0x200136, 7, 0, 0},
    {"StateMachine", "ClearFault", 0x200170, 1, 0x100170, 1},
    {"StateMachine", "GetEnableState", 0x200172, 3, 0x100172, 3},
    {"StateMachine", "GetDisableState", 0x200171, 2, 0x100171, 2},
    {"StateMachine", "GetFaultState", 0x200173, 4, 0x100173, 4},
    {"StateMachine", "GetOperationMode", 0x200174, 5, 0x100174, 5},
    {"StateMachine", "GetQuickStopState", 0x200175, 6, 0x100175, 6},
    {"StateMachine", "SetEnableState", 0x200177, 8, 0x100177, 8},
    {"StateMachine", "SetDisableState", 0x200176, 7, 0x100176, 7},
    {"StateMachine", "SetOperationMode", 0x200178, 9, 0x100178, 9},
    {"StateMachine", "SetQuickStopState", 0x200179, 10, 0x100179, 10},
    {"StepDirectionMode", "GetStepDirectionParameter", 0x200161, 1, 0, 0},
    {"StepDirectionMode", "SetStepDirectionParameter", 0x200160, 2, 0, 0},
    {"VelocityMode", "GetVelocityMust", 0x200200, 1, 0x100200, 1},
    {"VelocityMode", "SetVelocityMust", 0x200201, 2, 0x100201, 2},
    {"VelocityMode", "ActivateAnalogVelocitySetpoint", 0x200202, 3, 0, 0},
    {"VelocityMode", "DeactivateAnalogVelocitySetpoint", 0x200203, 4, 0, 0},
    {"VelocityMode", "EnableAnalogVelocitySetpoint", 0x200204, 5, 0, 0},
    {"VelocityMode", "DisableAnalogVelocitySetpoint", 0x200205, 6, 0, 0},

};

struct DriveSetClass
{
    // Used twice by the test: to pick the rows of the set and as the expected result of GetName.
    const char* set;
    const char* secondClass;
    const char* firstClass; // null: the first generation has no such set
};
// Sub-sets such as "Motor" or "Position Marker" have entries of their own, since they are classes
// that can be created separately. Four of the 17 sets exist only in the second generation, which
// leaves 30 classes to check.
const DriveSetClass k_DriveSetClasses[] = {
    {"Configuration", "CCommandSetConfiguration_VCS_Drive2", "CCommandSetConfiguration_VCS_Drive"},
    {"Motor", "CCommandSetConfigurationMotor_VCS_Drive2", "CCommandSetConfigurationMotor_VCS_Drive"},
    {"Sensor", "CCommandSetConfigurationSensor_VCS_Drive2", "CCommandSetConfigurationSensor_VCS_Drive"},
    {"CurrentMode", "CCommandSetCurrentMode_VCS_Drive2", "CCommandSetCurrentMode_VCS_Drive"},
    {"HomingMode", "CCommandSetHomingMode_VCS_Drive2", "CCommandSetHomingMode_VCS_Drive"},
    {"Input and Outputs", "CCommandSetInputsOutputs_VCS_Drive2", "CCommandSetInputsOutputs_VCS_Drive"},
    {"Position Compare", "CCommandSetOutputsPositionCompare_VCS_Drive2", nullptr},
    {"Position Marker", "CCommandSetInputsPositionMarker_VCS_Drive2", "CCommandSetInputsPositionMarker_VCS_Drive"},
    {"InterpolatedPositionMode", "CCommandSetInterpolatedPositionMode_VCS_Drive2", nullptr},
    {"MasterEncoderMode", "CCommandSetMasterEncoderMode_VCS_Drive2", nullptr},
    {"MotionInfo", "CCommandSetMotionInfo_VCS_Drive2", "CCommandSetMotionInfo_VCS_Drive"},
    {"PositionMode", "CCommandSetPositionMode_VCS_Drive2", "CCommandSetPositionMode_VCS_Drive"},
    {"ProfilePositionMode", "CCommandSetProfilePositionMode_VCS_Drive2", "CCommandSetProfilePositionMode_VCS_Drive"},
    {"ProfileVelocityMode", "CCommandSetProfileVelocityMode_VCS_Drive2", "CCommandSetProfileVelocityMode_VCS_Drive"},
    {"StateMachine", "CCommandSetStateMachine_VCS_Drive2", "CCommandSetStateMachine_VCS_Drive"},
    {"StepDirectionMode", "CCommandSetStepDirectionMode_VCS_Drive2", nullptr},
    {"VelocityMode", "CCommandSetVelocityMode_VCS_Drive2", "CCommandSetVelocityMode_VCS_Drive"},
};

using IdNameList = std::vector<std::pair<DWORD, std::string>>;
} // namespace

// Each drive set of each generation holds its commands as (id, name) pairs in the listed member
// order and describes them in the listed description order. Names alone would let the two
// commands of one name in the sensor sets swap unnoticed.
TEST(CommandSets, DriveSetsHoldAndDescribeTheirCommandsByIdAndName)
{
    for (const DriveSetClass& setClass : k_DriveSetClasses)
    {
        // Both generations go through the same steps; the flag only selects the class name and the
        // id and member columns of each row.
        for (const bool second : {true, false})
        {
            const char* className = second ? setClass.secondClass : setClass.firstClass;
            // A null class name means there is nothing to create, so the round is skipped before
            // the name is used in the trace or the lookup.
            if (!className)
                continue;
            SCOPED_TRACE(className);
            IdNameList described;
            // The member position comes first in the pair so that a plain sort orders by it; id
            // and name would only decide between equal positions.
            std::vector<std::pair<int, std::pair<DWORD, std::string>>> byMember;
            for (const DriveSetRow& row : k_DriveSetRows)
            {
                const DWORD id = second ? row.secondId : row.firstId;
                const int member = second ? row.secondMember : row.firstMember;
                // Wrapping one side in std::string makes this a comparison of characters; two
                // const char* would be compared by address.
                if (std::string(row.set) != setClass.set || id == 0)
                    continue;
                // Each matching row feeds both expectations: the description list keeps the order
                // of the table, the other list is put in order after the loop. For Drive2's
                // "HomingMode" the description starts with 0x200061, while the first member is
                // 0x200060.
                described.push_back({id, row.command});
                byMember.push_back({member, {id, row.command}});
            }
            // After sorting, the positions have done their work and are dropped, leaving (id,
            // name) pairs that can be compared directly with what the set holds.
            std::sort(byMember.begin(), byMember.end());
            IdNameList members;
            for (const auto& entry : byMember)
                members.push_back(entry.second);

            auto set = CreateByName<CCommandSetBase_VCS>(className);
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->GetName(), setClass.set);
            IdNameList held;
            for (int i = 0; i < set->GetCommandCount(); ++i)
                held.push_back({set->GetCommand(i)->GetCommandId(), set->GetCommand(i)->GetCommandName()});
            // Whole lists are compared, so a command missing from the table is noticed just like
            // one missing from the set.
            EXPECT_EQ(held, members);

            Description d;
            const Element* pSet = set->WriteCommandSetXml(&d.file, d.pInfo, FALSE);
            ASSERT_NE(pSet, nullptr);
            IdNameList written;
            // Only direct "Command" children are read. Commands of sub-sets are left out here, in
            // line with the table, which lists them under the name of the sub-set.
            for (const Element* pCommand : Children(pSet, "Command"))
                written.push_back({static_cast<DWORD>(std::stoul(Attribute(pCommand, "CommandId"))),
                                   Attribute(pCommand, "Name")});
            EXPECT_EQ(written, described);
        }
    }
}

}  // namespace
}  // namespace CommandSetsTestLocal
