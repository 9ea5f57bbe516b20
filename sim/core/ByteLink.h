#pragma once

// A byte stream between a host adapter (what a simulated USB or HID driver opens) and a simulated
// device's byte responder, without a terminal in between. The responder runs on the writing
// thread; its answers reach the host's receive queue at once or, with delays and chunk gaps, when
// the world's clock reaches them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/ByteResponder.h"
#include "sim/core/CallFaults.h"
#include "sim/core/RecordRing.h"
#include "sim/core/SimClock.h"

namespace zsim {

class ByteLink : public std::enable_shared_from_this<ByteLink>
{
public:
    ByteLink(std::string name, std::string kind, std::shared_ptr<ByteResponder> responder,
             SimClock& clock, std::string serial = "");

    const std::string& Name() const { return m_name; }
    const std::string& Kind() const { return m_kind; }    // e.g. "ftdi", "hid"
    const std::string& Serial() const { return m_serial; }

    // Host side. Returns the number of bytes taken (fewer under a short-write fault, 0 when
    // the device is unplugged).
    size_t HostWrite(const uint8_t* data, size_t size);
    size_t HostWrite(const std::vector<uint8_t>& bytes) { return HostWrite(bytes.data(), bytes.size()); }
    // Waits at most timeoutMs (real time) for the first byte, then takes what is there.
    std::vector<uint8_t> HostRead(size_t maxBytes, int timeoutMs);
    // One whole chunk as the device sent it (an answer, or one chunk of it), e.g. a HID report.
    std::vector<uint8_t> HostReadMessage(int timeoutMs);
    size_t HostPending() const;
    void HostPurge();

    // Device side: bytes the device sends unasked.
    void DevicePush(const std::vector<uint8_t>& bytes);

    // Faults on the next `answers` answers (-1: all until cleared).
    void SetFaults(const AnswerFaults& faults, int answers = -1);
    void ClearFaults();
    // The next `writes` host writes take at most maxBytes each.
    void SetShortWrites(size_t maxBytes, int writes = 1);
    void SetPresent(bool present);
    bool Present() const;
    // Called (without the link's lock) after bytes reach the host, e.g. to signal a driver's
    // event. It may run inside HostWrite, so it must not write to the link itself.
    void SetReceiveCallback(std::function<void()> callback);
    CallFaults& Calls() { return m_calls; }

    // What the host wrote (accepted bytes only) and what reached the host: the newest
    // k_JournalBytes of each.
    std::vector<uint8_t> HostWritten() const;
    std::vector<uint8_t> DeviceSent() const;
    void ClearJournal();
    static constexpr size_t k_JournalBytes = size_t{1} << 20;

private:
    class Sink;
    void Answer(const std::vector<uint8_t>& answer);
    void Arrive(std::vector<uint8_t> chunk);

    const std::string m_name;
    const std::string m_kind;
    const std::string m_serial;
    SimClock& m_clock;
    std::mutex m_responderMutex;
    std::shared_ptr<ByteResponder> m_responder;

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::vector<uint8_t>> m_rx;
    size_t m_rxBytes = 0;
    AnswerFaults m_faults;
    int m_faultAnswers = 0;
    size_t m_shortMax = 0;
    int m_shortWrites = 0;
    bool m_present = true;
    std::function<void()> m_callback;
    RecordRing<uint8_t> m_written{k_JournalBytes};
    RecordRing<uint8_t> m_sent{k_JournalBytes};
    CallFaults m_calls;
};

} // namespace zsim
