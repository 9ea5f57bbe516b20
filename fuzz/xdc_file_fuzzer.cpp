// Loads arbitrary bytes as an XDC file and reads its records and object dictionaries, the
// device's and each further network's; writes them back into the loaded document as an export
// does, stores it, loads it again and reads it again: what was read must read back the same, and
// a write that fails must say why in the report. The same bytes loaded with the object lists read
// in pieces (as an import loads them) must load, and read, as they do whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ParameterFileRoundTrip.h"
#include "parameters/XdcParameterFile.h"

namespace
{
using namespace roundtrip;

// Networks beyond these are read as the first ones are; they only cost time.
constexpr DWORD k_NetworkLimit = 4;

struct SPart
{
    bool fileInfoRead = false, commissioningRead = false, dictionaryRead = false;
    CFileInfo fileInfo;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
};

struct SRead
{
    std::vector<std::unique_ptr<SPart>> parts; // the device's first, then one per network
    bool deviceInfoRead = false;
    CDeviceInfo deviceInfo;
    std::vector<std::string> lines;
};

void Read(CXdcParameterFile& file, SRead& read)
{
    const ParameterRunFlag running{1};
    DWORD networks = 0;
    file.GetNetworkCount(&networks);
    networks = networks < k_NetworkLimit ? networks : k_NetworkLimit;
    for (DWORD n = 0; n <= networks; ++n)
    {
        read.parts.push_back(std::make_unique<SPart>());
        SPart& part = *read.parts.back();
        part.dictionary.SetHideInternalObjects(FALSE);
        if (n == 0)
        {
            part.fileInfoRead = file.ReadFileInfo(nullptr, part.fileInfo, &running) != FALSE;
            part.commissioningRead = file.ReadDeviceCommissioning(nullptr, part.commissioning, &running) != FALSE;
            part.dictionaryRead = file.ReadObjectDictionary(nullptr, part.dictionary, &running) != FALSE;
        }
        else
        {
            part.fileInfoRead = file.ReadNetworkFileInfo(nullptr, n - 1, part.fileInfo, &running) != FALSE;
            part.commissioningRead =
                file.ReadNetworkDeviceCommissioning(nullptr, n - 1, part.commissioning, &running) != FALSE;
            part.dictionaryRead =
                file.ReadNetworkObjectDictionary(nullptr, n - 1, part.dictionary, &running) != FALSE;
        }
        read.lines.push_back(FormatString("part %u: %d %d %d", static_cast<unsigned>(n), part.fileInfoRead,
                                          part.commissioningRead, part.dictionaryRead));
        if (part.fileInfoRead)
            read.lines.push_back(Describe(part.fileInfo));
        if (part.commissioningRead)
            read.lines.push_back(Describe(part.commissioning));
        if (part.dictionaryRead)
            for (const std::string& line : DescribeDictionary(part.dictionary))
                read.lines.push_back(line);
    }
    read.deviceInfoRead = file.ReadDeviceInfo(nullptr, read.deviceInfo, &running) != FALSE;
    if (read.deviceInfoRead)
        read.lines.push_back(Describe(read.deviceInfo));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ParameterRunFlag running{1};
    CXdcParameterFile file;
    CXdcParameterFile pieces;
    pieces.SetListsReadInPieces(TRUE);
    const bool loaded = Load(file, text);
    Require(Load(pieces, text) == loaded, "a text loads with its lists in pieces as it loads whole");
    if (!loaded)
        return 0;
    SRead first;
    Read(file, first);
    SRead inPieces;
    Read(pieces, inPieces);
    Same(first.lines, inPieces.lines, "the records read with the lists in pieces");

    CKeptReport report;
    CXdcParameterFile target;
    Require(Load(target, text, &report), "a loaded text does not load again");
    for (DWORD n = 0; n < first.parts.size(); ++n)
    {
        const SPart& part = *first.parts[n];
        const bool device = n == 0;
        const DWORD network = n - 1;
        bool written = true;
        if (part.fileInfoRead)
            written = (device ? target.WriteFileInfo(nullptr, part.fileInfo, &running)
                              : target.WriteNetworkFileInfo(nullptr, network, part.fileInfo, &running)) &&
                      written;
        if (part.commissioningRead)
            written = (device ? target.WriteDeviceCommissioning(nullptr, part.commissioning, &running)
                              : target.WriteNetworkDeviceCommissioning(nullptr, network, part.commissioning,
                                                                       &running)) &&
                      written;
        if (part.dictionaryRead)
            written = (device ? target.WriteObjectDictionary(nullptr, part.dictionary, &running)
                              : target.WriteNetworkObjectDictionary(nullptr, network, part.dictionary, &running)) &&
                      written;
        Require(written || !report.lines.empty(), "records read from the document do not write back");
        if (!written)
            return 0;
    }
    CMemFile stored;
    Require(target.StoreToMemFile(nullptr, stored, &running) != FALSE, "the document does not store");
    CXdcParameterFile again;
    Require(again.LoadFromMemFile(nullptr, stored, &running) != FALSE, "the stored document does not load");
    SRead second;
    Read(again, second);
    Same(first.lines, second.lines, "the records");
    return 0;
}
