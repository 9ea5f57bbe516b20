#pragma once
// The device gateways to the "CANopen" stack: each device command becomes SDO transfers to the
// node's object dictionary (0x600 + node out, 0x580 + node back), NMT, raw CAN frames or LSS
// frames. One CANopen command object per service is built with the gateway and reused.
//
// Every family's transfers run through the same steps, which hand each answer to the SDO client
// (CSdoClient): it checks toggles and sizes and decides every abort a transfer ends with, and its
// code. What a family differs in (where its commands keep their fields, its control bytes, how
// it reaches its node, what it does with an answer it did not ask for) is a row of data.
//
// A segmented transfer keeps the gateway lock from its initiate command to its last segment (or
// a failure, or an abort), on the thread that opened it; the CANopen gateway below keeps its own
// lock for the same span.

#include <memory>
#include <vector>

#include "core/ErrorInfo.h"
#include "device/CANopenGatewayParameters.h"
#include "device/GatewayDCStoPS.h"
#include "protocol/CANopen/SdoClient.h"

class CCommand_PS_CANopen;

// A segment as a family's segment command asks for it: the toggle (unless the gateway keeps it),
// the bytes and whether they are the last.
struct SSegmentPiece
{
    BOOL toggle = FALSE;
    BYTE count = 0;
    BOOL last = FALSE;
    std::vector<BYTE> data; // 7 bytes, the count of them valid
};

class CGatewayDCStoCANopen : public CGatewayDCStoPS
{
public:
    ~CGatewayDCStoCANopen() override;

    // The layer parameters without the device layer's set go to every CANopen command.
    BOOL InitSubCommands(CCommandRoot* pCommand) override;

protected:
    // The services the family uses; the others are not built.
    enum Services : unsigned
    {
        k_NetworkIndication = 1u << 0,
        k_Lss = 1u << 1,
    };
    explicit CGatewayDCStoCANopen(unsigned services);

    // One device command on its way down.
    struct Call
    {
        CCommandRoot* pCommand;
        CLayerManagerBase* pLowerManager;
        HANDLE hLowerHandle;
        HANDLE hTransaction;
    };

    // ---- The CANopen services ------------------------------------------------------------
    // Each returns the lower execution's result and copies its error record into *pError; an
    // SDO abort answered by the node is a successful execution that returns the abort code. A
    // node above 127 is refused with 0x1000000C, nothing sent (RefuseNode).
    BOOL InitiateUpload(const Call& call, BYTE node, WORD index, BYTE subIndex,
                        SSdoUploadAnswer* pAnswer, CErrorInfo* pError);
    BOOL InitiateDownload(const Call& call, BYTE node, BOOL expedited, BOOL sizeIndicated,
                          WORD index, BYTE subIndex, const BYTE data[4], DWORD* pAbortCode,
                          CErrorInfo* pError);
    BOOL UploadSegment(const Call& call, BYTE node, BOOL toggle, SSdoSegmentAnswer* pAnswer,
                       CErrorInfo* pError);
    BOOL DownloadSegment(const Call& call, BYTE node, BOOL toggle, BYTE nonValidNbOfBytes,
                         BOOL noMoreSegments, const BYTE data[7], BOOL* pToggle,
                         DWORD* pAbortCode, CErrorInfo* pError);
    BOOL AbortTransfer(const Call& call, BYTE node, WORD index, BYTE subIndex, DWORD abortCode,
                       CErrorInfo* pError);
    BOOL NetworkIndication(const Call& call, BYTE node, WORD networkId, BYTE targetNode,
                           DWORD* pAbortCode, CErrorInfo* pError);
    BOOL SendNmt(const Call& call, BYTE commandSpecifier, BYTE node, CErrorInfo* pError);
    BOOL SendCanFrame(const Call& call, DWORD cobId, BYTE length, const std::vector<BYTE>& data,
                      CErrorInfo* pError);
    BOOL RequestCanFrame(const Call& call, DWORD cobId, BYTE length, std::vector<BYTE>* pData,
                         CErrorInfo* pError);
    BOOL ReadCanFrame(const Call& call, DWORD cobId, BYTE length, DWORD timeout,
                      std::vector<BYTE>* pData, CErrorInfo* pError);
    BOOL SendLss(const Call& call, const std::vector<BYTE>& data, CErrorInfo* pError);
    BOOL ReadLss(const Call& call, WORD timeout, std::vector<BYTE>* pData, CErrorInfo* pError);

