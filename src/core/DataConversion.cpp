#include "core/DataConversion.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/ConversionMessages.h"
#include "core/MessageBoxIcon.h"
#include "platform/MessageService.h"
#include "platform/StringFormat.h"

namespace
{
const char* const MSG_TOO_SMALL = "Value is too small!";
const char* const MSG_FRACTION_TOO_LARGE = "Value is too large or has to many decimal places!";
const char* const MSG_NEGATIVE = "Negative Value is not allowed!";
const char* const MSG_TIME_FORMAT = "Time format is not correct!\n Use the format DD.MM.YYYY HH.MM";

constexpr UINT CONVERSION_MESSAGE_TYPE = MB_ICONINFORMATION | MB_OK;

bool HexDigitValue(char c, BYTE* value)
{
    if (c >= '0' && c <= '9')
        *value = static_cast<BYTE>(c - '0');
    else if (c >= 'A' && c <= 'F')
        *value = static_cast<BYTE>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
        *value = static_cast<BYTE>(c - 'a' + 10);
    else
        return false;
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns the refusal message or null. The value is the unsigned accumulation; it is only
// meaningful when the text is accepted.
const char* ParseHex(const std::string& text, size_t digitLimit, UINT64 maximum, UINT64* value)
{
    size_t i = 0;
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
        i = 2;
    // A prefix without digits is a cut-off number, not 0.
    if (i == 2 && text.size() == 2)
        return MSG_NOT_HEXADECIMAL;
    while (i < text.size() && text[i] == '0')
        ++i;
    const size_t digits = text.size() - i;
    UINT64 accumulated = 0;
    for (; i < text.size(); ++i)
    {
        BYTE digit = 0;
        if (!HexDigitValue(text[i], &digit))
            return MSG_NOT_HEXADECIMAL;
        accumulated = accumulated * 16 + digit; // only kept when within the digit limit
    }
    if (digits > digitLimit || accumulated > maximum)
        return MSG_TOO_LARGE;
    *value = accumulated;
    return nullptr;
}

// Digits of a decimal magnitude from position i on, its leading zeros skipped and not counted;
// more digits than the limit or an overflow make it too large (remembered, never wrapped).
const char* AccumulateDecimal(const std::string& text, size_t i, size_t digitLimit, UINT64* magnitude,
                              bool* tooLarge)
{
    while (i < text.size() && text[i] == '0')
        ++i;
    *magnitude = 0;
    *tooLarge = text.size() - i > digitLimit;
    for (; i < text.size(); ++i)
    {
        if (!IsDigit(text[i]))
            return MSG_NOT_DECIMAL;
        UINT64 next = 0;
        if (__builtin_mul_overflow(*magnitude, UINT64{10}, &next) ||
            __builtin_add_overflow(next, static_cast<UINT64>(text[i] - '0'), &next))
            *tooLarge = true;
        *magnitude = next;
    }
    return nullptr;
}

const char* ParseUnsignedDecimal(const std::string& text, size_t digitLimit, UINT64 maximum, UINT64* value)
{
    UINT64 magnitude = 0;
    bool tooLarge = false;
    if (const char* refusal = AccumulateDecimal(text, 0, digitLimit, &magnitude, &tooLarge))
        return refusal;
    if (tooLarge || magnitude > maximum)
        return MSG_TOO_LARGE;
    *value = magnitude;
    return nullptr;
}

const char* ParseSignedDecimal(const std::string& text, size_t digitLimit, unsigned bits, INT64* value)
{
    const bool negative = !text.empty() && text[0] == '-';
    UINT64 magnitude = 0;
    bool tooLarge = false;
    if (const char* refusal = AccumulateDecimal(text, negative ? 1 : 0, digitLimit, &magnitude, &tooLarge))
        return refusal;
    const UINT64 limit = UINT64{1} << (bits - 1);
    if (negative)
    {
        if (tooLarge || magnitude > limit)
            return MSG_TOO_SMALL;
        *value = static_cast<INT64>(UINT64{0} - magnitude);
    }
    else
    {
        if (tooLarge || magnitude > limit - 1)
            return MSG_TOO_LARGE;
        *value = static_cast<INT64>(magnitude);
    }
    return nullptr;
}

// A double rounded to single precision; beyond the largest float it is infinite, as the
// floating-point unit would make it.
float RoundToFloat(double value)
{
    const double limit = static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
    if (std::fabs(value) >= limit)
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

const char* ParseFloat(const std::string& text, float* value)
{
    size_t i = 0;
    if (!text.empty() && text[0] == '-')
        i = 1;
    for (size_t k = i; k < text.size(); ++k)
        if (!IsDigit(text[k]) && text[k] != '.')
            return MSG_NOT_DECIMAL;

    // The longest prefix that forms a number: sign, digits, one point, digits.
    size_t end = i;
    bool integerDigit = false;
    bool anyDigit = false;
    while (end < text.size() && IsDigit(text[end]))
    {
        integerDigit = integerDigit || text[end] != '0';
        anyDigit = true;
        ++end;
    }
    if (end < text.size() && text[end] == '.')
    {
        ++end;
        while (end < text.size() && IsDigit(text[end]))
        {
            anyDigit = true;
            ++end;
        }
    }
    if (!anyDigit)
    {
        *value = 0.0f;
        return nullptr;
    }
    double number = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, number, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range)
    {
        const bool negative = i == 1;
        number = integerDigit ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative)
            number = -number;
    }
    else if (ec != std::errc())
        number = 0.0;
    *value = RoundToFloat(number);
    return nullptr;
}

const char* ParseFraction(const std::string& text, WORD* numerator, WORD* denominator)
{
    if (text.empty())
    {
        *numerator = 1;
        *denominator = 1;
        return nullptr;
    }
    if (text[0] == '-')
        return MSG_NEGATIVE;
    constexpr UINT64 bound = 0x0FFFFFFFFFFFFFFFull;
    UINT64 num = 0;
    UINT64 den = 1;
    bool point = false;
    for (char c : text)
    {
        if (IsDigit(c))
        {
            num = num * 10 + static_cast<UINT64>(c - '0');
            if (point)
                den *= 10;
        }
        else if (c == '.')
            point = true;
        else
            return MSG_NOT_DECIMAL;
        if (num > bound || den > bound)
            return MSG_FRACTION_TOO_LARGE;
    }
    while (num % 10 == 0 && den % 10 == 0)
    {
        num /= 10;
        den /= 10;
    }
    if (num > 0xFFFF || den > 0xFFFF)
        return MSG_FRACTION_TOO_LARGE;
    *numerator = static_cast<WORD>(num);
    *denominator = static_cast<WORD>(den);
    return nullptr;
}

// The conversions of both classes, differing only in where their messages appear.
template <typename Notify>
class Converter
{
public:
    explicit Converter(Notify notify) : m_notify(notify) {}

