#pragma once
// What the gateways of the serial stacks (INFOTEAM SERIAL, TARLO SERIAL V1 and V2) share: the
// interface write and read a leaf performs, the command entry that reads a stack's table of its
// commands, the abort that frees the gateway lock, the copy that leaves a stack's frames its own,
// and the leaf form that moves the bytes with two interface commands of its own.

#include <cstddef>
#include <memory>
#include <utility>

#include "commands/CommandIds.h"
#include "commands/Command_I.h"
#include "protocol/GatewayPStoI.h"
#include "protocol/SerialInterfaceCommands.h"
#include "protocol/SerialLineDriver.h"

class CErrorInfo;

class CGatewaySerialToI : public CGatewayPStoI
{
    DECLARE_DYNAMIC(CGatewaySerialToI)

public:
    // Exactly count bytes asked for; *pBytesRead tells how many came. FALSE here.
    virtual BOOL ReadInterfaceData(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                   HANDLE hTransaction, BYTE* pBuffer, DWORD count,
                                   DWORD* pBytesRead, CErrorInfo* pErrorInfo);
    // FALSE here.
    virtual BOOL WriteInterfaceData(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                    HANDLE hTransaction, const BYTE* pData, DWORD size,
                                    DWORD* pBytesWritten, CErrorInfo* pErrorInfo);
    // Frees the gateway lock an exchange kept; always succeeds.
    virtual BOOL ProcessAbortProtocol(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                      HANDLE hLowerHandle, HANDLE hTransaction);

protected:
    // A row of a stack's command table: the command's id and the member that executes it.
    template <class Gateway>
    struct TCommandRow
    {
        DWORD commandId;
        BOOL (Gateway::*process)(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                 HANDLE hLowerHandle, HANDLE hTransaction);
    };
    // The command entry of every serial stack: the checks, then the member of the row that holds
    // the command's id; FALSE for an id the table does not hold.
    template <class Gateway, std::size_t N>
    BOOL ProcessCommandOf(const TCommandRow<Gateway> (&rows)[N], CCommandRoot* pCommand,
                          CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                          HANDLE hTransaction)
    {
        if (!TakesCommand(pCommand, pLowerManager, hLowerHandle, hTransaction))
            return FALSE;
        const DWORD commandId = pCommand->GetCommandId();
        for (const TCommandRow<Gateway>& row : rows)
        {
            if (row.commandId == commandId)
                return (static_cast<Gateway*>(this)->*row.process)(pCommand, pLowerManager,
                                                                   hLowerHandle, hTransaction);
        }
        return FALSE;
    }
    // The time-out a command brings: the stack has put its default in place of none.
    static DWORD CommandTimeout(const CCommandRoot* pCommand);

    // The start of one exchange machine's run: "Internal Error" without an interface manager
    // or handle, else a cleared record.
    BOOL BeginLine(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle, CErrorInfo* pErrorInfo);
    // Runs the machine on this gateway's interface.
    template <class Machine>
    BOOL RunLine(Machine& machine, CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                 HANDLE hTransaction, CErrorInfo* pErrorInfo)
    {
        CLine line(*this, pLowerManager, hLowerHandle, hTransaction);
        return RunSerialLine(machine, line, GetErrorHandling(), pErrorInfo);
    }

    // How a leaf's commands move the bytes; a stack may hide these with rules of its own.
    static BOOL ReadThrough(CCommandRoot* pReadCommand, CLayerManagerBase* pInterfaceManager,
                            HANDLE hInterfaceHandle, HANDLE hTransaction, BYTE* pBuffer,
                            DWORD count, DWORD* pRead, CErrorInfo* pErrorInfo)
    {
        return ReadInterfaceBytes(pReadCommand, pInterfaceManager, hInterfaceHandle, hTransaction,
                                  pBuffer, count, pRead, pErrorInfo);
    }
    static BOOL WriteThrough(CCommandRoot* pWriteCommand, CLayerManagerBase* pInterfaceManager,
                             HANDLE hInterfaceHandle, HANDLE hTransaction, const BYTE* pData,
                             DWORD size, DWORD* pWritten, CErrorInfo* pErrorInfo)
    {
        return WriteInterfaceBytes(pWriteCommand, pInterfaceManager, hInterfaceHandle,
                                   hTransaction, pData, size, pWritten, pErrorInfo);
    }

private:
    // The checks every command's dispatch starts with: the gateway's own, then the layers.
    BOOL TakesCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                      HANDLE hLowerHandle, HANDLE hTransaction);

    // The gateway's interface as the line of the exchange machines.
    class CLine final : public ISerialLine
    {
    public:
        CLine(CGatewaySerialToI& gateway, CLayerManagerBase* pManager, HANDLE hHandle,
              HANDLE hTransaction)
            : m_gateway(gateway), m_pManager(pManager), m_hHandle(hHandle),
              m_hTransaction(hTransaction)
        {
        }
        BOOL WriteLine(const BYTE* pData, DWORD size, DWORD* pWritten, CErrorInfo* pError) override
        {
            return m_gateway.WriteInterfaceData(m_pManager, m_hHandle, m_hTransaction, pData,
                                                size, pWritten, pError);
        }
        BOOL ReadLine(BYTE* pBuffer, DWORD count, DWORD* pRead, CErrorInfo* pError) override
        {
            return m_gateway.ReadInterfaceData(m_pManager, m_hHandle, m_hTransaction, pBuffer,
                                               count, pRead, pError);
        }
        void ResetLine() override { ResetInterfacePort(m_pManager, m_hHandle); }

    private:
        CGatewaySerialToI& m_gateway;
        CLayerManagerBase* m_pManager;
        HANDLE m_hHandle;
        HANDLE m_hTransaction;
    };
};

