/*
 * Lays down which sets each virtual device group owns and in what order it describes them. The
 * factories run when a group is constructed; their order fixes the positions GetCommandSet takes
 * and the order in which journal manager and gateway are handed on. The writing order is separate:
 * it names members by number, and WriteCommandGroupXml subtracts 1 before each lookup. Inserting
 * or removing a set therefore shifts every later number, so the writing order must be changed
 * along with the list. A number beyond the list finds no set and is passed over without an error.
 */
#include "commands/CommandGroupsStandard_VCS.h"

#include "commands/CommandSetsDrive2_VCS.h"
#include "commands/CommandSetsDrive_VCS.h"
#include "commands/CommandSetsShared_VCS.h"

namespace
{
// "Motor" and "Sensor" are members of their own for the binding; they are described only inside
// "Configuration". "LayerSettingServices" is bound but never described.
constexpr CommandGroupLayout s_drive2 = {
    .name = "Standard",
    .sets = {&NewObject<CCommandSetConfiguration_VCS_Drive2>,           // 1
             &NewObject<CCommandSetConfigurationMotor_VCS_Drive2>,      // 2
             &NewObject<CCommandSetConfigurationSensor_VCS_Drive2>,     // 3
             &NewObject<CCommandSetCurrentMode_VCS_Drive2>,             // 4
             &NewObject<CCommandSetHomingMode_VCS_Drive2>,              // 5
             &NewObject<CCommandSetInputsOutputs_VCS_Drive2>,           // 6
             &NewObject<CCommandSetMotionInfo_VCS_Drive2>,              // 7
             &NewObject<CCommandSetPositionMode_VCS_Drive2>,            // 8
             &NewObject<CCommandSetProfilePositionMode_VCS_Drive2>,     // 9
             &NewObject<CCommandSetInterpolatedPositionMode_VCS_Drive2>,// 10
             &NewObject<CCommandSetMasterEncoderMode_VCS_Drive2>,       // 11
             &NewObject<CCommandSetStepDirectionMode_VCS_Drive2>,       // 12
             &NewObject<CCommandSetProfileVelocityMode_VCS_Drive2>,     // 13
             &NewObject<CCommandSetStateMachine_VCS_Drive2>,            // 14
             &NewObject<CCommandSetVelocityMode_VCS_Drive2>,            // 15
             &NewObject<CCommandSetObjectDictionary_VCS_CanOpen>,       // 16
             &NewObject<CCommandSetGeneralGateway_VCS_CanOpen>,         // 17
             &NewObject<CCommandSetLayerSettingServices_VCS_CanOpen>,   // 18
             &NewObject<CCommandSetErrorHandling_VCS_Common>,           // 19
             &NewObject<CCommandSetVersion_VCS_Common>,                 // 20
             &NewObject<CCommandSetDataRecording_VCS_DataRecorder>},    // 21
    .writingOrder = {1, 9, 5, 10, 8, 11, 12, 13, 15, 4, 7, 6, 14, 16, 17, 19, 20, 21},
};

// The first generation has no data recorder set.
constexpr CommandGroupLayout s_drive = {
    .name = "Standard",
    .sets = {&NewObject<CCommandSetConfiguration_VCS_Drive>,          // 1
             &NewObject<CCommandSetConfigurationMotor_VCS_Drive>,     // 2
             &NewObject<CCommandSetConfigurationSensor_VCS_Drive>,    // 3
             &NewObject<CCommandSetCurrentMode_VCS_Drive>,            // 4
             &NewObject<CCommandSetHomingMode_VCS_Drive>,             // 5
             &NewObject<CCommandSetInputsOutputs_VCS_Drive>,          // 6
             &NewObject<CCommandSetMotionInfo_VCS_Drive>,             // 7
             &NewObject<CCommandSetPositionMode_VCS_Drive>,           // 8
             &NewObject<CCommandSetProfilePositionMode_VCS_Drive>,    // 9
             &NewObject<CCommandSetProfileVelocityMode_VCS_Drive>,    // 10
             &NewObject<CCommandSetStateMachine_VCS_Drive>,           // 11
             &NewObject<CCommandSetVelocityMode_VCS_Drive>,           // 12
             &NewObject<CCommandSetObjectDictionary_VCS_CanOpen>,     // 13
             &NewObject<CCommandSetGeneralGateway_VCS_CanOpen>,       // 14
             &NewObject<CCommandSetLayerSettingServices_VCS_CanOpen>, // 15
             &NewObject<CCommandSetErrorHandling_VCS_Common>,         // 16
             &NewObject<CCommandSetVersion_VCS_Common>},              // 17
    .writingOrder = {1, 9, 5, 8, 10, 12, 4, 7, 6, 11, 13, 14, 16, 17},
};

// Both programmable controllers; "LayerSettingServices" is bound but not described.
constexpr CommandGroupLayout s_plc = {
    .name = "Standard",
    .sets = {&NewObject<CCommandSetGeneralGateway_VCS_CanOpen>,       // 1
             &NewObject<CCommandSetLayerSettingServices_VCS_CanOpen>, // 2
             &NewObject<CCommandSetObjectDictionary_VCS_CanOpen>,     // 3
             &NewObject<CCommandSetErrorHandling_VCS_Common>,         // 4
             &NewObject<CCommandSetVersion_VCS_Common>},              // 5
    .writingOrder = {1, 3, 4, 5},
};
} // namespace

// With s_drive2 the writing order begins 1, 9, 5, so positions 0, 8 and 4 are looked up and
// configuration, profile position and homing come first. It lists 18 numbers for 21 sets, leaving
// out 2, 3 and 18; s_drive lists 14 for 17, leaving out 2, 3 and 15. Binding ignores these numbers
// and walks the sets in member order until one refuses: if member 4 refuses the gateway, members 5
// to 21 are not offered it, while 1 to 3 have already taken it. Both PLC classes share s_plc, so
// an edit there changes both, though each group object builds sets of its own.
ZUNA_IMPLEMENT_COMMAND_GROUP(CCommandGroupStandard_VCS_Drive2, CCommandGroupBase_VCS, s_drive2)
ZUNA_IMPLEMENT_COMMAND_GROUP(CCommandGroupStandard_VCS_Drive, CCommandGroupBase_VCS, s_drive)
ZUNA_IMPLEMENT_COMMAND_GROUP(CCommandGroupStandard_VCS_Plc2, CCommandGroupBase_VCS, s_plc)
ZUNA_IMPLEMENT_COMMAND_GROUP(CCommandGroupStandard_VCS_Plc, CCommandGroupBase_VCS, s_plc)
