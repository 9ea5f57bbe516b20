/*
 * Writes the input/output objects of an import to the device, the configuration objects first and
 * the plain ones after them. ClaimObject sorts each entry by its index into a group per
 * configuration object or into the plain list, and only borrows the entry, so it must live until
 * Process has run. Each group keeps copies of the device's values and updates them along with its
 * writes, because later collision tests look at these copies and not at the device. ProcessClaim
 * ends by calling Init, which drops the claims, so every run needs fresh ones.
 */
#include "exchange/InputOutputParameterException.h"

#include <algorithm>

#include "exchange/ExportImportCommunicationWrapper.h"
#include "parameters/ObjectEntry.h"

namespace
{
// The search for a free value covers 0 to 15, so sixteen values are available to one object.
constexpr WORD k_LargestFreeValue = 15;

// The size is compared first, so a value that is not two bytes wide never counts as holding the
// word.
bool HoldsWord(const CObjectEntry& entry, WORD value)
{
    WORD held = 0;
    return entry.GetValueSize() == sizeof held && entry.GetValue(&held, sizeof held) && held == value;
}
} // namespace

CInputOutputParameterException::CInputOutputConfigurationException::CInputOutputConfigurationException(
    WORD configurationIndex, CExportImportCommunicationWrapperBase* pWrapper, CInputOutputParameterException* pOwner)
    : m_configurationIndex(configurationIndex), m_pWrapper(pWrapper), m_pOwner(pOwner)
{
}

CInputOutputParameterException::CInputOutputConfigurationException::~CInputOutputConfigurationException() = default;

BOOL CInputOutputParameterException::CInputOutputConfigurationException::ReadDeviceCopies()
{
    m_deviceCopies.clear();
    for (CObjectEntry* pEntry : m_fileEntries)
    {
        // The copy takes over the entry's identity but drops the file's value, so that HasValue
        // afterwards tells only whether the device supplied one. Write has already checked
        // m_pWrapper.
        auto pCopy = std::make_unique<CObjectEntry>();
        pCopy->CopyFrom(pEntry);
        pCopy->FreeValue();
        // A sub-index the device does not give takes no part in the collision test.
        if (m_pWrapper->ReadObject(pCopy.get(), nullptr) && pCopy->HasValue())
            m_deviceCopies.push_back(std::move(pCopy));
    }
    return TRUE;
}

CObjectEntry* CInputOutputParameterException::CInputOutputConfigurationException::FindCopy(
    const CObjectEntry& entry) const
{
    for (const auto& pCopy : m_deviceCopies)
        if (pCopy->GetIndex() == entry.GetIndex() && pCopy->GetSubIndex() == entry.GetSubIndex())
            return pCopy.get();
    return nullptr;
}

