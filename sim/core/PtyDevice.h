#pragma once

// A simulated serial device: a byte responder served on its own thread over a pseudo-terminal,
// with faults that can be laid on the answers it gives.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/core/ByteResponder.h"
#include "sim/core/PtyLink.h"
#include "sim/core/RecordRing.h"

namespace zsim {

class PtyDevice
{
public:
    explicit PtyDevice(std::shared_ptr<ByteResponder> responder);
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    const std::string& SlavePath() const { return m_link.SlavePath(); }
    PtyLink& Link() { return m_link; }

    void Start();
    // Stops the thread; an answer being delayed or chunked is cut short.
    void Stop();
    bool Running() const { return m_thread.joinable(); }

    // Sends bytes unasked, past the fault knobs (e.g. a device's spontaneous message, or noise).
    bool Inject(const std::vector<uint8_t>& bytes);

    // Lays `faults` on the next `answers` answers (-1: all until cleared), once `after` answers
    // have gone out unchanged.
    void SetFaults(const AnswerFaults& faults, int answers = -1, int after = 0);
    void ClearFaults();

    // What was received from and sent to the slave side (sent after faults): the newest
    // k_JournalBytes of each.
    std::vector<uint8_t> Received() const;
    std::vector<uint8_t> Sent() const;
    static constexpr size_t k_JournalBytes = size_t{1} << 20;
    size_t AnswerCount() const;
    void ClearJournal();
    // Waits until at least `count` bytes have been received since the journal was last cleared;
    // false on time-out.
    bool WaitReceived(size_t count, int timeoutMs) const;
    // Waits until at least `count` answers have been handled (sent or dropped); false on time-out.
    bool WaitAnswers(size_t count, int timeoutMs) const;

private:
    class Sink;
    void Run();
    void Deliver(const std::vector<uint8_t>& answer);
    bool Pause(int ms); // false when stopping

    PtyLink m_link;
    std::shared_ptr<ByteResponder> m_responder;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    AnswerFaults m_faults;
    int m_faultAnswers = 0;
    int m_answersBeforeFaults = 0;
    RecordRing<uint8_t> m_received{k_JournalBytes};
    RecordRing<uint8_t> m_sent{k_JournalBytes};
    size_t m_answers = 0;
};

} // namespace zsim