    template <typename T>
    BOOL HexToUnsigned(const std::string& text, T* pValue, BOOL showMessage)
    {
        static_assert(std::is_unsigned_v<T>);
        return Convert<UINT64>(pValue, showMessage, [&](UINT64* value) {
            return ParseHex(text, 2 * sizeof(T), std::numeric_limits<T>::max(), value);
        });
    }

    template <typename T>
    BOOL HexToSigned(const std::string& text, T* pValue, BOOL showMessage)
    {
        static_assert(std::is_signed_v<T>);
        using U = std::make_unsigned_t<T>;
        // The two's-complement pattern.
        return Convert<U>(pValue, showMessage, [&](U* pattern) {
            UINT64 value = 0;
            const char* refusal = ParseHex(text, 2 * sizeof(T), std::numeric_limits<U>::max(), &value);
            *pattern = static_cast<U>(value);
            return refusal;
        });
    }

    BOOL HexToFloat(const std::string& text, float* pValue, BOOL showMessage)
    {
        if (!pValue)
            return FALSE;
        DWORD pattern = 0;
        if (!HexToUnsigned(text, &pattern, showMessage))
            return FALSE;
        std::memcpy(pValue, &pattern, sizeof(pattern));
        return TRUE;
    }

    template <typename T>
    BOOL DecToUnsigned(const std::string& text, T* pValue, BOOL showMessage)
    {
        static_assert(std::is_unsigned_v<T>);
        return Convert<UINT64>(pValue, showMessage, [&](UINT64* value) {
            return ParseUnsignedDecimal(text, std::numeric_limits<T>::digits10 + 1, std::numeric_limits<T>::max(),
                                        value);
        });
    }

