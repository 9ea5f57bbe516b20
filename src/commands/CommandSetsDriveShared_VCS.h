#pragma once
// The command sets of both drive generations: the topics both hold and the layouts of the sets
// they hold alike, the same commands in the same orders, told apart only by the generation's id
// prefix. These layouts list the ids without the prefix; each generation's set class joins its
// own. The comments name the commands in description order.

#include "commands/CommandSetTable.h"

constexpr DWORD DRIVE_COMMAND_IDS = 0x100000;
constexpr DWORD DRIVE2_COMMAND_IDS = 0x200000;

// The topics both generations hold, as set(generation, topic, layout, id prefix): a set of the
// generation's own layout (in DriveSetLayouts or Drive2SetLayouts) lists its full ids, a set of
// a shared layout (below) takes the generation's prefix. The set class is
// CCommandSet<topic>_VCS_<generation>.
#define ZUNA_DRIVE_GENERATION_SETS(set, generation, id_prefix)                                    \
    set(generation, ConfigurationMotor, generation##SetLayouts::s_motor, 0)                       \
    set(generation, ConfigurationSensor, generation##SetLayouts::s_sensor, 0)                     \
    set(generation, Configuration, generation##SetLayouts::s_configuration, 0)                    \
    set(generation, CurrentMode, generation##SetLayouts::s_currentMode, 0)                        \
    set(generation, HomingMode, DriveSharedSetLayouts::s_homingMode, id_prefix)                   \
    set(generation, InputsPositionMarker, DriveSharedSetLayouts::s_positionMarker, id_prefix)     \
    set(generation, InputsOutputs, generation##SetLayouts::s_inputsOutputs, 0)                    \
    set(generation, MotionInfo, DriveSharedSetLayouts::s_motionInfo, id_prefix)                   \
    set(generation, PositionMode, generation##SetLayouts::s_positionMode, 0)                      \
    set(generation, ProfilePositionMode, DriveSharedSetLayouts::s_profilePositionMode, id_prefix) \
    set(generation, ProfileVelocityMode, generation##SetLayouts::s_profileVelocityMode, 0)        \
    set(generation, StateMachine, DriveSharedSetLayouts::s_stateMachine, id_prefix)               \
    set(generation, VelocityMode, generation##SetLayouts::s_velocityMode, 0)

// The set class of a topic, declared in the generation's header and implemented with its layout
// in the generation's source file.
#define ZUNA_DECLARE_DRIVE_SET(generation, topic, layout, id_prefix)                     \
    ZUNA_DECLARE_COMMAND_SET(CCommandSet##topic##_VCS_##generation, CCommandSetBase_VCS, \
                             CCommand_VCS_##generation, id_prefix)
#define ZUNA_IMPLEMENT_DRIVE_SET(generation, topic, layout, id_prefix) \
    ZUNA_IMPLEMENT_COMMAND_SET(CCommandSet##topic##_VCS_##generation, CCommandSetBase_VCS, layout)

namespace DriveSharedSetLayouts
{
// GetHomingParameter, SetHomingParameter, FindHome, StopHoming, DefinePosition.
inline constexpr CommandSetLayout s_homingMode = {
    .name = "HomingMode",
    .members = {0x60, 0x61, 0x62, 0x63, 0x64},
    .writingOrder = {0x61, 0x62, 0x60, 0x63, 0x64},
};

// GetPositionMarkerParameter, SetPositionMarkerParameter, activate, deactivate, the counter, the
// captured position and the counter reset.
inline constexpr CommandSetLayout s_positionMarker = {
    .name = "Position Marker",
    .elementName = "CommandSubSet",
    .members = {0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96},
    .writingOrder = {0x91, 0x90, 0x92, 0x93, 0x94, 0x95, 0x96},
};

// GetCurrentIs, GetPositionIs, GetVelocityIs, GetMovementState.
inline constexpr CommandSetLayout s_motionInfo = {
    .name = "MotionInfo",
    .members = {0x100, 0x101, 0x102, 0x103},
    .writingOrder = {0x100, 0x102, 0x103, 0x101},
};

// GetPositionProfile, GetTargetPosition, SetPositionProfile, MoveToPosition,
// HaltPositionMovement, EnablePositionWindow, DisablePositionWindow.
inline constexpr CommandSetLayout s_profilePositionMode = {
    .name = "ProfilePositionMode",
    .members = {0x120, 0x121, 0x122, 0x123, 0x124, 0x125, 0x126},
    .writingOrder = {0x120, 0x121, 0x124, 0x123, 0x122, 0x125, 0x126},
};

// ClearFault, GetEnableState, GetDisableState, GetFaultState, GetOperationMode,
// GetQuickStopState, SetEnableState, SetDisableState, SetOperationMode, SetQuickStopState.
inline constexpr CommandSetLayout s_stateMachine = {
    .name = "StateMachine",
    .members = {0x170, 0x171, 0x172, 0x173, 0x174, 0x175, 0x176, 0x177, 0x178, 0x179},
    .writingOrder = {0x170, 0x172, 0x171, 0x173, 0x174, 0x175, 0x177, 0x176, 0x178, 0x179},
};
} // namespace DriveSharedSetLayouts
