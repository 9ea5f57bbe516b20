/*
 * Claims the objects of a fixed list from an import without writing them. ClaimObject counts each
 * match, and Process later hands ProcessClaim a step that does nothing but report success.
 */
#include "exchange/SkippedParameterException.h"

#include "parameters/ObjectEntry.h"

namespace
{
struct SSkipped
{
    WORD index;
    BYTE subIndex;
};
constexpr SSkipped k_Skipped[] = {
    {0x1003, 0}, {0x1010, 1}, {0x1011, 1}, {0x1011, 5}, {0x2026, 1}, {0x2026, 2}, {0x2030, 0},
    {0x2FFF, 1}, {0x6089, 0}, {0x608A, 0}, {0x608C, 0}, {0x608D, 0}, {0x608E, 0},
};
} // namespace

BOOL CSkippedParameterException::Init() { return ResetCount(); }

BOOL CSkippedParameterException::ClaimObject(CObjectEntry* pEntry)
{
    if (!pEntry)
        return FALSE;
    // Index and subindex must both match: 0x1011/1 is claimed, while 0x1011/2 falls through to
    // FALSE.
    for (const SSkipped& skipped : k_Skipped)
        if (skipped.index == pEntry->GetIndex() && skipped.subIndex == pEntry->GetSubIndex())
            return IncrementCount();
    return FALSE;
}

BOOL CSkippedParameterException::Process(CParameterProcessBase* pProcess, LONG* pPosition,
                                         const std::atomic<LONG>*)
{
    return ProcessClaim(pProcess, pPosition, [](LONG*) { return TRUE; });
}
