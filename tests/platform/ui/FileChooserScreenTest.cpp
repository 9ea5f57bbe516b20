// The display module's file chooser on a screen of 1024 x 600 without a window manager, as a
// user meets it: GTK's beside the 64-bit library, FLTK's own beside the 32-bit one.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ui/ScreenTestSupport.h"
#include "platform/ui/ScreenUser.h"

namespace FileChooserScreenTestLocal
{
namespace
{
// The chooser opens within the screen with the keyboard, and a name typed into its emptied name
// field comes back as typed, in the folder the chooser shows (not the process's own). GTK's
// chooser opens at the size it last had, which it keeps in the user's settings: here the size an
// earlier session on a larger screen left, taller than this screen.
TEST(FileChooserScreen, ANameTypedIntoTheEmptiedFieldComesBackAsTyped)
{
    ZUNA_ON_SCREEN_OF("1024x600x24");
    char pattern[] = "/tmp/zuna-chooser-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // The toolkits' settings and lists of recent files in the test's own folder, not the user's.
    std::filesystem::create_directories(folder + "/config/gtk-2.0");
    std::ofstream(folder + "/config/gtk-2.0/gtkfilechooser.ini")
        << "[Filechooser Settings]\nGeometryX=0\nGeometryY=0\nGeometryWidth=780\nGeometryHeight=618\n";
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();

    CFileDialogRequest request;
    request.open = false;
    request.overwritePrompt = true;
    request.title = "Save Typed Name";
    request.fileName = folder + "/Offered.csv";
    request.filter = "CSV Files (*.csv)|*.csv||";
    screen_test::CChooserTyping user(request.title, "xy.csv");
    const BOOL chosen = scope.backend->FileDialog(request);
    const screen_test::SChooserTyping seen = user.Result();
    std::filesystem::remove_all(folder);

    ASSERT_TRUE(seen.found) << "no chooser showed";
    EXPECT_TRUE(seen.hadKeyboard) << "the chooser never had the keyboard";
    const CRect& at = seen.place;
    EXPECT_TRUE(at.left >= 0 && at.top >= 0 && at.right <= seen.screen.cx && at.bottom <= seen.screen.cy)
        << "the chooser at " << at.left << "," << at.top << " to " << at.right << "," << at.bottom
        << " reaches beyond the screen of " << seen.screen.cx << " x " << seen.screen.cy;
    EXPECT_FALSE(seen.closedByUser) << "Return did not end the chooser";
    EXPECT_TRUE(chosen);
    EXPECT_EQ(request.fileName, folder + "/xy.csv");
    // Beside the 64-bit library the chooser was GTK's, not FLTK's own in its place.
    if constexpr (sizeof(void*) == 8)
    {
        void* gtk = dlopen("libgtk-x11-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(gtk, nullptr) << "FLTK found no GTK 2 (Debian package libgtk2.0-0) and showed its own chooser";
        if (gtk)
            dlclose(gtk);
    }
}
} // namespace
} // namespace FileChooserScreenTestLocal
