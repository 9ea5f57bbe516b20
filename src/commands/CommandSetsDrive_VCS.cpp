#include "commands/CommandSetsDrive_VCS.h"

// The first generation keeps the description order of "DRIVE 2" for the commands it has; the
// comments name the commands in description order.

#define ZUNA_IMPLEMENT_DRIVE_SET(class_name, layout) \
    ZUNA_IMPLEMENT_COMMAND_SET(class_name, CCommandSetBase_VCS, DriveSetLayouts::layout)

namespace DriveSetLayouts
{
// GetCurrentRegulatorGain, GetPositionRegulatorGain, GetVelocityRegulatorGain,
// GetMaxFollowingError, GetMaxProfileVelocity, then the setters in the same order.
constexpr CommandSetLayout s_configuration = {
    .name = "Configuration",
    .elementName = "CommandSet",
    .members = {0x100008, 0x100002, 0x100006, 0x100010, 0x100012, 0x100007, 0x100001, 0x100005, 0x100009,
                0x100011},
    .writingOrder = {0x100008, 0x100002, 0x100006, 0x100010, 0x100012, 0x100007, 0x100001, 0x100005, 0x100009,
                     0x100011},
    .subSets = {&NewObject<CCommandSetConfigurationMotor_VCS_Drive>,
                &NewObject<CCommandSetConfigurationSensor_VCS_Drive>},
};

// GetMotorParameter, GetMotorType, GetDcMotorParameter, GetEcMotorParameter, then the setters.
// The journal reset and the gateway reach the second member before the first.
constexpr CommandSetLayout s_motor = {
    .name = "Motor",
    .elementName = "CommandSubSet",
    .members = {0x100021, 0x100020, 0x100022, 0x100023, 0x100024, 0x100025, 0x100026, 0x100027},
    .writingOrder = {0x100020, 0x100023, 0x100025, 0x100027, 0x100021, 0x100022, 0x100024, 0x100026},
    .bindingOrder = {0x100020, 0x100021, 0x100022, 0x100023, 0x100024, 0x100025, 0x100026, 0x100027},
    .journalOrder = {0x100021, 0x100020, 0x100022, 0x100023, 0x100024, 0x100025, 0x100026, 0x100027},
};

// GetEncoderParameter, GetSensorType, GetIncEncoderParameter, GetEncoderParameter (the second
// one), then the setters in the same order.
constexpr CommandSetLayout s_sensor = {
    .name = "Sensor",
    .elementName = "CommandSubSet",
    .members = {0x100031, 0x100030, 0x100033, 0x100032, 0x100035, 0x100034, 0x100037, 0x100036},
    .writingOrder = {0x100031, 0x100033, 0x100035, 0x100037, 0x100030, 0x100032, 0x100034, 0x100036},
};

// GetCurrentMust, SetCurrentMust.
constexpr CommandSetLayout s_currentMode = {
    .name = "CurrentMode",
    .elementName = "CommandSet",
    .members = {0x100040, 0x100041},
    .writingOrder = {0x100040, 0x100041},
};

// GetHomingParameter, SetHomingParameter, FindHome, StopHoming, DefinePosition.
constexpr CommandSetLayout s_homingMode = {
    .name = "HomingMode",
    .elementName = "CommandSet",
    .members = {0x100060, 0x100061, 0x100062, 0x100063, 0x100064},
    .writingOrder = {0x100061, 0x100062, 0x100060, 0x100063, 0x100064},
};

// GetPositionMarkerParameter, SetPositionMarkerParameter, activate, deactivate, the counter, the
// captured position and the counter reset.
constexpr CommandSetLayout s_positionMarker = {
    .name = "Position Marker",
    .elementName = "CommandSubSet",
    .members = {0x100090, 0x100091, 0x100092, 0x100093, 0x100094, 0x100095, 0x100096},
    .writingOrder = {0x100091, 0x100090, 0x100092, 0x100093, 0x100094, 0x100095, 0x100096},
};

// DigitalInputConfiguration, DigitalOutputConfiguration, GetAllDigitalInputs,
// GetAllDigitalOutputs, GetAnalogInput, SetAllDigitalOutputs.
constexpr CommandSetLayout s_inputsOutputs = {
    .name = "Input and Outputs",
    .elementName = "CommandSet",
    .members = {0x100070, 0x100071, 0x100073, 0x100074, 0x100075, 0x100076},
    .writingOrder = {0x100070, 0x100071, 0x100073, 0x100074, 0x100075, 0x100076},
    .subSets = {&NewObject<CCommandSetInputsPositionMarker_VCS_Drive>},
};

// GetCurrentIs, GetPositionIs, GetVelocityIs, GetMovementState.
constexpr CommandSetLayout s_motionInfo = {
    .name = "MotionInfo",
    .elementName = "CommandSet",
    .members = {0x100100, 0x100101, 0x100102, 0x100103},
    .writingOrder = {0x100100, 0x100102, 0x100103, 0x100101},
};

// GetPositionMust, SetPositionMust.
constexpr CommandSetLayout s_positionMode = {
    .name = "PositionMode",
    .elementName = "CommandSet",
    .members = {0x100110, 0x100111},
    .writingOrder = {0x100110, 0x100111},
};

// GetPositionProfile, GetTargetPosition, SetPositionProfile, MoveToPosition,
// HaltPositionMovement, EnablePositionWindow, DisablePositionWindow.
constexpr CommandSetLayout s_profilePositionMode = {
    .name = "ProfilePositionMode",
    .elementName = "CommandSet",
    .members = {0x100120, 0x100121, 0x100122, 0x100123, 0x100124, 0x100125, 0x100126},
    .writingOrder = {0x100120, 0x100121, 0x100124, 0x100123, 0x100122, 0x100125, 0x100126},
};

// GetTargetVelocity, GetVelocityProfile, SetVelocityProfile, MoveWithVelocity,
// HaltVelocityMovement.
constexpr CommandSetLayout s_profileVelocityMode = {
    .name = "ProfileVelocityMode",
    .elementName = "CommandSet",
    .members = {0x100130, 0x100131, 0x100132, 0x100133, 0x100134},
    .writingOrder = {0x100130, 0x100131, 0x100134, 0x100133, 0x100132},
};

// ClearFault, GetEnableState, GetDisableState, GetFaultState, GetOperationMode,
// GetQuickStopState, SetEnableState, SetDisableState, SetOperationMode, SetQuickStopState.
constexpr CommandSetLayout s_stateMachine = {
    .name = "StateMachine",
    .elementName = "CommandSet",
    .members = {0x100170, 0x100171, 0x100172, 0x100173, 0x100174, 0x100175, 0x100176, 0x100177, 0x100178,
                0x100179},
    .writingOrder = {0x100170, 0x100172, 0x100171, 0x100173, 0x100174, 0x100175, 0x100177, 0x100176, 0x100178,
                     0x100179},
};

// GetVelocityMust, SetVelocityMust.
constexpr CommandSetLayout s_velocityMode = {
    .name = "VelocityMode",
    .elementName = "CommandSet",
    .members = {0x100200, 0x100201},
    .writingOrder = {0x100200, 0x100201},
};
} // namespace DriveSetLayouts

ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetConfigurationMotor_VCS_Drive, s_motor)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetConfigurationSensor_VCS_Drive, s_sensor)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetConfiguration_VCS_Drive, s_configuration)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetCurrentMode_VCS_Drive, s_currentMode)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetHomingMode_VCS_Drive, s_homingMode)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetInputsPositionMarker_VCS_Drive, s_positionMarker)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetInputsOutputs_VCS_Drive, s_inputsOutputs)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetMotionInfo_VCS_Drive, s_motionInfo)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetPositionMode_VCS_Drive, s_positionMode)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetProfilePositionMode_VCS_Drive, s_profilePositionMode)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetProfileVelocityMode_VCS_Drive, s_profileVelocityMode)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetStateMachine_VCS_Drive, s_stateMachine)
ZUNA_IMPLEMENT_DRIVE_SET(CCommandSetVelocityMode_VCS_Drive, s_velocityMode)
