/*
 * Applies the content faults to a copy of an answer, in a fixed order.
 */
#include "sim/core/ByteResponder.h"

namespace zsim {

std::vector<uint8_t> ShapeAnswer(const std::vector<uint8_t>& answer, const AnswerFaults& faults)
{
    if (faults.silent)
        return {};
    std::vector<uint8_t> bytes = answer;
    if (bytes.size() > faults.truncateTo)
        bytes.resize(faults.truncateTo);
    if (faults.corruptIndex >= 0 && static_cast<size_t>(faults.corruptIndex) < bytes.size())
        bytes[static_cast<size_t>(faults.corruptIndex)] ^= faults.corruptXor;
    // Inserted last, so that truncateTo and corruptIndex count from the answer's own first byte.
    bytes.insert(bytes.begin(), faults.strayBefore.begin(), faults.strayBefore.end());
    return bytes;
}

} // namespace zsim
