#include <gtest/gtest.h>

#include <optional>

#include "plc/IniFile.h"

namespace IniFileTestLocal
{
namespace
{

namespace
{
class CText
{
public:
    explicit CText(const std::string& text)
    {
        m_file.Write(text.data(), static_cast<UINT>(text.size()));
        m_file.SeekToBegin();
        m_ini.Open(&m_file);
    }
    std::optional<std::string> String(const std::string& pattern, const std::string& key)
    {
        std::string value;
        if (!m_ini.ReadIniString(pattern, key, &value))
            return std::nullopt;
        return value;
    }
    CIniFile& Ini() { return m_ini; }
    CMemFile& File() { return m_file; }

private:
    CMemFile m_file;
    CIniFile m_ini;
};

const std::string summary = "[Header]\r\n"
                            "Date=01.02.2010 10.20\r\n"
                            "Visum=AB\r\n"
                            "[Version]\r\n"
                            "SoftwareVersion=0x2126\r\n"
                            "Count=65535\r\n"
                            "[Other]\r\n"
                            "HardwareVersion=0x6220\r\n";
} // namespace

TEST(IniFile, KeysValuesAndSectionPatterns)
{
    struct Case
    {
        std::string text;
        const char* pattern;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        // Nothing is trimmed; the key ends at the first '=', later ones are left out.
        {"[S]\r\nKey = Value\r\n", "S", "Key", std::nullopt},
        {"[S]\r\nKey = Value\r\n", "S", "Key ", " Value"},
        {"[S]\r\na=b=c\r\n", "S", "a", "bc"},
        {"[S]\r\nflag\r\n", "S", "flag", ""},
        {"[S]\r\nlast=no line end", "S", "last", "no line end"},
        // Section names are patterns, compared case-sensitively; keys exactly.
        {"[version]\r\nk=1\r\n", "Version", "k", std::nullopt},
        {"[Version]\r\nk=1\r\n", "Ver*", "k", "1"},
        {"[Version]\r\nk=1\r\n", "*sion", "k", "1"},
        {"[Version]\r\nk=1\r\n", "V*n", "k", "1"},
        {"[Version]\r\nK=1\r\n", "Version", "k", std::nullopt},
        {"[A]\r\nk=1\r\n", "?", "k", "1"},
        {"[ax]\r\nk=1\r\n", "?x", "k", std::nullopt},
        {"[]\r\nk=1\r\n", "*", "k", "1"},
        {"[]\r\nk=1\r\n", "**", "k", "1"},
        {"[]\r\nk=1\r\n", "", "k", std::nullopt},
        // A '[' without its ']' on the line begins no section.
        {"[S\r\n]\r\nk=1\r\n", "S", "k", std::nullopt},
        // A CR without its LF ends the reading of the section.
        {"[S]\r\na=1\rb=2\r\n", "S", "b", std::nullopt},
        // The lookup ends at the next section: its keys are not the first one's.
        {"[Version]\r\nSoftwareVersion=1\r\n[Other]\r\nHardwareVersion=2\r\n", "Version", "HardwareVersion",
         std::nullopt},
        // ... but a '[' inside a line ends nothing.
        {"[Files]\r\nFile0=a[1].bin\r\nFile1=b\r\n", "Files", "File1", "b"},
        {"", "S", "k", std::nullopt},
        // Summaries written on Linux end their lines in LF alone, also mixed with CR LF.
        {"[Header]\nDate=01.02.2010 10.20\n[Version]\nSoftwareVersion=0x2126\n", "Version", "SoftwareVersion",
         "0x2126"},
        {"[Version]\nSoftwareVersion=1\n[Other]\nHardwareVersion=2\n", "Version", "HardwareVersion", std::nullopt},
        {"[S]\na=1\r\nb=2\n", "S", "b", "2"},
        {"[S\n]\nk=1\n", "S", "k", std::nullopt},
    };
    for (const Case& c : cases)
    {
        CText text(c.text);
        EXPECT_EQ(text.String(c.pattern, c.key), c.value) << c.text << " / " << c.pattern << " / " << c.key;
    }
}

TEST(IniFile, LookupsOneAfterAnotherFindEachSection)
{
    CText text(summary);
    // Each search starts behind the last section found and wraps around the end.
    EXPECT_EQ(text.String("Version", "SoftwareVersion"), "0x2126");
    EXPECT_EQ(text.String("Header", "Visum"), "AB");
    EXPECT_EQ(text.File().GetPosition(), 0u);
    EXPECT_EQ(text.String("Version", "Missing"), std::nullopt);
    EXPECT_EQ(text.File().GetPosition(), summary.find("[Version]") - 1);
    EXPECT_EQ(text.String("Other", "HardwareVersion"), "0x6220");
    EXPECT_EQ(text.String("Header", "Date"), "01.02.2010 10.20");
    EXPECT_EQ(text.String("Missing", "Date"), std::nullopt);
    EXPECT_FALSE(text.Ini().Open(&text.File())) << "a second file is refused";
}

TEST(IniFile, NumbersAndDates)
{
    struct Case
    {
        const char* value;
        int mode;
        std::optional<WORD> number;
    };
    const Case cases[] = {
        {"0x2126", CIniFile::HEXADECIMAL, 0x2126},
        {"2126", CIniFile::HEXADECIMAL, 0x2126},
        {"0x0000FFFF", CIniFile::HEXADECIMAL, 0xFFFF},
        {"0x12345", CIniFile::HEXADECIMAL, std::nullopt},
        {"0xG1", CIniFile::HEXADECIMAL, std::nullopt},
        {"65535", CIniFile::DECIMAL, 65535},
        {"65536", CIniFile::DECIMAL, std::nullopt},
        {"0x10", CIniFile::DECIMAL, std::nullopt},
        {"12", 2, std::nullopt},
    };
    for (const Case& c : cases)
    {
        CText text(std::string("[N]\r\nn=") + c.value + "\r\n");
        WORD number = 7;
        const BOOL read = text.Ini().ReadIniNumber("N", "n", &number, c.mode);
        EXPECT_EQ(read != FALSE, c.number.has_value()) << c.value;
        if (c.number)
        {
            EXPECT_EQ(number, *c.number) << c.value;
        }
    }
    CText text(summary);
    TIME64 time = 0, expected = 0;
    ASSERT_TRUE(MakeLocalTime({2010, 2, 1, 10, 20, 0}, &expected));
    EXPECT_TRUE(text.Ini().ReadIniDateTime("Header", "Date", &time));
    EXPECT_EQ(time, expected);
    EXPECT_FALSE(text.Ini().ReadIniDateTime("Header", "Visum", &time));
    WORD number = 0;
    EXPECT_FALSE(text.Ini().ReadIniNumber("Version", "Missing", &number, CIniFile::HEXADECIMAL));

    CIniFile detached;
    std::string value;
    EXPECT_FALSE(detached.ReadIniString("Header", "Date", &value));
}

TEST(IniFile, ANumberOrDateFoundLeavesTheFileBeforeItsSectionEvenWhenItDoesNotConvert)
{
    CText text(summary);
    const ULONGLONG beforeVersion = summary.find("[Version]") - 1;
    WORD number = 7;
    TIME64 time = 5;
    // A bad mode is refused before any search.
    EXPECT_FALSE(text.Ini().ReadIniNumber("Version", "SoftwareVersion", &number, 2));
    EXPECT_EQ(text.File().GetPosition(), 0u);
    EXPECT_TRUE(text.Ini().ReadIniNumber("Version", "SoftwareVersion", &number, CIniFile::HEXADECIMAL));
    EXPECT_EQ(number, 0x2126);
    EXPECT_EQ(text.File().GetPosition(), beforeVersion);
    // A missing key leaves the file where the search ended: at the next section.
    EXPECT_FALSE(text.Ini().ReadIniNumber("Version", "Missing", &number, CIniFile::HEXADECIMAL));
    EXPECT_EQ(text.File().GetPosition(), summary.find("[Other]"));
    // A value that does not convert is not delivered, but the file is set back all the same.
    EXPECT_FALSE(text.Ini().ReadIniDateTime("Version", "SoftwareVersion", &time));
    EXPECT_EQ(time, 5);
    EXPECT_EQ(text.File().GetPosition(), beforeVersion);
    EXPECT_FALSE(text.Ini().ReadIniNumber("Version", "Count", nullptr, CIniFile::DECIMAL));
    EXPECT_EQ(text.File().GetPosition(), beforeVersion);
    // The first section has no byte before it: the file stays behind the key found.
    EXPECT_FALSE(text.Ini().ReadIniNumber("Header", "Visum", &number, CIniFile::DECIMAL));
    EXPECT_EQ(number, 0x2126);
    EXPECT_EQ(text.File().GetPosition(), summary.find("[Version]"));
    EXPECT_FALSE(text.Ini().ReadIniDateTime("Header", "Date", nullptr));
    EXPECT_EQ(text.File().GetPosition(), summary.find("Visum"));
}

}  // namespace
}  // namespace IniFileTestLocal
