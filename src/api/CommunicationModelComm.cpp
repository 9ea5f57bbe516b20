#include "api/CommunicationModelComm.h"

#include <functional>

#include "core/ErrorInfo.h"
#include "dialogs/ProtocolStackDialogManager.h"
#include "platform/ProcessHook.h"
#include "protocol/ProtocolStackManager.h"

namespace
{
using Registration = std::function<BOOL(CProtocolStackManager&, CErrorInfo*)>;

// In this order. The last one, the gateway through a controller reached over CANopen, counts
// on its own; any other one that holds is enough as well.
const Registration kStackRegistrations[] = {
    [](CProtocolStackManager& m, CErrorInfo* e) {
        return m.InitProtocolStack("TARLO SERIAL V2", "USB", "VID_0403&PID_7A30", e);
    },
    [](CProtocolStackManager& m, CErrorInfo* e) { return m.InitProtocolStack("TARLO SERIAL V2", "RS232", e); },
    [](CProtocolStackManager& m, CErrorInfo* e) { return m.InitProtocolStack("CANopen", "IXXAT", e); },
    [](CProtocolStackManager& m, CErrorInfo* e) { return m.InitProtocolStack("CANopen", "NI", e); },
    [](CProtocolStackManager& m, CErrorInfo* e) { return m.InitProtocolStack("CANopen", "Vector", e); },
    [](CProtocolStackManager& m, CErrorInfo* e) { return m.InitProtocolStack("CANopen", "Kvaser", e); },
    [](CProtocolStackManager& m, CErrorInfo* e) {
        return m.InitGatewayProtocolStack("CANopen", "ZUNA2 P", "TARLO SERIAL V2", e);
    },
    [](CProtocolStackManager& m, CErrorInfo* e) {
        return m.InitGatewayProtocolStack("CANopen", "ZUNA2 P", "CANopen", e);
    },
};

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
    for (const Registration& registration : kStackRegistrations)
        anyRegistered = registration(*m_pManager, &error) || anyRegistered;
    if (!anyRegistered)
        return FALSE;
    m_pDialogManager = std::make_unique<CProtocolStackDialogManager>();
    return TRUE;
}
