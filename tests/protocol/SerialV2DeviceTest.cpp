// The simulated V2 device on its own: what it answers, what it ignores, and its knobs. Its
// framing is checked against the library's frame, which it was written apart from.

#include <gtest/gtest.h>

#include <vector>

#include "protocol/TarloSerialV2/TarloSerialV2Frame.h"
#include "sim/devices/SerialV2Device.h"

namespace SerialV2DeviceTestLocal
{
namespace
{

namespace
{
using Bytes = std::vector<uint8_t>;

// Stores each Answer call as its own entry, so the tests can count answers as well as compare
// their bytes.
struct SCollect : zsim::ByteSink
{
    std::vector<Bytes> answers;
    void Answer(const Bytes& bytes) override { answers.push_back(bytes); }
};

// Takes the data by value because BuildFrame pads them. Its result is not checked here: a refused
// build leaves a length of 0, and the empty vector would then fail the comparison with the
// device's frame.
Bytes LibraryFrame(BYTE opCode, Bytes data)
{
    CTarloSerialV2Frame frame;
    BYTE length = 0;
    WORD crc = 0;
    frame.BuildFrame(opCode, &length, &data, &crc);
    return Bytes(frame.GetBuffer(), frame.GetBuffer() + frame.GetFrameLength());
}
} // namespace

TEST(SerialV2Device, FramesAsTheLibraryDoes)
{
    // The cases cover padding of an odd size, a 0x90 op-code without data, 0x90 inside the data,
    // and sizes up to 510 bytes, which is 255 words and the largest count Len can hold.
    const std::vector<std::pair<BYTE, Bytes>> cases = {
        {0x10, {0x61, 0x62, 0x63}},
        {0x90, {}},
        {0x41, {0x90, 0x90, 0x02}},
        {0x7F, Bytes(300, 0x5A)},
        {0x7E, Bytes(510, 0x5B)}};
    for (const auto& [opCode, data] : cases)
        EXPECT_EQ(zsim::serialv2::EncodeFrame(opCode, data), LibraryFrame(opCode, data));

    // Beyond 255 words Len is 0; the CRC takes the Len byte as sent.
    const Bytes long_ = zsim::serialv2::EncodeFrame(0x12, Bytes(600, 0x01));
    // Start pair, op-code and Len, 600 data bytes, CRC. Nothing here equals 0x90, so no byte is
    // doubled.
    ASSERT_EQ(long_.size(), 2u + 2 + 600 + 2);
    EXPECT_EQ(long_[3], 0x00);
    // The CRC covers op-code, Len and data, but not the two start bytes.
    std::vector<BYTE> body(long_.begin() + 2, long_.end() - 2);
    const WORD crc = CalcSerialV2Crc(body.data(), static_cast<DWORD>(body.size()));
    EXPECT_EQ(long_[long_.size() - 2], crc & 0xFF);
    EXPECT_EQ(long_.back(), crc >> 8);
}

TEST(SerialV2Device, AnswersWithTheOpCodeAndTheHandlersData)
{
    zsim::SerialV2Responder device;
    device.SetHandler(0x20, [](uint8_t, const Bytes& request, Bytes* pReply) {
        *pReply = {static_cast<uint8_t>(request.size()), 0x77};
        return true;
    });
    // A handler that returns false keeps the device silent, though the request still counts as
    // received.
    device.SetHandler(0x21, [](uint8_t, const Bytes&, Bytes*) { return false; });
    SCollect out;

    // Noise, a frame cut off by a new frame start, then requests in odd chunks.
    Bytes stream = {0x13, 0x90, 0x02, 0x20, 0x01, 0x05};
    for (BYTE opCode : {0x20, 0x21, 0x22})
    {
        const Bytes frame = zsim::serialv2::EncodeFrame(opCode, {1, 2, 3, 4});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // Chunks of three do not line up with the ten-byte frames, so the device has to carry its
    // parsing state from one call to the next.
    for (size_t i = 0; i < stream.size(); i += 3)
        device.OnBytes(stream.data() + i, std::min<size_t>(3, stream.size() - i), out);

    ASSERT_EQ(out.answers.size(), 2u) << "0x21 stays silent";
    EXPECT_EQ(out.answers[0], zsim::serialv2::EncodeFrame(0x20, {4, 0x77}));
    EXPECT_EQ(out.answers[1], zsim::serialv2::EncodeFrame(0x22, {1, 2, 3, 4})) << "echo by default";
    // The silent 0x21 is counted, the cut-off frame is not.
    EXPECT_EQ(device.Requests().size(), 3u);
}

TEST(SerialV2Device, IgnoresBadRequestsAndCanAnswerWithABadCrc)
{
    zsim::SerialV2Responder device;
    SCollect out;
    Bytes bad = zsim::serialv2::EncodeFrame(0x30, {1, 2});
    bad.back() ^= 0x01;
    device.OnBytes(bad.data(), bad.size(), out);
    EXPECT_TRUE(out.answers.empty());
    EXPECT_EQ(device.BadRequestCount(), 1u);

    // Spoils one answer only; the second request below gets a correct echo.
    device.SetBadCrc(1);
    const Bytes good = zsim::serialv2::EncodeFrame(0x30, {1, 2});
    device.OnBytes(good.data(), good.size(), out);
    device.OnBytes(good.data(), good.size(), out);
    ASSERT_EQ(out.answers.size(), 2u);
    EXPECT_NE(out.answers[0], good);
    EXPECT_EQ(out.answers[1], good);

    // The library's receiver sees the wrong CRC.
    std::vector<BYTE> wire(out.answers[0].begin(), out.answers[0].end());
    size_t position = 0;
    CTarloSerialV2Frame frame;
    DWORD error = 0;
    // Hands over what is left and reports failure when that is less than was asked for.
    const auto read = [&](DWORD count, std::vector<BYTE>* pBytes) {
        for (; count && position < wire.size(); --count)
            pBytes->push_back(wire[position++]);
        return count == 0;
    };
    // The clock stands still, so the 100 ms cannot run out and the failure must come from the
    // frame itself.
    EXPECT_FALSE(ReceiveSerialV2Frame(read, [] { return DWORD(0); }, 100, 0, &frame, &error));
    EXPECT_EQ(error, 0x34000003u);
}

}  // namespace
}  // namespace SerialV2DeviceTestLocal
