#pragma once
// The translation gateway of "DRIVE" on the drive "ZUNA".

#include "core/ErrorProducerNames.h"
#include "virtual/zuna/GatewayVCStoZuna.h"

class CGatewayDriveToZuna : public TPairGateway<CGatewayDriveToZuna, CGatewayVCStoZuna>
{
    DECLARE_DYNCREATE(CGatewayDriveToZuna)

public:
    static constexpr const char* k_ProducerName = k_Producer_GatewayDriveToZuna;
    static std::span<const CommandHandlerGroup<CGatewayDriveToZuna>> HandlerGroups();
};

// The handler groups, each defined in the source of its commands.
CommandHandlers<CGatewayDriveToZuna> DriveToZunaGeneralHandlers();
CommandHandlers<CGatewayDriveToZuna> DriveToZunaMotionAndStateHandlers();
CommandHandlers<CGatewayDriveToZuna> DriveToZunaConfigurationHandlers();
