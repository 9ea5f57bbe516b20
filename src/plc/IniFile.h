#pragma once
// Values out of INI-style text held in a file object (a firmware package's summary): a section
// found by a name pattern, a key in it, the value as text, a 16-bit number or a date and time.
// Lines end with CR LF or LF alone (a CR without LF ends the lookup); nothing is trimmed, so
// blanks around '=' belong to the key or the value; the key ends at the first '=' and the value
// leaves out every further '='.
//
// Each lookup starts its search for the section just behind where the last one left the file,
// wrapping around at the end, and ends at the next line that begins a section: a key missing
// from its own section is never taken from a later one.

#include <optional>
#include <string>

#include "platform/File.h"
#include "platform/LocalTime.h"
#include "platform/Types.h"

class CDataConversion;

class CIniFile
{
public:
    enum
    {
        DECIMAL = 0,
        HEXADECIMAL = 1,
    };

    CIniFile() = default;
    virtual ~CIniFile() = default;

    // Attaches the file (borrowed: the caller keeps it alive); FALSE when one is attached.
    BOOL Open(CFile* pFile);

    BOOL ReadIniString(const std::string& sectionPattern, const std::string& key, std::string* pValue);
    // Mode HEXADECIMAL: an optional "0x" and at most four digits after leading zeros; DECIMAL: at
    // most five digits, below 65536.
    BOOL ReadIniNumber(const std::string& sectionPattern, const std::string& key, WORD* pValue, int mode);
    // "DD.MM.YYYY HH.MM" in local time.
    BOOL ReadIniDateTime(const std::string& sectionPattern, const std::string& key, TIME64* pTime);

    // '*' any run of characters, a pattern "?" any one character; see MatchWildcard of the core.
    static BOOL MatchWildcard(const std::string& text, const std::string& pattern);

private:
    struct SLookup
    {
        bool sectionFound = false;
        ULONGLONG section = 0; // the position of its '['
        std::optional<std::string> value;
    };
    SLookup Lookup(const std::string& sectionPattern, const std::string& key);
    // After a lookup: on the byte before the section, so that the next search starts there.
    void Reposition(const SLookup& lookup, bool alsoAtStart);
    // The key's value through the conversion, the file set back when the key was found.
    template <class T>
    BOOL ReadIniValue(const std::string& sectionPattern, const std::string& key, T* pValue,
                      BOOL (CDataConversion::*convert)(std::string, T*, BOOL));

    BOOL m_attached = FALSE;
    CFile* m_pFile = nullptr;
};
