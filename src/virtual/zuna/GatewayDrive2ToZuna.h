#pragma once
// The translation gateway of "DRIVE 2" on the drive "ZUNA".

#include "core/ErrorProducerNames.h"
#include "virtual/zuna/GatewayVCStoZuna.h"

class CGatewayDrive2ToZuna : public TPairGateway<CGatewayDrive2ToZuna, CGatewayVCStoZuna>
{
    DECLARE_DYNCREATE(CGatewayDrive2ToZuna)

public:
    static constexpr const char* k_ProducerName = k_Producer_GatewayDrive2ToZuna;
    static std::span<const CommandHandlerGroup<CGatewayDrive2ToZuna>> HandlerGroups();
};

// The handler groups, each defined in the source of its commands.
CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaGeneralHandlers();
CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaRecorderHandlers();
CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaMotionAndStateHandlers();
CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaConfigurationHandlers();
