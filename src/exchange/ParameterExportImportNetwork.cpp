/*
 * Collects the records of one network's export or import and formats their numbers and titles for
 * the report. Object errors and object value conversions are kept sorted by index and sub-index,
 * and repeated conversions of one object collapse into a single record; direct address conversions
 * stay in the order of their arrival. The getters for the first records rely on this ordering, so
 * records have to enter through the Add methods. The text functions turn a number's "none" value
 * into an empty string.
 */
#include "exchange/ParameterExportImportNetwork.h"

#include <algorithm>

#include "exchange/ExportImportStrings.h"
#include "platform/StringFormat.h"

// The header's extern declarations give these constants external linkage; without that include,
// const pointers at namespace scope would be local to this source.
const char* const k_ObjectConversionTitle = "Object Values Converted";
const char* const k_DirectAddressConversionTitle = "Direct Addresses Converted";

namespace
{
constexpr SNumberedText<LONG> k_ObjectErrorTitles[] = {
    {k_ObjectErrorWriteDevice, "Error Writing Values to Device"},
    {k_ObjectErrorReadDevice, "Error Reading Values from Device"},
    {k_ObjectErrorWriteFile, "Error Writing Values to File"},
    {k_ObjectErrorReadFile, "Error Reading Values from File"},
};
constexpr SNumberedText<LONG> k_DeviceErrorTitles[] = {
    {k_DeviceErrorStore, "Error Saving Parameters"},
    {k_DeviceErrorRestore, "Error Restoring Parameters"},
};
constexpr SNumberedText<LONG> k_FileErrorTitles[] = {
    {k_FileErrorLoad, "Error Loading File"},
    {k_FileErrorStore, "Error Storing File"},
};

// Records sort by object; the "none" index 0xFFFF is the largest and so comes last.
template <class Record>
bool ComesBefore(const Record& a, const Record& b)
{
    // The sub-index decides only between equal indices: 0x2000/0x05 comes before 0x2001/0x01.
    return a.index != b.index ? a.index < b.index : a.subIndex < b.subIndex;
}

// Inserting after every record of an equal key keeps equal keys in arrival order.
template <class Record>
void InsertSorted(std::vector<Record>& records, Record record)
{
    // The binary search needs a list that is already sorted, so index and sub-index of a stored
    // record must not change afterwards.
    const auto place = std::upper_bound(records.begin(), records.end(), record, ComesBefore<Record>);
    records.insert(place, std::move(record));
}
} // namespace

std::string ReportIndexText(WORD index)
{
    // The precision pads with zeros: 0x2A becomes "0x002A", and index 0 is shown as "0x0000", not
    // as empty.
    return index == k_ReportNoIndex ? std::string() : FormatString("0x%.4X", index);
}

std::string ReportSubIndexText(BYTE subIndex)
{
    return subIndex == k_ReportNoSubIndex ? std::string() : FormatString("0x%.2X", subIndex);
}

std::string ReportErrorCodeText(DWORD errorCode)
{
    return errorCode == k_ReportNoErrorCode ? std::string() : FormatString("0x%.8X", errorCode);
}

std::string ReportVersionText(WORD version)
{
    return version == k_ReportNoVersion ? std::string() : FormatString("0x%.4X", version);
}

std::string CParameterExportImportObjectError::GetTitle() const
{
    return TextOfNumber(k_ObjectErrorTitles, kind);
}

std::string CParameterExportImportDeviceError::GetTitle() const
{
    return TextOfNumber(k_DeviceErrorTitles, kind);
}

std::string CParameterExportImportFileError::GetTitle() const
{
    return TextOfNumber(k_FileErrorTitles, kind);
}

void CParameterExportImportNetwork::AddObjectError(CParameterExportImportObjectError error)
{
    InsertSorted(m_objectErrors, std::move(error));
}

void CParameterExportImportNetwork::AddObjectConversion(CParameterExportImportObjectConversion conversion)
{
    // Merging keeps at most one record per object, so the first match is the only one.
    const auto found = std::find_if(m_objectConversions.begin(), m_objectConversions.end(),
                                    [&](const CParameterExportImportObjectConversion& held) {
                                        return held.index == conversion.index && held.subIndex == conversion.subIndex;
                                    });
    if (found == m_objectConversions.end())
    {
        InsertSorted(m_objectConversions, std::move(conversion));
        return;
    }
    // A value converted in several steps is listed once, from its first to its last value.
    found->newVersion = conversion.newVersion;
    // Steps 5 to 7 and 7 to 9 leave one record from 5 to 9. Steps 5 to 7 and 7 to 5 remove it,
    // even when the versions differ, and a later conversion of the object starts a new record.
    found->newValue = std::move(conversion.newValue);
    if (found->oldValue == found->newValue)
        m_objectConversions.erase(found);
}

void CParameterExportImportNetwork::AddDirectAddressConversion(CParameterExportImportDirectAddressConversion conversion)
{
    m_directAddressConversions.push_back(std::move(conversion));
}

void CParameterExportImportNetwork::SetSoftwareVersions(WORD oldVersion, WORD newVersion)
{
    m_oldSoftwareVersion = oldVersion;
    m_newSoftwareVersion = newVersion;
}

bool CParameterExportImportNetwork::HasContent() const
{
    return !m_objectErrors.empty() || !m_objectConversions.empty() || !m_directAddressConversions.empty();
}

const CParameterExportImportObjectError* CParameterExportImportNetwork::GetFirstObjectError() const
{
    // This is the error with the lowest object key, not the earliest one. The pointer leads into
    // the vector, so adding another error can invalidate it.
    return m_objectErrors.empty() ? nullptr : &m_objectErrors.front();
}

const CParameterExportImportObjectConversion* CParameterExportImportNetwork::GetFirstObjectConversion() const
{
    return m_objectConversions.empty() ? nullptr : &m_objectConversions.front();
}

const CParameterExportImportDirectAddressConversion*
CParameterExportImportNetwork::GetFirstDirectAddressConversion() const
{
    return m_directAddressConversions.empty() ? nullptr : &m_directAddressConversions.front();
}
