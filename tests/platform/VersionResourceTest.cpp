/*
 * Packs a VersionRecord into a binary version block and reads it back, first byte by byte at fixed
 * offsets, then through path lookups. The raw checks pin the layout itself, so a builder and a
 * query that erred in the same way would still be caught. A second test covers a record that
 * cannot be packed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/VersionResource.h"

namespace VersionResourceTestLocal
{
namespace
{

namespace
{
std::string QueryText(const std::vector<BYTE>& block, const std::string& path)
{
    const void* value = nullptr;
    UINT length = 0;
    if (!QueryVersionResource(block.data(), static_cast<DWORD>(block.size()), path, &value, &length))
        return "<missing>";
    // The text ends at its terminator or at the reported length, whichever comes first, so an
    // empty value gives "" and stays distinct from a failed lookup.
    return std::string(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
}
} // namespace

TEST(VersionResource, BuildsTheNestedLayoutAndFindsValuesByPath)
{
    VersionRecord record;
    record.fixed.fileVersionMS = 0x00020000;
    record.translations = {{0x0407, 0x04E4}};
    VersionStringTable table;
    table.language = 0x0407;
    table.codePage = 0x04E4;
    table.strings = {{"ProductName", "Produkt"}, {"Empty", ""}};
    record.stringTables = {table};
    const std::vector<BYTE> block = BuildVersionResource(record);

    // Root node: total length, 52 bytes of fixed information, key "VS_VERSION_INFO" padded to 4.
    ASSERT_GE(block.size(), 4u + 16u + 52u);
    EXPECT_EQ(block[0] | (block[1] << 8), static_cast<int>(block.size()));
    EXPECT_EQ(block[2] | (block[3] << 8), 52);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 4)), "VS_VERSION_INFO");
    const BYTE signature[] = {0xBD, 0x04, 0xEF, 0xFE};
    // Offset 20 is the 4-byte header plus the 16 bytes of the key with its terminator, already a
    // multiple of 4, so no padding follows.
    EXPECT_EQ(std::memcmp(block.data() + 20, signature, 4), 0);

    // The table's key is the language, then the code page, as eight hex digits: 0x0407 and 0x04E4
    // give 040704e4.
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040704e4\\ProductName"), "Produkt");
    EXPECT_EQ(QueryText(block, "\\stringfileinfo\\040704E4\\PRODUCTNAME"), "Produkt");
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040704e4\\Empty"), "");
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904b0\\ProductName"), "<missing>");
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040704e4\\Product"), "<missing>");

    const void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(QueryVersionResource(block.data(), static_cast<DWORD>(block.size()), "\\", &value, &length));
    EXPECT_EQ(length, 52u);
    EXPECT_EQ(value, block.data() + 20);
    ASSERT_TRUE(QueryVersionResource(block.data(), static_cast<DWORD>(block.size()), "\\VarFileInfo\\Translation",
                                     &value, &length));
    ASSERT_EQ(length, 4u);
    const BYTE translation[] = {0x07, 0x04, 0xE4, 0x04};
    EXPECT_EQ(std::memcmp(value, translation, 4), 0);

    EXPECT_FALSE(QueryVersionResource(nullptr, 0, "\\", &value, &length));
    EXPECT_FALSE(QueryVersionResource(block.data(), 3, "\\", &value, &length));
}

TEST(VersionResource, RefusesRecordsTooLargeForTheLayout)
{
    VersionRecord record;
    VersionStringTable table;
    // The two-byte length field ends at 65535, so 70000 characters cannot fit; the builder then
    // returns an empty block, not a truncated one.
    table.strings = {{"Comments", std::string(70000, 'x')}};
    record.stringTables = {table};
    EXPECT_TRUE(BuildVersionResource(record).empty());
}

}  // namespace
}  // namespace VersionResourceTestLocal
