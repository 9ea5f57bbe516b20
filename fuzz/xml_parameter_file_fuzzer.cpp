// Loads arbitrary bytes as a parameter file of the library's own XML format and reads its
// records and object dictionary; writes them back into the loaded document as an export does,
// stores it, loads it again and reads it again: what was read must read back the same, and a
// write that fails must say why in the report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ParameterFileRoundTrip.h"
#include "parameters/XmlParameterFile.h"

namespace
{
using namespace roundtrip;

struct SRead
{
    bool fileInfoRead = false, toolInfosRead = false, dictionaryRead = false;
    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CObjectDictionary dictionary;
    std::vector<std::string> lines;
};

void Read(CXmlParameterFile& file, SRead& read)
{
    const ParameterRunFlag running{1};
    read.fileInfoRead = file.ReadFileInfo(nullptr, read.fileInfo, &running) != FALSE;
    read.toolInfosRead = file.ReadToolInfos(nullptr, read.toolInfos, &running) != FALSE;
    read.dictionary.SetHideInternalObjects(FALSE);
    read.dictionaryRead = file.ReadObjectDictionary(nullptr, read.dictionary, &running) != FALSE;
    read.lines.push_back(
        FormatString("read: %d %d %d", read.fileInfoRead, read.toolInfosRead, read.dictionaryRead));
    if (read.fileInfoRead)
        read.lines.push_back(Describe(read.fileInfo));
    if (read.toolInfosRead)
        read.lines.push_back("tool " + read.toolInfos.GetToolVersion());
    if (read.dictionaryRead)
        for (const std::string& line : DescribeDictionary(read.dictionary))
            read.lines.push_back(line);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ParameterRunFlag running{1};
    CXmlParameterFile file;
    if (!Load(file, text))
        return 0;
    SRead first;
    Read(file, first);

    CKeptReport report;
    CXmlParameterFile target;
    Require(Load(target, text, &report), "a loaded text does not load again");
    bool written = true;
    if (first.fileInfoRead)
        written = target.WriteFileInfo(nullptr, first.fileInfo, &running) && written;
    if (first.toolInfosRead)
        written = target.WriteToolInfos(nullptr, first.toolInfos, &running) && written;
    if (first.dictionaryRead)
        written = target.WriteObjectDictionary(nullptr, first.dictionary, &running) && written;
    Require(written || !report.lines.empty(), "records read from the document do not write back");
    if (!written)
        return 0;
    CMemFile stored;
    Require(target.StoreToMemFile(nullptr, stored, &running) != FALSE, "the document does not store");
    CXmlParameterFile again;
    Require(again.LoadFromMemFile(nullptr, stored, &running) != FALSE, "the stored document does not load");
    SRead second;
    Read(again, second);
    Same(first.lines, second.lines, "the records");
    return 0;
}
