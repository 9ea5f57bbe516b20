#pragma once
// The line side of a simulated "TARLO SERIAL V2" device: it takes request frames off the byte
// stream (DLE STX, op-code, word count, data, CRC, with every 0x90 of the body doubled), hands
// op-code and data to a handler and sends the handler's reply block back in a frame of the
// same kind. A frame with a bad CRC gets no answer, as a device drops it. The frames are those
// of SerialV2Framing.h, apart from the library's own framing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/core/ByteResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace zsim
{
class SerialV2LineResponder : public ByteResponder
{
public:
    explicit SerialV2LineResponder(std::shared_ptr<SerialV2Handler> handler)
        : m_handler(std::move(handler))
    {
    }

    void OnBytes(const uint8_t* data, size_t size, ByteSink& out) override;

    // A reply block put in place of the handler's for the next request (a device that answers
    // badly); cleared by use.
    void ReplaceNextReply(std::vector<uint8_t> reply);
    // The requests taken off the line, as (op-code, data with the pad byte) pairs.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> Requests() const;

private:
    enum class State { SeekDle, SeekStx, OpCode, Len, Body };
    void OnByte(uint8_t byte, ByteSink& out);
    void OnBodyByte(uint8_t byte, ByteSink& out);
    void Complete(ByteSink& out);

    std::shared_ptr<SerialV2Handler> m_handler;
    State m_state = State::SeekDle;
    bool m_escape = false;
    uint8_t m_opCode = 0;
    uint8_t m_wordCount = 0;
    std::vector<uint8_t> m_body; // data then CRC

    mutable std::mutex m_mutex; // guards what tests read from another thread
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> m_requests;
    bool m_replace = false;
    std::vector<uint8_t> m_replacement;
};
} // namespace zsim
