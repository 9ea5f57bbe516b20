/*
 * Reads and writes objects of the drive in one of two transfer modes and changes to the other when
 * the current one fails. ReadObject and WriteObject go through WithFallback, which runs either the
 * segment loops of the OD transfer here or the object transfer of the base. The loops call the
 * DCS_ wrappers, and these fill, run and read back one of four kept commands. Those commands and
 * the current mode are state of the gateway object that successive accesses share, so the results
 * of a run must be fetched before the same command runs again.
 */
#include "virtual/zuna/GatewayVCStoZuna.h"

#include <algorithm>

#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "device/DeviceCommandCalls.h"
#include "virtual/DeviceSettingAccess.h"
#include "virtual/FamilyRows.h"
#include "virtual/NodeServiceObjects.h"
#include "virtual/ProtocolTimeout.h"

namespace
{
// The ZUNA device commands of the OD transfer, kept besides those that every family keeps
// (device family 0: the id is the number).
constexpr DWORD k_OdCommandIds[] = {0x0C, 0x0D, 0x0A, 0x0B};

// The OD transfer counts in 16 bits: it is asked for at most this much.
constexpr DWORD k_OdTransferLimit = 0xFFFF;

constexpr DWORD k_StoreTimeoutMs = 5000;
constexpr DWORD k_RestoreTimeoutMs = 1000;
// The signatures "save" and "load" as the devices read them, little-endian.
constexpr DWORD k_SaveSignature = 0x65766173;
// Sent low byte first, 0x64616F6C becomes 6C 6F 61 64, the letters "load".
constexpr DWORD k_LoadSignature = 0x64616F6C;
} // namespace

CGatewayVCStoZuna::CGatewayVCStoZuna()
    : CGatewayVCStoDrive(k_ZunaRow,
                         CKeptCommands::Make<CCommand_DCS_Zuna>(k_ZunaRow.keptCommandPrefix))
{
    // Position i of the id list becomes the command at OdCommand value i, so the list must keep
    // the order of that enum: 0x0C is k_WriteODObject and 0x0A is k_ReadODObject. A new enum value
    // needs its id at the same place.
    for (size_t i = 0; i < m_odCommands.size(); ++i)
        m_odCommands[i] = std::make_unique<CCommand_DCS_Zuna>(k_OdCommandIds[i]);
}

// Defined here, where CCommand_DCS_Zuna is complete; the header only declares that class, and a
// unique_ptr cannot delete an incomplete type.
CGatewayVCStoZuna::~CGatewayVCStoZuna() = default;

BOOL CGatewayVCStoZuna::InitSubCommands(CCommandRoot* pCommand)
{
    // The OD commands sit in an array of this class, so they are named here one by one. One added
    // to the enum must be added to this list too, or it is not handed the layer parameters.
    return HandLayerParametersDownWith(pCommand,
                                       {Od(k_WriteODObject), Od(k_WriteODObjectNextSegment),
                                        Od(k_ReadODObject), Od(k_ReadODObjectNextSegment)});
}

// ---- Whole objects, with the fallback between the modes -------------------------------------

template <class Transfer>
BOOL CGatewayVCStoZuna::WithFallback(const SDeviceCall& call, DWORD* pCount,
                                     CErrorInfo* pErrorInfo, Transfer&& transfer)
{
    // Both tries write to the same count, so after a second try the caller gets the count of that
    // one. The errors are kept apart until it is known which of them to report.
    DWORD count = 0;
    CErrorInfo firstError;
    BOOL result = transfer(m_transferMode, call, &count, &firstError);
    // An access the user aborted is not tried once more.
    if (!result && !IsAborted())
    {
        // A new gateway starts with k_ObjectTransfer, so its first failing access is repeated with
        // k_OdTransfer.
        const LONG otherMode = m_transferMode == k_ObjectTransfer ? k_OdTransfer : k_ObjectTransfer;
        CErrorInfo secondError;
        // The second try keeps the manager and the device of the call but passes null as the third
        // member.
        result = transfer(otherMode, SDeviceCall{call.pManager, call.hDevice, nullptr}, &count,
                          &secondError);
        if (result)
        {
            // Only a second try that succeeds changes the mode and replaces the error. If both
            // fail, the mode stays as it was and the caller sees the error of the first try, the
            // one made in the usual mode.
            m_transferMode = otherMode;
            firstError = secondError;
        }
    }
    if (pErrorInfo)
        *pErrorInfo = firstError;
    if (pCount)
        *pCount = count;
    return result;
}

