#pragma once
// An optional part of a stored record: a 32-bit presence flag (0 or 1), then the part when there
// is one.

#include <memory>

#include "platform/Archive.h"
#include "platform/Types.h"

template <class Part>
void StoreOptionalPart(CArchive& ar, const std::unique_ptr<Part>& pPart)
{
    ar << static_cast<DWORD>(pPart ? 1 : 0);
    if (pPart)
        pPart->Serialize(ar);
}

// Loads a present part into the one held, or into a new one; a failed archive loads none.
template <class Part>
void LoadOptionalPart(CArchive& ar, std::unique_ptr<Part>& pPart)
{
    DWORD present = 0;
    ar >> present;
    if (present == 0 || ar.Failed())
        return;
    if (!pPart)
        pPart = std::make_unique<Part>();
    pPart->Serialize(ar);
}