// A serial stack's gateway, Self, with the frames its exchanges are built in (SendFrame) and read
// into (ReceiveFrame). Its copy takes the layers' part only (see CloneOf): the frames stay its own.
// Its commands are the rows of Self::k_Commands, a TCommandRow<Self> each.
template <class Self, class SendFrame, class ReceiveFrame>
class TGatewaySerialStack : public CGatewaySerialToI
{
public:
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override
    {
        return ProcessCommandOf(Self::k_Commands, pCommand, pLowerManager, hLowerHandle,
                                hTransaction);
    }
    TGatewaySerialStack& operator=(const TGatewaySerialStack& other)
    {
        CGatewaySerialToI::operator=(other);
        return *this;
    }
    CGateway* Clone() override { return CloneOf(static_cast<Self&>(*this)); }

protected:
    SendFrame m_sendFrame;
    ReceiveFrame m_receiveFrame;
};

// A leaf: a stack whose bytes go through two interface commands of its own (of the class
// Command, ids writeId and readId), executed through the interface manager on the stack's
// handle, under the error producer given. Its copy makes commands of its own.
template <class Leaf, class Stack, class Command>
class TGatewayThroughCommands : public TGatewayLeaf<Leaf, Stack>
{
public:
    BOOL InitSubCommands(CCommandRoot* pCommand) override
    {
        return CGatewayPStoI::PassLayerParameters(pCommand, m_pWriteCommand.get(),
                                                  m_pReadCommand.get());
    }
    BOOL ReadInterfaceData(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                           HANDLE hTransaction, BYTE* pBuffer, DWORD count, DWORD* pBytesRead,
                           CErrorInfo* pErrorInfo) override
    {
        return Stack::ReadThrough(m_pReadCommand.get(), pLowerManager, hLowerHandle,
                                  hTransaction, pBuffer, count, pBytesRead, pErrorInfo);
    }
    BOOL WriteInterfaceData(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                            HANDLE hTransaction, const BYTE* pData, DWORD size,
                            DWORD* pBytesWritten, CErrorInfo* pErrorInfo) override
    {
        return Stack::WriteThrough(m_pWriteCommand.get(), pLowerManager, hLowerHandle,
                                   hTransaction, pData, size, pBytesWritten, pErrorInfo);
    }

protected:
    template <class... StackArguments>
    TGatewayThroughCommands(DWORD writeId, DWORD readId, const char* producerName,
                            StackArguments&&... stackArguments)
        : TGatewayLeaf<Leaf, Stack>(producerName, std::forward<StackArguments>(stackArguments)...),
          m_pWriteCommand(std::make_unique<Command>(writeId)),
          m_pReadCommand(std::make_unique<Command>(readId))
    {
    }

private:
    std::unique_ptr<CCommand_I> m_pWriteCommand;
    std::unique_ptr<CCommand_I> m_pReadCommand;
};

// A stack's RS-232 leaf: its bytes go through "RS232 WriteData" and "RS232 ReadData".
template <class Leaf, class Stack>
class TGatewayToRS232 : public TGatewayThroughCommands<Leaf, Stack, CCommand_I_RS232>
{
protected:
    explicit TGatewayToRS232(const char* producerName)
        : TGatewayThroughCommands<Leaf, Stack, CCommand_I_RS232>(
              CommandIds::I::k_RS232WriteData, CommandIds::I::k_RS232ReadData, producerName)
    {
    }
};
