#pragma once
// "INFOTEAM SERIAL": the packages between the PC and the programmable controller. The PC sends
// a request frame (11-byte header, payload) and the controller acknowledges it with one byte;
// the controller's answer frame (8-byte header, payload) is acknowledged by the PC, which asks
// for a repeat of a damaged one. All numbers are little-endian.
//   request: PackageSize u32, ChunkSize u16, LastChunkFlag u8, CRC u32 (16-bit value), payload
//   answer:  payload length u32, CRC u32 (16-bit value), payload

#include <vector>

#include "core/CoreTypes.h"
#include "protocol/SerialLineStep.h"

constexpr BYTE k_InfoteamSerial_Accept = 0xF0;
constexpr BYTE k_InfoteamSerial_Repeat = 0x0F;

// CRC-16/XMODEM by table; an empty input, or one too long for the controller to check, gives 0.
WORD ComputeInfoteamCrc16(const BYTE* pBytes, DWORD count);

class CInfoteamSerialSendingFrame
{
public:
    static constexpr DWORD k_HeaderSize = 11;
    // The controller takes chunks of at most this many payload bytes.
    static constexpr DWORD k_MaxChunkSize = 132;

    // FALSE, leaving the frame empty, for a null or empty payload or a payload
    // larger than a chunk. Reports the payload's CRC as the checksum.
    BOOL BuildFrame(DWORD packageSize, WORD chunkSize, BYTE lastChunkFlag, DWORD* pChecksum,
                    const BYTE* pPayload, DWORD payloadSize);
    // The CRC of both frames' payloads (ComputeInfoteamCrc16).
    static WORD ComputeCrc16(const BYTE* pBytes, DWORD count)
    {
        return ComputeInfoteamCrc16(pBytes, count);
    }
    const BYTE* GetBuffer() const { return m_buffer.data(); }
    DWORD GetFrameLength() const { return static_cast<DWORD>(m_buffer.size()); }
    void Clear() { m_buffer.clear(); }

private:
    std::vector<BYTE> m_buffer;
};

class CInfoteamSerialReceivingFrame
{
public:
    static constexpr DWORD k_HeaderSize = 8;
    static constexpr DWORD k_LengthSize = 4;
    // However large a limit a caller gives, no answer above this is taken: the length comes
    // from the line and must not drive an allocation (nor wrap the frame size).
    static constexpr DWORD k_MaxPayload = 0x10000;

    // FALSE, leaving the frame empty, when L exceeds the largest accepted payload (or the
    // protocol's own bound); else a zeroed buffer of L + 8 bytes with L in front.
    BOOL InitReceiveFrame(DWORD payloadLength, DWORD largestAccepted);
    // Where the CRC field and the payload (4 + L bytes) are received.
    BYTE* GetAfterLength();
    DWORD GetAfterLengthSize() const;
    // The 32-bit CRC field equals the payload's 16-bit CRC.
    BOOL CheckCrc() const;
    BOOL GetFrameData(DWORD* pPackageSize, DWORD* pChecksum, std::vector<BYTE>* pPayload) const;
    DWORD GetFrameLength() const { return static_cast<DWORD>(m_buffer.size()); }
    void Clear() { m_buffer.clear(); }

private:
    std::vector<BYTE> m_buffer;
};

// The request package of one exchange.
struct InfoteamSerialRequest
{
    DWORD packageSize = 0;
    WORD chunkSize = 0;
    BYTE lastChunkFlag = 0;
    const BYTE* pPayload = nullptr;
    DWORD payloadSize = 0;
};

struct SInfoteamSerialSenderStates
{
    enum State { RESET_PORT, WRITE_FRAME, READ_ACK, FINISHED };
};

// Sends a request, up to three times while the controller asks for a repeat.
class CInfoteamSerialSender : public TSerialLineMachine<SInfoteamSerialSenderStates>
{
public:
    static constexpr DWORD k_MaxTries = 3;

    // The frame and the payload must outlive the exchange.
    void Start(CInfoteamSerialSendingFrame* pFrame, const InfoteamSerialRequest& request);
    void OnResetPort();
    void OnWritten(BOOL success, DWORD bytesWritten);
    void OnRead(BOOL success, const BYTE* pData, DWORD bytesRead);
    // The payload's CRC of the last frame built.
    DWORD GetChecksum() const { return m_checksum; }

private:
    void BeginTry();
    void Enter(State state);

    CInfoteamSerialSendingFrame* m_pFrame = nullptr;
    InfoteamSerialRequest m_request;
    DWORD m_try = 0;
    DWORD m_checksum = 0;
};

struct SInfoteamSerialReceiverStates
{
    enum State { WAIT_LENGTH, READ_BODY, RESET_PORT, WRITE_ACK, FINISHED };
};

// Receives an answer, refusing a damaged one with a repeat request on the first two tries and
// accepting it, as an error, on the third.
class CInfoteamSerialReceiver : public TSerialLineMachine<SInfoteamSerialReceiverStates>
{
public:
    static constexpr DWORD k_MaxTries = 3;

    // Each try waits for the answer's length until the time-out (ms) has passed since its
    // start; a time-out of 0 allows one read, bounded by the port's own read time-out.
    void Start(CInfoteamSerialReceivingFrame* pFrame, DWORD largestAccepted, DWORD nowMs,
               DWORD timeoutMs);
    void OnResetPort();
    void OnWritten(BOOL success, DWORD bytesWritten, DWORD nowMs);
    void OnRead(BOOL success, const BYTE* pData, DWORD bytesRead, DWORD nowMs);

private:
    void BeginTry(DWORD nowMs);
    void Enter(State state);

    CInfoteamSerialReceivingFrame* m_pFrame = nullptr;
    DWORD m_largestAccepted = 0;
    DWORD m_try = 0;
    DWORD m_tryStartMs = 0;
    DWORD m_timeoutMs = 0;
    BYTE m_ack = k_InfoteamSerial_Accept;
    // The outcome of the try's body read: 0 for a good frame, else the code it ends with.
    DWORD m_frameError = 0;
};
