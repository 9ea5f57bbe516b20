#pragma once
// The command sets that both drive generations hold alike: the same commands in the same orders,
// told apart only by the generation's id prefix. These layouts list the ids without the prefix;
// each generation's set class joins its own. The comments name the commands in description order.

#include "commands/CommandSetTable.h"

constexpr DWORD DRIVE_COMMAND_IDS = 0x100000;
constexpr DWORD DRIVE2_COMMAND_IDS = 0x200000;

namespace DriveSharedSetLayouts
{
// GetHomingParameter, SetHomingParameter, FindHome, StopHoming, DefinePosition.
inline constexpr CommandSetLayout s_homingMode = {
    .name = "HomingMode",
    .elementName = "CommandSet",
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
    .elementName = "CommandSet",
    .members = {0x100, 0x101, 0x102, 0x103},
    .writingOrder = {0x100, 0x102, 0x103, 0x101},
};

// GetPositionProfile, GetTargetPosition, SetPositionProfile, MoveToPosition,
// HaltPositionMovement, EnablePositionWindow, DisablePositionWindow.
inline constexpr CommandSetLayout s_profilePositionMode = {
    .name = "ProfilePositionMode",
    .elementName = "CommandSet",
    .members = {0x120, 0x121, 0x122, 0x123, 0x124, 0x125, 0x126},
    .writingOrder = {0x120, 0x121, 0x124, 0x123, 0x122, 0x125, 0x126},
};

// ClearFault, GetEnableState, GetDisableState, GetFaultState, GetOperationMode,
// GetQuickStopState, SetEnableState, SetDisableState, SetOperationMode, SetQuickStopState.
inline constexpr CommandSetLayout s_stateMachine = {
    .name = "StateMachine",
    .elementName = "CommandSet",
    .members = {0x170, 0x171, 0x172, 0x173, 0x174, 0x175, 0x176, 0x177, 0x178, 0x179},
    .writingOrder = {0x170, 0x172, 0x171, 0x173, 0x174, 0x175, 0x177, 0x176, 0x178, 0x179},
};
} // namespace DriveSharedSetLayouts
