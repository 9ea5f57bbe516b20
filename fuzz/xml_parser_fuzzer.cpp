// Parses arbitrary text with the XML text file and writes the tree it read back out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/XXMLFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CXXMLFile file;
    file.Parse(text);
    std::string written;
    if (!file.WriteText(written))
        __builtin_trap();
    return 0;
}
