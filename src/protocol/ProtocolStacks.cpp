// The four protocol stacks, a row each of the table that CProtocolStackFamily reads.

#include "commands/Command_PS.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"
#include "protocol/CANopen/GatewayCANopenToI.h"
#include "protocol/CANopen/ProtocolStack_CANopen.h"
#include "protocol/InfoteamSerial/GatewayInfoteamSerialToI.h"
#include "protocol/InfoteamSerial/ProtocolStack_InfoteamSerial.h"
#include "protocol/TarloSerialV1/GatewayTarloSerialV1ToI.h"
#include "protocol/TarloSerialV1/ProtocolStack_TarloSerialV1.h"
#include "protocol/TarloSerialV2/GatewayTarloSerialV2ToI.h"
#include "protocol/TarloSerialV2/ProtocolStack_TarloSerialV2.h"

// Binds the concrete stack classes to constant trait rows, so they differ by data and small
// creator functions rather than by overridden logic. A name passed to CreateProtocolStack selects
// a class, whose constructor hands its row to CProtocolStackFamily. The function pointers in that
// row later turn a command id into a command object, and an interface or device name into a
// gateway. Copies of a stack come from Clone, which keeps the concrete type. The rows are const
// and shared by all instances of a class, so nothing specific to one open stack belongs in them.
IMPLEMENT_DYNCREATE(CProtocolStack_CANopen, CProtocolStackBase)
IMPLEMENT_DYNCREATE(CProtocolStack_TarloSerialV1, CProtocolStackBase)
IMPLEMENT_DYNCREATE(CProtocolStack_TarloSerialV2, CProtocolStackBase)
IMPLEMENT_DYNCREATE(CProtocolStack_InfoteamSerial, CProtocolStackBase)

namespace
{
// Every instantiation has the same signature whatever the command class, which lets a trait row
// hold it as a plain function pointer. The command class must derive from CCommandRoot and take
// the id in its constructor.
template <class Command>
std::unique_ptr<CCommandRoot> MakeStackCommand(DWORD commandId)
{
    return std::make_unique<Command>(commandId);
}

// ---- CANopen ----------------------------------------------------------------------------------

// The name of a CAN board's interface begins with its kind and goes on with the board.
bool BeginsWith(const std::string& name, const char* kind)
{
    // A name shorter than the kind is compared with only the characters it has and so does not
    // match: "IXX" against "IXXAT" gives false, while "IXXAT board 1" gives true. An empty name is
    // also false, since position 0 is valid in any string.
    return name.compare(0, std::char_traits<char>::length(kind), kind) == 0;
}

// The comparison is case-sensitive, and none of the four kinds is a prefix of another, so the
// order of the tests does not matter. A new kind that begins with an existing one, such as "NI2",
// would have to be tested before "NI". An interface of no known kind gives null.
std::unique_ptr<CGateway> CANopenInterfaceGateway(const std::string& interfaceName)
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
std::unique_ptr<CGateway> CANopenDeviceGateway(const std::string& deviceName)
{
    // Device names are matched whole, unlike the interface prefixes above, so "ZUNA2 P" cannot
    // stop at the "ZUNA" or "ZUNA2" row. The class names are plain strings that the compiler does
    // not check: renaming a gateway class means changing its row too.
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
        // The lookup yields null when no class of that name is registered at run time, so a known
        // device can still end without a gateway. The derivation check must come before the cast
        // below, because static_cast does not verify the type of the created object.
        const CRuntimeClass* pClass = CRuntimeClass::FromName(row.className);
        if (!pClass || !pClass->IsDerivedFrom(RUNTIME_CLASS(CGateway)))
            return nullptr;
        return std::unique_ptr<CGateway>(static_cast<CGateway*>(pClass->CreateObject()));
    }
    return nullptr;
}

// ---- The serial stacks ------------------------------------------------------------------------

const SClassOfName<CGateway> k_TarloSerialV1Gateways[] = {
    {"RS232", &MakeOfClass<CGateway, CGatewayTarloSerialV1ToRS232>},
};

// These names repeat the interface list in the stack's trait row, and the two have to be kept in
// step: an interface listed there without a row here would find no gateway.
const SClassOfName<CGateway> k_TarloSerialV2Gateways[] = {
    {"RS232", &MakeOfClass<CGateway, CGatewayTarloSerialV2ToRS232>},
    {"USB", &MakeOfClass<CGateway, CGatewayTarloSerialV2ToUSB>},
    {"HID", &MakeOfClass<CGateway, CGatewayTarloSerialV2ToHID>},
};

const SClassOfName<CGateway> k_InfoteamSerialGateways[] = {
    {"RS232", &MakeOfClass<CGateway, CGatewayInfoteamSerialToRS232>},
};

// The gateway of the row that has exactly the interface's name.
template <const auto& gateways>
std::unique_ptr<CGateway> GatewayOfInterface(const std::string& interfaceName)
{
    // The table is a template argument, so each instantiation is a stateless function of its own
    // that fits the same trait member as CANopenInterfaceGateway.
    return NewOfExactName(gateways, interfaceName);
}

