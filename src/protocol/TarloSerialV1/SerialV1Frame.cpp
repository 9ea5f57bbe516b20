/*
 * Builds and checks the frames of the protocol and steps through both halves of an exchange
 * without touching a port. The sender and the receiver each hold a state and the step that belongs
 * to it; the driver performs the step and reports through OnWritten or OnRead, which enters the
 * next state or fails. Start has to come first, since the machines work on the frame it is given.
 * The receiver sizes its frame only when Len-1 has arrived, and the CRC check then decides which
 * acknowledge goes out.
 */
#include "protocol/TarloSerialV1/SerialV1Frame.h"

#include <algorithm>

#include "core/ErrorCodes.h"
#include "protocol/SerialFrameBody.h"

namespace
{
constexpr DWORD k_HeaderSize = CTarloSerialV1Frame::k_OpCodeSize + CTarloSerialV1Frame::k_LengthSize;

WORD PairBytes(BYTE high, BYTE low)
{
    return static_cast<WORD>((high << 8) | low);
}
} // namespace

BOOL CTarloSerialV1Frame::BuildFrame(BYTE opCode, BYTE* pLenMinus1, std::vector<BYTE>* pData,
                                     WORD* pCrc)
{
    // Cleared before the checks, so a refused call leaves no earlier frame behind and the sender's
    // Start rejects the empty one.
    m_buffer.clear();
    if (!pLenMinus1 || !pData || !pCrc)
        return FALSE;
    // More would wrap Len-1 and put a frame on the line whose length contradicts its data.
    const size_t paddedSize = pData->size() + (pData->size() % 2);
    // 511 bytes pad to 512 and pass; 513 would become 514 and are refused with the caller's data
    // unchanged.
    if (paddedSize > k_MaxDataSize)
        return FALSE;
    if (pData->size() % 2)
        pData->push_back(0x00);

    const DWORD size = static_cast<DWORD>(pData->size());
    // Six bytes give 7 / 2 - 1 = 2. Without the test for 0, empty data would give 0 - 1, which is
    // 255 as a byte.
    const BYTE lenMinus1 = size > 0 ? static_cast<BYTE>((size + 1) / 2 - 1) : 0;
    *pCrc = AppendCheckedBody<&CalcFrameCrc>(&m_buffer, opCode, lenMinus1, *pData);
    *pLenMinus1 = lenMinus1;
    return TRUE;
}

BOOL CTarloSerialV1Frame::InitReceiveFrame(BYTE opCode, BYTE lenMinus1)
{
    // Len-1 from 0 to 255 gives 2 to 512 data bytes. For 2 the buffer has 2 + 6 + 2 = 10 bytes.
    const DWORD dataSize = 2 * (static_cast<DWORD>(lenMinus1) + 1);
    m_buffer.assign(k_HeaderSize + dataSize + k_CrcSize, 0);
    m_buffer[0] = opCode;
    m_buffer[1] = lenMinus1;
    return TRUE;
}

BOOL CTarloSerialV1Frame::CheckCrc() const
{
    // Keeps the unsigned subtraction below from wrapping and both CRC indices inside the buffer.
    // In a 10-byte frame the CRC covers 8 bytes and sits at 8 and 9.
    if (m_buffer.size() < k_HeaderSize + k_CrcSize)
        return FALSE;
    const DWORD covered = GetFrameLength() - k_CrcSize;
    const WORD received = static_cast<WORD>(m_buffer[covered] | (m_buffer[covered + 1] << 8));
    return CalcFrameCrc(m_buffer.data(), covered) == received;
}

BOOL CTarloSerialV1Frame::GetFrameData(BYTE* pOpCode, BYTE* pLenMinus1, std::vector<BYTE>* pData,
                                       WORD* pCrc) const
{
    // A frame too short for header and CRC leaves the outputs untouched; null outputs are skipped
    // further down.
    if (m_buffer.size() < k_HeaderSize + k_CrcSize)
        return FALSE;
    const DWORD crcOffset = GetFrameLength() - k_CrcSize;
    if (pOpCode)
        *pOpCode = m_buffer[0];
    if (pLenMinus1)
        *pLenMinus1 = m_buffer[1];
    if (pData)
        pData->assign(m_buffer.begin() + k_HeaderSize, m_buffer.begin() + crcOffset);
    if (pCrc)
        *pCrc = static_cast<WORD>(m_buffer[crcOffset] | (m_buffer[crcOffset + 1] << 8));
    return TRUE;
}

