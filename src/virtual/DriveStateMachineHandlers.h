#pragma once
// The handlers of the device state machine (CiA 402: controlword 0x6040:00, statusword 0x6041:00,
// modes of operation 0x6060:00 and its display 0x6061:00) that every drive shares, written once
// over the shared object access. What the families differ in is data: the limit of the state
// waits (SObjectAccessTraits), the test of each state query (an SStateQuery row) and what a
// fault reset writes (object rows in the family's table). "SetDisableState" is the general
// handler GotoSafeState (DriveGeneralHandlers.h).

#include "virtual/DeviceObjectAccess.h"
#include "virtual/HandlerCourse.h"

namespace DriveStateMachineHandlers
{
// A state query: TRUE when (device state code AND mask) = value; FALSE also when the state
// could not be read.
struct SStateQuery
{
    WORD mask;
    WORD value;
};

BOOL RunStateQuery(const SStateQuery& query, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                   const SDeviceCall& call);

// The queries as the ZUNA2 drive and the drives behind a "ZUNA P" answer them; a family that
// masks more defines rows of its own.
inline constexpr SStateQuery k_IsDisabled{0x4F, 0x40};
inline constexpr SStateQuery k_IsEnabled{0xFFFF, 0x27};
inline constexpr SStateQuery k_IsInFault{0x4F, 0x08};
inline constexpr SStateQuery k_IsQuickStopped{0xFFFF, 0x07};

// "SetEnableState": from switch on disabled the controlwords 0x0006, 0x000F and 0x010F, each
// followed by the wait for its state, from ready to switch on the last two, from switched on or
// quick stop active the last; in operation enabled nothing. In any other state it fails without
// writing: in fault and fault reaction active with 0x5100000B ("Drive is in fault"), else
// (not ready to switch on) with 0x08000022 ("Wrong Device State").
BOOL SetEnableState(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
// "ClearFault": the family's writes (the fault reset first), made once the drive is out of fault
// reaction active: a drive takes a fault reset in fault only, and its fault reaction ends by
// itself once the axis stands. The state is read until then, up to the family's limit of the
// state waits; a drive still reacting after it fails the command with 0x5100000A and nothing is
// written. In any other state the writes go at once (a fault reset of a drive that is not in
// fault takes it to switch on disabled).
BOOL RunClearFault(std::span<const SObjectConstant> writes, CDeviceObjectAccess& access,
                   CCommandRoot* pCommand, const SDeviceCall& call);
// "SetQuickStopState": the controlword 0x0002 when the state code has all bits of operation
// enabled (0x27), without a wait; otherwise nothing.
BOOL SetQuickStopState(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                       const SDeviceCall& call);

// "SetOperationMode" and "GetOperationMode": the signed mode byte.
inline constexpr SObjectValue k_OperationMode[] = {{0x6060, 0x00, 1, 0, 1, TRUE}};
inline constexpr SObjectValue k_OperationModeDisplay[] = {{0x6061, 0x00, 1, 0, 1, TRUE}};
} // namespace DriveStateMachineHandlers
