#pragma once
// Smoke tests on a real screen: the test runs again in a child process under xvfb-run (Debian
// xvfb), where the display module shows its windows on a virtual X server. A probe window's
// timer, run by the dialog's own modal loop, reads what the screen shows and then closes the
// dialog by a posted command, as a user's click would.
//
//   TEST(Screen, Something)
//   {
//       ZUNA_ON_SCREEN();           // skips without xvfb-run or the module; the parent ends here
//                                   // (ZUNA_ON_SCREEN_OF("1024x600x24") on a smaller screen)
//       ... the body, run in the child with the display module installed ...
//   }
//
// With ZUNA_REQUIRE_SCREEN=1 in the environment (scripts/test.sh, and so CI, sets it) a screen
// test that finds no screen fails instead: a package that did not install must not leave a run
// green with its screen tests skipped.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/MessageService.h"
#include "platform/Module.h"
#include "platform/ui/DisplayModuleBackend.h"
#include "platform/ui/Window.h"
#include "platform/ui/UiModuleInterface.h"

namespace screen_test
{
inline bool IsChild()
{
    const char* flag = std::getenv("ZUNA_SCREEN_TEST_CHILD");
    return flag && std::string(flag) == "1";
}

inline std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// The module beside the test program, where the library's loader looks for it.
inline std::string ModulePath()
{
    const std::string self = GetOwnModulePath();
    return self.substr(0, self.rfind('/') + 1) + ZUNA_UI_MODULE_FILE;
}

// True where a screen test must run rather than skip.
inline bool ScreenRequired()
{
    const char* flag = std::getenv("ZUNA_REQUIRE_SCREEN");
    return flag && std::string(flag) == "1";
}

inline std::string CurrentTestFilter()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// A temporary file of sanitizer suppressions, one a line; its path ("" when none was made).
inline std::string SuppressionFile(const char* lines)
{
    char path[] = "/tmp/zuna-screen-suppressions-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    [[maybe_unused]] const ssize_t n = write(fd, lines, std::char_traits<char>::length(lines));
    close(fd);
    return path;
}

// Runs the current test in a child under xvfb-run on a screen of the size ("1280x1024x24");
// true when it passed there.
inline bool RunChild(std::string& output, const std::string& screen)
{
    const std::string xvfb = FindProgram("xvfb-run");
    // FLTK and the X libraries keep their caches for the life of the process, as GTK and GLib
    // keep what FLTK's use of GTK's chooser made (the module frees what GTK hands it to free).
    const std::string leaks =
        SuppressionFile("leak:libfltk\nleak:libX11\nleak:libxcb\nleak:libfontconfig\nleak:libXft\n"
                        "leak:libXcursor\nleak:libXrender\nleak:libfreetype\nleak:libXinerama\n"
                        "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgtk-x11-2.0.so\nleak:libgdk-x11-2.0.so\n");
    // GTK's file chooser runs threads of its own, whose locks (GLib's) the race detector does not
    // see: what they share with GTK and its fonts is theirs.
    const std::string races =
        SuppressionFile("race:libglib-2.0.so\nrace:libgobject-2.0.so\nrace:libgio-2.0.so\nrace:libgtk-x11-2.0.so\n"
                        "race:libgdk-x11-2.0.so\nrace:libpango\nrace:libfontconfig.so\n");
#ifdef ZUNA_TEST_EMULATOR
    const std::string emulator = ZUNA_TEST_EMULATOR; // the 32-bit tree's programs run under qemu-i386
#else
    const std::string emulator;
#endif
    const std::string command = "ZUNA_SCREEN_TEST_CHILD=1 LSAN_OPTIONS=suppressions=" + leaks +
                                " TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=" + races + "\"" +
                                " timeout 300 " + xvfb + " -a -s '-screen 0 " + screen + "' " + emulator + " '" +
                                GetOwnModulePath() + "' --gtest_filter=" + CurrentTestFilter() + " 2>&1";
    bool passed = false;
    // Two xvfb-run at once may pick the same server number: one of them tries again.
    for (int attempt = 0; attempt < 3 && !passed; ++attempt)
    {
        output.clear();
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            break;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        const int status = pclose(pipe);
        passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
        if (output.find("Server is already active") == std::string::npos &&
            output.find("Xvfb failed to start") == std::string::npos)
            break;
    }
    for (const std::string& file : {leaks, races})
        if (!file.empty())
            unlink(file.c_str());
    return passed;
}

// The display module's backend installed, and no message-box handler in its way.
class CScreenScope
{
public:
    CScreenScope() : backend(std::make_shared<CDisplayModuleBackend>()), m_previous(SetUiBackend(backend))
    {
        m_previousHandler = SetMessageBoxHandler(nullptr);
    }
    ~CScreenScope()
    {
        SetMessageBoxHandler(m_previousHandler);
        SetUiBackend(m_previous);
    }
    std::shared_ptr<CDisplayModuleBackend> backend;

private:
    std::shared_ptr<IUiBackend> m_previous;
    MessageBoxHandler m_previousHandler;
};

// The timer of a hidden window of the test's thread: the modal loop of whatever dialog is open
// runs it.
class CProbe : public CWnd
{
public:
    // Called every 50 ms until it returns true or the time is up; then the dialog (or the one
    // holding the focus) is cancelled, so that a test never hangs.
    std::function<bool()> step;
    CWnd* dialog = nullptr;
    bool done = false;

