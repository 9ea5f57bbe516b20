/*
 * Puts a counting stage between a served responder and the line. Requests pass through unchanged,
 * while each answer comes back through a short-lived sink into one delivery step, which numbers
 * it, loses, damages or forwards it, and then runs the actions due at that number. The setup
 * function checks the whole fault text before it wraps the responder, so a refused text leaves the
 * line as it was.
 */
#include "sim/devices/EnvironmentLineFaults.h"

#include <cstdio>

#include "sim/devices/EnvironmentFaults.h"
#include "sim/devices/Zuna2Drive.h"

namespace zunasim
{
namespace
{
// The node of the ZUNA2 that zunasim-pty serves.
constexpr uint8_t k_DriveNode = 1;
} // namespace

// The sink the served responder answers into: each answer goes on to the line's through the
// faults.
class FaultyLine::Sink final : public zsim::ByteSink
{
public:
    Sink(FaultyLine& line, zsim::ByteSink& out) : m_line(line), m_out(out) {}
    void Answer(const std::vector<uint8_t>& bytes) override { m_line.Deliver(bytes, m_out); }

private:
    FaultyLine& m_line;
    zsim::ByteSink& m_out;
};

FaultyLine::FaultyLine(std::shared_ptr<zsim::ByteResponder> served) : m_served(std::move(served)) {}

void FaultyLine::OnBytes(const uint8_t* data, size_t size, zsim::ByteSink& out)
{
    // The sink lives only for this call and refers to the caller's out, so the served responder
    // must answer before it returns and must not keep the sink.
    Sink sink(*this, out);
    m_served->OnBytes(data, size, sink);
}

void FaultyLine::OnIdle(zsim::ByteSink& out)
{
    Sink sink(*this, out);
    m_served->OnIdle(sink);
}

void FaultyLine::AfterAnswers(int n, std::function<void()> action)
{
    // n is compared with the running total of answers, so it counts from the line's first answer
    // and not from this call.
    if (n <= 0)
        action();
    else
        m_actions.emplace_back(static_cast<uint64_t>(n), std::move(action));
}

void FaultyLine::Deliver(const std::vector<uint8_t>& answer, zsim::ByteSink& out)
{
    // Lost answers are counted too. With drop every 3 and corrupt every 2, answers 2 and 4 arrive
    // damaged and 3 and 6 are lost: loss wins at 6. With silence after 2, answer 3 is the first
    // one lost.
    const uint64_t number = ++m_answers;
    const bool silent = m_silentAfter >= 0 && number > static_cast<uint64_t>(m_silentAfter);
    if (!silent && !(m_dropEvery > 0 && number % static_cast<uint64_t>(m_dropEvery) == 0))
    {
        std::vector<uint8_t> sent = answer;
        if (m_corruptEvery > 0 && number % static_cast<uint64_t>(m_corruptEvery) == 0 && !sent.empty())
            sent.back() ^= 0xFF;
        out.Answer(sent);
    }
    // After the answer: what the n-th answer brings about holds from the next request on.
    for (const auto& [after, action] : m_actions)
        if (after == number)
            action();
}

std::shared_ptr<zsim::ByteResponder> AddLineFaults(const std::string& text, const SServedLine& served,
                                                   const char* prefix)
{
    if (text.empty())
        return served.responder;
    std::vector<std::string> errors;
    const std::vector<SEnvironmentFault> faults = ParseEnvironmentFaults(text, &errors);
    for (const SEnvironmentFault& fault : faults)
    {
        const bool onNode =
            fault.kind != SEnvironmentFault::Kind::Drop && fault.kind != SEnvironmentFault::Kind::Corrupt;
        // Drop and corrupt name no node, so they pass even without a drive. For the other kinds
        // this check is what lets the switch below use pDrive without testing it.
        if (onNode && (!served.pDrive || fault.nodeId != k_DriveNode))
            errors.push_back("node " + std::to_string(fault.nodeId) + " is not " +
                             (served.pDrive ? "1, the ZUNA2 it serves" : "served: it serves no ZUNA2"));
    }
    if (!errors.empty())
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s: %s: %s\n", prefix, k_FaultsVariable, error.c_str());
        std::fprintf(stderr, "%s: %s: ignored, no fault is switched on\n", prefix, k_FaultsVariable);
        return served.responder;
    }
    auto line = std::make_shared<FaultyLine>(served.responder);
    zsim::Zuna2Drive* pDrive = served.pDrive;
    for (const SEnvironmentFault& fault : faults)
    {
        switch (fault.kind)
        {
        case SEnvironmentFault::Kind::Silent:
            if (served.silenceDrive)
                line->AfterAnswers(fault.frames, served.silenceDrive);
            else
                line->SilentAfter(fault.frames);
            break;
        case SEnvironmentFault::Kind::Drop:
            line->DropEvery(fault.frames);
            break;
        case SEnvironmentFault::Kind::Corrupt:
            line->CorruptEvery(fault.frames);
            break;
        case SEnvironmentFault::Kind::Abort:
        case SEnvironmentFault::Kind::Fault:
        case SEnvironmentFault::Kind::NoSwitch:
            // The callback borrows the local line, so it may be called only during this call; the
            // action it hands over is kept by the line itself.
            SwitchOnNodeFault(fault, pDrive->Objects(), pDrive, [&](int answers, std::function<void()> action) {
                line->AfterAnswers(answers, std::move(action));
            });
            break;
        }
    }
    return line;
}
} // namespace zunasim
