#pragma once
// The base of the gateways from device commands (layer 3) to protocol stack commands (layer 2),
// and the scheme that every serial translation follows: one device command is one exchange in
// which an op-code and a request block go to the device and a reply block comes back whose
// first field is the device's own 32-bit error code. Blocks are packed, unsigned and
// little-endian. The gateway lock is kept across the exchanges of a segmented transfer.
//
// The serial leaves supply the exchange and release steps of their protocol (their own protocol
// commands) and the code for a badly sized reply; the operation frame (CSerialOperation) and the
// drive-family operations (ExecuteDriveOperation) are shared by every serial leaf.

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "core/CoreTypes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"

class CCommandRoot;
class CLayerManagerBase;

// A request block under construction.
class CSerialRequestBlock
{
public:
    CSerialRequestBlock& U8(BYTE value);
    CSerialRequestBlock& U16(WORD value);
    CSerialRequestBlock& U32(DWORD value);
    // count bytes: the first min(count, available) of pData, then zeros up to count. pData may
    // be null when available is 0. Never reads more than available bytes.
    CSerialRequestBlock& Bytes(const void* pData, size_t available, size_t count);
    // The command's parameters from first on, one for each width given (1, 2 or 4 bytes): the
    // fields that a family lays out in its own order and widths.
    CSerialRequestBlock& Parameters(CCommandRoot* pCommand, int first,
                                    std::initializer_list<size_t> widths);

    const std::vector<BYTE>& Data() const { return m_data; }
    size_t Size() const { return m_data.size(); }

private:
    std::vector<BYTE> m_data;
};

// A bounded reader over a reply block. Every read fails, leaving its target unchanged, when the
// block has fewer bytes left than it needs.
class CSerialReplyBlock
{
public:
    CSerialReplyBlock() = default;
    explicit CSerialReplyBlock(std::vector<BYTE> data) : m_data(std::move(data)) {}

    bool U8(BYTE* pValue);
    bool U16(WORD* pValue);
    bool U32(DWORD* pValue);
    // Copies count bytes.
    bool Bytes(size_t count, std::vector<BYTE>* pTarget);
    bool Skip(size_t count);

    size_t Size() const { return m_data.size(); }
    size_t Remaining() const { return m_data.size() - m_position; }

private:
    std::vector<BYTE> m_data;
    size_t m_position = 0;
};

// The sizes a reply block may have, inclusive.
struct SReplySizeRule
{
    size_t minimum = 0;
    size_t maximum = static_cast<size_t>(-1);
    bool checked = true; // false: the reply is not examined at all

    static SReplySizeRule Exactly(size_t size) { return {size, size, true}; }
    static SReplySizeRule AtLeast(size_t size) { return {size, static_cast<size_t>(-1), true}; }
    static SReplySizeRule Between(size_t minimum, size_t maximum) { return {minimum, maximum, true}; }
    static SReplySizeRule NotRead() { return {0, static_cast<size_t>(-1), false}; }
    bool Allows(size_t size) const { return !checked || (size >= minimum && size <= maximum); }
};

// What the serial families' bus services (NMT, raw CAN frames, LSS frames) differ in: the
// controller's network field in front (parameter 0; the drive family's fields follow it), the
// width of the NMT fields and the op-codes.
struct SSerialBusRow
{
    size_t networkWidth;  // 0: none (the drives), 1: ORIM's port number, 2: ORIM2's network id
    size_t nmtFieldWidth; // "nodeIdentifier" and "commandSpecifier": 2 bytes, ORIM2's 1
    BYTE nmt;
    BYTE sendCanFrame;
    BYTE requestCanFrame;
    BYTE sendLss;
    BYTE readLss;
};

// The drive family's, on either TARLO protocol.
inline constexpr SSerialBusRow k_DriveSerialBus = {0, 2, 0x0E, 0x20, 0x21, 0x30, 0x31};

// The request blocks of the bus services, built alike by every serial family from the command's
// parameters as its row lays them out. A frame's data is capped at 8 bytes and zero-filled.
class CSerialBusRequest
{
public:
    CSerialBusRequest(CCommandRoot* pCommand, const SSerialBusRow& row);

    // A bus service as it goes out; a read returns dataSize bytes after the device error code.
    struct SFrame
    {
        BYTE opCode = 0;
        CSerialRequestBlock request;
        bool reads = false;
        size_t dataSize = 0;
    };
    // The frame of the service of the function code ("ReadCANFrame" asks as "RequestCANFrame"
    // does); false for another function code.
    bool Frame(WORD functionCode, SFrame* pFrame) const;
    // The NMT service resets the node, which then does not answer.
    bool IsNmtReset() const;

private:
    // Network field, "nodeIdentifier", "commandSpecifier".
    CSerialRequestBlock Nmt() const;
    // Network field, "cobId", "length", then 8 bytes of "data".
    CSerialRequestBlock CanFrame() const;
    // Network field, "cobId", "length".
    CSerialRequestBlock CanRequest() const;
    // The "length" of a frame, at most 8.
    WORD CanLength() const;
    // Network field, then 8 bytes of "data".
    CSerialRequestBlock LssFrame() const;
    // Network field, "timeout".
    CSerialRequestBlock LssRead() const;
    CSerialRequestBlock NetworkField() const;
    int Field(int index) const { return m_first + index; }