    template <typename T>
    BOOL DecToSigned(const std::string& text, T* pValue, BOOL showMessage)
    {
        static_assert(std::is_signed_v<T>);
        return Convert<INT64>(pValue, showMessage, [&](INT64* value) {
            return ParseSignedDecimal(text, std::numeric_limits<T>::digits10 + 1, 8 * sizeof(T), value);
        });
    }

    BOOL DecToFloat(const std::string& text, float* pValue, BOOL showMessage)
    {
        return Convert<float>(pValue, showMessage, [&](float* value) { return ParseFloat(text, value); });
    }

    BOOL DecToFraction(const std::string& text, WORD* pNumerator, WORD* pDenominator, BOOL showMessage)
    {
        WORD numerator = 0;
        WORD denominator = 0;
        if (!Accept(ParseFraction(text, &numerator, &denominator), showMessage))
            return FALSE;
        if (pNumerator)
            *pNumerator = numerator;
        if (pDenominator)
            *pDenominator = denominator;
        return TRUE;
    }

    BOOL TextToTime(const std::string& text, TIME64* pTime, BOOL showMessage)
    {
        if (text.size() < 16)
            return FALSE;
        // Day, month, year, hour and minute by position; the separators are not examined.
        static const size_t starts[5] = {0, 3, 6, 11, 14};
        static const size_t lengths[5] = {2, 2, 4, 2, 2};
        LONG fields[5] = {};
        for (int k = 0; k < 5; ++k)
        {
            // Each field reads as DecStringToInt32 would, without a message of its own.
            INT64 field = 0;
            if (ParseSignedDecimal(text.substr(starts[k], lengths[k]), 10, 32, &field) != nullptr)
                return Accept(MSG_TIME_FORMAT, showMessage);
            fields[k] = static_cast<LONG>(field);
        }
        LocalTimeFields local;
        local.day = fields[0];
        local.month = fields[1];
        local.year = fields[2];
        local.hour = fields[3];
        local.minute = fields[4];
        local.second = 0;
        // Numbers that form no calendar time are refused like a malformed field, instead of
        // letting the calendar roll them over into another date.
        LocalTimeFields normalized;
        TIME64 time = 0;
        if (local.year < 1900 || local.month < 1 || local.month > 12 || local.day < 1 || local.day > 31 ||
            local.hour < 0 || local.hour > 23 || local.minute < 0 || local.minute > 59 ||
            !MakeLocalTime(local, &time, &normalized) || normalized.day != local.day ||
            normalized.month != local.month || normalized.year != local.year)
            return Accept(MSG_TIME_FORMAT, showMessage);
        if (!pTime)
            return FALSE;
        *pTime = time;
        return TRUE;
    }

private:
    // The steps of each number conversion: a null output fails at once; the parse gives its
    // refusal or null, and only an accepted value is written.
    template <typename Parsed, typename T, typename Parse>
    BOOL Convert(T* pValue, BOOL showMessage, Parse parse)
    {
        if (!pValue)
            return FALSE;
        Parsed value{};
        if (!Accept(parse(&value), showMessage))
            return FALSE;
        *pValue = static_cast<T>(value);
        return TRUE;
    }

    BOOL Accept(const char* refusal, BOOL showMessage)
    {
        if (!refusal)
            return TRUE;
        if (showMessage)
            m_notify(std::string(refusal));
        return FALSE;
    }

    Notify m_notify;
};

template <typename Notify>
Converter<Notify> MakeConverter(Notify notify)
{
    return Converter<Notify>(notify);
}

auto ApplicationConverter()
{
    return MakeConverter([](const std::string& text) { AppMessageBox(text, CONVERSION_MESSAGE_TYPE); });
}

auto HelperConverter(CDataConversionHelper* helper)
{
    return MakeConverter(
        [helper](const std::string& text) { helper->ShowMessageBox(text, CONVERSION_MESSAGE_TYPE); });
}

BOOL SetText(std::string* pText, std::string text)
{
    if (!pText)
        return FALSE;
    *pText = std::move(text);
    return TRUE;
}

BOOL FormatFloat(float value, std::string* pText)
{
    if (!pText)
        return FALSE;
    // "%.3f" of the value widened to double, in the C locale. A float has at most 39 integer digits.
    char buffer[128];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value), std::chars_format::fixed, 3);
    if (ec != std::errc())
        return FALSE;
    *pText = std::string(buffer, end);
    return TRUE;
}

