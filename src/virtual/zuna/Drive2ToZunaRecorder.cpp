// The data recorder commands of "DRIVE 2" on the drive "ZUNA", over the shared object access.
// The first generation's recorder is driven through its control word 0x2010:00 (1 start,
// 0 stop, 2 force the trigger), its trigger mask 0x2011:00 and its channel objects 0x2014 to
// 0x2016, and tells its state in 0x2017:00 (bit 0 running, bit 1 triggered).

#include <new>
#include <vector>

#include "core/ErrorCodes.h"
#include "virtual/HandlerCourse.h"
#include "virtual/zuna/GatewayDrive2ToZuna.h"

namespace
{
constexpr WORD k_RecorderControl = 0x2010;
constexpr WORD k_TriggerConfiguration = 0x2011;
constexpr WORD k_ChannelSetting = 0x2014;
constexpr WORD k_ChannelIndex = 0x2015;
constexpr WORD k_ChannelSubIndex = 0x2016;
constexpr WORD k_RecorderStatus = 0x2017;
constexpr WORD k_VectorSize = 0x2018;
constexpr WORD k_RecordedSamples = 0x2019;
constexpr WORD k_VectorStartOffset = 0x201A;
constexpr WORD k_DataBuffer = 0x201B;
// The trigger types, one bit each, in the low nibble of the trigger configuration.
constexpr WORD k_TriggerTypesMask = 0x000F;
// Bit 1 of the control word forces the trigger.
constexpr WORD k_ForceTriggerBit = 0x0002;
constexpr WORD k_RunningBit = 0x0001;
constexpr WORD k_TriggeredBit = 0x0002;

constexpr SObjectValue k_RecorderParameters[] = {{0x2012, 0x00, 2, 0, 2},
                                                 {0x2013, 0x00, 2, 1, 2}};
constexpr SObjectValue k_ChannelVectorSize[] = {{k_VectorSize, 0x00, 2, 0, 4}};
constexpr SObjectConstant k_StartRecorder[] = {{k_RecorderControl, 0x00, 2, 0x0001}};
constexpr SObjectConstant k_StopRecorder[] = {{k_RecorderControl, 0x00, 2, 0x0000}};
constexpr SObjectConstant k_ForceTrigger[] = {{k_RecorderControl, 0x00, 2, k_ForceTriggerBit}};
// The channel setting first, then each channel's object cleared, channel by channel.
constexpr SObjectConstant k_DeactivateAllChannels[] = {
    {k_ChannelSetting, 0x00, 2, 0},  {k_ChannelIndex, 0x01, 2, 0}, {k_ChannelSubIndex, 0x01, 2, 0},
    {k_ChannelIndex, 0x02, 2, 0},    {k_ChannelSubIndex, 0x02, 2, 0}, {k_ChannelIndex, 0x03, 2, 0},
    {k_ChannelSubIndex, 0x03, 2, 0}, {k_ChannelIndex, 0x04, 2, 0}, {k_ChannelSubIndex, 0x04, 2, 0},
};

// Reads a 16-bit object and writes back (value AND keep) OR set.
BOOL UpdateWord(CDeviceObjectAccess& access, const SDeviceCall& call, CHandlerCourse& course,
                WORD index, WORD keep, WORD set)
{
    WORD value = 0;
    return course.Step(access.ReadUInt16(call, course.Address(), index, 0, &value,
                                         course.Error())) &&
           course.Step(access.WriteUInt16(call, course.Address(), index, 0,
                                          static_cast<WORD>((value & keep) | set),
                                          course.Error()));
}

BOOL EnableTrigger(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const BYTE triggerType = course.Parameter<BYTE>(0);
    // Only a single trigger type is enabled; any other value writes the mask back unchanged.
    const bool single = triggerType == 1 || triggerType == 2 || triggerType == 4 ||
                        triggerType == 8;
    if (course.Resolve())
        UpdateWord(access, call, course, k_TriggerConfiguration, 0xFFFF,
                   single ? triggerType : 0);
    return course.Finish();
}

BOOL DisableAllTrigger(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                       const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    if (course.Resolve() &&
        UpdateWord(access, call, course, k_TriggerConfiguration,
                   static_cast<WORD>(~k_TriggerTypesMask), 0))
        UpdateWord(access, call, course, k_RecorderControl,
                   static_cast<WORD>(~k_ForceTriggerBit), 0);
    return course.Finish();
}

BOOL ActivateChannel(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const BYTE channel = course.Parameter<BYTE>(0);
    const WORD objectIndex = course.Parameter<WORD>(1);
    const BYTE objectSubIndex = course.Parameter<BYTE>(2);
    if (course.Resolve() &&
        course.Step(access.WriteUInt16(call, course.Address(), k_ChannelIndex, channel,
                                       objectIndex, course.Error())) &&
        course.Step(access.WriteUInt16(call, course.Address(), k_ChannelSubIndex, channel,
                                       objectSubIndex, course.Error())))
        course.Step(access.WriteUInt16(call, course.Address(), k_ChannelSetting, 0, channel,
                                       course.Error()));
    return course.Finish();
}

// "IsRecorderRunning", "IsRecorderTriggered": one bit of the recorder status as a BOOLEAN.
template <WORD Bit>
BOOL RecorderStatusBit(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                       const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    WORD status = 0;
    if (course.Resolve())
        course.Step(access.ReadUInt16(call, course.Address(), k_RecorderStatus, 0, &status,
                                      course.Error()));
    const BOOL result = course.Finish();
    course.Return<BOOL>(0, (status & Bit) ? TRUE : FALSE);
    return result;
}

BOOL ReadDataBuffer(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const DWORD size = course.Parameter<DWORD>(0);
    std::vector<BYTE> buffer;
    DWORD count = 0;
    WORD startOffset = 0;
    WORD maxSamples = 0;
    WORD recordedSamples = 0;
    if (course.Resolve())
    {
        // A size the machine cannot hold fails the command instead of ending the host.
        try
        {
            buffer.assign(size, 0);
        }
        catch (const std::bad_alloc&)
        {
            access.RaiseError(k_Error_Internal, course.Error());
            course.Fail();
        }
        BYTE none = 0;
        const SObjectAddress& address = course.Address();
        if (course.Ok() &&
            course.Step(access.ReadData(call, address, k_DataBuffer, 0,
                                        buffer.empty() ? &none : buffer.data(), size, &count,
                                        course.Error())) &&
            course.Step(access.ReadUInt16(call, address, k_VectorStartOffset, 0, &startOffset,
                                          course.Error())) &&
            course.Step(access.ReadUInt16(call, address, k_VectorSize, 0, &maxSamples,
                                          course.Error())))
            course.Step(access.ReadUInt16(call, address, k_RecordedSamples, 0, &recordedSamples,
                                          course.Error()));
    }
    const BOOL result = course.Finish();
    course.ReturnBytes(0, buffer);
    course.Return<DWORD>(1, count);
    course.Return<WORD>(2, startOffset);
    course.Return<WORD>(3, maxSamples);
    course.Return<WORD>(4, recordedSamples);
    return result;
}

template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayDrive2ToZuna, Handler>;

constexpr SCommandHandler<CGatewayDrive2ToZuna> k_Handlers[] = {
    {0x20000, Shared<&ParametersToWrites<k_RecorderParameters>>},
    {0x20001, Shared<&ReadsToReturns<k_RecorderParameters>>},
    {0x20002, Shared<&EnableTrigger>},
    {0x20003, Shared<&DisableAllTrigger>},
    {0x20004, Shared<&ActivateChannel>},
    {0x20005, Shared<&ConstantWrites<k_DeactivateAllChannels>>},
    {0x20010, Shared<&ConstantWrites<k_StartRecorder>>},
    {0x20011, Shared<&ConstantWrites<k_StopRecorder>>},
    {0x20012, Shared<&ConstantWrites<k_ForceTrigger>>},
    {0x20013, Shared<&RecorderStatusBit<k_RunningBit>>},
    {0x20014, Shared<&RecorderStatusBit<k_TriggeredBit>>},
    {0x20020, Shared<&ReadsToReturns<k_ChannelVectorSize>>},
    {0x20030, Shared<&ReadDataBuffer>},
};
} // namespace

CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaRecorderHandlers()
{
    return k_Handlers;
}
