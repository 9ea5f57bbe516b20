#include "sim/devices/SerialV2LineResponder.h"

namespace zsim
{
namespace
{
constexpr uint8_t k_Dle = 0x90;
constexpr uint8_t k_Stx = 0x02;

void FeedWord(uint16_t& crc, uint16_t word)
{
    for (int bit = 15; bit >= 0; --bit)
    {
        const bool top = (crc & 0x8000) != 0;
        crc = static_cast<uint16_t>((crc << 1) | ((word >> bit) & 1));
        if (top)
            crc ^= 0x1021;
    }
}
} // namespace

uint16_t SerialV2Crc(uint8_t opCode, uint8_t wordCount, const std::vector<uint8_t>& paddedData)
{
    uint16_t crc = 0;
    FeedWord(crc, static_cast<uint16_t>(opCode | (wordCount << 8)));
    for (size_t i = 0; i + 1 < paddedData.size(); i += 2)
        FeedWord(crc, static_cast<uint16_t>(paddedData[i] | (paddedData[i + 1] << 8)));
    FeedWord(crc, 0); // the augmenting zero bits of the bitwise form
    return crc;
}

std::vector<uint8_t> BuildSerialV2Frame(uint8_t opCode, std::vector<uint8_t> data)
{
    if (data.size() % 2)
        data.push_back(0);
    const uint8_t wordCount = static_cast<uint8_t>(data.size() / 2);
    const uint16_t crc = SerialV2Crc(opCode, wordCount, data);
    std::vector<uint8_t> body = {opCode, wordCount};
    body.insert(body.end(), data.begin(), data.end());
    body.push_back(static_cast<uint8_t>(crc));
    body.push_back(static_cast<uint8_t>(crc >> 8));
    std::vector<uint8_t> frame = {k_Dle, k_Stx};
    for (uint8_t byte : body)
    {
        frame.push_back(byte);
        if (byte == k_Dle)
            frame.push_back(byte);
    }
    return frame;
}

void SerialV2LineResponder::OnBytes(const uint8_t* data, size_t size, ByteSink& out)
{
    for (size_t i = 0; i < size; ++i)
        OnByte(data[i], out);
}

void SerialV2LineResponder::ReplaceNextReply(std::vector<uint8_t> reply)
{
    std::lock_guard<std::mutex> guard(m_mutex);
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
        if (byte == k_Dle)
            m_state = State::SeekStx;
        return;
    case State::SeekStx:
        m_state = byte == k_Stx ? State::OpCode : (byte == k_Dle ? State::SeekStx : State::SeekDle);
        m_escape = false;
        return;
    default:
        break;
    }
    // Inside the body: a doubled DLE is one 0x90, DLE STX starts over.
    if (m_escape)
    {
        m_escape = false;
        if (byte == k_Stx)
        {
            m_state = State::OpCode;
            return;
        }
        if (byte != k_Dle)
        {
            m_state = State::SeekDle;
            return;
        }
    }
    else if (byte == k_Dle)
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
        if (m_body.size() == 2u * m_wordCount + 2)
            Complete(out);
        return;
    default:
        return;
    }
}

void SerialV2LineResponder::Complete(ByteSink& out)
{
    m_state = State::SeekDle;
    std::vector<uint8_t> data(m_body.begin(), m_body.end() - 2);
    const uint16_t crc = static_cast<uint16_t>(m_body[m_body.size() - 2] |
                                               (m_body[m_body.size() - 1] << 8));
    if (crc != SerialV2Crc(m_opCode, m_wordCount, data))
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
    if (!reply)
        reply = m_handler->Answer(m_opCode, data);
    if (reply)
        out.Answer(BuildSerialV2Frame(m_opCode, std::move(*reply)));
}
} // namespace zsim
