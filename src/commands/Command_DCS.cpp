#include "commands/Command_DCS.h"

#include "commands/CommandDataTypes.h"
#include "commands/CommandDefinition.h"

IMPLEMENT_SERIAL(CCommand_DCS, CCommandRoot, 1)

namespace
{
// Device numbers: the high 16 bits of a device command id.
constexpr DWORD DEVICE_ZUNA = 0;
constexpr DWORD DEVICE_ORIM = 1;
constexpr DWORD DEVICE_ZUNA2 = 2;
constexpr DWORD DEVICE_ORIM2 = 3;

// The devices that share one definition, one bit per device number.
constexpr unsigned ZUNA = 1u << DEVICE_ZUNA;
constexpr unsigned ORIM = 1u << DEVICE_ORIM;
constexpr unsigned ZUNA2 = 1u << DEVICE_ZUNA2;
constexpr unsigned ORIM2 = 1u << DEVICE_ORIM2;

constexpr bool HIDDEN = true;

struct DeviceCommandDefinition
{
    unsigned devices;
    // The id of this row is the function code; the device number is added when a command is defined.
    CommandDefinition definition;
};

// ZUNA's object dictionary over the first serial protocol answers a segment as it answers the
// first one; its error codes are 16 bits wide.
constexpr std::initializer_list<ParameterDefinition> s_zunaOdReadAnswer = {
    {"errorCode", UNSIGNED16}, {"segmentedRead", UNSIGNED16}, {"nbOfBytesRead", UNSIGNED16},
    {"data", OCTET_STRING}};
constexpr std::initializer_list<ParameterDefinition> s_zunaOdWriteAnswer = {
    {"errorCode", UNSIGNED16}, {"segmentedWrite", UNSIGNED16}, {"nbOfBytesWritten", UNSIGNED16}};

// One row per function code and parameter list; a row serves every device whose bit it carries, so a
// list that several devices share is written once. The device extras (ZUNA's object-dictionary access
// of the first serial protocol, ORIM's device control and ORIM2's history read-out) close the table.
constexpr DeviceCommandDefinition s_deviceCommands[] = {
    // NMT
    {ZUNA | ZUNA2, {0x0E, "SendNMTService",
        {{"nodeIdentifier", UNSIGNED16, 1}, {"commandSpecifier", UNSIGNED16}},
        {}}},
    {ORIM, {0x0E, "SendNMTService",
        {{"portNumber", UNSIGNED8}, {"nodeIdentifier", UNSIGNED16, 1}, {"commandSpecifier", UNSIGNED16}},
        {{"errorCode", UNSIGNED32}}}},
    {ORIM2, {0x0E, "SendNMTService",
        {{"networkId", UNSIGNED16}, {"nodeIdentifier", UNSIGNED8, 1}, {"commandSpecifier", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}}}},

    // SDO object access, expedited
    {ZUNA | ZUNA2, {0x10, "ReadObject",
        {{"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, 1},
         {"objectLength", UNSIGNED32, 0, HIDDEN}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM, {0x10, "ReadObject",
        {{"portNumber", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, 1}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM2, {0x10, "ReadObject",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},

    {ZUNA | ZUNA2, {0x11, "WriteObject",
        {{"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, 1}, {"data", OCTET_STRING},
         {"objectLength", UNSIGNED32, 0, HIDDEN}},
        {{"errorCode", UNSIGNED32}}}},
    {ORIM, {0x11, "WriteObject",
        {{"portNumber", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, 1},
         {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}}},
    {ORIM2, {0x11, "WriteObject",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}}},

    // SDO object access, segmented. A node over CANopen may answer the initiate of a read
    // expedited: "data" then holds the whole object and no transfer is open; otherwise it is empty.
    {ZUNA | ZUNA2, {0x12, "InitiateSegmentedRead",
        {{"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, 1}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM, {0x12, "InitiateSegmentedRead",
        {{"portNumber", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, 1}},
        {{"errorCode", UNSIGNED32}, {"objectLength", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM2, {0x12, "InitiateSegmentedRead",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"objectLength", UNSIGNED32}}}},

    {ZUNA | ZUNA2, {0x13, "InitiateSegmentedWrite",
        {{"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, 1}, {"objectLength", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}}}},
    {ORIM, {0x13, "InitiateSegmentedWrite",
        {{"portNumber", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, 1},
         {"objectLength", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}}}},
    {ORIM2, {0x13, "InitiateSegmentedWrite",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"objectLength", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}}}},

    {ZUNA | ZUNA2, {0x14, "SegmentRead",
        {{"nodeId", UNSIGNED16, 1, HIDDEN}, {"controlByte", UNSIGNED8}, {"dummyByte", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}}}},
    {ORIM, {0x14, "SegmentRead",
        {{"portNumber", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}}}},
    {ORIM2, {0x14, "SegmentRead",
        {{"controlByte", UNSIGNED8}, {"dummyByte", UNSIGNED8, 0, HIDDEN}},
        {{"errorCode", UNSIGNED32}, {"length", UNSIGNED8}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}}}},

    {ZUNA | ZUNA2, {0x15, "SegmentWrite",
        {{"nodeId", UNSIGNED16, 1, HIDDEN}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}, {"controlByte", UNSIGNED8}, {"dummyByte", UNSIGNED8}}}},
    {ORIM, {0x15, "SegmentWrite",
        {{"portNumber", UNSIGNED8}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}}},
    {ORIM2, {0x15, "SegmentWrite",
        {{"length", UNSIGNED8}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}, {"lengthWritten", UNSIGNED8}, {"controlByte", UNSIGNED8}}}},

    // ORIM shares the drives' list here: no port number in front.
    {ZUNA | ORIM | ZUNA2, {0x16, "AbortSegmentedTransfer",
        {{"nodeId", UNSIGNED16, 1, HIDDEN}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"abortCode", UNSIGNED32}},
        {}}},
    // The one command of ORIM2 that leaves its node id at 0.
    {ORIM2, {0x16, "AbortSegmentedTransfer",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"abortCode", UNSIGNED32}},
        {}}},

    // Raw CAN frames
    {ZUNA, {0x20, "SendCANFrame",
        {{"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"data", OCTET_STRING}},
        {}}},
    {ORIM, {0x20, "SendCANFrame",
        {{"portNumber", UNSIGNED8}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}}},
    {ZUNA2, {0x20, "SendCANFrame",
        {{"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}}},
    {ORIM2, {0x20, "SendCANFrame",
        {{"networkId", UNSIGNED16}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}}},

    {ZUNA | ZUNA2, {0x21, "RequestCANFrame",
        {{"cobId", UNSIGNED16}, {"length", UNSIGNED16}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM, {0x21, "RequestCANFrame",
        {{"portNumber", UNSIGNED8}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM2, {0x21, "RequestCANFrame",
        {{"networkId", UNSIGNED16}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},

    {ZUNA | ZUNA2, {0x22, "ReadCANFrame",
        {{"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"timeout", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM, {0x22, "ReadCANFrame",
        {{"portNumber", UNSIGNED8}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"timeout", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM2, {0x22, "ReadCANFrame",
        {{"networkId", UNSIGNED16}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"timeout", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},

    // LSS frames
    {ZUNA | ZUNA2, {0x30, "SendLSSFrame",
        {{"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}}},
    {ORIM, {0x30, "SendLSSFrame",
        {{"portNumber", UNSIGNED8}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}}},
    {ORIM2, {0x30, "SendLSSFrame",
        {{"networkId", UNSIGNED16}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}}},

    {ZUNA | ZUNA2, {0x31, "ReadLSSFrame",
        {{"timeout", UNSIGNED16, 10}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM, {0x31, "ReadLSSFrame",
        {{"portNumber", UNSIGNED8}, {"timeout", UNSIGNED16, 10}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},
    {ORIM2, {0x31, "ReadLSSFrame",
        {{"networkId", UNSIGNED16}, {"timeout", UNSIGNED16, 10}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}}},

    // ZUNA: object dictionary over the first serial protocol; its error codes are 16 bits wide.
    {ZUNA, {0x0A, "ReadODObject",
        {{"nodeId", UNSIGNED16, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED16},
         {"nbOfBytesToRead", UNSIGNED16, 0, HIDDEN}},
        s_zunaOdReadAnswer}},
    {ZUNA, {0x0B, "ReadODObjectNextSegment",
        {{"nodeId", UNSIGNED16, 1, HIDDEN}, {"nbOfBytesToRead", UNSIGNED16, 0, HIDDEN}},
        s_zunaOdReadAnswer}},
    {ZUNA, {0x0C, "WriteODObject",
        {{"nodeId", UNSIGNED16, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED16},
         {"nbOfBytesToWrite", UNSIGNED16}, {"segmentByteLength", UNSIGNED16}, {"data", OCTET_STRING},
         {"signedDataType", INTEGER32, 0, HIDDEN}},
        s_zunaOdWriteAnswer}},
    {ZUNA, {0x0D, "WriteODObjectNextSegment",
        {{"nodeId", UNSIGNED16, 1, HIDDEN}, {"nbOfBytesToWrite", UNSIGNED16}, {"data", OCTET_STRING},
         {"signedDataType", INTEGER32, 0, HIDDEN}},
        s_zunaOdWriteAnswer}},

    // ORIM: device control; its error codes are one byte.
    {ORIM, {0x40, "Login",
        {{"maxReceiveSize", UNSIGNED16, 0x0101}},
        {{"errorCode", UNSIGNED8}}}},
    {ORIM, {0x41, "Logout",
        {},
        {{"errorCode", UNSIGNED8}}}},
    {ORIM, {0x42, "SetState",
        {{"runCommand", UNSIGNED8}},
        {{"errorCode", UNSIGNED8}}}},

    // ORIM2: history read-out, on the function codes that ORIM uses for Login and Logout.
    {ORIM2, {0x40, "OpcsHistGetRange",
        {{"nbOfHistElements", UNSIGNED16}, {"elementIds", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}, {"sizeOfHistData", UNSIGNED32}}}},
    {ORIM2, {0x41, "OpcsHistGetRangeResult",
        {{"histDataOffset", UNSIGNED32}, {"sizeOfHistData", UNSIGNED16}, {"done", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"histData", OCTET_STRING}}}},
};

const CommandDefinition* FindDeviceCommand(DWORD deviceNumber, DWORD commandId)
{
    // An id of another device is unknown here, even when its function code exists on this one.
    if ((commandId >> 16) != deviceNumber)
        return nullptr;
    const DWORD functionCode = commandId & 0xFFFF;
    for (const DeviceCommandDefinition& row : s_deviceCommands)
    {
        if ((row.devices & (1u << deviceNumber)) != 0 && row.definition.id == functionCode)
            return &row.definition;
    }
    return nullptr;
}

BOOL InitDeviceCommand(CCommand_DCS& command, DWORD deviceNumber, DWORD commandId)
{
    command.ResetCommand();
    const CommandDefinition* found = FindDeviceCommand(deviceNumber, commandId);
    if (found == nullptr)
        return FALSE;
    DefineCommand(command, commandId, found->name, found->parameters, found->returnParameters);
    return TRUE;
}
} // namespace

ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_DCS_Zuna, CCommand_DCS, InitDeviceCommand, DEVICE_ZUNA)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_DCS_Orim, CCommand_DCS, InitDeviceCommand, DEVICE_ORIM)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_DCS_Zuna2, CCommand_DCS, InitDeviceCommand, DEVICE_ZUNA2)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_DCS_Orim2, CCommand_DCS, InitDeviceCommand, DEVICE_ORIM2)
