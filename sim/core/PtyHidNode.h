#pragma once

// A simulated HID device behind a pseudo-terminal that stands in for its hidraw node. The
// library opens SlavePath() as the node: it writes each output report there whole, id byte
// first, and reads each input report as a node gives it (without an id byte, for a device
// whose reports carry none). A test either plays the device itself (ReceiveOutputReport,
// SendInputReport) or lets a byte responder do it (Serve): the responder sees the data bytes of
// the output reports, and each answer goes back in input reports filled with zeros. A device
// repeats its current input report until it has a newer one; each answer report is sent twice,
// so that two reads in a row both find it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/core/ByteResponder.h"
#include "sim/core/PtyLink.h"

namespace zsim {

class PtyHidNode
{
public:
    // The report lengths of the device's descriptor, id byte included.
    PtyHidNode(size_t outputReportLength, size_t inputReportLength);
    ~PtyHidNode();
    PtyHidNode(const PtyHidNode&) = delete;
    PtyHidNode& operator=(const PtyHidNode&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    // The slave's device number, which the class folder of a node names.
    unsigned Major() const { return m_major; }
    unsigned Minor() const { return m_minor; }

    // One output report as it was written to the node; empty on time-out or once unplugged.
    std::vector<uint8_t> ReceiveOutputReport(int timeoutMs);
    bool SendInputReport(const std::vector<uint8_t>& report);

    // Answers on the device's own thread until Stop or Unplug.
    void Serve(std::shared_ptr<ByteResponder> responder);
    void Stop();
    // The device is gone: the master side closes, and reads and writes on the node fail.
    void Unplug();

    // Every output report taken while serving.
    std::vector<std::vector<uint8_t>> OutputReports() const;

    static constexpr int k_Repeats = 2;

private:
    class Sink;
    void Run(std::shared_ptr<ByteResponder> responder);

    const size_t m_outputLength;
    const size_t m_inputLength;
    std::unique_ptr<PtyLink> m_link;
    std::string m_slavePath;
    unsigned m_major = 0;
    unsigned m_minor = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<uint8_t> m_pending;  // bytes of an output report not yet whole
    mutable std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_outputReports;
};

} // namespace zsim
