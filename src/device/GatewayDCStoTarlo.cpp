/*
 * Carries one device exchange over a TARLO stack by filling a long-lived protocol command with the
 * op-code, request block and keep-lock flag, executing it and taking back the reply and error
 * record. A second command frees the lock that the layer below kept. InitSubCommands hands both
 * their layer parameters. Because the exchange command is reused, its status is reset and its
 * request fields are rewritten before it is executed again.
 */
#include "device/GatewayDCStoTarlo.h"

#include "commands/Command_PS.h"
#include "core/LayerManagerBase.h"
#include "protocol/TarloCommandParameters.h"

CGatewayDCStoTarlo::CGatewayDCStoTarlo(std::unique_ptr<CCommand_PS> pExchangeCommand,
                                       std::unique_ptr<CCommand_PS> pReleaseCommand,
                                       bool presetsReply)
    : m_pExchangeCommand(std::move(pExchangeCommand)),
      m_pReleaseCommand(std::move(pReleaseCommand)),
      m_presetsReply(presetsReply)
{
    // Dereferenced without a check, so a derived class must pass a non-null release command.
    m_pReleaseCommand->SetJournalEnabled(FALSE);
}

CGatewayDCStoTarlo::~CGatewayDCStoTarlo() = default;

BOOL CGatewayDCStoTarlo::InitSubCommands(CCommandRoot* pCommand)
{
    return HandLayerParametersDown(pCommand, {m_pExchangeCommand.get(), m_pReleaseCommand.get()});
}

// Leaves the keep-lock field alone, so the caller has to set it separately. An empty request goes
// in as null with length 0.
void CGatewayDCStoTarlo::SetRequest(CCommandRoot* pCommand, BYTE opCode,
                                    const std::vector<BYTE>& request)
{
    const BYTE zero8 = 0;
    const WORD zero16 = 0;
    pCommand->SetParameterData(TarloParameter::k_OpCode, &opCode, sizeof(opCode));
    pCommand->SetParameterData(TarloParameter::k_Length, &zero8, sizeof(zero8));
    pCommand->SetParameterData(TarloParameter::k_Data, request.empty() ? nullptr : request.data(),
                               static_cast<DWORD>(request.size()));
    pCommand->SetParameterData(TarloParameter::k_Crc, &zero16, sizeof(zero16));
}

BOOL CGatewayDCStoTarlo::ExecuteProtocolCommand(CLayerManagerBase* pLowerManager,
                                                HANDLE hLowerHandle, HANDLE hTransaction,
                                                BYTE opCode, const std::vector<BYTE>& request,
                                                BOOL keepLock, std::vector<BYTE>* pReply,
                                                CErrorInfo* pErrorInfo)
{
    CCommand_PS* pCommand = m_pExchangeCommand.get();
    if (!pCommand || !pLowerManager || !pReply)
        return FALSE;
    // Taken before the exchange because pReply is both input and output: an 8-byte block from the
    // caller limits the reply to 8 bytes, while an empty one gives 0, which means no limit.
    const size_t expected = pReply->size();
    if (m_presetsReply)
        pCommand->SetReturnParameterData(TarloParameter::k_Data,
                                         expected ? pReply->data() : nullptr,
                                         static_cast<DWORD>(expected));
    pCommand->ResetStatus();
    SetRequest(pCommand, opCode, request);
    const BYTE keep = keepLock ? 1 : 0;
    pCommand->SetParameterData(TarloParameter::k_KeepLock, &keep, sizeof(keep));

    // The reply holds what arrived, and never more than a block the caller sized.
    return ExecuteForReply(pCommand, pLowerManager, hLowerHandle, hTransaction,
                           TarloParameter::k_Data, expected, pReply, pErrorInfo);
}

BOOL CGatewayDCStoTarlo::ReleaseProtocolLock(CLayerManagerBase* pLowerManager,
                                             HANDLE hLowerHandle, HANDLE hTransaction)
{
    return ExecuteRelease(m_pReleaseCommand.get(), pLowerManager, hLowerHandle, hTransaction);
}
