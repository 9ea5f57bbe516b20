#pragma once
// The translation gateway of "DRIVE" on a drive behind the controller "ZUNA P".

#include "core/ErrorProducerNames.h"
#include "virtual/orim/GatewayVCStoOrim.h"

class CGatewayDriveToOrim : public TPairGateway<CGatewayDriveToOrim, CGatewayVCStoOrim>
{
    DECLARE_DYNCREATE(CGatewayDriveToOrim)

public:
    static constexpr const char* k_ProducerName = k_Producer_GatewayDriveToOrim;
    static std::span<const CommandHandlerGroup<CGatewayDriveToOrim>> HandlerGroups();

protected:
    // A drive is reached only through a port that the command or the handle names.
    BOOL PortDefaultsFromNode() const override { return FALSE; }
};

// The handler groups, each defined in the source of its commands.
CommandHandlers<CGatewayDriveToOrim> DriveToOrimGeneralHandlers();
CommandHandlers<CGatewayDriveToOrim> DriveToOrimDriveHandlers();
