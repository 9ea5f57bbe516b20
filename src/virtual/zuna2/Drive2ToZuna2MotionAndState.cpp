// The handlers of the operation modes and motion, the state machine, position compare and marker
// of "DRIVE 2" on the drive "ZUNA2". Its inputs and outputs are a group it shares with "PLC 2"
// (Zuna2FamilyGeneralHandlers.h).

#include "virtual/DriveGeneralHandlers.h"
#include "virtual/DriveIoHandlers.h"
#include "virtual/DriveMotionHandlers.h"
#include "virtual/DriveStateMachineHandlers.h"
#include "virtual/HandlerCourse.h"
#include "virtual/zuna2/GatewayDrive2ToZuna2.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace Drive2ToZuna2MotionAndStateLocal
{
namespace
{
using namespace DriveIoHandlers;
using namespace DriveMotionHandlers;
using namespace DriveStateMachineHandlers;

// Turns a handler into a plain function pointer for this gateway by naming RunShared with the
// gateway and the handler as template arguments. Because the handler is part of the type, the
// pointer carries no state, and a handler whose signature does not fit SharedCommandHandler stops
// the build instead of failing at run time. For 0x200123, Shared<&MoveToPosition> is the address
// of RunShared<CGatewayDrive2ToZuna2, &MoveToPosition>. The sources of the other groups define a
// Shared too; the enclosing named namespace keeps them apart when several sources are compiled as
// one.
template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayDrive2ToZuna2, Handler>;

// The fault reset, then the drive's error history cleared; not during a fault reaction.
constexpr SObjectConstant k_ClearFault[] = {{0x6040, 0x00, 2, 0x0080}, {0x1003, 0x00, 1, 0}};

// Each entry pairs a command id with its function, and WithRow ties a general routine to the data
// row it works on. Some rows serve several commands, so a change to one reaches them all: k_Halt
// is behind 0x200122, 0x200132 and 0x200146, k_DeactivateAnalogSetpoint behind 0x200053, 0x200113
// and 0x200203, and k_Zuna2Homing behind four homing commands. k_PositionMarkerParameter is
// written by 0x200090 and read by 0x200091, so both directions keep the same layout. GotoSafeState
// is written with its namespace because no using-directive here opens DriveGeneralHandlers.
constexpr SCommandHandler<CGatewayDrive2ToZuna2> k_Handlers[] = {
    // Current mode: the analog current setpoint.
    {0x200052, Shared<&WithRow<&RunActivateAnalogSetpoint, k_AnalogCurrentSetpoint>>},
    {0x200053, Shared<&WithRow<&RunAssignment, k_DeactivateAnalogSetpoint>>},
    {0x200054, Shared<&WithRow<&RunBitChange, k_EnableAnalogCurrentSetpoint>>},
    {0x200055, Shared<&WithRow<&RunBitChange, k_DisableAnalogCurrentSetpoint>>},
    // Homing.
    {0x200060, Shared<&WithRow<&RunFindHome, k_Zuna2Homing>>},
    {0x200061, Shared<&WithRow<&RunGetHomingParameter, k_Zuna2Homing>>},
    {0x200062, Shared<&WithRow<&RunSetHomingParameter, k_Zuna2Homing>>},
    {0x200063, Shared<&WithRow<&RunConstantWrites, k_StopHoming>>},
    {0x200064, Shared<&WithRow<&RunDefinePosition, k_Zuna2Homing>>},
    {0x200065, Shared<&WithRow<&RunStatusBits, k_HomingState>>},
    // Position compare.
    {0x200080, Shared<&SetPositionCompareParameter>},
    {0x200081, Shared<&GetPositionCompareParameter>},
    {0x200082, Shared<&WithRow<&RunAssignment, k_ActivatePositionCompare>>},
    {0x200083, Shared<&WithRow<&RunAssignment, k_DeactivatePositionCompare>>},
    {0x200084, Shared<&WithRow<&RunBitChange, k_EnablePositionCompare>>},
    {0x200085, Shared<&WithRow<&RunBitChange, k_DisablePositionCompare>>},
    {0x200086, Shared<&WithRow<&RunObjectWrites, k_PositionCompareReference>>},
    // Position marker.
    {0x200090, Shared<&WithRow<&RunObjectWrites, k_PositionMarkerParameter>>},
    {0x200091, Shared<&WithRow<&RunObjectReads, k_PositionMarkerParameter>>},
    {0x200092, Shared<&WithRow<&RunAssignment, k_ActivatePositionMarker>>},
    {0x200093, Shared<&WithRow<&RunAssignment, k_DeactivatePositionMarker>>},
    {0x200094, Shared<&WithRow<&RunObjectReads, k_PositionMarkerCounter>>},
    {0x200095, Shared<&ReadPositionMarkerCapturedPosition>},
    {0x200096, Shared<&WithRow<&RunConstantWrites, k_ResetPositionMarkerCounter>>},
    // Actual values.
    {0x200100, Shared<&WithRow<&RunObjectReads, k_CurrentIs>>},
    {0x200101, Shared<&WithRow<&RunStatusBits, k_MovementState>>},
    {0x200102, Shared<&WithRow<&RunObjectReads, k_PositionIs>>},
    {0x200103, Shared<&WithRow<&RunObjectReads, k_VelocityIs>>},
    {0x200104, Shared<&WithRow<&RunObjectReads, k_VelocityIsAveraged>>},
    {0x200105, Shared<&WithRow<&RunObjectReads, k_CurrentIsAveraged>>},
    // Position mode and the analog position setpoint.
    {0x200110, Shared<&WithRow<&RunObjectReads, k_PositionMust>>},
    {0x200111, Shared<&WithRow<&RunObjectWrites, k_PositionMust>>},
    {0x200112, Shared<&WithRow<&RunActivateAnalogSetpoint, k_AnalogPositionSetpoint>>},
    {0x200113, Shared<&WithRow<&RunAssignment, k_DeactivateAnalogSetpoint>>},
    {0x200114, Shared<&WithRow<&RunBitChange, k_EnableAnalogPositionSetpoint>>},
    {0x200115, Shared<&WithRow<&RunBitChange, k_DisableAnalogPositionSetpoint>>},
    // Profile position mode.
    {0x200120, Shared<&WithRow<&RunObjectReads, k_PositionProfile>>},
    {0x200121, Shared<&WithRow<&RunObjectReads, k_TargetPosition>>},
    {0x200122, Shared<&WithRow<&RunConstantWrites, k_Halt>>},
    {0x200123, Shared<&MoveToPosition>},
    {0x200124, Shared<&WithRow<&RunObjectWrites, k_PositionProfile>>},
    {0x200125, Shared<&WithRow<&RunObjectWrites, k_PositionWindow>>},
    {0x200126, Shared<&WithRow<&RunConstantWrites, k_DisablePositionWindow>>},
    // Profile velocity mode.
    {0x200130, Shared<&WithRow<&RunObjectReads, k_TargetVelocity>>},
    {0x200131, Shared<&WithRow<&RunObjectReads, k_VelocityProfile>>},
    {0x200132, Shared<&WithRow<&RunConstantWrites, k_Halt>>},
    {0x200133, Shared<&MoveWithVelocity>},
    {0x200134, Shared<&WithRow<&RunObjectWrites, k_VelocityProfile>>},
    {0x200135, Shared<&WithRow<&RunObjectWrites, k_VelocityWindow>>},
    {0x200136, Shared<&WithRow<&RunConstantWrites, k_DisableVelocityWindow>>},
    // Interpolated position mode.
    {0x200140, Shared<&WithRow<&RunObjectWrites, k_IpmBufferLimits>>},
    {0x200141, Shared<&WithRow<&RunObjectReads, k_IpmBufferParameter>>},
    {0x200142, Shared<&WithRow<&RunConstantWrites, k_ClearIpmBuffer>>},
    {0x200143, Shared<&WithRow<&RunObjectReads, k_FreeIpmBufferSize>>},
    {0x200144, Shared<&AddPvtValueToIpmBuffer>},
    {0x200145, Shared<&WithRow<&RunConstantWrites, k_StartIpmTrajectory>>},
    {0x200146, Shared<&WithRow<&RunConstantWrites, k_Halt>>},
    {0x200147, Shared<&WithRow<&RunStatusBits, k_IpmStatus>>},
    // Master encoder and step/direction share the drive's encoder input.
    {0x200150, Shared<&SetMasterEncoderParameter>},
    {0x200151, Shared<&WithRow<&RunObjectReads, k_MasterEncoderParameter>>},
    {0x200160, Shared<&SetMasterEncoderParameter>},
    {0x200161, Shared<&WithRow<&RunObjectReads, k_MasterEncoderParameter>>},
    // State machine; "SetDisableState" is the way to the safe state.
    {0x200170, Shared<&WithRow<&RunClearFault, k_ClearFault>>},
    {0x200171, Shared<&WithRow<&RunStateQuery, k_IsDisabled>>},
    {0x200172, Shared<&WithRow<&RunStateQuery, k_IsEnabled>>},
    {0x200173, Shared<&WithRow<&RunStateQuery, k_IsInFault>>},
    {0x200174, Shared<&WithRow<&RunObjectReads, k_OperationModeDisplay>>},
    {0x200175, Shared<&WithRow<&RunStateQuery, k_IsQuickStopped>>},
    {0x200176, Shared<&DriveGeneralHandlers::GotoSafeState>},
    {0x200177, Shared<&SetEnableState>},
    {0x200178, Shared<&WithRow<&RunObjectWrites, k_OperationMode>>},
    {0x200179, Shared<&SetQuickStopState>},
    // Velocity mode: the analog velocity setpoint.
    {0x200202, Shared<&WithRow<&RunActivateAnalogSetpoint, k_AnalogVelocitySetpoint>>},
    {0x200203, Shared<&WithRow<&RunAssignment, k_DeactivateAnalogSetpoint>>},
    {0x200204, Shared<&WithRow<&RunBitChange, k_EnableAnalogVelocitySetpoint>>},
    {0x200205, Shared<&WithRow<&RunBitChange, k_DisableAnalogVelocitySetpoint>>},
};
} // namespace
} // namespace Drive2ToZuna2MotionAndStateLocal

// Stands outside the file's namespaces because the gateway header declares it at global scope and
// k_HandlerGroups in the gateway's source takes its address; moved into the unnamed namespace, it
// would leave that declaration without a definition and the link would fail. It is the one way to
// reach the table from other sources. A command added to the table above is therefore picked up
// here with no change to the header or to the list of groups.
CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2MotionAndStateHandlers()
{
    // The table is constexpr at namespace scope, so it is filled before any code runs and lives as
    // long as the program: the result stays valid after the return and does not depend on the
    // order in which sources are initialised. Its length is deduced from its entries, so no count
    // has to be kept in step. The namespace must be spelled out, since the source of the general
    // commands has a k_Handlers of its own.
    return Drive2ToZuna2MotionAndStateLocal::k_Handlers;
}
