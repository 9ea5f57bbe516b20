#pragma once
// A node on the simulated CAN bus whose SDO server answers from a script: each request on
// 0x600 + node (an abort apart, which no server answers) takes the next answer of the script,
// a frame on 0x580 + node of exactly the bytes given, so of any length, or no frame at all; when
// the script has run out, nothing answers. What a real server would never send (a frame cut
// short, a wrong toggle, an answer of another object) is a line of the script.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/core/CanBus.h"

namespace sdotest
{
using Bytes = std::vector<uint8_t>;

class ScriptedSdoServer : public zsim::CanNode
{
public:
    explicit ScriptedSdoServer(uint8_t node) : CanNode("scripted SDO server"), m_node(node) {}

    // Attached to the bus, answering nothing until it is given a script.
    static std::shared_ptr<ScriptedSdoServer> On(zsim::CanBus& bus, uint8_t node)
    {
        auto server = std::make_shared<ScriptedSdoServer>(node);
        bus.Attach(server);
        return server;
    }

    // The answers to the next requests, in order; nullopt: that request gets none.
    void Script(std::vector<std::optional<Bytes>> answers)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.assign(answers.begin(), answers.end());
    }
    // Answers the script holds that no request has taken yet.
    size_t Unused() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers.size();
    }

protected:
    void OnReceive(const zsim::CanFrame& frame) override
    {
        if(frame.id != 0x600u + m_node || frame.rtr || frame.dlc == 0 || (frame.data[0] >> 5) == 4)
            return;
        std::optional<Bytes> answer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if(m_answers.empty())
                return;
            answer = m_answers.front();
            m_answers.pop_front();
        }
        if(!answer)
            return;
        zsim::CanFrame out;
        out.id = 0x580u + m_node;
        out.dlc = static_cast<uint8_t>(std::min<size_t>(answer->size(), 8));
        std::copy_n(answer->begin(), out.dlc, out.data.begin());
        Send(out);
    }

private:
    const uint8_t m_node;
    mutable std::mutex m_mutex;
    std::deque<std::optional<Bytes>> m_answers;
};
} // namespace sdotest
