#pragma once
// A tagged scalar value in place of the system's VARIANT: the empty value and the integer and
// floating-point types that recorded samples and chart scales hold. Archived as the 16-bit type
// code followed by the value's own bytes (none for VT_EMPTY), little-endian.

#include <optional>

#include "platform/Types.h"

class CArchive;

using VARTYPE = WORD;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;

struct VARIANT
{
    VARTYPE vt = VT_EMPTY;
    union
    {
        INT8 cVal;
        BYTE bVal;
        SHORT iVal;
        USHORT uiVal;
        LONG lVal;
        ULONG ulVal;
        FLOAT fltVal;
        double dblVal;
    };

    VARIANT() : dblVal(0) {}

    static VARIANT FromI1(INT8 v) { VARIANT r; r.vt = VT_I1; r.cVal = v; return r; }
    static VARIANT FromUI1(BYTE v) { VARIANT r; r.vt = VT_UI1; r.bVal = v; return r; }
    static VARIANT FromI2(SHORT v) { VARIANT r; r.vt = VT_I2; r.iVal = v; return r; }
    static VARIANT FromUI2(USHORT v) { VARIANT r; r.vt = VT_UI2; r.uiVal = v; return r; }
    static VARIANT FromI4(LONG v) { VARIANT r; r.vt = VT_I4; r.lVal = v; return r; }
    static VARIANT FromUI4(ULONG v) { VARIANT r; r.vt = VT_UI4; r.ulVal = v; return r; }
    static VARIANT FromR4(FLOAT v) { VARIANT r; r.vt = VT_R4; r.fltVal = v; return r; }
    static VARIANT FromR8(double v) { VARIANT r; r.vt = VT_R8; r.dblVal = v; return r; }
};

// Makes the variant empty.
inline void VariantClear(VARIANT& v) { v = VARIANT(); }

// Bytes of a value of the type in the archive; nullopt for a type this library does not hold.
std::optional<size_t> VariantValueSize(VARTYPE vt);

// Stores the type code and the value's bytes.
void WriteVariant(CArchive& ar, const VARIANT& v);
// Loads one variant; an unknown type code or a short archive fails the archive and yields an
// empty variant.
VARIANT ReadVariant(CArchive& ar);