WORD CTarloSerialV1Frame::CalcSerialV1Crc(const WORD* pWords, DWORD wordCount)
{
    // The register is fed each word's bits from bit 15 down, then 16 zero bits: the long form of
    // CRC-16/XMODEM.
    DWORD crc = 0;
    auto feed = [&crc](WORD word) {
        for (int bit = 15; bit >= 0; --bit)
        {
            // Bit 15 must be read before the shift, whose mask drops it.
            const bool carry = (crc & 0x8000) != 0;
            crc = ((crc << 1) | ((word >> bit) & 1)) & 0xFFFF;
            if (carry)
                crc ^= 0x1021;
        }
    };
    for (DWORD i = 0; pWords && i < wordCount; ++i)
        feed(pWords[i]);
    // These zero bits push the last word through the register. The single word 0x0001 leaves 1
    // there, and 16 further shifts turn it into 0x1021.
    feed(0);
    return static_cast<WORD>(crc);
}

WORD CTarloSerialV1Frame::CalcFrameCrc(const BYTE* pBytes, DWORD count)
{
    std::vector<WORD> words;
    words.reserve(count / 2);
    // Bytes 60 01 34 12 (hex) become the words 0x6001 and 0x1234. An odd last byte would be left
    // out, hence the padding in BuildFrame.
    for (DWORD i = 0; pBytes && i + 1 < count; i += 2)
    {
        // The header word carries the op-code high; data words are little-endian.
        words.push_back(i == 0 ? PairBytes(pBytes[0], pBytes[1]) : PairBytes(pBytes[i + 1], pBytes[i]));
    }
    return CalcSerialV1Crc(words.data(), static_cast<DWORD>(words.size()));
}

const BYTE* CTarloSerialV1Frame::GetAfterOpCode() const
{
    return m_buffer.size() > k_OpCodeSize ? m_buffer.data() + k_OpCodeSize : nullptr;
}

BYTE* CTarloSerialV1Frame::GetDataPart()
{
    // The pointer is good only until the buffer is next resized, by InitReceiveFrame for one.
    return m_buffer.size() > k_HeaderSize ? m_buffer.data() + k_HeaderSize : nullptr;
}

DWORD CTarloSerialV1Frame::GetDataSize() const
{
    return m_buffer.size() >= k_HeaderSize + k_CrcSize
               ? GetFrameLength() - k_HeaderSize - k_CrcSize
               : 0;
}

// ---------------------------------------------------------------------------------------------

void CTarloSerialV1Sender::Start(const CTarloSerialV1Frame* pFrame)
{
    m_pFrame = pFrame;
    // Also catches a frame whose build was refused: its length 0 is below the minimum of 4, so the
    // first step is already FAILED and nothing is written.
    if (!pFrame || pFrame->GetFrameLength() < k_HeaderSize + CTarloSerialV1Frame::k_CrcSize)
    {
        Fail(k_Error_Internal);
        return;
    }
    Enter(WRITE_OPCODE);
}

void CTarloSerialV1Sender::Enter(State state)
{
    // State and step change together. Fail sets FINISHED without coming through here, so its
    // FAILED step is not replaced by DONE.
    m_state = state;
    switch (state)
    {
    case WRITE_OPCODE:
        AskWrite(m_pFrame->GetBuffer(), CTarloSerialV1Frame::k_OpCodeSize);
        break;
    case WRITE_REST:
        AskWrite(m_pFrame->GetAfterOpCode(),
                 m_pFrame->GetFrameLength() - CTarloSerialV1Frame::k_OpCodeSize);
        break;
    case READ_OPCODE_ACK:
    case READ_FRAME_ACK:
        AskRead(1);
        break;
    case FINISHED:
        AskDone();
        break;
    }
}

void CTarloSerialV1Sender::OnWritten(BOOL success, DWORD bytesWritten)
{
    // m_step still describes the write just performed, so its count tells whether all bytes went
    // out. A call in another state is ignored.
    if ((m_state == WRITE_OPCODE || m_state == WRITE_REST) &&
        StepSucceeded(success, bytesWritten >= m_step.count))
        Enter(m_state == WRITE_OPCODE ? READ_OPCODE_ACK : READ_FRAME_ACK);
}

