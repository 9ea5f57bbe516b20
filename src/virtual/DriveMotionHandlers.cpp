#include "virtual/DriveMotionHandlers.h"

#include <array>
#include <span>
#include <string>

#include "core/DataConversion.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "platform/Clock.h"
#include "virtual/DeviceStateAndBitrateTables.h"
#include "virtual/DriveStateMachineHandlers.h"

namespace DriveMotionHandlers
{
namespace
{
constexpr WORD k_ControlwordChangeImmediately = 0x0020;
constexpr WORD k_ControlwordRelative = 0x0040;
constexpr WORD k_ControlwordBit12 = 0x1000;
constexpr WORD k_ControlwordNewSetPointBit = 0x0010;
// Profile position mode: the drive has taken the set-point (and, with the new set-point bit
// clear, holds one in its buffer).
constexpr WORD k_StatuswordSetPointAcknowledge = 0x1000;

// The homing method, signed: parameter 0 of "FindHome".
constexpr SObjectValue k_HomingMethod = {0x6098, 0x00, 1, 0, 1, TRUE};
// The homing parameters that come before the current threshold, in parameter order, four bytes
// each; the same objects are read and written.
constexpr SObjectValue k_HomingObjects[] = {{0x609A, 0x00, 4, 0, 4},
                                            {0x6099, 0x01, 4, 1, 4},
                                            {0x6099, 0x02, 4, 2, 4},
                                            {0x607C, 0x00, 4, 3, 4}};
// Then the threshold (two bytes) and the home position (four).
constexpr WORD k_CurrentThresholdIndex = 0x2080;
constexpr WORD k_HomePositionIndex = 0x2081;
constexpr int k_CurrentThresholdSlot = 4;
constexpr int k_HomePositionSlot = 5;

constexpr WORD k_IpmRecordIndex = 0x20C1;
constexpr UINT64 k_IpmVelocityMask = 0x00FFFFFF;
constexpr int k_IpmVelocityShift = 32;
constexpr int k_IpmTimeShift = 56;

// The row of the polarity in k_MasterEncoderParameter: written only when the drive holds another.
constexpr size_t k_EncoderPolarityRow = 2;

constexpr WORD k_AnalogInputConfigurationIndex = 0x207B;
constexpr BYTE k_ScalingNumerator = 0x01;
constexpr BYTE k_ScalingOffset = 0x02;
constexpr BYTE k_ScalingNotation = 0x03;

// The operation modes of the moves (CiA 402).
constexpr INT8 k_ProfilePositionMode = 1;
constexpr INT8 k_ProfileVelocityMode = 3;

// The mode display read once, a step of the course: in another mode than the move's the drive
// would take its controlword for something else (in homing mode the new set-point bit starts a
// homing), so the move fails with its own code and writes nothing.
BOOL InMode(INT8 mode, CDeviceObjectAccess& access, CHandlerCourse& course)
{
    const SObjectValue& display = DriveStateMachineHandlers::k_OperationModeDisplay[0];
    BYTE shown = 0;
    if (!course.Read(display.index, display.subIndex, &shown))
        return FALSE;
    if (static_cast<INT8>(shown) == mode)
        return TRUE;
    access.RaiseError(k_Error_DeviceLayer_WrongOperationMode, course.Error());
    course.Fail();
    return FALSE;
}

// The statusword of a drive that is to take a set-point: outside operation enabled it takes
// none, and the move fails with the code of the state, nothing written.
BOOL ReadEnabledStatusword(CDeviceObjectAccess& access, CHandlerCourse& course, WORD* pStatusword)
{
    if (!course.Read(k_StatuswordIndex, 0, pStatusword))
        return FALSE;
    if (const DWORD refusal = MotionRefusal(*pStatusword))
    {
        access.RaiseError(refusal, course.Error());
        course.Fail();
        return FALSE;
    }
    return TRUE;
}

// Bit 12 of the statusword until it is set, for at most `timeout` ms and at least once.
BOOL AwaitSetPointAcknowledge(CHandlerCourse& course, DWORD timeout, BOOL* pAcknowledged)
{
    CClock& clock = CDeviceObjectAccess::Clock();
    const DWORD start = clock.TickCount();
    do
    {
        WORD statusword = 0;
        if (!course.Read(k_StatuswordIndex, 0, &statusword))
            return FALSE;
        *pAcknowledged = (statusword & k_StatuswordSetPointAcknowledge) != 0;
    } while (!*pAcknowledged && static_cast<DWORD>(clock.TickCount() - start) < timeout);
    return TRUE;
}
// A failed access of the home position that a family lets pass as the drive lacking it.
BOOL HomePositionOutcome(const SHomingTraits& traits, BOOL result, CHandlerCourse& course)
{
    if (result || !traits.homePositionMayBeMissing ||
        course.Error()->GetErrorCode() != k_Error_Device_ObjectDoesNotExist)
        return result;
    course.Error()->Reset();
    return TRUE;
}

// The home position written: one step, which the family's outcome decides.
BOOL WriteHomePosition(const SHomingTraits& traits, CDeviceObjectAccess& access,
                       CHandlerCourse& course, const SDeviceCall& call, DWORD position)
{
    const BOOL result = access.WriteUInt32(call, course.Address(), k_HomePositionIndex, 0,
                                           position, course.Error());
    return course.Step(HomePositionOutcome(traits, result, course));
}

// The communication time-out of the device handle in ms; 0 when it cannot be asked.
DWORD CommunicationTimeout(const SDeviceCall& call)
{
    CDeviceCommandSetManagerBase* pManager = DeviceManagerOf(call);
    DWORD baudrate = 0;
    DWORD timeout = 0;
    if (!pManager || !pManager->GetProtocolStackSettings(call.hDevice, &baudrate, &timeout, nullptr))
        return 0;
    return timeout;
}

// The scaling as numerator and decimal notation (scaling = numerator * 10^notation), from its
// text with three decimals. The conversion shows no message: a library does not stop its
// caller's thread on a box.
BOOL ScalingToFraction(float scaling, WORD* pNumerator, INT8* pNotation)
{
    CDataConversion conversion;
    std::string text;
    WORD numerator = 0;
    WORD denominator = 0;
    if (!conversion.FloatToString(scaling, &text) ||
        !conversion.DecStringToFraction(text, &numerator, &denominator, FALSE))
        return FALSE;
    INT8 notation = 0;
    for (WORD rest = denominator; rest >= 10; rest /= 10)
        --notation;
    *pNumerator = numerator;
    *pNotation = notation;
    return TRUE;
}
} // namespace

// ---- Homing ---------------------------------------------------------------------------------

BOOL RunFindHome(const SHomingTraits& traits, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                 const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    const DWORD timeout = traits.pollControlwordBeforeStart ? CommunicationTimeout(call) : 0;
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const INT8 method = course.Parameter<INT8>(k_HomingMethod.slot);
        if (course.Resolve() &&
            course.Write<INT8>(k_HomingMethod.index, k_HomingMethod.subIndex, method) &&
            course.Write<WORD>(k_ControlwordIndex, 0, k_ControlwordEnableOperation))
        {
            CClock& clock = CDeviceObjectAccess::Clock();
            const DWORD start = clock.TickCount();
            while (static_cast<DWORD>(clock.TickCount() - start) < timeout)
            {
                WORD controlword = 0;
                if (!course.Read(k_ControlwordIndex, 0, &controlword) ||
                    (controlword & k_ControlwordBit12) == 0)
                    break;
            }
            if (course.Ok())
                course.Write<WORD>(k_ControlwordIndex, 0, k_ControlwordNewSetPoint);
        }
        return course.Finish();
    });
}

