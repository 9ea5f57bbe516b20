#pragma once
// The faults of ZUNASIM_FAULTS (EnvironmentFaults.h) on a device that zunasim-pty serves on a
// line, as the environment's nodes on the simulated bus take them. The ZUNA2 it serves is node 1:
// the drive behind the ZUNA2 P (node 1 on the controller's CAN network 1) or the drive on a line
// of its own. What is said of frames holds for the line's answers: "drop every K" loses every
// K-th answer, "corrupt every K" inverts its last byte (so that its CRC fails), and the N of
// "after N" counts the answers on the line, the controller's among them.
//
//   silent 1 [after N]   after N answers the drive answers nothing: the controller answers for
//                        it as for a node it does not reach; a drive on its own line falls silent
//   abort 1 INDEX:SUB CODE, fault 1 ..., noswitch 1   as on the bus, on the drive
//
// A node that is not served, or a text that is not understood, switches no fault on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/ByteResponder.h"

namespace zsim
{
class Zuna2Drive;
}

namespace zunasim
{
// Lays faults on the answers of the responder it serves the line with.
class FaultyLine : public zsim::ByteResponder
{
public:
    explicit FaultyLine(std::shared_ptr<zsim::ByteResponder> served);

    void OnBytes(const uint8_t* data, size_t size, zsim::ByteSink& out) override;
    void OnIdle(zsim::ByteSink& out) override;

    // Every k-th answer lost, or with its last byte inverted.
    void DropEvery(int k) { m_dropEvery = k; }
    void CorruptEvery(int k) { m_corruptEvery = k; }
    // Every answer after the n-th lost.
    void SilentAfter(int n) { m_silentAfter = n; }
    // Runs once n answers have gone out (or were lost); at once for 0.
    void AfterAnswers(int n, std::function<void()> action);

    // The answers the served responder gave so far.
    uint64_t Answers() const { return m_answers; }

private:
    class Sink;
    void Deliver(const std::vector<uint8_t>& answer, zsim::ByteSink& out);

    std::shared_ptr<zsim::ByteResponder> m_served;
    int m_dropEvery = 0;
    int m_corruptEvery = 0;
    int m_silentAfter = -1;
    std::vector<std::pair<uint64_t, std::function<void()>>> m_actions;
    uint64_t m_answers = 0;
};

// What zunasim-pty serves: the line's responder and, when it serves one, the ZUNA2 (node 1) with
// the way it falls silent; without silence, it does so as the line does.
struct SServedLine
{
    std::shared_ptr<zsim::ByteResponder> responder;
    zsim::Zuna2Drive* pDrive = nullptr;
    std::function<void()> silenceDrive;
};

// The responder that serves the line with the faults of the text switched on: the served one
// when the text is empty or any part of it is not understood or names a node not served, each
// such part said on standard error after the prefix ("zunasim-pty"), then that no fault is
// switched on.
std::shared_ptr<zsim::ByteResponder> AddLineFaults(const std::string& text, const SServedLine& served,
                                                   const char* prefix);
} // namespace zunasim