// Example: the device holds 5 in sub-index 1 and 7 in sub-index 2, and the file swaps them. Before
// 7 goes to sub-index 1, sub-index 2 is moved to 0, the lowest value not held. When 5 is then due
// for sub-index 2, nothing holds it any more and no move is needed.
BOOL CInputOutputParameterException::CInputOutputConfigurationException::ResolveCollisions(const CObjectEntry& entry)
{
    for (const auto& pCopy : m_deviceCopies)
    {
        const bool sameObject = pCopy->GetIndex() == entry.GetIndex() && pCopy->GetSubIndex() == entry.GetSubIndex();
        // The entry's own sub-index may already hold the value, which is no collision.
        if (sameObject || !pCopy->HasSameValue(entry))
            continue;
        WORD free = 0;
        auto held = [&](WORD value) {
            return std::any_of(m_deviceCopies.begin(), m_deviceCopies.end(),
                               [&](const auto& pOther) { return HoldsWord(*pOther, value); });
        };
        while (free <= k_LargestFreeValue && held(free))
            ++free;
        // All sixteen values are held, so the entry cannot be written without a double and the
        // caller skips it.
        if (free > k_LargestFreeValue)
            return FALSE;
        // The copy changes before the next one is tested, so two sub-indices colliding with the
        // same entry get different free values, such as 0 and 1.
        pCopy->SetValue(&free, sizeof free);
        DWORD errorCode = 0;
        if (!m_pWrapper->WriteObject(pCopy.get(), &errorCode))
        {
            m_pOwner->ReportObjectError(1, pCopy.get(), errorCode);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CInputOutputParameterException::CInputOutputConfigurationException::Write(CParameterProcessBase* pProcess,
                                                                               LONG* pPosition)
{
    if (!m_pWrapper || !m_pOwner || !pPosition)
        return FALSE;
    ReadDeviceCopies();
    BOOL result = TRUE;
    // Once started an object is written to its end: a half-moved configuration would leave
    // functions doubled or lost.
    for (CObjectEntry* pEntry : m_fileEntries)
    {
        if (!ResolveCollisions(*pEntry))
        {
            result = FALSE;
            continue;
        }
        DWORD errorCode = 0;
        if (m_pWrapper->WriteObject(pEntry, &errorCode))
        {
            // The copy must follow the device, or the next entry would be tested against a value
            // that has just been replaced. There is no copy when the device gave no value for this
            // sub-index.
            if (CObjectEntry* pCopy = FindCopy(*pEntry))
            {
                WORD value = 0;
                if (pEntry->GetValueSize() == sizeof value && pEntry->GetValue(&value, sizeof value))
                    pCopy->SetValue(&value, sizeof value);
            }
        }
        else
        {
            m_pOwner->ReportObjectError(1, pEntry, errorCode);
            result = FALSE;
        }
        m_pOwner->ReportProgress(pProcess, ++*pPosition);
    }
    m_deviceCopies.clear();
    // Reached after failed writes too, since the loop above never leaves early.
    m_pWrapper->GotoSafeState(nullptr);
    return result;
}

CInputOutputParameterException::~CInputOutputParameterException() = default;

BOOL CInputOutputParameterException::Init()
{
    m_configurations.clear();
    m_plainEntries.clear();
    return ResetCount();
}

BOOL CInputOutputParameterException::ClaimFrom(CObjectEntry* pEntry, const std::vector<WORD>& configurationObjects,
                                               const std::vector<WORD>& plainObjects)
{
    if (!pEntry)
        return FALSE;
    const WORD index = pEntry->GetIndex();
    if (std::find(plainObjects.begin(), plainObjects.end(), index) != plainObjects.end())
    {
        m_plainEntries.push_back(pEntry);
        return IncrementCount();
    }
    // Sub-index 0 of a configuration object is refused here and stays with the caller, while a
    // plain object is taken above with sub-index 0 included.
    if (pEntry->GetSubIndex() == 0 ||
        std::find(configurationObjects.begin(), configurationObjects.end(), index) == configurationObjects.end())
        return FALSE;
    // The group keeps the wrapper as it is at its first claim, so the wrapper has to be set before
    // objects are claimed.
    GroupOf(m_configurations, index, &CInputOutputConfigurationException::GetConfigurationIndex, [&] {
        return std::make_unique<CInputOutputConfigurationException>(index, m_pWrapper, this);
    })->AddEntry(pEntry);
    return IncrementCount();
}

BOOL CInputOutputParameterException::Process(CParameterProcessBase* pProcess, LONG* pPosition,
                                             const std::atomic<LONG>* pRunFlag)
{
    return ProcessClaim(pProcess, pPosition, [&](LONG* pNext) {
        BOOL result = WriteGroups(m_configurations, pRunFlag, [&](CInputOutputConfigurationException& configuration) {
            return configuration.Write(pProcess, pNext);
        });
        if (IsRunning(pRunFlag))
        {
            if (!m_pWrapper)
                result = FALSE;
            // The first failure ends the writing of plain entries, but the loop goes on so that
            // progress still counts each of them. Without a wrapper none is written.
            bool failed = !m_pWrapper;
            for (CObjectEntry* pEntry : m_plainEntries)
            {
                if (!failed && IsRunning(pRunFlag) && !WriteHeldEntry(pEntry, pRunFlag))
                {
                    failed = true;
                    result = FALSE;
                }
                ReportProgress(pProcess, ++*pNext);
            }
        }
        return result;
    });
}

BOOL CZuna2InputOutputParameterException::ClaimObject(CObjectEntry* pEntry)
{
    // Takes 0x207B and 0x207D in addition to the objects that CZunaInputOutputParameterException
    // claims.
    return ClaimFrom(pEntry, {0x2070, 0x2079, 0x207B}, {0x2071, 0x2078, 0x207D});
}

BOOL CZunaInputOutputParameterException::ClaimObject(CObjectEntry* pEntry)
{
    return ClaimFrom(pEntry, {0x2070, 0x2079}, {0x2071, 0x2078});
}
