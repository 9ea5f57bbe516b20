#pragma once
// The drive command sets of the virtual device "DRIVE 2": the topics both generations hold, and
// those it holds alone.

#include "commands/CommandSetBase.h"
#include "commands/CommandSetTable.h"
#include "commands/CommandSetsDriveShared_VCS.h"
#include "commands/Command_VCS_Drive2.h"

// The topics of this generation alone, each with a layout of its own.
#define ZUNA_DRIVE2_ONLY_SETS(set)                                                         \
    set(Drive2, OutputsPositionCompare, Drive2SetLayouts::s_positionCompare, 0)            \
    set(Drive2, InterpolatedPositionMode, Drive2SetLayouts::s_interpolatedPositionMode, 0) \
    set(Drive2, MasterEncoderMode, Drive2SetLayouts::s_masterEncoderMode, 0)               \
    set(Drive2, StepDirectionMode, Drive2SetLayouts::s_stepDirectionMode, 0)

ZUNA_DRIVE_GENERATION_SETS(ZUNA_DECLARE_DRIVE_SET, Drive2, DRIVE2_COMMAND_IDS)
ZUNA_DRIVE2_ONLY_SETS(ZUNA_DECLARE_DRIVE_SET)
