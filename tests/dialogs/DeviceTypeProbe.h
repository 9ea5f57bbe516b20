#pragma once
// The probe the search tests send: "GetObject" of 0x1000:00, the device type, four bytes.

#include "commands/Command_VCS_CanOpen.h"

inline CCommand_VCS_CanOpen DeviceTypeProbe()
{
    CCommand_VCS_CanOpen probe(0x10001);
    const WORD index = 0x1000;
    const BYTE subIndex = 0;
    const DWORD length = 4;
    probe.SetParameterData(0, &index, sizeof index);
    probe.SetParameterData(1, &subIndex, sizeof subIndex);
    probe.SetParameterData(2, &length, sizeof length);
    return probe;
}
