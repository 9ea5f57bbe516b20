#pragma once
// The value syntax of INI-syntax parameter files (DCF): unsigned numbers in decimal, in
// hexadecimal after "0x" or in octal after a leading 0; dates month-day-year ("%m-%d-%Y") and
// times on the 12-hour clock ("%I:%M%p"), both in local time. Unlike CDataConversion, the number
// conversions write the value (cut to the output's width) as soon as every character is
// accepted, before the digit count and the range are tested.

#include <string>

#include "platform/LocalTime.h"
#include "platform/Types.h"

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

    BOOL StringToUInt8(std::string text, BYTE* pValue, BOOL showMessage);
    BOOL StringToUInt16(std::string text, WORD* pValue, BOOL showMessage);
    BOOL StringToUInt32(std::string text, DWORD* pValue, BOOL showMessage);

    BOOL DecStringToUInt8(std::string text, BYTE* pValue, BOOL showMessage);
    BOOL DecStringToUInt16(std::string text, WORD* pValue, BOOL showMessage);
    BOOL DecStringToUInt32(std::string text, DWORD* pValue, BOOL showMessage);
    BOOL HexStringToUInt8(std::string text, BYTE* pValue, BOOL showMessage);
    BOOL HexStringToUInt16(std::string text, WORD* pValue, BOOL showMessage);
    BOOL HexStringToUInt32(std::string text, DWORD* pValue, BOOL showMessage);
    BOOL OctStringToUInt8(std::string text, BYTE* pValue, BOOL showMessage);
    BOOL OctStringToUInt16(std::string text, WORD* pValue, BOOL showMessage);
    BOOL OctStringToUInt32(std::string text, DWORD* pValue, BOOL showMessage);

    // The flag is accepted for symmetry with the number conversions; these never show a message.
    BOOL StringToDate(std::string text, TIME64* pTime, BOOL showMessage);
    BOOL StringToTime(std::string text, TIME64* pTime, BOOL showMessage);
    BOOL DateToString(TIME64 time, std::string* pText);
    BOOL TimeToString(TIME64 time, std::string* pText);

    BOOL UInt8ToDecString(BYTE value, std::string* pText);
    BOOL UInt8ToHexString(BYTE value, std::string* pText);
    BOOL UInt16ToDecString(WORD value, std::string* pText);
    BOOL UInt16ToHexString(WORD value, std::string* pText);
    BOOL UInt32ToDecString(DWORD value, std::string* pText);
    BOOL UInt32ToHexString(DWORD value, std::string* pText);
};
