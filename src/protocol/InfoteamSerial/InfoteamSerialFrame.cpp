/*
 * Builds and checks the frames and decides, step by step, what happens on the line, while the
 * reads and writes themselves are left to whoever runs the machines. In sender and receiver alike,
 * Enter records the new state and asks for one action, and the matching On method takes the
 * outcome and picks the next state, another try or an error. Start must come first, since it sets
 * the frame and resets the try count. The frame is held by pointer and has to stay alive until the
 * machine ends.
 */
#include "protocol/InfoteamSerial/InfoteamSerialFrame.h"

#include <algorithm>
#include <array>

#include "core/ErrorCodes.h"

namespace
{
// Longer inputs are not checked by the controller either: both sides use 0 for them.
constexpr DWORD k_MaxCrcInput = 0x7AFFFFF;

// Entry i is the CRC register after the byte i has been shifted through from zero. For i = 1, crc
// starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth gives 0x10000 ^ 0x1021 =
// 0x11021, stored as 0x1021.
constexpr std::array<WORD, 256> MakeCrcTable()
{
    std::array<WORD, 256> table{};
    for (DWORD i = 0; i < 256; ++i)
    {
        DWORD crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
        // Bits shifted out above bit 15 stay in the DWORD during the loop. They do not affect the
        // test of 0x8000, and the mask drops them here.
        table[i] = static_cast<WORD>(crc & 0xFFFF);
    }
    return table;
}

// Built at compile time, so no thread ever sees it incomplete.
constexpr std::array<WORD, 256> k_CrcTable = MakeCrcTable();

// Writes the lowest byte first and pads with zeros: 0x1234 with size 4 becomes 34 12 00 00. The
// 16-bit CRC fills its 32-bit field this way.
void PutLittleEndian(BYTE* p, DWORD value, DWORD size)
{
    for (DWORD i = 0; i < size; ++i)
        p[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD GetLittleEndian32(const BYTE* p)
{
    // Each byte is widened before its shift; otherwise it would be promoted to a signed int, and a
    // top byte of 0x80 or more would run into the sign bit.
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
} // namespace

WORD ComputeInfoteamCrc16(const BYTE* pBytes, DWORD count)
{
    if (!pBytes || count == 0 || count > k_MaxCrcInput)
        return 0;
    WORD crc = 0;
    // The register's high byte, combined with the next input byte, selects the table entry, and
    // the low byte moves up. For the single byte 0x01 the index is 1 and the result 0x1021.
    for (DWORD i = 0; i < count; ++i)
        crc = static_cast<WORD>(k_CrcTable[((crc >> 8) ^ pBytes[i]) & 0xFF] ^ (crc << 8));
    return crc;
}

// ---------------------------------------------------------------------------------------------

BOOL CInfoteamSerialSendingFrame::BuildFrame(DWORD packageSize, WORD chunkSize,
                                             BYTE lastChunkFlag, DWORD* pChecksum,
                                             const BYTE* pPayload, DWORD payloadSize)
{
    // Cleared before the checks, so a refused request cannot leave the previous frame behind to be
    // sent.
    m_buffer.clear();
    if (!pPayload || payloadSize == 0 || payloadSize > k_MaxChunkSize)
        return FALSE;
    const WORD crc = ComputeCrc16(pPayload, payloadSize);
    // A payload of 3 bytes gives a frame of 14. The CRC covers only those 3 bytes, not the header
    // fields.
    m_buffer.resize(k_HeaderSize + payloadSize);
    PutLittleEndian(&m_buffer[0], packageSize, 4);
    PutLittleEndian(&m_buffer[4], chunkSize, 2);
    m_buffer[6] = lastChunkFlag;
    PutLittleEndian(&m_buffer[7], crc, 4);
    std::copy(pPayload, pPayload + payloadSize, m_buffer.begin() + k_HeaderSize);
    if (pChecksum)
        *pChecksum = crc;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

BOOL CInfoteamSerialReceivingFrame::InitReceiveFrame(DWORD payloadLength, DWORD largestAccepted)
{
    m_buffer.clear();
    // Checked before the buffer is sized, because the length has just come off the line. Even a
    // limit of 0xFFFFFFFF is cut down to k_MaxPayload here.
    if (payloadLength > largestAccepted || payloadLength > k_MaxPayload)
        return FALSE;
    // For a length of 10 the buffer has 18 bytes: 4 for the length, 4 for the CRC and 10 of
    // payload, so 14 are still to be read.
    m_buffer.assign(k_HeaderSize + payloadLength, 0);
    PutLittleEndian(&m_buffer[0], payloadLength, 4);
    return TRUE;
}

BYTE* CInfoteamSerialReceivingFrame::GetAfterLength()
{
    return m_buffer.size() >= k_HeaderSize ? m_buffer.data() + k_LengthSize : nullptr;
}

DWORD CInfoteamSerialReceivingFrame::GetAfterLengthSize() const
{
    return m_buffer.size() >= k_HeaderSize ? GetFrameLength() - k_LengthSize : 0;
}

BOOL CInfoteamSerialReceivingFrame::CheckCrc() const
{
    if (m_buffer.size() < k_HeaderSize)
        return FALSE;
    // All 32 bits are compared, so a field with anything in its upper half fails. An empty payload
    // has the CRC 0 and passes only with a zero field.
    const DWORD received = GetLittleEndian32(&m_buffer[4]);
    const DWORD computed = CInfoteamSerialSendingFrame::ComputeCrc16(
        m_buffer.data() + k_HeaderSize, GetFrameLength() - k_HeaderSize);
    return received == computed;
}

BOOL CInfoteamSerialReceivingFrame::GetFrameData(DWORD* pPackageSize, DWORD* pChecksum,
                                                 std::vector<BYTE>* pPayload) const
{
    if (m_buffer.size() < k_HeaderSize)
        return FALSE;
    if (pPackageSize)
        *pPackageSize = GetLittleEndian32(&m_buffer[0]);
    if (pChecksum)
        *pChecksum = GetLittleEndian32(&m_buffer[4]);
    if (pPayload)
        pPayload->assign(m_buffer.begin() + k_HeaderSize, m_buffer.end());
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

void CInfoteamSerialSender::Start(CInfoteamSerialSendingFrame* pFrame,
                                  const InfoteamSerialRequest& request)
{
    m_pFrame = pFrame;
    m_request = request;
    m_try = 0;
    // Stays 0 if the exchange fails before a frame is built.
    m_checksum = 0;
    BeginTry();
}

// Runs for the first try and for each repeat, so a repeat also resets the port and builds the
// frame anew.
void CInfoteamSerialSender::BeginTry()
{
    ++m_try;
    if (!m_pFrame)
    {
        Fail(k_Error_Internal);
        return;
    }
    // Checked before the port is touched: nothing of such a request reaches the line.
    if (m_request.chunkSize > CInfoteamSerialSendingFrame::k_MaxChunkSize ||
        m_request.payloadSize > CInfoteamSerialSendingFrame::k_MaxChunkSize)
    {
        Fail(k_Error_InfoteamSerial_ChunkSizeTooHigh);
        return;
    }
    Enter(RESET_PORT);
}

void CInfoteamSerialSender::Enter(State state)
{
    m_state = state;
    switch (state)
    {
    case RESET_PORT:
        AskResetPort();
        break;
    case WRITE_FRAME:
        AskWrite(m_pFrame->GetBuffer(), m_pFrame->GetFrameLength());
        break;
    case READ_ACK:
        AskRead(1);
        break;
    case FINISHED:
        AskDone();
        break;
    }
}

void CInfoteamSerialSender::OnResetPort()
{
    if (m_state != RESET_PORT)
        return;
    if (!m_pFrame->BuildFrame(m_request.packageSize, m_request.chunkSize, m_request.lastChunkFlag,
                              &m_checksum, m_request.pPayload, m_request.payloadSize))
    {
        Fail(k_Error_Internal);
        return;
    }
    Enter(WRITE_FRAME);
}

void CInfoteamSerialSender::OnWritten(BOOL success, DWORD bytesWritten)
{
    // The state is tested first, so an outcome that arrives in another state never reaches
    // StepSucceeded.
    if (m_state == WRITE_FRAME &&
        StepSucceeded(success, bytesWritten >= m_pFrame->GetFrameLength()))
        Enter(READ_ACK);
}

void CInfoteamSerialSender::OnRead(BOOL success, const BYTE* pData, DWORD bytesRead)
{
    if (m_state != READ_ACK || !StepSucceeded(success, bytesRead >= 1 && pData))
        return;
    // Only the repeat byte leads to another try; any other unexpected byte ends the exchange at
    // once. m_try is already 1 during the first try, so a third repeat request finds 3 < 3 false
    // and fails.
    if (pData[0] == k_InfoteamSerial_Accept)
        Enter(FINISHED);
    else if (pData[0] != k_InfoteamSerial_Repeat)
        Fail(k_Error_InfoteamSerial_BadAcknowledge);
    else if (m_try < k_MaxTries)
        BeginTry();
    else
        Fail(k_Error_InfoteamSerial_RepeatAcknowledge);
}

// ---------------------------------------------------------------------------------------------

void CInfoteamSerialReceiver::Start(CInfoteamSerialReceivingFrame* pFrame, DWORD largestAccepted,
                                    DWORD nowMs, DWORD timeoutMs)
{
    m_pFrame = pFrame;
    m_largestAccepted = largestAccepted;
    m_timeoutMs = timeoutMs;
    m_try = 0;
    BeginTry(nowMs);
}

void CInfoteamSerialReceiver::BeginTry(DWORD nowMs)
{
    ++m_try;
    // Each try gets the full time-out again, counted from its own start.
    m_tryStartMs = nowMs;
    m_frameError = 0;
    if (!m_pFrame)
    {
        Fail(k_Error_Internal);
        return;
    }
    Enter(WAIT_LENGTH);
}

void CInfoteamSerialReceiver::Enter(State state)
{
    m_state = state;
    switch (state)
    {
    case WAIT_LENGTH:
        AskRead(CInfoteamSerialReceivingFrame::k_LengthSize);
        break;
    case READ_BODY:
        AskRead(m_pFrame->GetAfterLengthSize());
        break;
    case RESET_PORT:
        AskResetPort();
        break;
    case WRITE_ACK:
        AskWrite(&m_ack, 1);
        break;
    case FINISHED:
        AskDone();
        break;
    }
}

void CInfoteamSerialReceiver::OnRead(BOOL success, const BYTE* pData, DWORD bytesRead,
                                     DWORD nowMs)
{
    if (m_state == WAIT_LENGTH)
    {
        if (success && pData && bytesRead == CInfoteamSerialReceivingFrame::k_LengthSize)
        {
            const DWORD length = GetLittleEndian32(pData);
            // A length over the limit ends the exchange without an acknowledge or another try: 300
            // against a limit of 256 fails here, before any body is read.
            if (!m_pFrame->InitReceiveFrame(length, m_largestAccepted))
                Fail(k_Error_Internal);
            else
                Enter(READ_BODY);
        }
        else if (m_timeoutMs == 0 || nowMs - m_tryStartMs >= m_timeoutMs)
        {
            // The last failed read's error stands.
            Fail(0);
        }
        return;
    }
    if (m_state != READ_BODY)
        return;

    const DWORD expected = m_pFrame->GetAfterLengthSize();
    // The exact byte count is required because the copy below fills the space InitReceiveFrame
    // reserved, neither more nor less.
    const bool complete = success && pData && bytesRead == expected;
    if (complete)
        std::copy(pData, pData + bytesRead, m_pFrame->GetAfterLength());
    const bool good = complete && m_pFrame->CheckCrc();
    // Kept until the acknowledge has been written, as OnWritten decides by it whether the exchange
    // finishes, tries again or fails.
    m_frameError = good       ? 0
                   : complete ? k_Error_InfoteamSerial_BadCrc
                              : k_Error_InfoteamSerial_BadData;
    if (good || m_try >= k_MaxTries)
    {
        // The last try takes even a damaged answer, so the controller does not send it again.
        m_ack = k_InfoteamSerial_Accept;
        Enter(WRITE_ACK);
    }
    else
    {
        m_ack = k_InfoteamSerial_Repeat;
        // Only a repeat request resets the port before its acknowledge byte; an accept is written
        // directly.
        Enter(RESET_PORT);
    }
}

void CInfoteamSerialReceiver::OnResetPort()
{
    if (m_state == RESET_PORT)
        Enter(WRITE_ACK);
}

void CInfoteamSerialReceiver::OnWritten(BOOL success, DWORD bytesWritten, DWORD nowMs)
{
    if (m_state != WRITE_ACK || !StepSucceeded(success, bytesWritten == 1))
        return;
    // A damaged frame accepted on the third try comes through here with its error still set, so it
    // ends in Fail, although the controller was told 0xF0.
    if (m_frameError == 0)
        Enter(FINISHED);
    else if (m_try < k_MaxTries)
        BeginTry(nowMs);
    else
        Fail(m_frameError);
}
