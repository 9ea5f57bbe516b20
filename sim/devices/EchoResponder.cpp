/*
 * Sends each received chunk back whole, as a copy.
 */
#include "sim/devices/EchoResponder.h"

namespace zsim {

void EchoResponder::OnBytes(const uint8_t* data, size_t size, ByteSink& out)
{
    out.Answer(std::vector<uint8_t>(data, data + size));
}

} // namespace zsim
