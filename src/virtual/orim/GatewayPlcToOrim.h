#pragma once
// The translation gateway of "PLC" on the controller "ZUNA P".

#include "core/ErrorProducerNames.h"
#include "virtual/orim/GatewayVCStoOrim.h"

class CGatewayPlcToOrim : public TPairGateway<CGatewayPlcToOrim, CGatewayVCStoOrim>
{
    DECLARE_DYNCREATE(CGatewayPlcToOrim)

public:
    static constexpr const char* k_ProducerName = k_Producer_GatewayPlcToOrim;
    static std::span<const CommandHandlerGroup<CGatewayPlcToOrim>> HandlerGroups();
};

// The handler groups, each defined in the source of its commands.
CommandHandlers<CGatewayPlcToOrim> PlcToOrimGeneralHandlers();
