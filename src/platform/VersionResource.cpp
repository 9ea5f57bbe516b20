/*
 * Builds, serves and searches version blocks held as bytes in memory. BuildVersionResource turns a
 * record into a tree of Node values, and WriteVersionNode flattens that tree recursively. The
 * library's own block is built this way on first use and then kept, and the size and read
 * functions answer from it once IsOwnModuleName accepts the name. QueryVersionResource goes the
 * other way: it walks a caller's bytes with ParseNode and FindChild, checking each length before
 * following it. Writer and reader must agree on alignment, which both count from the start of the
 * block.
 */
#include "platform/VersionResource.h"

#include <cstring>
#include <memory>

#include "ZunaPCmdVersion.h"
#include "platform/AsciiCase.h"
#include "platform/Module.h"

namespace
{
// A node waiting to be written. The tree owns its parts by value, so lengths and padding are
// worked out only when it is flattened.
struct Node
{
    std::string key;
    std::vector<BYTE> value;
    std::vector<Node> children;
};

// Pads by the total size of the buffer, so the buffer must hold the block from its first byte and
// nothing before it.
void PadTo4(std::vector<BYTE>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// Stores the low byte first on every host. The two bytes at the position must already exist, and
// bits above the sixteenth are dropped, so callers check the range beforehand.
void PutWord(std::vector<BYTE>& out, size_t at, size_t value)
{
    out[at] = static_cast<BYTE>(value & 0xFF);
    out[at + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

// Appends the node and its subtree. The four header bytes are reserved first and filled in last,
// because the node's length covers its children and is unknown until they are written.
bool WriteVersionNode(const Node& node, std::vector<BYTE>& out)
{
    // This padding comes before the child's start, so it counts in the parent's length but not in
    // the child's own. A node's length may therefore be no multiple of 4.
    PadTo4(out);
    const size_t start = out.size();
    out.resize(start + 4, 0);
    out.insert(out.end(), node.key.begin(), node.key.end());
    out.push_back(0);
    PadTo4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children)
        if (!WriteVersionNode(child, out))
            return false;
    const size_t length = out.size() - start;
    // Both lengths must fit a WORD. On false the buffer keeps a half-written node, so the caller
    // has to discard it.
    if (length > 0xFFFF || node.value.size() > 0xFFFF)
        return false;
    PutWord(out, start, length);
    PutWord(out, start + 2, node.value.size());
    return true;
}

Node StringNode(const std::string& key, const std::string& text)
{
    Node node{key, std::vector<BYTE>(text.begin(), text.end()), {}};
    node.value.push_back(0);
    return node;
}

// Four lower-case hex digits for each number, highest digit first: 0x0409 and 0x04B0 give
// "040904b0".
std::string TranslationKey(WORD language, WORD codePage)
{
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (int shift = 12; shift >= 0; shift -= 4)
        key.push_back(digits[(language >> shift) & 0xF]);
    for (int shift = 12; shift >= 0; shift -= 4)
        key.push_back(digits[(codePage >> shift) & 0xF]);
    return key;
}

WORD GetWord(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t Align4(size_t offset)
{
    return (offset + 3) & ~static_cast<size_t>(3);
}

// One node of a block, its bounds checked against its parent.
struct ParsedNode
{
    // Offsets here count from the start of the block, not of the node or its parent.
    size_t start = 0;
    size_t end = 0;
    std::string key;
    size_t valueOffset = 0;
    size_t valueLength = 0;
    size_t childrenOffset = 0;
};

// Reads the node at offset, which must end by limit. On false the output may be partly filled and
// must not be used.
bool ParseNode(const BYTE* block, size_t offset, size_t limit, ParsedNode* node)
{
    // The first test keeps the unsigned subtraction from wrapping round.
    if (offset > limit || limit - offset < 4)
        return false;
    const size_t length = GetWord(block + offset);
    // A length below 4 could not even cover the header. Refusing it also guarantees that FindChild
    // moves forward with every child.
    if (length < 4 || length > limit - offset)
        return false;
    node->start = offset;
    node->end = offset + length;
    node->valueLength = GetWord(block + offset + 2);
    const BYTE* keyStart = block + offset + 4;
    // The search for the key's zero stays inside the node, so an unterminated key fails instead of
    // running into the next node.
    const void* zero = std::memchr(keyStart, 0, node->end - (offset + 4));
    if (!zero)
        return false;
    const size_t keyEnd = static_cast<const BYTE*>(zero) - block;
    node->key.assign(reinterpret_cast<const char*>(keyStart), keyEnd - (offset + 4));
    node->valueOffset = Align4(keyEnd + 1);
    // An empty value is exempt, since rounding up may carry its offset past the end of a node that
    // stops right after its key.
    if (node->valueLength != 0 &&
        (node->valueOffset > node->end || node->valueLength > node->end - node->valueOffset))
        return false;
    // This may also lie past the node's end, in which case FindChild sees no children.
    node->childrenOffset = Align4(node->valueOffset + node->valueLength);
    return true;
}

// Scans the direct children in order and takes the first match. A malformed child ends the search,
// because its length is needed to find the next one.
bool FindChild(const BYTE* block, const ParsedNode& parent, const std::string& key, ParsedNode* found)
{
    size_t offset = parent.childrenOffset;
    while (offset < parent.end && parent.end - offset >= 4)
    {
        ParsedNode child;
        if (!ParseNode(block, offset, parent.end, &child))
            return false;
        if (EqualNoCaseAscii(child.key, key))
        {
            *found = child;
            return true;
        }
        offset = Align4(child.end);
    }
    return false;
}

std::vector<BYTE> BuildOwnVersionResource()
{
    VersionRecord record;
    // Major number in the high word, minor in the low one: version 3.2 becomes 0x00030002.
    const DWORD versionMS = (static_cast<DWORD>(ZUNA_VERSION_MAJOR) << 16) | (ZUNA_VERSION_MINOR & 0xFFFF);
    const DWORD versionLS = (static_cast<DWORD>(ZUNA_VERSION_PATCH) << 16) | (ZUNA_VERSION_TWEAK & 0xFFFF);
    record.fixed.fileVersionMS = versionMS;
    record.fixed.fileVersionLS = versionLS;
    record.fixed.productVersionMS = versionMS;
    record.fixed.productVersionLS = versionLS;
    record.fixed.fileType = 2; // a dynamic-link library
    // The same pair as the defaults of VersionStringTable, so the listed translation leads to the
    // string table's key.
    record.translations.push_back({0x0409, 0x04B0});
    VersionStringTable table;
    table.strings = {
        {"CompanyName", ZUNA_COMPANY_NAME},
        {"FileDescription", ZUNA_FILE_DESCRIPTION},
        {"FileVersion", ZUNA_VERSION_TEXT},
        {"InternalName", ZUNA_LIBRARY_NAME},
        {"OriginalFilename", ZUNA_MODULE_FILE_NAME},
        {"ProductName", ZUNA_PRODUCT_NAME},
        {"ProductVersion", ZUNA_VERSION_TEXT},
    };
    record.stringTables.push_back(table);
    return BuildVersionResource(record);
}

// The local static is built once, on the first call, so the reference stays valid and the size and
// read functions see the same bytes.
const std::vector<BYTE>& OwnVersionResource()
{
    static const std::vector<BYTE> block = BuildOwnVersionResource();
    return block;
}

bool IsOwnModuleName(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    // The module file name matches in any case, the shared library's only exactly. A bare name
    // that matches neither can still pass the file comparison below.
    if (fileName.find_first_of("/\\") == std::string::npos &&
        (EqualNoCaseAscii(fileName, ZUNA_MODULE_FILE_NAME) || fileName == ZUNA_SHARED_LIBRARY_FILE_NAME))
        return true;
    return IsSameFile(fileName, GetOwnModulePath());
}
} // namespace

std::vector<BYTE> BuildVersionResource(const VersionRecord& record)
{
    Node root;
    root.key = "VS_VERSION_INFO";
    root.value.resize(sizeof(FixedFileVersionInfo));
    // Going through DWORDs lets each number be written low byte first by shifting, whatever the
    // host's byte order.
    DWORD words[sizeof(FixedFileVersionInfo) / 4];
    std::memcpy(words, &record.fixed, sizeof(words));
    for (size_t i = 0; i < sizeof(FixedFileVersionInfo) / 4; ++i)
        for (int b = 0; b < 4; ++b)
            root.value[i * 4 + b] = static_cast<BYTE>((words[i] >> (8 * b)) & 0xFF);

    if (!record.stringTables.empty())
    {
        Node stringInfo{"StringFileInfo", {}, {}};
        for (const VersionStringTable& table : record.stringTables)
        {
            Node tableNode{TranslationKey(table.language, table.codePage), {}, {}};
            for (const auto& [key, text] : table.strings)
                tableNode.children.push_back(StringNode(key, text));
            stringInfo.children.push_back(std::move(tableNode));
        }
        root.children.push_back(std::move(stringInfo));
    }
    // The value is four bytes for each pair: 0x0409 and 0x04B0 become 09 04 B0 04.
    if (!record.translations.empty())
    {
        Node translation{"Translation", {}, {}};
        for (const auto& [language, codePage] : record.translations)
        {
            translation.value.push_back(static_cast<BYTE>(language & 0xFF));
            translation.value.push_back(static_cast<BYTE>(language >> 8));
            translation.value.push_back(static_cast<BYTE>(codePage & 0xFF));
            translation.value.push_back(static_cast<BYTE>(codePage >> 8));
        }
        Node varInfo{"VarFileInfo", {}, {}};
        varInfo.children.push_back(std::move(translation));
        root.children.push_back(std::move(varInfo));
    }

    std::vector<BYTE> block;
    if (!WriteVersionNode(root, block))
        return {};
    return block;
}

DWORD GetVersionResourceSize(const std::string& fileName)
{
    if (!IsOwnModuleName(fileName))
        return 0;
    return static_cast<DWORD>(OwnVersionResource().size());
}

BOOL ReadVersionResource(const std::string& fileName, DWORD size, void* data)
{
    if (!data || !IsOwnModuleName(fileName))
        return FALSE;
    const std::vector<BYTE>& block = OwnVersionResource();
    if (block.empty())
        return FALSE;
    // A short buffer receives a truncated block. With a larger one, the bytes after the block are
    // left untouched.
    std::memcpy(data, block.data(), size < block.size() ? size : block.size());
    return TRUE;
}

// The result points into the caller's block and lasts only as long as it does. The outputs are
// written only on success.
BOOL QueryVersionResource(const void* block, DWORD blockSize, const std::string& path, const void** value,
                          UINT* valueLength)
{
    if (!block || !value || !valueLength)
        return FALSE;
    const BYTE* bytes = static_cast<const BYTE*>(block);
    ParsedNode node;
    if (!ParseNode(bytes, 0, blockSize, &node))
        return FALSE;
    size_t begin = 0;
    while (begin < path.size())
    {
        const size_t next = path.find('\\', begin);
        const size_t stop = next == std::string::npos ? path.size() : next;
        // Empty pieces are skipped, so leading or doubled backslashes do no harm and a lone one
        // leaves the root selected.
        if (stop > begin)
        {
            ParsedNode child;
            if (!FindChild(bytes, node, path.substr(begin, stop - begin), &child))
                return FALSE;
            node = child;
        }
        begin = stop + 1;
    }
    // A node that only groups children, such as "StringFileInfo", has no value and counts as not
    // found.
    if (node.valueLength == 0)
        return FALSE;
    *value = bytes + node.valueOffset;
    *valueLength = static_cast<UINT>(node.valueLength);
    return TRUE;
}
