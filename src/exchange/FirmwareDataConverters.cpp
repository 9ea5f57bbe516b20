/*
 * Rewrites 16-bit settings in a dictionary so that they keep their meaning across a firmware step.
 * Each converter names its objects in its constructor; Convert looks them up with FindObjects,
 * sends them group by group through ConvertGroup and lets go of them with ClearObjects. The shared
 * map holds pointers borrowed from the dictionary, so Found and GetScalingNumber have something to
 * work on only between those two calls. A failed store makes Convert answer FALSE, but the
 * remaining groups still run and changes already made stay.
 */
#include "exchange/FirmwareDataConverters.h"

#include <cmath>
#include <vector>

#include "exchange/ExportImportCommunicationWrapper.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ObjectEntry.h"

namespace
{
// The largest signed 16-bit number; a result above it is cut off, so converting back does not
// restore the old value.
constexpr double k_Limit = 32767.0;
} // namespace

CFirmwareDataConverter::CFirmwareDataConverter(WORD softwareVersionA, WORD softwareVersionB,
                                               std::initializer_list<Key> objects)
    : CParameterDataConverter(softwareVersionA, softwareVersionB, k_BothWays)
{
    // The set of keys is fixed here. Later steps change only the pointers, and null means that the
    // object was not found.
    for (const Key& key : objects)
        m_objects[key] = nullptr;
}

BOOL CFirmwareDataConverter::FindObjects(CObjectDictionary* pDictionary)
{
    // Pointers from an earlier dictionary must go first, or an object absent from this one would
    // still seem to be found.
    ClearObjects();
    if (!pDictionary)
        return FALSE;
    BOOL any = FALSE;
    auto iterator = pDictionary->CreateEntryIterator();
    if (!iterator)
        return FALSE;
    for (iterator->MoveFirst(); !iterator->IsEnd(); iterator->MoveNext())
    {
        CObjectEntry* pEntry = iterator->GetCurrent();
        if (!pEntry)
            continue;
        auto found = m_objects.find({pEntry->GetIndex(), pEntry->GetSubIndex()});
        if (found == m_objects.end())
            continue;
        found->second = pEntry;
        // One hit is enough here; whether a group is complete is decided in ConvertGroup.
        any = TRUE;
    }
    return any;
}

void CFirmwareDataConverter::ClearObjects()
{
    for (auto& object : m_objects)
        object.second = nullptr;
}

CObjectEntry* CFirmwareDataConverter::Found(WORD index, BYTE subIndex) const
{
    // Null stands both for a key the converter never named and for an object the dictionary lacks.
    auto found = m_objects.find({index, subIndex});
    return found == m_objects.end() ? nullptr : found->second;
}

bool CFirmwareDataConverter::ReadWord(const CObjectEntry* pEntry, WORD* pValue)
{
    // The low byte comes first: the bytes 0x34, 0x12 give 0x1234.
    BYTE bytes[2] = {};
    if (!pEntry || pEntry->GetValueSize() != sizeof bytes || !pEntry->GetValue(bytes, sizeof bytes))
        return false;
    *pValue = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
    return true;
}

BOOL CFirmwareDataConverter::StoreValue(CObjectEntry* pEntry, double value, BOOL upward)
{
    // The copy must be taken before SetValue, since the report needs the old and the new entry
    // side by side.
    CObjectEntry before;
    before.CopyFrom(pEntry);
    // Half up; values were read unsigned, so nothing falls below 0.
    const double rounded = std::min(std::floor(value + 0.5), k_Limit);
    const WORD stored = static_cast<WORD>(std::max(rounded, 0.0));
    const BYTE bytes[2] = {static_cast<BYTE>(stored & 0xFF), static_cast<BYTE>(stored >> 8)};
    if (!pEntry->SetValue(bytes, sizeof bytes))
        return FALSE;
    ReportObjectConversion(upward, before, *pEntry);
    return TRUE;
}

template <typename F>
BOOL CFirmwareDataConverter::ConvertGroup(std::initializer_list<Key> group, BOOL upward, F&& f)
{
    // All values are read before the first one is stored, so a missing or odd-sized member leaves
    // the whole group unchanged. That case answers TRUE and does not fail the conversion.
    std::vector<std::pair<CObjectEntry*, WORD>> values;
    for (const Key& key : group)
    {
        WORD value = 0;
        CObjectEntry* pEntry = Found(key.first, key.second);
        if (!ReadWord(pEntry, &value))
            return TRUE;
        values.emplace_back(pEntry, value);
    }
    BOOL result = TRUE;
    for (size_t i = 0; i < values.size(); ++i)
        if (!StoreValue(values[i].first, f(i, static_cast<double>(values[i].second)), upward))
            result = FALSE;
    return result;
}

// ---- 0x2033 / 0x2100 -------------------------------------------------------------------------

