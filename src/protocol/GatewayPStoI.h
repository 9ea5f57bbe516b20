#pragma once
// The base of every gateway that carries protocol stack commands (layer 2) over the interface
// layer (layer 1). A leaf frames each command into interface write and read commands that it
// owns and executes through the interface manager on the interface handle the stack gives it.
//
// A leaf's Clone constructs a new object of its own class and copy-assigns the prototype into
// it (the layer ids and the named parameter values); its lower commands and frames stay its own.

#include <utility>

#include "core/Gateway.h"

class CGatewayPStoI : public CGateway
{
    DECLARE_DYNCREATE(CGatewayPStoI)

public:
    CGatewayPStoI();
    ~CGatewayPStoI() override;
    CGatewayPStoI& operator=(const CGatewayPStoI& other);

    // FALSE for every command: only the leaves execute.
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;

protected:
    // A new object of the leaf's class with the prototype copy-assigned into it.
    template <class Leaf>
    static CGateway* CloneOf(const Leaf& prototype)
    {
        auto* pClone = new Leaf;
        *pClone = prototype;
        return pClone;
    }
    // Registers the leaf's producer (of this layer) with a fresh error handling.
    BOOL InitProducer(const char* producerName);
    // Gives both interface commands the caller's layer parameters without the layer-2 set on
    // top; FALSE for a null command or one whose parameters cannot be read.
    static BOOL PassLayerParameters(CCommandRoot* pCommand, CCommandRoot* pWriteCommand,
                                    CCommandRoot* pReadCommand);
};

// A leaf of a stack's gateway: Leaf, the class that derives from it, is the stack's gateway under
// a producer name of its own. Its copy takes the stack's part only (see CloneOf).
template <class Leaf, class Stack>
class TGatewayLeaf : public Stack
{
public:
    CGateway* Clone() override
    {
        auto* pClone = new Leaf;
        static_cast<Stack&>(*pClone) = *this;
        return pClone;
    }
    BOOL InitErrorHandling() override { return this->InitProducer(m_producerName); }

protected:
    template <class... StackArguments>
    explicit TGatewayLeaf(const char* producerName, StackArguments&&... stackArguments)
        : Stack(std::forward<StackArguments>(stackArguments)...), m_producerName(producerName)
    {
        TGatewayLeaf::InitErrorHandling();
    }

private:
    const char* m_producerName;
};
