#pragma once
// What the middle classes of the four families differ in where they run the same steps, a row
// each: the prefix of their kept device commands (the ids of CKeptCommands::k_RoleIds below it),
// the waits and checks of their object access (SObjectAccessTraits) and how their bus services
// name the bus (SBusField).

#include "virtual/DeviceObjectAccess.h"

// The bus field of a family's bus services: parameter 0 of their device commands, in front of
// the service's own parameters, or none; and the width of the NMT service's node identifier
// and command specifier (1: their low bytes).
struct SBusField
{
    enum Kind
    {
        k_None,
        k_PortNumber, // the controller's port, 8 bits
        k_NetworkId,  // the controller's CAN network, 16 bits
    };
    Kind kind;
    DWORD nmtFieldWidth;
};

struct SFamilyRow
{
    DWORD keptCommandPrefix;
    SObjectAccessTraits access;
    SBusField bus;
};

// The access columns: the state wait, the reboot wait and the pause between its polls (ms), the
// NMT wake-ups before them; whether a value read and a value write need the device manager, and
// whether a value write checks the count; the reset's protocol time-out and the pause after it
// (ms, 0: none). A ZUNA needs no NMT to answer after its reboot.
inline constexpr SFamilyRow k_ZunaRow = {
    0x00000, {1000, 8000, 10, 0, false, false, true, 0, 0}, {SBusField::k_None, 2}};
inline constexpr SFamilyRow k_OrimRow = {
    0x10000, {1000, 8000, 10, 0, true, true, false, 0, 0}, {SBusField::k_PortNumber, 2}};
inline constexpr SFamilyRow k_Zuna2Row = {
    0x20000, {5000, 20000, 10, 10, true, true, true, 100, 100}, {SBusField::k_None, 2}};
inline constexpr SFamilyRow k_Orim2Row = {
    0x30000, {5000, 8000, 10, 1, false, true, true, 100, 100}, {SBusField::k_NetworkId, 1}};