BOOL CGatewayVCStoZuna::ReadObject(const SDeviceCall& call, const SObjectAddress& address,
                                   WORD index, BYTE subIndex, CReadBuffer& buffer,
                                   DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // The lambda must use the call it is handed, c, and not the outer one, because the second try
    // runs with a changed call.
    return WithFallback(call, pCount, pErrorInfo,
                        [&](LONG mode, const SDeviceCall& c, DWORD* pN, CErrorInfo* pError) {
                            return mode == k_OdTransfer
                                       ? ReadODObjectTransfer(c, address.nodeId, index, subIndex,
                                                              buffer, pN, pError)
                                       : ReadObjectTransfer(c, address.nodeId, index, subIndex,
                                                            buffer, pN, pError);
                        });
}

BOOL CGatewayVCStoZuna::WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, const void* pData, DWORD length,
                                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    return WriteObject(call, address, index, subIndex, pData, length, FALSE, pCount, pErrorInfo);
}

BOOL CGatewayVCStoZuna::WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, const void* pData, DWORD length,
                                    BOOL isSigned, DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // The data pointer and length are captured unchanged, so a second try sends the object again
    // from its first byte, however far the first one came.
    return WithFallback(call, pCount, pErrorInfo,
                        [&](LONG mode, const SDeviceCall& c, DWORD* pN, CErrorInfo* pError) {
                            return mode == k_OdTransfer
                                       ? WriteODObjectTransfer(c, address.nodeId, index, subIndex,
                                                               pData, length, isSigned, pN, pError)
                                       : WriteObjectTransfer(c, address.nodeId, index, subIndex,
                                                             pData, length, pN, pError);
                        });
}

BOOL CGatewayVCStoZuna::WriteValueBytes(const SDeviceCall& call, const SObjectAddress& address,
                                        WORD index, BYTE subIndex, const BYTE* pBytes,
                                        DWORD width, BOOL isSigned, DWORD* pCount,
                                        CErrorInfo* pErrorInfo)
{
    return WriteObject(call, address, index, subIndex, pBytes, width, isSigned, pCount,
                       pErrorInfo);
}

// ---- The OD transfer (mode 0) ---------------------------------------------------------------

