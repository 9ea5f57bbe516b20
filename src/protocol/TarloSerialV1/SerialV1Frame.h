#pragma once
// "TARLO_RS232": the frame and the two halves of an exchange. The receiving side acknowledges
// the op-code of each frame with one byte and the rest of the frame with another; there is no
// start marker and no stuffing. On the line a request runs:
//   PC: OpCode   device: 'O'   PC: Len-1, Data, CRC   device: 'O'
// and its answer:
//   device: OpCode   PC: 'O'   device: Len-1, Data, CRC   PC: 'O' (CRC right) or 'F'
// The frame holds the unencoded bytes OpCode, Len-1, Data (Len-1 + 1 words), CRC (low byte
// first).

#include <vector>

#include "core/CoreTypes.h"
#include "protocol/SerialLineStep.h"

constexpr BYTE k_SerialV1_Accept = 'O';
constexpr BYTE k_SerialV1_Reject = 'F';

class CTarloSerialV1Frame
{
public:
    static constexpr DWORD k_LengthSize = 1;
    static constexpr DWORD k_OpCodeSize = 1;
    static constexpr DWORD k_CrcSize = 2;
    // Len-1 is one byte: a frame carries at most 256 words.
    static constexpr DWORD k_MaxDataSize = 512;

    // Builds a request. Odd data get one 0x00 (the caller's data grow by one byte); Len-1 is
    // the word count less one (0 for no data) and the CRC covers every byte before it. FALSE,
    // leaving the frame empty, for a null output or more data than Len-1 can count.
    BOOL BuildFrame(BYTE opCode, BYTE* pLenMinus1, std::vector<BYTE>* pData, WORD* pCrc);
    // Prepares an answer of Len-1 + 1 words: a zeroed buffer with OpCode and Len-1 in front.
    BOOL InitReceiveFrame(BYTE opCode, BYTE lenMinus1);
    // TRUE when the last two bytes, low byte first, are the CRC of the bytes before them.
    BOOL CheckCrc() const;
    // The answer's fields; the data replace the caller's buffer.
    BOOL GetFrameData(BYTE* pOpCode, BYTE* pLenMinus1, std::vector<BYTE>* pData,
                      WORD* pCrc) const;
    void Clear() { m_buffer.clear(); }

    // CRC-16/XMODEM over 16-bit words fed most significant bit first: the first word is
    // OpCode * 256 + Len-1, each further one d[2i] + 256 * d[2i+1].
    static WORD CalcSerialV1Crc(const WORD* pWords, DWORD wordCount);
    // The same over a frame's bytes (an even count), paired into those words.
    static WORD CalcFrameCrc(const BYTE* pBytes, DWORD count);

    const BYTE* GetBuffer() const { return m_buffer.data(); }
    DWORD GetFrameLength() const { return static_cast<DWORD>(m_buffer.size()); }
    // Everything after the op-code: what goes on the line once the op-code is accepted.
    const BYTE* GetAfterOpCode() const;
    // Where an answer's data and CRC are received.
    BYTE* GetDataPart();
    DWORD GetDataSize() const;

private:
    std::vector<BYTE> m_buffer;
};

struct SSerialV1SenderStates
{
    enum State { WRITE_OPCODE, READ_OPCODE_ACK, WRITE_REST, READ_FRAME_ACK, FINISHED };
};

// Sends a built request: op-code, its acknowledge, the rest, its acknowledge.
class CTarloSerialV1Sender : public TSerialLineMachine<SSerialV1SenderStates>
{
public:
    // The frame must outlive the exchange and stay unchanged during it.
    void Start(const CTarloSerialV1Frame* pFrame);
    void OnWritten(BOOL success, DWORD bytesWritten);
    void OnRead(BOOL success, const BYTE* pData, DWORD bytesRead);

private:
    void Enter(State state);

    const CTarloSerialV1Frame* m_pFrame = nullptr;
};

struct SSerialV1ReceiverStates
{
    enum State { WAIT_OPCODE, WRITE_OPCODE_ACK, READ_LENGTH, READ_DATA, WRITE_FRAME_ACK, FINISHED };
};

// Receives an answer into a frame: waits for the op-code, acknowledges it, reads Len-1, then
// data and CRC, and answers 'O' or 'F'.
class CTarloSerialV1Receiver : public TSerialLineMachine<SSerialV1ReceiverStates>
{
public:
    // Waiting for the op-code ends when the time-out (ms) has passed since `nowMs`; a time-out
    // of 0 allows one read, bounded by the port's own read time-out, so the wait always ends.
    void Start(CTarloSerialV1Frame* pFrame, DWORD nowMs, DWORD timeoutMs);
    void OnWritten(BOOL success, DWORD bytesWritten);
    void OnRead(BOOL success, const BYTE* pData, DWORD bytesRead, DWORD nowMs);

private:
    void Enter(State state);

    CTarloSerialV1Frame* m_pFrame = nullptr;
    DWORD m_startMs = 0;
    DWORD m_timeoutMs = 0;
    BYTE m_opCode = 0;
    BYTE m_ack = k_SerialV1_Accept;
};
