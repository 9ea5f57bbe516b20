// Opens arbitrary bytes as a compound file, lists every storage and stream and reads each
// stream. Whatever the tables say, the reader must neither crash nor loop nor allocate beyond
// the file; a stream it lists must be readable or refused, never half-copied past its size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/File.h"
#include "plc/StructuredFile.h"

namespace
{
const std::string& InputPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/zuna-structured-fuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        return std::string(pattern);
    }();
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
    // The tree is finite, so the list of every storage at every depth ends.
    for (size_t i = 0; i < storages.size(); ++i)
        file.FindStorages(storages[i], "", &storages);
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
