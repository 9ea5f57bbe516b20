#pragma once
// The data recorder commands of the drives, written once over the shared object access: the
// drives of both generations keep their recorder in the objects 0x2010 to 0x201B, all 16-bit but
// the data buffer. The commands' table is written once below for every family; what a family
// does its own way is the argument of its table: the stop word of its recorder control.

#include "virtual/HandlerCourse.h"

namespace DriveRecorderHandlers
{
constexpr WORD k_ControlIndex = 0x2010;

// "SetRecorderParameter" / "GetRecorderParameter": 0 samplingPeriod, 1 nbOfPrecedingSamples.
inline constexpr SObjectValue k_RecorderParameter[] = {{0x2012, 0x00, 2, 0, 2},
                                                       {0x2013, 0x00, 2, 1, 2}};
// "DeactivateAllChannels": the channel setting first, then the object of each channel.
inline constexpr SObjectConstant k_DeactivateAllChannels[] = {
    {0x2014, 0x00, 2, 0}, {0x2015, 0x01, 2, 0}, {0x2016, 0x01, 2, 0},
    {0x2015, 0x02, 2, 0}, {0x2016, 0x02, 2, 0}, {0x2015, 0x03, 2, 0},
    {0x2016, 0x03, 2, 0}, {0x2015, 0x04, 2, 0}, {0x2016, 0x04, 2, 0}};
inline constexpr SObjectConstant k_StartRecorder[] = {{k_ControlIndex, 0x00, 2, 0x0001}};
inline constexpr SObjectConstant k_ForceTrigger[] = {{k_ControlIndex, 0x00, 2, 0x0002}};
// "StopRecorder": the family's stop word in the recorder control.
template <WORD StopWord>
inline constexpr SObjectConstant k_StopRecorder[] = {{k_ControlIndex, 0x00, 2, StopWord}};
// "IsRecorderRunning" and "IsRecorderTriggered": bits 0 and 1 of the recorder status.
inline constexpr SObjectBits k_Running = {0x2017, 0x00, 2, 0x0001};
inline constexpr SObjectBits k_Triggered = {0x2017, 0x00, 2, 0x0002};
// "ReadChannelVectorSize": the 16-bit vector size as a 32-bit vectorSize.
inline constexpr SObjectValue k_ChannelVectorSize[] = {{0x2018, 0x00, 2, 0, 4}};

// "EnableTrigger": 0 triggerType (1 byte). The type's bit is added to the trigger configuration
// when it is one of the types 1, 2, 4 and 8; any other value writes the configuration back as it
// was read.
BOOL EnableTrigger(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
// "DisableAllTrigger": the trigger bits 0-3 cleared, then bit 1 of the recorder control, each
// word read and written back with its other bits.
BOOL DisableAllTrigger(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                       const SDeviceCall& call);
// "ActivateChannel": 0 channelNumber (1 byte, the subindex of the channel's objects, unchecked:
// the drive refuses a channel it does not have), 1 objectIndex, 2 objectSubIndex, 3 objectSize
// (not used). The channel's object index and subindex, then the channel setting.
BOOL ActivateChannel(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                     const SDeviceCall& call);
// "ReadDataBuffer": 0 bufferSizeToRead. The buffer 0x201B:00 read whole (expedited up to 4 bytes,
// segmented above), then the vector start offset, the vector size and the recorded samples.
// Returns 0 dataBuffer (bufferSizeToRead bytes, zero behind what came; empty when the address
// was not found), 1 bufferSizeRead (the bytes stored, never more than asked), 2
// vectorStartOffset, 3 maxNbOfSamples, 4 nbOfRecordedSamples (0 when not read).
BOOL ReadDataBuffer(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);

// The recorder commands of a drive's pair gateway, whose recorder stops at StopWord.
template <class TGateway, WORD StopWord>
inline constexpr SCommandHandler<TGateway> k_RecorderHandlers[] = {
    {0x20000, &RunShared<TGateway, &WithRow<&RunObjectWrites, k_RecorderParameter>>},
    {0x20001, &RunShared<TGateway, &WithRow<&RunObjectReads, k_RecorderParameter>>},
    {0x20002, &RunShared<TGateway, &EnableTrigger>},
    {0x20003, &RunShared<TGateway, &DisableAllTrigger>},
    {0x20004, &RunShared<TGateway, &ActivateChannel>},
    {0x20005, &RunShared<TGateway, &WithRow<&RunConstantWrites, k_DeactivateAllChannels>>},
    {0x20010, &RunShared<TGateway, &WithRow<&RunConstantWrites, k_StartRecorder>>},
    {0x20011, &RunShared<TGateway, &WithRow<&RunConstantWrites, k_StopRecorder<StopWord>>>},
    {0x20012, &RunShared<TGateway, &WithRow<&RunConstantWrites, k_ForceTrigger>>},
    {0x20013, &RunShared<TGateway, &WithRow<&RunBitsRead, k_Running>>},
    {0x20014, &RunShared<TGateway, &WithRow<&RunBitsRead, k_Triggered>>},
    {0x20020, &RunShared<TGateway, &WithRow<&RunObjectReads, k_ChannelVectorSize>>},
    {0x20030, &RunShared<TGateway, &ReadDataBuffer>},
};
} // namespace DriveRecorderHandlers
