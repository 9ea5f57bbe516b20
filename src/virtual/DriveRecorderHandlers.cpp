/*
 * Carries out the recorder commands that need more than a table of constant or plain object rows.
 * Each handler passes a lambda to RunCourse or RunWrites; the lambda takes the command's
 * parameters from the course and works on the recorder objects through it. In the RunCourse
 * handlers Resolve comes before the first object access, each later access depends on the one
 * before, and Finish supplies the result. ActivateChannel just builds its list of writes and
 * leaves the running to RunWrites.
 */
#include "virtual/DriveRecorderHandlers.h"

#include <array>
#include <iterator>
#include <vector>

#include "virtual/DriveGeneralHandlers.h"

namespace DriveRecorderHandlers
{
namespace
{
// The trigger types of the trigger configuration, and the control bit that DisableAllTrigger
// clears with them.
constexpr SObjectBits k_TriggerTypes = {0x2011, 0x00, 2, 0x000F};
constexpr SObjectBits k_ControlTrigger = {k_ControlIndex, 0x00, 2, 0x0002};

bool IsTriggerType(BYTE type)
{
    // Each accepted type is a single bit, so the type can serve directly as the mask. 3 is refused
    // although both its bits are valid types: one call adds one trigger.
    return type == 1 || type == 2 || type == 4 || type == 8;
}

constexpr WORD k_ChannelSettingIndex = 0x2014;
constexpr WORD k_ChannelObjectIndex = 0x2015;
constexpr WORD k_ChannelObjectSubIndex = 0x2016;
constexpr WORD k_DataBufferIndex = 0x201B;

// The objects read after the buffer, in order, into return parameters 2 to 4.
constexpr SObjectValue k_BufferDescription[] = {
    {0x201A, 0x00, 2, 2, 2}, // vectorStartOffset
    {0x2018, 0x00, 2, 3, 2}, // maxNbOfSamples
    {0x2019, 0x00, 2, 4, 2}, // nbOfRecordedSamples
};
} // namespace

BOOL EnableTrigger(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [](CHandlerCourse& course) {
        const BYTE type = course.Parameter<BYTE>(0);
        // No bits to set for another value: the word goes back as it came.
        SObjectBits trigger = k_TriggerTypes;
        // Type 4 gives mask 0x0004 and sets bit 2 beside the triggers already enabled; type 3
        // gives mask 0.
        trigger.mask = IsTriggerType(type) ? type : 0u;
        if (course.Resolve())
            course.UpdateBits(trigger, TRUE);
        return course.Finish();
    });
}

BOOL DisableAllTrigger(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                       const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [](CHandlerCourse& course) {
        // The control bit is touched only after the trigger bits were cleared; if that update
        // fails, the recorder control stays as it was.
        if (course.Resolve() && course.UpdateBits(k_TriggerTypes, FALSE))
            course.UpdateBits(k_ControlTrigger, FALSE);
        return course.Finish();
    });
}

BOOL ActivateChannel(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                     const SDeviceCall& call)
{
    return RunWrites(access, pCommand, call, [](const CHandlerCourse& course) {
        const BYTE channel = course.Parameter<BYTE>(0);
        // The setting comes last, when the channel's object is already in place. Channel 2 writes
        // 0x2015:02, 0x2016:02 and then the value 2 to 0x2014:00. The one-byte subindex parameter
        // is widened, as its object takes two bytes.
        return std::array<SObjectConstant, 3>{{
            {k_ChannelObjectIndex, channel, 2, course.Parameter<WORD>(1)},
            {k_ChannelObjectSubIndex, channel, 2, course.Parameter<BYTE>(2)},
            {k_ChannelSettingIndex, 0, 2, channel},
        }};
    });
}

BOOL ReadDataBuffer(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const DWORD length = course.Parameter<DWORD>(0);
        std::vector<BYTE> buffer;
        DWORD count = 0;
        // Zeroed so that a value the reads below never reach is returned as 0.
        std::array<UINT64, std::size(k_BufferDescription)> description{};
        if (course.Resolve() &&
            DriveGeneralHandlers::ReadObjectBytes(access, course, call, k_DataBufferIndex, 0,
                                                  length, &buffer, &count))
            course.ReadValues(k_BufferDescription, description.data());
        return course.Finish([&] {
            course.ReturnBytes(0, buffer);
            course.Return<DWORD>(1, count);
            // Entry i belongs to row i of the table, whose slot names the return parameter, so a
            // reordered table still returns each value in its place.
            for (size_t i = 0; i < description.size(); ++i)
                course.Return<WORD>(k_BufferDescription[i].slot,
                                    static_cast<WORD>(description[i]));
        });
    });
}
} // namespace DriveRecorderHandlers
