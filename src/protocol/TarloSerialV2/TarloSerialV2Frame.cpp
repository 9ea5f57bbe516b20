/*
 * Builds request frames and decodes answer frames without touching an interface itself.
 * ReceiveSerialV2Frame pulls bytes through the read function and feeds them to
 * CTarloSerialV2FrameDecoder, which removes the byte stuffing, stores the answer in the caller's
 * CTarloSerialV2Frame and checks the CRC at the last byte. A frame object holds stuffed wire bytes
 * after BuildFrame but unstuffed bytes after InitReceiveFrame. The decoder keeps only a reference,
 * so the frame must outlive it.
 */
#include "protocol/TarloSerialV2/TarloSerialV2Frame.h"

#include "core/ErrorCodes.h"
#include "protocol/SerialFrameBody.h"

// ---- CRC ------------------------------------------------------------------------------------

namespace
{
constexpr WORD k_Polynomial = 0x1021;

// Message bits enter at the low end of the register, so a word acts on the polynomial only as
// later bits push it out at the top.
WORD ShiftWord(WORD crc, WORD word)
{
    for (int bit = 15; bit >= 0; --bit)
    {
        // The top bit has to be read before the shift discards it.
        const bool carry = (crc & 0x8000) != 0;
        crc = static_cast<WORD>((crc << 1) | ((word >> bit) & 1));
        if (carry)
            crc ^= k_Polynomial;
    }
    return crc;
}
} // namespace

WORD CalcSerialV2Crc(const WORD* pWords, DWORD wordCount)
{
    WORD crc = 0;
    for (DWORD i = 0; pWords && i < wordCount; ++i)
        crc = ShiftWord(crc, pWords[i]);
    // The 16 zero bits push the last word through the register. For the single word 0x0001 the
    // register holds 0x0001 before this step; 15 shifts make it 0x8000, and the 16th carries out
    // and leaves 0x1021. No words at all give 0.
    return ShiftWord(crc, 0);
}

WORD CalcSerialV2Crc(const BYTE* pBytes, DWORD byteCount)
{
    std::vector<WORD> words(byteCount / 2);
    // The low byte comes first: bytes 0x60 0x02 form the word 0x0260.
    for (DWORD i = 0; pBytes && i < words.size(); ++i)
        words[i] = static_cast<WORD>(pBytes[2 * i] | (pBytes[2 * i + 1] << 8));
    return CalcSerialV2Crc(words.data(), static_cast<DWORD>(words.size()));
}

// ---- CTarloSerialV2Frame --------------------------------------------------------------------

void CTarloSerialV2Frame::Clear()
{
    m_buffer.clear();
    m_dataSize = 0;
    m_stored = 0;
}

BOOL CTarloSerialV2Frame::BuildFrame(BYTE opCode, BYTE* pLength, std::vector<BYTE>* pData,
                                     WORD* pCrc)
{
    // Cleared before any check, so a refused build leaves an empty frame, not the previous
    // request.
    Clear();
    if (!pLength || !pData || !pCrc)
        return FALSE;
    if (pData->size() % 2 != 0)
        pData->push_back(0x00);
    // Tested after padding: 510 bytes pass, while 511 have become 512 and are refused. The
    // caller's vector keeps the padding byte in that case.
    if (pData->size() > SerialV2::k_MaxDataSize)
        return FALSE;
    // The limit above keeps this at 255 or less, so the cast loses nothing.
    const BYTE length = static_cast<BYTE>(pData->size() / 2);

    std::vector<BYTE> body;
    const WORD crc = AppendCheckedBody<&CalcSerialV2Crc>(&body, opCode, length, *pData);

    // Room for the worst case, every body byte doubled: 4 data bytes make a body of 8 and a
    // reserve of 18.
    m_buffer.reserve(2 + 2 * body.size());
    m_buffer.push_back(SerialV2::k_Dle);
    m_buffer.push_back(SerialV2::k_Stx);
    for (BYTE value : body)
    {
        m_buffer.push_back(value);
        // Doubling covers the whole body, Len and CRC included: a Len of 0x90, for 288 data bytes,
        // goes out as 0x90 0x90. The opening DLE is added outside this loop and stays single.
        if (value == SerialV2::k_Dle)
            m_buffer.push_back(value);
    }
    *pLength = length;
    *pCrc = crc;
    return TRUE;
}

