/*
 * Turns a painted window into a bitmap file in three steps that can also be called singly:
 * SaveWindowPicture paints, BitmapToDib converts, WriteDibFile stores. The converted block is
 * passed on in memory with its info header in front, and the writer reads the depth back from that
 * header. Both steps size the colour table with ColourTableEntries, so the pixel offset in the
 * file agrees with the block's layout.
 */
#include "recorder/BitmapManipulation.h"

#include <limits>

#include "platform/File.h"
#include "platform/ui/RasterCanvas.h"
#include "platform/ui/Window.h"
#include "recorder/GraphOverlays.h"

namespace
{
constexpr size_t fileHeaderSize = 14;
constexpr size_t infoHeaderSize = 40;

void Put(std::vector<BYTE>& out, uint32_t v, int bytes)
{
    // Low byte first, as bitmap headers need: 40 in 4 bytes becomes 28 00 00 00 in hex.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

size_t ColourTableEntries(WORD bitsPerPixel)
{
    const unsigned shift = bitsPerPixel % 32;
    return shift <= 8 ? size_t(1) << shift : 0;
}
} // namespace

std::optional<std::vector<BYTE>> CBitmapManipulation::BitmapToDib(const CRasterImage& image, WORD bitsPerPixel,
                                                                  DWORD compression)
{
    if (compression != BI_RGB || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return std::nullopt;
    // Rounds the row up to whole 32-bit words: 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16
    // bytes, 15 of pixels and 1 of padding.
    const size_t stride = (static_cast<size_t>(image.width) * bitsPerPixel + 31) / 32 * 4;
    const size_t imageSize = stride * static_cast<size_t>(image.height);
    const size_t entries = ColourTableEntries(bitsPerPixel);

    std::vector<BYTE> block;
    block.reserve(infoHeaderSize + 4 * entries + imageSize);
    Put(block, static_cast<uint32_t>(infoHeaderSize), 4);
    Put(block, static_cast<DWORD>(image.width), 4);
    Put(block, static_cast<DWORD>(image.height), 4); // positive: rows bottom-up
    Put(block, 1, 2);                                  // planes
    Put(block, bitsPerPixel, 2);
    Put(block, compression, 4);
    Put(block, static_cast<uint32_t>(imageSize), 4);
    block.resize(block.size() + 16, 0); // resolution and colour counts
    block.resize(block.size() + 4 * entries, 0);
    const int bytesPerPixel = bitsPerPixel / 8;
    for (int y = image.height - 1; y >= 0; --y)
    {
        const size_t rowStart = block.size();
        for (int x = 0; x < image.width; ++x)
        {
            const COLORREF c = image.Pixel(x, y);
            block.push_back(GetBValue(c));
            block.push_back(GetGValue(c));
            block.push_back(GetRValue(c));
            if (bytesPerPixel == 4)
                block.push_back(0);
        }
        block.resize(rowStart + stride, 0);
    }
    return block;
}

BOOL CBitmapManipulation::WriteDibFile(const std::string& path, const std::vector<BYTE>* block)
{
    if (!block || block->size() < infoHeaderSize)
        return FALSE;
    const BYTE* info = block->data();
    // The depth sits 14 bytes into the info header, after size, width, height (4 bytes each) and
    // planes (2).
    const WORD bits = static_cast<WORD>(info[14] | info[15] << 8);
    std::vector<BYTE> header;
    header.push_back('B');
    header.push_back('M');
    Put(header, static_cast<uint32_t>(fileHeaderSize + block->size()), 4);
    Put(header, 0, 4);
    Put(header, static_cast<uint32_t>(fileHeaderSize + infoHeaderSize + 4 * ColourTableEntries(bits)), 4);
    // Tested before the file is touched, since the sizes are cast to UINT below and a larger one
    // would be cut.
    if (block->size() > std::numeric_limits<UINT>::max() - header.size())
        return FALSE;
    return StoreReplacing(path, [&](CFile& file) {
               return file.Write(header.data(), static_cast<UINT>(header.size())) &&
                      file.Write(block->data(), static_cast<UINT>(block->size()));
           }) == EStoreResult::stored;
}

BOOL CBitmapManipulation::SaveWindowPicture(const std::string& path, CWnd& window)
{
    const CRect rect = window.GetWindowRect();
    // The product is formed in 64 bits because width times height can overflow an int.
    if (rect.Width() < 0 || rect.Height() < 0 ||
        static_cast<long long>(rect.Width()) * rect.Height() > CBitmapDC::maximumArea)
        return FALSE;
    CRasterCanvas picture(rect.Size());
    window.Paint(picture);
    const std::optional<std::vector<BYTE>> block = BitmapToDib(picture.Image(), 32, BI_RGB);
    if (!block)
        return FALSE;
    return WriteDibFile(path, &*block);
}
