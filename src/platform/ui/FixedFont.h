#pragma once
// The one bitmap font that every canvas measures and draws text with, so that text extents and
// pictures are the same on every machine and in every backend: a 6 x 13 cell per character,
// from the public-domain X11 misc-fixed font (see FixedFontGlyphs.inc). Text is 8-bit
// Windows-1252; codes without a glyph draw the font's default glyph.

#include <string_view>

#include "platform/Types.h"
#include "platform/ui/Geometry.h"

constexpr int fixedFontWidth = 6;
constexpr int fixedFontHeight = 13;

// The 13 rows of a character's glyph, the leftmost pixel in bit 7.
const BYTE* FixedFontGlyph(unsigned char c);

inline CSize FixedFontTextExtent(std::string_view text)
{
    return CSize(static_cast<LONG>(text.size()) * fixedFontWidth, fixedFontHeight);
}
