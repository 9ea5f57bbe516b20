// The progress dialog of VCM_DownloadProgram on the screen, with the display module under
// xvfb-run: the bar fills while the program goes to the simulated controller.

#include "ProgramDownloadWorld.h"

#include "platform/ui/FinalFrameCapture.h"
#include "platform/ui/ScreenTestSupport.h"
#include "plc/ProgramDownloadDlg.h"

namespace ProgramDownloadScreenTestLocal
{
namespace
{

namespace
{
using namespace downloadtest;

class DownloadScreenTest : public ProgramDownloadTest
{
};

TEST_P(DownloadScreenTest, TheBarFillsWhileTheProgramGoesOut)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    SetProgramState(3);
    const Bytes file = ProgramFile(40000);
    size_t barColours = 0;
    size_t statusColours = 0;
    screen_test::CProbe probe;
    probe.step = [&] {
        auto* dialog = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
        const CRasterImage screen = dialog ? scope.backend->CaptureWindow(*dialog) : CRasterImage();
        CWnd* bar = dialog ? dialog->GetDlgItem(Orim2::CProgramDownloadDlg::IDC_PROGRESS) : nullptr;
        CWnd* status = dialog ? dialog->GetDlgItem(Orim2::CProgramDownloadDlg::IDC_STATUS) : nullptr;
        if (screen.pixels.empty() || !bar || !status)
            return false;
        barColours = screen_test::ColourCount(screen, bar->GetWindowRect());
        statusColours = screen_test::ColourCount(screen, status->GetWindowRect());
        return barColours > 2 && statusColours > 2;
    };
    probe.Start();
    DWORD code = kUntouched;
    EXPECT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Kept(), file);
    EXPECT_GT(barColours, 2u) << "the bar shows no progress";
    EXPECT_GT(statusColours, 2u) << "the status shows no text";
}

TEST_P(DownloadScreenTest, TheDialogShowsItsEndThroughTheCloseWait)
{
    ZUNA_ON_SCREEN();
    auto backend = std::make_shared<screen_test::CFinalFrameBackend>();
    ASSERT_TRUE(backend->IsAvailable()) << backend->GetUnavailableReason();
    SetUiBackend(backend);
    const MessageBoxHandler previousHandler = SetMessageBoxHandler(nullptr);
    SetProgramState(3);
    const Bytes file = ProgramFile(4096);
    DWORD code = kUntouched;
    EXPECT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    SetMessageBoxHandler(previousHandler);
    SetUiBackend(user);
    EXPECT_EQ(Kept(), file);
    screen_test::ExpectFinalFrameHeld(backend->Holds(), Orim2::CProgramDownloadDlg::k_EndPauseMs,
                                      Orim2::CProgramDownloadDlg::IDC_STATUS, "Program Download successful",
                                      Orim2::CProgramDownloadDlg::IDC_STOP);
}

INSTANTIATE_TEST_SUITE_P(Links, DownloadScreenTest, ::testing::Values(Link::CanOpen), LinkName);
} // namespace

}  // namespace
}  // namespace ProgramDownloadScreenTestLocal
