// The library's own name and version, and the texts of error codes: exports that need no model.

#include <cstring>
#include <string>

#include "ApiWorld.h"

namespace
{
using apitest::kUntouched;

TEST(LibraryInfoTest, NameAndVersionComeFromTheCompiledInRecord)
{
    char name[64] = {};
    char version[32] = {};
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_GetDriverInfo(name, sizeof name, version, sizeof version, &code));
    EXPECT_STREQ(name, "ZunaPCmd");
    EXPECT_STREQ(version, "1.0.0.0");
    EXPECT_EQ(code, kUntouched) << "success leaves the code as it was";
}

TEST(LibraryInfoTest, AVersionThatDoesNotFitFailsAfterTheNameWasCopied)
{
    char name[64] = {};
    char version[3] = {'x', 'y', 'z'};
    DWORD code = 0;
    EXPECT_FALSE(VCM_GetDriverInfo(name, 64, version, 3, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
    EXPECT_STREQ(name, "ZunaPCmd");
    EXPECT_EQ(std::string(version, 3), "xyz");

    // The name needs its length plus the terminating zero.
    char shortName[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
    EXPECT_FALSE(VCM_GetDriverInfo(shortName, 8, version, 3, &code));
    EXPECT_EQ(std::string(shortName, 8), "--------");
}

TEST(LibraryInfoTest, NullBuffersAreNullPointers)
{
    char buffer[64];
    DWORD code = 0;
    EXPECT_FALSE(VCM_GetDriverInfo(nullptr, 64, buffer, 64, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    code = 0;
    EXPECT_FALSE(VCM_GetDriverInfo(buffer, 64, nullptr, 64, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_NULL_POINTER);
    EXPECT_FALSE(VCM_GetDriverInfo(nullptr, 64, nullptr, 64, nullptr)) << "a null code pointer is allowed";
}

TEST(LibraryInfoTest, ErrorTextsFitTheirBufferOrAreNotCopied)
{
    struct Case
    {
        DWORD code;
        WORD size;
        BOOL result;
        const char* text; // null: the buffer stays as it was
    };
    const Case cases[] = {
        {0x10000001, 15, TRUE, "Internal Error"},
        {0x10000001, 14, FALSE, nullptr},
        {0x06020000, 64, TRUE, "Object does not exist"},
        {0x7FFF1234, 64, FALSE, "Unknown Error"},
        {0x7FFF1234, 13, FALSE, nullptr},
        // No error: a known code of no text.
        {0, 1, TRUE, ""},
    };
    for (const Case& c : cases)
    {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(VCM_GetDriverErrorInfo(c.code, buffer, c.size), c.result) << std::hex << c.code << " " << c.size;
        if (c.text)
            EXPECT_STREQ(buffer, c.text);
        else
            EXPECT_EQ(buffer[0], '#');
    }
    EXPECT_FALSE(VCM_GetDriverErrorInfo(0x10000001, nullptr, 64));
    char text[4] = "###";
    EXPECT_TRUE(VCM_GetErrorInfo(0, text, sizeof text));
    EXPECT_STREQ(text, "");
}

// The abort codes of CiA 301 that a device may send beyond the older ones, named by both texts
// a host asks for: no data beyond a history's count, for one.
TEST(LibraryInfoTest, TheLaterAbortCodesOfCiA301HaveTheirTexts)
{
    const struct
    {
        DWORD code;
        const char* text;
    } rows[] = {
        {0x060A0023, "Resource not available: SDO connection"},
        {0x08000023, "Object dictionary generation failed or no object dictionary present"},
        {0x08000024, "No data available"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.code);
        char driverText[128] = "";
        char text[128] = "";
        EXPECT_TRUE(VCM_GetDriverErrorInfo(row.code, driverText, sizeof driverText));
        EXPECT_STREQ(driverText, row.text);
        EXPECT_TRUE(VCM_GetErrorInfo(row.code, text, sizeof text));
        EXPECT_STREQ(text, row.text);
    }
}
} // namespace
