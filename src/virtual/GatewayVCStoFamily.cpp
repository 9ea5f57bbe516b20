/*
 * Holds what the middle classes of the families share: handing layer parameters down to the device
 * commands and running the CAN, NMT and LSS services. InitSubCommands runs under the gateway's
 * lock before the handler and passes the lowered parameter stack to the kept commands. The bus
 * services then go through RunOnBus, which puts the family's bus field, if it has one, in front of
 * the service's own arguments. Services that receive data copy it out of the kept command
 * afterwards.
 */
#include "virtual/GatewayVCStoFamily.h"

#include <array>
#include <span>

#include "core/CommandRoot.h"
#include "core/LayerParameter.h"

CGatewayVCStoFamily::CGatewayVCStoFamily(const SFamilyRow& row, CKeptCommands::Commands commands)
    : CDeviceObjectAccess(*this, row.access), m_kept(std::move(commands)), m_bus(row.bus)
{
}

CGatewayVCStoFamily::~CGatewayVCStoFamily() = default;

BOOL CGatewayVCStoFamily::InitSubCommands(CCommandRoot* pCommand)
{
    // No commands beyond the kept ones; a family with more of its own passes them to
    // HandLayerParametersDownWith.
    return HandLayerParametersDownWith(pCommand, {});
}

BOOL CGatewayVCStoFamily::HandLayerParametersDownWith(
    CCommandRoot* pCommand, std::initializer_list<CCommandRoot*> familyCommands)
{
    CLayerParameterStack stack;
    // On failure the family and kept commands are left with the parameters they had.
    if (!LowerLayerParameters(pCommand, &stack))
        return FALSE;
    // The family's commands get the stack on every call; the shortcut for empty stacks in
    // HandToKept covers the kept commands alone.
    for (CCommandRoot* pFamilyCommand : familyCommands)
        if (pFamilyCommand)
            pFamilyCommand->SetLayerParameterStack(&stack);
    HandToKept(stack);
    return TRUE;
}

void CGatewayVCStoFamily::HandToKept(const CLayerParameterStack& stack)
{
    // Most commands hand down nothing, and the kept commands then already carry nothing: each
    // of them would be touched for no change, on every command.
    if (stack.IsEmpty() && m_keptCarryNone)
        return;
    for (CCommandRoot* pKept : m_kept.All())
        if (pKept)
            pKept->SetLayerParameterStack(&stack);
    // After a command that handed something down the flag is false, so the next empty stack is
    // still passed on and clears the old parameters. Later empty stacks are then skipped.
    m_keptCarryNone = stack.IsEmpty() != FALSE;
}

// ---- The bus services -----------------------------------------------------------------------

BOOL CGatewayVCStoFamily::RunOnBus(CKeptCommands::Role role, const SDeviceCall& call,
                                   const SObjectAddress& bus,
                                   std::initializer_list<KeptCommand::SArgument> arguments,
                                   CErrorInfo* pErrorInfo) const
{
    // A bus field and at most three parameters of the service.
    std::array<KeptCommand::SArgument, 4> all{};
    // Counts the entries in use; only these are passed on, so a family without a bus field sends
    // no empty parameter in its place.
    size_t count = 0;
    if (m_bus.kind == SBusField::k_PortNumber)
        all[count++] = {0, &bus.portNumber, 1};
    else if (m_bus.kind == SBusField::k_NetworkId)
        all[count++] = {0, &bus.networkId, 2};
    // The callers number their arguments from 0, and first moves them behind the bus field. With a
    // port number the COB-ID of SendCANFrame becomes parameter 1 and its data parameter 3; without
    // a bus field they are 0 and 2.
    const int first = static_cast<int>(count);
    for (const KeptCommand::SArgument& argument : arguments)
    {
        // A fifth entry would not fit into the array, so the service is refused before it runs.
        if (count == all.size())
            return FALSE;
        all[count++] = {first + argument.index, argument.pData, argument.size};
    }
    return KeptCommand::Run(m_kept.On(role, call),
                            std::span<const KeptCommand::SArgument>(all.data(), count),
                            pErrorInfo);
}

