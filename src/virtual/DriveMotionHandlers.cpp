#include "virtual/DriveMotionHandlers.h"

#include <array>
#include <string>

#include "core/DataConversion.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "platform/Clock.h"

namespace DriveMotionHandlers
{
namespace
{
constexpr WORD k_ControlwordIndex = 0x6040;
constexpr WORD k_ControlwordEnableOperation = 0x000F;
constexpr WORD k_ControlwordNewSetPoint = 0x001F;
constexpr WORD k_ControlwordChangeImmediately = 0x0020;
constexpr WORD k_ControlwordRelative = 0x0040;
constexpr WORD k_ControlwordBit12 = 0x1000;

constexpr WORD k_HomingMethodIndex = 0x6098;
constexpr WORD k_TargetPositionIndex = 0x607A;
constexpr WORD k_TargetVelocityIndex = 0x60FF;

// The homing parameters in parameter order; the same objects are read and written.
constexpr SObjectValue k_HomingParameters[] = {
    {0x609A, 0x00, 4, 0, 4}, {0x6099, 0x01, 4, 1, 4}, {0x6099, 0x02, 4, 2, 4},
    {0x607C, 0x00, 4, 3, 4}, {0x2080, 0x00, 2, 4, 2}, {0x2081, 0x00, 4, 5, 4},
};
constexpr size_t k_CurrentThreshold = 4;
constexpr size_t k_HomePosition = 5;

constexpr WORD k_IpmRecordIndex = 0x20C1;
constexpr UINT64 k_IpmVelocityMask = 0x00FFFFFF;
constexpr int k_IpmVelocityShift = 32;
constexpr int k_IpmTimeShift = 56;

constexpr WORD k_EncoderInputIndex = 0x2300;
constexpr BYTE k_EncoderPolarity = 0x04;
// The encoder input's objects in parameter order, around the polarity (parameter 2).
constexpr SObjectValue k_EncoderScaling[] = {{0x2300, 0x02, 2, 0, 2}, {0x2300, 0x03, 2, 1, 2}};
constexpr SObjectValue k_EncoderLimits[] = {{0x607F, 0x00, 4, 3, 4}, {0x60C5, 0x00, 4, 4, 4}};
constexpr int k_EncoderPolaritySlot = 2;

constexpr WORD k_AnalogInputConfigurationIndex = 0x207B;
constexpr BYTE k_ScalingNumerator = 0x01;
constexpr BYTE k_ScalingOffset = 0x02;
constexpr BYTE k_ScalingNotation = 0x03;

UINT64 Unsigned(const std::array<BYTE, 8>& bytes, DWORD width)
{
    UINT64 value = 0;
    for (DWORD i = width; i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}

std::array<BYTE, 8> LittleEndian(UINT64 value)
{
    std::array<BYTE, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    return bytes;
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

// Writes the parameters of the rows in order (the caller has read them into values).
BOOL WriteRows(CDeviceObjectAccess& access, CHandlerCourse& course, const SDeviceCall& call,
               std::span<const SObjectValue> rows, const UINT64* values)
{
    for (size_t i = 0; i < rows.size() && course.Ok(); ++i)
        course.Step(access.WriteValue(call, course.Address(), rows[i].index, rows[i].subIndex,
                                      values[i], rows[i].width, rows[i].isSigned,
                                      course.Error()));
    return course.Ok();
}

template <size_t N>
std::array<UINT64, N> ParametersOf(CHandlerCourse& course, const SObjectValue (&rows)[N])
{
    std::array<UINT64, N> values{};
    for (size_t i = 0; i < N; ++i)
    {
        std::array<BYTE, 8> bytes{};
        const std::vector<BYTE> given = course.ParameterBytes(rows[i].slot, rows[i].slotWidth);
        std::copy(given.begin(), given.end(), bytes.begin());
        values[i] = Unsigned(bytes, rows[i].slotWidth);
    }
    return values;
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
    std::array<UINT64, std::size(k_HomingParameters)> values{};
    if (course.Resolve())
    {
        for (size_t i = 0; i < values.size() && course.Ok(); ++i)
        {
            const SObjectValue& row = k_HomingParameters[i];
            std::array<BYTE, 8> bytes{};
            if (i == k_CurrentThreshold)
            {
                // A drive without the threshold still tells the rest.
                if (access.ReadValue(call, course.Address(), row.index, row.subIndex,
                                     bytes.data(), row.width, nullptr))
                    values[i] = Unsigned(bytes, row.width);
                continue;
            }
            BOOL result = access.ReadValue(call, course.Address(), row.index, row.subIndex,
                                           bytes.data(), row.width, course.Error());
            if (result)
                values[i] = Unsigned(bytes, row.width);
            if (i == k_HomePosition)
                result = HomePositionOutcome(traits, result, course);
            course.Step(result);
        }
    }
    const BOOL result = course.Finish();
    for (size_t i = 0; i < values.size(); ++i)
    {
        const std::array<BYTE, 8> bytes = LittleEndian(values[i]);
        pCommand->SetReturnParameterData(k_HomingParameters[i].slot, bytes.data(),
                                         k_HomingParameters[i].slotWidth);
    }
    return result;
}

BOOL RunSetHomingParameter(const SHomingTraits& traits, CDeviceObjectAccess& access,
                           CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const auto values = ParametersOf(course, k_HomingParameters);
    if (course.Resolve() &&
        WriteRows(access, course, call, std::span(k_HomingParameters).first(k_HomePosition),
                  values.data()))
    {
        const SObjectValue& home = k_HomingParameters[k_HomePosition];
        const BOOL result = access.WriteValue(call, course.Address(), home.index, home.subIndex,
                                              values[k_HomePosition], home.width, FALSE,
                                              course.Error());
        course.Step(HomePositionOutcome(traits, result, course));
    }
    return course.Finish();
}

BOOL RunDefinePosition(const SHomingTraits& traits, CDeviceObjectAccess& access,
                       CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const SObjectValue& home = k_HomingParameters[k_HomePosition];
    const DWORD position = course.Parameter<DWORD>(0);
    if (course.Resolve())
    {
        const BOOL result = access.WriteUInt32(call, course.Address(), home.index, home.subIndex,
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
    const auto scaling = ParametersOf(course, k_EncoderScaling);
    const BYTE polarity = course.Parameter<BYTE>(k_EncoderPolaritySlot);
    const auto limits = ParametersOf(course, k_EncoderLimits);
    if (course.Resolve() && WriteRows(access, course, call, k_EncoderScaling, scaling.data()))
    {
        BYTE held = 0;
        // A polarity that cannot be read is left as it is, and the command goes on.
        if (access.ReadUInt8(call, course.Address(), k_EncoderInputIndex, k_EncoderPolarity,
                             &held, nullptr) &&
            held != polarity)
            course.Step(access.WriteUInt8(call, course.Address(), k_EncoderInputIndex,
                                          k_EncoderPolarity, polarity, course.Error()));
        if (course.Ok())
            WriteRows(access, course, call, k_EncoderLimits, limits.data());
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
    const std::vector<BYTE> offsetBytes = course.ParameterBytes(2, setpoint.offsetWidth);
    std::array<BYTE, 8> offset{};
    std::copy(offsetBytes.begin(), offsetBytes.end(), offset.begin());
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
                                          Unsigned(offset, setpoint.offsetWidth),
                                          setpoint.offsetWidth, TRUE, course.Error()));
    }
    return course.Finish();
}
} // namespace DriveMotionHandlers
