#include "virtual/DriveConfigurationHandlers.h"

namespace DriveConfigurationHandlers
{
namespace
{
constexpr WORD k_PositionSensorIndex = 0x2210;
constexpr BYTE k_EncoderResolutionSubIndex = 0x01;
constexpr WORD k_SsiAbsEncoderIndex = 0x2211;
constexpr BYTE k_SsiDataRateSubIndex = 0x01;
constexpr BYTE k_SsiDataBitsSubIndex = 0x02;
} // namespace

BOOL SetIncEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const DWORD resolution = course.Parameter<DWORD>(0);
    const BOOL inverted = course.Parameter<BOOL>(1) ? TRUE : FALSE;
    if (course.Resolve() &&
        course.Step(access.WriteUInt32(call, course.Address(), k_PositionSensorIndex,
                                       k_EncoderResolutionSubIndex, resolution, course.Error())))
        course.UpdateBits(k_IncEncoderPolarity, inverted);
    return course.Finish();
}

BOOL GetIncEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    DWORD resolution = 0;
    BOOL inverted = FALSE;
    if (course.Resolve() &&
        course.Step(access.ReadUInt32(call, course.Address(), k_PositionSensorIndex,
                                      k_EncoderResolutionSubIndex, &resolution, course.Error())))
        course.ReadBits(k_IncEncoderPolarity, &inverted);
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, resolution);
    course.Return<BOOL>(1, inverted);
    return result;
}

BOOL SetSsiAbsEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                               const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const WORD dataRate = course.Parameter<WORD>(0);
    const WORD multiTurnBits = course.Parameter<WORD>(1);
    const WORD singleTurnBits = course.Parameter<WORD>(2);
    const BOOL inverted = course.Parameter<BOOL>(3) ? TRUE : FALSE;
    const WORD dataBits = static_cast<WORD>(((multiTurnBits & 0xFF) << 8) | (singleTurnBits & 0xFF));
    const SObjectAddress& address = course.Address();
    if (course.Resolve() &&
        course.Step(access.WriteUInt16(call, address, k_SsiAbsEncoderIndex, k_SsiDataRateSubIndex,
                                       dataRate, course.Error())) &&
        course.Step(access.WriteUInt16(call, address, k_SsiAbsEncoderIndex, k_SsiDataBitsSubIndex,
                                       dataBits, course.Error())))
        course.UpdateBits(k_SsiAbsEncoderPolarity, inverted);
    return course.Finish();
}

BOOL GetSsiAbsEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                               const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    WORD dataRate = 0;
    WORD dataBits = 0;
    BOOL inverted = FALSE;
    const SObjectAddress& address = course.Address();
    if (course.Resolve() &&
        course.Step(access.ReadUInt16(call, address, k_SsiAbsEncoderIndex, k_SsiDataRateSubIndex,
                                      &dataRate, course.Error())) &&
        course.Step(access.ReadUInt16(call, address, k_SsiAbsEncoderIndex, k_SsiDataBitsSubIndex,
                                      &dataBits, course.Error())))
        course.ReadBits(k_SsiAbsEncoderPolarity, &inverted);
    const BOOL result = course.Finish();
    course.Return<WORD>(0, dataRate);
    course.Return<WORD>(1, static_cast<WORD>(dataBits >> 8));
    course.Return<WORD>(2, static_cast<WORD>(dataBits & 0xFF));
    course.Return<BOOL>(3, inverted);
    return result;
}
} // namespace DriveConfigurationHandlers