BOOL CTarloSerialV2Frame::InitReceiveFrame(BYTE opCode, BYTE length, DWORD fallbackSize)
{
    Clear();
    // A Len of 0 leaves the size to the caller: answers longer than Len can tell come so. The
    // caller's size is that of a buffer it holds, so it bounds the frame.
    m_dataSize = length ? 2u * length : fallbackSize;
    // Len 3 gives 6 data bytes and a buffer of 4 + 6 + 2 = 12.
    m_buffer.assign(k_HeaderSize + m_dataSize + k_CrcSize, 0);
    m_buffer[0] = SerialV2::k_Dle;
    m_buffer[1] = SerialV2::k_Stx;
    m_buffer[2] = opCode;
    m_buffer[3] = length;
    return TRUE;
}

BOOL CTarloSerialV2Frame::StoreReceivedByte(BYTE value)
{
    // A buffer shorter than the header means that InitReceiveFrame has not run since the last
    // Clear.
    if (m_buffer.size() < k_HeaderSize || IsReceiveComplete())
        return FALSE;
    m_buffer[k_HeaderSize + m_stored++] = value;
    return TRUE;
}

bool CTarloSerialV2Frame::IsReceiveComplete() const
{
    return m_buffer.size() >= k_HeaderSize && m_stored == m_dataSize + k_CrcSize;
}

DWORD CTarloSerialV2Frame::GetMissingByteCount() const
{
    if (m_buffer.size() < k_HeaderSize)
        return 0;
    // Cannot wrap below zero, because StoreReceivedByte refuses bytes once the frame is complete.
    return m_dataSize + k_CrcSize - m_stored;
}

bool CTarloSerialV2Frame::CheckCrc() const
{
    if (!IsReceiveComplete())
        return false;
    const DWORD crcOffset = k_HeaderSize + m_dataSize;
    const WORD received = static_cast<WORD>(m_buffer[crcOffset] | (m_buffer[crcOffset + 1] << 8));
    // Starts at offset 2 to leave out DLE and STX; the 2 added to the data size stands for OpCode
    // and Len.
    return CalcSerialV2Crc(m_buffer.data() + 2, 2 + m_dataSize) == received;
}

BOOL CTarloSerialV2Frame::GetFrameData(BYTE* pOpCode, BYTE* pLength, std::vector<BYTE>* pData,
                                       WORD* pCrc) const
{
    if (!pOpCode || !pLength || !pData || !pCrc || !IsReceiveComplete())
        return FALSE;
    const DWORD crcOffset = k_HeaderSize + m_dataSize;
    *pOpCode = m_buffer[2];
    *pLength = m_buffer[3];
    pData->assign(m_buffer.begin() + k_HeaderSize, m_buffer.begin() + crcOffset);
    *pCrc = static_cast<WORD>(m_buffer[crcOffset] | (m_buffer[crcOffset + 1] << 8));
    return TRUE;
}

// ---- CTarloSerialV2FrameDecoder -------------------------------------------------------------

CTarloSerialV2FrameDecoder::CTarloSerialV2FrameDecoder(CTarloSerialV2Frame& frame,
                                                       DWORD fallbackSize)
    : m_frame(frame), m_fallbackSize(fallbackSize)
{
    // An earlier answer in a reused frame object must not pass for the new one.
    m_frame.Clear();
}

// Serves both the first DLE STX and one met inside a frame; in the second case everything stored
// so far is dropped.
void CTarloSerialV2FrameDecoder::StartBody()
{
    m_state = OPCODE;
    m_escape = false;
    m_opCode = 0;
    m_frame.Clear();
}

CTarloSerialV2FrameDecoder::EResult CTarloSerialV2FrameDecoder::Fail(DWORD errorCode)
{
    m_error = errorCode;
    return FAILED;
}

DWORD CTarloSerialV2FrameDecoder::GetBytesWanted() const
{
    switch (m_state)
    {
    case SEEK_DLE:
        return 4; // DLE, STX, OpCode, Len
    case SEEK_STX:
        return 3;
    case OPCODE:
        return 2;
    case LENGTH:
        return 1;
    case DATA:
        // With Len 2 this is 4 + 2 = 6 bytes. If one of them was a doubling DLE, only 5 are stored
        // and the next call asks for 1 more.
        return m_frame.GetMissingByteCount();
    }
    return 1;
}

CTarloSerialV2FrameDecoder::EResult CTarloSerialV2FrameDecoder::FetchFailed()
{
    // Silence before a frame is normal, so the loop goes round and tests its time-out again.
    if (m_state == SEEK_DLE)
        return NEED_MORE;
    return Fail(k_Error_SerialV2_FailedReadingData);
}

