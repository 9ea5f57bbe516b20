#pragma once
// Icons of the library's resources (type "ICON": a Windows icon file, its images uncompressed
// bitmaps of 32 bits a pixel), as the pixels a backend shows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Types.h"

// Top row first, each pixel 0xAABBGGRR (red in the low byte, alpha in the high one).
struct CIcon
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The image of an icon file nearest the size (the first of the nearest); nullopt for bytes that
// hold no image this reads: every size and offset is checked against the bytes given.
std::optional<CIcon> ReadIconFile(const BYTE* data, size_t size, int wantedSize);

// The icon resource of that id at the size (LoadImage of a shared icon); null when the library
// holds none or it does not read. Loaded once.
std::shared_ptr<const CIcon> LoadIconResource(WORD id, int size);
