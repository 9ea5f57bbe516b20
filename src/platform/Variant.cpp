/*
 * Stores a VARIANT in an archive as its type tag followed by the one member that tag selects, and
 * reads it back in the same order. The tag alone tells the reader what follows, so a type added to
 * one switch needs its case in the others.
 */
#include "platform/Variant.h"

#include "platform/Archive.h"

std::optional<size_t> VariantValueSize(VARTYPE vt)
{
    switch (vt)
    {
    case VT_EMPTY: return 0;
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4: return 4;
    case VT_R8: return 8;
    default: return std::nullopt;
    }
}

void WriteVariant(CArchive& ar, const VARIANT& v)
{
    ar << v.vt;
    switch (v.vt)
    {
    case VT_I1: ar << v.cVal; break;
    case VT_UI1: ar << v.bVal; break;
    case VT_I2: ar << v.iVal; break;
    case VT_UI2: ar << v.uiVal; break;
    case VT_I4: ar << v.lVal; break;
    case VT_UI4: ar << v.ulVal; break;
    case VT_R4: ar << v.fltVal; break;
    case VT_R8: ar << v.dblVal; break;
    default: break;
    }
}

VARIANT ReadVariant(CArchive& ar)
{
    VARIANT v;
    ar >> v.vt;
    switch (v.vt)
    {
    case VT_EMPTY: break;
    case VT_I1: ar >> v.cVal; break;
    case VT_UI1: ar >> v.bVal; break;
    case VT_I2: ar >> v.iVal; break;
    case VT_UI2: ar >> v.uiVal; break;
    case VT_I4: ar >> v.lVal; break;
    case VT_UI4: ar >> v.ulVal; break;
    case VT_R4: ar >> v.fltVal; break;
    case VT_R8: ar >> v.dblVal; break;
    // The length of an unknown value cannot be told, so reading on would lose the position.
    default: ar.Fail(); break;
    }
    if (ar.Failed())
        return VARIANT();
    return v;
}