BOOL CGatewayVCStoZuna::ReadODObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                             BYTE subIndex, CReadBuffer& buffer, DWORD* pCount,
                                             CErrorInfo* pErrorInfo)
{
    // A missing buffer is reported to BeginTransfer, and a refusal there ends the read before a
    // device command runs.
    if (!ObjectTransfer().BeginTransfer(call, buffer.IsPresent(), pCount, pErrorInfo))
        return FALSE;
    // Counted in 32 bits, so that no total wraps; every count is of bytes stored.
    DWORD remaining = std::min(buffer.Limit(), k_OdTransferLimit);
    // The room for the whole transfer is taken once, from offset 0. The position can then simply
    // advance from segment to segment, with no further request that might move the buffer.
    BYTE* pPosition = buffer.Room(0, remaining);
    if (buffer.OutOfMemory())
    {
        // Raised before the first device command, so there is no open transfer to conclude.
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    DWORD stored = 0;
    BOOL segmented = FALSE;
    BOOL result = DCS_ReadODObject(call, nodeId, index, subIndex, pPosition,
                                   static_cast<WORD>(remaining), &stored, &segmented, pErrorInfo);
    // The wrapper copies at most the length it is given, so stored cannot exceed remaining and the
    // unsigned subtraction cannot wrap.
    DWORD total = stored;
    remaining -= stored;
    pPosition += stored;
    // A first segment that fails, or that already holds the whole object, skips the loop. A failed
    // first segment is therefore not concluded; only a transfer that has continued past it is.
    while (result && segmented)
    {
        if (ObjectTransfer().AbortedBetweenSegments(call, nodeId, index, subIndex, pErrorInfo))
            return FALSE;
        // With a limit of 100 bytes and segments of 60, the second call is offered 40 and fills
        // the buffer. If the device still has more, the read ends here with success and a count of
        // 100.
        if (remaining == 0)
        {
            // The caller's buffer is full: the rest of the object is not asked for.
            ObjectTransfer().ConcludeTransfer(call, nodeId, index, subIndex);
            break;
        }
        result = DCS_ReadODObjectNextSegment(call, nodeId, pPosition, static_cast<WORD>(remaining),
                                             &stored, &segmented, pErrorInfo);
        // Bytes of a failed segment are not added to the total, so the count covers the segments
        // before it.
        if (!result)
        {
            ObjectTransfer().ConcludeTransfer(call, nodeId, index, subIndex);
            break;
        }
        // An empty segment with another announced makes no progress and could repeat forever. An
        // empty last segment is accepted.
        if (stored == 0 && segmented)
        {
            if (pCount)
                *pCount = total;
            return ObjectTransfer().FailTransfer(call, nodeId, index, subIndex, pErrorInfo);
        }
        total += stored;
        remaining -= stored;
        pPosition += stored;
    }
    if (pCount)
        *pCount = total;
    return result;
}

BOOL CGatewayVCStoZuna::WriteODObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                              BYTE subIndex, const void* pData, DWORD length,
                                              BOOL isSigned, DWORD* pCount,
                                              CErrorInfo* pErrorInfo)
{
    // Null data is reported to BeginTransfer even when the length is 0. With valid data and length
    // 0 the first command still runs, and the write succeeds if the device takes nothing and wants
    // no next segment.
    if (!ObjectTransfer().BeginTransfer(call, pData != nullptr, pCount, pErrorInfo))
        return FALSE;
    DWORD remaining = std::min(length, k_OdTransferLimit);
    const BYTE* pPosition = static_cast<const BYTE*>(pData);
    DWORD taken = 0;
    BOOL segmented = FALSE;
    // The device layer sends what of the whole it can carry in the first segment.
    DWORD offered = remaining;
    BOOL result = DCS_WriteODObject(call, nodeId, index, subIndex, pPosition,
                                    static_cast<WORD>(remaining), isSigned, &taken, &segmented,
                                    pErrorInfo);
    DWORD total = 0;
    // Each pass first checks and books the segment just sent, then sends the next one. A failed
    // first segment never enters the loop and leaves the total at 0.
    while (result)
    {
        // This check must come before the subtraction below: a taken count above remaining would
        // wrap it to a huge value and move the position past the data.
        if (taken > offered || (taken == 0 && segmented))
        {
            // More taken than was sent would move past the data; nothing taken never ends.
            if (pCount)
                *pCount = total;
            return ObjectTransfer().FailTransfer(call, nodeId, index, subIndex, pErrorInfo);
        }
        total += taken;
        remaining -= taken;
        pPosition += taken;
        // The device ends the transfer by wanting no next segment, even if bytes remain; the count
        // then tells the caller how many were taken.
        if (!segmented)
            break;
        if (ObjectTransfer().AbortedBetweenSegments(call, nodeId, index, subIndex, pErrorInfo))
            return FALSE;
        if (remaining == 0)
        {
            // The device wants more than it was told of.
            if (pCount)
                *pCount = total;
            return ObjectTransfer().FailTransfer(call, nodeId, index, subIndex, pErrorInfo);
        }
        // The size the device took last is the most it is offered next. For 150 bytes of which the
        // first segment takes 60, the next calls offer 60 and then 30.
        offered = std::min(remaining, taken);
        result = DCS_WriteODObjectNextSegment(call, nodeId, pPosition, static_cast<WORD>(offered),
                                              isSigned, &taken, &segmented, pErrorInfo);
        // The failed result also ends the loop, so the count holds only what was taken by the
        // earlier segments.
        if (!result)
            ObjectTransfer().ConcludeTransfer(call, nodeId, index, subIndex);
    }
    if (pCount)
        *pCount = total;
    return result;
}

// ---- Device services ------------------------------------------------------------------------

namespace
{
// A signature to sub-index 1 of the object, under the protocol time-out the device needs to
// answer it.
BOOL WriteSignature(CGatewayVCStoZuna& gateway, const SDeviceCall& call,
                    const SObjectAddress& address, WORD index, DWORD signature, DWORD timeoutMs,
                    CErrorInfo* pErrorInfo)
{
    // Without a manager there is no time-out to set; the call fails and leaves the error info
    // untouched.
    if (!call.pManager)
        return FALSE;
    // A named object, so that it lives until the write below has returned; as an unnamed temporary
    // it would be gone before the write began.
    CProtocolTimeout timeout(DeviceManagerOf(call), call.hDevice, timeoutMs);
    return gateway.WriteUInt32(call, address, index, NodeServiceObjects::k_AllSubIndex,
                               signature, pErrorInfo);
}
} // namespace

BOOL CGatewayVCStoZuna::StoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                        CErrorInfo* pErrorInfo)
{
    return WriteSignature(*this, call, address, NodeServiceObjects::k_StoreIndex, k_SaveSignature,
                          k_StoreTimeoutMs, pErrorInfo);
}

BOOL CGatewayVCStoZuna::RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                          CErrorInfo* pErrorInfo)
{
    return WriteSignature(*this, call, address, NodeServiceObjects::k_RestoreIndex, k_LoadSignature,
                          k_RestoreTimeoutMs, pErrorInfo);
}

// ---- The wrappers of the OD transfer --------------------------------------------------------

CCommandRoot* CGatewayVCStoZuna::Od(OdCommand which) const
{
    return m_odCommands[which].get();
}

KeptCommand::SRun CGatewayVCStoZuna::OdRun(OdCommand which, const SDeviceCall& call) const
{
    // The kept command carries no device of its own here; manager, device and transaction come
    // from the call at each run.
    return {Od(which), call.pManager, call.hDevice, call.hTransaction};
}

