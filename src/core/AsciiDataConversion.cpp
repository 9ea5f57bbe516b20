#include "core/AsciiDataConversion.h"

#include <limits>
#include <type_traits>

#include "core/ConversionMessages.h"
#include "core/DataConversion.h"
#include "platform/MessageService.h"
#include "platform/StringFormat.h"

namespace
{
const char* const MSG_NOT_OCTAL = "Value is not a octal number!";

struct NumberSyntax
{
    size_t prefixLength; // characters skipped before the digits
    unsigned base;
    const char* notANumber;
};

const NumberSyntax DECIMAL{0, 10, MSG_NOT_DECIMAL};
const NumberSyntax HEXADECIMAL{2, 16, MSG_NOT_HEXADECIMAL};
const NumberSyntax OCTAL{1, 8, MSG_NOT_OCTAL};

// Digit limits per width: decimal 3/5/10, hexadecimal 2/4/8, octal 3/6/11.
template <typename T>
size_t DigitLimit(unsigned base)
{
    switch (base)
    {
    case 16:
        return 2 * sizeof(T);
    case 8:
        return sizeof(T) == 1 ? 3 : sizeof(T) == 2 ? 6 : 11;
    default:
        return std::numeric_limits<T>::digits10 + 1;
    }
}

bool DigitValue(char c, unsigned base, unsigned* value)
{
    if (base == 16)
    {
        BYTE digit = 0;
        if (!CDataConversion().HexCharToValue(c, &digit))
            return false;
        *value = digit;
        return true;
    }
    if (c < '0' || c > static_cast<char>('0' + base - 1))
        return false;
    *value = static_cast<unsigned>(c - '0');
    return true;
}

void ShowConversionMessage(const char* text, BOOL showMessage)
{
    if (showMessage)
        CDataConversionHelper().ShowMessageBox(text, MB_ICONINFORMATION | MB_OK);
}

template <typename T>
BOOL ParseNumber(const std::string& text, const NumberSyntax& syntax, T* pValue, BOOL showMessage)
{
    static_assert(std::is_unsigned_v<T> && sizeof(T) <= 4);
    if (!pValue)
        return FALSE;
    const size_t start = text.size() < syntax.prefixLength ? text.size() : syntax.prefixLength;
    UINT64 value = 0;
    for (size_t i = start; i < text.size(); ++i)
    {
        unsigned digit = 0;
        if (!DigitValue(text[i], syntax.base, &digit))
        {
            ShowConversionMessage(syntax.notANumber, showMessage);
            return FALSE;
        }
        // Arithmetic modulo 2^64 leaves the low bits exact, which is all the output keeps.
        value = value * syntax.base + digit;
    }
    // Written before the tests: a refused value has still overwritten the output.
    *pValue = static_cast<T>(value);
    if (text.size() - start > DigitLimit<T>(syntax.base) || value > std::numeric_limits<T>::max())
    {
        ShowConversionMessage(MSG_TOO_LARGE, showMessage);
        return FALSE;
    }
    return TRUE;
}

const NumberSyntax& SyntaxOf(int format)
{
    switch (format)
    {
    case CAsciiDataConversion::HEXADECIMAL_FORMAT:
        return HEXADECIMAL;
    case CAsciiDataConversion::OCTAL_FORMAT:
        return OCTAL;
    default:
        return DECIMAL;
    }
}

// A field of count characters from position from: non-digits are skipped, and so is the
// position just past the text's end; a field that reaches beyond that fails.
bool ReadField(const std::string& text, size_t from, size_t count, int* value)
{
    int result = 0;
    for (size_t pos = from; pos < from + count; ++pos)
    {
        if (pos > text.size())
            return false;
        if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            result = result * 10 + (text[pos] - '0');
    }
    *value = result;
    return true;
}

// The time value of a local calendar time; false for a date that the calendar does not have.
bool LocalCalendarTime(const LocalTimeFields& fields, TIME64* time)
{
    LocalTimeFields normalized;
    TIME64 result = 0;
    if (!MakeLocalTime(fields, &result, &normalized))
        return false;
    if (normalized.year != fields.year || normalized.month != fields.month || normalized.day != fields.day)
        return false;
    *time = result;
    return true;
}
} // namespace

