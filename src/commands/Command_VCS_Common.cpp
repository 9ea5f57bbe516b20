/*
 * Defines the commands common to all devices from two constant tables, one for error handling and
 * one for version data. InitCommand passes both to RedefineFromFamilies, which looks for the id
 * among their rows.
 */
#include "commands/Command_VCS_Common.h"

#include "commands/CommandDefinition.h"

namespace
{
// Device error handling.
constexpr CommandDefinition DEVICE_ERROR_COMMANDS[] = {
    {0x10, "ResetDevice", {{"waitForReboot", ODT_BOOLEAN}}, {}},
    {0x11, "ClearDeviceErrors", {}, {}},
    {0x12, "GetNbOfDeviceErrors", {}, {{"nbOfDeviceError", ODT_UINT8}}},
    {0x13, "GetDeviceErrorCode", {{"errorNumber", ODT_UINT8}}, {{"deviceErrorCode", ODT_UINT32}}},
    {0x14, "GotoSafeState", {}, {}},
    {0x15, "WaitForReboot", {}, {}},
};

// Version and device type.
constexpr CommandDefinition VERSION_COMMANDS[] = {
    {0x21, "GetVersion",
     {},
     {{"hardwareVersion", ODT_UINT16}, {"softwareVersion", ODT_UINT16},
      {"applicationNumber", ODT_UINT16}, {"applicationVersion", ODT_UINT16}}},
    {0x22, "GetDeviceType", {}, {{"deviceType", ODT_UINT32}}},
};

constexpr CommandTable COMMON_FAMILIES[] = {DEVICE_ERROR_COMMANDS, VERSION_COMMANDS};
} // namespace

// No column is needed, since each row has a single id: 0x13 gives GetDeviceErrorCode, with
// errorNumber in and deviceErrorCode out.
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_VCS_Common, CCommand_VCS, RedefineFromFamilies, COMMON_FAMILIES)
