/*
 * Describes this stack as one row of traits from which the family base class builds it: its
 * commands, one interface, one baud rate and a function that makes the interface gateway. No
 * device names are listed and the device gateway function is null, so registering a device or
 * creating a device gateway returns FALSE.
 */
#include "protocol/InfoteamSerial/ProtocolStack_InfoteamSerial.h"

#include "commands/Command_PS.h"
#include "core/ErrorProducerNames.h"
#include "protocol/InfoteamSerial/GatewayInfoteamSerialToI.h"

IMPLEMENT_DYNCREATE(CProtocolStack_InfoteamSerial, CProtocolStackBase)

namespace
{
std::unique_ptr<CCommandRoot> CreateCommand(DWORD commandId)
{
    return std::make_unique<CCommand_PS_InfoteamSerial>(commandId);
}

std::unique_ptr<CGateway> CreateInterfaceGateway(const std::string& interfaceName)
{
    if (interfaceName == "RS232")
        return std::make_unique<CGatewayInfoteamSerialToRS232>();
    // Null for an unknown name makes the stack's CreateInterfaceGateway return FALSE.
    return nullptr;
}

const SProtocolStackTraits k_Traits = {
    "INFOTEAM SERIAL",
    k_Producer_ProtocolStack_InfoteamSerial,
    {0x20001, 0x20002, 0x20003, 0x20004, 0x20005},
    {},
    CreateCommand,
    {"RS232"},
    {115200},
    true,
    false,
    true,
    CreateInterfaceGateway,
    nullptr,
    {},
};
} // namespace

CProtocolStack_InfoteamSerial::CProtocolStack_InfoteamSerial() : CProtocolStackFamily(k_Traits) {}

CProtocolStackBase* CProtocolStack_InfoteamSerial::Clone() const
{
    return new CProtocolStack_InfoteamSerial(*this);
}
