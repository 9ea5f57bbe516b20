// The chunk loop the FTDI and HID gateways share: how a transfer is cut, when a failed or short
// driver call is retried and what count a failed transfer reports.

#include <gtest/gtest.h>

#include <vector>

#include "interface/UsbTransfer.h"

namespace UsbTransferTestLocal
{
namespace
{

namespace
{
// One driver call a step: whether it succeeds and how many bytes it moves (cut to the chunk).
struct SCall
{
    bool succeeds;
    DWORD moves;
};

struct SCase
{
    const char* name;
    SChunkRule rule;
    DWORD size;
    std::vector<SCall> calls;
    bool succeeds;
    DWORD done;
    std::vector<DWORD> chunks; // the chunk sizes asked of the driver, in order
};
} // namespace

TEST(UsbTransfer, ChunksRetriesAndCountsFollowTheRule)
{
    const SChunkRule ftdi{62, 3, false};
    const SChunkRule hid{17, 1, true};
    const SCase cases[] = {
        {"whole chunks", ftdi, 130, {{true, 62}, {true, 62}, {true, 6}}, true, 130, {62, 62, 6}},
        {"a short chunk is followed by the rest", ftdi, 62, {{true, 40}, {true, 22}}, true, 62,
         {62, 22}},
        {"more than the chunk is not counted", ftdi, 10, {{true, 99}}, true, 10, {10}},
        {"three empty calls in a row fail", ftdi, 10, {{true, 4}, {true, 0}, {false, 5}, {true, 0}},
         false, 4, {10, 6, 6, 6}},
        {"a success resets the failures", ftdi, 10,
         {{true, 0}, {true, 0}, {true, 3}, {false, 0}, {true, 0}, {true, 7}}, true, 10,
         {10, 10, 10, 7, 7, 7}},
        {"a short report ends the write after counting it", hid, 20, {{true, 17}, {true, 2}},
         false, 19, {17, 3}},
        {"a failed report ends the write at once", hid, 40, {{true, 17}, {false, 17}}, false, 17,
         {17, 17}},
        {"an empty report ends the write", hid, 5, {{true, 0}}, false, 0, {5}},
    };
    for (const SCase& c : cases)
    {
        size_t call = 0;
        std::vector<DWORD> chunks;
        DWORD done = 12345;
        const bool succeeded =
            TransferInChunks(c.size, c.rule, &done, [&](DWORD offset, DWORD chunk, DWORD* pMoved) {
                EXPECT_LE(offset + chunk, c.size) << c.name;
                chunks.push_back(chunk);
                if (call >= c.calls.size())
                    return false;
                const SCall& next = c.calls[call++];
                *pMoved = next.moves;
                return next.succeeds;
            });
        EXPECT_EQ(succeeded, c.succeeds) << c.name;
        EXPECT_EQ(done, c.done) << c.name;
        EXPECT_EQ(chunks, c.chunks) << c.name;
        EXPECT_EQ(call, c.calls.size()) << c.name;
    }
}

}  // namespace
}  // namespace UsbTransferTestLocal