    // Runs an SDO service; when it executed but the node answered an abort (written to
    // abortCode by the service), the result fails with the abort code.
    // (A template rather than a std::function: that would allocate on every command.)
    template <class Execute>
    static BOOL ApplySdoRule(Execute&& execute, const DWORD& abortCode, CErrorInfo* pError)
    {
        // The service runs first: the abort code is the one it returned.
        return execute() ? ApplyAbortCode(abortCode, pError) : FALSE;
    }
    static BOOL ApplyAbortCode(DWORD abortCode, CErrorInfo* pError);

    // Raises one of the gateway's own errors (with its producer) into the record; FALSE.
    BOOL Raise(DWORD errorCode, CErrorInfo* pError);
    // Sets the device command's status from the result and the record; returns the result.
    static BOOL Finish(CCommandRoot* pCommand, BOOL result, const CErrorInfo& error);
    // Finish, then return parameter 0 "errorCode"; the gateway lock is released unless the
    // handler keeps it for an open transfer or the lock rule of the base leaves an open
    // transfer as it stands. Returns the result.
    BOOL Reply(CCommandRoot* pCommand, BOOL result, const CErrorInfo& error, DWORD errorCode,
               bool release = true);

    // The layer check and the family (the high 16 bits of the command id) of ProcessCommand.
    BOOL Accepts(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager, DWORD family);

    // ---- What a family's transfers differ in ----------------------------------------------
    // Where the node of a segment comes from.
    enum class ESegmentNode
    {
        Parameter0, // the command's parameter 0 "nodeId" (the drives)
        OwnNode,    // the controller's own node (ZUNA2 P)
        Transfer,   // the node of the transfer's initiate (ZUNA P)
    };
    // The segment commands' control bytes and return parameters.
    struct SSegmentCodec
    {
        ESegmentNode node;
        // The toggle is the gateway's, kept from segment to segment (ZUNA P).
        bool ownToggle;
        // "SegmentRead": the toggle the command asks for.
        BOOL (*readToggle)(CCommandRoot* pCommand);
        // Its return parameters after "errorCode", of the answer and its count of bytes.
        void (*returnRead)(CCommandRoot* pCommand, const SSdoSegmentAnswer& answer, BYTE count);
        // "SegmentWrite": the piece the command sends, cut to 7 bytes.
        SSegmentPiece (*writePiece)(CCommandRoot* pCommand);
        // Its return parameters after "errorCode"; null: none.
        void (*returnWrite)(CCommandRoot* pCommand, const SSegmentPiece& piece, BOOL answeredToggle);
    };
    // What the family does with a segmented answer to "ReadObject", whose object its four bytes
    // do not take: the drives and ZUNA P end the node's transfer and fail as a read into too
    // small a buffer; ZUNA2 P keeps an upload of a size it was told open for "SegmentRead"
    // (0x0F00FFC2, the four bytes holding the size), and ends one of no size with 0x1000000A.
    enum class ELargeRead
    {
        TooSmall,
        KeepOpen,
    };
    // A family's row; the rows list the fields in this order.
    struct SFamilyRow
    {
        // Where an object command keeps the object, the node, the data of "WriteObject" and the
        // length of "InitiateSegmentedWrite". A node of -1: the controller's own node, reached
        // through the network of parameters 0 "networkId" and 1 "nodeId" when that is not 0.
        int index;
        int subIndex;
        int node;
        int data;         // "WriteObject": the data, 4 bytes
        int writeLength;  // "WriteObject": "objectLength", which bounds the data; -1: none
        int objectLength; // "InitiateSegmentedWrite": the length announced
        // "ReadObject" and "WriteObject" never keep the lock (else they may: ZUNA2 P's read).
        bool singleOperations;
        ELargeRead largeRead;
        // "ReadObject" returns as many bytes as the node indicated (otherwise always 4).
        bool readSizeIndicated;
        // "InitiateSegmentedRead": return parameter 1 "objectLength" holds the answer's 4 bytes;
        // the return parameter "data" of an expedited answer's bytes (-1: the family cannot
        // take such an answer: it fails with 0x10000001).
        bool initiateReturnsLength;
        int initiateExpeditedData;
        // The "errorCode" of a failure where no abort came is the lower error's code (ZUNA2 P);
        // otherwise it is the abort code alone.
        bool returnsLowerCode;
        SSegmentCodec segments;
    };
    static const SFamilyRow k_DriveRow;

