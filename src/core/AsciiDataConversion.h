#pragma once
// The value syntax of INI-syntax parameter files (DCF): unsigned numbers in decimal, in
// hexadecimal after "0x" or in octal after a leading 0; dates month-day-year ("%m-%d-%Y") and
// times on the 12-hour clock ("%I:%M%p"), both in local time. Unlike CDataConversion, the number
// conversions write the value (cut to the output's width) as soon as every character is
// accepted, before the digit count and the range are tested.

#include <string>

#include "platform/LocalTime.h"
#include "platform/Types.h"

// The number conversions, a row each: the member, the type of its value and the format it reads
// (DETECTED_FORMAT: the one DetectNumberFormat gives).
#define ZUNA_ASCII_TEXT_TO_NUMBER_CONVERSIONS(X)    \
    X(StringToUInt8, BYTE, DETECTED_FORMAT)         \
    X(StringToUInt16, WORD, DETECTED_FORMAT)        \
    X(StringToUInt32, DWORD, DETECTED_FORMAT)       \
    X(DecStringToUInt8, BYTE, DECIMAL_FORMAT)       \
    X(DecStringToUInt16, WORD, DECIMAL_FORMAT)      \
    X(DecStringToUInt32, DWORD, DECIMAL_FORMAT)     \
    X(HexStringToUInt8, BYTE, HEXADECIMAL_FORMAT)   \
    X(HexStringToUInt16, WORD, HEXADECIMAL_FORMAT)  \
    X(HexStringToUInt32, DWORD, HEXADECIMAL_FORMAT) \
    X(OctStringToUInt8, BYTE, OCTAL_FORMAT)         \
    X(OctStringToUInt16, WORD, OCTAL_FORMAT)        \
    X(OctStringToUInt32, DWORD, OCTAL_FORMAT)
// The numbers as text, written as CDataConversion writes them: the member and its value's type.
#define ZUNA_ASCII_NUMBER_TO_TEXT_CONVERSIONS(X) \
    X(UInt8ToDecString, BYTE)                    \
    X(UInt8ToHexString, BYTE)                    \
    X(UInt16ToDecString, WORD)                   \
    X(UInt16ToHexString, WORD)                   \
    X(UInt32ToDecString, DWORD)                  \
    X(UInt32ToHexString, DWORD)
#define ZUNA_DECLARE_TEXT_TO_NUMBER(name, Type, format) BOOL name(std::string text, Type* pValue, BOOL showMessage);
#define ZUNA_DECLARE_NUMBER_TO_TEXT(name, Type) BOOL name(Type value, std::string* pText);

class CAsciiDataConversion
{
public:
    enum
    {
        DECIMAL_FORMAT = 1,
        HEXADECIMAL_FORMAT = 2,
        OCTAL_FORMAT = 3,
    };

    CAsciiDataConversion() = default;
    virtual ~CAsciiDataConversion() = default;

    int DetectNumberFormat(std::string text);

    ZUNA_ASCII_TEXT_TO_NUMBER_CONVERSIONS(ZUNA_DECLARE_TEXT_TO_NUMBER)

    // The flag is accepted for symmetry with the number conversions; these never show a message.
    BOOL StringToDate(std::string text, TIME64* pTime, BOOL showMessage);
    BOOL StringToTime(std::string text, TIME64* pTime, BOOL showMessage);
    BOOL DateToString(TIME64 time, std::string* pText);
    BOOL TimeToString(TIME64 time, std::string* pText);

    ZUNA_ASCII_NUMBER_TO_TEXT_CONVERSIONS(ZUNA_DECLARE_NUMBER_TO_TEXT)

private:
    static constexpr int DETECTED_FORMAT = 0;
};

#undef ZUNA_DECLARE_TEXT_TO_NUMBER
#undef ZUNA_DECLARE_NUMBER_TO_TEXT
