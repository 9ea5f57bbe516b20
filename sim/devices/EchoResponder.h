#pragma once

#include "sim/core/PtyDevice.h"

namespace zsim {

// Answers every byte with itself: the simplest device, for trying a port and its faults.
class EchoResponder final : public ByteResponder
{
public:
    void OnBytes(const uint8_t* data, size_t size, ByteSink& out) override;
};

} // namespace zsim