    CCommandRoot* m_pCommand;
    const SSerialBusRow& m_row;
    int m_first;
};

class CGatewayDCStoPS : public CGateway
{
    DECLARE_DYNCREATE(CGatewayDCStoPS)

public:
    CGatewayDCStoPS();
    ~CGatewayDCStoPS() override;

    // Null in the base.
    CGateway* Clone() override;
    // FALSE in the base.
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    // TRUE in the base.
    BOOL InitSubCommands(CCommandRoot* pCommand) override;

    // The serial leaves' exchange step: sends the op-code and request block with the given
    // keep-lock request and gives back the reply block and the exchange's error record. pReply
    // holds the block the caller expects (empty: whatever arrives); on return it holds exactly
    // the bytes received, never more than the caller's block when one was given. FALSE in the
    // base.
    virtual BOOL ExecuteProtocolCommand(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                        HANDLE hTransaction, BYTE opCode,
                                        const std::vector<BYTE>& request, BOOL keepLock,
                                        std::vector<BYTE>* pReply, CErrorInfo* pErrorInfo);
    // Frees the lock that the protocol gateway below kept after an exchange with keep-lock 1;
    // sends nothing. FALSE in the base.
    virtual BOOL ReleaseProtocolLock(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                     HANDLE hTransaction);

protected:
    // ReleaseProtocolLock by the stack's release command of the gateway: FALSE without one.
    static BOOL ExecuteRelease(CCommandRoot* pReleaseCommand, CLayerManagerBase* pLowerManager,
                               HANDLE hLowerHandle, HANDLE hTransaction);
    // The end of a leaf's exchange step: executes its protocol command and takes what came
    // back, the bytes of return parameter replyIndex (never more than limit, unless limit is
    // 0) and the command's error record.
    static BOOL ExecuteForReply(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                HANDLE hLowerHandle, HANDLE hTransaction, int replyIndex,
                                size_t limit, std::vector<BYTE>* pReply, CErrorInfo* pErrorInfo);
    // The error code of a reply that breaks its size rule (each protocol has its own).
    virtual DWORD GetBadReplySizeErrorCode() const;
    // Whether a failed operation whose exchange error carries no code reports the device error
    // code instead (the programmable controllers do).
    virtual BOOL ReportsDeviceCodeOnEmptyError() const { return FALSE; }
    // Whether a "SegmentWrite" of the drive family is the last segment, so that the locks go.
    // The drives answer the control byte; the default looks at bit 7 of the answered one.
    virtual BOOL IsLastWrittenSegment(BYTE sentControlByte, BYTE answeredControlByte) const;

    // A fresh error handling with the device layer's producer of the given name.
    BOOL RegisterProducer(const char* producerName);
    // The entry checks of a leaf's ProcessCommand: the base step, the layers and the family
    // (the high 16 bits of the command id).
    BOOL AcceptsCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction, DWORD family);
    // A leaf's Clone: a new gateway of its class (whose constructor builds its commands), then
    // the base copy of layer ids and gateway parameters.
    template <class TGateway>
    static CGateway* CloneOf(const TGateway& gateway)
    {
        auto* pClone = new TGateway();
        static_cast<CGateway&>(*pClone) = gateway;
        return pClone;
    }

    // Copies the command's layer parameter stack, drops its top set when it is the device
    // layer's, and hands the rest to every given protocol command. FALSE, touching nothing,
    // when the command carries no stack.
    BOOL HandLayerParametersDown(CCommandRoot* pCommand,
                                 std::initializer_list<CCommandRoot*> protocolCommands);

    // The operations of the drive family's serial table (ZUNA2, and ZUNA where it shares them),
    // selected by the low 16 bits of the command id: 0x0E, 0x10 to 0x16, 0x20 to 0x22, 0x30 and
    // 0x31. *pHandled tells whether the function code is one of them.
    BOOL ExecuteDriveOperation(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                               HANDLE hLowerHandle, HANDLE hTransaction, BOOL* pHandled);
    // "AbortSegmentedTransfer": the release step and the gateway lock freed, from any state.
    BOOL AbortSegmentedTransfer(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                HANDLE hTransaction);

    // The end of an operation by the base's lock rule (BeginOperation, BeginTransferStep),
    // whose release step here frees the protocol layer's lock where the exchange was sent with
    // keep-lock 1 or the operation ended an open transfer. A gateway whose protocol layer has no
    // release command passes no lower manager.
    void EndOperation(BOOL success, BOOL sentWithKeepLock, CLayerManagerBase* pLowerManager,
                      HANDLE hLowerHandle, HANDLE hTransaction);

    friend class CSerialOperation;
};

