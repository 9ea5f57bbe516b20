#include "commands/CommandSetsDrive2_VCS.h"

// Each layout lists the command ids in declaration order and, where it differs, in the order of
// their description elements; the comments name the commands in description order.

namespace Drive2SetLayouts
{
// Controller gains, limits and units: the getters, then the setters. Bound in description order.
constexpr CommandSetLayout s_configuration = {
    .name = "Configuration",
    .members = {0x200016, 0x200002, 0x200004, 0x200011, 0x200013, 0x200021, 0x200027, 0x200029, 0x200023,
                0x200025, 0x200015, 0x200001, 0x200003, 0x200010, 0x200012, 0x200020, 0x200026, 0x200028,
                0x200022, 0x200024},
    // GetCurrentRegulatorGain, GetPositionRegulatorGain, GetPositionRegulatorFeedForward,
    // GetVelocityRegulatorGain, GetVelocityRegulatorFeedForward, GetMaxFollowingError,
    // GetMaxProfileVelocity, GetMaxAcceleration, GetVelocityUnits, GetCurrentUnit, and the ten
    // setters in the same order.
    .writingOrder = {0x200016, 0x200002, 0x200004, 0x200011, 0x200013, 0x200021, 0x200023, 0x200025, 0x200027,
                     0x200029, 0x200015, 0x200001, 0x200003, 0x200010, 0x200012, 0x200020, 0x200022, 0x200024,
                     0x200026, 0x200028},
    .bindingOrder = {0x200016, 0x200002, 0x200004, 0x200011, 0x200013, 0x200021, 0x200023, 0x200025, 0x200027,
                     0x200029, 0x200015, 0x200001, 0x200003, 0x200010, 0x200012, 0x200020, 0x200022, 0x200024,
                     0x200026, 0x200028},
    .subSets = {&NewObject<CCommandSetConfigurationMotor_VCS_Drive2>,
                &NewObject<CCommandSetConfigurationSensor_VCS_Drive2>},
};

// GetMotorParameter, GetMotorType, GetDcMotorParameter, GetEcMotorParameter, then the setters.
// The journal reset and the gateway reach the second member before the first.
constexpr CommandSetLayout s_motor = {
    .name = "Motor",
    .elementName = "CommandSubSet",
    .members = {0x200031, 0x200030, 0x200032, 0x200033, 0x200034, 0x200035, 0x200036, 0x200037},
    .writingOrder = {0x200030, 0x200033, 0x200035, 0x200037, 0x200031, 0x200032, 0x200034, 0x200036},
    .bindingOrder = {0x200030, 0x200031, 0x200032, 0x200033, 0x200034, 0x200035, 0x200036, 0x200037},
    .journalOrder = {0x200031, 0x200030, 0x200032, 0x200033, 0x200034, 0x200035, 0x200036, 0x200037},
};

// GetEncoderParameter, GetSensorType, GetIncEncoderParameter, GetEncoderParameter (the second
// one), GetSsiAbsEncoderParameter, then the setters in the same order.
constexpr CommandSetLayout s_sensor = {
    .name = "Sensor",
    .elementName = "CommandSubSet",
    .members = {0x200041, 0x200040, 0x200043, 0x200042, 0x200045, 0x200044, 0x200047, 0x200046, 0x200049,
                0x200048},
    .writingOrder = {0x200041, 0x200043, 0x200045, 0x200047, 0x200049, 0x200040, 0x200042, 0x200044, 0x200046,
                     0x200048},
};

// GetCurrentMust, SetCurrentMust and the analogue current setpoint.
constexpr CommandSetLayout s_currentMode = {
    .name = "CurrentMode",
    .members = {0x200050, 0x200051, 0x200052, 0x200053, 0x200054, 0x200055},
};

// GetPositionCompareParameter, SetPositionCompareParameter, SetPositionCompareReferencePosition,
// then activate, deactivate, enable and disable.
constexpr CommandSetLayout s_positionCompare = {
    .name = "Position Compare",
    .elementName = "CommandSubSet",
    .members = {0x200080, 0x200081, 0x200082, 0x200083, 0x200084, 0x200085, 0x200086},
    .writingOrder = {0x200081, 0x200080, 0x200086, 0x200082, 0x200083, 0x200084, 0x200085},
};

// DigitalInputConfiguration, DigitalOutputConfiguration, GetAllDigitalInputs,
// GetAllDigitalOutputs, GetAnalogInput, SetAllDigitalOutputs, SetAnalogOutput.
// AnalogInputConfiguration (0x200072) belongs to no set.
constexpr CommandSetLayout s_inputsOutputs = {
    .name = "Input and Outputs",
    .members = {0x200070, 0x200071, 0x200073, 0x200074, 0x200075, 0x200076, 0x200077},
    .subSets = {&NewObject<CCommandSetOutputsPositionCompare_VCS_Drive2>,
                &NewObject<CCommandSetInputsPositionMarker_VCS_Drive2>},
};

// GetIpmBufferParameter, GetFreeIpmBufferSize, GetIpmStatus, SetIpmBufferParameter,
// ClearIpmBuffer, AddPvtValueToIpmBuffer, StartIpmTrajectory, StopIpmTrajectory.
constexpr CommandSetLayout s_interpolatedPositionMode = {
    .name = "InterpolatedPositionMode",
    .members = {0x200140, 0x200141, 0x200142, 0x200143, 0x200144, 0x200145, 0x200146, 0x200147},
    .writingOrder = {0x200141, 0x200143, 0x200147, 0x200140, 0x200142, 0x200144, 0x200145, 0x200146},
};

// GetMasterEncoderParameter, SetMasterEncoderParameter.
constexpr CommandSetLayout s_masterEncoderMode = {
    .name = "MasterEncoderMode",
    .members = {0x200151, 0x200150},
};

// GetPositionMust, SetPositionMust and the analogue position setpoint.
constexpr CommandSetLayout s_positionMode = {
    .name = "PositionMode",
    .members = {0x200110, 0x200111, 0x200112, 0x200113, 0x200114, 0x200115},
};

// GetTargetVelocity, GetVelocityProfile, SetVelocityProfile, MoveWithVelocity,
// HaltVelocityMovement, EnableVelocityWindow, DisableVelocityWindow.
constexpr CommandSetLayout s_profileVelocityMode = {
    .name = "ProfileVelocityMode",
    .members = {0x200130, 0x200131, 0x200132, 0x200133, 0x200134, 0x200135, 0x200136},
    .writingOrder = {0x200130, 0x200131, 0x200134, 0x200133, 0x200132, 0x200135, 0x200136},
};

// GetStepDirectionParameter, SetStepDirectionParameter.
constexpr CommandSetLayout s_stepDirectionMode = {
    .name = "StepDirectionMode",
    .members = {0x200161, 0x200160},
};

// GetVelocityMust, SetVelocityMust and the analogue velocity setpoint.
constexpr CommandSetLayout s_velocityMode = {
    .name = "VelocityMode",
    .members = {0x200200, 0x200201, 0x200202, 0x200203, 0x200204, 0x200205},
};
} // namespace Drive2SetLayouts

ZUNA_DRIVE_GENERATION_SETS(ZUNA_IMPLEMENT_DRIVE_SET, Drive2, DRIVE2_COMMAND_IDS)
ZUNA_DRIVE2_ONLY_SETS(ZUNA_IMPLEMENT_DRIVE_SET)
