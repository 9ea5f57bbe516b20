// The display module's file chooser on a screen of 1024 x 600 without a window manager, as a
// user meets it: GTK's beside the 64-bit library, FLTK's own beside the 32-bit one.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenTestSupport.h"
#include "platform/ui/ScreenUser.h"

namespace FileChooserScreenTestLocal
{
namespace
{
// The X key symbols of Tab and Return, and X's mask of Shift.
constexpr unsigned long k_Tab = 0xFF09, k_Return = 0xFF0D;
constexpr unsigned k_Shift = 1;

// A folder of the test's own, where the toolkits keep their settings and lists of recent files
// too, not in the user's.
class CChooserFolder
{
public:
    CChooserFolder()
    {
        char pattern[] = "/tmp/zuna-chooser-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
        setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
        setenv("HOME", path.c_str(), 1);
    }
    ~CChooserFolder()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
    std::string Text(const std::string& name) const
    {
        std::ostringstream text;
        text << std::ifstream(path + "/" + name).rdbuf();
        return text.str();
    }
    std::string path;
};

CFileDialogRequest SaveRequest(const CChooserFolder& folder)
{
    CFileDialogRequest request;
    request.open = false;
    request.overwritePrompt = true;
    request.title = "Save Typed Name";
    request.fileName = folder.path + "/Offered.csv";
    request.filter = "CSV Files (*.csv)|*.csv||";
    return request;
}

// The dialog the chooser opens over, as a dialog's Save As opens it.
const SControlTemplate ownerControls[] = {
    {IDOK, EControlKind::defaultButton, "OK", {60, 30, 50, 14}, WS_TABSTOP},
};
const SDialogTemplate ownerTemplate = {901, "Chooser Owner", 120, 50, DS_MODALFRAME | DS_SYSMENU, ownerControls};

// Runs the body from the owner's modal loop once the owner shows, then closes the owner.
void OverAnOwner(screen_test::CScreenScope& scope, const std::function<void()>& body)
{
    CDialog owner(ownerTemplate);
    screen_test::CProbe probe;
    probe.step = [&] {
        if (scope.backend->CaptureWindow(owner).pixels.empty())
            return false;
        body();
        owner.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return true;
    };
    probe.dialog = &owner;
    probe.Start(300000);
    EXPECT_EQ(owner.DoModal(), IDCANCEL);
}

// Whether every turn's window showed and had the keyboard (the user stops at one that has not).
bool ExpectTheKeyboardAtEveryTurn(const screen_test::SChooserUse& use, size_t turns)
{
    EXPECT_EQ(use.turns.size(), turns) << "the user stopped at a window that never had the keyboard";
    for (size_t t = 0; t < use.turns.size(); ++t)
    {
        EXPECT_TRUE(use.turns[t].found) << "turn " << t << ": no window showed";
        EXPECT_TRUE(use.turns[t].hadKeyboard) << "turn " << t << ": the window never had the keyboard";
    }
    return use.turns.size() == turns && use.turns.back().hadKeyboard;
}

// The chooser opens within the screen with the keyboard, and a name typed into its emptied name
// field comes back as typed, in the folder the chooser shows (not the process's own); so does a
// whole path. GTK's chooser opens at the size it last had, which it keeps in the user's settings:
// here the size an earlier session on a larger screen left, taller than this screen.
TEST(FileChooserScreen, ANameOrAPathTypedIntoTheEmptiedFieldComesBackAsTyped)
{
    ZUNA_ON_SCREEN_OF("1024x600x24");
    CChooserFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::filesystem::create_directories(folder.path + "/config/gtk-2.0");
    std::filesystem::create_directories(folder.path + "/Sub");
    std::ofstream(folder.path + "/config/gtk-2.0/gtkfilechooser.ini")
        << "[Filechooser Settings]\nGeometryX=0\nGeometryY=0\nGeometryWidth=780\nGeometryHeight=618\n";
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    const struct
    {
        const char* name;
        std::string typed;
        std::string chosen;
    } cases[] = {
        {"a name", "xy.csv", folder.path + "/xy.csv"},
        {"a whole path", folder.path + "/Sub/Whole.csv", folder.path + "/Sub/Whole.csv"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFileDialogRequest request = SaveRequest(folder);
        screen_test::CChooserUser user(request.title, {{-1, c.typed, {}}});
        const BOOL chosen = scope.backend->FileDialog(request);
        const screen_test::SChooserUse use = user.Result();
        if (!ExpectTheKeyboardAtEveryTurn(use, 1))
            continue;
        const CRect& at = use.turns[0].place;
        EXPECT_TRUE(at.left >= 0 && at.top >= 0 && at.right <= use.screen.cx && at.bottom <= use.screen.cy)
            << "the chooser at " << at.left << "," << at.top << " to " << at.right << "," << at.bottom
            << " reaches beyond the screen of " << use.screen.cx << " x " << use.screen.cy;
        EXPECT_FALSE(use.closedByUser) << "Return did not end the chooser";
        EXPECT_TRUE(chosen);
        EXPECT_EQ(request.fileName, c.chosen);
    }
    // Beside the 64-bit library the chooser was GTK's, not FLTK's own in its place.
    if constexpr (sizeof(void*) == 8)
    {
        void* gtk = dlopen("libgtk-x11-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(gtk, nullptr) << "FLTK found no GTK 2 (Debian package libgtk2.0-0) and showed its own chooser";
        if (gtk)
            dlclose(gtk);
    }
}

// Each opening of the chooser in a process takes the keyboard, over a dialog that had it before:
// the second and the third, and the one that comes back after No in the question whether to
// replace a file that the chosen filter's extension names. The dialog has the keyboard back as
// the server sees it once the chooser's call returns, not only once its program next waits:
// given later, it would take the keyboard from the chooser opened next.
TEST(FileChooserScreen, EveryOpeningInAProcessTakesTheKeyboard)
{
    ZUNA_ON_SCREEN_OF("1024x600x24");
    CChooserFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::ofstream(folder.path + "/kept.csv") << "kept\n";
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    struct SCase
    {
        const char* name;
        std::vector<screen_test::SChooserTurn> turns;
        const char* chosen;
    };
    const SCase cases[] = {
        {"the first", {{-1, "first.csv", {}}}, "first.csv"},
        {"the second", {{-1, "second.csv", {}}}, "second.csv"},
        // The library asks (Yes, No) about the name the extension completed; FLTK's own chooser
        // completes a name typed to the file's it lists, and asks itself (OK, Cancel). Tab moves
        // from the default to No, to Cancel.
        {"the third, after No",
         {{-1, "kept", {}}, {-1, "", {{k_Tab}, {k_Return}}}, {-1, "third", {}}},
         "third.csv"},
    };
    OverAnOwner(scope, [&] {
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            CFileDialogRequest request = SaveRequest(folder);
            request.filterExtension = true;
            screen_test::CChooserUser user(request.title, c.turns);
            const BOOL chosen = scope.backend->FileDialog(request);
            EXPECT_TRUE(screen_test::KeyboardIsIn(ownerTemplate.caption)) << "the owner has not the keyboard back";
            const screen_test::SChooserUse use = user.Result();
            ExpectTheKeyboardAtEveryTurn(use, c.turns.size());
            EXPECT_FALSE(use.closedByUser);
            EXPECT_TRUE(chosen);
            EXPECT_EQ(request.fileName, folder.path + "/" + c.chosen);
        }
    });
    EXPECT_EQ(folder.Text("kept.csv"), "kept\n");
}

// The chooser's own question whether to replace a file named with its extension has the
// keyboard and shows where its focus is; Tab to Cancel and Return keep the file, and the chooser
// that comes back has the keyboard again.
TEST(FileChooserScreen, TabToCancelInTheReplaceQuestionKeepsTheFile)
{
    ZUNA_ON_SCREEN_OF("1024x600x24");
    CChooserFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::ofstream(folder.path + "/kept.csv") << "kept\n";
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    OverAnOwner(scope, [&] {
        CFileDialogRequest request = SaveRequest(folder);
        // Shift+Tab moves from the default (Replace, OK) to Cancel in GTK's question as in FLTK's.
        screen_test::CChooserUser user(
            request.title, {{-1, "kept.csv", {}}, {-1, "", {{k_Tab, k_Shift}, {k_Return}}}, {0, "other.csv", {}}});
        const BOOL chosen = scope.backend->FileDialog(request);
        const screen_test::SChooserUse use = user.Result();
        if (!ExpectTheKeyboardAtEveryTurn(use, 3))
            return;
        ASSERT_EQ(use.turns[1].keysRedrew.size(), 2u);
        EXPECT_TRUE(use.turns[1].keysRedrew[0]) << "the focus moved by Shift+Tab does not show";
        EXPECT_FALSE(use.closedByUser);
        EXPECT_TRUE(chosen);
        EXPECT_EQ(request.fileName, folder.path + "/other.csv");
    });
    EXPECT_EQ(folder.Text("kept.csv"), "kept\n");
}
} // namespace
} // namespace FileChooserScreenTestLocal
