/*
 * Checks how version data is read from a module's version record and what is answered when there
 * is none. One path opens modules by name and compares the answers with the build's own version
 * macros. The other builds a record in memory with BuildVersionResource and hands the bytes to a
 * derived class, which makes foreign translations, shortened blocks and damaged bytes possible
 * without any file.
 */
#include <gtest/gtest.h>

#include "ZunaPCmdVersion.h"
#include "core/FileVersionInformation.h"
#include "platform/Module.h"
#include "platform/StringFormat.h"
#include "platform/VersionResource.h"

namespace FileVersionInformationTestLocal
{
namespace
{

namespace
{
// Answers from a version block given directly, as a module with such a record would.
class CFileVersionInformationOfBlock : public CFileVersionInformation
{
public:
    // The base class is built with an empty name and its block is replaced afterwards, so this
    // works only as long as the getters read m_pVersionInfo when they are called.
    explicit CFileVersionInformationOfBlock(std::vector<BYTE> block) : CFileVersionInformation("")
    {
        m_pVersionInfo = std::make_unique<std::vector<BYTE>>(std::move(block));
    }
};

// The three kinds of fallback differ: the translation falls back to a default, the strings to an
// empty text, and the two versions to "No data".
void ExpectNoData(const CFileVersionInformation& info)
{
    EXPECT_EQ(info.GetTranslation(), "040904B0");
    EXPECT_EQ(info.GetProductName(), "");
    EXPECT_EQ(info.GetFileDescription(), "");
    EXPECT_EQ(info.GetStringValue("CompanyName"), "");
    EXPECT_EQ(info.GetFileVersion(), "No data");
    EXPECT_EQ(info.GetProductVersion(), "No data");
}
} // namespace

TEST(FileVersionInformation, ReadsTheLibrarysOwnRecord)
{
    const std::string version = FormatString("%i.%i.%i.%i", ZUNA_VERSION_MAJOR, ZUNA_VERSION_MINOR,
                                             ZUNA_VERSION_PATCH, ZUNA_VERSION_TWEAK);
    // The names hosts pass for the library, and the module file that holds this code.
    for (const std::string& name : {std::string(ZUNA_MODULE_FILE_NAME), std::string(ZUNA_SHARED_LIBRARY_FILE_NAME),
                                    GetOwnModulePath()})
    {
        SCOPED_TRACE(name);
        const CFileVersionInformation info(name);
        // A translation read from a record comes in lower-case digits, whereas the default ends in
        // an upper-case "B0", so this comparison also proves that the record was found.
        EXPECT_EQ(info.GetTranslation(), "040904b0");
        EXPECT_EQ(info.GetProductName(), ZUNA_PRODUCT_NAME);
        EXPECT_EQ(info.GetFileDescription(), ZUNA_FILE_DESCRIPTION);
        EXPECT_EQ(info.GetStringValue("CompanyName"), ZUNA_COMPANY_NAME);
        EXPECT_EQ(info.GetStringValue("NoSuchKey"), "");
        EXPECT_EQ(info.GetFileVersion(), version);
        EXPECT_EQ(info.GetProductVersion(), version);
    }
    EXPECT_FALSE(GetOwnModulePath().empty());
}

TEST(FileVersionInformation, OtherFilesHaveNoRecord)
{
    // The second name puts the module's own file name behind a wrong directory: the path must
    // count, not just the last part.
    for (const char* name : {"", "/nonexistent/" ZUNA_MODULE_FILE_NAME, "NoSuchModule.dll", "/bin/sh", "."})
    {
        SCOPED_TRACE(name);
        ExpectNoData(CFileVersionInformation(name));
    }
}

TEST(FileVersionInformation, AnswersUnderTheFirstTranslation)
{
    VersionRecord record;
    record.fixed.fileVersionMS = (2u << 16) | 0;
    record.fixed.fileVersionLS = (5u << 16) | 17;
    record.fixed.productVersionMS = (3u << 16) | 1;
    // 65535 is the largest number a part can hold; the unsigned literal keeps the shift by 16 from
    // overflowing a signed int.
    record.fixed.productVersionLS = (65535u << 16) | 4;
    // 0x0407 is listed first here, while the English table comes first in stringTables, so the
    // choice must follow this list and not the order of the tables.
    record.translations = {{0x0407, 0x04E4}, {0x0409, 0x04B0}};
    VersionStringTable english;
    english.strings = {{"ProductName", "English name"}, {"FileVersion", "9.9.9.9"}};
    VersionStringTable german;
    german.language = 0x0407;
    german.codePage = 0x04E4;
    german.strings = {{"ProductName", "Deutscher Name"}, {"FileDescription", "Beschreibung"}, {"FileVersion", "9.9.9.9"}};
    record.stringTables = {english, german};

    const CFileVersionInformationOfBlock info(BuildVersionResource(record));
    EXPECT_EQ(info.GetTranslation(), "040704e4");
    EXPECT_EQ(info.GetProductName(), "Deutscher Name");
    EXPECT_EQ(info.GetFileDescription(), "Beschreibung");
    // The fixed information counts, not the version strings.
    EXPECT_EQ(info.GetFileVersion(), "2.0.5.17");
    EXPECT_EQ(info.GetProductVersion(), "3.1.65535.4");

    // Without a translation list the default one is asked for.
    record.translations.clear();
    // The English table leaves its language and code page at their defaults, and the default
    // translation finds it; the German table no longer answers.
    const CFileVersionInformationOfBlock untranslated(BuildVersionResource(record));
    EXPECT_EQ(untranslated.GetTranslation(), "040904B0");
    EXPECT_EQ(untranslated.GetProductName(), "English name");
    EXPECT_EQ(untranslated.GetFileDescription(), "");
}

TEST(FileVersionInformation, SurvivesDamagedRecords)
{
    VersionRecord record;
    record.fixed.fileVersionMS = 0x00010002;
    record.translations = {{0x0409, 0x04B0}};
    VersionStringTable table;
    table.strings = {{"ProductName", "Name"}};
    record.stringTables = {table};
    const std::vector<BYTE> block = BuildVersionResource(record);
    ASSERT_FALSE(block.empty());

    // Every shorter copy, and every single damaged byte, answers without reading past the block.
    for (size_t length = 0; length < block.size(); ++length)
    {
        const CFileVersionInformationOfBlock info(std::vector<BYTE>(block.begin(), block.begin() + length));
        // Even a copy that lacks just its last byte counts as no record at all, although the fixed
        // information may lie completely within it.
        EXPECT_EQ(info.GetFileVersion(), "No data");
        (void)info.GetProductName();
        (void)info.GetTranslation();
    }
    // A damaged byte may leave the record readable or not, depending on where it lies, so no
    // answer is expected here; the calls only have to return. Each round starts from an intact
    // copy, so there is one damaged byte at a time.
    for (size_t at = 0; at < block.size(); ++at)
        for (BYTE damage : {BYTE{0x00}, BYTE{0xFF}, BYTE{0x80}})
        {
            std::vector<BYTE> damaged = block;
            damaged[at] = damage;
            const CFileVersionInformationOfBlock info(damaged);
            (void)info.GetFileVersion();
            (void)info.GetProductName();
            (void)info.GetTranslation();
        }
}

}  // namespace
}  // namespace FileVersionInformationTestLocal
