#pragma once
// Conversions between the text that users type, files and descriptions hold, and the numbers
// that commands carry. Conversions from text take the text by value and write the value only on
// success; with the show-message flag set, a refused text is explained in a message box.
// Numbers are read and written in the C locale whatever locale the host has set.

#include <cinttypes>
#include <string>

#include "platform/LocalTime.h"
#include "platform/Types.h"

// The conversions from text of both classes, a row each: the member, the type of its value and
// the converter step that reads the text (DataConversion.cpp).
// Hexadecimal text: optional "0x", leading zeros skipped, at most 2/4/8/16 further digits; a "0x"
// with no digit after it is refused as no hexadecimal number. The signed forms read the
// two's-complement pattern; the float form its IEEE 754 pattern.
// Decimal text: leading zeros skipped, at most 3/5/10/20 (signed: 3/5/10/19) further digits; the
// signed forms accept one leading minus sign.
// Time: "DD.MM.YYYY HH.MM" as local time.
#define ZUNA_TEXT_TO_VALUE_CONVERSIONS(X)        \
    X(HexStringToUInt8, BYTE, HexToUnsigned)     \
    X(HexStringToUInt16, WORD, HexToUnsigned)    \
    X(HexStringToUInt32, DWORD, HexToUnsigned)   \
    X(HexStringToUInt64, UINT64, HexToUnsigned)  \
    X(HexStringToUInt64, INT64, HexToSigned)     \
    X(HexStringToInt8, INT8, HexToSigned)        \
    X(HexStringToInt16, SHORT, HexToSigned)      \
    X(HexStringToInt32, LONG, HexToSigned)       \
    X(HexStringToFloat, float, HexToFloat)       \
    X(DecStringToUInt8, BYTE, DecToUnsigned)     \
    X(DecStringToUInt16, WORD, DecToUnsigned)    \
    X(DecStringToUInt32, DWORD, DecToUnsigned)   \
    X(DecStringToUInt64, UINT64, DecToUnsigned)  \
    X(DecStringToInt8, INT8, DecToSigned)        \
    X(DecStringToInt16, SHORT, DecToSigned)      \
    X(DecStringToInt32, LONG, DecToSigned)       \
    X(DecStringToInt64, INT64, DecToSigned)      \
    X(DecStringToFloat, float, DecToFloat)       \
    X(StringToTime, TIME64, TextToTime)

// The conversions to text of both classes, a row each: the member, the type of its value and
// the arguments of the text's format (of the value, in the C locale).
#define ZUNA_VALUE_TO_TEXT_CONVERSIONS(X)                                                    \
    X(Int8ToDecString, INT8, ("%i", static_cast<int>(value)))                                \
    X(UInt8ToDecString, BYTE, ("%hu", static_cast<unsigned short>(value)))                   \
    X(Int16ToDecString, SHORT, ("%hi", value))                                               \
    X(UInt16ToDecString, WORD, ("%hu", value))                                               \
    X(Int32ToDecString, LONG, ("%" PRIi32, value))                                           \
    X(UInt32ToDecString, DWORD, ("%" PRIu32, value))                                         \
    X(Int64ToDecString, INT64, ("%" PRIi64, value))                                          \
    X(UInt64ToDecString, UINT64, ("%" PRIu64, value))                                        \
    X(UInt8ToHexString, BYTE, ("0x%.2X", static_cast<unsigned>(value)))                      \
    X(Int16ToHexString, SHORT, ("0x%.4X", static_cast<unsigned>(static_cast<WORD>(value)))) \
    X(UInt16ToHexString, WORD, ("0x%.4X", static_cast<unsigned>(value)))                     \
    X(UInt32ToHexString, DWORD, ("0x%.8" PRIX32, value))                                     \
    X(UInt64ToHexString, UINT64, ("0x%.16" PRIX64, value))

// The helper's conversions that choose by the text, a row each: the member, the type of its
// value, and its conversions of a hexadecimal and of a decimal text.
#define ZUNA_DETECTED_TEXT_TO_VALUE_CONVERSIONS(X)                  \
    X(StringToUInt8, BYTE, HexStringToUInt8, DecStringToUInt8)      \
    X(StringToInt8, INT8, HexStringToInt8, DecStringToInt8)         \
    X(StringToUInt16, WORD, HexStringToUInt16, DecStringToUInt16)   \
    X(StringToInt16, SHORT, HexStringToInt16, DecStringToInt16)     \
    X(StringToUInt32, DWORD, HexStringToUInt32, DecStringToUInt32)  \
    X(StringToInt32, LONG, HexStringToInt32, DecStringToInt32)      \
    X(StringToUInt64, UINT64, HexStringToUInt64, DecStringToUInt64) \
    X(StringToInt64, INT64, HexStringToUInt64, DecStringToInt64)    \
    X(StringToFloat, float, HexStringToFloat, DecStringToFloat)

#define ZUNA_DECLARE_TEXT_TO_VALUE(name, Type, ...) BOOL name(std::string text, Type* pValue, BOOL showMessage);
#define ZUNA_DECLARE_VALUE_TO_TEXT(name, Type, format) BOOL name(Type value, std::string* pText);

class CDataConversion
{
public:
    CDataConversion() = default;
    virtual ~CDataConversion() = default;

    BOOL HexCharToValue(char character, BYTE* pValue);

    ZUNA_TEXT_TO_VALUE_CONVERSIONS(ZUNA_DECLARE_TEXT_TO_VALUE)

    // A non-negative decimal number as numerator / power of ten, both reduced to 16 bits
    // ("1.50" gives 15 / 10). Either output may be null.
    BOOL DecStringToFraction(std::string text, WORD* pNumerator, WORD* pDenominator, BOOL showMessage);

    ZUNA_VALUE_TO_TEXT_CONVERSIONS(ZUNA_DECLARE_VALUE_TO_TEXT)
    // "%.3f" of the value.
    BOOL FloatToString(float value, std::string* pText);
    BOOL FloatToHexString(float value, std::string* pText);
};

// The same conversions with a message box of its own (caption "Data Conversion") and
// conversions that choose hexadecimal for a "0x" prefix and decimal otherwise.
class CDataConversionHelper
{
public:
    enum
    {
        DECIMAL_FORMAT = 1,
        HEXADECIMAL_FORMAT = 2,
    };

    CDataConversionHelper() = default;
    virtual ~CDataConversionHelper() = default;

    int ShowMessageBox(const std::string& text, UINT type);
    int DetectNumberFormat(std::string text);

    ZUNA_DETECTED_TEXT_TO_VALUE_CONVERSIONS(ZUNA_DECLARE_TEXT_TO_VALUE)

    BOOL HexCharToValue(char character, BYTE* pValue);

    ZUNA_TEXT_TO_VALUE_CONVERSIONS(ZUNA_DECLARE_TEXT_TO_VALUE)

    ZUNA_VALUE_TO_TEXT_CONVERSIONS(ZUNA_DECLARE_VALUE_TO_TEXT)
    BOOL FloatToString(float value, std::string* pText);
};

#undef ZUNA_DECLARE_TEXT_TO_VALUE
#undef ZUNA_DECLARE_VALUE_TO_TEXT
