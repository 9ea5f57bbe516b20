#pragma once
// The simulated serial nodes served on a pseudo-terminal: each wraps its node as the byte
// responder of a zsim::PtyDevice. The node is reached under the responder's lock, since the
// device's thread feeds it while a test looks at it.

#include <mutex>

#include "sim/core/PtyDevice.h"
#include "sim/devices/InfoteamSerialOrimNode.h"
#include "sim/devices/SerialV1ZunaNode.h"

namespace zsim
{
template <typename Node>
class SerialNodeResponder final : public ByteResponder
{
public:
    explicit SerialNodeResponder(SerialObjectAccess* pObjects) : m_node(pObjects) {}

    void OnBytes(const uint8_t* data, size_t size, ByteSink& out) override
    {
        std::vector<uint8_t> answer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            answer = m_node.Feed(data, size);
        }
        if (!answer.empty())
            out.Answer(answer);
    }

    // Runs f(node) under the node's lock.
    template <typename F>
    auto With(F f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_node);
    }

private:
    std::mutex m_mutex;
    Node m_node;
};

using SerialV1ZunaResponder = SerialNodeResponder<SerialV1ZunaNode>;
using InfoteamSerialOrimResponder = SerialNodeResponder<InfoteamSerialOrimNode>;
} // namespace zsim
