#pragma once
// The chart's picture as a Windows bitmap file. The window paints itself into a raster (no
// screen is read), the raster becomes a device-independent bitmap block (header, colour table,
// rows bottom-up, each padded to 4 bytes) and the block is written behind a 14-byte file header:
// "BM", the file size, two reserved words, and the offset of the pixels (14 + 40 + 4 × n for n
// colour-table entries: 2^(bits mod 32) when that is at most 256, so one zero entry at 32 bits
// per pixel and none at 24).

#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

class CWnd;
struct CRasterImage;

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;

class CBitmapManipulation
{
public:
    virtual ~CBitmapManipulation() = default;

    // Paints the window at its size into a 32-bit raster and writes it; FALSE when the picture
    // cannot be converted or the file cannot be created or written.
    BOOL SaveWindowPicture(const std::string& path, CWnd& window);
    // The bitmap block of the image at 24 or 32 bits per pixel, uncompressed; nullopt for other
    // depths and for bit-field compression.
    std::optional<std::vector<BYTE>> BitmapToDib(const CRasterImage& image, WORD bitsPerPixel, DWORD compression);
    // Stores the file as every save of the library does (StoreReplacing): FALSE when there is no
    // block or the file cannot be created or written whole, and an existing file then stays as
    // it was.
    BOOL WriteDibFile(const std::string& path, const std::vector<BYTE>* block);
};
