#pragma once
// A line for the pure serial exchange machines: what the device sends is queued up front, what
// the PC does is written down as a transcript ("> 10" written, "< 4F" read, "< !" a read that
// failed, "reset"). A read of n bytes succeeds only when n bytes are queued; otherwise it fails
// and takes what was there, as an RS-232 read that runs out of time. Each failed read costs
// `readTimeoutMs` of the line's clock.

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/CoreTypes.h"
#include "protocol/SerialLineStep.h"

class ScriptedSerialLine
{
public:
    void Queue(const std::vector<BYTE>& bytes) { m_inbound.insert(m_inbound.end(), bytes.begin(), bytes.end()); }
    // Bytes the device sends only once the PC has written again (one burst per write), as a
    // device repeats its answer after a repeat request.
    void QueueAfterNextWrite(const std::vector<BYTE>& bytes) { m_deferred.push_back(bytes); }
    // A device answering what the PC writes, in place of queued bytes.
    std::function<std::vector<BYTE>(const std::vector<BYTE>&)> m_peer;

    // Runs a machine to its end; `act` performs one step, returns FALSE once DONE or FAILED.
    template <typename Machine, typename Feed>
    SerialLineStep Run(Machine& machine, Feed feed, int stepLimit = 1000)
    {
        for (int i = 0; i < stepLimit; ++i)
        {
            const SerialLineStep step = machine.Step();
            switch (step.kind)
            {
            case SerialLineStep::DONE:
            case SerialLineStep::FAILED:
                return step;
            case SerialLineStep::RESET_PORT:
                Note("reset");
                feed.reset(machine);
                break;
            case SerialLineStep::WRITE:
            {
                std::vector<BYTE> bytes(step.pData, step.pData + step.count);
                m_written.insert(m_written.end(), bytes.begin(), bytes.end());
                Note("> " + Hex(bytes));
                if (m_peer)
                    Queue(m_peer(bytes));
                if (!m_deferred.empty())
                {
                    Queue(m_deferred.front());
                    m_deferred.pop_front();
                }
                const DWORD written = m_writeLimit < step.count ? m_writeLimit : step.count;
                feed.written(machine, m_writeFails ? FALSE : TRUE, m_writeFails ? 0 : written, m_nowMs);
                break;
            }
            case SerialLineStep::READ:
            {
                if (m_inbound.size() >= step.count)
                {
                    std::vector<BYTE> bytes(m_inbound.begin(), m_inbound.begin() + step.count);
                    m_inbound.erase(m_inbound.begin(), m_inbound.begin() + step.count);
                    Note("< " + Hex(bytes));
                    feed.read(machine, TRUE, bytes.data(), step.count, m_nowMs);
                }
                else
                {
                    m_inbound.clear();
                    ++m_failedReads;
                    m_nowMs += m_readTimeoutMs;
                    Note("< !");
                    feed.read(machine, FALSE, nullptr, 0, m_nowMs);
                }
                break;
            }
            }
        }
        return SerialLineStep{SerialLineStep::FAILED, nullptr, 0, 0xDEADBEEF};
    }

    std::string Transcript() const { return m_transcript; }
    const std::vector<BYTE>& Written() const { return m_written; }
    size_t Unread() const { return m_inbound.size(); }
    int FailedReads() const { return m_failedReads; }
    DWORD Now() const { return m_nowMs; }

    DWORD m_readTimeoutMs = 100;
    DWORD m_writeLimit = 0xFFFFFFFF; // bytes a write reports, at most
    bool m_writeFails = false;

    static std::string Hex(const std::vector<BYTE>& bytes)
    {
        std::string text;
        char buffer[4];
        for (BYTE b : bytes)
        {
            std::snprintf(buffer, sizeof buffer, "%02X", b);
            if (!text.empty())
                text += ' ';
            text += buffer;
        }
        return text;
    }

private:
    void Note(const std::string& entry)
    {
        if (!m_transcript.empty())
            m_transcript += " | ";
        m_transcript += entry;
    }

    std::deque<BYTE> m_inbound;
    std::deque<std::vector<BYTE>> m_deferred;
    std::vector<BYTE> m_written;
    std::string m_transcript;
    DWORD m_nowMs = 1000;
    int m_failedReads = 0;
};