CParameterDataConverter_2033hTo2100h::CParameterDataConverter_2033hTo2100h()
    : CFirmwareDataConverter(0x2033, 0x2100,
                             {{0x2001, 0}, {0x60F6, 1}, {0x60F6, 2}, {0x60F9, 1}, {0x60F9, 2}, {0x60FB, 1},
                              {0x60FB, 2}, {0x60FB, 3}, {0x60FB, 4}, {0x60FB, 5}})
{
}

BOOL CParameterDataConverter_2033hTo2100h::Convert(CObjectDictionary* pDictionary, LONG direction)
{
    if (direction != k_ConvertUpward && direction != k_ConvertDownward)
        return FALSE;
    if (!FindObjects(pDictionary))
        return FALSE;
    const BOOL up = direction == k_ConvertUpward;
    BOOL result = TRUE;
    // Two settings moved up by one number.
    if (!ConvertGroup({{0x2001, 0}}, up, [&](size_t, double v) {
            // Exact comparison works because the value came from a 16-bit integer. Upward, 7 stays
            // 7 while 6 also becomes 7, so going down again turns both into 6.
            if (up)
                return v == 5 ? 6.0 : v == 6 ? 7.0 : v;
            return v == 6 ? 5.0 : v == 7 ? 6.0 : v;
        }))
        result = FALSE;
    // Upward 400 becomes 110, and downward 110 becomes 400. Small values are lost to rounding: 1
    // gives 0.275, stored as 0.
    if (!ConvertGroup({{0x60F6, 1}, {0x60F6, 2}}, up, [&](size_t, double v) { return up ? v * 0.275 : v / 0.275; }))
        result = FALSE;
    // One factor for each sub-index, in the order of the group below. Upward 100 becomes 200, 3200
    // or 200; in sub-index 2 the limit cuts off anything above 1023.
    static constexpr double k_GainsUp[] = {2, 32, 2};
    if (!ConvertGroup({{0x60FB, 1}, {0x60FB, 2}, {0x60FB, 3}}, up,
                      [&](size_t i, double v) { return up ? v * k_GainsUp[i] : v / k_GainsUp[i]; }))
        result = FALSE;
    // 0.015625 is 1/64: upward 640 becomes 10, 32 rounds up to 1 and 31 falls to 0.
    if (!ConvertGroup({{0x60FB, 4}, {0x60FB, 5}}, up, [&](size_t, double v) { return up ? v * 0.015625 : v * 64; }))
        result = FALSE;
    // Sub-index 1 keeps its factor of 1 but belongs to the group, so sub-index 2 is converted only
    // when both are there. Upward 250 in sub-index 2 becomes 1000.
    if (!ConvertGroup({{0x60F9, 1}, {0x60F9, 2}}, up,
                      [&](size_t i, double v) { return i == 0 ? v : up ? v * 4 : v * 0.25; }))
        result = FALSE;
    ClearObjects();
    return result;
}

// ---- 0x2101 / 0x2110 -------------------------------------------------------------------------

CParameterDataConverter_2101hTo2110h::CParameterDataConverter_2101hTo2110h()
    : CFirmwareDataConverter(0x2101, 0x2110,
                             {{0x2210, 1}, {0x2210, 2}, {0x6410, 3}, {0x60F9, 1}, {0x60F9, 2}, {0x60FB, 1},
                              {0x60FB, 2}, {0x60FB, 3}})
{
}

BOOL CParameterDataConverter_2101hTo2110h::GetScalingNumber(double* pScaling)
{
    CObjectEntry* pResolution = Found(0x2210, 1);
    CObjectEntry* pType = Found(0x2210, 2);
    CObjectEntry* pCount = Found(0x6410, 3);
    WORD type = 0;
    BYTE count = 0;
    // All three entries are required, even though the sensor type decides whether the resolution
    // or the count is used.
    if (!pResolution || !pType || !ReadWord(pType, &type) || !pCount || pCount->GetValueSize() != 1 ||
        !pCount->GetValue(&count, 1))
        return FALSE;
    DWORD resolution = 0;
    if (pResolution->GetDataType() == CObjectEntry::DT_UNSIGNED16)
    {
        WORD narrow = 0;
        if (ReadWord(pResolution, &narrow))
            resolution = narrow;
    }
    else if (pResolution->GetValueSize() == sizeof resolution)
    {
        BYTE bytes[4] = {};
        pResolution->GetValue(bytes, sizeof bytes);
        // The top byte is widened before the shift, because shifting it as an int could run into
        // the sign bit.
        resolution = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (DWORD(bytes[3]) << 24);
    }
    DWORD sensorType = type;
    // A type the file cannot name is the device's.
    if (sensorType > 3)
    {
        if (!m_pWrapper || !m_pWrapper->GetObjectValue(0x2210, 2, &sensorType, nullptr) || sensorType > 0xFFFF)
            return FALSE;
    }
    // Types 0 to 2 scale with the resolution, so 1000 gives 4000; type 3 scales with the count, so
    // 4 gives 24.
    if (sensorType <= 2)
    {
        DWORD deviceResolution = 0;
        if (resolution > 0xFFFF &&
            (!m_pWrapper || !m_pWrapper->GetObjectValue(0x2210, 1, &deviceResolution, nullptr)))
            return FALSE;
        *pScaling = 4.0 * resolution;
        return TRUE;
    }
    if (sensorType == 3)
    {
        *pScaling = 6.0 * count;
        return TRUE;
    }
    return FALSE;
}

