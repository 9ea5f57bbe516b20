/*
 * Reads single values out of INI text by scanning the whole file afresh for each request. The
 * public readers go through one lookup, which loads the bytes, finds a section header by pattern,
 * walks the lines below it and hands back the value as its own string. The file position is the
 * state carried from one call to the next: it decides which of several matching sections is met
 * first. A file must be attached before a read can succeed.
 */
#include "plc/IniFile.h"

#include <string_view>
#include <vector>

#include "core/DataConversion.h"
#include "core/TextMatch.h"

namespace
{
struct SLine
{
    // Both views point into the text given to ReadLine and are valid only as long as that buffer;
    // the value is a copy because characters are dropped from it.
    std::string_view text;
    std::string_view key;
    std::string value;
    size_t next = 0; // where the following line begins
};

// The line that begins at the position: up to a CR that an LF must follow, up to an LF alone (as
// files written on Linux end their lines), or to the end.
std::optional<SLine> ReadLine(std::string_view text, size_t at)
{
    if (at >= text.size())
        return std::nullopt;
    const size_t stop = text.find_first_of("\r\n", at);
    size_t end = text.size(), next = text.size();
    if (stop != std::string_view::npos)
    {
        if (text[stop] == '\r' && (stop + 1 >= text.size() || text[stop + 1] != '\n'))
            return std::nullopt;
        end = stop;
        next = stop + (text[stop] == '\r' ? 2 : 1);
    }
    const std::string_view line = text.substr(at, end - at);
    SLine result;
    result.next = next;
    result.text = line;
    const size_t equals = line.find('=');
    // Without '=', find gives npos and the whole line becomes the key with an empty value; "a=1=2"
    // gives key "a" and value "12".
    result.key = line.substr(0, equals);
    if (equals != std::string_view::npos)
        for (const char c : line.substr(equals + 1))
            if (c != '=')
                result.value += c;
    return result;
}

bool BeginsSection(std::string_view line)
{
    // A line that starts with '[' but has no ']' counts as an ordinary line and does not end the
    // section.
    return !line.empty() && line[0] == '[' && line.find(']') != std::string_view::npos;
}
} // namespace

BOOL CIniFile::Open(CFile* pFile)
{
    if (m_attached || !pFile)
        return FALSE;
    m_pFile = pFile;
    m_attached = TRUE;
    return TRUE;
}

BOOL CIniFile::MatchWildcard(const std::string& text, const std::string& pattern)
{
    return ::MatchWildcard(text, pattern);
}

CIniFile::SLookup CIniFile::Lookup(const std::string& sectionPattern, const std::string& key)
{
    SLookup lookup;
    if (!m_attached)
        return lookup;
    const ULONGLONG start = m_pFile->GetPosition();
    const ULONGLONG length = m_pFile->GetLength();
    std::string bytes(static_cast<size_t>(length), '\0');
    if (!m_pFile->Seek(0, CFile::begin) || m_pFile->Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
    {
        m_pFile->Seek(static_cast<LONGLONG>(start), CFile::begin);
        return lookup;
    }
    m_pFile->Seek(static_cast<LONGLONG>(start), CFile::begin);
    const std::string_view text(bytes);
    const size_t n = text.size();
    // An empty text must leave here, since the search below takes positions modulo n.
    if (n == 0)
        return lookup;

    // Where each header name would end: the next ']' or line end at or after each position, found
    // in one pass, so that a text full of '[' costs no more than its length.
    std::vector<size_t> stop(n + 1, n);
    // Runs backwards so that stop[i + 1] is already known; the extra last element, n, means no end
    // was found.
    for (size_t i = n; i-- > 0;)
        stop[i] = text[i] == ']' || text[i] == '\r' || text[i] == '\n' ? i : stop[i + 1];

    // Every '[' once, beginning just behind the current position and wrapping around.
    std::optional<size_t> section;
    for (size_t k = 1; k <= n && !section; ++k)
    {
        // With n = 5 and start = 3 the order is 4, 0, 1, 2, 3; the modulo also brings a position
        // at or past the end back into range.
        const size_t i = static_cast<size_t>((start + k) % n);
        if (text[i] != '[')
            continue;
        // For "[ab]" at i = 0, close is 3 and the name is the 3 - 0 - 1 = 2 characters from
        // position 1.
        const size_t close = stop[i + 1];
        if (close < n && text[close] == ']' && ::MatchWildcard(text.substr(i + 1, close - i - 1), sectionPattern))
            section = i;
    }
    if (!section)
        return lookup;
    lookup.sectionFound = true;
    lookup.section = *section;

    // Skips the rest of the header's line; if that line ends in a lone CR, no key is searched and
    // the file is left at its end.
    std::optional<SLine> line = ReadLine(text, *section);
    size_t at = line ? line->next : n;
    while (line)
    {
        line = ReadLine(text, at);
        if (!line || BeginsSection(line->text))
            break;
        at = line->next;
        if (line->key == key)
        {
            lookup.value = std::move(line->value);
            break;
        }
    }
    m_pFile->Seek(static_cast<LONGLONG>(at), CFile::begin);
    return lookup;
}

void CIniFile::Reposition(const SLookup& lookup, bool alsoAtStart)
{
    // A section at 40 leaves the file at 39, and the next search, which begins one further on,
    // tries 40 first. Position 0 has no byte before it, so a search from there reaches it last, by
    // wrapping.
    if (lookup.section > 0)
        m_pFile->Seek(static_cast<LONGLONG>(lookup.section - 1), CFile::begin);
    else if (alsoAtStart)
        m_pFile->Seek(0, CFile::begin);
}

BOOL CIniFile::ReadIniString(const std::string& sectionPattern, const std::string& key, std::string* pValue)
{
    const SLookup lookup = Lookup(sectionPattern, key);
    // Done even when the key is missing, unlike in ReadIniValue, where a missing key leaves the
    // file where the lookup stopped.
    if (lookup.sectionFound)
        Reposition(lookup, true);
    if (!lookup.value || !pValue)
        return FALSE;
    *pValue = *lookup.value;
    return TRUE;
}

template <class T>
BOOL CIniFile::ReadIniValue(const std::string& sectionPattern, const std::string& key, T* pValue,
                            BOOL (CDataConversion::*convert)(std::string, T*, BOOL))
{
    const SLookup lookup = Lookup(sectionPattern, key);
    if (!lookup.value)
        return FALSE;
    Reposition(lookup, false);
    // Converted into a local, so the caller's variable keeps its old value when the conversion
    // fails.
    T value = 0;
    if (!(CDataConversion().*convert)(*lookup.value, &value, FALSE) || !pValue)
        return FALSE;
    *pValue = value;
    return TRUE;
}

BOOL CIniFile::ReadIniNumber(const std::string& sectionPattern, const std::string& key, WORD* pValue, int mode)
{
    // An unknown mode is refused before the lookup, so the file position does not move.
    if (mode != DECIMAL && mode != HEXADECIMAL)
        return FALSE;
    return ReadIniValue(sectionPattern, key, pValue,
                        mode == HEXADECIMAL ? &CDataConversion::HexStringToUInt16 : &CDataConversion::DecStringToUInt16);
}

BOOL CIniFile::ReadIniDateTime(const std::string& sectionPattern, const std::string& key, TIME64* pTime)
{
    return ReadIniValue(sectionPattern, key, pTime, &CDataConversion::StringToTime);
}