int CAsciiDataConversion::DetectNumberFormat(std::string text)
{
    if (text.size() < 2)
        return DECIMAL_FORMAT;
    if (text[0] == '0' && text[1] == 'x')
        return HEXADECIMAL_FORMAT;
    if (text[0] == '0')
        return OCTAL_FORMAT;
    return DECIMAL_FORMAT;
}

#define ZUNA_DEFINE_TEXT_TO_NUMBER(name, Type, format)                                  \
    BOOL CAsciiDataConversion::name(std::string text, Type* pValue, BOOL showMessage)   \
    {                                                                                   \
        const int read = format == DETECTED_FORMAT ? DetectNumberFormat(text) : format; \
        return ParseNumber(text, SyntaxOf(read), pValue, showMessage);                  \
    }
ZUNA_ASCII_TEXT_TO_NUMBER_CONVERSIONS(ZUNA_DEFINE_TEXT_TO_NUMBER)
#undef ZUNA_DEFINE_TEXT_TO_NUMBER

BOOL CAsciiDataConversion::StringToDate(std::string text, TIME64* pTime, BOOL)
{
    if (text.empty() || !pTime)
        return FALSE;
    const size_t separator = text.find('-');
    if (separator == std::string::npos || separator < 2)
        return FALSE;
    // Month before the first "-", day after it, year from four characters after it; the second
    // separator is not looked at.
    LocalTimeFields fields;
    if (!ReadField(text, separator - 2, 2, &fields.month) || !ReadField(text, separator + 1, 2, &fields.day) ||
        !ReadField(text, separator + 4, 4, &fields.year))
        return FALSE;
    if (fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31 || fields.year < 1970 ||
        fields.year > 2035 || (fields.year == 1970 && fields.month == 1 && fields.day == 1))
        return FALSE;
    fields.hour = 1;
    fields.minute = 0;
    fields.second = 0;
    return LocalCalendarTime(fields, pTime) ? TRUE : FALSE;
}

BOOL CAsciiDataConversion::StringToTime(std::string text, TIME64* pTime, BOOL)
{
    if (text.empty() || !pTime)
        return FALSE;
    const size_t separator = text.find(':');
    if (separator == std::string::npos || separator < 2)
        return FALSE;
    LocalTimeFields fields;
    if (!ReadField(text, separator - 2, 2, &fields.hour) || !ReadField(text, separator + 1, 2, &fields.minute))
        return FALSE;
    // A suffix needs two characters after the minute. Hour 12 is noon with PM and the first hour
    // after midnight with AM, as TimeToString writes them.
    if (text.size() >= separator + 5)
    {
        if (text.find("PM") != std::string::npos)
        {
            if (fields.hour < 12)
                fields.hour += 12;
        }
        else if (text.find("AM") != std::string::npos && fields.hour == 12)
            fields.hour = 0;
    }
    if (fields.hour > 23 || fields.minute > 59)
        return FALSE;
    fields.year = 1971;
    fields.month = 1;
    fields.day = 1;
    fields.second = 0;
    return LocalCalendarTime(fields, pTime) ? TRUE : FALSE;
}

BOOL CAsciiDataConversion::DateToString(TIME64 time, std::string* pText)
{
    LocalTimeFields fields;
    if (!pText || !BreakLocalTime(time, &fields))
        return FALSE;
    *pText = FormatString("%02d-%02d-%04d", fields.month, fields.day, fields.year);
    return TRUE;
}

BOOL CAsciiDataConversion::TimeToString(TIME64 time, std::string* pText)
{
    LocalTimeFields fields;
    if (!pText || !BreakLocalTime(time, &fields))
        return FALSE;
    // Written by hand: the AM/PM of the C library's formatting follows the host's locale.
    const int hour12 = fields.hour % 12 == 0 ? 12 : fields.hour % 12;
    *pText = FormatString("%02d:%02d%s", hour12, fields.minute, fields.hour < 12 ? "AM" : "PM");
    return TRUE;
}

#define ZUNA_FORWARD_NUMBER_TO_TEXT(name, Type)                     \
    BOOL CAsciiDataConversion::name(Type value, std::string* pText) \
    {                                                               \
        return CDataConversion().name(value, pText);                \
    }
ZUNA_ASCII_NUMBER_TO_TEXT_CONVERSIONS(ZUNA_FORWARD_NUMBER_TO_TEXT)
#undef ZUNA_FORWARD_NUMBER_TO_TEXT
