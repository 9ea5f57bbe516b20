/*
 * Pins down the byte format of CArchive for integers, strings, element counts and floating-point
 * values. Most tests store values, compare the buffer with literal bytes and load them back
 * through a second archive built on those bytes. Lengths and counts grow through escape values, so
 * the cases sit on both sides of each boundary. Loads that run out of bytes must give zero or
 * empty results and leave the archive failed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Archive.h"

namespace ArchiveTestLocal
{
namespace
{

using Bytes = std::vector<BYTE>;

TEST(Archive, IntegersAreLittleEndian)
{
    CArchive ar;
    // The values have different widths and no padding between them: 4 + 2 + 1 + 4 + 8 = 19 bytes.
    // The negative LONG is stored as two's complement, FE FF FF FF.
    ar << static_cast<DWORD>(0x11223344) << static_cast<WORD>(0xA1B2) << static_cast<BYTE>(0x7F)
       << static_cast<LONG>(-2) << static_cast<UINT64>(0x0102030405060708ULL);
    const Bytes expected = {0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0x7F, 0xFE, 0xFF, 0xFF, 0xFF,
                            0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(ar.GetBuffer(), expected);

    CArchive in(ar.GetBuffer());
    DWORD d = 0;
    WORD w = 0;
    BYTE b = 0;
    LONG l = 0;
    UINT64 q = 0;
    in >> d >> w >> b >> l >> q;
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(d, 0x11223344u);
    EXPECT_EQ(w, 0xA1B2);
    EXPECT_EQ(b, 0x7F);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(q, 0x0102030405060708ULL);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(Archive, StringLengthPrefixes)
{
    struct Case
    {
        size_t length;
        Bytes prefix;
    };
    // Up to 254 the length is one byte. 0xFF announces a 16-bit length, and 0xFFFF in that place
    // announces a 32-bit one. 0xFFFE already takes the longest form although it would fit 16 bits,
    // because FF FE FF is the marker of a wide string.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        // The different last character shows up a load that is off by one, which a run of equal
        // letters could hide.
        std::string text(c.length, 'x');
        if (!text.empty())
            text.back() = 'y';
        CArchive ar;
        ar << text;
        const Bytes& stored = ar.GetBuffer();
        // Must stop the test on a mismatch, since the next line takes as many bytes from the
        // buffer as the prefix has.
        ASSERT_EQ(stored.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(stored.begin(), stored.begin() + c.prefix.size()), c.prefix);

        CArchive in(stored);
        std::string loaded;
        in >> loaded;
        EXPECT_FALSE(in.Failed());
        EXPECT_EQ(loaded, text);
    }
}

TEST(Archive, ShortLoadsFailWithoutTrustingLengths)
{
    // A 32-bit length of 0x7FFFFFFF with three bytes behind it must not allocate or over-read.
    const Bytes hugeLength = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'};
    CArchive in(hugeLength);
    // Starts with text so that the check below proves a failed load clears the target instead of
    // leaving it alone.
    std::string s = "old";
    in >> s;
    EXPECT_TRUE(in.Failed());
    EXPECT_TRUE(s.empty());

    const Bytes shortInteger = {0x01, 0x02};
    CArchive in2(shortInteger);
    // The two bytes present must not end up in the value: a short integer reads as 0, neither as
    // 0x0201 nor as the old 7.
    DWORD d = 7;
    in2 >> d;
    EXPECT_TRUE(in2.Failed());
    EXPECT_EQ(d, 0u);
    // The failure is sticky: later reads give zero even where bytes would remain.
    BYTE b = 9;
    in2 >> b;
    EXPECT_EQ(b, 0);

    // A well-formed wide string of one UTF-16 character; the narrow load refuses it rather than
    // taking 0xFFFE as a length.
    const Bytes wideMarker = {0xFF, 0xFE, 0xFF, 0x01, 'a', 0x00};
    CArchive in3(wideMarker);
    in3 >> s;
    EXPECT_TRUE(in3.Failed());

    CArchive in4(Bytes{1, 2, 3});
    BYTE raw[4] = {0};
    // A raw read is all or nothing: with three of four bytes there it reports 0, not 3.
    EXPECT_EQ(in4.Read(raw, 4), 0u);
    EXPECT_TRUE(in4.Failed());
}

// 0xFFFF is the escape to 32 bits, so it is itself written in the long form.
TEST(Archive, ElementCountsAroundTheEscape)
{
    struct Case
    {
        DWORD count;
        Bytes stored;
    };
    // Unlike string lengths, counts have no wide marker to avoid, so 0xFFFE still fits the short
    // form.
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        CArchive ar;
        ar.WriteCount(c.count);
        EXPECT_EQ(ar.GetBuffer(), c.stored);
        CArchive in(c.stored);
        EXPECT_EQ(in.ReadCount(), c.count);
        EXPECT_FALSE(in.Failed());
        EXPECT_EQ(in.Remaining(), 0u);
    }
    // A long form cut short reads as nothing.
    CArchive cut(Bytes{0xFF, 0xFF, 0x01});
    EXPECT_EQ(cut.ReadCount(), 0u);
    EXPECT_TRUE(cut.Failed());
}

TEST(Archive, CountsAndFloatingPoint)
{
    CArchive ar;
    ar.WriteCount(3);
    ar.WriteCount(0x12345);
    ar << 1.5f << -2.25;
    const Bytes& stored = ar.GetBuffer();
    // The short count takes two bytes and the long one 2 + 4, so these eight end just before the
    // float.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 8), (Bytes{0x03, 0x00, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}));

    CArchive in(stored);
    EXPECT_EQ(in.ReadCount(), 3u);
    EXPECT_EQ(in.ReadCount(), 0x12345u);
    float f = 0;
    double g = 0;
    in >> f >> g;
    // Exact comparison is sound because 1.5 and -2.25 have exact binary representations.
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(g, -2.25);
    EXPECT_FALSE(in.Failed());
}

}  // namespace
}  // namespace ArchiveTestLocal