    // ---- The transfer steps, one of each for every family ------------------------------------
    // The object and segment commands (function codes 0x10 to 0x16) of the row's family;
    // *pHandled tells whether the function code is one of them.
    BOOL ObjectCommandOf(const Call& call, WORD functionCode, const SFamilyRow& row,
                         BOOL* pHandled);
    BOOL ReadObjectOf(const Call& call, const SFamilyRow& row);
    BOOL WriteObjectOf(const Call& call, const SFamilyRow& row);
    BOOL InitiateSegmentedReadOf(const Call& call, const SFamilyRow& row);
    BOOL InitiateSegmentedWriteOf(const Call& call, const SFamilyRow& row);
    BOOL SegmentReadOf(const Call& call, const SFamilyRow& row);
    BOOL SegmentWriteOf(const Call& call, const SFamilyRow& row);
    // Parameters: the node (the row's, or the own node), "index", "subIndex", "abortCode" (not
    // used: the node is always told "general error"). Takes no lock.
    BOOL AbortSegmentedTransferOf(const Call& call, const SFamilyRow& row);

    // The "errorCode" a command of the row returns.
    static DWORD ReturnedCode(const SFamilyRow& row, BOOL result, DWORD abortCode,
                              const CErrorInfo& error);

    // The controller's own node: the command's layer-3 "NodeId", else the gateway's; FALSE
    // with 0x1000000C when neither exists.
    BOOL GetOwnNode(const Call& call, BYTE* pNode, CErrorInfo* pError);

    // Where the raw-frame and LSS commands begin (after a controller's own parameter), and
    // whether SendCANFrame returns the lower error code (the drive families return 0).
    struct FrameLayout
    {
        int firstParameter;
        bool sendReturnsLowerCode;
    };
    static const FrameLayout k_DriveFrames;
    static const FrameLayout k_ControllerFrames;
    // The raw-frame and LSS commands, by function code.
    BOOL FrameCommand(const Call& call, WORD functionCode, const FrameLayout& layout);
    // Its body, for a handler that holds the gateway lock already.
    BOOL FrameCommandLocked(const Call& call, WORD functionCode, const FrameLayout& layout);

    // ProcessCommand of a family: the layer check and the family (the high 16 bits of the
    // command id), then the object and segment commands by the row, and every other function
    // code (the low 16 bits) by the family's own handler, own(call, functionCode).
    template <class Own>
    BOOL ProcessFamilyCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                              HANDLE hLowerHandle, HANDLE hTransaction, DWORD family,
                              const SFamilyRow& row, Own&& own)
    {
        if(!Accepts(pCommand, pLowerManager, family))
            return FALSE;
        const Call call{pCommand, pLowerManager, hLowerHandle, hTransaction};
        const WORD functionCode = static_cast<WORD>(pCommand->GetCommandId() & 0xFFFF);
        BOOL handled = FALSE;
        const BOOL result = ObjectCommandOf(call, functionCode, row, &handled);
        return handled ? result : own(call, functionCode);
    }
    // The drive families' own commands: NMT, raw frames and LSS.
    BOOL DriveCommand(const Call& call, WORD functionCode);

