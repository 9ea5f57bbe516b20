#pragma once
// The gateways of "TARLO SERIAL V2" to the interface layer. Each executes the command
// "Tarlo Serial V2 Protocol" (0x30001) as one exchange: a request frame written, an answer
// frame read, both through the interface commands the leaf owns; and "Tarlo Serial V2 Abort
// Protocol" (0x30002), which ends an exchange kept open with "KeepLock".
//
// The gateway lock is taken for the exchange and released at its end unless the command asks
// to keep it ("KeepLock" nonzero) for the next exchange of the same thread. A failure on the
// line (write error, time-out, bad frame) always releases it, so a broken transfer never leaves
// the handles above locked.

#include <atomic>
#include <memory>
#include <vector>

#include "commands/CommandIds.h"
#include "protocol/GatewaySerialToI.h"
#include "protocol/TarloCommandParameters.h"
#include "protocol/TarloSerialV2/TarloSerialV2Frame.h"

class CErrorInfo;

class CGatewayTarloSerialV2ToI
    : public TGatewaySerialStack<CGatewayTarloSerialV2ToI, CTarloSerialV2Frame, CTarloSerialV2Frame>
{
    DECLARE_DYNCREATE(CGatewayTarloSerialV2ToI)

public:
    // The exchange: the command's values, a request that fits a frame, then RunExchange, and
    // the outcome written back.
    BOOL ProcessProtocol(CCommandRoot* pCommand, CLayerManagerBase* pInterfaceManager,
                         HANDLE hInterfaceHandle, HANDLE hTransaction);

protected:
    // What one exchange carries, read from the command and written back into it.
    struct SExchange
    {
        TarloParameter::SFrameFields request;
        BYTE keepLock = 0;
        TarloParameter::SFrameFields answer; // its data sized to the answer the caller expects
    };

    // Lock (held or taken for the command) and the command's values; FALSE leaves the command
    // untouched.
    BOOL BeginProtocol(CCommandRoot* pCommand, CLayerManagerBase* pInterfaceManager,
                       SExchange* pExchange);
    // Status, parameters and return parameters from the outcome; then the lock's release rule.
    BOOL EndProtocol(CCommandRoot* pCommand, BOOL success, const CErrorInfo& errorInfo,
                     SExchange& exchange);
    // The command's time-out; none at all means wait until aborted.
    static DWORD ExchangeTimeout(const CCommandRoot* pCommand);
    // The request sent and the answer received: one write and one read (the RS-232 form);
    // *pOutcome gets the error of the step that failed.
    virtual BOOL RunExchange(CLayerManagerBase* pInterfaceManager, HANDLE hInterfaceHandle,
                             HANDLE hTransaction, SExchange& exchange, DWORD timeoutMs,
                             CErrorInfo* pOutcome);

    BOOL SendFrame(CLayerManagerBase* pInterfaceManager, HANDLE hInterfaceHandle,
                   HANDLE hTransaction, SExchange& exchange, CErrorInfo* pErrorInfo);
    BOOL ReceiveFrame(CLayerManagerBase* pInterfaceManager, HANDLE hInterfaceHandle,
                      HANDLE hTransaction, SExchange& exchange, DWORD timeoutMs,
                      CErrorInfo* pErrorInfo);

    // The interface read through a leaf's own command; a read into no buffer fails before the
    // interface is asked.
    static BOOL ReadThrough(CCommandRoot* pReadCommand, CLayerManagerBase* pInterfaceManager,
                            HANDLE hInterfaceHandle, HANDLE hTransaction, BYTE* pBuffer,
                            DWORD count, DWORD* pRead, CErrorInfo* pErrorInfo);
    void RaiseError(DWORD errorCode, CErrorInfo* pErrorInfo);

private:
    friend TGatewaySerialStack;
    using Self = CGatewayTarloSerialV2ToI;
    // 0x30001 and 0x30002 of layer 2 over an interface manager; any other command: FALSE.
    static constexpr TCommandRow<Self> k_Commands[] = {
        {CommandIds::Ps::k_TarloSerialV2Protocol, &Self::ProcessProtocol},
        {CommandIds::Ps::k_TarloSerialV2AbortProtocol, &Self::ProcessAbortProtocol},
    };
};

// The exchange with retries that the USB and HID forms share: at most three attempts while the
// abort flag is clear. A write reported failed whose answer still arrived counts as success and
// sets the class's flag; while the flag is set a good write with no answer is tried again.
class CGatewayTarloSerialV2ToUsbBase : public CGatewayTarloSerialV2ToI
{
public:
    // The stack's part only: the flag and the wait are the leaf's own.
    CGatewayTarloSerialV2ToUsbBase& operator=(const CGatewayTarloSerialV2ToUsbBase& other);

protected:
    BOOL RunExchange(CLayerManagerBase* pInterfaceManager, HANDLE hInterfaceHandle,
                     HANDLE hTransaction, SExchange& exchange, DWORD timeoutMs,
                     CErrorInfo* pOutcome) override;
    CGatewayTarloSerialV2ToUsbBase(std::atomic<LONG>& answerAfterFailedWrite,
                                   DWORD waitAfterWriteMs);

private:
    std::atomic<LONG>& m_answerAfterFailedWrite;
    DWORD m_waitAfterWriteMs;
};

class CGatewayTarloSerialV2ToRS232
    : public TGatewayToRS232<CGatewayTarloSerialV2ToRS232, CGatewayTarloSerialV2ToI>
{
    DECLARE_DYNCREATE(CGatewayTarloSerialV2ToRS232)

public:
    CGatewayTarloSerialV2ToRS232();
};

// A leaf through the USB interface commands, Leaf its class, which waits waitAfterWriteMs between
// the request and the answer.
template <class Leaf>
class TGatewayTarloSerialV2ToUsbLeaf
    : public TGatewayThroughCommands<Leaf, CGatewayTarloSerialV2ToUsbBase, CCommand_I_USB>
{
public:
    // Shared by every gateway of the leaf's class in the process.
    static inline std::atomic<LONG> s_answerAfterFailedWrite{0};

protected:
    TGatewayTarloSerialV2ToUsbLeaf(const char* producerName, DWORD waitAfterWriteMs)
        : TGatewayThroughCommands<Leaf, CGatewayTarloSerialV2ToUsbBase, CCommand_I_USB>(
              CommandIds::I::k_UsbWriteData, CommandIds::I::k_UsbReadData, producerName,
              s_answerAfterFailedWrite, waitAfterWriteMs)
    {
    }
};

class CGatewayTarloSerialV2ToUSB : public TGatewayTarloSerialV2ToUsbLeaf<CGatewayTarloSerialV2ToUSB>
{
    DECLARE_DYNCREATE(CGatewayTarloSerialV2ToUSB)

public:
    CGatewayTarloSerialV2ToUSB();
};

// The HID interface executes the USB interface commands; the device needs 50 ms between the
// request and the answer.
class CGatewayTarloSerialV2ToHID : public TGatewayTarloSerialV2ToUsbLeaf<CGatewayTarloSerialV2ToHID>
{
    DECLARE_DYNCREATE(CGatewayTarloSerialV2ToHID)

public:
    CGatewayTarloSerialV2ToHID();
};
