#include "sim/devices/DriveRecorderAndConfigurationObjects.h"

namespace zsim
{
namespace
{
constexpr uint16_t k_ControlIndex = 0x2010;
constexpr uint16_t k_StatusIndex = 0x2017;
constexpr uint16_t k_DataBufferIndex = 0x201B;
constexpr uint16_t k_StartWord = 0x0001;
constexpr uint16_t k_ForceTriggerWord = 0x0002;
constexpr uint16_t k_RunningBit = 0x0001;
constexpr uint16_t k_TriggeredBit = 0x0002;
constexpr size_t k_DataBufferSize = 1024;
constexpr uint8_t k_ChannelCount = 4;

uint16_t U16(const std::vector<uint8_t>& bytes)
{
    return static_cast<uint16_t>((bytes.size() > 0 ? bytes[0] : 0) |
                                 (bytes.size() > 1 ? bytes[1] << 8 : 0));
}
} // namespace

void AddRecorderObjects(ObjectDictionary& od, uint16_t stopWord)
{
    using A = OdAccess;
    od.Add(k_ControlIndex, 0, A::ReadWrite, 2, 0, "Recorder control");
    od.Add(0x2011, 0, A::ReadWrite, 2, 0, "Recorder trigger configuration");
    od.Add(0x2012, 0, A::ReadWrite, 2, 1, "Recorder sampling period");
    od.Add(0x2013, 0, A::ReadWrite, 2, 0, "Recorder preceding samples");
    od.Add(0x2014, 0, A::ReadWrite, 2, 0, "Recorder channel setting");
    for (const uint16_t index : {uint16_t{0x2015}, uint16_t{0x2016}})
    {
        od.Add(index, 0, A::ReadOnly, 1, k_ChannelCount, "Recorder channels");
        for (uint8_t channel = 1; channel <= k_ChannelCount; ++channel)
            od.Add(index, channel, A::ReadWrite, 2, 0,
                   index == 0x2015 ? "Recorder channel object index"
                                   : "Recorder channel object subindex");
    }
    od.Add(k_StatusIndex, 0, A::ReadOnly, 2, 0, "Recorder status");
    od.Add(0x2018, 0, A::ReadOnly, 2, 512, "Recorder vector size");
    od.Add(0x2019, 0, A::ReadOnly, 2, 0, "Recorder recorded samples");
    od.Add(0x201A, 0, A::ReadOnly, 2, 0, "Recorder vector start offset");
    od.AddDomain(k_DataBufferIndex, 0, A::ReadOnly, std::vector<uint8_t>(k_DataBufferSize, 0),
                 k_DataBufferSize, "Recorder data buffer");

    od.OnWrite(k_ControlIndex, 0, [&od, stopWord](const OdEntry&, const std::vector<uint8_t>& v) {
        const uint16_t word = U16(v);
        const uint16_t status = static_cast<uint16_t>(od.GetUnsigned(k_StatusIndex, 0).value_or(0));
        uint16_t next = status;
        if (word == k_StartWord && !(status & k_RunningBit))
            next = k_RunningBit;
        else if (word == k_ForceTriggerWord && (status & k_RunningBit))
            next = status | k_TriggeredBit;
        else if (word == stopWord)
            next = status & ~k_RunningBit;
        od.SetUnsigned(k_StatusIndex, 0, next);
        return 0u;
    });
}

void SetRecordedData(ObjectDictionary& od, std::vector<uint8_t> bytes)
{
    od.Set(k_DataBufferIndex, 0, std::move(bytes));
}

void AddConfigurationObjects(ObjectDictionary& od)
{
    using A = OdAccess;
    od.Add(0x60FB, 0, A::ReadOnly, 1, 5, "Position regulator");
    od.Add(0x60FB, 1, A::ReadWrite, 2, 200, "Position regulator P gain");
    od.Add(0x60FB, 2, A::ReadWrite, 2, 50, "Position regulator I gain");
    od.Add(0x60FB, 3, A::ReadWrite, 2, 300, "Position regulator D gain");
    od.Add(0x60FB, 4, A::ReadWrite, 2, 0, "Position regulator velocity feed-forward");
    od.Add(0x60FB, 5, A::ReadWrite, 2, 0, "Position regulator acceleration feed-forward");
    od.Add(0x60F9, 0, A::ReadOnly, 1, 5, "Velocity regulator");
    od.Add(0x60F9, 1, A::ReadWrite, 2, 2000, "Velocity regulator P gain");
    od.Add(0x60F9, 2, A::ReadWrite, 2, 150, "Velocity regulator I gain");
    od.Add(0x60F9, 4, A::ReadWrite, 2, 0, "Velocity regulator velocity feed-forward");
    od.Add(0x60F9, 5, A::ReadWrite, 2, 0, "Velocity regulator acceleration feed-forward");
    od.Add(0x60F6, 0, A::ReadOnly, 1, 2, "Current regulator");
    od.Add(0x60F6, 1, A::ReadWrite, 2, 800, "Current regulator P gain");
    od.Add(0x60F6, 2, A::ReadWrite, 2, 120, "Current regulator I gain");

    od.Add(0x6065, 0, A::ReadWrite, 4, 2000, "Max following error");
    od.Add(0x607F, 0, A::ReadWrite, 4, 25000, "Max profile velocity");
    od.Add(0x60C5, 0, A::ReadWrite, 4, 10000, "Max acceleration");
    od.Add(0x608C, 0, A::ReadWrite, 1, 0xA4, "Velocity dimension index");
    od.Add(0x608B, 0, A::ReadWrite, 1, 0, "Velocity notation index");
    od.Add(0x20AC, 0, A::ReadWrite, 4, 0, "Current unit");

    od.Add(0x6402, 0, A::ReadWrite, 2, 10, "Motor type");
    od.Add(0x6410, 0, A::ReadOnly, 1, 5, "Motor data");
    od.Add(0x6410, 1, A::ReadWrite, 2, 5000, "Continuous current");
    od.Add(0x6410, 2, A::ReadWrite, 2, 10000, "Peak current");
    od.Add(0x6410, 3, A::ReadWrite, 1, 1, "Pole pairs");
    od.Add(0x6410, 5, A::ReadWrite, 2, 40, "Thermal time constant");

    od.Add(0x2210, 0, A::ReadOnly, 1, 4, "Position sensor");
    od.Add(0x2210, 1, A::ReadWrite, 4, 500, "Encoder resolution");
    od.Add(0x2210, 2, A::ReadWrite, 2, 1, "Position sensor type");
    od.Add(0x2210, 4, A::ReadWrite, 2, 0, "Position sensor polarity");
    od.Add(0x2211, 0, A::ReadOnly, 1, 2, "SSI absolute encoder");
    od.Add(0x2211, 1, A::ReadWrite, 2, 1000, "SSI data rate");
    od.Add(0x2211, 2, A::ReadWrite, 2, 0x0C0D, "SSI data bits");

    od.Add(0x2030, 0, A::ReadWrite, 2, 0, "Current mode setting value");
    od.Add(0x206B, 0, A::ReadWrite, 4, 0, "Velocity mode setting value");
}
} // namespace zsim
