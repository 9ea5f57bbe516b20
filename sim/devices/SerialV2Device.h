#pragma once
// A simulated device on "TARLO SERIAL V2": it takes framed requests off the byte stream and
// answers each with a frame of the same op-code whose data a handler gives.
//
// The framing (SerialV2Framing.h) is written apart from the library's on purpose, so that it
// checks it.
//
// Handlers: one per op-code, plus a default for the op-codes without one (none set: the request
// data is echoed). A handler that returns false leaves the request unanswered. Faults on the
// answers as a whole (stray bytes before, split into chunks, silence, a corrupted byte) are the
// PtyDevice's; a wrong CRC is this responder's knob, since it must be computed to be wrong.
//
//   auto v2 = std::make_shared<zsim::SerialV2Responder>();
//   v2->SetHandler(0x10, [&](uint8_t, const std::vector<uint8_t>& request,
//                            std::vector<uint8_t>* pReply) { ...; return true; });
//   zsim::PtyDevice device(v2);
//   device.Start();            // the library opens device.SlavePath()

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "sim/core/PtyDevice.h"
#include "sim/devices/SerialV2Framing.h"

namespace zsim {

class SerialV2Responder final : public ByteResponder
{
public:
    // op-code and request data in, reply data out; false: no answer.
    using Handler = std::function<bool(uint8_t opCode, const std::vector<uint8_t>& request,
                                       std::vector<uint8_t>* pReply)>;

    struct Request
    {
        uint8_t opCode;
        std::vector<uint8_t> data; // as received, padded to words
    };

    SerialV2Responder();

    // Thread-safe; take effect with the next request.
    void SetHandler(uint8_t opCode, Handler handler);
    void SetDefaultHandler(Handler handler);
    // The next `answers` answers carry a wrong CRC (-1: all until cleared with 0).
    void SetBadCrc(int answers);

    // Every well-formed request so far, in order; frames with a bad CRC are not answered and
    // counted apart.
    std::vector<Request> Requests() const;
    size_t BadRequestCount() const;

    void OnBytes(const uint8_t* data, size_t size, ByteSink& out) override;

private:
    enum State
    {
        SEEK_DLE,
        SEEK_STX,
        BODY,
    };
    void Restart();
    void OnBodyByte(uint8_t value, ByteSink& out);
    void Answer(ByteSink& out);

    mutable std::mutex m_mutex;
    std::map<uint8_t, Handler> m_handlers;
    Handler m_defaultHandler;
    int m_badCrcAnswers = 0;
    std::vector<Request> m_requests;
    size_t m_badRequests = 0;

    // Reassembly, on the device's thread only.
    State m_state = SEEK_DLE;
    bool m_escape = false;
    std::vector<uint8_t> m_body; // OpCode, Len, data, CRC, unstuffed
};

} // namespace zsim
