/*
 * Collects certain object entries as they are claimed and later writes them to the device in a
 * fixed order instead of the order they arrived in. Init empties the slots, ClaimObject puts each
 * matching entry into the slot of its index and subindex, and Process then walks a sequence and
 * writes what the slots hold. The slots keep plain pointers, so the claimed entries must outlive
 * Process. One sequence depends on the hardware version and on the claimed value of 0x2210:02, the
 * other is a plain list.
 */
#include "exchange/SensorConfigurationExceptions.h"

#include <algorithm>

#include "exchange/ExportImportCommunicationWrapper.h"
#include "parameters/ObjectEntry.h"

namespace
{
// The first hardware version that takes the second write order: 0x201F still gets the first one,
// 0x2020 the second.
constexpr WORD k_HardwareSequenceB = 0x2020;
constexpr WORD k_SensorTypeWithoutResolution = 3; // 0x2210:01 is not written

using SObject = CHeldObjectsParameterException::SObject;

// Both the claim list and the write order, so moving a row changes the order on the device:
// 0x2220:00 goes first, 0x609A:00 last.
const std::vector<SObject> k_Zuna2Order = {
    {0x2220, 0}, {0x6410, 3}, {0x6402, 0}, {0x2210, 2}, {0x2230, 1}, {0x2230, 2}, {0x6089, 0}, {0x608A, 0},
    {0x608B, 0}, {0x608C, 0}, {0x608D, 0}, {0x608E, 0}, {0x6410, 4}, {0x2230, 3}, {0x607F, 0}, {0x60C5, 0},
    {0x6081, 0}, {0x6083, 0}, {0x6084, 0}, {0x6099, 1}, {0x6099, 2}, {0x609A, 0},
};
} // namespace

// The slot count is read from m_objects, not from the moved-from parameter, so m_objects must be
// declared before m_held in the class.
CHeldObjectsParameterException::CHeldObjectsParameterException(std::vector<SObject> objects)
    : m_objects(std::move(objects)), m_held(m_objects.size(), nullptr)
{
}

BOOL CHeldObjectsParameterException::Init()
{
    // Pointers from an earlier round must not reach the next Process.
    std::fill(m_held.begin(), m_held.end(), nullptr);
    return ResetCount();
}

BOOL CHeldObjectsParameterException::ClaimObject(CObjectEntry* pEntry)
{
    if (!pEntry)
        return FALSE;
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].index == pEntry->GetIndex() && m_objects[i].subIndex == pEntry->GetSubIndex())
        {
            m_held[i] = pEntry;
            return IncrementCount();
        }
    return FALSE;
}

// Null means either that the object is not in the list or that no entry was claimed for it.
CObjectEntry* CHeldObjectsParameterException::GetHeld(WORD index, BYTE subIndex) const
{
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].index == index && m_objects[i].subIndex == subIndex)
            return m_held[i];
    return nullptr;
}

// An object that was not claimed is skipped here, leaving position and result as they are.
void CHeldObjectsParameterException::WriteStep(WORD index, BYTE subIndex, CParameterProcessBase* pProcess,
                                               LONG* pPosition, const std::atomic<LONG>* pRunFlag, BOOL* pResult)
{
    if (CObjectEntry* pEntry = GetHeld(index, subIndex))
        WriteCounted(pEntry, pProcess, pPosition, pRunFlag, pResult);
}

CBlockCommutationParameterException::CBlockCommutationParameterException()
    : CHeldObjectsParameterException(
          {{0x2210, 1}, {0x2210, 2}, {0x6402, 0}, {0x6410, 3}, {0x6410, 4}, {0x607F, 0}, {0x6081, 0}})
{
}

// Without a wrapper or a readable hardware version nothing is written and the result is FALSE.
BOOL CBlockCommutationParameterException::Process(CParameterProcessBase* pProcess, LONG* pPosition,
                                                  const std::atomic<LONG>* pRunFlag)
{
    return ProcessClaim(pProcess, pPosition, [&](LONG* pNext) {
        BOOL result = FALSE;
        WORD hardwareVersion = 0;
        if (m_pWrapper && m_pWrapper->GetHardwareVersion(&hardwareVersion, nullptr))
        {
            result = TRUE;
            CObjectEntry* pSensorType = GetHeld(0x2210, 2);
            WORD sensorType = 0;
            // With no claimed entry, or one that is not two bytes wide, the type stays 0 and
            // 0x2210:01 is still written if claimed. The value is read before the second order
            // overwrites it below.
            if (pSensorType && pSensorType->GetValueSize() == sizeof sensorType)
                pSensorType->GetValue(&sensorType, sizeof sensorType);
            const bool writesPulses = sensorType != k_SensorTypeWithoutResolution;
            auto step = [&](WORD index, BYTE subIndex) {
                WriteStep(index, subIndex, pProcess, pNext, pRunFlag, &result);
            };

            if (hardwareVersion < k_HardwareSequenceB)
            {
                step(0x6402, 0);
                step(0x2210, 2);
                step(0x6410, 3);
                if (writesPulses)
                    step(0x2210, 1);
                step(0x607F, 0);
                step(0x6410, 4);
                step(0x6081, 0);
            }
            else
            {
                // The file's own bytes go back in afterwards, whatever their width.
                std::vector<BYTE> fileValue;
                if (pSensorType)
                {
                    fileValue.resize(pSensorType->GetValueSize());
                    // An empty buffer stands for an entry without a readable value and is what the
                    // restore below tests.
                    if (fileValue.empty() ||
                        !pSensorType->GetValue(fileValue.data(), static_cast<DWORD>(fileValue.size())))
                        fileValue.clear();
                    // In this order 0x2210:02 is written twice: first as 1, ahead of the other
                    // objects, then with the file's value. A failure of the first write makes the
                    // result FALSE, but the sequence goes on.
                    const WORD plain = 1;
                    pSensorType->SetValue(&plain, sizeof plain);
                    if (!WriteHeldEntry(pSensorType, pRunFlag))
                        result = FALSE;
                }
                step(0x6410, 3);
                if (writesPulses)
                    step(0x2210, 1);
                step(0x6402, 0);
                // The restore has to precede the next step, which would otherwise write the
                // temporary 1 again.
                if (pSensorType)
                {
                    if (fileValue.empty())
                        pSensorType->FreeValue();
                    else
                        pSensorType->SetValue(fileValue.data(), static_cast<DWORD>(fileValue.size()));
                }
                step(0x2210, 2);
                step(0x607F, 0);
                step(0x6410, 4);
                step(0x6081, 0);
            }
        }
        return result;
    });
}

CZuna2RegAndSensorConfigurationException::CZuna2RegAndSensorConfigurationException()
    : CHeldObjectsParameterException(k_Zuna2Order)
{
}

BOOL CZuna2RegAndSensorConfigurationException::Process(CParameterProcessBase* pProcess, LONG* pPosition,
                                                       const std::atomic<LONG>* pRunFlag)
{
    if (!pPosition || !m_pWrapper)
        return FALSE;
    BOOL result = TRUE;
    // Unclaimed rows are passed over, so with nothing claimed the result stays TRUE.
    for (const SObject& object : k_Zuna2Order)
        WriteStep(object.index, object.subIndex, pProcess, pPosition, pRunFlag, &result);
    return result;
}
