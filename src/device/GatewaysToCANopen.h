#pragma once
// The device gateways to the "CANopen" stack: each device command becomes SDO transfers to the
// node's object dictionary (0x600 + node out, 0x580 + node back), NMT, raw CAN frames or LSS
// frames. One CANopen command object per service is built with the gateway and reused.
//
// A segmented transfer keeps the gateway lock from its initiate command to its last segment (or
// a failure, or an abort), on the thread that opened it; the CANopen gateway below keeps its own
// lock for the same span.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/ErrorInfo.h"
#include "device/GatewayDCStoPS.h"

class CCommand_PS_CANopen;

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

    struct UploadAnswer
    {
        BOOL expeditedTransfer = FALSE;
        BOOL sizeIndicated = FALSE;
        BYTE nonValidNbOfBytes = 0;
        BYTE data[4] = {};
        DWORD abortCode = 0;
    };
    struct SegmentAnswer
    {
        BOOL toggle = FALSE;
        BYTE nonValidNbOfBytes = 0;
        BOOL noMoreSegments = FALSE;
        BYTE data[7] = {};
        DWORD abortCode = 0;
    };

    // The CANopen services. Each returns the lower execution's result and copies its error
    // record into *pError; an SDO abort answered by the node is a successful execution that
    // returns the abort code.
    BOOL InitiateUpload(const Call& call, BYTE node, WORD index, BYTE subIndex, UploadAnswer* pAnswer,
                        CErrorInfo* pError);
    BOOL InitiateDownload(const Call& call, BYTE node, BOOL expedited, BOOL sizeIndicated,
                          WORD index, BYTE subIndex, const BYTE data[4], DWORD* pAbortCode,
                          CErrorInfo* pError);
    BOOL UploadSegment(const Call& call, BYTE node, BOOL toggle, SegmentAnswer* pAnswer,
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

    // The SDO services the handlers use, each under the SDO rule: an expedited upload, an
    // expedited download of 4 bytes, the initiate of a segmented download that announces
    // objectLength, and one segment each way (count valid bytes of 7).
    BOOL SdoUpload(const Call& call, BYTE node, WORD index, BYTE subIndex, UploadAnswer* pAnswer,
                   CErrorInfo* pError);
    BOOL SdoDownload(const Call& call, BYTE node, WORD index, BYTE subIndex, const BYTE data[4],
                     DWORD* pAbortCode, CErrorInfo* pError);
    BOOL SdoOpenDownload(const Call& call, BYTE node, WORD index, BYTE subIndex,
                         DWORD objectLength, DWORD* pAbortCode, CErrorInfo* pError);
    BOOL SdoUploadSegment(const Call& call, BYTE node, BOOL toggle, SegmentAnswer* pAnswer,
                          CErrorInfo* pError);
    BOOL SdoDownloadSegment(const Call& call, BYTE node, BOOL toggle, BYTE count, BOOL last,
                            const BYTE data[7], BOOL* pToggle, DWORD* pAbortCode,
                            CErrorInfo* pError);
    // The bytes an expedited upload answer carries: as many as it indicates, else 4.
    static size_t ExpeditedLength(const UploadAnswer& answer);
    // The segmented upload an initiate answer opened: its segments are counted against the size
    // the answer indicated, if it indicated one other than 0.
    void ExpectUpload(const UploadAnswer& answer);
    // One read segment counted: a transfer that goes past the indicated size, or ends short of
    // it, is aborted at the node with the code CiA 301 gives a length that does not match and
    // fails with that code, which *pAnswer then carries as its abort code.
    BOOL CountUploaded(const Call& call, BYTE node, SegmentAnswer* pAnswer, CErrorInfo* pError);
    // Ends the node's transfer with an abort request (a failure of the request itself is not
    // reported) and raises the error, "Internal Error" unless told: FALSE.
    BOOL AbortAndFail(const Call& call, BYTE node, WORD index, BYTE subIndex, DWORD abortCode,
                      CErrorInfo* pError, DWORD errorCode = k_Error_Internal);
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

    // The ZUNA and ZUNA2 handlers, selected by the low 16 bits of the command id. *pHandled
    // tells whether the function code is one of them.
    BOOL ExecuteDriveCommand(const Call& call, BOOL* pHandled);
    // ProcessCommand of the drive families.
    BOOL ProcessDriveCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                             HANDLE hLowerHandle, HANDLE hTransaction, DWORD family);

    static constexpr DWORD k_AbortGeneralError = 0x08000000;
    static constexpr DWORD k_AbortToggleNotAlternated = 0x05030000;
    static constexpr DWORD k_AbortLengthMismatch = 0x06070010;

    // Where a family that names the node in each object command keeps the object's parameters,
    // and the few rules in which its object commands differ from the others'.
    struct ObjectLayout
    {
        int index;
        int subIndex;
        int node;
        int data;         // WriteObject: the data, 4 bytes
        int writeLength;  // WriteObject: "objectLength", which bounds the data; -1: none
        int objectLength; // InitiateSegmentedWrite: the length announced
        // ReadObject answered segmented: the abort code told the node, and the errorCode
        // returned.
        DWORD readAbortCode;
        // ReadObject returns as many bytes as the node indicated (otherwise always 4).
        bool readSizeIndicated;
        // InitiateSegmentedRead returns the answer's 4 bytes.
        bool initiateReturnsData;
        // InitiateSegmentedRead: the return parameter "data" of an expedited answer's bytes.
        int initiateExpeditedData;
    };
    static const ObjectLayout k_DriveObjects;
    // The object and node that an object command names.
    struct ObjectTarget
    {
        WORD index;
        BYTE subIndex;
        BYTE node;
    };
    static ObjectTarget TargetOf(CCommandRoot* pCommand, const ObjectLayout& layout);
    BOOL ReadObjectOf(const Call& call, const ObjectLayout& layout);
    BOOL WriteObjectOf(const Call& call, const ObjectLayout& layout);
    BOOL InitiateSegmentedReadOf(const Call& call, const ObjectLayout& layout);
    BOOL InitiateSegmentedWriteOf(const Call& call, const ObjectLayout& layout);
    // The start of an initiate command: the gateway lock (BeginOperation), then the object and
    // node remembered and the toggle started at 0. FALSE: the lock was not taken.
    BOOL OpenTransfer(CCommandRoot* pCommand, const ObjectLayout& layout);
    // The toggle of the next segment, for a family whose commands leave it to the gateway;
    // flips it for the one after.
    BOOL NextToggle();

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

    // Handlers of the drive family that the controllers share.
    BOOL DriveAbortSegmentedTransfer(const Call& call);

    // The open segmented transfer: its object, which the abort of a wrong toggle names, its
    // node and the gateway's toggle.
    WORD m_transferIndex = 0;
    BYTE m_transferSubIndex = 0;
    BYTE m_transferNode = 0;
    BOOL m_transferToggle = FALSE;
    // Of an open upload: the size its initiate answer indicated, and the bytes its segments
    // brought so far.
    std::optional<DWORD> m_uploadSize;
    DWORD m_uploaded = 0;

