// Converts arbitrary text to values with both conversion classes. Every value accepted must
// come back from its own text: CDataConversion through its decimal and hexadecimal forms,
// CAsciiDataConversion through the decimal, "0x" hexadecimal and leading-zero octal forms.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/AsciiDataConversion.h"
#include "core/DataConversion.h"

namespace
{
// Traps rather than using assert, so a broken rule still ends the process when NDEBUG is defined,
// and the fuzzer keeps the input as a crash.
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// T is named by the caller because it cannot be deduced; the two member pointers are. Text the
// reader refuses ends the check quietly, since only accepted values owe a round trip.
template <class T, class FromText, class ToText>
void RoundTrip(const std::string& text, FromText fromText, ToText toText)
{
    CDataConversion conversion;
    T value{};
    if (!(conversion.*fromText)(text, &value, FALSE))
        return;
    std::string written;
    Check((conversion.*toText)(value, &written));
    T again{};
    Check((conversion.*fromText)(written, &again, FALSE));
    // Comparing bytes instead of using == lets a float NaN match itself and tells -0 from +0.
    Check(std::memcmp(&again, &value, sizeof value) == 0);
}

void DataConversion(const std::string& text)
{
    using C = CDataConversion;
    RoundTrip<BYTE>(text, &C::DecStringToUInt8, &C::UInt8ToDecString);
    RoundTrip<WORD>(text, &C::DecStringToUInt16, &C::UInt16ToDecString);
    RoundTrip<DWORD>(text, &C::DecStringToUInt32, &C::UInt32ToDecString);
    RoundTrip<UINT64>(text, &C::DecStringToUInt64, &C::UInt64ToDecString);
    RoundTrip<INT8>(text, &C::DecStringToInt8, &C::Int8ToDecString);
    RoundTrip<SHORT>(text, &C::DecStringToInt16, &C::Int16ToDecString);
    RoundTrip<LONG>(text, &C::DecStringToInt32, &C::Int32ToDecString);
    RoundTrip<INT64>(text, &C::DecStringToInt64, &C::Int64ToDecString);
    RoundTrip<BYTE>(text, &C::HexStringToUInt8, &C::UInt8ToHexString);
    RoundTrip<WORD>(text, &C::HexStringToUInt16, &C::UInt16ToHexString);
    RoundTrip<DWORD>(text, &C::HexStringToUInt32, &C::UInt32ToHexString);
    RoundTrip<SHORT>(text, &C::HexStringToInt16, &C::Int16ToHexString);
    RoundTrip<float>(text, &C::HexStringToFloat, &C::FloatToHexString);
    UINT64 wide = 0;
    // Written out by hand because this reader is called with both UINT64 and INT64 targets, so its
    // bare address would not tell RoundTrip which one to deduce.
    if (C().HexStringToUInt64(text, &wide, FALSE))
    {
        std::string written;
        Check(C().UInt64ToHexString(wide, &written));
        UINT64 again = 0;
        Check(C().HexStringToUInt64(written, &again, FALSE) && again == wide);
    }
    // The remaining readers have no writer of their own; they must merely not misbehave.
    INT8 i8 = 0;
    LONG i32 = 0;
    INT64 i64 = 0;
    float f = 0;
    WORD numerator = 0;
    WORD denominator = 0;
    TIME64 time = 0;
    // The results are dropped because refusing arbitrary text is a valid outcome here.
    C().HexStringToInt8(text, &i8, FALSE);
    C().HexStringToInt32(text, &i32, FALSE);
    C().HexStringToUInt64(text, &i64, FALSE);
    C().DecStringToFloat(text, &f, FALSE);
    C().DecStringToFraction(text, &numerator, &denominator, FALSE);
    C().StringToTime(text, &time, FALSE);
}

// The three formats must spell the same number: a BYTE of 200 becomes "200", "0xC8" and "0310",
// and each must read back as 200.
template <class T, class Convert>
void AsciiRoundTrip(const std::string& text, Convert convert, const char* decimal, const char* hex,
                    const char* octal)
{
    CAsciiDataConversion conversion;
    T value{};
    if (!(conversion.*convert)(text, &value, FALSE))
        return;
    // Widened so that one set of "ll" formats fits each T passed through the variadic snprintf.
    const unsigned long long number = value;
    for (const char* format : {decimal, hex, octal})
    {
        // The longest text is the largest DWORD in octal, "037777777777": 12 characters and the
        // terminator.
        char written[32];
        std::snprintf(written, sizeof written, format, number);
        T again{};
        Check((conversion.*convert)(written, &again, FALSE));
        Check(again == value);
    }
}

void AsciiConversion(const std::string& text)
{
    using A = CAsciiDataConversion;
    AsciiRoundTrip<BYTE>(text, &A::StringToUInt8, "%llu", "0x%llX", "0%llo");
    // The lower-case x here, against the upper-case X of its neighbours, puts both cases of the
    // hexadecimal digits through the readers.
    AsciiRoundTrip<WORD>(text, &A::StringToUInt16, "%llu", "0x%llx", "0%llo");
    AsciiRoundTrip<DWORD>(text, &A::StringToUInt32, "%llu", "0x%llX", "0%llo");
    // Each base on its own, read back through the reader that detects the base.
    CAsciiDataConversion conversion;
    DWORD value = 0;
    if (conversion.DecStringToUInt32(text, &value, FALSE))
    {
        char written[16];
        // "%lu" writes no leading zero, so ten goes out as "10"; "010" would be read back as octal
        // 8.
        std::snprintf(written, sizeof written, "%lu", static_cast<unsigned long>(value));
        DWORD again = 0;
        Check(conversion.StringToUInt32(written, &again, FALSE) && again == value);
    }
    BYTE b = 0;
    WORD w = 0;
    conversion.DetectNumberFormat(text);
    conversion.HexStringToUInt8(text, &b, FALSE);
    conversion.OctStringToUInt16(text, &w, FALSE);
    conversion.HexStringToUInt32(text, &value, FALSE);
    conversion.OctStringToUInt32(text, &value, FALSE);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built from pointer and length, so zero bytes inside the input reach the converters instead
    // of ending the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    DataConversion(text);
    AsciiConversion(text);
    return 0;
}
