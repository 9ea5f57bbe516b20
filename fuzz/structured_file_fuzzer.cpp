// Opens arbitrary bytes as a compound file, lists every storage and stream, reads each stream and
// each top-level storage's summary as a firmware entry's. Whatever the tables say, the readers
// must neither crash nor loop nor allocate beyond the file; a stream that reads leaves the memory
// file at its start and holds no more than the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFolder.h"
#include "platform/File.h"
#include "plc/FirmwareFile.h"
#include "plc/StructuredFile.h"

namespace
{
// The compound file is read from a file: in a folder of the target's own, gone when it ends.
const std::string& InputPath()
{
    static const CFuzzFolder folder("zuna-structured-fuzz");
    static const std::string path = folder.File("input.cfb");
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CStructuredFile file;
    if (!file.Open(InputPath()))
        return 0;
    CStringArray storages;
    file.FindStorages("", "", &storages);
    // Storages at every depth. A path names the first storage of its name, so where names repeat
    // the same path is listed once for each of them and the list may double at every level: it
    // is cut off, since each listing is what this target checks, not how many there are.
    for (size_t i = 0; i < storages.size() && storages.size() < 512; ++i)
        file.FindStorages(storages[i], "", &storages);
    // Each storage taken for a firmware entry: its summary read through the INI reader.
    for (const std::string& storage : storages)
    {
        CFirmwareInfo info;
        ReadFirmwareSummary(&file, storage.substr(1), &info);
    }
    CStringArray streams;
    file.FindStreams("", "", &streams, TRUE);
    for (const std::string& full : streams)
    {
        const size_t slash = full.rfind('\\');
        CMemFile content;
        if (file.ReadStream(full.substr(0, slash), full.substr(slash + 1), &content) &&
            (content.GetPosition() != 0 || content.GetLength() > size))
            __builtin_trap();
    }
    return 0;
}