CTarloSerialV2FrameDecoder::EResult CTarloSerialV2FrameDecoder::Feed(BYTE value)
{
    switch (m_state)
    {
    case SEEK_DLE:
        if (value == SerialV2::k_Dle)
            m_state = SEEK_STX;
        return NEED_MORE;
    case SEEK_STX:
        // A further DLE keeps the state, so DLE DLE STX still starts a frame.
        if (value == SerialV2::k_Stx)
            StartBody();
        else if (value != SerialV2::k_Dle)
            return Fail(k_Error_SerialV2_FailedDestuffing);
        return NEED_MORE;
    case OPCODE:
    case LENGTH:
    case DATA:
    {
        // Stays NEED_MORE for the first DLE of a pair and for a restart; Destuff changes it only
        // on failure.
        EResult result = NEED_MORE;
        if (!Destuff(value, &result))
            return result;
        return m_state == DATA ? Body(value) : Header(value);
    }
    }
    return Fail(k_Error_Internal);
}

bool CTarloSerialV2FrameDecoder::Destuff(BYTE value, EResult* pResult)
{
    if (!m_escape && value == SerialV2::k_Dle)
    {
        // Kept in a member, so a pair may be split between two reads.
        m_escape = true;
        return false;
    }
    if (!m_escape)
        return true;
    m_escape = false;
    if (value == SerialV2::k_Dle)
        return true;
    if (value == SerialV2::k_Stx)
        StartBody();
    else
        *pResult = Fail(k_Error_SerialV2_FailedDestuffing);
    return false;
}

CTarloSerialV2FrameDecoder::EResult CTarloSerialV2FrameDecoder::Header(BYTE value)
{
    if (m_state == OPCODE)
    {
        m_opCode = value;
        m_state = LENGTH;
        return NEED_MORE;
    }
    // InitReceiveFrame clears the frame and needs Len for its size, which is why the op-code was
    // held in m_opCode until now.
    m_frame.InitReceiveFrame(m_opCode, value, m_fallbackSize);
    m_state = DATA;
    // An answer without data and CRC bytes cannot be: the CRC always follows.
    return NEED_MORE;
}

CTarloSerialV2FrameDecoder::EResult CTarloSerialV2FrameDecoder::Body(BYTE value)
{
    m_frame.StoreReceivedByte(value);
    if (!m_frame.IsReceiveComplete())
        return NEED_MORE;
    if (!m_frame.CheckCrc())
        return Fail(k_Error_SerialV2_BadCrc);
    return COMPLETE;
}

// ---- Receive loop ---------------------------------------------------------------------------

BOOL ReceiveSerialV2Frame(const SerialV2ReadFunction& read, const SerialV2Clock& clock,
                          DWORD timeoutMs, DWORD fallbackSize, CTarloSerialV2Frame* pFrame,
                          DWORD* pErrorCode, const std::function<bool()>& isAborted)
{
    // Stands as the result when the read function, the clock or the frame is missing.
    DWORD errorCode = k_Error_Internal;
    BOOL result = FALSE;
    if (read && clock && pFrame)
    {
        CTarloSerialV2FrameDecoder decoder(*pFrame, fallbackSize);
        std::vector<BYTE> buffer;
        size_t position = 0;
        const DWORD start = clock();
        for (;;)
        {
            // Neither time nor abort is tested once a DLE has been seen; from there a failed read
            // ends the wait. The unsigned difference survives a clock wrap: from 0xFFFFFFF0 to
            // 0x00000010 is 32 ms.
            if (decoder.IsSeekingFrameStart() &&
                (static_cast<DWORD>(clock() - start) >= timeoutMs || (isAborted && isAborted())))
            {
                errorCode = k_Error_SerialV2_FailedReadingData;
                break;
            }
            // Reads again only when every buffered byte has been fed, since a read may bring
            // several decoder steps at once.
            if (position >= buffer.size())
            {
                const DWORD wanted = decoder.GetBytesWanted();
                buffer.clear();
                position = 0;
                if (!read(wanted, &buffer) || buffer.size() != wanted)
                {
                    // Emptying the buffer drops the bytes of a short read and makes the next pass
                    // read afresh.
                    buffer.clear();
                    if (decoder.FetchFailed() == CTarloSerialV2FrameDecoder::FAILED)
                    {
                        errorCode = decoder.GetError();
                        break;
                    }
                    continue;
                }
            }
            const CTarloSerialV2FrameDecoder::EResult step = decoder.Feed(buffer[position++]);
            if (step == CTarloSerialV2FrameDecoder::COMPLETE)
            {
                errorCode = 0;
                result = TRUE;
                break;
            }
            if (step == CTarloSerialV2FrameDecoder::FAILED)
            {
                errorCode = decoder.GetError();
                break;
            }
        }
        // Leaves no partial or corrupt answer in the caller's frame.
        if (!result)
            pFrame->Clear();
    }
    if (pErrorCode)
        *pErrorCode = errorCode;
    return result;
}
