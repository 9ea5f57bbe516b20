#pragma once
// Conversions between the text that users type, files and descriptions hold, and the numbers
// that commands carry. Conversions from text take the text by value and write the value only on
// success; with the show-message flag set, a refused text is explained in a message box.
// Numbers are read and written in the C locale whatever locale the host has set.

#include <string>

#include "platform/LocalTime.h"
#include "platform/Types.h"

class CDataConversion
{
public:
    CDataConversion() = default;
    virtual ~CDataConversion() = default;

    BOOL HexCharToValue(char character, BYTE* pValue);

    // Hexadecimal text: optional "0x", leading zeros skipped, at most 2/4/8/16 further digits;
    // a "0x" with no digit after it is refused as no hexadecimal number.
    // The signed forms read the two's-complement pattern; the float form its IEEE 754 pattern.
    BOOL HexStringToUInt8(std::string text, BYTE* pValue, BOOL showMessage);
    BOOL HexStringToUInt16(std::string text, WORD* pValue, BOOL showMessage);
    BOOL HexStringToUInt32(std::string text, DWORD* pValue, BOOL showMessage);
    BOOL HexStringToUInt64(std::string text, UINT64* pValue, BOOL showMessage);
    BOOL HexStringToUInt64(std::string text, INT64* pValue, BOOL showMessage);
    BOOL HexStringToInt8(std::string text, INT8* pValue, BOOL showMessage);
    BOOL HexStringToInt16(std::string text, SHORT* pValue, BOOL showMessage);
    BOOL HexStringToInt32(std::string text, LONG* pValue, BOOL showMessage);
    BOOL HexStringToFloat(std::string text, float* pValue, BOOL showMessage);

    // Decimal text: leading zeros skipped, at most 3/5/10/20 (signed: 3/5/10/19) further digits;
    // the signed forms accept one leading minus sign.
    BOOL DecStringToUInt8(std::string text, BYTE* pValue, BOOL showMessage);
    BOOL DecStringToUInt16(std::string text, WORD* pValue, BOOL showMessage);
    BOOL DecStringToUInt32(std::string text, DWORD* pValue, BOOL showMessage);
    BOOL DecStringToUInt64(std::string text, UINT64* pValue, BOOL showMessage);
    BOOL DecStringToInt8(std::string text, INT8* pValue, BOOL showMessage);
    BOOL DecStringToInt16(std::string text, SHORT* pValue, BOOL showMessage);
    BOOL DecStringToInt32(std::string text, LONG* pValue, BOOL showMessage);
    BOOL DecStringToInt64(std::string text, INT64* pValue, BOOL showMessage);
    BOOL DecStringToFloat(std::string text, float* pValue, BOOL showMessage);

    // A non-negative decimal number as numerator / power of ten, both reduced to 16 bits
    // ("1.50" gives 15 / 10). Either output may be null.
    BOOL DecStringToFraction(std::string text, WORD* pNumerator, WORD* pDenominator, BOOL showMessage);

    // "DD.MM.YYYY HH.MM" as local time.
    BOOL StringToTime(std::string text, TIME64* pTime, BOOL showMessage);

    BOOL Int8ToDecString(INT8 value, std::string* pText);
    BOOL UInt8ToDecString(BYTE value, std::string* pText);
    BOOL Int16ToDecString(SHORT value, std::string* pText);
    BOOL UInt16ToDecString(WORD value, std::string* pText);
    BOOL Int32ToDecString(LONG value, std::string* pText);
    BOOL UInt32ToDecString(DWORD value, std::string* pText);
    BOOL Int64ToDecString(INT64 value, std::string* pText);
    BOOL UInt64ToDecString(UINT64 value, std::string* pText);
    BOOL FloatToString(float value, std::string* pText);
    BOOL UInt8ToHexString(BYTE value, std::string* pText);
    BOOL Int16ToHexString(SHORT value, std::string* pText);
    BOOL UInt16ToHexString(WORD value, std::string* pText);
    BOOL UInt32ToHexString(DWORD value, std::string* pText);
    BOOL UInt64ToHexString(UINT64 value, std::string* pText);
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

