#pragma once

// A simulated device's behaviour on a byte stream, and the faults that can be laid on its
// answers. Served over a pseudo-terminal (PtyDevice) or over a world byte link (ByteLink).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zsim {

// Where a responder sends its answers. Each Answer() call is one answer; the device's fault
// knobs apply to it as a whole.
class ByteSink
{
public:
    virtual void Answer(const std::vector<uint8_t>& bytes) = 0;

protected:
    ~ByteSink() = default;
};

// The device's behaviour on the byte stream. Called on one thread at a time.
class ByteResponder
{
public:
    virtual ~ByteResponder() = default;
    // Bytes as they arrived; a responder keeps its own reassembly state between calls.
    virtual void OnBytes(const uint8_t* data, size_t size, ByteSink& out) = 0;
    // Called when no byte arrived for a poll interval (a few milliseconds), for responders that
    // drop partial frames after a gap.
    virtual void OnIdle(ByteSink& out) {}
};

// Faults laid on the answers. The defaults change nothing.
struct AnswerFaults
{
    std::vector<uint8_t> strayBefore;   // sent ahead of the answer
    int delayMs = 0;                    // wait before the answer starts
    size_t chunkSize = 0;               // >0: the answer goes out in chunks of this size ...
    int chunkGapMs = 0;                 // ... with this pause between them
    bool silent = false;                // the answer is dropped
    bool hangUp = false;                // the device goes in place of the answer: the line's far
                                        // end closes (a pseudo-terminal hangs up, a byte link is
                                        // unplugged) and stays closed
    long corruptIndex = -1;             // >=0: this byte of the answer is XORed with corruptXor
    uint8_t corruptXor = 0xFF;
    size_t truncateTo = SIZE_MAX;       // only the first truncateTo bytes are sent
};

// The answer as the faults shape it: truncated, corrupted, then with stray bytes in front. Timing
// (delay, chunks) is left to the transport.
std::vector<uint8_t> ShapeAnswer(const std::vector<uint8_t>& answer, const AnswerFaults& faults);

} // namespace zsim