    void Start(DWORD timeoutMs = 10000)
    {
        CreateChild(nullptr, 0, CRect(), "probe", WS_HIDDEN);
        m_left = timeoutMs / 50;
        SetTimer(1, 50);
    }

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message != WM_TIMER)
            return CWnd::OnWndMsg(message, w, l, result);
        if (done)
            return TRUE;
        if (step())
            done = true;
        else if (--m_left == 0)
        {
            done = true;
            CWnd* target = dialog ? dialog : (GetFocus() ? GetFocus()->GetTopLevel() : nullptr);
            if (target)
                target->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        }
        if (done)
            KillTimer(1);
        return TRUE;
    }

private:
    DWORD m_left = 0;
};

// How many different colours the picture has inside the rectangle.
inline size_t ColourCount(const CRasterImage& image, const CRect& rect)
{
    std::vector<COLORREF> seen;
    for (int y = std::max<LONG>(rect.top, 0); y < std::min<LONG>(rect.bottom, image.height); ++y)
        for (int x = std::max<LONG>(rect.left, 0); x < std::min<LONG>(rect.right, image.width); ++x)
            if (std::find(seen.begin(), seen.end(), image.Pixel(x, y)) == seen.end())
            {
                seen.push_back(image.Pixel(x, y));
                if (seen.size() > 16)
                    return seen.size();
            }
    return seen.size();
}
} // namespace screen_test

#define ZUNA_ON_SCREEN() ZUNA_ON_SCREEN_OF("1280x1024x24")

// The same on a screen of that size (width x height x depth).
#define ZUNA_ON_SCREEN_OF(screen)                                                                                   \
    do                                                                                                              \
    {                                                                                                               \
        if (!screen_test::IsChild())                                                                                \
        {                                                                                                           \
            std::string noScreen;                                                                                   \
            struct stat moduleInfo{};                                                                               \
            if (screen_test::FindProgram("xvfb-run").empty())                                                       \
                noScreen = "xvfb-run not found (Debian package xvfb): no screen to test on";                        \
            else if (stat(screen_test::ModulePath().c_str(), &moduleInfo) != 0)                                     \
                noScreen = "the display module " + screen_test::ModulePath() +                                      \
                           " is not built (Debian package libfltk1.3-dev)";                                         \
            if (!noScreen.empty() && screen_test::ScreenRequired())                                                 \
                FAIL() << noScreen << "; ZUNA_REQUIRE_SCREEN=1 asks every screen test to run";                      \
            if (!noScreen.empty())                                                                                  \
                GTEST_SKIP() << noScreen;                                                                           \
            std::string childOutput;                                                                                \
            EXPECT_TRUE(screen_test::RunChild(childOutput, screen)) << childOutput;                                  \
            return;                                                                                                 \
        }                                                                                                           \
    } while (false)
