/*
 * Cuts request frames out of a byte stream, one state per frame field, and answers those whose CRC
 * matches. OnByte finds the frame start and removes the doubling, OnBodyByte stores the fields,
 * and Complete checks the CRC, logs the request and takes the reply from a one-time replacement or
 * from the handler. The parser state survives between OnBytes calls, so a frame may arrive in
 * pieces. The mutex covers just the log and the replacement.
 */
#include "sim/devices/SerialV2LineResponder.h"

#include <optional>

#include "sim/devices/SerialV2Framing.h"

namespace zsim
{
void SerialV2LineResponder::OnBytes(const uint8_t* data, size_t size, ByteSink& out)
{
    for (size_t i = 0; i < size; ++i)
        OnByte(data[i], out);
}

void SerialV2LineResponder::ReplaceNextReply(std::vector<uint8_t> reply)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // A flag of its own, so that an empty block also counts as a replacement.
    m_replace = true;
    m_replacement = std::move(reply);
}

std::vector<std::pair<uint8_t, std::vector<uint8_t>>> SerialV2LineResponder::Requests() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_requests;
}

void SerialV2LineResponder::OnByte(uint8_t byte, ByteSink& out)
{
    switch (m_state)
    {
    case State::SeekDle:
        if (byte == serialv2::k_Dle)
            m_state = State::SeekStx;
        return;
    case State::SeekStx:
        m_state = byte == serialv2::k_Stx   ? State::OpCode
                  : byte == serialv2::k_Dle ? State::SeekStx
                                            : State::SeekDle;
        m_escape = false;
        return;
    default:
        break;
    }
    // Inside the body: a doubled DLE is one 0x90, DLE STX starts over.
    if (m_escape)
    {
        m_escape = false;
        if (byte == serialv2::k_Stx)
        {
            m_state = State::OpCode;
            return;
        }
        if (byte != serialv2::k_Dle)
        {
            m_state = State::SeekDle;
            return;
        }
    }
    else if (byte == serialv2::k_Dle)
    {
        m_escape = true;
        return;
    }
    OnBodyByte(byte, out);
}

void SerialV2LineResponder::OnBodyByte(uint8_t byte, ByteSink& out)
{
    switch (m_state)
    {
    case State::OpCode:
        m_opCode = byte;
        m_state = State::Len;
        return;
    case State::Len:
        m_wordCount = byte;
        m_body.clear();
        m_state = State::Body;
        return;
    case State::Body:
        m_body.push_back(byte);
        // The two extra bytes are the CRC: word count 3 completes at 8 bytes, word count 0 at 2.
        if (m_body.size() == 2u * m_wordCount + 2)
            Complete(out);
        return;
    default:
        return;
    }
}

void SerialV2LineResponder::Complete(ByteSink& out)
{
    // Set first, so the parser looks for a new frame even when the CRC check below returns early.
    m_state = State::SeekDle;
    std::vector<uint8_t> data(m_body.begin(), m_body.end() - 2);
    const uint16_t crc = static_cast<uint16_t>(m_body[m_body.size() - 2] |
                                               (m_body[m_body.size() - 1] << 8));
    if (crc != serialv2::Crc(m_opCode, data))
        return;

    std::optional<std::vector<uint8_t>> reply;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_requests.emplace_back(m_opCode, data);
        if (m_replace)
        {
            m_replace = false;
            reply = std::move(m_replacement);
        }
    }
    // The handler runs outside the lock, and a replaced request does not reach it at all, so its
    // state stays as it was.
    if (!reply)
        reply = m_handler->Answer(m_opCode, data);
    // No value means silence, whereas an empty block is still sent, as a frame without data.
    if (reply)
        out.Answer(serialv2::EncodeFrame(m_opCode, std::move(*reply)));
}
} // namespace zsim
