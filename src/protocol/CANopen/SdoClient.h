#pragma once
// The client side of an SDO transfer (CiA 301), written once for the device gateways of every
// family to "CANopen" (drives, ZUNA2 P with the nodes behind it, ZUNA P): each runs the services
// of its transfers (initiate, segments, abort) as the stack's commands and hands the answers
// here, with what is its own (the node, its device command's parameters). This side keeps the
// transfer's object and node, the toggle and the bytes counted against the size the server
// announced, checks every answer against them and decides how a transfer that breaks ends: the
// error its command fails with, and the abort with its code that tells the server, unless the
// server has ended the transfer itself (its abort, an expedited answer, or its last segment
// with the other toggle; one that ends short of the announced size is told all the same).
//
// Below it, the "CANopen" stack's gateway reads each answer from the bytes its frame carries
// (CCANopenFrame) and waits for it until a deadline (CCANopenResponseWait); an answer cut short
// of what its command byte needs it ends with this side's abort for it, whose code its command
// then fails with. Pure: answers in, verdicts out; nothing here sends or waits.

#include <algorithm>
#include <optional>

#include "core/ErrorCodes.h"
#include "platform/Types.h"

// The answer to "Initiate SDO Upload", as the stack's command returns it.
struct SSdoUploadAnswer
{
    BOOL expeditedTransfer = FALSE;
    BOOL sizeIndicated = FALSE;
    BYTE nonValidNbOfBytes = 0;
    BYTE data[4] = {};
    DWORD abortCode = 0;
};

// The answer to "Upload SDO Segment".
struct SSdoSegmentAnswer
{
    BOOL toggle = FALSE;
    BYTE nonValidNbOfBytes = 0;
    BOOL noMoreSegments = FALSE;
    BYTE data[7] = {};
    DWORD abortCode = 0;

    // The segment's data bytes.
    BYTE Count() const { return static_cast<BYTE>(7 - std::min<BYTE>(nonValidNbOfBytes, 7)); }
};

// How a step of a transfer ended: the error its command fails with (0: the transfer goes on, or
// ended well) and the abort the client owes the server (0: none).
struct SSdoVerdict
{
    DWORD error = 0;
    DWORD abortCode = 0;

    bool Ok() const { return error == 0; }
};

class CSdoClient
{
public:
    // The codes the client tells a server with an abort.
    static constexpr DWORD k_AbortToggle = k_Error_SdoToggle;
    // Also the abort of an answer cut short: its frame lacks what its command byte needs.
    static constexpr DWORD k_AbortCommandSpecifier = k_Error_SdoCommandSpecifier;
    static constexpr DWORD k_AbortLengthMismatch = k_Error_SdoServiceParameter;
    static constexpr DWORD k_AbortGeneralError = k_Error_SdoGeneral;

    // The largest node id of a CANopen network. A request to a larger one goes out on the COB-ID
    // of another service (0x680 and up), and its answer is another's.
    static constexpr DWORD k_LargestNodeId = 127;

    // A transfer of the object index:subIndex at the node begins: its first segment carries
    // toggle 0, and no size is expected until an upload's answer announces one.
    void Begin(BYTE node, WORD index, BYTE subIndex);
    BYTE Node() const { return m_node; }
    WORD Index() const { return m_index; }
    BYTE SubIndex() const { return m_subIndex; }
    // The toggle of the next segment, for a family whose commands leave it to the gateway;
    // flips it for the one after.
    BOOL NextToggle();

    // The bytes an expedited upload answer carries: as many as it indicates, else 4.
    static DWORD ExpeditedLength(const SSdoUploadAnswer& answer)
    {
        return answer.sizeIndicated ? 4u - (answer.nonValidNbOfBytes & 3) : 4u;
    }
    // Whether a segmented upload answer announces an object of 1 to room bytes: the segments
    // then bring what a read of room bytes takes. CiA 301 lets a server answer any object in
    // segments.
    static bool Fits(const SSdoUploadAnswer& answer, DWORD room);
    // The segmented upload that the answer opened: its segments are counted against the size it
    // announced, if one other than 0.
    void ExpectUpload(const SSdoUploadAnswer& answer);
    // The server's segmented answer to a read that cannot take it (the object is larger than
    // the read, or of no size told): the client ends the server's transfer.
    static SSdoVerdict Declined(DWORD error) { return {error, k_AbortGeneralError}; }

    // A transfer that brought more than its size, or less.
    static SSdoVerdict LengthMismatch() { return {k_AbortLengthMismatch, k_AbortLengthMismatch}; }

    // One segment read with the toggle asked for. An answer with the other toggle breaks the
    // transfer, told to the server unless it was its last segment; so does a transfer that goes
    // past the size announced or ends short of it, told to the server in either case.
    SSdoVerdict OnUploadSegment(BOOL toggle, const SSdoSegmentAnswer& answer);
    // One segment written with the toggle; the server answered answeredToggle. The other toggle
    // breaks the transfer, told to the server unless the segment was the last.
    static SSdoVerdict OnDownloadSegment(BOOL toggle, BOOL answeredToggle, BOOL last);

private:
    BYTE m_node = 0;
    WORD m_index = 0;
    BYTE m_subIndex = 0;
    BOOL m_toggle = FALSE;
    std::optional<DWORD> m_uploadSize;
    DWORD m_uploaded = 0;
};
