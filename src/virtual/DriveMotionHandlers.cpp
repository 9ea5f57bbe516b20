#include "virtual/DriveMotionHandlers.h"

#include <array>
#include <string>

#include "core/DataConversion.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "platform/Clock.h"
#include "virtual/DeviceStateAndBitrateTables.h"

namespace DriveMotionHandlers
{
namespace
{
constexpr WORD k_ControlwordEnableOperation = 0x000F;
constexpr WORD k_ControlwordNewSetPoint = 0x001F;
constexpr WORD k_ControlwordChangeImmediately = 0x0020;
constexpr WORD k_ControlwordRelative = 0x0040;
constexpr WORD k_ControlwordBit12 = 0x1000;

constexpr WORD k_HomingMethodIndex = 0x6098;
constexpr WORD k_TargetPositionIndex = 0x607A;
constexpr WORD k_TargetVelocityIndex = 0x60FF;

// The homing parameters that come before the current threshold, in parameter order, four bytes
// each; the same objects are read and written.
struct SHomingObject
{
    WORD index;
    BYTE subIndex;
};
constexpr SHomingObject k_HomingObjects[] = {{0x609A, 0x00}, {0x6099, 0x01}, {0x6099, 0x02},
                                         {0x607C, 0x00}};
// Then the threshold (two bytes) and the home position (four).
constexpr WORD k_CurrentThresholdIndex = 0x2080;
constexpr WORD k_HomePositionIndex = 0x2081;
constexpr int k_CurrentThresholdSlot = 4;
constexpr int k_HomePositionSlot = 5;

constexpr WORD k_IpmRecordIndex = 0x20C1;
constexpr UINT64 k_IpmVelocityMask = 0x00FFFFFF;
constexpr int k_IpmVelocityShift = 32;
constexpr int k_IpmTimeShift = 56;

constexpr WORD k_EncoderInputIndex = 0x2300;
constexpr BYTE k_EncoderNumerator = 0x02;
constexpr BYTE k_EncoderDenominator = 0x03;
constexpr BYTE k_EncoderPolarity = 0x04;
constexpr WORD k_MaxProfileVelocityIndex = 0x607F;
constexpr WORD k_MaxAccelerationIndex = 0x60C5;

constexpr WORD k_AnalogInputConfigurationIndex = 0x207B;
constexpr BYTE k_ScalingNumerator = 0x01;
constexpr BYTE k_ScalingOffset = 0x02;
constexpr BYTE k_ScalingNotation = 0x03;

// A failed access of the home position that a family lets pass as the drive lacking it.
BOOL HomePositionOutcome(const SHomingTraits& traits, BOOL result, CHandlerCourse& course)
{
    if (result || !traits.homePositionMayBeMissing ||
        course.Error()->GetErrorCode() != k_Error_Device_ObjectDoesNotExist)
        return result;
    course.Error()->Reset();
    return TRUE;
}

// The communication time-out of the device handle in ms; 0 when it cannot be asked.
DWORD CommunicationTimeout(const SDeviceCall& call)
{
    auto* pManager = dynamic_cast<CDeviceCommandSetManagerBase*>(call.pManager);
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
    CHandlerCourse course(access, *pCommand, call);
    const INT8 method = course.Parameter<INT8>(0);
    if (course.Resolve() &&
        course.Step(access.WriteInt8(call, course.Address(), k_HomingMethodIndex, 0, method,
                                     course.Error())) &&
        course.Step(access.WriteUInt16(call, course.Address(), k_ControlwordIndex, 0,
                                       k_ControlwordEnableOperation, course.Error())))
    {
        CClock& clock = CDeviceObjectAccess::Clock();
        const DWORD start = clock.TickCount();
        while (static_cast<DWORD>(clock.TickCount() - start) < timeout)
        {
            WORD controlword = 0;
            if (!course.Step(access.ReadUInt16(call, course.Address(), k_ControlwordIndex, 0,
                                               &controlword, course.Error())) ||
                (controlword & k_ControlwordBit12) == 0)
                break;
        }
        if (course.Ok())
            course.Step(access.WriteUInt16(call, course.Address(), k_ControlwordIndex, 0,
                                           k_ControlwordNewSetPoint, course.Error()));
    }
    return course.Finish();
}

BOOL RunGetHomingParameter(const SHomingTraits& traits, CDeviceObjectAccess& access,
                           CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    std::array<DWORD, std::size(k_HomingObjects)> values{};
    WORD threshold = 0;
    DWORD home = 0;
    if (course.Resolve())
    {
        for (size_t i = 0; i < values.size() && course.Ok(); ++i)
            course.Step(access.ReadUInt32(call, course.Address(), k_HomingObjects[i].index,
                                          k_HomingObjects[i].subIndex, &values[i],
                                          course.Error()));
        if (course.Ok())
        {
            // A drive without the threshold still tells the rest.
            access.ReadUInt16(call, course.Address(), k_CurrentThresholdIndex, 0, &threshold,
                              nullptr);
            const BOOL result = access.ReadUInt32(call, course.Address(), k_HomePositionIndex, 0,
                                                  &home, course.Error());
            course.Step(HomePositionOutcome(traits, result, course));
        }
    }
    const BOOL result = course.Finish();
    for (size_t i = 0; i < values.size(); ++i)
        course.Return<DWORD>(static_cast<int>(i), values[i]);
    course.Return<WORD>(k_CurrentThresholdSlot, threshold);
    course.Return<DWORD>(k_HomePositionSlot, home);
    return result;
}

BOOL RunSetHomingParameter(const SHomingTraits& traits, CDeviceObjectAccess& access,
                           CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    std::array<DWORD, std::size(k_HomingObjects)> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = course.Parameter<DWORD>(static_cast<int>(i));
    const WORD threshold = course.Parameter<WORD>(k_CurrentThresholdSlot);
    const DWORD home = course.Parameter<DWORD>(k_HomePositionSlot);
    if (course.Resolve())
    {
        for (size_t i = 0; i < values.size() && course.Ok(); ++i)
            course.Step(access.WriteUInt32(call, course.Address(), k_HomingObjects[i].index,
                                           k_HomingObjects[i].subIndex, values[i],
                                           course.Error()));
        if (course.Ok() && course.Step(access.WriteUInt16(call, course.Address(),
                                                          k_CurrentThresholdIndex, 0, threshold,
                                                          course.Error())))
        {
            const BOOL result = access.WriteUInt32(call, course.Address(), k_HomePositionIndex, 0,
                                                   home, course.Error());
            course.Step(HomePositionOutcome(traits, result, course));
        }
    }
    return course.Finish();
}

BOOL RunDefinePosition(const SHomingTraits& traits, CDeviceObjectAccess& access,
                       CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const DWORD position = course.Parameter<DWORD>(0);
    if (course.Resolve())
    {
        const BOOL result = access.WriteUInt32(call, course.Address(), k_HomePositionIndex, 0,
                                               position, course.Error());
        course.Step(HomePositionOutcome(traits, result, course));
    }
    return course.Finish();
}

// ---- Profile moves --------------------------------------------------------------------------

BOOL MoveToPosition(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const INT32 target = course.Parameter<INT32>(0);
    const BOOL absolute = course.Parameter<BOOL>(1) != 0;
    const BOOL immediately = course.Parameter<BOOL>(2) != 0;
    const WORD controlword = static_cast<WORD>(
        k_ControlwordNewSetPoint | (immediately ? k_ControlwordChangeImmediately : 0) |
        (absolute ? 0 : k_ControlwordRelative));
    if (course.Resolve() &&
        course.Step(access.WriteInt32(call, course.Address(), k_TargetPositionIndex, 0, target,
                                      course.Error())))
        course.Step(access.WriteUInt16(call, course.Address(), k_ControlwordIndex, 0, controlword,
                                       course.Error()));
    return course.Finish();
}

BOOL MoveWithVelocity(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                      const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const INT32 target = course.Parameter<INT32>(0);
    if (course.Resolve() &&
        course.Step(access.WriteInt32(call, course.Address(), k_TargetVelocityIndex, 0, target,
                                      course.Error())))
        course.Step(access.WriteUInt16(call, course.Address(), k_ControlwordIndex, 0,
                                       k_ControlwordEnableOperation, course.Error()));
    return course.Finish();
}

// ---- Status words ---------------------------------------------------------------------------

BOOL RunStatusBits(const SStatusBits& row, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                   const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    WORD word = 0;
    if (course.Resolve())
        course.Step(
            access.ReadUInt16(call, course.Address(), row.index, row.subIndex, &word, course.Error()));
    const BOOL result = course.Finish();
    for (size_t i = 0; i < row.bits.size() && row.bits[i] != 0; ++i)
        course.Return<BOOL>(static_cast<int>(i), result && (word & row.bits[i]) ? TRUE : FALSE);
    return result;
}

// ---- Interpolated position ------------------------------------------------------------------

BOOL AddPvtValueToIpmBuffer(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const DWORD position = course.Parameter<DWORD>(0);
    const DWORD velocity = course.Parameter<DWORD>(1);
    const BYTE time = course.Parameter<BYTE>(2);
    const UINT64 record = UINT64{position} | ((velocity & k_IpmVelocityMask) << k_IpmVelocityShift) |
                          (UINT64{time} << k_IpmTimeShift);
    if (course.Resolve())
        course.Step(
            access.WriteUInt64(call, course.Address(), k_IpmRecordIndex, 0, record, course.Error()));
    return course.Finish();
}

// ---- Master encoder and step/direction ------------------------------------------------------

BOOL SetMasterEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                               const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const WORD numerator = course.Parameter<WORD>(0);
    const WORD denominator = course.Parameter<WORD>(1);
    const BYTE polarity = course.Parameter<BYTE>(2);
    const DWORD maxVelocity = course.Parameter<DWORD>(3);
    const DWORD maxAcceleration = course.Parameter<DWORD>(4);
    const SObjectAddress& address = course.Address();
    if (course.Resolve() &&
        course.Step(access.WriteUInt16(call, address, k_EncoderInputIndex, k_EncoderNumerator,
                                       numerator, course.Error())) &&
        course.Step(access.WriteUInt16(call, address, k_EncoderInputIndex, k_EncoderDenominator,
                                       denominator, course.Error())))
    {
        BYTE held = 0;
        // A polarity that cannot be read is left as it is, and the command goes on.
        if (access.ReadUInt8(call, address, k_EncoderInputIndex, k_EncoderPolarity, &held,
                             nullptr) &&
            held != polarity)
            course.Step(access.WriteUInt8(call, address, k_EncoderInputIndex, k_EncoderPolarity,
                                          polarity, course.Error()));
        if (course.Ok() &&
            course.Step(access.WriteUInt32(call, address, k_MaxProfileVelocityIndex, 0,
                                           maxVelocity, course.Error())))
            course.Step(access.WriteUInt32(call, address, k_MaxAccelerationIndex, 0,
                                           maxAcceleration, course.Error()));
    }
    return course.Finish();
}

// ---- Analog setpoints -----------------------------------------------------------------------

BOOL RunActivateAnalogSetpoint(const SAnalogSetpoint& setpoint, CDeviceObjectAccess& access,
                               CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const BYTE input = static_cast<BYTE>(course.Parameter<WORD>(0));
    const float scaling = course.Parameter<float>(1);
    const INT32 offset =
        setpoint.offsetWidth == 2 ? course.Parameter<INT16>(2) : course.Parameter<INT32>(2);
    WORD numerator = 0;
    INT8 notation = 0;
    if (course.Resolve())
    {
        // Converted before the first write, so that a scaling the drive cannot take leaves the
        // input as it was.
        if (!ScalingToFraction(scaling, &numerator, &notation))
        {
            access.RaiseError(k_Error_BadParameter, course.Error());
            course.Fail();
        }
        const SObjectAddress& address = course.Address();
        if (course.Ok() &&
            course.Step(access.WriteUInt16(call, address, k_AnalogInputConfigurationIndex, input,
                                           setpoint.functionality, course.Error())) &&
            course.Step(access.WriteInt8(call, address, setpoint.scalingIndex, k_ScalingNotation,
                                         notation, course.Error())) &&
            course.Step(access.WriteUInt16(call, address, setpoint.scalingIndex,
                                           k_ScalingNumerator, numerator, course.Error())))
            course.Step(access.WriteValue(call, address, setpoint.scalingIndex, k_ScalingOffset,
                                          static_cast<UINT64>(offset), setpoint.offsetWidth,
                                          TRUE, course.Error()));
    }
    return course.Finish();
}
} // namespace DriveMotionHandlers
