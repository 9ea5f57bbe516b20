// A host that opens one communication of the kind named and returns from main with it open: the
// library's unload then runs among the process's exit handlers, after the simulated driver
// libraries (loaded by name through ZUNAPCMD_DRIVER_PATH) were mapped. It prints "open" once the
// communication is open and exits with 0, 3 when the open failed and 2 for an unknown kind.
//
//   zuna_exit_host serial|usb|ixxat|ixxat-v2|vector|ni-xnet|ni-can|kvaser|gateway|drive
//
// "serial" opens "COM1", which the calling test maps to a simulated device in the registry
// folder it names in ZUNAPCMD_REGISTRY_DIR (as it describes the VCI V2 board of "ixxat-v2");
// every other kind sets up the simulated devices of its own process. "gateway" opens a gateway
// and a drive over a communication on the IXXAT adapter; "drive" opens a ZUNA2 there and reads
// its position, which leaves the calling thread with the exports' per-thread commands.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ZunaPCmd.h"
#include "sim/core/World.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/EchoResponder.h"
#include "sim/drivers/UsbDevices.h"

namespace
{
struct SKind
{
    const char* name;
    const char* protocolStack;
    const char* interfaceName; // null: the first one the selection offers
    const char* port;          // null: the first one the selection offers
    void (*setUp)();
};

zunasim::CanOpenNetwork& Net()
{
    return zunasim::CanOpenNetwork::Instance();
}

void AddCanAdapter(const char* description, const char* kind)
{
    Net().AddAdapter(description, 1, kind);
}

const SKind kKinds[] = {
    {"serial", "TARLO SERIAL V2", "RS232", "COM1", [] {}},
    {"usb", "TARLO SERIAL V2", "USB", nullptr,
     [] {
         auto link = zsim::World::Get().AddByteLink("usb-a", "ftdi", std::make_shared<zsim::EchoResponder>(),
                                                    "FT000001");
         zsim::UsbDevices::Get().AddFtdi(link, 0x1011);
     }},
    {"ixxat", "CANopen", nullptr, nullptr, [] { AddCanAdapter("USB-to-CAN compact", ""); }},
    {"ixxat-v2", "CANopen", nullptr, nullptr,
     [] {
         AddCanAdapter("USB-to-CAN II", "ixxatv2");
         Net().SetAttribute(0, -1, "boardType", std::to_string(0x21));
     }},
    {"vector", "CANopen", nullptr, nullptr, [] { AddCanAdapter("VN1610", "vector"); }},
    {"ni-xnet", "CANopen", nullptr, nullptr, [] { AddCanAdapter("NI PCI-8512", "nixnet"); }},
    {"ni-can", "CANopen", nullptr, nullptr, [] { AddCanAdapter("PCI-CAN/2", "nican"); }},
    {"kvaser", "CANopen", nullptr, nullptr,
     [] {
         AddCanAdapter("Kvaser Leaf Pro HS v2", "kvaser");
         Net().SetAttribute(0, -1, "serial", "11");
     }},
    {"gateway", "CANopen", nullptr, nullptr, [] { AddCanAdapter("USB-to-CAN compact", ""); }},
    {"drive", "CANopen", nullptr, nullptr,
     [] {
         AddCanAdapter("USB-to-CAN compact", "");
         Net().AddNode(0, 0, zunasim::NodeFamily::Zuna2, 1);
     }},
};

std::string FirstInterface(const char* protocolStack)
{
    char name[128] = {};
    BOOL end = FALSE;
    DWORD code = 0;
    return VCM_GetInterfaceNameSelection(protocolStack, TRUE, name, sizeof name, &end, &code) ? name : "";
}

std::string FirstPort(const char* protocolStack, const std::string& interfaceName)
{
    char name[128] = {};
    BOOL end = FALSE;
    DWORD code = 0;
    return VCM_GetPortNameSelection(protocolStack, interfaceName.c_str(), TRUE, name, sizeof name, &end, &code)
               ? name
               : "";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const SKind* pKind = nullptr;
    for (const SKind& kind : kKinds)
        if (std::strcmp(kind.name, argv[1]) == 0)
            pKind = &kind;
    if (!pKind)
        return 2;
    Net().Reset();
    pKind->setUp();
    const std::string interfaceName =
        pKind->interfaceName ? pKind->interfaceName : FirstInterface(pKind->protocolStack);
    const std::string port = pKind->port ? pKind->port : FirstPort(pKind->protocolStack, interfaceName);
    DWORD code = 0;
    const HANDLE hCommunication =
        VCM_OpenCommunication(pKind->protocolStack, interfaceName.c_str(), port.c_str(), &code);
    if (!hCommunication)
    {
        std::fprintf(stderr, "%s on \"%s\" \"%s\": 0x%08X\n", pKind->protocolStack, interfaceName.c_str(),
                     port.c_str(), static_cast<unsigned>(code));
        return 3;
    }
    if (std::strcmp(pKind->name, "gateway") == 0 && (!VCM_OpenGateway("CANopen", "ZUNA2 P", hCommunication, &code) ||
                                                     !VCM_OpenDrive("ZUNA2", hCommunication, &code)))
    {
        std::fprintf(stderr, "gateway or drive: 0x%08X\n", static_cast<unsigned>(code));
        return 3;
    }
    if (std::strcmp(pKind->name, "drive") == 0)
    {
        int32_t position = 0;
        const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hCommunication, &code);
        if (!hDrive || !VCM_GetPositionIs(hDrive, &position, &code))
        {
            std::fprintf(stderr, "drive: 0x%08X\n", static_cast<unsigned>(code));
            return 3;
        }
    }
    std::printf("open\n");
    // Seen by the caller even when the exit that follows fails.
    std::fflush(stdout);
    return 0;
}
