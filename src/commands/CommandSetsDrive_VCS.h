#pragma once
// The drive command sets of the virtual device "DRIVE", sorted by topic.

#include "commands/CommandSetBase.h"
#include "commands/CommandSetTable.h"
#include "commands/CommandSetsDriveShared_VCS.h"
#include "commands/Command_VCS_Drive.h"

#define ZUNA_DECLARE_DRIVE_SET(class_name) \
    ZUNA_DECLARE_COMMAND_SET(class_name, CCommandSetBase_VCS, CCommand_VCS_Drive, 0)
// A set that both generations hold alike lists its ids without the generation's prefix.
#define ZUNA_DECLARE_DRIVE_SHARED_SET(class_name) \
    ZUNA_DECLARE_COMMAND_SET(class_name, CCommandSetBase_VCS, CCommand_VCS_Drive, DRIVE_COMMAND_IDS)

ZUNA_DECLARE_DRIVE_SET(CCommandSetConfigurationMotor_VCS_Drive)
ZUNA_DECLARE_DRIVE_SET(CCommandSetConfigurationSensor_VCS_Drive)
ZUNA_DECLARE_DRIVE_SET(CCommandSetConfiguration_VCS_Drive)
ZUNA_DECLARE_DRIVE_SET(CCommandSetCurrentMode_VCS_Drive)
ZUNA_DECLARE_DRIVE_SHARED_SET(CCommandSetHomingMode_VCS_Drive)
ZUNA_DECLARE_DRIVE_SHARED_SET(CCommandSetInputsPositionMarker_VCS_Drive)
ZUNA_DECLARE_DRIVE_SET(CCommandSetInputsOutputs_VCS_Drive)
ZUNA_DECLARE_DRIVE_SHARED_SET(CCommandSetMotionInfo_VCS_Drive)
ZUNA_DECLARE_DRIVE_SET(CCommandSetPositionMode_VCS_Drive)
ZUNA_DECLARE_DRIVE_SHARED_SET(CCommandSetProfilePositionMode_VCS_Drive)
ZUNA_DECLARE_DRIVE_SET(CCommandSetProfileVelocityMode_VCS_Drive)
ZUNA_DECLARE_DRIVE_SHARED_SET(CCommandSetStateMachine_VCS_Drive)
ZUNA_DECLARE_DRIVE_SET(CCommandSetVelocityMode_VCS_Drive)

#undef ZUNA_DECLARE_DRIVE_SET
#undef ZUNA_DECLARE_DRIVE_SHARED_SET
