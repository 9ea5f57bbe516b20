#include "virtual/DriveIoHandlers.h"

#include "core/ErrorInfo.h"

namespace DriveIoHandlers
{
namespace
{
constexpr WORD k_ReleasedFunctionality = 15;

constexpr WORD k_CompareIndex = 0x207A;
constexpr BYTE k_CompareConfiguration = 0x01;
// The three 16-bit compare values after the configuration word, in parameter order.
constexpr BYTE k_CompareValues[] = {0x03, 0x04, 0x05};
constexpr int k_FirstCompareValueSlot = 3;
// The two-bit fields of the configuration word: operational mode, interval mode, direction
// dependency, by the position of their low bit.
constexpr int k_CompareFieldShifts[] = {1, 3, 5};
constexpr WORD k_CompareFieldMask = 0x03;

constexpr WORD k_AnalogInputIndex = 0x207C;
constexpr WORD k_MarkerIndex = 0x2074;
constexpr BYTE k_MarkerLastPosition = 0x01;
constexpr WORD k_MarkerHistoryOffset = 4;

// The release: 15 down to 0 until the device takes one. Only the last refusal's error is kept,
// so a value taken after refusals leaves no error behind.
BOOL Release(CDeviceObjectAccess& access, CHandlerCourse& course, const SDeviceCall& call,
             WORD index, BYTE subIndex)
{
    for (int value = k_ReleasedFunctionality; value >= 0; --value)
    {
        CErrorInfo attempt;
        if (access.WriteUInt16(call, course.Address(), index, subIndex,
                               static_cast<WORD>(value), &attempt))
        {
            course.Error()->Reset();
            return TRUE;
        }
        *course.Error() = attempt;
    }
    return FALSE;
}
} // namespace

BOOL UpdateWord(CDeviceObjectAccess& access, CHandlerCourse& course, const SDeviceCall& call,
                WORD index, BYTE subIndex, WORD bits, BOOL set)
{
    WORD word = 0;
    if (!course.Step(access.ReadUInt16(call, course.Address(), index, subIndex, &word,
                                       course.Error())))
        return FALSE;
    word = set ? static_cast<WORD>(word | bits) : static_cast<WORD>(word & ~bits);
    return course.Step(
        access.WriteUInt16(call, course.Address(), index, subIndex, word, course.Error()));
}

BOOL RunAssignment(const SFunctionalityAssignment& row, CDeviceObjectAccess& access,
                   CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const BYTE subIndex = static_cast<BYTE>(course.Parameter<WORD>(0));
    const WORD functionality = row.assignment == EAssignment::Parameter
                                   ? course.Parameter<WORD>(1)
                                   : row.functionality;
    if (course.Resolve())
    {
        if (row.assignment == EAssignment::Release)
            course.Step(Release(access, course, call, row.configurationIndex, subIndex));
        else
            course.Step(access.WriteUInt16(call, course.Address(), row.configurationIndex,
                                           subIndex, functionality, course.Error()));
        for (const SBitUpdate& update : row.updates)
        {
            if (update.index == 0 || !course.Ok())
                break;
            const BOOL set = update.how == k_SetBit     ? TRUE
                             : update.how == k_ClearBit ? FALSE
                                                        : course.Parameter<BOOL>(update.how) != 0;
            UpdateWord(access, course, call, update.index, update.subIndex,
                       FunctionalityBit(functionality), set);
        }
    }
    return course.Finish();
}

BOOL RunBitChange(const SBitChange& change, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                  const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    if (course.Resolve())
        UpdateWord(access, course, call, change.index, change.subIndex, change.bits, change.set);
    return course.Finish();
}

BOOL SetPositionCompareParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                 const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    WORD configuration = 0;
    for (int field = 0; field < 3; ++field)
        configuration |= static_cast<WORD>((course.Parameter<BYTE>(field) & k_CompareFieldMask)
                                           << k_CompareFieldShifts[field]);
    WORD values[3] = {};
    for (int i = 0; i < 3; ++i)
        values[i] = course.Parameter<WORD>(k_FirstCompareValueSlot + i);
    if (course.Resolve() &&
        course.Step(access.WriteUInt16(call, course.Address(), k_CompareIndex,
                                       k_CompareConfiguration, configuration, course.Error())))
    {
        for (int i = 0; i < 3 && course.Ok(); ++i)
            course.Step(access.WriteUInt16(call, course.Address(), k_CompareIndex,
                                           k_CompareValues[i], values[i], course.Error()));
    }
    return course.Finish();
}

BOOL GetPositionCompareParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                 const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    WORD configuration = 0;
    WORD values[3] = {};
    if (course.Resolve() &&
        course.Step(access.ReadUInt16(call, course.Address(), k_CompareIndex,
                                      k_CompareConfiguration, &configuration, course.Error())))
    {
        for (int i = 0; i < 3 && course.Ok(); ++i)
            course.Step(access.ReadUInt16(call, course.Address(), k_CompareIndex,
                                          k_CompareValues[i], &values[i], course.Error()));
    }
    const BOOL result = course.Finish();
    for (int field = 0; field < 3; ++field)
        course.Return<BYTE>(field, static_cast<BYTE>((configuration >> k_CompareFieldShifts[field]) &
                                                     k_CompareFieldMask));
    for (int i = 0; i < 3; ++i)
        course.Return<WORD>(k_FirstCompareValueSlot + i, values[i]);
    return result;
}

BOOL GetAnalogInput(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const BYTE subIndex = static_cast<BYTE>(course.Parameter<WORD>(0));
    WORD value = 0;
    if (course.Resolve())
        course.Step(access.ReadUInt16(call, course.Address(), k_AnalogInputIndex, subIndex,
                                      &value, course.Error()));
    const BOOL result = course.Finish();
    course.Return<WORD>(0, value);
    return result;
}

BOOL ReadPositionMarkerCapturedPosition(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                        const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const WORD counterIndex = course.Parameter<WORD>(0);
    const BYTE subIndex = counterIndex == 0
                              ? k_MarkerLastPosition
                              : static_cast<BYTE>(counterIndex + k_MarkerHistoryOffset);
    DWORD position = 0;
    if (course.Resolve())
        course.Step(access.ReadUInt32(call, course.Address(), k_MarkerIndex, subIndex, &position,
                                      course.Error()));
    const BOOL result = course.Finish();
    course.Return<INT32>(0, static_cast<INT32>(position));
    return result;
}
} // namespace DriveIoHandlers
