/*
 * Carries bytes between a host and a simulated device's responder. HostWrite hands the accepted
 * bytes to the responder on the caller's thread; its answers come back through Sink to Answer,
 * which applies the faults and splits them into chunks, and Arrive queues each chunk for HostRead
 * or HostReadMessage, at once or from a clock action. One mutex guards the queue, faults, presence
 * and journals, and a second one serialises the responder. The first is released before the
 * responder or the receive callback runs, because both may call back into the link.
 */
#include "sim/core/ByteLink.h"

#include <algorithm>

namespace zsim {

// Gives a responder access to the private Answer. It holds a plain reference and lives only for
// the one OnBytes call it is made for.
class ByteLink::Sink final : public ByteSink
{
public:
    explicit Sink(ByteLink& link) : m_link(link) {}
    void Answer(const std::vector<uint8_t>& bytes) override { m_link.Answer(bytes); }

private:
    ByteLink& m_link;
};

ByteLink::ByteLink(std::string name, std::string kind, std::shared_ptr<ByteResponder> responder,
                   SimClock& clock, std::string serial)
    : m_name(std::move(name)), m_kind(std::move(kind)), m_serial(std::move(serial)),
      m_clock(clock), m_responder(std::move(responder))
{
}

size_t ByteLink::HostWrite(const uint8_t* data, size_t size)
{
    if (!data)
        size = 0;
    {
        std::lock_guard lock(m_mutex);
        // An absent device takes nothing, and the attempt uses up no short write.
        if (!m_present)
            return 0;
        // A positive count runs down to 0, which means no limit; a negative one never runs out.
        // With a maximum of 3, a write of 8 bytes journals 3, shows the responder 3 and returns 3.
        if (m_shortWrites != 0)
        {
            size = std::min(size, m_shortMax);
            if (m_shortWrites > 0)
                --m_shortWrites;
        }
        m_written.Append(data, data + size);
    }
    if (size > 0)
    {
        // Taken only after m_mutex is released, since an immediate answer locks m_mutex again in
        // Answer and Arrive.
        std::lock_guard lock(m_responderMutex);
        if (m_responder)
        {
            Sink sink(*this);
            m_responder->OnBytes(data, size, sink);
        }
    }
    return size;
}

std::vector<uint8_t> ByteLink::HostRead(size_t maxBytes, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    std::vector<uint8_t> out;
    if (maxBytes == 0)
        return out;
    if (!m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                            [&] { return m_rxBytes > 0; }))
        return out;
    // Chunk borders don't matter here: with chunks of 5 and 3 bytes and maxBytes 6, the call
    // returns 5 + 1 bytes and leaves 2 at the front, which HostReadMessage would then return as a
    // message.
    while (!m_rx.empty() && out.size() < maxBytes)
    {
        auto& chunk = m_rx.front();
        const size_t n = std::min(chunk.size(), maxBytes - out.size());
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
        m_rxBytes -= n;
        if (n == chunk.size())
            m_rx.pop_front();
        else
            chunk.erase(chunk.begin(), chunk.begin() + static_cast<long>(n));
    }
    return out;
}

std::vector<uint8_t> ByteLink::HostReadMessage(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                            [&] { return !m_rx.empty(); }))
        return {};
    std::vector<uint8_t> out = std::move(m_rx.front());
    m_rx.pop_front();
    m_rxBytes -= out.size();
    return out;
}

size_t ByteLink::HostPending() const
{
    std::lock_guard lock(m_mutex);
    return m_rxBytes;
}

void ByteLink::HostPurge()
{
    std::lock_guard lock(m_mutex);
    m_rx.clear();
    m_rxBytes = 0;
}

void ByteLink::DevicePush(const std::vector<uint8_t>& bytes)
{
    Arrive(bytes);
}

void ByteLink::SetFaults(const AnswerFaults& faults, int answers)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
    m_faultAnswers = answers;
}

void ByteLink::ClearFaults()
{
    SetFaults(AnswerFaults{}, 0);
}

void ByteLink::SetShortWrites(size_t maxBytes, int writes)
{
    std::lock_guard lock(m_mutex);
    m_shortMax = maxBytes;
    m_shortWrites = writes;
}

void ByteLink::SetPresent(bool present)
{
    // Chunks already queued stay readable after an unplug; only new arrivals are dropped.
    std::lock_guard lock(m_mutex);
    m_present = present;
}

bool ByteLink::Present() const
{
    std::lock_guard lock(m_mutex);
    return m_present;
}

void ByteLink::SetReceiveCallback(std::function<void()> callback)
{
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
}

std::vector<uint8_t> ByteLink::HostWritten() const
{
    std::lock_guard lock(m_mutex);
    return m_written.Items();
}

std::vector<uint8_t> ByteLink::DeviceSent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent.Items();
}

void ByteLink::ClearJournal()
{
    std::lock_guard lock(m_mutex);
    m_written.Clear();
    m_sent.Clear();
}

void ByteLink::Answer(const std::vector<uint8_t>& answer)
{
    AnswerFaults faults;
    {
        std::lock_guard lock(m_mutex);
        // Each answer uses up one count, even if it is then dropped; a negative count lasts until
        // it is changed.
        if (m_faultAnswers != 0)
        {
            faults = m_faults;
            if (m_faultAnswers > 0 && --m_faultAnswers == 0)
                m_faults = AnswerFaults{};
        }
    }
    if (faults.hangUp)
    {
        SetPresent(false);
        return;
    }
    const std::vector<uint8_t> bytes = ShapeAnswer(answer, faults);
    if (bytes.empty())
        return;
    const size_t chunkSize = faults.chunkSize ? faults.chunkSize : bytes.size();
    // A 10-byte answer with chunkSize 4, delayMs 5 and chunkGapMs 2 goes out as 4, 4 and 2 bytes,
    // due 5, 7 and 9 ms from now.
    const int64_t start = m_clock.NowUs() + int64_t{faults.delayMs} * 1000;
    for (size_t at = 0, i = 0; at < bytes.size(); at += chunkSize, ++i)
    {
        std::vector<uint8_t> chunk(bytes.begin() + static_cast<long>(at),
                                   bytes.begin() + static_cast<long>(std::min(bytes.size(), at + chunkSize)));
        const int64_t due = start + static_cast<int64_t>(i) * faults.chunkGapMs * 1000;
        // Without a delay the first chunk arrives inside this call, and without a gap so do the
        // others.
        if (faults.delayMs <= 0 && (i == 0 || faults.chunkGapMs <= 0))
            Arrive(std::move(chunk));
        else
            m_clock.At(due, [self = weak_from_this(), chunk = std::move(chunk)]() mutable {
                // The weak pointer keeps a pending action from prolonging the link's life; if the
                // link is gone, the chunk is discarded.
                if (const auto link = self.lock())
                    link->Arrive(std::move(chunk));
            });
    }
}

void ByteLink::Arrive(std::vector<uint8_t> chunk)
{
    if (chunk.empty())
        return;
    std::function<void()> callback;
    {
        std::lock_guard lock(m_mutex);
        // Checked on arrival, so a delayed chunk is lost if the device was unplugged in the
        // meantime.
        if (!m_present)
            return;
        m_sent.Append(chunk.begin(), chunk.end());
        m_rxBytes += chunk.size();
        m_rx.push_back(std::move(chunk));
        // Copied to run after the unlock: a callback that reads from the link would otherwise
        // deadlock on m_mutex.
        callback = m_callback;
    }
    m_arrived.notify_all();
    if (callback)
        callback();
}

} // namespace zsim
