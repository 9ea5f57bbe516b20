/*
 * Runs the state machine commands of a drive: testing its state, enabling it, clearing a fault and
 * quick stop. Each handler resolves the address, reads the device state and decides from it what
 * to write, if anything. Enabling is driven by two tables, one with the controlwords and the
 * states they lead to, the other saying at which step a given state joins in. A failed step turns
 * the course's Ok false, which ends the loops and holds back later writes.
 */
#include "virtual/DriveStateMachineHandlers.h"

#include <array>

#include "core/ErrorCodes.h"
#include "platform/Clock.h"

#include "virtual/DeviceStateAndBitrateTables.h"

namespace DriveStateMachineHandlers
{
namespace
{
constexpr WORD k_ControlwordQuickStop = 0x0002;

// One step of the way to operation enabled: the controlword and the state to wait for.
struct SEnableStep
{
    WORD controlword;
    WORD state;
};
// Shutdown, switch on with enable operation, and enable operation with the halt bit, so that
// the drive ends in operation enabled without moving.
constexpr std::array<SEnableStep, 3> k_EnableSteps = {{
    {0x0006, k_DeviceState_ReadyToSwitchOn},
    {0x000F, k_DeviceState_OperationEnabled},
    {0x010F, k_DeviceState_OperationEnabled},
}};

// Where in the steps a state starts; a state that is not listed cannot be enabled.
struct SEnableStart
{
    WORD state;
    size_t firstStep;
};
// firstStep is an index into k_EnableSteps. Operation enabled carries the number of steps, so the
// loop has nothing left to do and the command succeeds without a write.
constexpr SEnableStart k_EnableStarts[] = {
    {k_DeviceState_SwitchOnDisabled, 0}, {k_DeviceState_ReadyToSwitchOn, 1},
    {k_DeviceState_SwitchedOn, 2},       {k_DeviceState_QuickStopActive, 2},
    {k_DeviceState_OperationEnabled, k_EnableSteps.size()},
};
} // namespace

BOOL RunStateQuery(const SStateQuery& query, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                   const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        WORD state = 0;
        if (course.Resolve())
            course.Step(access.ReadDeviceState(call, course.Address(), &state, course.Error()));
        return course.Finish([&] {
            // Ok is tested too, because after a failed read state is still 0 and would match a row
            // whose value is 0. Example: state 0x27 under mask 0x4F gives 0x07, which is not the
            // 0x40 of k_IsDisabled.
            course.Return<BOOL>(0, course.Ok() && (state & query.mask) == query.value ? TRUE
                                                                                     : FALSE);
        });
    });
}

BOOL SetEnableState(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        WORD state = 0;
        if (course.Resolve() &&
            course.Step(access.ReadDeviceState(call, course.Address(), &state, course.Error())))
        {
            const SEnableStart* pStart = nullptr;
            for (const SEnableStart& start : k_EnableStarts)
            {
                if (start.state == state)
                    pStart = &start;
            }
            if (!pStart)
            {
                // A drive in fault needs its fault cleared first; a drive that is not ready to
                // switch on (still starting) cannot be switched on yet.
                const bool fault =
                    state == k_DeviceState_Fault || state == k_DeviceState_FaultReactionActive;
                access.RaiseError(fault ? k_Error_DeviceLayer_InFault : k_Error_SdoWrongDeviceState,
                                  course.Error());
                course.Fail();
            }
            // Without a start the index begins at the end, so a refused state writes nothing. From
            // ready to switch on it begins at 1: 0x000F and its wait, then 0x010F and its wait.
            for (size_t i = pStart ? pStart->firstStep : k_EnableSteps.size();
                 i < k_EnableSteps.size() && course.Ok(); ++i)
            {
                const SEnableStep& step = k_EnableSteps[i];
                // The wait follows only a write that succeeded; if either fails, Ok ends the loop
                // before the next controlword.
                if (course.Write<WORD>(k_ControlwordIndex, 0, step.controlword))
                    course.Step(access.WaitForDeviceState(call, course.Address(), step.state,
                                                          course.Error()));
            }
        }
        return course.Finish();
    });
}

BOOL RunClearFault(std::span<const SObjectConstant> writes, CDeviceObjectAccess& access,
                   CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        WORD state = 0;
        if (course.Resolve() &&
            course.Step(access.ReadDeviceState(call, course.Address(), &state, course.Error())))
        {
            CClock& clock = CDeviceObjectAccess::Clock();
            const DWORD start = clock.TickCount();
            const DWORD limit = access.AccessTraits().stateWaitLimitMs;
            // Skipped at once in any state but fault reaction active. A failed read also ends it,
            // through Ok.
            while (state == k_DeviceState_FaultReactionActive && course.Ok())
            {
                // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0
                // to 0x00000010 it gives 32 ms.
                if (static_cast<DWORD>(clock.TickCount() - start) > limit)
                {
                    access.RaiseError(k_Error_DeviceLayer_FaultReactionUnderWay, course.Error());
                    course.Fail();
                }
                else
                    course.Step(access.ReadDeviceState(call, course.Address(), &state, course.Error()));
            }
            // After a time-out or a failed read the course is no longer Ok, and the fault reset is
            // not sent.
            if (course.Ok())
                course.WriteConstants(writes);
        }
        return course.Finish();
    });
}

BOOL SetQuickStopState(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                       const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        WORD state = 0;
        // The mask asks for all bits of 0x27 and ignores others. State 0x07 lacks bit 5, so
        // nothing is written, and that alone does not fail the command.
        if (course.Resolve() &&
            course.Step(access.ReadDeviceState(call, course.Address(), &state, course.Error())) &&
            (state & k_DeviceState_OperationEnabled) == k_DeviceState_OperationEnabled)
            course.Write<WORD>(k_ControlwordIndex, 0, k_ControlwordQuickStop);
        return course.Finish();
    });
}
} // namespace DriveStateMachineHandlers
