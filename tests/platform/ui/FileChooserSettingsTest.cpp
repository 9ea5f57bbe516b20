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
} // namespace
} // namespace FileChooserSettingsTestLocal
