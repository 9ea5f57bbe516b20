#include "platform/ui/FixedFont.h"

namespace
{
const BYTE glyphs[0x100 - 0x20][fixedFontHeight] = {
#include "platform/ui/FixedFontGlyphs.inc"
};
} // namespace

const BYTE* FixedFontGlyph(unsigned char c)
{
    // Control codes show the default glyph, which the table holds at 0x7F.
    if (c < 0x20)
        c = 0x7F;
    return glyphs[c - 0x20];
}
