#pragma once
// The data recorder and configuration objects that the simulated drives keep alike, added to a
// drive's dictionary.
//
// The recorder (0x2010 to 0x201B, 16-bit but the data buffer) follows its control word: the
// start word sets the running bit of the status 0x2017, the force-trigger word the triggered bit
// while it runs, the drive's stop word clears the running bit; other words are stored without
// effect. The data buffer 0x201B:00 holds what the drive recorded, 1024 zero bytes at first;
// SetRecordedData puts other content there, whose size is what the drive then holds.
//
// While it runs, the recorder samples the objects of its active channels (0x2014:00 of them,
// described by 0x2015 and 0x2016) every sampling period (0x2012:00, in 100 µs), on the world's
// clock, into a ring of 0x2018:00 samples per channel: the 512 words of the buffer shared out,
// one word a sample of a 1- or 2-byte object, two of a 4-byte one; a sample is what a read of the
// object at its time gives. A trigger (forced, or one of the types enabled in 0x2011: 1 a move
// starts, 2 the statusword shows a fault, from its moment on, 8 a move ends; the digital inputs
// never change here) lets it take the samples that fill the ring but the preceding ones
// (0x2013:00), and then it stops. At the stop, its own or the stop word, the ring goes to the
// buffer, oldest sample at the start offset 0x201A:00, with the recorded samples 0x2019:00. With
// no active channel it samples nothing and runs until it is stopped.
//
// The configuration objects are the regulator, limit, unit, motor, position sensor and mode
// setting objects with their widths. 0x2210:01 is the 32-bit encoder resolution, which the
// encoder counts reach as its low 16 bits: expedited transfers carry four bytes, of which a
// 2-byte read takes the low two.

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/devices/ObjectDictionary.h"

namespace zsim
{
class DriveRecorder
{
public:
    // Times are microseconds of the world's clock.
    struct SDrive
    {
        // The bytes a read of an object gives at a time (no earlier than the drive's last change):
        // what the drive makes of the objects that change by themselves, the dictionary's value
        // of the others.
        std::function<std::vector<uint8_t>(uint16_t index, uint8_t subIndex, int64_t timeUs)> value;
        std::function<bool(int64_t timeUs)> moving;
        // The statusword shows a fault at a time.
        std::function<bool(int64_t timeUs)> inFault;
    };

    // Adds the recorder objects to the dictionary. The recorder runs under the dictionary's lock:
    // in its hooks, or in Advance called from a hook.
    DriveRecorder(ObjectDictionary& objects, uint16_t stopWord, SDrive drive);
    DriveRecorder(const DriveRecorder&) = delete;
    DriveRecorder& operator=(const DriveRecorder&) = delete;

    // Takes the samples due up to `nowUs`; the drive calls it before its motion changes.
    void Advance(int64_t nowUs);
    // It has samples to take.
    bool Recording() const { return m_recording && m_samplesPerChannel > 0; }

private:
    struct SChannel
    {
        uint16_t index;
        uint8_t subIndex;
        size_t words;
        std::vector<uint16_t> ring;
    };

    void OnControlWord(uint16_t word, int64_t nowUs);
    void Start(int64_t nowUs);
    void TakeSample(int64_t timeUs);
    void Trigger();
    // The recording ends: the ring goes to the buffer.
    void Finish();
    uint16_t Status() const;
    void SetStatus(uint16_t status);

    ObjectDictionary& m_objects;
    const uint16_t m_stopWord;
    const SDrive m_drive;
    bool m_recording = false;
    std::vector<SChannel> m_channels;
    size_t m_samplesPerChannel = 0;
    size_t m_taken = 0;
    size_t m_next = 0;
    int64_t m_nextSampleUs = 0;
    int64_t m_periodUs = 100;
    bool m_triggered = false;
    size_t m_samplesLeft = 0;
    bool m_wasMoving = false;
};

void SetRecordedData(ObjectDictionary& objects, std::vector<uint8_t> bytes);
void AddConfigurationObjects(ObjectDictionary& objects);
} // namespace zsim
