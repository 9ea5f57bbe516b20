// CANopen frames against their bytes: the requests the SDO client, NMT master and raw-frame
// services send, the answers they accept, and the wait for an answer.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/ErrorCodes.h"
#include "protocol/CANopen/CANopenFrame.h"

namespace CanOpenFrameTestLocal
{
namespace
{

namespace
{
using Bytes = std::vector<BYTE>;

Bytes DataOf(const CCANopenFrame& frame)
{
    return Bytes(frame.GetDataBytes(), frame.GetDataBytes() + frame.GetDlc());
}

CCANopenFrame Answer(DWORD cobId, const Bytes& data)
{
    CCANopenFrame frame;
    frame.InitReceivedFrame(cobId, FALSE, static_cast<BYTE>(data.size()), data.data(),
                            static_cast<DWORD>(data.size()));
    return frame;
}
} // namespace

TEST(CanOpenFrame, ExpeditedDownloadOfControlword)
{
    const BYTE data[4] = {0x0F, 0x00, 0x00, 0x00};
    CCANopenFrame frame;
    frame.InitInitiateSdoDownloadFrame(0x600 + 5, TRUE, TRUE, 0, 0x6040, 0, data, 4);
    EXPECT_EQ(frame.GetCobId(), 0x605u);
    EXPECT_EQ(frame.GetRtr(), FALSE);
    EXPECT_EQ(frame.GetFrameSize(), 18u);
    EXPECT_EQ(DataOf(frame), (Bytes{0x23, 0x40, 0x60, 0x00, 0x0F, 0x00, 0x00, 0x00}));

    const CCANopenFrame answer = Answer(0x585, {0x60, 0x40, 0x60, 0x00, 0, 0, 0, 0});
    ASSERT_TRUE(CCANopenFrame::IsMatchingResponse(frame, answer));
    WORD index = 0;
    BYTE subIndex = 0xFF;
    DWORD abortCode = 1;
    answer.ParseInitiateSdoDownloadResponse(&index, &subIndex, &abortCode);
    EXPECT_EQ(index, 0x6040);
    EXPECT_EQ(subIndex, 0);
    EXPECT_EQ(abortCode, 0u);
}

TEST(CanOpenFrame, InitiateDownloadCommandByte)
{
    struct Case
    {
        BOOL expedited;
        BOOL sizeIndicated;
        BYTE nonValid;
        BYTE byte0;
    };
    const Case cases[] = {
        {1, 1, 0, 0x23}, {1, 1, 3, 0x2F}, {1, 0, 3, 0x22}, {0, 1, 3, 0x21},
        {1, 1, 4, 0x23},  // four unused bytes cannot be told: n wraps to 0
        {1, 1, 9, 0x23},  // cut to 4 first
        {0, 0, 0, 0x20},  {2, 3, 1, 0x21},  // only bit 0 of the flags counts
    };
    for(const Case& c : cases)
    {
        CCANopenFrame frame;
        frame.InitInitiateSdoDownloadFrame(0x601, c.expedited, c.sizeIndicated, c.nonValid,
                                           0x1000, 1, nullptr, 0);
        EXPECT_EQ(frame.GetDataBytes()[0], c.byte0)
            << "e=" << c.expedited << " s=" << c.sizeIndicated << " n=" << int(c.nonValid);
    }
    // Only the first four data bytes are taken, the rest of the frame stays 0.
    const BYTE many[6] = {1, 2, 3, 4, 5, 6};
    CCANopenFrame frame;
    frame.InitInitiateSdoDownloadFrame(0x601, 0, 1, 0, 0x2000, 7, many, 6);
    EXPECT_EQ(DataOf(frame), (Bytes{0x21, 0x00, 0x20, 0x07, 1, 2, 3, 4}));
    frame.InitInitiateSdoDownloadFrame(0x601, 1, 1, 2, 0x2000, 7, many, 2);
    EXPECT_EQ(DataOf(frame), (Bytes{0x2B, 0x00, 0x20, 0x07, 1, 2, 0, 0}));
}

TEST(CanOpenFrame, SegmentRequests)
{
    const BYTE seg[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    CCANopenFrame frame;
    frame.InitDownloadSdoSegmentFrame(0x601, 1, 4, 1, seg, 3);
    EXPECT_EQ(DataOf(frame), (Bytes{0x19, 1, 2, 3, 0, 0, 0, 0}));
    frame.InitDownloadSdoSegmentFrame(0x601, 0, 9, 0, seg, 9);  // n cut to 7, 7 bytes taken
    EXPECT_EQ(DataOf(frame), (Bytes{0x0E, 1, 2, 3, 4, 5, 6, 7}));

    frame.InitInitiateSdoUploadFrame(0x601, 0x6041, 0);
    EXPECT_EQ(DataOf(frame), (Bytes{0x40, 0x41, 0x60, 0x00, 0, 0, 0, 0}));
    frame.InitUploadSdoSegmentFrame(0x601, 0);
    EXPECT_EQ(DataOf(frame), (Bytes{0x60, 0, 0, 0, 0, 0, 0, 0}));
    frame.InitUploadSdoSegmentFrame(0x601, 1);
    EXPECT_EQ(DataOf(frame), (Bytes{0x70, 0, 0, 0, 0, 0, 0, 0}));
    frame.InitAbortSdoTransferFrame(0x601, 0x1008, 0, 0x08000000);
    EXPECT_EQ(DataOf(frame), (Bytes{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x08}));
    frame.InitNetworkIndicationFrame(0x601, 0x0102, 9);
    EXPECT_EQ(DataOf(frame), (Bytes{0xE0, 0x02, 0x01, 0x09, 0, 0, 0, 0}));
}

TEST(CanOpenFrame, NmtRawAndRemoteFrames)
{
    CCANopenFrame frame;
    frame.InitNmtFrame(1, 0);
    EXPECT_EQ(frame.GetCobId(), 0u);
    EXPECT_EQ(DataOf(frame), (Bytes{0x01, 0x00}));

    const BYTE ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    frame.InitDataFrame(0x7E5, ten, 10);
    EXPECT_EQ(DataOf(frame), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
    frame.InitDataFrame(0x200, nullptr, 4);
    EXPECT_EQ(frame.GetDlc(), 0);

    frame.InitRemoteFrame(0x701, 12);
    EXPECT_EQ(frame.GetRtr(), TRUE);
    EXPECT_EQ(frame.GetDlc(), 8);
    EXPECT_EQ(frame.GetDataBytes()[0], 0);

    // A received DLC above 8 never lets a reader past the 8 data bytes.
    frame.InitReceivedFrame(0x181, FALSE, 15, ten, 10);
    EXPECT_EQ(frame.GetDlc(), 8);
    std::array<BYTE, 12> out{};
    EXPECT_EQ(frame.GetData(out.data(), 12), 8u);
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(frame.GetData(out.data(), 3), 3u);
}

TEST(CanOpenFrame, MatchingAnswers)
{
    CCANopenFrame download, upload, downloadSegment, uploadSegment, indication, abortRequest;
    download.InitInitiateSdoDownloadFrame(0x601, 1, 1, 0, 0x6040, 0, nullptr, 0);
    upload.InitInitiateSdoUploadFrame(0x601, 0x6041, 0);
    downloadSegment.InitDownloadSdoSegmentFrame(0x601, 0, 0, 0, nullptr, 0);
    uploadSegment.InitUploadSdoSegmentFrame(0x601, 1);
    indication.InitNetworkIndicationFrame(0x601, 1, 5);
    abortRequest.InitAbortSdoTransferFrame(0x601, 0x6040, 0, 0);

    struct Case
    {
        const CCANopenFrame* request;
        Bytes answer;
        bool matches;
    };
    const Case cases[] = {
        {&download, {0x60, 0x40, 0x60, 0x00}, true},
        {&download, {0x60, 0x41, 0x60, 0x00}, false},  // another index
        {&download, {0x60, 0x40, 0x60, 0x01}, false},  // another sub-index
        {&download, {0x43, 0x40, 0x60, 0x00}, false},  // an upload answer
        {&download, {0x80, 0x40, 0x60, 0x00, 0, 0, 2, 6}, true},
        {&download, {0x80, 0x41, 0x60, 0x00, 0, 0, 2, 6}, false},  // abort of another object
        {&upload, {0x43, 0x41, 0x60, 0x00}, true},
        {&upload, {0x4F, 0x41, 0x60, 0x00}, true},
        {&upload, {0x41, 0x40, 0x60, 0x00}, false},
        {&downloadSegment, {0x20}, true},
        {&downloadSegment, {0x30}, true},  // the toggle is the caller's to check
        {&downloadSegment, {0x9F}, true},
        {&downloadSegment, {0x00}, false},
        {&uploadSegment, {0x1F}, true},
        {&uploadSegment, {0x20}, false},
        {&uploadSegment, {0x80, 0x12, 0x34}, true},  // segment aborts carry no address to check
        {&indication, {0xE0, 0x01, 0x00, 0x05}, true},
        {&indication, {0xE0, 0x01, 0x00, 0x06}, false},
        {&indication, {0x80, 0x01, 0x00, 0x05}, true},
        {&abortRequest, {0x80, 0x40, 0x60, 0x00}, true},   // an abort answers everything
        {&abortRequest, {0x60, 0x40, 0x60, 0x00}, false},  // but an abort request expects nothing
    };
    for(const Case& c : cases)
    {
        Bytes data = c.answer;
        data.resize(8, 0);
        EXPECT_EQ(CCANopenFrame::IsMatchingResponse(*c.request, Answer(0x581, data)), c.matches)
            << "request " << int(c.request->GetDataBytes()[0]) << " answer " << int(data[0]);
    }
}

TEST(CanOpenFrame, ReadingAnswers)
{
    BOOL e = 0, s = 0, toggle = 0, last = 0;
    BYTE n = 0xFF, subIndex = 0xFF;
    WORD index = 0;
    DWORD abortCode = 0;
    BYTE data[4] = {};
    BYTE seg[7] = {};

    Answer(0x581, {0x43, 0x41, 0x60, 0x00, 0x37, 0x02, 0x00, 0x00})
        .ParseInitiateSdoUploadResponse(&e, &s, &n, &index, &subIndex, data, &abortCode);
    EXPECT_EQ(e, TRUE);
    EXPECT_EQ(s, TRUE);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(index, 0x6041);
    EXPECT_EQ(data[0], 0x37);
    EXPECT_EQ(data[1], 0x02);
    EXPECT_EQ(abortCode, 0u);

    Answer(0x581, {0x4B, 0x00, 0x10, 0x00, 1, 2, 0, 0})
        .ParseInitiateSdoUploadResponse(&e, &s, &n, &index, &subIndex, data, &abortCode);
    EXPECT_EQ(n, 2);

    Answer(0x581, {0x41, 0x08, 0x10, 0x00, 20, 0, 0, 0})
        .ParseInitiateSdoUploadResponse(&e, &s, &n, &index, &subIndex, data, &abortCode);
    EXPECT_EQ(e, FALSE);
    EXPECT_EQ(s, TRUE);
    EXPECT_EQ(data[0], 20);

    // An abort carries no fields: every one reads as 0, whatever stood in its bytes before.
    e = s = TRUE;
    n = subIndex = 0xFF;
    Answer(0x581, {0x83, 0x41, 0x60, 0x01, 0x00, 0x00, 0x02, 0x06})
        .ParseInitiateSdoUploadResponse(&e, &s, &n, &index, &subIndex, data, &abortCode);
    EXPECT_EQ(abortCode, 0x06020000u);
    EXPECT_EQ(e, FALSE);
    EXPECT_EQ(s, FALSE);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(subIndex, 0);
    EXPECT_EQ((std::array<BYTE, 4>{data[0], data[1], data[2], data[3]}),
              (std::array<BYTE, 4>{}));

    Answer(0x581, {0x1B, 'a', 'b', 'c', 'd', 0, 0, 0})
        .ParseUploadSdoSegmentResponse(&toggle, &n, &last, seg, &abortCode);
    EXPECT_EQ(toggle, TRUE);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(last, TRUE);
    EXPECT_EQ(seg[0], 'a');
    Answer(0x581, {0x1A, 'a', 'b', 'c', 'd', 0, 0, 0})
        .ParseUploadSdoSegmentResponse(&toggle, &n, &last, seg, &abortCode);
    EXPECT_EQ(last, FALSE);
    Answer(0x581, {0x90, 'a', 'b', 'c', 0x00, 0x00, 0x04, 0x05})
        .ParseUploadSdoSegmentResponse(&toggle, &n, &last, seg, &abortCode);
    EXPECT_EQ(abortCode, 0x05040000u);
    EXPECT_EQ(toggle, FALSE);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(last, TRUE);
    EXPECT_EQ(Bytes(seg, seg + 7), Bytes(7, 0));

    Answer(0x581, {0x30}).ParseDownloadSdoSegmentResponse(&toggle, &abortCode);
    EXPECT_EQ(toggle, TRUE);
    EXPECT_EQ(abortCode, 0u);

    Answer(0x581, {0x80, 0x40, 0x60, 0x00, 0x11, 0x00, 0x09, 0x06})
        .ParseInitiateSdoDownloadResponse(&index, &subIndex, &abortCode);
    EXPECT_EQ(index, 0x6040);
    EXPECT_EQ(abortCode, 0x06090011u);

    WORD network = 0;
    BYTE node = 0;
    Answer(0x581, {0xE0, 0x02, 0x00, 0x07}).ParseNetworkIndicationResponse(&network, &node, &abortCode);
    EXPECT_EQ(network, 2);
    EXPECT_EQ(node, 7);
    EXPECT_EQ(abortCode, 0u);
    Answer(0x581, {0x80, 0x02, 0x00, 0x07, 0x01, 0x00, 0x00, 0x08})
        .ParseNetworkIndicationResponse(&network, &node, &abortCode);
    EXPECT_EQ(network, 0);
    EXPECT_EQ(node, 0);
    EXPECT_EQ(abortCode, 0x08000001u);
}

TEST(CanOpenResponseWait, IgnoresAnswersToOtherRequestsUntilTheTimeOut)
{
    using Step = CCANopenResponseWait::Step;
    CCANopenFrame request;
    request.InitInitiateSdoUploadFrame(0x601, 0x6041, 0);
    const CCANopenFrame other = Answer(0x581, {0x4B, 0x40, 0x60, 0x00, 0, 0, 0, 0});
    const CCANopenFrame right = Answer(0x581, {0x4B, 0x41, 0x60, 0x00, 0, 0, 0, 0});

    // Ticks near the wrap of the 32-bit count: spans are measured by subtraction.
    const DWORD start = 0xFFFFFF00u;
    CCANopenResponseWait wait(request, 500, start);
    EXPECT_EQ(wait.OnFrame(other, start + 10), Step::KeepWaiting);
    EXPECT_EQ(wait.OnFrame(right, start + 20), Step::Matched);

    CCANopenResponseWait late(request, 500, start);
    EXPECT_EQ(late.OnFrame(other, start + 100), Step::KeepWaiting);
    EXPECT_EQ(late.OnFrame(other, start + 500), Step::TimedOut);
    EXPECT_EQ(late.GetError(), k_Error_CANopen_SdoResponseNotReceived);

    // After a mismatch the driver's own time-out still ends as a missing answer.
    CCANopenResponseWait mixed(request, 500, start);
    EXPECT_EQ(mixed.OnFrame(other, start + 1), Step::KeepWaiting);
    EXPECT_EQ(mixed.OnReceiveFailed(k_Error_ReceivingCanFrame, start + 600), Step::TimedOut);
    EXPECT_EQ(mixed.GetError(), k_Error_CANopen_SdoResponseNotReceived);

    // Nothing at all came: the driver's error stays.
    CCANopenResponseWait silent(request, 500, start);
    EXPECT_EQ(silent.OnReceiveFailed(k_Error_ReceivingCanFrame, start + 200), Step::KeepWaiting);
    EXPECT_EQ(silent.OnReceiveFailed(k_Error_ReceivingCanFrame, start + 700), Step::TimedOut);
    EXPECT_EQ(silent.GetError(), k_Error_ReceivingCanFrame);
}

// Every answer is read from the bytes its frame carries. For each service, an answer of each
// command byte in every length from 0 to 8: at the length its command byte needs and above it is
// the request's answer, below it the wait ends it as cut short (and a frame of no byte at all).
TEST(CanOpenResponseWait, AnAnswerCountsOnlyWhenItsFrameCarriesWhatItsCommandByteNeeds)
{
    using Step = CCANopenResponseWait::Step;
    CCANopenFrame upload, download, uploadSegment, downloadSegment, indication;
    upload.InitInitiateSdoUploadFrame(0x601, 0x1000, 0);
    download.InitInitiateSdoDownloadFrame(0x601, 1, 0, 0, 0x6040, 0, nullptr, 0);
    uploadSegment.InitUploadSdoSegmentFrame(0x601, 0);
    downloadSegment.InitDownloadSdoSegmentFrame(0x601, 0, 0, 0, nullptr, 0);
    indication.InitNetworkIndicationFrame(0x601, 2, 9);
    struct SCase
    {
        const CCANopenFrame* request;
        Bytes answer; // the whole answer; the frame carries its first bytes
        DWORD needed;
    };
    const SCase cases[] = {
        {&upload, {0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00}, 8}, // 4 bytes with size
        {&upload, {0x47, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00}, 7}, // 3
        {&upload, {0x4B, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00}, 6}, // 2
        {&upload, {0x4F, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00}, 5}, // 1
        {&upload, {0x42, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00}, 8}, // 4 bytes, no size
        {&upload, {0x41, 0x00, 0x10, 0x00, 0x1C, 0x00, 0x00, 0x00}, 8}, // segments of a size
        {&upload, {0x40, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}, 4}, // segments, no size
        {&upload, {0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06}, 8}, // an abort
        {&download, {0x60, 0x40, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00}, 4},
        {&download, {0x80, 0x40, 0x60, 0x00, 0x02, 0x00, 0x01, 0x06}, 8},
        {&uploadSegment, {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, 8},   // 7 bytes, more
        {&uploadSegment, {0x11, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, 8},   // 7, the last
        {&uploadSegment, {0x0B, 'a', 'b', 0x00, 0x00, 0x00, 0x00, 0x00}, 3}, // 2, the last
        {&uploadSegment, {0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1}, // none, the last
        {&uploadSegment, {0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x03, 0x05}, 8},
        {&downloadSegment, {0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1},
        {&downloadSegment, {0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1},
        {&downloadSegment, {0x80, 0x00, 0x21, 0x00, 0x00, 0x00, 0x03, 0x05}, 8},
        {&indication, {0xE0, 0x02, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00}, 4},
        {&indication, {0x80, 0x02, 0x00, 0x09, 0x01, 0x00, 0x04, 0x05}, 8},
    };
    for(const SCase& c : cases)
        for(DWORD length = 0; length <= 8; ++length)
        {
            SCOPED_TRACE(testing::Message() << "answer " << std::hex << int(c.answer[0]) << " in "
                                            << length << " bytes");
            const CCANopenFrame answer =
                Answer(0x581, Bytes(c.answer.begin(), c.answer.begin() + length));
            EXPECT_EQ(answer.GetSdoAnswerLength(), length == 0 ? 1u : c.needed);
            CCANopenResponseWait wait(*c.request, 500, 0);
            const Step expected = length >= c.needed ? Step::Matched : Step::CutShort;
            EXPECT_EQ(wait.OnFrame(answer, 10), expected);
            if(expected == Step::CutShort)
            {
                EXPECT_EQ(wait.GetError(), k_Error_SdoCommandSpecifier);
            }
        }
}

// What a frame does not carry reads as 0, whatever its buffer held behind its length: the last
// segment "11 AA BB" in three bytes gives two data bytes and five zeros, an abort in four bytes
// no code.
TEST(CanOpenFrame, AnswersReadNoByteBehindTheirLength)
{
    const BYTE stale[8] = {0x11, 0xAA, 0xBB, 0x03, 0x04, 0x05, 0x06, 0x07};
    CCANopenFrame segment;
    segment.InitReceivedFrame(0x581, FALSE, 3, stale, sizeof stale);
    EXPECT_EQ(Bytes(segment.GetDataBytes(), segment.GetDataBytes() + 8),
              (Bytes{0x11, 0xAA, 0xBB, 0, 0, 0, 0, 0}));
    BOOL toggle = FALSE, last = FALSE;
    BYTE n = 0;
    BYTE seg[7] = {};
    DWORD abortCode = 1;
    segment.ParseUploadSdoSegmentResponse(&toggle, &n, &last, seg, &abortCode);
    EXPECT_EQ(Bytes(seg, seg + 7), (Bytes{0xAA, 0xBB, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(segment.IsCompleteSdoAnswer());

    const BYTE abort[8] = {0x80, 0x40, 0x2F, 0x00, 0x04, 0x05, 0x06, 0x07};
    CCANopenFrame shortAbort;
    shortAbort.InitReceivedFrame(0x581, FALSE, 4, abort, sizeof abort);
    WORD index = 0;
    BYTE subIndex = 0;
    shortAbort.ParseInitiateSdoDownloadResponse(&index, &subIndex, &abortCode);
    EXPECT_EQ(index, 0x2F40);
    EXPECT_EQ(abortCode, 0u);
    EXPECT_FALSE(shortAbort.IsCompleteSdoAnswer());
}

// An answer cut short before its object names the request's object as far as it goes: one that
// agrees is the request's (and then cut short), one that disagrees another's.
TEST(CanOpenFrame, AnAnswerCutShortMatchesByWhatItCarriesOfItsObject)
{
    CCANopenFrame upload;
    upload.InitInitiateSdoUploadFrame(0x601, 0x1008, 0);
    EXPECT_TRUE(CCANopenFrame::IsMatchingResponse(upload, Answer(0x581, {0x43, 0x08, 0x10})));
    EXPECT_TRUE(CCANopenFrame::IsMatchingResponse(upload, Answer(0x581, {0x43})));
    EXPECT_FALSE(CCANopenFrame::IsMatchingResponse(upload, Answer(0x581, {0x43, 0x09})));
    EXPECT_FALSE(CCANopenFrame::IsMatchingResponse(upload, Answer(0x581, {})));
}

// The time-out is a deadline: a frame that answers nothing leaves the next receive only the time
// that is left, and the wait ends at the deadline.
TEST(CanOpenResponseWait, FramesThatAnswerNothingDoNotPutTheDeadlineOff)
{
    using Step = CCANopenResponseWait::Step;
    CCANopenFrame request;
    request.InitInitiateSdoUploadFrame(0x601, 0x6041, 0);
    const CCANopenFrame other = Answer(0x581, {0x4B, 0x40, 0x60, 0x00, 0, 0, 0, 0});
    const DWORD start = 0xFFFFFF00u;
    CCANopenResponseWait wait(request, 500, start);
    EXPECT_EQ(wait.TimeLeft(start), 500u);
    EXPECT_EQ(wait.OnFrame(other, start + 490), Step::KeepWaiting);
    EXPECT_EQ(wait.TimeLeft(start + 490), 10u);
    EXPECT_EQ(wait.OnReceiveFailed(k_Error_ReceivingCanFrame, start + 500), Step::TimedOut);
    EXPECT_EQ(wait.GetError(), k_Error_CANopen_SdoResponseNotReceived);
    EXPECT_EQ(wait.TimeLeft(start + 600), 0u);
}

}  // namespace
}  // namespace CanOpenFrameTestLocal
