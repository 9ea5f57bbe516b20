#pragma once
// The translation gateway of "PLC 2" on the controller "ZUNA2 P".

#include "core/ErrorProducerNames.h"
#include "virtual/orim2/GatewayVCStoOrim2.h"

class CGatewayPlc2ToOrim2 : public TPairGateway<CGatewayPlc2ToOrim2, CGatewayVCStoOrim2>
{
    DECLARE_DYNCREATE(CGatewayPlc2ToOrim2)

public:
    static constexpr const char* k_ProducerName = k_Producer_GatewayPlc2ToOrim2;
    static std::span<const CommandHandlerGroup<CGatewayPlc2ToOrim2>> HandlerGroups();
};
