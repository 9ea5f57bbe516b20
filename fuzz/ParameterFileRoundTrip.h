/*
 * Turns the contents of a parameter file into plain strings, so that two states of it can be
 * compared and a difference ends the run. Bytes pass through Fill into a memory file and through
 * Load into the model; DescribeEntry, DescribeDictionary and the Describe overloads then write it
 * out as text for Same to compare. CKeptReport does the like for the errors reported on the way. A
 * property that a description leaves out can differ unnoticed, so a new field has to be added
 * there to be checked.
 */
#pragma once
// Shared by the fuzz targets of whole parameter files: a report that keeps its lines, the
// records and the object dictionary as comparable text, and files loaded from bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "parameters/CANopenParameterFile.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ObjectEntry.h"
#include "parameters/ParameterFileJob.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/StructuredObjectEntry.h"
#include "platform/File.h"
#include "platform/StringFormat.h"

namespace roundtrip
{
class CKeptReport : public IParameterFileReport
{
public:
    BOOL AddFileError(LONG kind, std::string fileName, std::string description) override
    {
        lines.push_back(FormatString("file %ld %s %s", static_cast<long>(kind), fileName.c_str(),
                                     description.c_str()));
        return TRUE;
    }
    // The DWORD is unnamed and left out of the line, so two errors that differ only in it compare
    // equal. The brackets keep an empty value visible, as in "object 1 1018 01 Name [] text".
    BOOL AddObjectError(LONG kind, WORD index, BYTE subIndex, std::string name, std::string value, DWORD,
                        std::string description) override
    {
        lines.push_back(FormatString("object %ld %04X %02X %s [%s] %s", static_cast<long>(kind),
                                     static_cast<unsigned>(index), static_cast<unsigned>(subIndex), name.c_str(),
                                     value.c_str(), description.c_str()));
        return TRUE;
    }
    // In the order of the calls. Nothing here empties it, so a report used for a second load holds
    // the lines of both.
    std::vector<std::string> lines;
};

inline void Fill(CMemFile& file, const std::string& bytes)
{
    file.SetLength(0);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end; a reader would find nothing without going back to
    // the start.
    file.SeekToBegin();
}

// The file's model loaded from the bytes; the report, when given, becomes the file's.
inline bool Load(CCANopenParameterFile& file, const std::string& bytes, IParameterFileReport* report = nullptr)
{
    const ParameterRunFlag running{1};
    CMemFile memory;
    Fill(memory, bytes);
    // Set before the load so that errors met while loading reach the report. It is also called
    // with null, which replaces a report given in an earlier Load of the same file.
    file.SetReportHandling(report);
    return file.LoadFromMemFile(nullptr, memory, &running) != FALSE;
}

// What a file says of an entry: identity, type, access, mapping, flags and the value's bytes.
inline std::string DescribeEntry(const CObjectEntry& entry)
{
    std::string access;
    entry.GetAccessTypeDcfText(&access);
    // "-" stands for no value and "=" for a value, so an empty value and a missing one stay
    // different. The bytes 92 01 02 00 give "=92010200"; if GetValue fails, a bare "=" remains.
    std::string value = entry.HasValue() ? "=" : "-";
    std::vector<BYTE> bytes(entry.GetValueSize());
    if (entry.HasValue() && entry.GetValue(bytes.data(), static_cast<DWORD>(bytes.size())))
        for (BYTE b : bytes)
            value += FormatString("%02X", static_cast<unsigned>(b));
    return FormatString("%04X.%02X t%d %s p%d f%u %s", static_cast<unsigned>(entry.GetIndex()),
                        static_cast<unsigned>(entry.GetSubIndex()), static_cast<int>(entry.GetDataType()),
                        access.c_str(), entry.IsPdoMappable() ? 1 : 0, static_cast<unsigned>(entry.GetObjFlags()),
                        value.c_str());
}

// The lines keep the iterator's order, so the same entries in another order compare as different.
inline std::vector<std::string> DescribeDictionary(const CObjectDictionary& dictionary)
{
    std::vector<std::string> lines;
    const auto entries = dictionary.CreateEntryIterator();
    for (entries->MoveFirst(); !entries->IsEnd(); entries->MoveNext())
        if (const CObjectEntry* entry = entries->GetCurrent())
            lines.push_back(DescribeEntry(*entry));
    return lines;
}

// The bars keep neighbouring texts apart: "ab" before an empty text gives "ab|", while "a" before
// "b" gives "a|b".
inline std::string Describe(const CFileInfo& r)
{
    return FormatString("file %s|%u|%u|%s|%s|%lld|%s|%lld|%s", r.GetFileName().c_str(), r.GetFileVersion(),
                        r.GetFileRevision(), r.GetEDSVersion().c_str(), r.GetDescription().c_str(),
                        static_cast<long long>(r.GetCreationTime()), r.GetCreatedBy().c_str(),
                        static_cast<long long>(r.GetModificationTime()), r.GetModifiedBy().c_str());
}

inline std::string Describe(const CDeviceCommissioning& r)
{
    return FormatString("commissioning %u|%s|%u|%u|%s|%u|%u", r.GetNodeId(), r.GetNodeName().c_str(),
                        static_cast<unsigned>(r.GetBaudrate()), static_cast<unsigned>(r.GetNetNumber()),
                        r.GetNetworkName().c_str(), r.GetCANopenManager(),
                        static_cast<unsigned>(r.GetLssSerialNumber()));
}

// Vendor, product and revision numbers are in hex; the granularity and the PDO counts are decimal.
inline std::string Describe(const CDeviceInfo& r)
{
    return FormatString("device %s|%X|%s|%X|%X|%s|%u|%u|%u", r.GetVendorName().c_str(),
                        static_cast<unsigned>(r.GetVendorNumber()), r.GetProductName().c_str(),
                        static_cast<unsigned>(r.GetProductNumber()), static_cast<unsigned>(r.GetRevisionNumber()),
                        r.GetOrderCode().c_str(), r.GetGranularity(), r.GetNrOfRXPDO(), r.GetNrOfTXPDO());
}

// Stops the run on a difference, with both sides on stderr so that the finding explains itself.
template <class T>
void Same(const T& first, const T& second, const char* what)
{
    // T needs no more than ==. Its values are not printed, since T may have no text form.
    if (first == second)
        return;
    std::fprintf(stderr, "%s reads back changed\n", what);
    __builtin_trap();
}

// For two string vectors the compiler prefers this plain function to the template, so lists get
// the line-by-line print.
inline void Same(const std::vector<std::string>& first, const std::vector<std::string>& second, const char* what)
{
    if (first == second)
        return;
    std::fprintf(stderr, "%s reads back changed\n", what);
    for (size_t i = 0; i < first.size() || i < second.size(); ++i)
        std::fprintf(stderr, "  %s | %s\n", i < first.size() ? first[i].c_str() : "<none>",
                     i < second.size() ? second[i].c_str() : "<none>");
    __builtin_trap();
}

// Unlike assert, this check stays in builds that define NDEBUG.
inline void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}
} // namespace roundtrip
