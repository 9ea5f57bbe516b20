/*
 * Turns the bytes of an icon resource into top-down RGBA pixels and keeps the results for the life
 * of the process. LoadIconResource looks in its cache first; on a miss it finds the resource and
 * passes the bytes to ReadIconFile, which picks one directory entry by width and hands that
 * entry's bytes to ReadImage. Failures travel back as nullopt and end as a null pointer.
 */
#include "platform/ui/Icon.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "platform/Resources.h"

namespace
{
uint32_t Read32(const BYTE* p)
{
    // The casts come before the shifts because a BYTE promotes to int, and a high byte shifted by
    // 24 could overflow it.
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Read16(const BYTE* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// One image of the file: a bitmap header, the colour rows bottom first, then the mask rows of
// one bit a pixel (a set bit is transparent), each row padded to 32 bits.
std::optional<CIcon> ReadImage(const BYTE* data, size_t size)
{
    constexpr size_t headerSize = 40;
    if (size < headerSize || Read32(data) < headerSize || Read32(data) > size)
        return std::nullopt;
    const auto width = static_cast<int32_t>(Read32(data + 4));
    const auto doubledHeight = static_cast<int32_t>(Read32(data + 8));
    // The header's height counts colour and mask rows together, so a 32 x 32 image states 64. The
    // limit of 256 also keeps the size sums below small.
    if (Read16(data + 14) != 32 || Read32(data + 16) != 0 || width <= 0 || width > 256 || doubledHeight <= 0 ||
        doubledHeight % 2 != 0 || doubledHeight / 2 > 256)
        return std::nullopt;
    const int height = doubledHeight / 2;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t colours = Read32(data) + w * h * 4;
    // Rounds up to whole 32-bit words: a width of 48 gives 79 / 32 * 4 = 8 bytes.
    const size_t maskRow = (w + 31) / 32 * 4;
    if (colours + maskRow * h > size)
        return std::nullopt;
    CIcon icon;
    icon.width = width;
    icon.height = height;
    icon.pixels.resize(w * h);
    for (size_t row = 0; row < h; ++row)
        for (size_t x = 0; x < w; ++x)
        {
            const BYTE* p = data + Read32(data) + ((h - 1 - row) * w + x) * 4;
            // The leftmost pixel is the high bit: x = 10 tests 0x20 of the row's second byte.
            const bool masked = data[colours + (h - 1 - row) * maskRow + x / 8] & (0x80 >> (x % 8));
            const uint32_t alpha = masked ? 0 : p[3];
            icon.pixels[row * w + x] = p[2] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[0]) << 16 | alpha << 24;
        }
    return icon;
}
} // namespace

std::optional<CIcon> ReadIconFile(const BYTE* data, size_t size, int wantedSize)
{
    constexpr size_t directorySize = 6, entrySize = 16;
    if (!data || size < directorySize || Read16(data) != 0 || Read16(data + 2) != 1)
        return std::nullopt;
    const size_t count = Read16(data + 4);
    if (count == 0 || directorySize + count * entrySize > size)
        return std::nullopt;
    // Nearest the wanted size; a width byte of 0 means 256.
    size_t best = count;
    int bestDistance = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const int width = data[directorySize + i * entrySize] ? data[directorySize + i * entrySize] : 256;
        const int distance = std::abs(width - wantedSize);
        // A tie keeps the earlier entry: for 24 wanted, 16 and 32 are both 8 away.
        if (best == count || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    const BYTE* entry = data + directorySize + best * entrySize;
    const size_t length = Read32(entry + 8), offset = Read32(entry + 12);
    // Subtracting, after offset is known to fit, avoids a sum that could wrap where size_t has 32
    // bits.
    if (offset > size || length > size - offset)
        return std::nullopt;
    return ReadImage(data + offset, length);
}

std::shared_ptr<const CIcon> LoadIconResource(WORD id, int size)
{
    static std::mutex mutex;
    static std::map<std::pair<WORD, int>, std::shared_ptr<const CIcon>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = loaded.find({id, size}); it != loaded.end())
        return it->second;
    const BYTE* data = nullptr;
    size_t length = 0;
    std::shared_ptr<const CIcon> icon;
    if (FindModuleResource("ICON", id, &data, &length))
        if (std::optional<CIcon> read = ReadIconFile(data, length, size))
            icon = std::make_shared<const CIcon>(std::move(*read));
    // A null result is stored too, so a failed load is not tried again.
    loaded[{id, size}] = icon;
    return icon;
}
