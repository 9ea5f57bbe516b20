/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, and checks or repairs UTF-8. Pure ASCII is
 * returned as it is; other narrow text goes through an iconv descriptor held per thread, and
 * UTF-16 is first written out as UTF-8. Utf8SequenceLength decides where a character or an
 * ill-formed part ends, both for the repair functions and for skipping what iconv rejects.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>

#include "platform/ThreadLocal.h"

namespace
{
bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// One conversion direction, opened on first use in each thread (a descriptor keeps state and
// may not be shared between threads).
class CConverter
{
public:
    CConverter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~CConverter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    // skipOnError: how many input bytes a character that cannot be converted spans.
    std::string Convert(std::string_view text, size_t (*skipOnError)(std::string_view rest))
    {
        std::string out;
        out.reserve(text.size() + text.size() / 2);
        // iconv_open reports failure as the value -1, not as null.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
        {
            // Without the system's converter only ASCII gets through.
            for (size_t i = 0; i < text.size(); i += skipOnError(text.substr(i)))
                out += static_cast<unsigned char>(text[i]) < 0x80 ? text[i] : '?';
            return out;
        }
        // Puts the descriptor back into its initial state, since it is reused and an earlier text
        // may have ended in an error.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char buffer[256];
        while (inLeft > 0)
        {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            // iconv moves the pointers and counts past what it converted even when it then fails,
            // so the output before a bad character is kept by the append below.
            const size_t result = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            // E2BIG only means that the buffer is full; the next round goes on with an empty one.
            if (result != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a sequence cut off at the end): one '?' for the character.
            out += '?';
            // The skip is at least 1 byte, which keeps the loop moving. The valid character E4 B8
            // AD has no place in Windows-1252 and is skipped whole, giving one '?' and not three.
            const size_t skip = skipOnError(std::string_view(in, inLeft));
            in += skip;
            inLeft -= skip;
        }
        return out;
    }

private:
    iconv_t m_cd;
};

struct SToUtf8 : CConverter
{
    // The target encoding comes first, as in iconv_open.
    SToUtf8() : CConverter("UTF-8", "WINDOWS-1252") {}
};

struct SFromUtf8 : CConverter
{
    SFromUtf8() : CConverter("WINDOWS-1252", "UTF-8") {}
};

CThreadLocal<SToUtf8> g_toUtf8;
CThreadLocal<SFromUtf8> g_fromUtf8;

// Each Windows-1252 character is one byte, so a rejected byte is skipped alone.
size_t OneByte(std::string_view)
{
    return 1;
}

// The length of the ill-formed part at the start of rest, by the rule of DecodeUtf8Leniently,
// or of the well-formed character there.
size_t Utf8SequenceLength(std::string_view rest, bool* wellFormed)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(rest[i]); };
    // Reads the first byte unchecked, so rest must not be empty.
    const unsigned char lead = byte(0);
    *wellFormed = true;
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    }
    *wellFormed = false;
    // No sequence starts with 80 to C1 or F5 to FF, so such a byte is an ill-formed part by
    // itself.
    if (length == 0)
        return 1;
    size_t i = 1;
    for (; i < length && i < rest.size(); ++i)
    {
        const unsigned char b = byte(i);
        const bool inRange = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        // The offending byte is left for the next call, as it may start a character: E2 82 41
        // gives 2, and 41 is then read as a letter. ED A0 80 fails at its second byte and gives 1.
        if (!inRange)
            return i;
    }
    *wellFormed = i == length;
    // Text that ends early also gets here: E2 82 at the end gives 2 and is not well formed.
    return i;
}

// The flag is dropped because a valid character and an ill-formed part are both replaced by one
// '?'.
size_t Utf8Character(std::string_view rest)
{
    bool wellFormed = false;
    return Utf8SequenceLength(rest, &wellFormed);
}
} // namespace

std::string AnsiToUtf8(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    return g_toUtf8.Get().Convert(text, OneByte);
}

std::string Utf8ToAnsi(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    return g_fromUtf8.Get().Convert(text, Utf8Character);
}

std::string Utf16ToAnsi(std::u16string_view text)
{
    // Through UTF-8, so that both directions to the narrow code page share one converter.
    std::string utf8;
    utf8.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        // D83D DE00 gives 10000 + F400 + 200 = 1F600 in hexadecimal; the increment consumes the
        // second half of the pair.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            utf8 += '?';
            continue;
        }
        if (c < 0x80)
            utf8 += static_cast<char>(c);
        else if (c < 0x800)
        {
            // E9 becomes C3 A9: the upper bits go into the lead byte, the low six into the next.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            // 20AC becomes E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return Utf8ToAnsi(utf8);
}

bool IsWellFormedUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        if (static_cast<unsigned char>(bytes[i]) < 0x80)
        {
            ++i;
            continue;
        }
        bool wellFormed = false;
        i += Utf8SequenceLength(bytes.substr(i), &wellFormed);
        if (!wellFormed)
            return false;
    }
    return true;
}

std::string DecodeUtf8Leniently(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size())
    {
        bool wellFormed = false;
        const size_t length = Utf8SequenceLength(bytes.substr(i), &wellFormed);
        // The replacement below is U+FFFD in UTF-8, three bytes, so the result can outgrow the
        // space reserved.
        if (wellFormed)
            out.append(bytes.substr(i, length));
        else
            out += "\xEF\xBF\xBD";
        i += length;
    }
    return out;
}