// The frame of one serial operation. Usage: Lock (or CheckLock for a segment), Exchange, read
// the reply fields, Finish (sets the command's status), set the return parameters, then
// ReleaseLocks or KeepLocks (or set the other return parameters and Conclude). The destructor releases the locks when neither was called.
class CSerialOperation
{
public:
    CSerialOperation(CGatewayDCStoPS& gateway, CCommandRoot* pCommand,
                     CLayerManagerBase* pLowerManager, HANDLE hLowerHandle, HANDLE hTransaction);
    ~CSerialOperation();
    CSerialOperation(const CSerialOperation&) = delete;
    CSerialOperation& operator=(const CSerialOperation&) = delete;

    // Takes the gateway lock within the command's time-out (BeginOperation). FALSE: the
    // operation ends at once, setting nothing.
    BOOL Lock();
    // Requires that the calling thread holds the gateway lock already (segments;
    // BeginTransferStep).
    BOOL CheckLock();

    // Sends the request and checks the reply against the rule; a reply of a size outside it
    // fails with the protocol's bad-size code. Parses the device error code of a valid reply.
    // pPreset: the reply block the protocol layer is to expect (ORIM2's preset).
    void Exchange(BYTE opCode, const CSerialRequestBlock& request, BOOL keepLock,
                  SReplySizeRule rule, const std::vector<BYTE>* pPreset = nullptr);
    // The reply after the device error code; empty when the exchange failed.
    CSerialReplyBlock& Reply() { return m_reply; }
    // The next count bytes of the reply, zero-filled; a reply too short for them fails the
    // operation. All zero when the exchange failed.
    std::vector<BYTE> ReplyBytes(size_t count);

    // The exchange and the size check went well.
    BOOL Exchanged() const { return m_exchanged; }
    // The device error code, 0 when none was parsed.
    DWORD DeviceErrorCode() const { return m_deviceErrorCode; }
    // The operation has not failed so far, and the device reported no error.
    BOOL Succeeding() const { return m_exchanged && !m_failed && m_deviceErrorCode == 0; }

    // Fails the operation with a code of the gateway's own, such as "Toggle Error".
    void Fail(DWORD errorCode);
    // Fails the operation with a code and no producer, such as a device code found without an
    // exchange.
    void FailWithCode(DWORD errorCode);
    // The reply was too short for the fields read.
    void FailShortReply();
    // Succeeds whatever happened (NMT resets, after which the device does not answer).
    void ForceSuccess() { m_forcedSuccess = true; }

    // Decides success and error record and sets the command's status; returns the success.
    BOOL Finish();
    // Frees the gateway lock, after the release step when the exchange kept the protocol
    // layer's lock (EndOperation: a failure inside an open transfer frees nothing).
    void ReleaseLocks();
    // Leaves both locks with the calling thread for the next operation of the transfer.
    void KeepLocks() { m_locksSettled = true; }
    // The common end of an operation: Finish, the device error code (or returnedCode) as
    // return parameter 0 "errorCode", then the locks kept for the transfer's next operation
    // when it succeeded and keepOnSuccess asks for it, released otherwise. Returns the success.
    BOOL Conclude(bool keepOnSuccess = false);
    BOOL ConcludeWithCode(DWORD returnedCode, bool keepOnSuccess = false);

    CCommandRoot* Command() const { return m_pCommand; }

private:
    CGatewayDCStoPS& m_gateway;
    CCommandRoot* m_pCommand;
    CLayerManagerBase* m_pLowerManager;
    HANDLE m_hLowerHandle;
    HANDLE m_hTransaction;

    bool m_locked = false;
    bool m_locksSettled = false;
    BOOL m_keepLock = FALSE;
    BOOL m_exchanged = FALSE;
    bool m_failed = false;
    bool m_forcedSuccess = false;
    BOOL m_succeeded = FALSE;
    DWORD m_deviceErrorCode = 0;
    CErrorInfo m_errorInfo;
    CSerialReplyBlock m_reply;
};

// The bus services of the families whose replies carry the device error code and then the data
// read (the drive family on either TARLO protocol, ORIM2 on serial V2), with the row's op-codes.
// FALSE for any other function code.
BOOL ExecuteSerialBusService(CSerialOperation& operation, WORD functionCode,
                             const SSerialBusRow& row);
