/*
 * Lays out the virtual command sets shared by the drive and PLC groups and implements their
 * classes from those layouts. Each layout is a constant table of command ids in declaration order,
 * with separate lists where the description or binding order differs. The macro lines at the end
 * tie each table to a class declared in the header.
 */
#include "commands/CommandSetsShared_VCS.h"

namespace
{
// With no order lists given, description and binding both follow the members: 0x21, then 0x22.
// Where a layout does have such lists, a new id must go into each of them too; one left out of
// writingOrder is bound but not described, as 0x14 is below.
constexpr CommandSetLayout s_version = {
    .name = "Version",
    .members = {0x21, 0x22},  // GetVersion, GetDeviceType
};

// GotoSafeState is bound but not described.
constexpr CommandSetLayout s_errorHandling = {
    .name = "ErrorHandling",
    .members = {0x10, 0x11, 0x12, 0x13, 0x14},
    .writingOrder = {0x10, 0x11, 0x12, 0x13},
};

// GetObject, SetObject, Store, Restore; Restore is bound before Store.
constexpr CommandSetLayout s_vcsObjectDictionary = {
    .name = "ObjectDictionary",
    .members = {0x10001, 0x10002, 0x10004, 0x10003},
    .bindingOrder = {0x10001, 0x10002, 0x10003, 0x10004},
};

// ReadLSSFrame, SendLSSFrame; the set is never described.
constexpr CommandSetLayout s_vcsLayerSettingServices = {
    .name = "LayerSettingServices",
    .members = {0x10021, 0x10020},
    .bindingOrder = {0x10020, 0x10021},
    .described = false,
};

// ReadCANFrame, RequestCANFrame, SendCANFrame, SendNMTService; ReadCANFrame is not described.
constexpr CommandSetLayout s_vcsGeneralGateway = {
    .name = "CAN Commands",
    .members = {0x10012, 0x10010, 0x10011, 0x10013},
    .writingOrder = {0x10011, 0x10010, 0x10013},
};

// GetRecorderParameter goes before SetRecorderParameter in binding and description.
constexpr CommandSetLayout s_dataRecording = {
    .name = "DataRecording",
    .members = {0x20000, 0x20001, 0x20002, 0x20003, 0x20004, 0x20005, 0x20010, 0x20011, 0x20012, 0x20013,
                0x20014, 0x20020, 0x20030},
    .writingOrder = {0x20001, 0x20000, 0x20002, 0x20003, 0x20004, 0x20005, 0x20010, 0x20011, 0x20012, 0x20013,
                     0x20014, 0x20020, 0x20030},
    .bindingOrder = {0x20001, 0x20000, 0x20002, 0x20003, 0x20004, 0x20005, 0x20010, 0x20011, 0x20012, 0x20013,
                     0x20014, 0x20020, 0x20030},
};
} // namespace

// The header declares these classes with id base 0, so the layouts must hold full ids such as
// 0x10001, unlike the shared drive layouts, whose 0x60 becomes 0x200060 for Drive2.
ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetVersion_VCS_Common, CCommandSetBase_VCS, s_version)
ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetErrorHandling_VCS_Common, CCommandSetBase_VCS, s_errorHandling)
ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetObjectDictionary_VCS_CanOpen, CCommandSetBase_VCS, s_vcsObjectDictionary)
ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetLayerSettingServices_VCS_CanOpen, CCommandSetBase_VCS, s_vcsLayerSettingServices)
ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetGeneralGateway_VCS_CanOpen, CCommandSetBase_VCS, s_vcsGeneralGateway)
ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetDataRecording_VCS_DataRecorder, CCommandSetBase_VCS, s_dataRecording)
