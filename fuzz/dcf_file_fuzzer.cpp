// Loads arbitrary bytes as a DCF file and reads every record and the object dictionary; then
// writes them back as an export does (into the loaded text) and as a conversion does (a file
// built anew), stores each, loads it again and reads it again: what was read must read back the
// same, and a write that fails must say why in the report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ParameterFileRoundTrip.h"
#include "parameters/DcfParameterFile.h"

namespace
{
using namespace roundtrip;

struct SRead
{
    bool fileInfo = false, toolInfos = false, commissioning = false, deviceInfo = false, comments = false;
    std::vector<std::string> records;
    bool dictionaryRead = false;
    std::vector<std::string> dictionary;
};

struct SRecords
{
    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CDeviceCommissioning commissioning;
    CDeviceInfo deviceInfo;
    CComments comments;
    CDummyUsage dummyUsage;
    CObjectDictionary dictionary;
};

SRead Read(CDcfParameterFile& file, SRecords& records)
{
    const ParameterRunFlag running{1};
    SRead read;
    read.fileInfo = file.ReadFileInfo(nullptr, records.fileInfo, &running) != FALSE;
    read.toolInfos = file.ReadToolInfos(nullptr, records.toolInfos, &running) != FALSE;
    read.commissioning = file.ReadDeviceCommissioning(nullptr, records.commissioning, &running) != FALSE;
    read.deviceInfo = file.ReadDeviceInfo(nullptr, records.deviceInfo, &running) != FALSE;
    read.comments = file.ReadComments(nullptr, records.comments, &running) != FALSE;
    file.ReadDummyUsage(nullptr, records.dummyUsage, &running);
    if (read.fileInfo)
        read.records.push_back(Describe(records.fileInfo));
    if (read.toolInfos)
        read.records.push_back("tool " + records.toolInfos.GetToolVersion());
    if (read.commissioning)
        read.records.push_back(Describe(records.commissioning));
    if (read.deviceInfo)
        read.records.push_back(Describe(records.deviceInfo));
    if (read.comments)
        for (size_t line = 0; line < records.comments.GetLineTotal(); ++line)
            read.records.push_back("comment " + records.comments.GetLine(line));
    records.dictionary.SetHideInternalObjects(FALSE);
    read.dictionaryRead = file.ReadObjectDictionary(nullptr, records.dictionary, &running) != FALSE;
    read.dictionary = DescribeDictionary(records.dictionary);
    return read;
}

// The stored file loaded and read again.
SRead ReadStored(CDcfParameterFile& written, SRecords& again)
{
    const ParameterRunFlag running{1};
    CMemFile stored;
    Require(written.StoreToMemFile(nullptr, stored, &running) != FALSE, "the model does not store");
    CDcfParameterFile file;
    Require(file.LoadFromMemFile(nullptr, stored, &running) != FALSE, "the stored file does not load");
    return Read(file, again);
}

void Compare(const SRead& first, const SRead& second)
{
    Same(first.records, second.records, "a header record");
    Same(first.dictionaryRead, second.dictionaryRead, "the object dictionary's success");
    if (first.dictionaryRead)
        Same(first.dictionary, second.dictionary, "the object dictionary");
}

// The export's way: the values into the loaded text.
void WriteBack(const std::string& text, const SRead& first, SRecords& records)
{
    const ParameterRunFlag running{1};
    CKeptReport report;
    CDcfParameterFile file;
    Require(Load(file, text, &report), "a loaded text does not load again");
    const bool written = file.WriteObjectDictionary(nullptr, records.dictionary, &running) != FALSE;
    // Only compact sections that cannot be expanded fail the writing of values read from the file.
    Require(written || !report.lines.empty(), "the values were refused without a report");
    if (!written)
        return;
    SRecords again;
    const SRead second = ReadStored(file, again);
    Compare(first, second);

    // The header records written back read back the same.
    if (first.fileInfo && first.toolInfos && first.commissioning)
    {
        Require(file.WriteFileInfo(nullptr, records.fileInfo, &running) != FALSE &&
                    file.WriteToolInfos(nullptr, records.toolInfos, &running) != FALSE &&
                    file.WriteDeviceCommissioning(nullptr, records.commissioning, &running) != FALSE,
                "header records read from the file do not write back");
        SRecords third;
        const SRead headers = ReadStored(file, third);
        Same(Describe(records.commissioning), Describe(third.commissioning), "the commissioning");
        Same(records.toolInfos.GetToolVersion(), third.toolInfos.GetToolVersion(), "the tool version");
        Same(records.fileInfo.GetDescription(), third.fileInfo.GetDescription(), "the description");
        Same(headers.dictionary, second.dictionary, "the object dictionary after the headers");
    }
}

// The conversion's way: a file built from the records.
void Build(const SRead& first, SRecords& records)
{
    if (!first.dictionaryRead || !first.fileInfo || !first.toolInfos || !first.commissioning || !first.deviceInfo)
        return;
    const ParameterRunFlag running{1};
    CKeptReport report;
    CDcfParameterFile file;
    file.SetReportHandling(&report);
    CFileInfo fileInfo = records.fileInfo;
    if (!file.BuildFile(nullptr, fileInfo, records.comments, records.toolInfos, records.deviceInfo,
                        records.dummyUsage, records.commissioning, records.dictionary, &running))
    {
        Require(!report.lines.empty(), "a build failed without a report");
        return;
    }
    SRecords again;
    const SRead second = ReadStored(file, again);
    Require(second.dictionaryRead, "a built file's objects do not read");
    // A built file lists the objects by their lists: the values are compared by identity.
    std::vector<std::string> firstSorted = first.dictionary;
    std::vector<std::string> secondSorted = second.dictionary;
    std::sort(firstSorted.begin(), firstSorted.end());
    std::sort(secondSorted.begin(), secondSorted.end());
    // An entry reported as not exported comes back without its value.
    if (report.lines.empty())
        Same(firstSorted, secondSorted, "a built file's objects");
    Same(Describe(records.commissioning), Describe(again.commissioning), "a built file's commissioning");
    Same(Describe(records.deviceInfo), Describe(again.deviceInfo), "a built file's device information");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CDcfParameterFile file;
    if (!Load(file, text))
        return 0;
    SRecords records;
    const SRead first = Read(file, records);
    WriteBack(text, first, records);
    Build(first, records);
    return 0;
}
