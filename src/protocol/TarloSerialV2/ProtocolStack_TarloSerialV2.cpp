/*
 * Describes the protocol stack as one constant table, which the constructor hands to
 * CProtocolStackFamily. The table holds the names, the command ids and two factory functions: one
 * creates the command object for an id, the other the gateway for an interface name.
 */
#include "protocol/TarloSerialV2/ProtocolStack_TarloSerialV2.h"

#include "commands/Command_PS.h"
#include "core/ErrorProducerNames.h"
#include "protocol/TarloSerialV2/GatewayTarloSerialV2ToI.h"

IMPLEMENT_DYNCREATE(CProtocolStack_TarloSerialV2, CProtocolStackBase)

namespace
{
std::unique_ptr<CCommandRoot> CreateCommand(DWORD commandId)
{
    return std::make_unique<CCommand_PS_TarloSerialV2>(commandId);
}

// The match is exact and case-sensitive, and any other name gives null. A new interface needs a
// branch here as well as its name in k_Traits.
std::unique_ptr<CGateway> CreateInterfaceGateway(const std::string& interfaceName)
{
    if (interfaceName == "RS232")
        return std::make_unique<CGatewayTarloSerialV2ToRS232>();
    if (interfaceName == "USB")
        return std::make_unique<CGatewayTarloSerialV2ToUSB>();
    if (interfaceName == "HID")
        return std::make_unique<CGatewayTarloSerialV2ToHID>();
    return nullptr;
}

const SProtocolStackTraits k_Traits = {
    "TARLO SERIAL V2",
    k_Producer_ProtocolStack_TarloSerialV2,
    {0x30001, 0x30002},
    {},
    CreateCommand,
    {"USB", "HID", "RS232"},
    {},
    false,
    true,
    false,
    CreateInterfaceGateway,
    nullptr,
    {},
};
} // namespace

CProtocolStack_TarloSerialV2::CProtocolStack_TarloSerialV2() : CProtocolStackFamily(k_Traits) {}

CProtocolStackBase* CProtocolStack_TarloSerialV2::Clone() const
{
    return new CProtocolStack_TarloSerialV2(*this);
}