private:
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
    BOOL DriveSegmentRead(const Call& call);
    BOOL DriveSegmentWrite(const Call& call);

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
    // The "errorCode" the controller's commands return: the node's abort code, else the lower
    // error code of a failure, else 0. (A service under the SDO rule fails on an abort.)
    static DWORD ReturnedCode(BOOL result, DWORD abortCode, const CErrorInfo& error);
    BOOL GetOwnNode(const Call& call, BYTE* pNode, CErrorInfo* pError);
    BOOL GetRemoteNmtNode(const Call& call, BYTE* pNode);
    // The own node of an object command, with the network of parameters 0 "networkId" and
    // 1 "nodeId" indicated first when it is not the controller's own.
    BOOL ReachNode(const Call& call, BYTE* pOwnNode, CErrorInfo* pError);
    BOOL IndicateNetwork(const Call& call, BYTE ownNode, WORD networkId, BYTE targetNode,
                         CErrorInfo* pError);

    BOOL SendNmtService(const Call& call);
    BOOL ReadObject(const Call& call);
    BOOL WriteObject(const Call& call);
    BOOL InitiateSegmentedRead(const Call& call);
    BOOL InitiateSegmentedWrite(const Call& call);
    BOOL SegmentRead(const Call& call);
    BOOL SegmentWrite(const Call& call);
    BOOL AbortSegmentedTransfer(const Call& call);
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
    static const ObjectLayout k_Objects;

    BOOL SendNmtService(const Call& call);
    BOOL SegmentRead(const Call& call);
    BOOL SegmentWrite(const Call& call);
};