    BOOL StringToUInt8(std::string text, BYTE* pValue, BOOL showMessage);
    BOOL StringToInt8(std::string text, INT8* pValue, BOOL showMessage);
    BOOL StringToUInt16(std::string text, WORD* pValue, BOOL showMessage);
    BOOL StringToInt16(std::string text, SHORT* pValue, BOOL showMessage);
    BOOL StringToUInt32(std::string text, DWORD* pValue, BOOL showMessage);
    BOOL StringToInt32(std::string text, LONG* pValue, BOOL showMessage);
    BOOL StringToUInt64(std::string text, UINT64* pValue, BOOL showMessage);
    BOOL StringToInt64(std::string text, INT64* pValue, BOOL showMessage);
    BOOL StringToFloat(std::string text, float* pValue, BOOL showMessage);

    BOOL HexCharToValue(char character, BYTE* pValue);

    BOOL HexStringToUInt8(std::string text, BYTE* pValue, BOOL showMessage);
    BOOL HexStringToUInt16(std::string text, WORD* pValue, BOOL showMessage);
    BOOL HexStringToUInt32(std::string text, DWORD* pValue, BOOL showMessage);
    BOOL HexStringToUInt64(std::string text, UINT64* pValue, BOOL showMessage);
    BOOL HexStringToUInt64(std::string text, INT64* pValue, BOOL showMessage);
    BOOL HexStringToInt8(std::string text, INT8* pValue, BOOL showMessage);
    BOOL HexStringToInt16(std::string text, SHORT* pValue, BOOL showMessage);
    BOOL HexStringToInt32(std::string text, LONG* pValue, BOOL showMessage);
    BOOL HexStringToFloat(std::string text, float* pValue, BOOL showMessage);

    BOOL DecStringToUInt8(std::string text, BYTE* pValue, BOOL showMessage);
    BOOL DecStringToUInt16(std::string text, WORD* pValue, BOOL showMessage);
    BOOL DecStringToUInt32(std::string text, DWORD* pValue, BOOL showMessage);
    BOOL DecStringToUInt64(std::string text, UINT64* pValue, BOOL showMessage);
    BOOL DecStringToInt8(std::string text, INT8* pValue, BOOL showMessage);
    BOOL DecStringToInt16(std::string text, SHORT* pValue, BOOL showMessage);
    BOOL DecStringToInt32(std::string text, LONG* pValue, BOOL showMessage);
    BOOL DecStringToInt64(std::string text, INT64* pValue, BOOL showMessage);
    BOOL DecStringToFloat(std::string text, float* pValue, BOOL showMessage);

    BOOL StringToTime(std::string text, TIME64* pTime, BOOL showMessage);

    BOOL Int8ToDecString(INT8 value, std::string* pText);
    BOOL UInt8ToDecString(BYTE value, std::string* pText);
    BOOL Int16ToDecString(SHORT value, std::string* pText);
    BOOL UInt16ToDecString(WORD value, std::string* pText);
    BOOL Int32ToDecString(LONG value, std::string* pText);
    BOOL UInt32ToDecString(DWORD value, std::string* pText);
    BOOL Int64ToDecString(INT64 value, std::string* pText);
    BOOL UInt64ToDecString(UINT64 value, std::string* pText);
    BOOL FloatToString(float value, std::string* pText);
    BOOL UInt8ToHexString(BYTE value, std::string* pText);
    BOOL Int16ToHexString(SHORT value, std::string* pText);
    BOOL UInt16ToHexString(WORD value, std::string* pText);
    BOOL UInt32ToHexString(DWORD value, std::string* pText);
    BOOL UInt64ToHexString(UINT64 value, std::string* pText);
};
