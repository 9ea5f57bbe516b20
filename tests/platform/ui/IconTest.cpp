// Icons of the library's resources, read from the bytes of Windows icon files.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ui/Icon.h"

namespace IconTestLocal
{
namespace
{
// Low byte first, as icon files store numbers: 0x1234 is appended as 0x34, 0x12. Higher bits of
// the value are dropped.
void Put16(std::vector<BYTE>& b, unsigned v)
{
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
}

// The low half goes first, so all four bytes end up lowest first.
void Put32(std::vector<BYTE>& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A file of one image of 2 × 2 pixels at 32 bits: the rows bottom first (blue, green, red,
// alpha), then the mask rows of 4 bytes, its top-left pixel masked.
std::vector<BYTE> TwoByTwo(unsigned bitCount = 32, unsigned doubledHeight = 4)
{
    // The image is built before the directory, because the directory entry has to state its size.
    std::vector<BYTE> image;
    Put32(image, 40);
    Put32(image, 2);
    // The header's height counts colour rows and mask rows together, so 2 rows of pixels are given
    // as 4.
    Put32(image, doubledHeight);
    Put16(image, 1);
    Put16(image, bitCount);
    // The fields so far take 16 bytes; six zeros of 4 bytes fill the header up to the 40 it
    // claims.
    for (int i = 0; i < 6; ++i)
        Put32(image, 0);
    const BYTE bottom[] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80}; // red, half-transparent green
    const BYTE top[] = {0xFF, 0x00, 0x00, 0xFF, 0x11, 0x22, 0x33, 0xFF};    // blue (masked), red 0x33 green 0x22 blue 0x11
    image.insert(image.end(), bottom, bottom + 8);
    image.insert(image.end(), top, top + 8);
    // The highest bit of a mask byte is the leftmost pixel, so 0x80 in the second row masks the
    // top-left one.
    const BYTE mask[] = {0x00, 0, 0, 0, 0x80, 0, 0, 0}; // bottom row, then the top row
    image.insert(image.end(), mask, mask + 8);
    std::vector<BYTE> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 1);
    const BYTE entry[] = {2, 2, 0, 0};
    file.insert(file.end(), entry, entry + 4);
    Put16(file, 1);
    Put16(file, 32);
    // 40 bytes of header, 16 of pixels and 8 of mask: 64.
    Put32(file, static_cast<unsigned>(image.size()));
    // The image starts after the 6 bytes of the directory's head and its one entry of 16.
    Put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST(Icon, AnIconFilesImageReadsTopRowFirstWithItsMask)
{
    const std::vector<BYTE> file = TwoByTwo();
    // A size of 16 is asked for, but the only image is 2 × 2 and comes back at its own size.
    const std::optional<CIcon> icon = ReadIconFile(file.data(), file.size(), 16);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 2);
    EXPECT_EQ(icon->height, 2);
    // The values hold alpha, blue, green, red from the highest byte down. The masked pixel keeps
    // its blue but its alpha of 0xFF becomes 0.
    EXPECT_EQ(icon->pixels, (std::vector<uint32_t>{0x00FF0000u, 0xFF112233u, 0xFF0000FFu, 0x8000FF00u}));
}

// Most cases change one thing in a file that reads well, so the refusal can be put down to that
// change. Byte 18 is the low byte of the image's offset: 0xF0 moves it from 22 to 240, past the
// file's 86 bytes. Bytes 22 and 23 begin the image header and raise its size from 40 to 65535.
TEST(Icon, BytesThatHoldNoReadableImageGiveNone)
{
    const std::vector<BYTE> good = TwoByTwo();
    const struct
    {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"no bytes", {}},
        {"the directory cut short", std::vector<BYTE>(good.begin(), good.begin() + 10)},
        {"the image cut short", std::vector<BYTE>(good.begin(), good.end() - 1)},
        {"not an icon file (type 2)", [&] { auto b = good; b[2] = 2; return b; }()},
        {"no image", [&] { auto b = good; b[4] = 0; return b; }()},
        {"an image past the end", [&] { auto b = good; b[18] = 0xF0; return b; }()},
        {"a header size past the image", [&] { auto b = good; b[22] = 0xFF; b[23] = 0xFF; return b; }()},
        {"24 bits a pixel", TwoByTwo(24)},
        {"a height not doubled for the mask", TwoByTwo(32, 3)},
        {"a height too large for the bytes", TwoByTwo(32, 400)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ReadIconFile(c.bytes.data(), c.bytes.size(), 16)) << c.what;
}

TEST(Icon, TheLibrarysIconsLoadAtTheirSize)
{
    for (WORD id : {1071, 1078})
    {
        const std::shared_ptr<const CIcon> icon = LoadIconResource(id, 16);
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(icon->width, 16);
        EXPECT_EQ(icon->height, 16);
        EXPECT_EQ(icon->pixels.front() >> 24, 0u) << id << ": a transparent corner";
        // Row 8, column 8 of the 16 × 16 pixels.
        EXPECT_EQ(icon->pixels[8 * 16 + 8] >> 24, 0xFFu) << id << ": an opaque middle";
        // Compares the pointers, not the pixels: a second load must return the same shared object.
        EXPECT_EQ(LoadIconResource(id, 16), icon) << "loaded once";
    }
    EXPECT_EQ(LoadIconResource(4711, 16), nullptr);
}
} // namespace
} // namespace IconTestLocal