BOOL RunGetHomingParameter(const SHomingTraits& traits, CDeviceObjectAccess& access,
                           CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        std::array<UINT64, std::size(k_HomingObjects)> values{};
        WORD threshold = 0;
        DWORD home = 0;
        if (course.Resolve() && course.ReadValues(k_HomingObjects, values.data()))
        {
            // A drive without the threshold still tells the rest.
            access.ReadUInt16(call, course.Address(), k_CurrentThresholdIndex, 0, &threshold,
                              nullptr);
            const BOOL result = access.ReadUInt32(call, course.Address(), k_HomePositionIndex,
                                                  0, &home, course.Error());
            course.Step(HomePositionOutcome(traits, result, course));
        }
        return course.Finish([&] {
            for (size_t i = 0; i < values.size(); ++i)
                course.Return<DWORD>(k_HomingObjects[i].slot, static_cast<DWORD>(values[i]));
            course.Return<WORD>(k_CurrentThresholdSlot, threshold);
            course.Return<DWORD>(k_HomePositionSlot, home);
        });
    });
}

BOOL RunSetHomingParameter(const SHomingTraits& traits, CDeviceObjectAccess& access,
                           CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        std::array<SObjectConstant, std::size(k_HomingObjects)> writes{};
        for (size_t i = 0; i < writes.size(); ++i)
            writes[i] = WriteOf(k_HomingObjects[i], course.ParameterValue(k_HomingObjects[i]));
        const WORD threshold = course.Parameter<WORD>(k_CurrentThresholdSlot);
        const DWORD home = course.Parameter<DWORD>(k_HomePositionSlot);
        if (course.Resolve() && course.WriteConstants(writes) &&
            course.Write<WORD>(k_CurrentThresholdIndex, 0, threshold))
            WriteHomePosition(traits, access, course, call, home);
        return course.Finish();
    });
}

