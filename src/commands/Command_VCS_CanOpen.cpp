/*
 * Defines the CANopen commands from two kinds of table. Object access rows carry a single id and
 * belong to this class alone, while CAN frame and LSS rows carry one id for this class and one for
 * "PLC 2". The shared rows are handed out through CanFrameCommandFamilies, so an edit to them
 * changes both devices.
 */
#include "commands/Command_VCS_CanOpen.h"

#include "commands/VcsSharedCommandTables.h"

namespace
{
// Object access by index and subindex, store and restore.
constexpr CommandDefinition OBJECT_ACCESS_COMMANDS[] = {
    {0x10001, "GetObject",
     {{"objectIndex", ODT_UINT16}, {"objectSubIndex", ODT_UINT8}, {"nbOfBytesToRead", ODT_UINT32}},
     {{"data", ODT_OCTET_STRING}, {"nbOfBytesRead", ODT_UINT32}}},
    {0x10002, "SetObject",
     {{"objectIndex", ODT_UINT16}, {"objectSubIndex", ODT_UINT8}, {"data", ODT_OCTET_STRING},
      {"nbOfBytesToWrite", ODT_UINT32}},
     {{"nbOfBytesWritten", ODT_UINT32}}},
    {0x10003, "Restore", {}, {}},
    {0x10004, "Store", {}, {}},
    {0x10005, "RestoreFactory", {}, {}},
};

// CAN frames and NMT services; "PLC 2" has them too.
constexpr SharedCommandDefinition CAN_FRAME_COMMANDS[] = {
    {{0x10010, 0x400060}, "RequestCANFrame",
     {{"cobId", ODT_UINT16}, {"length", ODT_UINT16}},
     {{"data", ODT_OCTET_STRING}}},
    {{0x10011, 0x400061}, "SendCANFrame",
     {{"cobId", ODT_UINT16}, {"length", ODT_UINT16}, {"data", ODT_OCTET_STRING}},
     {}},
    {{0x10012, 0x400062}, "ReadCANFrame",
     {{"cobId", ODT_UINT16}, {"length", ODT_UINT16}, {"timeout", ODT_UINT32}},
     {{"data", ODT_OCTET_STRING}}},
    {{0x10013, 0x400063}, "SendNMTService",
     {{"nodeIdentifier", ODT_UINT16}, {"commandSpecifier", ODT_UINT16}},
     {}},
};

// LSS frames; "PLC 2" has them too.
constexpr SharedCommandDefinition LSS_COMMANDS[] = {
    {{0x10020, 0x400070}, "SendLSSFrame", {{"data", ODT_OCTET_STRING}}, {{"errorCode", ODT_UINT32}}},
    {{0x10021, 0x400071}, "ReadLSSFrame",
     {{"timeout", ODT_UINT16, 10}},
     {{"errorCode", ODT_UINT32}, {"data", ODT_OCTET_STRING}}},
};

constexpr CommandTable OBJECT_ACCESS_FAMILIES[] = {OBJECT_ACCESS_COMMANDS};
// A table left out of this list is missing from both devices.
constexpr SharedCommandTable CAN_FRAME_FAMILIES[] = {CAN_FRAME_COMMANDS, LSS_COMMANDS};
} // namespace

// The span refers to a constant array with static lifetime, so callers may keep it.
std::span<const SharedCommandTable> CanFrameCommandFamilies()
{
    return CAN_FRAME_FAMILIES;
}

// The column picks which id of a shared row counts: 0x10021 means ReadLSSFrame here, and 0x400071
// means the same row for "PLC 2".
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_VCS_CanOpen, CCommand_VCS, DefineWithCanFrames<CANOPEN_COLUMN>,
                             OBJECT_ACCESS_FAMILIES)
