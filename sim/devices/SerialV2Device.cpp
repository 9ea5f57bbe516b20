/*
 * Turns an incoming byte stream into checked requests and writes a reply frame for those a handler
 * accepts. OnBytes runs a three-state machine that finds the frame start and undoes the doubling,
 * OnBodyByte collects the body until its length byte is satisfied, and Answer checks the CRC,
 * records the request and calls the handler. The mutex guards handlers, counters and recorded
 * requests, while the reassembly fields are used without it and so belong to the thread that calls
 * OnBytes.
 */
#include "sim/devices/SerialV2Device.h"

namespace zsim {

SerialV2Responder::SerialV2Responder()
{
    m_defaultHandler = [](uint8_t, const std::vector<uint8_t>& request,
                          std::vector<uint8_t>* pReply) {
        *pReply = request;
        return true;
    };
}

void SerialV2Responder::SetHandler(uint8_t opCode, Handler handler)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_handlers[opCode] = std::move(handler);
}

void SerialV2Responder::SetDefaultHandler(Handler handler)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_defaultHandler = std::move(handler);
}

void SerialV2Responder::SetBadCrc(int answers)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_badCrcAnswers = answers;
}

std::vector<SerialV2Responder::Request> SerialV2Responder::Requests() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_requests;
}

size_t SerialV2Responder::BadRequestCount() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_badRequests;
}

void SerialV2Responder::Restart()
{
    m_state = BODY;
    m_escape = false;
    // Answer leaves the finished body in place, so it has to be emptied here or the next frame
    // would be appended to it.
    m_body.clear();
}

void SerialV2Responder::OnBytes(const uint8_t* data, size_t size, ByteSink& out)
{
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t value = data[i];
        switch (m_state)
        {
        case SEEK_DLE:
            if (value == serialv2::k_Dle)
                m_state = SEEK_STX;
            break;
        // A further DLE keeps the state, so in DLE DLE STX the second DLE still opens the frame.
        case SEEK_STX:
            if (value == serialv2::k_Stx)
                Restart();
            else if (value != serialv2::k_Dle)
                m_state = SEEK_DLE;
            break;
        case BODY:
            if (!m_escape && value == serialv2::k_Dle)
            {
                // The DLE is held back because only the next byte, perhaps in a later OnBytes
                // call, tells what it means.
                m_escape = true;
                break;
            }
            if (m_escape)
            {
                m_escape = false;
                if (value == serialv2::k_Stx)
                {
                    Restart();
                    break;
                }
                if (value != serialv2::k_Dle)
                {
                    m_state = SEEK_DLE; // not a frame: drop it
                    break;
                }
            }
            OnBodyByte(value, out);
            break;
        }
    }
}

void SerialV2Responder::OnBodyByte(uint8_t value, ByteSink& out)
{
    m_body.push_back(value);
    if (m_body.size() < 2)
        return;
    // Len counts 16-bit words: Len 2 means 4 data bytes, so the body is complete at 2 + 4 + 2 = 8
    // bytes.
    const size_t dataSize = 2u * m_body[1];
    if (m_body.size() == 2 + dataSize + 2)
    {
        Answer(out);
        m_state = SEEK_DLE;
    }
}

void SerialV2Responder::Answer(ByteSink& out)
{
    const uint8_t opCode = m_body[0];
    const std::vector<uint8_t> data(m_body.begin() + 2, m_body.end() - 2);
    const uint16_t received = static_cast<uint16_t>(m_body[m_body.size() - 2] |
                                                    (m_body[m_body.size() - 1] << 8));
    Handler handler;
    bool badCrc = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (received != serialv2::Crc(opCode, data))
        {
            ++m_badRequests;
            return;
        }
        m_requests.push_back({opCode, data});
        auto it = m_handlers.find(opCode);
        // The handler is copied under the lock and called after its release, so it may call the
        // setters itself without deadlocking.
        handler = it != m_handlers.end() ? it->second : m_defaultHandler;
        if (m_badCrcAnswers != 0)
        {
            badCrc = true;
            if (m_badCrcAnswers > 0)
                --m_badCrcAnswers;
        }
    }
    std::vector<uint8_t> reply;
    if (!handler || !handler(opCode, data, &reply))
        return;
    // Padding comes before the CRC, which must cover the pad byte too.
    if (reply.size() % 2)
        reply.push_back(0);
    uint16_t crc = serialv2::Crc(opCode, reply);
    // Flips the lowest bit of both CRC bytes, so the result differs from the right one whatever it
    // was: 0x1234 becomes 0x1335.
    if (badCrc)
        crc ^= 0x0101;
    out.Answer(serialv2::Stuffed(opCode, reply, crc));
}

} // namespace zsim
