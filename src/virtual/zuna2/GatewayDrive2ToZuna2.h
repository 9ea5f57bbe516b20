#pragma once
// The translation gateway of "DRIVE 2" on the drive "ZUNA2".

#include "core/ErrorProducerNames.h"
#include "virtual/zuna2/GatewayVCStoZuna2.h"

class CGatewayDrive2ToZuna2 : public TPairGateway<CGatewayDrive2ToZuna2, CGatewayVCStoZuna2>
{
    DECLARE_DYNCREATE(CGatewayDrive2ToZuna2)

public:
    static constexpr const char* k_ProducerName = k_Producer_GatewayDrive2ToZuna2;
    static std::span<const CommandHandlerGroup<CGatewayDrive2ToZuna2>> HandlerGroups();
};

// The handler groups, each defined in the source of its commands.
CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2GeneralHandlers();
CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2RecorderHandlers();
CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2ConfigurationHandlers();
CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2MotionAndStateHandlers();
