#pragma once
// The base of the translation gateways, which turn a command of a virtual device (layer 4) into
// device commands (layer 3) run through the device command set manager. Between this base and
// each pair gateway stands the middle class of a device family, which keeps the family's device
// commands and does its object access (the folders zuna2/, zuna/, orim2/, orim/).
//
// A pair gateway's ProcessCommand is a lookup of the command id in its tables of handlers, one
// table per group of commands, each defined in the source of its commands: adding a command is
// adding a row.

#include <span>

#include "core/CoreTypes.h"
#include "core/Gateway.h"

class CCommandRoot;
class CLayerManagerBase;

// One handler of a pair gateway: the command id it serves and the function that carries it out
// with the arguments of ProcessCommand. A handler may serve several ids (one row each).
template <class TGateway>
struct SCommandHandler
{
    DWORD commandId;
    BOOL (*run)(TGateway& gateway, CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                HANDLE hLowerHandle, HANDLE hTransaction);
};

template <class TGateway>
using CommandHandlers = std::span<const SCommandHandler<TGateway>>;

// A group's table, reached through a function so that the tables of several sources can be
// listed without depending on their order of initialisation.
template <class TGateway>
using CommandHandlerGroup = CommandHandlers<TGateway> (*)();

class CGatewayVCStoDCS : public CGateway
{
    DECLARE_DYNCREATE(CGatewayVCStoDCS)

public:
    CGatewayVCStoDCS();
    ~CGatewayVCStoDCS() override;
    // The CGateway part only: layer ids and named parameters.
    CGatewayVCStoDCS& operator=(const CGatewayVCStoDCS& other);

    // A bare translation gateway runs nothing.
    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;

    // The node id of the drives' objects: the layer-3 "NodeId" of the command (0x1000000C in the
    // error info when it has none), else that of the device handle, whose success leaves the
    // error info as the first lookup left it.
    BOOL GetNodeId(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                   BYTE* pNodeId, CErrorInfo* pErrorInfo);

protected:
    // Hands the producer (layer 4, name) to the gateway's error handling; FALSE without one.
    BOOL RegisterProducer(const char* producerName);

    // The course of a pair gateway's ProcessCommand: the layers checked, the gateway locked
    // within the command's time-out (InitSubCommands then runs), the handler of the command id
    // run, the lock released once. Neither status nor error of the command is touched here: a
    // refusal or an id without handler leaves the command as it was.
    template <class TGateway>
    static BOOL Dispatch(TGateway& gateway, std::span<const CommandHandlerGroup<TGateway>> groups,
                         CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                         HANDLE hLowerHandle, HANDLE hTransaction);

    // A pair gateway's Clone: a new gateway of its class (whose constructor builds its own
    // device commands and producer), then the copy of layer ids and named parameters.
    template <class TGateway>
    static CGateway* CloneOf(const TGateway& gateway)
    {
        auto* pClone = new TGateway();
        static_cast<CGatewayVCStoDCS&>(*pClone) = gateway;
        return pClone;
    }

private:
    // The id of the command, for the lookup; 0 without command.
    static DWORD CommandIdOf(const CCommandRoot* pCommand);
};

template <class TGateway>
BOOL CGatewayVCStoDCS::Dispatch(TGateway& gateway,
                                std::span<const CommandHandlerGroup<TGateway>> groups,
                                CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                HANDLE hLowerHandle, HANDLE hTransaction)
{
    if (!gateway.CheckLayers(pCommand, pLowerManager) || !gateway.LockForCommand(pCommand))
        return FALSE;
    // Released once whatever the handler does, also when it throws.
    struct SUnlock
    {
        CGateway& gateway;
        ~SUnlock() { gateway.Unlock(); }
    } unlock{gateway};
    const DWORD commandId = CommandIdOf(pCommand);
    for (CommandHandlerGroup<TGateway> group : groups)
    {
        for (const SCommandHandler<TGateway>& handler : group())
        {
            if (handler.commandId == commandId)
                return handler.run(gateway, pCommand, pLowerManager, hLowerHandle, hTransaction);
        }
    }
    return FALSE;
}

// The frame of the six pair gateways: a pair class names its middle class, its producer
// (k_ProducerName) and its handler groups (HandlerGroups()); construction, Clone, the producer
// and ProcessCommand are the same for all of them.
template <class TPair, class TMiddle>
class TPairGateway : public TMiddle
{
public:
    TPairGateway() { TPairGateway::InitErrorHandling(); }

    CGateway* Clone() override
    {
        return CGatewayVCStoDCS::CloneOf(static_cast<const TPair&>(*this));
    }
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override
    {
        return CGatewayVCStoDCS::Dispatch(static_cast<TPair&>(*this), TPair::HandlerGroups(),
                                          pCommand, pLowerManager, hLowerHandle, hTransaction);
    }
    BOOL InitErrorHandling() override { return this->RegisterProducer(TPair::k_ProducerName); }
};
