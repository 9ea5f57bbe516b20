#include "api/CommunicationModelComm.h"

#include "core/ErrorInfo.h"
#include "dialogs/ProtocolStackDialogManager.h"
#include "interface/InterfaceManager.h"
#include "platform/ProcessHook.h"
#include "protocol/ProtocolStackManager.h"

namespace
{
// One registration: a stack on an interface kind (over "USB" with its device filter), or a
// gateway stack through a device over a lower stack.
struct SStackRegistration
{
    const char* stack;
    const char* interfaceOrDevice;
    const char* deviceFilter = nullptr;
    const char* lowerStack = nullptr;
};

// In this order. The last one, the gateway through a controller reached over CANopen, counts
// on its own; any other one that holds is enough as well.
const SStackRegistration kStackRegistrations[] = {
    {"TARLO SERIAL V2", "USB", "VID_0403&PID_7A30"},
    {"TARLO SERIAL V2", "RS232"},
    {"CANopen", "IXXAT"},
    {"CANopen", "NI"},
    {"CANopen", "Vector"},
    {"CANopen", "Kvaser"},
    {"CANopen", "ZUNA2 P", nullptr, "TARLO SERIAL V2"},
    {"CANopen", "ZUNA2 P", nullptr, "CANopen"},
};

BOOL Register(CProtocolStackManager& manager, const SStackRegistration& r, CErrorInfo* pError)
{
    if (r.lowerStack)
        return manager.InitGatewayProtocolStack(r.stack, r.interfaceOrDevice, r.lowerStack, pError);
    if (r.deviceFilter)
        return manager.InitProtocolStack(r.stack, r.interfaceOrDevice, r.deviceFilter, pError);
    return manager.InitProtocolStack(r.stack, r.interfaceOrDevice, pError);
}

TProcessHook<CommunicationModelEndHook>& EndHook()
{
    static TProcessHook<CommunicationModelEndHook> hook;
    return hook;
}
} // namespace

void SetCommunicationModelEndHook(CommunicationModelEndHook hook)
{
    EndHook().Replace(std::move(hook));
}

// The hook is made before the first model, and so before the exit handler that ends the last one:
// it goes after that handler at process exit.
CCommunicationModelComm::CCommunicationModelComm()
{
    EndHook();
}

CCommunicationModelComm::~CCommunicationModelComm()
{
    if (const auto hook = EndHook().Current())
        (*hook)();
}

BOOL CCommunicationModelComm::Init()
{
    CErrorInfo error;
    m_pManager = std::make_unique<CProtocolStackManager>();
    BOOL anyRegistered = FALSE;
    for (const SStackRegistration& registration : kStackRegistrations)
        anyRegistered = Register(*m_pManager, registration, &error) || anyRegistered;
    if (!anyRegistered)
        return FALSE;
    m_pDialogManager = std::make_unique<CProtocolStackDialogManager>();
    return TRUE;
}

BOOL CCommunicationModelComm::CheckOpenNames(const std::string& protocolStackName,
                                             const std::string& interfaceName,
                                             const std::string& portName, CErrorInfo* pErrorInfo)
{
    // The open names the stack by a registration on an interface kind; the first kind that can
    // bear the interface name decides (no two kinds share a name).
    for (const SStackRegistration& registration : kStackRegistrations)
    {
        if (registration.lowerStack || protocolStackName != registration.stack ||
            !CInterfaceManager::IsNameOfKind(registration.interfaceOrDevice, interfaceName))
            continue;
        return CInterfaceManager::CheckInterfacePort(registration.interfaceOrDevice,
                                                     registration.deviceFilter ? registration.deviceFilter : "",
                                                     interfaceName, portName, pErrorInfo);
    }
    // As the open finds no interface manager of the stack that has the interface.
    if (pErrorInfo)
        pErrorInfo->SetError(k_Error_BadInterfaceName, nullptr);
    return FALSE;
}
