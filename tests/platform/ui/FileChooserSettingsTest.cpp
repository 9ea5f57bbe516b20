// What FLTK's file chooser is given for the library's open and save dialogs.

#include <gtest/gtest.h>

#include "modules/fltk/FileChooserSettings.h"

namespace FileChooserSettingsTestLocal
{
namespace
{
TEST(FileChooserSettings, TitleFolderNameAndFilterAsTheSystemShowsThem)
{
    const char* names[] = {"RecordedData Files (*.rda)", "CSV Files (*.csv)", "Report Files"};
    const char* patterns[] = {"*.rda", "*.csv", "*.txt"};
    char path[64] = "";
    ZunaUiFileRequest save{0, 1, nullptr, "", names, patterns, 3, 2, path, sizeof path};
    SChooserSettings s = ChooserSettings(save, "/home/ann/");
    EXPECT_EQ(s.title, "Save As");
    EXPECT_EQ(s.directory, "/home/ann/") << "the current folder, not the recent files";
    EXPECT_EQ(s.presetFile, "");
    // The chooser writes "(*.rda)" after each name itself.
    EXPECT_EQ(s.filter, "RecordedData Files \t*.rda\nCSV Files \t*.csv\nReport Files \t*.txt");
    EXPECT_EQ(s.filterValue, 1);

    ZunaUiFileRequest open{1, 0, "", "/data/r/Report.txt", names, patterns, 1, 9, path, sizeof path};
    s = ChooserSettings(open, "/home/ann/");
    EXPECT_EQ(s.title, "Open");
    EXPECT_EQ(s.directory, "/data/r/");
    EXPECT_EQ(s.presetFile, "/data/r/Report.txt");
    EXPECT_EQ(s.filterValue, 0) << "an index past the filters takes the last";

    ZunaUiFileRequest named{0, 0, "Export", "Report.htm", nullptr, nullptr, 0, 1, path, sizeof path};
    s = ChooserSettings(named, "/tmp/");
    EXPECT_EQ(s.title, "Export");
    EXPECT_EQ(s.directory, "/tmp/");
    EXPECT_EQ(s.presetFile, "/tmp/Report.htm") << "a bare name is offered in the folder the chooser opens";
    EXPECT_EQ(s.filter, "");
}

// A name typed into FLTK's chooser's emptied field goes into the folder the chooser shows.
TEST(FileChooserSettings, ATypedNameIsPutInTheChoosersFolder)
{
    const struct
    {
        const char* text;
        const char* folder;
        const char* named;
        int moved;
    } rows[] = {
        {"x", "/data/r", "/data/r/x", 8},
        {"xy.csv", "/data/r/", "/data/r/xy.csv", 8},
        {"x", "/", "/x", 1},
        {"/tmp/x", "/data/r", "/tmp/x", 0}, // a path already
        {"~/x", "/data/r", "~/x", 0},       // the chooser expands these itself
        {"$HOME/x", "/data/r", "$HOME/x", 0},
        {"", "/data/r", "", 0},
        {"x", "", "x", 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        const SChooserName name = NameInFolder(row.text, row.folder);
        EXPECT_EQ(name.text, row.named);
        EXPECT_EQ(name.moved, row.moved);
    }
}

// A whole path typed into FLTK's chooser's field goes back to what was typed where the chooser's
// own handling wrote the field anew, not where it completed what was typed.
TEST(FileChooserSettings, AWholePathTypedIsLostOnlyWhereTheFieldWasWrittenAnew)
{
    const struct
    {
        const char* typed;
        const char* shown;
        bool lost;
    } rows[] = {
        {"/", "", true},                          // the list of the file systems, the field emptied
        {"/tmp/", "/tmp/", false},                // the folder it went to
        {"/tmp/w", "/tmp/w110b", false},          // completed after the typed text
        {"/tmp/w110b/x.csv", "/tmp/w110b/x.csv", false},
        {"/t", "/home/ann/t/", true},             // made absolute against the process's folder
        {"tmp/", "/home/ann/tmp/", false},        // a name, not a path
        {"/data/$D/x", "/data/r/x", false},       // the chooser expands these itself
        {"/data/~/x", "/home/ann/x", false},
        {"", "", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(TypedPathLost(row.typed, row.shown), row.lost);
    }
}
} // namespace
} // namespace FileChooserSettingsTestLocal
