#include "virtual/DriveRecorderHandlers.h"

#include <iterator>
#include <vector>

#include "virtual/DriveGeneralHandlers.h"

namespace DriveRecorderHandlers
{
namespace
{
constexpr WORD k_TriggerIndex = 0x2011;
constexpr WORD k_TriggerTypes = 0x000F;
// The control bit that DisableAllTrigger clears with the triggers.
constexpr WORD k_ControlTriggerBit = 0x0002;
constexpr WORD k_ChannelSettingIndex = 0x2014;
constexpr WORD k_ChannelObjectIndex = 0x2015;
constexpr WORD k_ChannelObjectSubIndex = 0x2016;
constexpr WORD k_DataBufferIndex = 0x201B;

bool IsTriggerType(BYTE type)
{
    return type == 1 || type == 2 || type == 4 || type == 8;
}

// The objects read after the buffer, in order, into return parameters 2 to 4.
constexpr SObjectValue k_BufferDescription[] = {
    {0x201A, 0x00, 2, 2, 2}, // vectorStartOffset
    {0x2018, 0x00, 2, 3, 2}, // maxNbOfSamples
    {0x2019, 0x00, 2, 4, 2}, // nbOfRecordedSamples
};
} // namespace

BOOL EnableTrigger(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const BYTE type = course.Parameter<BYTE>(0);
    // No bits to set for another value: the word goes back as it came.
    const SObjectBits trigger = {k_TriggerIndex, 0x00, 2, IsTriggerType(type) ? type : 0u};
    if (course.Resolve())
        course.UpdateBits(trigger, TRUE);
    return course.Finish();
}

BOOL DisableAllTrigger(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                       const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    if (course.Resolve() && course.UpdateBits({k_TriggerIndex, 0x00, 2, k_TriggerTypes}, FALSE))
        course.UpdateBits({k_ControlIndex, 0x00, 2, k_ControlTriggerBit}, FALSE);
    return course.Finish();
}

BOOL ActivateChannel(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                     const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const BYTE channel = course.Parameter<BYTE>(0);
    const WORD objectIndex = course.Parameter<WORD>(1);
    const BYTE objectSubIndex = course.Parameter<BYTE>(2);
    const SObjectAddress& address = course.Address();
    if (course.Resolve() &&
        course.Step(access.WriteUInt16(call, address, k_ChannelObjectIndex, channel, objectIndex,
                                       course.Error())) &&
        course.Step(access.WriteUInt16(call, address, k_ChannelObjectSubIndex, channel,
                                       objectSubIndex, course.Error())))
        course.Step(access.WriteUInt16(call, address, k_ChannelSettingIndex, 0, channel,
                                       course.Error()));
    return course.Finish();
}

BOOL ReadDataBuffer(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const DWORD length = course.Parameter<DWORD>(0);
    std::vector<BYTE> buffer;
    DWORD count = 0;
    WORD description[std::size(k_BufferDescription)] = {};
    if (course.Resolve() &&
        DriveGeneralHandlers::ReadObjectBytes(access, course, call, k_DataBufferIndex, 0, length,
                                              &buffer, &count))
    {
        for (size_t i = 0; i < std::size(k_BufferDescription) && course.Ok(); ++i)
        {
            const SObjectValue& read = k_BufferDescription[i];
            course.Step(access.ReadUInt16(call, course.Address(), read.index, read.subIndex,
                                          &description[i], course.Error()));
        }
    }
    const BOOL result = course.Finish();
    course.ReturnBytes(0, buffer);
    course.Return<DWORD>(1, count);
    for (size_t i = 0; i < std::size(k_BufferDescription); ++i)
        course.Return<WORD>(k_BufferDescription[i].slot, description[i]);
    return result;
}
} // namespace DriveRecorderHandlers