BOOL RunDefinePosition(const SHomingTraits& traits, CDeviceObjectAccess& access,
                       CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const DWORD position = course.Parameter<DWORD>(0);
        if (course.Resolve())
            WriteHomePosition(traits, access, course, call, position);
        return course.Finish();
    });
}

// ---- Profile moves --------------------------------------------------------------------------

BOOL MoveToPosition(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    const DWORD acknowledgeTimeout = CommunicationTimeout(call);
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const INT32 target = course.Parameter<INT32>(0);
        const BOOL absolute = course.Parameter<BOOL>(1) != 0;
        const BOOL immediately = course.Parameter<BOOL>(2) != 0;
        // The bits that go with the set-point, read by the drive at the rising edge of bit 4.
        const WORD setPoint = static_cast<WORD>(k_ControlwordEnableOperation |
                                                (immediately ? k_ControlwordChangeImmediately : 0) |
                                                (absolute ? 0 : k_ControlwordRelative));
        WORD statusword = 0;
        WORD controlword = 0;
        if (!course.Resolve() || !InMode(k_ProfilePositionMode, access, course) ||
            !ReadEnabledStatusword(access, course, &statusword) ||
            !course.Read(k_ControlwordIndex, 0, &controlword))
            return course.Finish();
        // A hand-over that was left open (bit 4 still set) is closed first, so that the new
        // set-point comes with a rising edge; the buffer then shows as it is.
        const WORD closed = static_cast<WORD>(controlword & ~k_ControlwordNewSetPointBit);
        if (closed != controlword && (!course.Write<WORD>(k_ControlwordIndex, 0, closed) ||
                                      !ReadEnabledStatusword(access, course, &statusword)))
            return course.Finish();
        // The set-point acknowledge with bit 4 clear: the buffer holds a set-point behind the
        // move under way, and the drive would not take another one to follow them.
        if (!immediately && (statusword & k_StatuswordSetPointAcknowledge))
        {
            access.RaiseError(k_Error_DeviceLayer_SetPointBufferFull, course.Error());
            course.Fail();
            return course.Finish();
        }
        BOOL acknowledged = FALSE;
        if (course.Write<INT32>(k_TargetPosition[0].index, k_TargetPosition[0].subIndex, target) &&
            course.Write<WORD>(k_ControlwordIndex, 0, static_cast<WORD>(setPoint | k_ControlwordNewSetPointBit)) &&
            AwaitSetPointAcknowledge(course, acknowledgeTimeout, &acknowledged) &&
            course.Write<WORD>(k_ControlwordIndex, 0, setPoint) && !acknowledged)
        {
            access.RaiseError(k_Error_TimeoutExecutingCommand, course.Error());
            course.Fail();
        }
        return course.Finish();
    });
}