DWORD FloatPattern(float value)
{
    DWORD pattern = 0;
    std::memcpy(&pattern, &value, sizeof(pattern));
    return pattern;
}
} // namespace

// ---- CDataConversion ------------------------------------------------------------------------

BOOL CDataConversion::HexCharToValue(char character, BYTE* pValue)
{
    if (!pValue)
        return FALSE;
    return HexDigitValue(character, pValue) ? TRUE : FALSE;
}

#define ZUNA_DEFINE_TEXT_TO_VALUE(name, Type, step)                              \
    BOOL CDataConversion::name(std::string text, Type* pValue, BOOL showMessage) \
    {                                                                            \
        return ApplicationConverter().step(text, pValue, showMessage);           \
    }
ZUNA_TEXT_TO_VALUE_CONVERSIONS(ZUNA_DEFINE_TEXT_TO_VALUE)
#undef ZUNA_DEFINE_TEXT_TO_VALUE

BOOL CDataConversion::DecStringToFraction(std::string text, WORD* pNumerator, WORD* pDenominator, BOOL showMessage)
{
    return ApplicationConverter().DecToFraction(text, pNumerator, pDenominator, showMessage);
}

#define ZUNA_DEFINE_VALUE_TO_TEXT(name, Type, format)          \
    BOOL CDataConversion::name(Type value, std::string* pText) \
    {                                                          \
        return SetText(pText, FormatString format);            \
    }
ZUNA_VALUE_TO_TEXT_CONVERSIONS(ZUNA_DEFINE_VALUE_TO_TEXT)
#undef ZUNA_DEFINE_VALUE_TO_TEXT

BOOL CDataConversion::FloatToString(float value, std::string* pText)
{
    return FormatFloat(value, pText);
}
BOOL CDataConversion::FloatToHexString(float value, std::string* pText)
{
    return SetText(pText, FormatString("0x%.8" PRIX32, FloatPattern(value)));
}

// ---- CDataConversionHelper ------------------------------------------------------------------

int CDataConversionHelper::ShowMessageBox(const std::string& text, UINT type)
{
    return MessageBox(text, "Data Conversion", WithDefaultIcon(type, MB_ICONEXCLAMATION));
}

int CDataConversionHelper::DetectNumberFormat(std::string text)
{
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
        return HEXADECIMAL_FORMAT;
    return DECIMAL_FORMAT;
}

#define ZUNA_DEFINE_DETECTED_TEXT_TO_VALUE(name, Type, hex, dec)                                \
    BOOL CDataConversionHelper::name(std::string text, Type* pValue, BOOL showMessage)         \
    {                                                                                          \
        return DetectNumberFormat(text) == HEXADECIMAL_FORMAT ? hex(text, pValue, showMessage) \
                                                              : dec(text, pValue, showMessage); \
    }
ZUNA_DETECTED_TEXT_TO_VALUE_CONVERSIONS(ZUNA_DEFINE_DETECTED_TEXT_TO_VALUE)
#undef ZUNA_DEFINE_DETECTED_TEXT_TO_VALUE

BOOL CDataConversionHelper::HexCharToValue(char character, BYTE* pValue)
{
    return CDataConversion().HexCharToValue(character, pValue);
}

#define ZUNA_DEFINE_TEXT_TO_VALUE(name, Type, step)                                    \
    BOOL CDataConversionHelper::name(std::string text, Type* pValue, BOOL showMessage) \
    {                                                                                  \
        return HelperConverter(this).step(text, pValue, showMessage);                  \
    }
ZUNA_TEXT_TO_VALUE_CONVERSIONS(ZUNA_DEFINE_TEXT_TO_VALUE)
#undef ZUNA_DEFINE_TEXT_TO_VALUE

// The helper writes text exactly as CDataConversion does.
#define ZUNA_FORWARD_VALUE_TO_TEXT(name, Type, format)               \
    BOOL CDataConversionHelper::name(Type value, std::string* pText) \
    {                                                                \
        return CDataConversion().name(value, pText);                 \
    }
ZUNA_VALUE_TO_TEXT_CONVERSIONS(ZUNA_FORWARD_VALUE_TO_TEXT)
#undef ZUNA_FORWARD_VALUE_TO_TEXT

BOOL CDataConversionHelper::FloatToString(float value, std::string* pText)
{
    return CDataConversion().FloatToString(value, pText);
}
