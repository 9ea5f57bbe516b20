// The PLC variable table of a compiled project: the variable-information file found below the
// project folder, its "Variable" elements, and the lookup by exact name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "parameters/VariableInfoFile.h"

namespace VariableInfoFileTestLocal
{
namespace
{

namespace
{
namespace fs = std::filesystem;

class VariableInfoFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zuna-variables-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        project = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(project, ignored);
    }

    // A file below the project folder with the variables given as XML elements.
    void Write(const std::string& relativePath, const std::string& variables)
    {
        const fs::path path = project / relativePath;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Variables>\n"
                            << variables << "</Variables>\n";
    }

    static UINT64 AddressOf(const CVariableInfoFile& table, const std::string& name)
    {
        UINT64 address = 0xDEAD;
        EXPECT_TRUE(table.FindVariable(name, &address)) << name;
        return address;
    }

    fs::path project;
};
} // namespace

TEST_F(VariableInfoFileTest, ReadsTheVariablesOfTheFirstFileFoundBelowTheProject)
{
    // Two levels deep, and a second file in a folder met later in name order.
    Write("b/Output/Main.VariableInfo.xml",
          "<Variable Name=\"Speed\" Type=\"INT\" SelectionAddress=\"0x0000000100002010\"/>\n"
          "<Other Name=\"Hidden\" SelectionAddress=\"7\"/>\n"
          "<Variable Name=\"Ramp\" Type=\"DINT\" SelectionAddress=\"FFFFFFFF00000001\"/>\n"
          "<Variable Name=\"Flag\" Type=\"BOOL\"/>\n"
          "<Variable Name=\"Speed\" SelectionAddress=\"0x99\"/>\n");
    Write("c/VariableInfo.xml", "<Variable Name=\"Later\" SelectionAddress=\"0x1\"/>\n");
    // Another case of the name is another name.
    Write("a/variableinfo.xml", "<Variable Name=\"Wrong\" SelectionAddress=\"0x1\"/>\n");

    CVariableInfoFile table;
    ASSERT_TRUE(table.Load(project.string()));
    EXPECT_EQ(AddressOf(table, "Speed"), 0x0000000100002010u); // the first of the name
    EXPECT_EQ(AddressOf(table, "Ramp"), 0xFFFFFFFF00000001u);
    EXPECT_EQ(AddressOf(table, "Flag"), 0u); // no address given
    UINT64 untouched = 0x55;
    for (const char* absent : {"speed", "Hidden", "Later", "Wrong", ""})
    {
        EXPECT_FALSE(table.FindVariable(absent, &untouched)) << absent;
        EXPECT_EQ(untouched, 0x55u);
    }

    // A second load appends; emptied, the table finds nothing.
    ASSERT_TRUE(table.Load((project / "c").string() + "/"));
    EXPECT_EQ(AddressOf(table, "Later"), 1u);
    EXPECT_EQ(AddressOf(table, "Speed"), 0x0000000100002010u);
    table.RemoveAll();
    EXPECT_FALSE(table.FindVariable("Speed", nullptr));
}

TEST_F(VariableInfoFileTest, FindsNothingWhereThereIsNoReadableFile)
{
    CVariableInfoFile table;
    EXPECT_FALSE(table.Load(""));
    EXPECT_FALSE(table.Load((project / "missing").string()));
    // A folder that links back to the project is not descended into, so the search ends.
    fs::create_directories(project / "a");
    fs::create_directory_symlink(project, project / "a" / "loop");
    EXPECT_FALSE(table.Load(project.string()));

    // Beside such a link the real file is found.
    fs::create_directories(project / "b");
    std::ofstream(project / "b" / "VariableInfo.xml")
        << "<Variables><Variable Name=\"Speed\" Type=\"INT\" SelectionAddress=\"0x20\"/></Variables>";
    UINT64 address = 0;
    EXPECT_TRUE(table.Load(project.string()));
    EXPECT_TRUE(table.FindVariable("Speed", &address));
    EXPECT_EQ(address, 0x20u);
    table.RemoveAll();
    fs::remove_all(project / "b");

    std::ofstream(project / "a" / "ProjectVariableInfo.xml") << "<Variables><Variable Name=";
    EXPECT_FALSE(table.Load(project.string()));
    EXPECT_FALSE(table.FindVariable("", nullptr));
}

}  // namespace
}  // namespace VariableInfoFileTestLocal
