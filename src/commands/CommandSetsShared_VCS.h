#pragma once
// The virtual command sets that the drive and PLC groups share: version, device errors, object
// dictionary, LSS, CAN frames and the data recorder.

#include "commands/CommandSetBase.h"
#include "commands/CommandSetTable.h"
#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_DataRecorder.h"

#define ZUNA_DECLARE_SHARED_SET(class_name, command_class) \
    ZUNA_DECLARE_COMMAND_SET(class_name, CCommandSetBase_VCS, command_class, 0)

ZUNA_DECLARE_SHARED_SET(CCommandSetVersion_VCS_Common, CCommand_VCS_Common)
ZUNA_DECLARE_SHARED_SET(CCommandSetErrorHandling_VCS_Common, CCommand_VCS_Common)
ZUNA_DECLARE_SHARED_SET(CCommandSetObjectDictionary_VCS_CanOpen, CCommand_VCS_CanOpen)
ZUNA_DECLARE_SHARED_SET(CCommandSetLayerSettingServices_VCS_CanOpen, CCommand_VCS_CanOpen)
ZUNA_DECLARE_SHARED_SET(CCommandSetGeneralGateway_VCS_CanOpen, CCommand_VCS_CanOpen)
ZUNA_DECLARE_SHARED_SET(CCommandSetDataRecording_VCS_DataRecorder, CCommand_VCS_DataRecorder)
#undef ZUNA_DECLARE_SHARED_SET
