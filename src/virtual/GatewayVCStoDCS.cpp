/*
 * Gives the translation gateways their common ground: the two layer ids, the node id lookup, the
 * registration of the error producer and the command id that Dispatch looks up. On its own it runs
 * no command and makes no clone; TPairGateway overrides both.
 */
#include "virtual/GatewayVCStoDCS.h"

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandCalls.h"

IMPLEMENT_DYNCREATE(CGatewayVCStoDCS, CGateway)

CGatewayVCStoDCS::CGatewayVCStoDCS()
{
    SetLayerIds(VIRTUAL_COMMAND_SET_LAYER, DEVICE_COMMAND_SET_LAYER);
}

CGatewayVCStoDCS::~CGatewayVCStoDCS() = default;

CGatewayVCStoDCS& CGatewayVCStoDCS::operator=(const CGatewayVCStoDCS& other)
{
    // A clone's kept commands and error producer come from its own constructor, so the base part
    // is all there is to copy.
    CGateway::operator=(other);
    return *this;
}

CGateway* CGatewayVCStoDCS::Clone()
{
    return nullptr;
}

BOOL CGatewayVCStoDCS::ProcessCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}

BOOL CGatewayVCStoDCS::GetNodeId(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                 HANDLE hLowerHandle, BYTE* pNodeId, CErrorInfo* pErrorInfo)
{
    return GetDeviceLayerByteParameter(pCommand, pLowerManager, hLowerHandle, "NodeId", pNodeId,
                                       pErrorInfo);
}

BOOL CGatewayVCStoDCS::RegisterProducer(const char* producerName)
{
    CErrorProducer producer;
    producer.Init(VIRTUAL_COMMAND_SET_LAYER, producerName);
    CErrorHandling* pHandling = GetErrorHandling();
    // Without an error handling there is nowhere to register, and the caller gets FALSE.
    return pHandling ? pHandling->SetErrorProducer(&producer) : FALSE;
}

DWORD CGatewayVCStoDCS::CommandIdOf(const CCommandRoot* pCommand)
{
    return pCommand ? pCommand->GetCommandId() : 0;
}
