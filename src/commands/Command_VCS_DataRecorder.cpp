/*
 * Defines the data recorder commands from one constant table, whose rows give the id, name,
 * parameters and return parameters. InitCommand looks the id up there through
 * RedefineFromFamilies; 0x20013, for instance, becomes IsRecorderRunning, with no parameters and
 * one boolean returned.
 */
#include "commands/Command_VCS_DataRecorder.h"

#include "commands/CommandDefinition.h"

namespace
{
// Recorder set-up, run control and reading the recorded data.
constexpr CommandDefinition DATA_RECORDER_COMMANDS[] = {
    {0x20000, "SetRecorderParameter",
     {{"samplingPeriod", ODT_UINT16, 10}, {"nbOfPrecedingSamples", ODT_UINT16}},
     {}},
    {0x20001, "GetRecorderParameter",
     {},
     {{"samplingPeriod", ODT_UINT16, 10}, {"nbOfPrecedingSamples", ODT_UINT16}}},
    {0x20002, "EnableTrigger", {{"triggerType", ODT_UINT8}}, {}},
    {0x20003, "DisableAllTrigger", {}, {}},
    {0x20004, "ActivateChannel",
     {{"channelNumber", ODT_UINT8}, {"objectIndex", ODT_UINT16}, {"objectSubIndex", ODT_UINT8},
      {"objectSize", ODT_UINT8}},
     {}},
    {0x20005, "DeactivateAllChannels", {}, {}},
    {0x20010, "StartRecorder", {}, {}},
    {0x20011, "StopRecorder", {}, {}},
    {0x20012, "ForceTrigger", {}, {}},
    {0x20013, "IsRecorderRunning", {}, {{"running", ODT_BOOLEAN}}},
    {0x20014, "IsRecorderTriggered", {}, {{"triggered", ODT_BOOLEAN}}},
    {0x20020, "ReadChannelVectorSize", {}, {{"vectorSize", ODT_UINT32, 512}}},
    {0x20021, "ReadChannelDataVector",
     {{"channelNumber", ODT_UINT8}, {"vectorSize", ODT_UINT32}},
     {{"dataVector", ODT_OCTET_STRING}}},
    {0x20030, "ReadDataBuffer",
     {{"bufferSizeToRead", ODT_UINT32}},
     {{"dataBuffer", ODT_OCTET_STRING}, {"bufferSizeRead", ODT_UINT32},
      {"vectorStartOffset", ODT_UINT16}, {"maxNbOfSamples", ODT_UINT16},
      {"nbOfRecordedSamples", ODT_UINT16}}},
};

// The lookup takes a list of tables, hence the list of one; a further table has to be added here
// to be found.
constexpr CommandTable DATA_RECORDER_FAMILIES[] = {DATA_RECORDER_COMMANDS};
} // namespace

// These ids are unique only within their layer: 0x20001 also names an Infoteam command among the
// protocol stacks.
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_VCS_DataRecorder, CCommand_VCS, RedefineFromFamilies, DATA_RECORDER_FAMILIES)