void CGatewayVCStoFamily::CopyFrame(CKeptCommands::Role role, const SDeviceCall& call,
                                    void* pData, DWORD length) const
{
    // The received bytes are return parameter 1 of the kept command. The role must be looked up
    // with the same call as the run; when the command is not ready, the caller's buffer is left
    // alone.
    if (KeptCommand::Ready(m_kept.On(role, call)))
        m_kept.CopyReturned(role, 1, pData, length);
}

BOOL CGatewayVCStoFamily::SendCANFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                       WORD cobId, WORD length, const void* pData,
                                       CErrorInfo* pErrorInfo)
{
    // Without data the third argument is passed with size 0, so a null pointer never goes with a
    // length. The length field still carries the caller's value.
    return RunOnBus(CKeptCommands::k_SendCANFrame, call, bus,
                    {{0, &cobId, 2}, {1, &length, 2}, {2, pData, pData ? length : 0u}},
                    pErrorInfo);
}

BOOL CGatewayVCStoFamily::RequestCANFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                          WORD cobId, WORD length, void* pData,
                                          CErrorInfo* pErrorInfo)
{
    const BOOL result = RunOnBus(CKeptCommands::k_RequestCANFrame, call, bus,
                                 {{0, &cobId, 2}, {1, &length, 2}}, pErrorInfo);
    // The copy is made whatever the run returned; the result was kept beforehand, so the copy
    // cannot change it.
    CopyFrame(CKeptCommands::k_RequestCANFrame, call, pData, length);
    return result;
}

BOOL CGatewayVCStoFamily::ReadCANFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                       WORD cobId, WORD length, void* pData, DWORD timeout,
                                       CErrorInfo* pErrorInfo)
{
    // The time-out here is a 4-byte parameter, whereas ReadLSSFrame passes 2 bytes.
    const BOOL result = RunOnBus(CKeptCommands::k_ReadCANFrame, call, bus,
                                 {{0, &cobId, 2}, {1, &length, 2}, {2, &timeout, 4}}, pErrorInfo);
    CopyFrame(CKeptCommands::k_ReadCANFrame, call, pData, length);
    return result;
}

BOOL CGatewayVCStoFamily::SendNMTService(const SDeviceCall& call, const SObjectAddress& bus,
                                         WORD nodeIdentifier, WORD commandSpecifier,
                                         CErrorInfo* pErrorInfo)
{
    // One-byte fields carry the low byte of each.
    const BYTE nodeByte = static_cast<BYTE>(nodeIdentifier);
    const BYTE specifierByte = static_cast<BYTE>(commandSpecifier);
    // The width comes from the family's row. With width 1 a node identifier of 0x0105 is sent as
    // 0x05; with width 2 it goes out whole.
    const bool bytes = m_bus.nmtFieldWidth == 1;
    const void* pNode = bytes ? static_cast<const void*>(&nodeByte) : &nodeIdentifier;
    const void* pSpecifier = bytes ? static_cast<const void*>(&specifierByte) : &commandSpecifier;
    // The arguments hold pointers to the parameters and local bytes above, which live until
    // RunOnBus has returned.
    return RunOnBus(CKeptCommands::k_SendNMTService, call, bus,
                    {{0, pNode, m_bus.nmtFieldWidth}, {1, pSpecifier, m_bus.nmtFieldWidth}},
                    pErrorInfo);
}

BOOL CGatewayVCStoFamily::SendLSSFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                       const void* pData, DWORD length, CErrorInfo* pErrorInfo)
{
    // As in SendCANFrame, null data is passed with size 0.
    return RunOnBus(CKeptCommands::k_SendLSSFrame, call, bus, {{0, pData, pData ? length : 0}},
                    pErrorInfo);
}

BOOL CGatewayVCStoFamily::ReadLSSFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                       WORD timeout, void* pData, DWORD length,
                                       CErrorInfo* pErrorInfo)
{
    const BOOL result =
        RunOnBus(CKeptCommands::k_ReadLSSFrame, call, bus, {{0, &timeout, 2}}, pErrorInfo);
    // length only bounds the copy into the caller's buffer; the service itself is given just the
    // time-out.
    CopyFrame(CKeptCommands::k_ReadLSSFrame, call, pData, length);
    return result;
}