WORD CGatewayVCStoZuna::ReturnedWord(OdCommand which, int index) const
{
    // Reads what the last run left in the command, so it belongs directly after that run.
    return KeptCommand::ReturnedValue<WORD>(Od(which), index);
}

BOOL CGatewayVCStoZuna::DCS_WriteODObject(const SDeviceCall& call, WORD nodeId, WORD index,
                                          WORD subIndex, const void* pData, WORD length,
                                          BOOL isSigned, DWORD* pWritten, BOOL* pSegmented,
                                          CErrorInfo* pErrorInfo)
{
    // The flag is passed as a four-byte parameter, hence the LONG and the fixed values 1 and 0.
    const LONG signedDataType = isSigned ? 1 : 0;
    // Each entry gives the parameter number, the address of the value and its width in bytes. Node
    // id and sub-index are WORDs because two bytes are read from their addresses. The same length
    // fills parameters 3 and 4 and is also the width of the data in parameter 5.
    const BOOL result = KeptCommand::Run(OdRun(k_WriteODObject, call),
                                         {{0, &nodeId, 2},
                                          {1, &index, 2},
                                          {2, &subIndex, 2},
                                          {3, &length, 2},
                                          {4, &length, 2},
                                          {5, pData, length},
                                          {6, &signedDataType, 4}},
                                         pErrorInfo);
    // The returned values are fetched even after a failed run, so callers must look at the result
    // before they use them.
    if (pSegmented)
        *pSegmented = ReturnedWord(k_WriteODObject, 1) != 0;
    if (pWritten)
        *pWritten = ReturnedWord(k_WriteODObject, 2);
    return result;
}

BOOL CGatewayVCStoZuna::DCS_WriteODObjectNextSegment(const SDeviceCall& call, WORD nodeId,
                                                     const void* pData, WORD length, BOOL isSigned,
                                                     DWORD* pWritten, BOOL* pSegmented,
                                                     CErrorInfo* pErrorInfo)
{
    const LONG signedDataType = isSigned ? 1 : 0;
    // No index or sub-index is passed, only the node: the segment continues the object that
    // DCS_WriteODObject began, so that call must come first.
    const BOOL result = KeptCommand::Run(
        OdRun(k_WriteODObjectNextSegment, call),
        {{0, &nodeId, 2}, {1, &length, 2}, {2, pData, length}, {3, &signedDataType, 4}},
        pErrorInfo);
    if (pSegmented)
        *pSegmented = ReturnedWord(k_WriteODObjectNextSegment, 1) != 0;
    if (pWritten)
        *pWritten = ReturnedWord(k_WriteODObjectNextSegment, 2);
    return result;
}

BOOL CGatewayVCStoZuna::DCS_ReadODObject(const SDeviceCall& call, WORD nodeId, WORD index,
                                         WORD subIndex, void* pBuffer, WORD length, DWORD* pStored,
                                         BOOL* pSegmented, CErrorInfo* pErrorInfo)
{
    const BOOL result = KeptCommand::Run(
        OdRun(k_ReadODObject, call),
        {{0, &nodeId, 2}, {1, &index, 2}, {2, &subIndex, 2}, {3, &length, 2}}, pErrorInfo);
    if (pSegmented)
        *pSegmented = ReturnedWord(k_ReadODObject, 1) != 0;
    // The length bounds the copy, and the count is of the bytes copied into the buffer, not a
    // figure reported by the device.
    const DWORD stored = KeptCommand::CopyReturned(Od(k_ReadODObject), 3, pBuffer, length);
    if (pStored)
        *pStored = stored;
    return result;
}

BOOL CGatewayVCStoZuna::DCS_ReadODObjectNextSegment(const SDeviceCall& call, WORD nodeId,
                                                    void* pBuffer, WORD length, DWORD* pStored,
                                                    BOOL* pSegmented, CErrorInfo* pErrorInfo)
{
    // As with writing, only the node and the room left are passed, so this must follow a
    // DCS_ReadODObject on the same node that announced another segment.
    const BOOL result = KeptCommand::Run(OdRun(k_ReadODObjectNextSegment, call),
                                         {{0, &nodeId, 2}, {1, &length, 2}}, pErrorInfo);
    if (pSegmented)
        *pSegmented = ReturnedWord(k_ReadODObjectNextSegment, 1) != 0;
    // The data is returned parameter 3, as for the first segment, and the copy is again limited to
    // the room the caller has left.
    const DWORD stored =
        KeptCommand::CopyReturned(Od(k_ReadODObjectNextSegment), 3, pBuffer, length);
    if (pStored)
        *pStored = stored;
    return result;
}
