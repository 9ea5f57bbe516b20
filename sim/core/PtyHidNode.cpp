/*
 * Plays a HID device over a pseudo-terminal, either by hand through single report calls or on a
 * thread that feeds a byte responder. Run cuts the incoming byte stream into output reports of
 * fixed length, and the Sink turns each answer into padded input reports. Both ways read the same
 * link, so they are meant to be used one at a time.
 */
#include "sim/core/PtyHidNode.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>

namespace zsim {

class PtyHidNode::Sink final : public ByteSink
{
public:
    explicit Sink(PtyHidNode& node) : m_node(node) {}
    // Input reports without an id byte, as a node gives them.
    void Answer(const std::vector<uint8_t>& bytes) override
    {
        // At least 1, since the constructor raises the input length to 2 or more; a step of 0
        // would never end the loop. With an input length of 9, a 10-byte answer becomes two 8-byte
        // reports, the second ending in six zeros, and each is written twice before the next.
        const size_t data = m_node.m_inputLength - 1;
        for (size_t offset = 0; offset < bytes.size(); offset += data)
        {
            std::vector<uint8_t> report(data, 0);
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), std::min(data, bytes.size() - offset),
                        report.begin());
            for (int i = 0; i < k_Repeats; ++i)
                m_node.SendInputReport(report);
        }
    }

private:
    PtyHidNode& m_node;
};

PtyHidNode::PtyHidNode(size_t outputReportLength, size_t inputReportLength)
    : m_outputLength(std::max<size_t>(outputReportLength, 1)),
      m_inputLength(std::max<size_t>(inputReportLength, 2)),
      m_link(std::make_unique<PtyLink>()),
      m_slavePath(m_link->SlavePath())
{
    struct stat node{};
    if (stat(m_slavePath.c_str(), &node) == 0)
    {
        m_major = major(node.st_rdev);
        m_minor = minor(node.st_rdev);
    }
}

PtyHidNode::~PtyHidNode()
{
    Stop();
}

std::vector<uint8_t> PtyHidNode::ReceiveOutputReport(int timeoutMs)
{
    if (!m_link)
        return {};
    // Bytes of a report still incomplete at the time-out are dropped, not kept for the next call.
    auto report = m_link->ReadExactly(m_outputLength, timeoutMs);
    return report.size() == m_outputLength ? report : std::vector<uint8_t>{};
}

bool PtyHidNode::SendInputReport(const std::vector<uint8_t>& report)
{
    return m_link && m_link->Write(report);
}

void PtyHidNode::Serve(std::shared_ptr<ByteResponder> responder)
{
    // The responder must not be null, as Run calls it unchecked.
    if (m_thread.joinable() || !m_link)
        return;
    m_stop = false;
    m_thread = std::thread([this, responder] { Run(responder); });
}

void PtyHidNode::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PtyHidNode::Unplug()
{
    // Run uses m_link without a check, so the thread has to be joined before the link is
    // destroyed.
    Stop();
    m_link.reset();
}

std::vector<std::vector<uint8_t>> PtyHidNode::OutputReports() const
{
    std::lock_guard lock(m_mutex);
    return m_outputReports;
}

void PtyHidNode::Run(std::shared_ptr<ByteResponder> responder)
{
    Sink sink(*this);
    while (!m_stop)
    {
        const auto bytes = m_link->Read(4096, k_PtyPollMs);
        if (bytes.empty())
        {
            responder->OnIdle(sink);
            continue;
        }
        // A terminal keeps no report boundaries: one read may bring part of a report or several.
        // With an output length of 65, 130 bytes give two reports of 64 data bytes each. Only the
        // serving thread touches m_pending, hence no lock.
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
        while (m_pending.size() >= m_outputLength)
        {
            std::vector<uint8_t> report(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_outputLength));
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_outputLength));
            {
                std::lock_guard lock(m_mutex);
                m_outputReports.push_back(report);
            }
            // The device sees the data after the id byte.
            responder->OnBytes(report.data() + 1, report.size() - 1, sink);
        }
    }
}

} // namespace zsim