void CTarloSerialV1Sender::OnRead(BOOL success, const BYTE* pData, DWORD bytesRead)
{
    if ((m_state != READ_OPCODE_ACK && m_state != READ_FRAME_ACK) ||
        !StepSucceeded(success, bytesRead >= 1 && pData))
        return;
    // Any byte other than 'O' ends the exchange; nothing is sent again.
    if (pData[0] != k_SerialV1_Accept)
        Fail(k_Error_SerialV1_NegativeAcknowledge);
    else
        Enter(m_state == READ_OPCODE_ACK ? WRITE_REST : FINISHED);
}

// ---------------------------------------------------------------------------------------------

void CTarloSerialV1Receiver::Start(CTarloSerialV1Frame* pFrame, DWORD nowMs, DWORD timeoutMs)
{
    m_pFrame = pFrame;
    m_startMs = nowMs;
    m_timeoutMs = timeoutMs;
    m_ack = k_SerialV1_Accept;
    if (!pFrame)
    {
        Fail(k_Error_Internal);
        return;
    }
    Enter(WAIT_OPCODE);
}

void CTarloSerialV1Receiver::Enter(State state)
{
    m_state = state;
    switch (state)
    {
    case WAIT_OPCODE:
    case READ_LENGTH:
        AskRead(1);
        break;
    case READ_DATA:
        // InitReceiveFrame has sized the frame by now: Len-1 of 2 asks for 6 + 2 = 8 bytes.
        AskRead(m_pFrame->GetDataSize() + CTarloSerialV1Frame::k_CrcSize);
        break;
    case WRITE_OPCODE_ACK:
        // The step holds a pointer to the acknowledge, so the byte is a member and outlives this
        // call.
        m_ack = k_SerialV1_Accept;
        AskWrite(&m_ack, 1);
        break;
    case WRITE_FRAME_ACK:
        AskWrite(&m_ack, 1);
        break;
    case FINISHED:
        AskDone();
        break;
    }
}

void CTarloSerialV1Receiver::OnWritten(BOOL success, DWORD bytesWritten)
{
    if ((m_state != WRITE_OPCODE_ACK && m_state != WRITE_FRAME_ACK) ||
        !StepSucceeded(success, bytesWritten == 1))
        return;
    // A reject is written first and reported as a bad CRC only afterwards, so the device gets its
    // answer in both cases.
    if (m_state == WRITE_OPCODE_ACK)
        Enter(READ_LENGTH);
    else if (m_ack != k_SerialV1_Accept)
        Fail(k_Error_SerialV1_BadCrc);
    else
        Enter(FINISHED);
}

void CTarloSerialV1Receiver::OnRead(BOOL success, const BYTE* pData, DWORD bytesRead, DWORD nowMs)
{
    switch (m_state)
    {
    // While time remains, a failed or empty read leaves state and step alone, so the driver asks
    // for the same byte again. The unsigned difference survives a wrap of the tick count: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    case WAIT_OPCODE:
        if (success && bytesRead >= 1 && pData)
        {
            m_opCode = pData[0];
            Enter(WRITE_OPCODE_ACK);
        }
        else if (m_timeoutMs == 0 || nowMs - m_startMs >= m_timeoutMs)
        {
            // The last failed read's error stands.
            Fail(0);
        }
        break;
    case READ_LENGTH:
        if (StepSucceeded(success, bytesRead == 1 && pData))
        {
            // The op-code was kept aside until now because the frame's size depends on this length
            // byte.
            m_pFrame->InitReceiveFrame(m_opCode, pData[0]);
            Enter(READ_DATA);
        }
        break;
    case READ_DATA:
        if (StepSucceeded(success, bytesRead == m_step.count && pData))
        {
            // Fits exactly: the bytes read equal the count asked for, which is the data size plus
            // CRC that the frame was sized for.
            std::copy(pData, pData + bytesRead, m_pFrame->GetDataPart());
            m_ack = m_pFrame->CheckCrc() ? k_SerialV1_Accept : k_SerialV1_Reject;
            Enter(WRITE_FRAME_ACK);
        }
        break;
    default:
        break;
    }
}
