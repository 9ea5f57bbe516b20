// "TARLO SERIAL V2" framing with its CRC: building a request frame from its data, and decoding a
// frame byte by byte as the receiver does, CRC check included. Throughput counts payload bytes.
//
// Len is one byte of 16-bit words, so a frame carries at most 510 data bytes: that is the large
// payload measured here.

#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/TarloSerialV2/TarloSerialV2Frame.h"

namespace
{
constexpr BYTE k_OpCode = 0x11;

// Every fourth payload byte is the DLE value (0x90), which the frame doubles on the wire, so the
// stuffing runs as often as in a dense answer; the others vary.
std::vector<BYTE> Payload(size_t size)
{
    std::vector<BYTE> data(size);
    for(size_t i = 0; i < size; ++i)
        data[i] = i % 4 == 3 ? SerialV2::k_Dle : static_cast<BYTE>(i * 37 + 11);
    return data;
}

void SerialV2Encode(benchmark::State& state)
{
    const std::vector<BYTE> payload = Payload(static_cast<size_t>(state.range(0)));
    CTarloSerialV2Frame frame;
    std::vector<BYTE> data;
    for(auto _ : state)
    {
        data = payload;
        BYTE length = 0;
        WORD crc = 0;
        if(!frame.BuildFrame(k_OpCode, &length, &data, &crc))
        {
            state.SkipWithError("BuildFrame failed");
            break;
        }
        benchmark::DoNotOptimize(frame.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SerialV2Encode)->Arg(16)->Arg(510);

void SerialV2Decode(benchmark::State& state)
{
    std::vector<BYTE> data = Payload(static_cast<size_t>(state.range(0)));
    CTarloSerialV2Frame built;
    BYTE length = 0;
    WORD crc = 0;
    built.BuildFrame(k_OpCode, &length, &data, &crc);
    const std::vector<BYTE> wire(built.GetBuffer(), built.GetBuffer() + built.GetFrameLength());

    CTarloSerialV2Frame frame;
    for(auto _ : state)
    {
        CTarloSerialV2FrameDecoder decoder(frame, 0);
        CTarloSerialV2FrameDecoder::EResult result = CTarloSerialV2FrameDecoder::NEED_MORE;
        for(BYTE value : wire)
            result = decoder.Feed(value);
        if(result != CTarloSerialV2FrameDecoder::COMPLETE)
        {
            state.SkipWithError("the frame did not decode");
            break;
        }
        benchmark::DoNotOptimize(frame.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SerialV2Decode)->Arg(16)->Arg(510);
} // namespace

BENCHMARK_MAIN();
