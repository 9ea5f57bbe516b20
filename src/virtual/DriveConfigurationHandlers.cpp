#include "virtual/DriveConfigurationHandlers.h"

#include <array>
#include <span>

namespace DriveConfigurationHandlers
{
namespace
{
// An encoder: its objects before its polarity bit, in parameter order, the bit and the
// BOOLEAN parameter of the bit.
struct SEncoder
{
    std::span<const SObjectValue> objects;
    const SObjectBits& polarity;
    int polaritySlot;
};
// The incremental encoder's resolution (four bytes of 0x2210:01); the SSI encoder's data rate and
// data bits word.
constexpr SObjectValue k_IncEncoderObjects[] = {{0x2210, 0x01, 4, 0, 4}};
constexpr SObjectValue k_SsiAbsEncoderObjects[] = {{0x2211, 0x01, 2, 0, 2},
                                                   {0x2211, 0x02, 2, 1, 2}};
constexpr SEncoder k_IncEncoder = {k_IncEncoderObjects, k_IncEncoderPolarity, 1};
constexpr SEncoder k_SsiAbsEncoder = {k_SsiAbsEncoderObjects, k_SsiAbsEncoderPolarity, 3};
constexpr size_t k_MaxEncoderObjects = 2;

// A setter: values[i] written to the objects in order, then the polarity bit as its parameter
// says. Every parameter is read before the first access.
BOOL SetEncoder(CHandlerCourse& course, const SEncoder& encoder,
                const std::array<UINT64, k_MaxEncoderObjects>& values)
{
    const BOOL inverted = course.Parameter<BOOL>(encoder.polaritySlot) ? TRUE : FALSE;
    std::array<SObjectConstant, k_MaxEncoderObjects> writes{};
    for (size_t i = 0; i < encoder.objects.size(); ++i)
        writes[i] = WriteOf(encoder.objects[i], values[i]);
    if (course.Resolve() &&
        course.WriteConstants(std::span(writes).first(encoder.objects.size())))
        course.UpdateBits(encoder.polarity, inverted);
    return course.Finish();
}

// A getter: the objects read in order, then the polarity bit; `returns` gets the values (0 when
// not read) and the bit.
template <class Returns>
BOOL GetEncoder(CHandlerCourse& course, const SEncoder& encoder, Returns&& returns)
{
    std::array<UINT64, k_MaxEncoderObjects> values{};
    BOOL inverted = FALSE;
    if (course.Resolve() && course.ReadValues(encoder.objects, values.data()))
        course.ReadBits(encoder.polarity, &inverted);
    return course.Finish([&] { returns(values, inverted); });
}
} // namespace

BOOL SetIncEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [](CHandlerCourse& course) {
        return SetEncoder(course, k_IncEncoder, {course.Parameter<DWORD>(0)});
    });
}

BOOL GetIncEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [](CHandlerCourse& course) {
        return GetEncoder(course, k_IncEncoder, [&](const auto& values, BOOL inverted) {
            course.Return<DWORD>(0, static_cast<DWORD>(values[0]));
            course.Return<BOOL>(1, inverted);
        });
    });
}

BOOL SetSsiAbsEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                               const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [](CHandlerCourse& course) {
        const WORD multiTurnBits = course.Parameter<WORD>(1);
        const WORD singleTurnBits = course.Parameter<WORD>(2);
        const WORD dataBits =
            static_cast<WORD>(((multiTurnBits & 0xFF) << 8) | (singleTurnBits & 0xFF));
        return SetEncoder(course, k_SsiAbsEncoder, {course.Parameter<WORD>(0), dataBits});
    });
}

BOOL GetSsiAbsEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                               const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [](CHandlerCourse& course) {
        return GetEncoder(course, k_SsiAbsEncoder, [&](const auto& values, BOOL inverted) {
            const WORD dataBits = static_cast<WORD>(values[1]);
            course.Return<WORD>(0, static_cast<WORD>(values[0]));
            course.Return<WORD>(1, static_cast<WORD>(dataBits >> 8));
            course.Return<WORD>(2, static_cast<WORD>(dataBits & 0xFF));
            course.Return<BOOL>(3, inverted);
        });
    });
}
} // namespace DriveConfigurationHandlers
