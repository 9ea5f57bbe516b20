/*
 * Serves a byte responder over a pseudo-terminal on one thread and lays faults on its answers. Run
 * journals what it reads and hands it to the responder, whose answers come back through the Sink
 * into Deliver on that same thread, to be delayed, cut up, swallowed or turned into a hang-up.
 * m_mutex guards the journals, the answer count and the fault settings; m_changed wakes waiting
 * callers and a pause that Stop cuts short.
 */
#include "sim/core/PtyDevice.h"

#include <algorithm>
#include <chrono>

namespace zsim {

class PtyDevice::Sink final : public ByteSink
{
public:
    explicit Sink(PtyDevice& device) : m_device(device) {}
    void Answer(const std::vector<uint8_t>& bytes) override { m_device.Deliver(bytes); }

private:
    PtyDevice& m_device;
};

PtyDevice::PtyDevice(std::shared_ptr<ByteResponder> responder) : m_responder(std::move(responder))
{
}

PtyDevice::~PtyDevice()
{
    // The thread uses the members, so it must end before they go; destroying a joinable
    // std::thread would also terminate the program.
    Stop();
}

void PtyDevice::Start()
{
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
}

void PtyDevice::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock although it is atomic: otherwise Pause could test it, miss the
        // notification and sleep out its whole time.
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool PtyDevice::Inject(const std::vector<uint8_t>& bytes)
{
    if (!m_link.Write(bytes))
        return false;
    std::lock_guard lock(m_mutex);
    m_sent.Append(bytes.begin(), bytes.end());
    return true;
}

void PtyDevice::SetFaults(const AnswerFaults& faults, int answers, int after)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
    m_faultAnswers = answers;
    m_answersBeforeFaults = after;
}

void PtyDevice::ClearFaults()
{
    SetFaults(AnswerFaults{}, 0);
}

std::vector<uint8_t> PtyDevice::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received.Items();
}

std::vector<uint8_t> PtyDevice::Sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent.Items();
}

size_t PtyDevice::AnswerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_answers;
}

void PtyDevice::ClearJournal()
{
    std::lock_guard lock(m_mutex);
    m_received.Clear();
    m_sent.Clear();
    m_answers = 0;
}

bool PtyDevice::WaitReceived(size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_received.Total() >= count; });
}

bool PtyDevice::WaitAnswers(size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_answers >= count; });
}

void PtyDevice::Run()
{
    Sink sink(*this);
    while (!m_stop)
    {
        // The poll time bounds how long Stop waits for an idle thread.
        const auto bytes = m_link.Read(4096, k_PtyPollMs);
        if (bytes.empty())
        {
            if (m_responder)
                m_responder->OnIdle(sink);
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            m_received.Append(bytes.begin(), bytes.end());
        }
        m_changed.notify_all();
        // Called with m_mutex free, because an answer given from inside it runs Deliver, which
        // takes that mutex.
        if (m_responder)
            m_responder->OnBytes(bytes.data(), bytes.size(), sink);
    }
}

bool PtyDevice::Pause(int ms)
{
    if (ms <= 0)
        return !m_stop;
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stop.load(); });
    return !m_stop;
}

void PtyDevice::Deliver(const std::vector<uint8_t>& answer)
{
    AnswerFaults faults;
    {
        std::lock_guard lock(m_mutex);
        // With answers = 2 and after = 1, the first answer only uses up the delay, the second and
        // third take the faults, and the fourth goes out unchanged. A count of -1 is never
        // decremented, so it lasts until it is replaced.
        if (m_faultAnswers != 0 && m_answersBeforeFaults > 0)
            --m_answersBeforeFaults;
        else if (m_faultAnswers != 0)
        {
            faults = m_faults;
            if (m_faultAnswers > 0 && --m_faultAnswers == 0)
                m_faults = AnswerFaults{};
        }
    }
    // Silent answers and hang-ups are counted here too, so WaitAnswers returns for them as well.
    auto finish = [&] {
        {
            std::lock_guard lock(m_mutex);
            ++m_answers;
        }
        m_changed.notify_all();
    };
    if (faults.silent)
    {
        finish();
        return;
    }
    if (faults.hangUp)
    {
        // The serving thread ends with its line: nothing is read or answered any more.
        m_link.HangUp();
        m_stop = true;
        finish();
        return;
    }

    const std::vector<uint8_t> bytes = ShapeAnswer(answer, faults);
    // An answer cut short by Stop leaves without finish and is not counted.
    if (!Pause(faults.delayMs))
        return;
    // Ten bytes with a chunk size of 4 go out as 4, 4 and 2, with a gap before the second and
    // third; size 0 sends everything in one write.
    const size_t chunk = faults.chunkSize ? faults.chunkSize : std::max<size_t>(bytes.size(), 1);
    for (size_t at = 0; at < bytes.size(); at += chunk)
    {
        if (at > 0 && !Pause(faults.chunkGapMs))
            return;
        const size_t n = std::min(chunk, bytes.size() - at);
        if (!m_link.Write(bytes.data() + at, n))
            break;
        std::lock_guard lock(m_mutex);
        m_sent.Append(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
    }
    finish();
}

} // namespace zsim