private:
    // The object and node of an object command.
    struct STarget
    {
        WORD index = 0;
        BYTE subIndex = 0;
        BYTE node = 0;
    };
    // The object command's target: the row's parameters, or the controller's own node reached
    // through the network the command names (a network indication first). FALSE with the
    // error when the node cannot be had or the indication fails. (Inline: every object command
    // of a drive runs it.)
    BOOL ReachTarget(const Call& call, const SFamilyRow& row, STarget* pTarget, CErrorInfo* pError)
    {
        pTarget->index = static_cast<WORD>(ReadUnsigned(call.pCommand, row.index));
        pTarget->subIndex = static_cast<BYTE>(ReadUnsigned(call.pCommand, row.subIndex));
        if(row.node < 0)
            return ReachOwnNode(call, pTarget, pError);
        pTarget->node = static_cast<BYTE>(ReadUnsigned(call.pCommand, row.node));
        return TRUE;
    }
    BOOL ReachOwnNode(const Call& call, STarget* pTarget, CErrorInfo* pError);
    BOOL IndicateNetwork(const Call& call, BYTE ownNode, WORD networkId, BYTE targetNode,
                         CErrorInfo* pError);
    // The start of an initiate command: its target reached (ReachTarget) and the client's
    // transfer of it begun.
    BOOL BeginTransfer(const Call& call, const SFamilyRow& row, STarget* pTarget,
                       CErrorInfo* pError);
    // The node of a segment command.
    BOOL SegmentNode(const Call& call, const SFamilyRow& row, BYTE* pNode, CErrorInfo* pError);
    // The upload's segments of an object that its answer announced to fit into room bytes, read
    // into pData, with the client's checks; FALSE with the error (the node's transfer ended by
    // the client's abort where it owes one). *pCount: the bytes read.
    BOOL ReadFittingSegments(const Call& call, const STarget& target,
                             const SSdoUploadAnswer& answer, DWORD room, BYTE* pData,
                             DWORD* pCount, CErrorInfo* pError);
    // Ends a transfer that the verdict broke: the client's abort of the client's object to the
    // node, when it owes one (a failure of the abort itself is not reported), then the
    // verdict's error. FALSE.
    BOOL Conclude(const Call& call, BYTE node, const CSdoClient& client,
                  const SSdoVerdict& verdict, CErrorInfo* pError);
    // The SDO services the steps use, each under the SDO rule: an expedited upload, an
    // expedited download of 4 bytes, the initiate of a segmented download that announces
    // objectLength, and one segment each way.
    BOOL SdoUpload(const Call& call, const STarget& target, SSdoUploadAnswer* pAnswer,
                   CErrorInfo* pError);
    BOOL SdoDownload(const Call& call, const STarget& target, const BYTE data[4],
                     DWORD* pAbortCode, CErrorInfo* pError);
    BOOL SdoOpenDownload(const Call& call, const STarget& target, DWORD objectLength,
                         DWORD* pAbortCode, CErrorInfo* pError);
    BOOL SdoUploadSegment(const Call& call, BYTE node, BOOL toggle, SSdoSegmentAnswer* pAnswer,
                          CErrorInfo* pError);
    BOOL SdoDownloadSegment(const Call& call, BYTE node, const SSegmentPiece& piece,
                            BOOL* pToggle, DWORD* pAbortCode, CErrorInfo* pError);
    // A node above 127 would be asked on the COB-ID of another service (0x680 and up): TRUE,
    // with 0x1000000C raised. Node 0 goes out: behind a gateway it is the gateway device itself
    // (the gateway search probes it so); on a bus no host sets it (VCM_SetDriveSettings refuses).
    BOOL RefuseNode(BYTE node, CErrorInfo* pError);

    // The lower command of the id; null when the family does not use the service.
    CCommand_PS_CANopen* Command(DWORD id) const;
    BOOL Execute(const Call& call, CCommand_PS_CANopen* pCommand, CErrorInfo* pError);
    // Execute, with the command reset and its parameters set from the values (SetParameters).
    template <class... Values>
    BOOL Run(const Call& call, CCommand_PS_CANopen* pCommand, CErrorInfo* pError,
             Values... values);
    // Run of an SDO command, whose first two parameters are the node's COB-IDs.
    template <class... Values>
    BOOL RunSdo(const Call& call, CCommand_PS_CANopen* pCommand, BYTE node, CErrorInfo* pError,
                Values... values);

    BOOL DriveSendNmtService(const Call& call);

    // The open segmented transfer.
    CSdoClient m_client;
    // The lower commands of the services the family uses, one of each id.
    std::vector<std::unique_ptr<CCommand_PS_CANopen>> m_commands;
};

class CGatewayZuna2ToCANopen : public CGatewayDCStoCANopen
{
    DECLARE_DYNCREATE(CGatewayZuna2ToCANopen)

public:
    CGatewayZuna2ToCANopen();
    ~CGatewayZuna2ToCANopen() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;
};

class CGatewayZunaToCANopen : public CGatewayDCStoCANopen
{
    DECLARE_DYNCREATE(CGatewayZunaToCANopen)

public:
    CGatewayZunaToCANopen();
    ~CGatewayZunaToCANopen() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;
};

// "ZUNA2 P": every SDO goes to the controller's own node; a nonzero network id routes the
// object commands to a node behind it with a network indication first.
class CGatewayOrim2ToCANopen : public CGatewayDCStoCANopen
{
    DECLARE_DYNCREATE(CGatewayOrim2ToCANopen)

public:
    CGatewayOrim2ToCANopen();
    ~CGatewayOrim2ToCANopen() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;

private:
    static const SFamilyRow k_Row;

    // NMT, raw frames and LSS.
    BOOL OwnCommand(const Call& call, WORD functionCode);
    BOOL GetRemoteNmtNode(const Call& call, BYTE* pNode);
    BOOL SendNmtService(const Call& call);
    BOOL CanOrLssCommand(const Call& call, WORD functionCode);
};

// "ZUNA P": the toggle of a segmented transfer is the gateway's own.
class CGatewayOrimToCANopen : public CGatewayDCStoCANopen
{
    DECLARE_DYNCREATE(CGatewayOrimToCANopen)

public:
    CGatewayOrimToCANopen();
    ~CGatewayOrimToCANopen() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;

private:
    static const SFamilyRow k_Row;

    // NMT and raw frames.
    BOOL OwnCommand(const Call& call, WORD functionCode);
    BOOL SendNmtService(const Call& call);
};
