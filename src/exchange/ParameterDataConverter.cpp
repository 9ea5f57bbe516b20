/*
 * Finds and runs the sequence of converters that takes a parameter file from one firmware version
 * towards another. Match decides whether a single converter lies between the two versions and at
 * which end it is entered. FindChains uses it recursively, going on from the end where each
 * converter is left, and FindShortestConverterChain picks the chain with the fewest steps.
 * ApplyConverterChain then runs that chain on a dictionary. The chains hold plain pointers, so the
 * converter list must outlive them.
 */
#include "exchange/ParameterDataConverter.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "exchange/ParameterExportImportReportHandling.h"
#include "parameters/ObjectEntry.h"

CParameterDataConverter::CParameterDataConverter(WORD softwareVersionA, WORD softwareVersionB, LONG directionMode)
    : m_directionMode(directionMode)
{
    // Only the software version is filled in; the other three words stay zero, also in the ends
    // that Match hands out.
    m_versionA[0] = softwareVersionA;
    m_versionB[0] = softwareVersionB;
}

// A converter that does not override this fails, and so ends any chain it is part of.
BOOL CParameterDataConverter::Convert(CObjectDictionary*, LONG) { return FALSE; }

// Example: a converter with A = 5 and B = 7 matches the way from 4 to 8 with source 5 and target
// 7. From 8 to 4 it matches only when it works both ways, then with source 7 and target 5. From 6
// to 8 it does not match, because 5 lies outside the range.
BOOL CParameterDataConverter::Match(const FirmwareVersion& from, const FirmwareVersion& to, FirmwareVersion* pSource,
                                    FirmwareVersion* pTarget) const
{
    const WORD a = m_versionA[0];
    const WORD b = m_versionB[0];
    const WORD f = from[0];
    const WORD t = to[0];
    const bool upward = f < t;
    bool crossable = m_directionMode == k_BothWays;
    // One way means from A to B, which is a downward step when A is the higher version.
    if (m_directionMode == k_OneWay)
        crossable = upward ? a < b : b < a;
    const WORD low = upward ? f : t;
    const WORD high = upward ? t : f;
    if (!crossable || a < low || a > high || b < low || b > high)
        return FALSE;
    // Entered at the end nearer to `from`.
    const bool aFirst = upward ? a < b : a > b;
    if (pSource)
        *pSource = aFirst ? m_versionA : m_versionB;
    if (pTarget)
        *pTarget = aFirst ? m_versionB : m_versionA;
    return TRUE;
}

BOOL CParameterDataConverter::ReportObjectConversion(BOOL upward, const CObjectEntry& before,
                                                     const CObjectEntry& after)
{
    if (!m_pReportHandling)
        return FALSE;
    std::string oldText;
    std::string newText;
    std::string name;
    before.GetValueText(&oldText);
    after.GetValueText(&newText);
    before.GetParameterName(&name);
    // The texts are compared, not the raw values, so a change that does not show in the text is
    // not recorded and still counts as success.
    if (oldText == newText)
        return TRUE;
    const WORD a = m_versionA[0];
    const WORD b = m_versionB[0];
    return m_pReportHandling->AddObjectConversion(before.GetIndex(), before.GetSubIndex(), name, upward ? a : b,
                                                  upward ? b : a, oldText, newText);
}

BOOL CParameterDataConverter::AddRemark(const std::string& text)
{
    if (m_pReportHandling)
        m_pReportHandling->AddRemark(text);
    return 0;
}

void CParameterDataConverterQueue::SetVersions(const FirmwareVersion& from, const FirmwareVersion& to)
{
    // Equal software versions count as upward.
    m_direction = to[0] < from[0] ? k_ConvertDownward : k_ConvertUpward;
}

void CParameterDataConverterQueue::AddConverter(CParameterDataConverter* pConverter)
{
    // FindChains builds a chain from its last step back to its first, so each earlier converter
    // has to go in front.
    m_converters.insert(m_converters.begin(), pConverter);
}

CParameterDataConverter* CParameterDataConverterQueue::GetConverter(size_t position) const
{
    return position < m_converters.size() ? m_converters[position] : nullptr;
}

namespace
{
using ChainList = std::vector<CParameterDataConverterQueue>;

// The matching converters whose entry end lies nearest to `from`, in list order.
std::vector<CParameterDataConverter*> NearestConverters(const ParameterDataConverterList& converters,
                                                        const FirmwareVersion& from, const FirmwareVersion& to)
{
    std::vector<CParameterDataConverter*> nearest;
    int smallest = std::numeric_limits<int>::max();
    for (const auto& converter : converters)
    {
        FirmwareVersion source{};
        if (!converter->Match(from, to, &source, nullptr))
            continue;
        const int distance = std::abs(static_cast<int>(source[0]) - static_cast<int>(from[0]));
        // Converters at equal distance are all kept and a nearer one discards those found so far.
        // From version 4, converters entered at 6, 5 and 5 leave the last two.
        if (distance > smallest)
            continue;
        if (distance < smallest)
            nearest.clear();
        smallest = distance;
        nearest.push_back(converter.get());
    }
    return nearest;
}

// Every chain from `from` towards `to`. Each converter moves the version strictly towards `to`
// (its two ends differ and both lie in the range), so the recursion ends.
bool FindChains(const ParameterDataConverterList& converters, const FirmwareVersion& from,
                const FirmwareVersion& to, ChainList* pChains)
{
    pChains->clear();
    for (CParameterDataConverter* pConverter : NearestConverters(converters, from, to))
    {
        FirmwareVersion target{};
        pConverter->Match(from, to, nullptr, &target);
        ChainList further;
        if (FindChains(converters, target, to, &further))
        {
            for (auto& chain : further)
            {
                chain.AddConverter(pConverter);
                pChains->push_back(std::move(chain));
            }
        }
        else
        {
            // Nothing leads on from the target, so this converter is the last step. The direction
            // is set only here, and it holds for the whole chain because every step moves the same
            // way.
            CParameterDataConverterQueue chain;
            chain.AddConverter(pConverter);
            chain.SetVersions(from, to);
            pChains->push_back(std::move(chain));
        }
    }
    return !pChains->empty();
}
} // namespace

// With converters 4-6, 6-8 and 4-8, the way from 4 to 8 gives a chain of two steps and a chain of
// one, and the single step wins. TRUE does not promise that the chain reaches `to`: it ends where
// no further converter matches.
BOOL FindShortestConverterChain(const ParameterDataConverterList& converters, const FirmwareVersion& from,
                                const FirmwareVersion& to, CParameterDataConverterQueue* pChain)
{
    ChainList chains;
    if (!pChain || !FindChains(converters, from, to, &chains))
        return FALSE;
    const CParameterDataConverterQueue* pShortest = &chains.front();
    for (const auto& chain : chains)
        if (chain.GetCount() < pShortest->GetCount())
            pShortest = &chain;
    *pChain = *pShortest;
    return TRUE;
}

BOOL ApplyConverterChain(CObjectDictionary* pDictionary, const CParameterDataConverterQueue& chain)
{
    const LONG direction = chain.GetDirection();
    // The steps before a failing one have already been applied to the dictionary and are not
    // undone. An empty chain succeeds.
    for (size_t i = 0; i < chain.GetCount(); ++i)
        if (!chain.GetConverter(i)->Convert(pDictionary, direction))
            return FALSE;
    return TRUE;
}
