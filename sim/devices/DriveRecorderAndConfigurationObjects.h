#pragma once
// The data recorder and configuration objects that the simulated drives of both generations
// keep alike, added to a drive's dictionary.
//
// The recorder (0x2010 to 0x201B, 16-bit but the data buffer) follows its control word: the
// start word sets the running bit of the status 0x2017, the force-trigger word the triggered bit
// while it runs, the drive's stop word clears the running bit; other words are stored without
// effect. The data buffer 0x201B:00 holds what the drive recorded, 1024 zero bytes at first;
// SetRecordedData puts other content there, whose size is what the drive then holds.
//
// The configuration objects are the regulator, limit, unit, motor, position sensor and mode
// setting objects with their widths. 0x2210:01 is the 32-bit encoder resolution, which the
// encoder counts reach as its low 16 bits: expedited transfers carry four bytes, of which a
// 2-byte read takes the low two.

#include <cstdint>
#include <vector>

#include "sim/devices/ObjectDictionary.h"

namespace zsim
{
void AddRecorderObjects(ObjectDictionary& objects, uint16_t stopWord);
void SetRecordedData(ObjectDictionary& objects, std::vector<uint8_t> bytes);
void AddConfigurationObjects(ObjectDictionary& objects);
} // namespace zsim
