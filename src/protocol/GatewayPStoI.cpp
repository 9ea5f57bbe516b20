/*
 * Holds what the gateways from the stack to the interface layer share: the fixed pair of layers,
 * the set-up of an error producer and the hand-down of layer parameters.
 */
#include "protocol/GatewayPStoI.h"

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"

IMPLEMENT_DYNCREATE(CGatewayPStoI, CGateway)

CGatewayPStoI::CGatewayPStoI()
{
    SetLayerIds(PROTOCOL_STACK_LAYER, INTERFACE_LAYER);
}

CGatewayPStoI::~CGatewayPStoI() = default;

CGatewayPStoI& CGatewayPStoI::operator=(const CGatewayPStoI& other)
{
    if (&other != this)
        CGateway::operator=(other);
    return *this;
}

BOOL CGatewayPStoI::ProcessCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}

BOOL CGatewayPStoI::InitProducer(const char* producerName)
{
    // The qualified call is needed: a leaf's InitErrorHandling override calls this method, so a
    // virtual call would recurse without end.
    if (!CGateway::InitErrorHandling() || !GetErrorHandling())
        return FALSE;
    CErrorProducer producer;
    producer.Init(PROTOCOL_STACK_LAYER, producerName);
    return GetErrorHandling()->SetErrorProducer(&producer);
}

BOOL CGatewayPStoI::PassLayerParameters(CCommandRoot* pCommand, CCommandRoot* pWriteCommand,
                                        CCommandRoot* pReadCommand)
{
    if (!pCommand)
        return FALSE;
    CLayerParameterStack stack;
    if (!pCommand->GetLayerParameterStack(&stack))
        return FALSE;
    // The pop works on the local stack and comes before both hand-downs, so the two commands get
    // the same reduced set. Either command may be null and is then skipped.
    stack.PopLayerParameterSet(PROTOCOL_STACK_LAYER);
    if (pWriteCommand)
        pWriteCommand->SetLayerParameterStack(&stack);
    if (pReadCommand)
        pReadCommand->SetLayerParameterStack(&stack);
    return TRUE;
}
