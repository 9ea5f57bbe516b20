// The drive commands of "DRIVE" on a drive behind the controller "ZUNA P": regulators, motor
// and encoder, setpoints, homing, inputs and outputs, actual values, profile position and
// velocity, and the state machine, on the drives' shared handlers; every access is addressed by
// the controller's port and the drive's node, and the state waits end after 1 s (the family's
// object access). The first generation's "DRIVE" has no analog outputs, position compare and
// marker, IPM, master encoder or analog setpoints: those ids have no row, so the dispatch
// refuses them. "ClearFault" is the general handlers' fault reset.

#include "virtual/DriveConfigurationHandlers.h"
#include "virtual/DriveGeneralHandlers.h"
#include "virtual/DriveIoHandlers.h"
#include "virtual/DriveMotionHandlers.h"
#include "virtual/DriveStateMachineHandlers.h"
#include "virtual/HandlerCourse.h"
#include "virtual/orim/GatewayDriveToOrim.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace DriveToOrimDriveLocal
{
namespace
{
using namespace DriveConfigurationHandlers;
using namespace DriveIoHandlers;
using namespace DriveMotionHandlers;
using namespace DriveStateMachineHandlers;

// Through the controller the homing starts without the controlword poll, and a drive may lack
// its home position 0x2081:00.
constexpr SHomingTraits k_OrimHoming{
    .pollControlwordBeforeStart = FALSE,
    .homePositionMayBeMissing = TRUE,
};

template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayDriveToOrim, Handler>;

constexpr SCommandHandler<CGatewayDriveToOrim> k_Handlers[] = {
    // Regulators.
    {0x100001, Shared<&ParametersToWrites<k_PositionRegulatorGain>>},
    {0x100002, Shared<&ReadsToReturns<k_PositionRegulatorGain>>},
    {0x100005, Shared<&ParametersToWrites<k_VelocityRegulatorGain>>},
    {0x100006, Shared<&ReadsToReturns<k_VelocityRegulatorGain>>},
    {0x100007, Shared<&ParametersToWrites<k_CurrentRegulatorGain>>},
    {0x100008, Shared<&ReadsToReturns<k_CurrentRegulatorGain>>},
    // Motor and encoder.
    {0x100020, Shared<&ReadsToReturns<k_MotorParameter>>},
    {0x100021, Shared<&ParametersToWrites<k_MotorParameter>>},
    {0x100030, Shared<&ParametersToWrites<k_EncoderParameter>>},
    {0x100031, Shared<&ReadsToReturns<k_EncoderParameter>>},
    // Current mode.
    {0x100040, Shared<&ReadsToReturns<k_CurrentMust>>},
    {0x100041, Shared<&ParametersToWrites<k_CurrentMust>>},
    // Homing.
    {0x100060, Shared<&FindHome<k_OrimHoming>>},
    {0x100061, Shared<&GetHomingParameter<k_OrimHoming>>},
    {0x100062, Shared<&SetHomingParameter<k_OrimHoming>>},
    {0x100063, Shared<&ConstantWrites<k_StopHoming>>},
    // Inputs and outputs.
    {0x100070, Shared<&AssignFunctionality<k_DigitalInputConfiguration>>},
    {0x100071, Shared<&AssignFunctionality<k_DigitalOutputConfiguration>>},
    {0x100073, Shared<&ReadsToReturns<k_AllDigitalInputs>>},
    {0x100074, Shared<&ReadsToReturns<k_AllDigitalOutputs>>},
    {0x100075, Shared<&GetAnalogInput>},
    {0x100076, Shared<&ParametersToWrites<k_AllDigitalOutputs>>},
    // Actual values.
    {0x100100, Shared<&ReadsToReturns<k_CurrentIs>>},
    {0x100101, Shared<&StatusBitsToReturns<k_MovementState>>},
    {0x100102, Shared<&ReadsToReturns<k_PositionIs>>},
    {0x100103, Shared<&ReadsToReturns<k_VelocityIs>>},
    // Position mode.
    {0x100110, Shared<&ReadsToReturns<k_PositionMust>>},
    {0x100111, Shared<&ParametersToWrites<k_PositionMust>>},
    // Profile position mode.
    {0x100120, Shared<&ReadsToReturns<k_PositionProfile>>},
    {0x100121, Shared<&ReadsToReturns<k_TargetPosition>>},
    {0x100122, Shared<&ConstantWrites<k_Halt>>},
    {0x100123, Shared<&MoveToPosition>},
    {0x100124, Shared<&ParametersToWrites<k_PositionProfile>>},
    // Profile velocity mode.
    {0x100130, Shared<&ReadsToReturns<k_TargetVelocity>>},
    {0x100131, Shared<&ReadsToReturns<k_VelocityProfile>>},
    {0x100132, Shared<&ConstantWrites<k_Halt>>},
    {0x100133, Shared<&MoveWithVelocity>},
    {0x100134, Shared<&ParametersToWrites<k_VelocityProfile>>},
    // State machine; "SetDisableState" is the way to the safe state.
    {0x100171, Shared<&StateQuery<k_IsDisabled>>},
    {0x100172, Shared<&StateQuery<k_IsEnabled>>},
    {0x100173, Shared<&StateQuery<k_IsInFault>>},
    {0x100174, Shared<&ReadsToReturns<k_OperationModeDisplay>>},
    {0x100175, Shared<&StateQuery<k_IsQuickStopped>>},
    {0x100176, Shared<&DriveGeneralHandlers::GotoSafeState>},
    {0x100177, Shared<&SetEnableState>},
    {0x100178, Shared<&ParametersToWrites<k_OperationMode>>},
    {0x100179, Shared<&SetQuickStopState>},
    // Velocity mode.
    {0x100200, Shared<&ReadsToReturns<k_VelocityMust>>},
    {0x100201, Shared<&ParametersToWrites<k_VelocityMust>>},
};
} // namespace
} // namespace DriveToOrimDriveLocal

CommandHandlers<CGatewayDriveToOrim> DriveToOrimDriveHandlers()
{
    return DriveToOrimDriveLocal::k_Handlers;
}
