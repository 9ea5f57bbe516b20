#include "protocol/CANopen/ProtocolStack_CANopen.h"

#include "commands/Command_PS.h"
#include "core/ErrorProducerNames.h"

IMPLEMENT_DYNCREATE(CProtocolStack_CANopen, CProtocolStackBase)

namespace
{
std::unique_ptr<CCommandRoot> CreateCommand(DWORD commandId)
{
    return std::make_unique<CCommand_PS_CANopen>(commandId);
}

// The name of a CAN board's interface begins with its kind and goes on with the board.
bool BeginsWith(const std::string& name, const char* kind)
{
    return name.compare(0, std::char_traits<char>::length(kind), kind) == 0;
}

std::unique_ptr<CGateway> CreateInterfaceGateway(const std::string& interfaceName)
{
    // CGatewayCANopenToIXXAT, ...ToVector, ...ToNI and ...ToKvaser come with the CAN frame.
    if (BeginsWith(interfaceName, "IXXAT"))
        return nullptr;
    if (BeginsWith(interfaceName, "Vector"))
        return nullptr;
    if (BeginsWith(interfaceName, "NI"))
        return nullptr;
    if (BeginsWith(interfaceName, "Kvaser"))
        return nullptr;
    return nullptr;
}

std::unique_ptr<CGateway> CreateDeviceGateway(const std::string& deviceName)
{
    // CGatewayCANopenToZuna, ...ToZuna2, ...ToOrim ("ZUNA P") and ...ToOrim2 ("ZUNA2 P") come
    // with the routing through a device.
    (void)deviceName;
    return nullptr;
}

const SProtocolStackTraits k_Traits = {
    "CANopen",
    k_Producer_ProtocolStack_CANopen,
    {1, 2, 3, 4, 5, 6, 16, 32, 33, 48, 49},
    {3, 4, 1, 2, 5, 6, 16, 32, 33, 48, 49},
    CreateCommand,
    {"IXXAT", "Vector", "NI", "Kvaser"},
    {},
    false,
    false,
    false,
    CreateInterfaceGateway,
    CreateDeviceGateway,
    {"ZUNA", "ZUNA2", "ZUNA P", "ZUNA2 P"},
};
} // namespace

CProtocolStack_CANopen::CProtocolStack_CANopen() : CProtocolStackFamily(k_Traits) {}

CProtocolStackBase* CProtocolStack_CANopen::Clone() const
{
    return new CProtocolStack_CANopen(*this);
}
