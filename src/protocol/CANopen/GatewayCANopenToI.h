#pragma once
// The "CANopen" stack's gateway to a CAN interface: the SDO client (expedited and segmented
// download and upload, abort, network indication), the NMT master's sender and the carrier of raw
// CAN and LSS frames. Each request is built in a CCANopenFrame and sent with "Transmit CAN-Frame";
// an answer is awaited with the filtered "Receive CAN-Frame" until a matching frame arrives or
// the command's time-out is over.
//
// A segmented transfer keeps the gateway lock from its initiate to its last segment on the
// calling thread; a network indication keeps it for the transfer that follows on its thread.

#include <array>
#include <atomic>
#include <memory>

#include "platform/ThreadIdentity.h"
#include "protocol/GatewayPStoI.h"
#include "protocol/CANopen/CANopenFrame.h"

class CClock;
class CCommand_I_CAN;
class CErrorInfo;
class CLayerManagerBase;
class CPortExchange;

class CGatewayCANopenToI : public CGatewayPStoI
{
    DECLARE_DYNCREATE(CGatewayCANopenToI)

public:
    CGatewayCANopenToI();
    ~CGatewayCANopenToI() override;
    CGatewayCANopenToI& operator=(const CGatewayCANopenToI& other);
    CGatewayCANopenToI(const CGatewayCANopenToI&) = delete;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    // The layer parameters without the stack's own set go to both interface commands.
    BOOL InitSubCommands(CCommandRoot* pCommand) override;

    // The clock the waits for answers read (null: the system's), for the whole process.
    static void SetClock(CClock* pClock);

    BOOL TransmitFrame(CLayerManagerBase* pManager, HANDLE hHandle, HANDLE hTransaction,
                       const CCANopenFrame& frame, LONG timeout, CErrorInfo* pErrorInfo);
    // Receives one data frame of the identifier into the receive frame.
    BOOL ReceiveFrame(CLayerManagerBase* pManager, HANDLE hHandle, HANDLE hTransaction,
                      DWORD cobIdFilter, LONG timeout, CErrorInfo* pErrorInfo);

protected:
    // The same on the way to the port of one exchange.
    BOOL TransmitFrame(CPortExchange& port, const CCANopenFrame& frame, LONG timeout,
                       CErrorInfo* pErrorInfo);
    BOOL ReceiveFrame(CPortExchange& port, DWORD cobIdFilter, LONG timeout, CErrorInfo* pErrorInfo);

private:
    struct Exchange;

    BOOL InitiateSdoDownload(Exchange& x);
    BOOL DownloadSdoSegment(Exchange& x);
    BOOL InitiateSdoUpload(Exchange& x);
    BOOL UploadSdoSegment(Exchange& x);
    BOOL AbortSdoTransfer(Exchange& x);
    BOOL NetworkIndication(Exchange& x);
    BOOL SendNmtService(Exchange& x);
    BOOL SendCanFrame(Exchange& x, DWORD cobId, int dataParameter, bool mayBeEmpty);
    BOOL ReceiveAnyFrame(Exchange& x, DWORD cobId, LONG timeout, DWORD missingError,
                         BOOL requestFirst, BYTE length);

    // The lock step of the initiates: confirms the lock kept by a network indication of this
    // thread, takes none under the stack record's lock, or waits for it.
    BOOL LockForTransfer(CCommandRoot* pCommand);
    // An initiate whose transfer stays open holds the lock from here on; FALSE, with the error,
    // when it cannot be had.
    BOOL KeepTransfer(Exchange& x);
    // Ends a transfer: the transfer thread is cleared and the lock of this thread released.
    void EndTransfer();
    // Sends the request and waits for its answer in the receive frame.
    BOOL RequestAndWait(Exchange& x);
    BOOL RequestAndWait(Exchange& x, CPortExchange& port);
    // The object (or network and node) the initiate (or indication) request in the send frame
    // names, kept for an abort of its transfer.
    void NoteTransferObject();
    // The abort of the transfer whose answer came cut short: its code is the client's for it.
    void AbortCutShortTransfer(CPortExchange& port, LONG timeout);
    // Whether a confirmed service opens a transfer (an initiate, which takes the lock for it) or
    // runs under a lock kept already (a segment, or a network indication for what follows).
    enum class SdoStep
    {
        Initiate,
        InTransfer,
    };
    // The end that the confirmed services share once their answer, if one came, is read: an
    // initiate whose transfer stays open keeps the lock from here on; then the status, the
    // answer's COB-ID and the service's own return values (returns), and the transfer is ended
    // unless it stays open (staysOpen, and no abort).
    template <class Returns>
    BOOL EndSdoService(Exchange& x, SdoStep step, BOOL answered, DWORD abortCode, bool staysOpen,
                       Returns&& returns);
    BOOL Raise(DWORD errorCode, CErrorInfo* pErrorInfo);

    std::unique_ptr<CCANopenFrame> m_pSendFrame;
    std::unique_ptr<CCANopenFrame> m_pReceiveFrame;
    std::unique_ptr<CCommand_I_CAN> m_pTransmitCommand;
    std::unique_ptr<CCommand_I_CAN> m_pReceiveCommand;
    // The thread for which a network indication keeps the lock; 0 when none.
    std::atomic<TThreadIdentity> m_transferThread{0};
    // Bytes 1-3 of the last initiate or network indication sent.
    std::array<BYTE, 3> m_transferObject{};
};

// The leaves, one per kind of CAN board: each the gateway under a producer name of its own.
class CGatewayCANopenToIXXAT : public TGatewayLeaf<CGatewayCANopenToIXXAT, CGatewayCANopenToI>
{
    DECLARE_DYNCREATE(CGatewayCANopenToIXXAT)

public:
    CGatewayCANopenToIXXAT();
};

class CGatewayCANopenToVector : public TGatewayLeaf<CGatewayCANopenToVector, CGatewayCANopenToI>
{
    DECLARE_DYNCREATE(CGatewayCANopenToVector)

public:
    CGatewayCANopenToVector();
};

class CGatewayCANopenToNI : public TGatewayLeaf<CGatewayCANopenToNI, CGatewayCANopenToI>
{
    DECLARE_DYNCREATE(CGatewayCANopenToNI)

public:
    CGatewayCANopenToNI();
};

class CGatewayCANopenToKvaser : public TGatewayLeaf<CGatewayCANopenToKvaser, CGatewayCANopenToI>
{
    DECLARE_DYNCREATE(CGatewayCANopenToKvaser)

public:
    CGatewayCANopenToKvaser();
};
