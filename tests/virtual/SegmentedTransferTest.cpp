// The segment loop that every family's transfer runs, over a scripted codec: what it does with
// a segment the device answers with a failure, and where a transfer that stops early is
// concluded at the device.

#include <gtest/gtest.h>

#include <vector>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "virtual/DeviceObjectAccess.h"
#include "virtual/SegmentedTransfer.h"
#include "virtual/orim2/GatewayVCStoOrim2.h"

// A namespace of the file's own: its helpers must not reach the other files of a unity batch.
namespace
{
namespace SegmentedTransferTestLocal
{
namespace
{
constexpr DWORD k_ByUser = 0xFFFFFFFF;
constexpr SSegmentRules k_Rules = {
    .segmentLimit = 8,
    .brokenRulesAbortCode = k_Error_DeviceLayer_BadDataSizeReceived,
    .announcedLengthFillsBuffer = false,
    .writeNeedsData = false,
};

// The codec below runs no device command.
const SDeviceCall k_NoDevice{};

struct SScriptedRead
{
    BOOL result;
    SReadSegment segment;
};

// Answers the read segments of the script in turn; records the aborts.
class CScriptedSegments final : public CSegmentedTransfer
{
public:
    CScriptedSegments(CGatewayVCStoOrim2& gateway, std::vector<SScriptedRead> reads)
        : CSegmentedTransfer(gateway, gateway, k_Rules, k_NoDevice), m_reads(std::move(reads))
    {
    }
    std::vector<DWORD> aborts;
    // The room each read segment was given.
    std::vector<DWORD> offered;

protected:
    BOOL WriteExpedited(const void*, DWORD, CErrorInfo*) override { return FALSE; }
    BOOL InitiateWrite(DWORD, CErrorInfo*) override { return FALSE; }
    // Each segment's stored bytes carry its number from 1.
    BOOL ReadSegment(BYTE, BYTE* pBuffer, DWORD length, SReadSegment* pSegment, CErrorInfo*) override
    {
        const SScriptedRead& read = m_reads.at(m_next++);
        offered.push_back(length);
        *pSegment = read.segment;
        for (DWORD i = 0; read.result && i < read.segment.stored && i < length; ++i)
            pBuffer[i] = static_cast<BYTE>(m_next);
        return read.result;
    }
    BOOL WriteSegment(BYTE, BOOL, const BYTE*, DWORD, DWORD*, CErrorInfo*) override
    {
        return FALSE;
    }
    BOOL Abort(DWORD abortCode) override
    {
        aborts.push_back(abortCode);
        return TRUE;
    }

private:
    std::vector<SScriptedRead> m_reads;
    size_t m_next = 0;
};
} // namespace

TEST(SegmentedTransfer, AReadThatStopsBeforeTheDevicesLastSegmentIsConcluded)
{
    struct Case
    {
        const char* name;
        std::vector<SScriptedRead> reads;
        BOOL result;
        DWORD count;
        std::vector<DWORD> aborts;
    };
    const Case cases[] = {
        // A failed segment says nothing of the transfer, whatever its answer holds (a command's
        // return values may still be those of an earlier transfer's last segment).
        {"failed first segment answering last", {{FALSE, {4, 4, TRUE}}}, FALSE, 0, {k_ByUser}},
        {"failed second segment", {{TRUE, {4, 4, FALSE}}, {FALSE, {4, 4, TRUE}}}, FALSE, 4,
         {k_ByUser}},
        {"full buffer before the last", {{TRUE, {8, 8, FALSE}}, {TRUE, {8, 8, FALSE}}}, TRUE, 16,
         {k_ByUser}},
        {"last segment", {{TRUE, {8, 8, FALSE}}, {TRUE, {3, 3, TRUE}}}, TRUE, 11, {}},
        {"no progress, no end", {{TRUE, {0, 0, FALSE}}}, FALSE, 0,
         {k_Error_DeviceLayer_BadDataSizeReceived}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGatewayVCStoOrim2 gateway;
        CScriptedSegments segments(gateway, c.reads);
        BYTE buffer[16] = {};
        CReadBuffer room(buffer, sizeof(buffer));
        DWORD count = 99;
        CErrorInfo error;
        EXPECT_EQ(segments.Read(room, sizeof(buffer), &count, &error), c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(segments.aborts, c.aborts);
    }
}
// A read into a buffer of its own with room said for nearly 4 GiB: the buffer grows with the
// segments that arrive, a segment's room at a time, and holds their bytes in order.
TEST(SegmentedTransfer, AGrowingBufferTakesWhatArrivesNotWhatIsSaid)
{
    CGatewayVCStoOrim2 gateway;
    CScriptedSegments segments(gateway, {{TRUE, {8, 8, FALSE}}, {TRUE, {3, 3, TRUE}}});
    CReadBuffer room(0xFFFFFFF0);
    DWORD count = 0;
    CErrorInfo error;
    ASSERT_TRUE(segments.Read(room, room.Limit(), &count, &error));
    EXPECT_EQ(count, 11u);
    const std::vector<BYTE> bytes = room.Take(count);
    EXPECT_EQ(bytes, (std::vector<BYTE>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(segments.offered, (std::vector<DWORD>{255, 255}));
    EXPECT_LE(bytes.capacity(), 4 * CSegmentedTransfer::k_LargestReadSegment);
    EXPECT_TRUE(segments.aborts.empty());
}
} // namespace SegmentedTransferTestLocal
} // namespace
