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

template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayDriveToOrim, Handler>;

constexpr SCommandHandler<CGatewayDriveToOrim> k_Handlers[] = {
    // Regulators.
    {0x100001, Shared<&WithRow<&RunObjectWrites, k_PositionRegulatorGain>>},
    {0x100002, Shared<&WithRow<&RunObjectReads, k_PositionRegulatorGain>>},
    {0x100005, Shared<&WithRow<&RunObjectWrites, k_VelocityRegulatorGain>>},
    {0x100006, Shared<&WithRow<&RunObjectReads, k_VelocityRegulatorGain>>},
    {0x100007, Shared<&WithRow<&RunObjectWrites, k_CurrentRegulatorGain>>},
    {0x100008, Shared<&WithRow<&RunObjectReads, k_CurrentRegulatorGain>>},
    // Motor and encoder.
    {0x100020, Shared<&WithRow<&RunObjectReads, k_MotorParameter>>},
    {0x100021, Shared<&WithRow<&RunObjectWrites, k_MotorParameter>>},
    {0x100030, Shared<&WithRow<&RunObjectWrites, k_EncoderParameter>>},
    {0x100031, Shared<&WithRow<&RunObjectReads, k_EncoderParameter>>},
    // Current mode.
    {0x100040, Shared<&WithRow<&RunObjectReads, k_CurrentMust>>},
    {0x100041, Shared<&WithRow<&RunObjectWrites, k_CurrentMust>>},
    // Homing.
    {0x100060, Shared<&WithRow<&RunFindHome, k_OrimHoming>>},
    {0x100061, Shared<&WithRow<&RunGetHomingParameter, k_OrimHoming>>},
    {0x100062, Shared<&WithRow<&RunSetHomingParameter, k_OrimHoming>>},
    {0x100063, Shared<&WithRow<&RunConstantWrites, k_StopHoming>>},
    // Inputs and outputs.
    {0x100070, Shared<&WithRow<&RunAssignment, k_DigitalInputConfiguration>>},
    {0x100071, Shared<&WithRow<&RunAssignment, k_DigitalOutputConfiguration>>},
    {0x100073, Shared<&WithRow<&RunObjectReads, k_AllDigitalInputs>>},
    {0x100074, Shared<&WithRow<&RunObjectReads, k_AllDigitalOutputs>>},
    {0x100075, Shared<&GetAnalogInput>},
    {0x100076, Shared<&WithRow<&RunObjectWrites, k_AllDigitalOutputs>>},
    // Actual values.
    {0x100100, Shared<&WithRow<&RunObjectReads, k_CurrentIs>>},
    {0x100101, Shared<&WithRow<&RunStatusBits, k_MovementState>>},
    {0x100102, Shared<&WithRow<&RunObjectReads, k_PositionIs>>},
    {0x100103, Shared<&WithRow<&RunObjectReads, k_VelocityIs>>},
    // Position mode.
    {0x100110, Shared<&WithRow<&RunObjectReads, k_PositionMust>>},
    {0x100111, Shared<&WithRow<&RunObjectWrites, k_PositionMust>>},
    // Profile position mode.
    {0x100120, Shared<&WithRow<&RunObjectReads, k_PositionProfile>>},
    {0x100121, Shared<&WithRow<&RunObjectReads, k_TargetPosition>>},
    {0x100122, Shared<&WithRow<&RunConstantWrites, k_Halt>>},
    {0x100123, Shared<&MoveToPosition>},
    {0x100124, Shared<&WithRow<&RunObjectWrites, k_PositionProfile>>},
    // Profile velocity mode.
    {0x100130, Shared<&WithRow<&RunObjectReads, k_TargetVelocity>>},
    {0x100131, Shared<&WithRow<&RunObjectReads, k_VelocityProfile>>},
    {0x100132, Shared<&WithRow<&RunConstantWrites, k_Halt>>},
    {0x100133, Shared<&MoveWithVelocity>},
    {0x100134, Shared<&WithRow<&RunObjectWrites, k_VelocityProfile>>},
    // State machine; "SetDisableState" is the way to the safe state.
    {0x100171, Shared<&WithRow<&RunStateQuery, k_IsDisabled>>},
    {0x100172, Shared<&WithRow<&RunStateQuery, k_IsEnabled>>},
    {0x100173, Shared<&WithRow<&RunStateQuery, k_IsInFault>>},
    {0x100174, Shared<&WithRow<&RunObjectReads, k_OperationModeDisplay>>},
    {0x100175, Shared<&WithRow<&RunStateQuery, k_IsQuickStopped>>},
    {0x100176, Shared<&DriveGeneralHandlers::GotoSafeState>},
    {0x100177, Shared<&SetEnableState>},
    {0x100178, Shared<&WithRow<&RunObjectWrites, k_OperationMode>>},
    {0x100179, Shared<&SetQuickStopState>},
    // Velocity mode.
    {0x100200, Shared<&WithRow<&RunObjectReads, k_VelocityMust>>},
    {0x100201, Shared<&WithRow<&RunObjectWrites, k_VelocityMust>>},
};
} // namespace
} // namespace DriveToOrimDriveLocal

CommandHandlers<CGatewayDriveToOrim> DriveToOrimDriveHandlers()
{
    return DriveToOrimDriveLocal::k_Handlers;
}
