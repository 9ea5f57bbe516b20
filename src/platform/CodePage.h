#pragma once
// Text between the library's one narrow code page, Windows-1252 (in which "µs" is B5 73), and
// UTF-8, the text of XML documents and their files (where "µs" is C2 B5 73).

#include <string>
#include <string_view>

// A character that the other side cannot hold becomes '?' (the five bytes that Windows-1252
// leaves undefined included).
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);
// UTF-16 text (as the class library's archives store wide strings) in the narrow code page; an
// unpaired surrogate becomes '?' as well.
std::string Utf16ToAnsi(std::u16string_view text);

// Any bytes as well-formed UTF-8: each ill-formed part (the longest start of a valid sequence,
// or else one byte) becomes U+FFFD; NUL bytes stay.
std::string DecodeUtf8Leniently(std::string_view bytes);
// Whether DecodeUtf8Leniently would give the bytes back as they are.
bool IsWellFormedUtf8(std::string_view bytes);
