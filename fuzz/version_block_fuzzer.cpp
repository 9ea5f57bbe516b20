// Queries arbitrary bytes as a version block: every value found must lie inside the block. Then
// builds a block from a record made of the input's text and reads each of its strings back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/VersionResource.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void QueryWithinBounds(const std::vector<BYTE>& block, const std::string& path)
{
    const void* value = nullptr;
    UINT length = 0;
    if (!QueryVersionResource(block.data(), static_cast<DWORD>(block.size()), path, &value,
                              &length))
        return;
    const BYTE* begin = block.data();
    const BYTE* found = static_cast<const BYTE*>(value);
    Check(found >= begin && found <= begin + block.size());
    Check(length <= static_cast<size_t>(begin + block.size() - found));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The block ends where a line feed is, the path to ask for follows it.
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    const size_t blockSize = split ? static_cast<size_t>(split - data) : size;
    const std::vector<BYTE> block(data, data + blockSize);
    const std::string path = split ? std::string(reinterpret_cast<const char*>(split + 1),
                                                 size - blockSize - 1)
                                   : std::string();
    for (const char* known : {"\\", "\\StringFileInfo\\040904b0\\ProductName",
                              "\\StringFileInfo\\040904B0\\FileVersion",
                              "\\VarFileInfo\\Translation", "\\StringFileInfo"})
        QueryWithinBounds(block, known);
    QueryWithinBounds(block, path);

    // A record whose strings are the input's text, split at zero bytes into key and value.
    VersionRecord record;
    record.translations.push_back({0x0409, 0x04B0});
    VersionStringTable table;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t begin = 0;
    while (begin < text.size() && table.strings.size() < 8)
    {
        size_t keyEnd = text.find('\0', begin);
        if (keyEnd == std::string::npos)
            keyEnd = text.size();
        size_t valueEnd = keyEnd < text.size() ? text.find('\0', keyEnd + 1) : std::string::npos;
        if (valueEnd == std::string::npos)
            valueEnd = text.size();
        const std::string key = text.substr(begin, keyEnd - begin);
        const std::string value =
            keyEnd < text.size() ? text.substr(keyEnd + 1, valueEnd - keyEnd - 1) : std::string();
        if (!key.empty() && key.find('\\') == std::string::npos)
            table.strings.push_back({key, value});
        begin = valueEnd + 1;
    }
    record.stringTables.push_back(table);
    const std::vector<BYTE> built = BuildVersionResource(record);
    if (built.empty())
        return 0;
    for (const auto& [key, value] : table.strings)
    {
        // Keys compare without regard to case, so an earlier key that differs only in case wins.
        bool shadowed = false;
        for (const auto& [otherKey, otherValue] : table.strings)
        {
            if (&otherKey == &key)
                break;
            shadowed = shadowed || strcasecmp(otherKey.c_str(), key.c_str()) == 0 ||
                       otherKey.size() != std::strlen(otherKey.c_str());
        }
        if (shadowed || key.size() != std::strlen(key.c_str()))
            continue;
        const void* found = nullptr;
        UINT length = 0;
        const bool present = QueryVersionResource(
            built.data(), static_cast<DWORD>(built.size()),
            "\\StringFileInfo\\040904b0\\" + key, &found, &length);
        if (value.empty())
            continue;
        Check(present);
        Check(length == value.size() + 1);
        Check(std::memcmp(found, value.data(), value.size()) == 0);
    }
    return 0;
}
