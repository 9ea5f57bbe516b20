/*
 * Describes the "CANopen" stack to its family base through one table of traits and two factories
 * that pick the gateway for the layer below. An interface gateway is picked by how the interface's
 * name begins, a device gateway by the exact device name. Either factory answers a name it does
 * not know with null.
 */
#include "protocol/CANopen/ProtocolStack_CANopen.h"

#include "commands/Command_PS.h"
#include "core/ErrorProducerNames.h"
#include "protocol/CANopen/GatewayCANopenToI.h"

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
    // compare stops at the end of the name, so a name shorter than the kind is simply unequal: "N"
    // does not match "NI". Upper and lower case differ.
    return name.compare(0, std::char_traits<char>::length(kind), kind) == 0;
}

std::unique_ptr<CGateway> CreateInterfaceGateway(const std::string& interfaceName)
{
    if (BeginsWith(interfaceName, "IXXAT"))
        return std::make_unique<CGatewayCANopenToIXXAT>();
    if (BeginsWith(interfaceName, "Vector"))
        return std::make_unique<CGatewayCANopenToVector>();
    if (BeginsWith(interfaceName, "NI"))
        return std::make_unique<CGatewayCANopenToNI>();
    if (BeginsWith(interfaceName, "Kvaser"))
        return std::make_unique<CGatewayCANopenToKvaser>();
    return nullptr;
}

// The gateways through a device belong to the device layer above; they are created by their
// run-time class name so that this layer does not include it.
std::unique_ptr<CGateway> CreateDeviceGateway(const std::string& deviceName)
{
    // Rows match by equality, so "ZUNA2 P" is not taken for "ZUNA2" and the row order is free. The
    // same names stand in the device list of k_Traits; keep the two in step.
    static const struct
    {
        const char* deviceName;
        const char* className;
    } k_Gateways[] = {
        {"ZUNA2", "CGatewayCANopenToZuna2"},
        {"ZUNA", "CGatewayCANopenToZuna"},
        {"ZUNA2 P", "CGatewayCANopenToOrim2"},
        {"ZUNA P", "CGatewayCANopenToOrim"},
    };
    for (const auto& row : k_Gateways)
    {
        if (deviceName != row.deviceName)
            continue;
        const CRuntimeClass* pClass = CRuntimeClass::FromName(row.className);
        // The cast below is unchecked, so a class that is no gateway is refused here, as is a name
        // without a run-time class.
        if (!pClass || !pClass->IsDerivedFrom(RUNTIME_CLASS(CGateway)))
            return nullptr;
        return std::unique_ptr<CGateway>(static_cast<CGateway*>(pClass->CreateObject()));
    }
    return nullptr;
}

// Filled by position: the entries must follow the field order of SProtocolStackTraits. Both id
// lists hold the same ids, with the leading pairs 1, 2 and 3, 4 swapped.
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