// ---- The table ----------------------------------------------------------------------------------

const SProtocolStackTraits k_CANopenStack = {
    "CANopen",
    k_Producer_ProtocolStack_CANopen,
    {1, 2, 3, 4, 5, 6, 16, 32, 33, 48, 49},
    {3, 4, 1, 2, 5, 6, 16, 32, 33, 48, 49},
    MakeStackCommand<CCommand_PS_CANopen>,
    {"IXXAT", "Vector", "NI", "Kvaser"},
    {},
    false,
    false,
    false,
    CANopenInterfaceGateway,
    CANopenDeviceGateway,
    {"ZUNA", "ZUNA2", "ZUNA P", "ZUNA2 P"},
};

// Values are matched to members by position, so the empty braces and the nullptr hold places and
// cannot be dropped. The nullptr stands where the CANopen row has CANopenDeviceGateway: this stack
// has no creator for gateways through a device. The CANopen row also stops one value earlier and
// leaves its last member to the default.
const SProtocolStackTraits k_TarloSerialV1Stack = {
    "TARLO_RS232",
    k_Producer_ProtocolStack_TarloSerialV1,
    {0x10001, 0x10002, 0x10003},
    {},
    MakeStackCommand<CCommand_PS_TarloSerialV1>,
    {"RS232"},
    {9600, 14400, 19200, 38400, 57600, 115200},
    true,
    false,
    true,
    GatewayOfInterface<k_TarloSerialV1Gateways>,
    nullptr,
    {},
    500,
};

const SProtocolStackTraits k_TarloSerialV2Stack = {
    "TARLO SERIAL V2",
    k_Producer_ProtocolStack_TarloSerialV2,
    {0x30001, 0x30002},
    {},
    MakeStackCommand<CCommand_PS_TarloSerialV2>,
    {"USB", "HID", "RS232"},
    {},
    false,
    true,
    false,
    GatewayOfInterface<k_TarloSerialV2Gateways>,
    nullptr,
    {},
    500,
};

const SProtocolStackTraits k_InfoteamSerialStack = {
    "INFOTEAM SERIAL",
    k_Producer_ProtocolStack_InfoteamSerial,
    {0x20001, 0x20002, 0x20003, 0x20004, 0x20005},
    {},
    MakeStackCommand<CCommand_PS_InfoteamSerial>,
    {"RS232"},
    {115200},
    true,
    false,
    true,
    GatewayOfInterface<k_InfoteamSerialGateways>,
    nullptr,
    {},
    5000,
};
} // namespace

CProtocolStack_CANopen::CProtocolStack_CANopen() : CProtocolStackFamily(k_CANopenStack) {}

CProtocolStack_TarloSerialV1::CProtocolStack_TarloSerialV1()
    : CProtocolStackFamily(k_TarloSerialV1Stack)
{
}

CProtocolStack_TarloSerialV2::CProtocolStack_TarloSerialV2()
    : CProtocolStackFamily(k_TarloSerialV2Stack)
{
}

CProtocolStack_InfoteamSerial::CProtocolStack_InfoteamSerial()
    : CProtocolStackFamily(k_InfoteamSerialStack)
{
}

CProtocolStackBase* CProtocolStack_CANopen::Clone() const
{
    // The copy is made with the concrete type, which is why each class has its own override: an
    // inherited Clone would produce an object of the wrong class. The caller owns the returned
    // object.
    return new CProtocolStack_CANopen(*this);
}

CProtocolStackBase* CProtocolStack_TarloSerialV1::Clone() const
{
    return new CProtocolStack_TarloSerialV1(*this);
}

CProtocolStackBase* CProtocolStack_TarloSerialV2::Clone() const
{
    return new CProtocolStack_TarloSerialV2(*this);
}

CProtocolStackBase* CProtocolStack_InfoteamSerial::Clone() const
{
    return new CProtocolStack_InfoteamSerial(*this);
}

// ---- Creation by name -----------------------------------------------------------------------

std::unique_ptr<CProtocolStackBase> CreateProtocolStack(const std::string& name)
{
    // Each name must equal the first string of the trait row its class uses; otherwise a stack
    // would be created under one name and carry another.
    static const SClassOfName<CProtocolStackBase> k_Stacks[] = {
        {"CANopen", &MakeOfClass<CProtocolStackBase, CProtocolStack_CANopen>},
        {"TARLO_RS232", &MakeOfClass<CProtocolStackBase, CProtocolStack_TarloSerialV1>},
        {"TARLO SERIAL V2", &MakeOfClass<CProtocolStackBase, CProtocolStack_TarloSerialV2>},
        {"INFOTEAM SERIAL", &MakeOfClass<CProtocolStackBase, CProtocolStack_InfoteamSerial>},
    };
    return NewOfExactName(k_Stacks, name);
}