BOOL MoveWithVelocity(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                      const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const INT32 target = course.Parameter<INT32>(0);
        const SObjectConstant writes[] = {WriteOf(k_TargetVelocity[0], static_cast<UINT64>(target)),
                                          {k_ControlwordIndex, 0, 2, k_ControlwordEnableOperation}};
        if (course.Resolve() && InMode(k_ProfileVelocityMode, access, course))
            course.WriteConstants(writes);
        return course.Finish();
    });
}

// ---- Status words ---------------------------------------------------------------------------

BOOL RunStatusBits(const SStatusBits& row, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                   const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        WORD word = 0;
        if (course.Resolve())
            course.Read(row.index, row.subIndex, &word);
        return course.Finish([&] {
            const int wordReturn = StatusWordReturn(row);
            for (int i = 0; i < wordReturn; ++i)
                course.Return<BOOL>(i, course.Ok() && (word & row.bits[i]) ? TRUE : FALSE);
            course.Return<WORD>(wordReturn, course.Ok() ? word : 0);
        });
    });
}

// ---- Interpolated position ------------------------------------------------------------------

BOOL AddPvtValueToIpmBuffer(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call)
{
    return RunWrites(access, pCommand, call, [](const CHandlerCourse& course) {
        const DWORD position = course.Parameter<DWORD>(0);
        const DWORD velocity = course.Parameter<DWORD>(1);
        const BYTE time = course.Parameter<BYTE>(2);
        const UINT64 record = UINT64{position} |
                              ((velocity & k_IpmVelocityMask) << k_IpmVelocityShift) |
                              (UINT64{time} << k_IpmTimeShift);
        return std::array<SObjectConstant, 1>{{{k_IpmRecordIndex, 0, 8, record}}};
    });
}

// ---- Master encoder and step/direction ------------------------------------------------------

BOOL SetMasterEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                               const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const auto& rows = k_MasterEncoderParameter;
        std::array<SObjectConstant, std::size(rows)> writes{};
        for (size_t i = 0; i < writes.size(); ++i)
            writes[i] = WriteOf(rows[i], course.ParameterValue(rows[i]));
        const std::span<const SObjectConstant> all(writes);
        const SObjectConstant& polarity = writes[k_EncoderPolarityRow];
        if (course.Resolve() && course.WriteConstants(all.first(k_EncoderPolarityRow)))
        {
            BYTE held = 0;
            // A polarity that cannot be read is left as it is, and the command goes on.
            if (access.ReadUInt8(call, course.Address(), polarity.index, polarity.subIndex,
                                 &held, nullptr) &&
                held != polarity.value)
                course.WriteConstants(all.subspan(k_EncoderPolarityRow, 1));
            if (course.Ok())
                course.WriteConstants(all.subspan(k_EncoderPolarityRow + 1));
        }
        return course.Finish();
    });
}

// ---- Analog setpoints -----------------------------------------------------------------------

BOOL RunActivateAnalogSetpoint(const SAnalogSetpoint& setpoint, CDeviceObjectAccess& access,
                               CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const BYTE input = static_cast<BYTE>(course.Parameter<WORD>(0));
        const float scaling = course.Parameter<float>(1);
        const INT32 offset =
            setpoint.offsetWidth == 2 ? course.Parameter<INT16>(2) : course.Parameter<INT32>(2);
        WORD numerator = 0;
        INT8 notation = 0;
        if (course.Resolve())
        {
            // Converted before the first write, so that a scaling the drive cannot take leaves
            // the input as it was.
            if (!ScalingToFraction(scaling, &numerator, &notation))
            {
                access.RaiseError(k_Error_BadParameter, course.Error());
                course.Fail();
            }
            const SObjectConstant writes[] = {
                {k_AnalogInputConfigurationIndex, input, 2, setpoint.functionality},
                {setpoint.scalingIndex, k_ScalingNotation, 1, static_cast<UINT64>(notation), TRUE},
                {setpoint.scalingIndex, k_ScalingNumerator, 2, numerator},
                {setpoint.scalingIndex, k_ScalingOffset, setpoint.offsetWidth,
                 static_cast<UINT64>(offset), TRUE},
            };
            course.WriteConstants(writes);
        }
        return course.Finish();
    });
}
} // namespace DriveMotionHandlers
