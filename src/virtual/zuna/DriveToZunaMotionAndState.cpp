// The handlers of homing, profile position and velocity mode, position mode,
// actual values, the state machine, the digital and analog inputs and outputs
// and the position marker of "DRIVE 2" and "DRIVE" on the drive "ZUNA": the
// drives' shared handlers with the first generation's rows. One list serves
// both gateways: a "DRIVE" id is the "DRIVE 2" id minus 0x100000.
//
// The commands the ZUNA does not carry out (analog input configuration and
// output, position compare, velocity window, interpolated position, master
// encoder, step/direction, analog setpoints) have no row, so the dispatch
// refuses them. "ClearFault" is the general handlers' fault reset.

#include <array>

#include "virtual/DriveGeneralHandlers.h"
#include "virtual/DriveIoHandlers.h"
#include "virtual/DriveMotionHandlers.h"
#include "virtual/DriveStateMachineHandlers.h"
#include "virtual/HandlerCourse.h"
#include "virtual/zuna/GatewayDrive2ToZuna.h"
#include "virtual/zuna/GatewayDriveToZuna.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace DriveToZunaMotionAndStateLocal
{
namespace
{
using namespace DriveIoHandlers;
using namespace DriveMotionHandlers;
using namespace DriveStateMachineHandlers;

// The ZUNA's enable and quick-stop queries mask the state code with 0x6F.
constexpr SStateQuery k_ZunaIsEnabled{0x6F, 0x27};
constexpr SStateQuery k_ZunaIsQuickStopped{0x6F, 0x07};

struct SRow
{
    // The id's low part, the same in both command sets.
    DWORD command;
    SharedCommandHandler run;
};

constexpr SRow k_Rows[] = {
    // Homing.
    {0x60, &WithRow<&RunFindHome, k_ZunaHoming>},
    {0x61, &WithRow<&RunGetHomingParameter, k_ZunaHoming>},
    {0x62, &WithRow<&RunSetHomingParameter, k_ZunaHoming>},
    {0x63, &WithRow<&RunConstantWrites, k_StopHoming>},
    {0x64, &WithRow<&RunDefinePosition, k_ZunaHoming>},
    {0x65, &WithRow<&RunStatusBits, k_HomingState>},
    // Inputs and outputs.
    {0x70, &WithRow<&RunAssignment, k_DigitalInputConfiguration>},
    {0x71, &WithRow<&RunAssignment, k_DigitalOutputConfiguration>},
    {0x73, &WithRow<&RunObjectReads, k_AllDigitalInputs>},
    {0x74, &WithRow<&RunObjectReads, k_AllDigitalOutputs>},
    {0x75, &GetAnalogInput},
    {0x76, &WithRow<&RunObjectWrites, k_AllDigitalOutputs>},
    // Position marker.
    {0x90, &WithRow<&RunObjectWrites, k_PositionMarkerParameter>},
    {0x91, &WithRow<&RunObjectReads, k_PositionMarkerParameter>},
    {0x92, &WithRow<&RunAssignment, k_ActivatePositionMarker>},
    {0x93, &WithRow<&RunAssignment, k_DeactivatePositionMarker>},
    {0x94, &WithRow<&RunObjectReads, k_PositionMarkerCounter>},
    {0x95, &ReadPositionMarkerCapturedPosition},
    {0x96, &WithRow<&RunConstantWrites, k_ResetPositionMarkerCounter>},
    // Actual values.
    {0x100, &WithRow<&RunObjectReads, k_CurrentIs>},
    {0x101, &WithRow<&RunStatusBits, k_MovementState>},
    {0x102, &WithRow<&RunObjectReads, k_PositionIs>},
    {0x103, &WithRow<&RunObjectReads, k_VelocityIs>},
    {0x104, &WithRow<&RunObjectReads, k_VelocityIsAveraged>},
    {0x105, &WithRow<&RunObjectReads, k_CurrentIsAveraged>},
    // Position mode.
    {0x110, &WithRow<&RunObjectReads, k_PositionMust>},
    {0x111, &WithRow<&RunObjectWrites, k_PositionMust>},
    // Profile position mode.
    {0x120, &WithRow<&RunObjectReads, k_PositionProfile>},
    {0x121, &WithRow<&RunObjectReads, k_TargetPosition>},
    {0x122, &WithRow<&RunConstantWrites, k_Halt>},
    {0x123, &MoveToPosition},
    {0x124, &WithRow<&RunObjectWrites, k_PositionProfile>},
    {0x125, &WithRow<&RunObjectWrites, k_PositionWindow>},
    {0x126, &WithRow<&RunConstantWrites, k_DisablePositionWindow>},
    // Profile velocity mode.
    {0x130, &WithRow<&RunObjectReads, k_TargetVelocity>},
    {0x131, &WithRow<&RunObjectReads, k_VelocityProfile>},
    {0x132, &WithRow<&RunConstantWrites, k_Halt>},
    {0x133, &MoveWithVelocity},
    {0x134, &WithRow<&RunObjectWrites, k_VelocityProfile>},
    // State machine; "SetDisableState" is the way to the safe state on both.
    {0x171, &WithRow<&RunStateQuery, k_IsDisabled>},
    {0x172, &WithRow<&RunStateQuery, k_ZunaIsEnabled>},
    {0x173, &WithRow<&RunStateQuery, k_IsInFault>},
    {0x174, &WithRow<&RunObjectReads, k_OperationModeDisplay>},
    {0x175, &WithRow<&RunStateQuery, k_ZunaIsQuickStopped>},
    {0x176, &DriveGeneralHandlers::GotoSafeState},
    {0x177, &SetEnableState},
    {0x178, &WithRow<&RunObjectWrites, k_OperationMode>},
    {0x179, &SetQuickStopState},
};

template <class G, size_t... I> constexpr auto HandlersOf(DWORD base, std::index_sequence<I...>)
{
    return std::array<SCommandHandler<G>, sizeof...(I)>{
        SCommandHandler<G>{base + k_Rows[I].command, &RunShared<G, k_Rows[I].run>}...};
}

constexpr auto k_RowIndexes = std::make_index_sequence<std::size(k_Rows)>{};
constexpr auto k_Drive2Handlers = HandlersOf<CGatewayDrive2ToZuna>(0x200000, k_RowIndexes);
constexpr auto k_DriveHandlers = HandlersOf<CGatewayDriveToZuna>(0x100000, k_RowIndexes);
} // namespace
} // namespace DriveToZunaMotionAndStateLocal

CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaMotionAndStateHandlers()
{
    return DriveToZunaMotionAndStateLocal::k_Drive2Handlers;
}

CommandHandlers<CGatewayDriveToZuna> DriveToZunaMotionAndStateHandlers()
{
    return DriveToZunaMotionAndStateLocal::k_DriveHandlers;
}