BOOL CParameterDataConverter_2101hTo2110h::Convert(CObjectDictionary* pDictionary, LONG direction)
{
    if (direction != k_ConvertUpward && direction != k_ConvertDownward)
        return FALSE;
    if (!FindObjects(pDictionary))
        return FALSE;
    double scaling = 0;
    // The scaling number is needed by both groups, so it is settled before anything is changed;
    // without it the dictionary stays as it was.
    if (!GetScalingNumber(&scaling))
    {
        ClearObjects();
        return FALSE;
    }
    const BOOL up = direction == k_ConvertUpward;
    // The upper bounds are inclusive: 4000 still gives 2, while 4001 gives 4.
    const double u = scaling <= 800 ? 1 : scaling <= 4000 ? 2 : scaling <= 20000 ? 4 : 16;
    // Stands in for a scaling number of 0, which would otherwise be a divisor in the tables below.
    const double v = scaling == 0 ? 1 : scaling;

    // Both scalings: the new firmware's unit (old unit x factor) over the sensor's own.
    struct SScale
    {
        double base;
        double factor;
    };
    // Rows follow the order of the group's sub-indices. With a scaling number of 4000, u is 2 and
    // the first base is about 50.265; 100.53 over that is about 2, so upward 150 becomes 300.
    const SScale gains[] = {{u * 100530.96491488001 / v, 100.53},
                            {u * 12867.96350910464 / v, 12.868},
                            {u * 12566370.614360001 / v, 12566.37}};
    const SScale limits[] = {{100530964.91488001 / v, 50265.48}, {402123.85965952004 / v, 201.062}};
    // Builds the function for ConvertGroup from one table; i picks the row, and the downward
    // formula is the inverse of the upward one. The tables are captured by pointer and must
    // outlive the call.
    auto scale = [&](const SScale* table) {
        return [table, up](size_t i, double old) {
            return up ? old * table[i].factor / table[i].base : table[i].base * old / table[i].factor;
        };
    };
    BOOL result = TRUE;
    if (!ConvertGroup({{0x60FB, 1}, {0x60FB, 2}, {0x60FB, 3}}, up, scale(gains)))
        result = FALSE;
    if (!ConvertGroup({{0x60F9, 1}, {0x60F9, 2}}, up, scale(limits)))
        result = FALSE;
    ClearObjects();
    return result;
}

// ---- 0x2120 / 0x2121 -------------------------------------------------------------------------

CParameterDataConverter_2120hTo2121h::CParameterDataConverter_2120hTo2121h()
    : CFirmwareDataConverter(0x2120, 0x2121,
                             {{0x2220, 0}, {0x60F9, 4}, {0x60F9, 5}, {0x60FB, 1}, {0x60FB, 2}, {0x60FB, 3},
                              {0x60FB, 4}, {0x60FB, 5}})
{
}

BOOL CParameterDataConverter_2120hTo2121h::Convert(CObjectDictionary* pDictionary, LONG direction)
{
    if (!FindObjects(pDictionary))
        return FALSE;
    const BOOL up = direction == k_ConvertUpward;
    BOOL result = TRUE;
    // If 0x2220 is missing or not 2 bytes long, the first gains stay as they are. Otherwise upward
    // 100 becomes 33, and downward 33 becomes 99, so a round trip is not exact.
    WORD regulation = 0;
    // The first gains change only where 0x2220 selects a regulation other than 0.
    if (ReadWord(Found(0x2220, 0), &regulation) && regulation != 0)
        if (!ConvertGroup({{0x60FB, 1}, {0x60FB, 2}, {0x60FB, 3}}, up,
                          [&](size_t, double v) { return up ? v / 3 : v * 3; }))
            result = FALSE;
    // One factor serves all four objects, but all four must be present. Upward 10 becomes 640, and
    // from 512 on the result is cut off at 32767.
    if (!ConvertGroup({{0x60FB, 4}, {0x60FB, 5}, {0x60F9, 4}, {0x60F9, 5}}, up,
                      [&](size_t, double v) { return up ? v * 64 : v * 0.015625; }))
        result = FALSE;
    // A failed store in either group withholds the remark.
    if (result)
        AddRemark(k_Remark);
    ClearObjects();
    return result;
}
