#pragma once
// "TARLO SERIAL V2" framing, kept pure: bytes in, bytes out, time passed in.
//
// On the wire a request and an answer look alike:
//
//   DLE 0x90 | STX 0x02 | OpCode | Len | Data (2 x Len bytes) | CRC low | CRC high
//
// Len counts 16-bit words, so odd data is padded with one 0x00. Every 0x90 after the STX is sent
// twice. There is no end marker: the receiver knows the length from Len. A DLE STX inside a frame
// starts a new frame.
//
// The CRC is CRC-16/XMODEM (0x1021, initial 0, no reflection, no final XOR) over the unstuffed
// body without the CRC, fed as 16-bit words: OpCode + 256 x Len first, then d[2i] + 256 x d[2i+1],
// each word most significant bit first.

#include <functional>
#include <vector>

#include "platform/Types.h"

namespace SerialV2
{
inline constexpr BYTE k_Dle = 0x90;
inline constexpr BYTE k_Stx = 0x02;
// Len is one byte of 16-bit words.
inline constexpr DWORD k_MaxDataSize = 2 * 0xFF;
} // namespace SerialV2

// The bitwise CRC of the device: for each word, each bit from 15 down to 0 is shifted into the
// register, XOR 0x1021 when the bit shifted out was 1; then 16 zero bits follow.
WORD CalcSerialV2Crc(const WORD* pWords, DWORD wordCount);
// The same over a byte sequence taken as little-endian words (an odd last byte is left out).
WORD CalcSerialV2Crc(const BYTE* pBytes, DWORD byteCount);

class CTarloSerialV2Frame
{
public:
    CTarloSerialV2Frame() = default;

    // Builds a request: pads odd data with a 0x00 in the caller's buffer, reports Len and the
    // CRC, and holds the frame exactly as it goes on the wire. FALSE for a null output, or for
    // data that Len cannot carry (more than 510 bytes): such a request is refused whole rather
    // than sent cut short.
    BOOL BuildFrame(BYTE opCode, BYTE* pLength, std::vector<BYTE>* pData, WORD* pCrc);

    // Prepares the buffer for an answer of Len words (or, for Len 0, of the fallback size the
    // caller expects): DLE, STX, OpCode and Len, then room for the data and the CRC.
    BOOL InitReceiveFrame(BYTE opCode, BYTE length, DWORD fallbackSize);
    // Data and CRC bytes of the answer, in order; FALSE when the frame is full.
    BOOL StoreReceivedByte(BYTE value);
    // Every data and CRC byte has arrived.
    bool IsReceiveComplete() const;
    // Bytes of data and CRC that are still to come.
    DWORD GetMissingByteCount() const;
    // The CRC of OpCode, Len and data matches the received one.
    bool CheckCrc() const;
    // The received answer; FALSE for null outputs or an incomplete frame.
    BOOL GetFrameData(BYTE* pOpCode, BYTE* pLength, std::vector<BYTE>* pData, WORD* pCrc) const;

    void Clear();
    const BYTE* GetBuffer() const { return m_buffer.data(); }
    DWORD GetFrameLength() const { return static_cast<DWORD>(m_buffer.size()); }
    DWORD GetDataSize() const { return m_dataSize; }

private:
    static constexpr DWORD k_HeaderSize = 4; // DLE, STX, OpCode, Len
    static constexpr DWORD k_CrcSize = 2;

    std::vector<BYTE> m_buffer;
    DWORD m_dataSize = 0;   // answer: data bytes expected
    DWORD m_stored = 0;     // answer: data and CRC bytes stored so far
};

// The receiver's state machine, fed one byte at a time. It knows how many bytes the frame still
// needs, so that reads never ask for bytes beyond the end of the frame.
class CTarloSerialV2FrameDecoder
{
public:
    enum EResult
    {
        NEED_MORE,
        COMPLETE,
        FAILED, // GetError() tells why
    };

    // fallbackSize: the answer size the caller expects, used when the answer's Len is 0.
    CTarloSerialV2FrameDecoder(CTarloSerialV2Frame& frame, DWORD fallbackSize);

    EResult Feed(BYTE value);
    // A read that brought no byte: harmless while seeking the frame start, fatal inside a frame.
    EResult FetchFailed();
    // Still looking for the DLE that starts a frame; only here may the caller's time run out.
    bool IsSeekingFrameStart() const { return m_state == SEEK_DLE; }
    // The number of bytes the frame still needs if no further byte were doubled.
    DWORD GetBytesWanted() const;
    DWORD GetError() const { return m_error; }

private:
    enum EState
    {
        SEEK_DLE,
        SEEK_STX,
        OPCODE,
        LENGTH,
        DATA,
    };

    void StartBody();
    EResult Fail(DWORD errorCode);
    // The stuffing rule inside a frame: DLE DLE stands for one DLE, DLE STX starts the frame
    // anew, DLE and any other byte fails. True when value is a byte of the frame; else
    // *pResult tells what the feed returns.
    bool Destuff(BYTE value, EResult* pResult);
    // The op-code and Len bytes, and the data and CRC bytes, once destuffed.
    EResult Header(BYTE value);
    EResult Body(BYTE value);

    CTarloSerialV2Frame& m_frame;
    DWORD m_fallbackSize;
    EState m_state = SEEK_DLE;
    bool m_escape = false;
    BYTE m_opCode = 0;
    DWORD m_error = 0;
};

// Where the receive loop gets its bytes: Read brings exactly count bytes or fails (a short read
// counts as failed, its bytes are dropped).
using SerialV2ReadFunction = std::function<bool(DWORD count, std::vector<BYTE>* pBytes)>;
// Milliseconds of a monotonic clock; differences are taken with 32-bit wrap-around.
using SerialV2Clock = std::function<DWORD()>;

// Receives one answer frame: seeks the frame start until the time-out has passed (a time-out of
// 0 fails at once) or isAborted says so, then reads the frame, each read asking for what the
// frame still needs.
// FALSE with the error code 0x34000002 (a DLE followed by a byte other than DLE or STX),
// 0x34000003 (bad CRC) or 0x34000007 (time-out, or a failed read inside a frame).
BOOL ReceiveSerialV2Frame(const SerialV2ReadFunction& read, const SerialV2Clock& clock,
                          DWORD timeoutMs, DWORD fallbackSize, CTarloSerialV2Frame* pFrame,
                          DWORD* pErrorCode, const std::function<bool()>& isAborted = {});
