/*
 * Describes this protocol stack to its family base through one constant table, which also holds
 * the two factory functions that create its commands and its interface gateway.
 */
#include "protocol/TarloSerialV1/ProtocolStack_TarloSerialV1.h"

#include "commands/Command_PS.h"
#include "core/ErrorProducerNames.h"
#include "protocol/TarloSerialV1/GatewayTarloSerialV1ToI.h"

IMPLEMENT_DYNCREATE(CProtocolStack_TarloSerialV1, CProtocolStackBase)

namespace
{
std::unique_ptr<CCommandRoot> CreateCommand(DWORD commandId)
{
    return std::make_unique<CCommand_PS_TarloSerialV1>(commandId);
}

std::unique_ptr<CGateway> CreateInterfaceGateway(const std::string& interfaceName)
{
    // The comparison is exact and must agree with the interface name in k_Traits; any other name
    // gives no gateway.
    if (interfaceName == "RS232")
        return std::make_unique<CGatewayTarloSerialV1ToRS232>();
    return nullptr;
}

const SProtocolStackTraits k_Traits = {
    "TARLO_RS232",
    k_Producer_ProtocolStack_TarloSerialV1,
    {0x10001, 0x10002, 0x10003},
    {},
    CreateCommand,
    {"RS232"},
    {9600, 14400, 19200, 38400, 57600, 115200},
    true,
    false,
    true,
    CreateInterfaceGateway,
    nullptr,
    {},
};
} // namespace

CProtocolStack_TarloSerialV1::CProtocolStack_TarloSerialV1() : CProtocolStackFamily(k_Traits) {}

CProtocolStackBase* CProtocolStack_TarloSerialV1::Clone() const
{
    // The copy constructor is private, so copies are made through here; the caller receives a new
    // heap object.
    return new CProtocolStack_TarloSerialV1(*this);
}
