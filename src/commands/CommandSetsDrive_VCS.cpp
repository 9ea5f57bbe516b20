#include "commands/CommandSetsDrive_VCS.h"

// The first generation keeps the description order of "DRIVE 2" for the commands it has; the
// comments name the commands in description order.

namespace DriveSetLayouts
{
// GetCurrentRegulatorGain, GetPositionRegulatorGain, GetVelocityRegulatorGain,
// GetMaxFollowingError, GetMaxProfileVelocity, then the setters in the same order.
constexpr CommandSetLayout s_configuration = {
    .name = "Configuration",
    .members = {0x100008, 0x100002, 0x100006, 0x100010, 0x100012, 0x100007, 0x100001, 0x100005, 0x100009,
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
    .members = {0x100040, 0x100041},
};

// DigitalInputConfiguration, DigitalOutputConfiguration, GetAllDigitalInputs,
// GetAllDigitalOutputs, GetAnalogInput, SetAllDigitalOutputs.
constexpr CommandSetLayout s_inputsOutputs = {
    .name = "Input and Outputs",
    .members = {0x100070, 0x100071, 0x100073, 0x100074, 0x100075, 0x100076},
    .subSets = {&NewObject<CCommandSetInputsPositionMarker_VCS_Drive>},
};

// GetPositionMust, SetPositionMust.
constexpr CommandSetLayout s_positionMode = {
    .name = "PositionMode",
    .members = {0x100110, 0x100111},
};

// GetTargetVelocity, GetVelocityProfile, SetVelocityProfile, MoveWithVelocity,
// HaltVelocityMovement.
constexpr CommandSetLayout s_profileVelocityMode = {
    .name = "ProfileVelocityMode",
    .members = {0x100130, 0x100131, 0x100132, 0x100133, 0x100134},
    .writingOrder = {0x100130, 0x100131, 0x100134, 0x100133, 0x100132},
};

// GetVelocityMust, SetVelocityMust.
constexpr CommandSetLayout s_velocityMode = {
    .name = "VelocityMode",
    .members = {0x100200, 0x100201},
};
} // namespace DriveSetLayouts

ZUNA_DRIVE_GENERATION_SETS(ZUNA_IMPLEMENT_DRIVE_SET, Drive, DRIVE_COMMAND_IDS)
