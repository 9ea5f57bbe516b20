#pragma once
// What the middle classes of the four families differ in where they run the same steps, a row
// each: the prefix of their kept device commands (the ids of CKeptCommands::k_RoleIds below it)
// and the waits and checks of their object access (SObjectAccessTraits).

#include "virtual/DeviceObjectAccess.h"

struct SFamilyRow
{
    DWORD keptCommandPrefix;
    SObjectAccessTraits access;
};

// The access columns: the state wait, the reboot wait and the pause between its polls (ms), the
// NMT wake-ups before them; whether a value read and a value write need the device manager, and
// whether a value write checks the count; the reset's protocol time-out and the pause after it
// (ms, 0: none). A ZUNA needs no NMT to answer after its reboot.
inline constexpr SFamilyRow k_ZunaRow = {0x00000,
                                         {1000, 8000, 10, 0, false, false, true, 0, 0}};
inline constexpr SFamilyRow k_OrimRow = {0x10000,
                                         {1000, 8000, 10, 0, true, true, false, 0, 0}};
inline constexpr SFamilyRow k_Zuna2Row = {0x20000,
                                          {5000, 20000, 10, 10, true, true, true, 100, 100}};
inline constexpr SFamilyRow k_Orim2Row = {0x30000,
                                          {5000, 8000, 10, 1, false, true, true, 100, 100}};
