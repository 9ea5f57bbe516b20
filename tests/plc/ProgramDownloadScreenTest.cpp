// The progress dialog of VCM_DownloadProgram on the screen, with the display module under
// xvfb-run: the bar fills while the program goes to the simulated controller.

#include "ProgramDownloadWorld.h"

#include <functional>

#include "platform/ui/FinalFrameCapture.h"
#include "platform/ui/ScreenReading.h"
#include "platform/ui/ScreenTestSupport.h"
#include "plc/ProgramDownloadDlg.h"
#include "sim/core/CanBus.h"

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

// The program's bytes in one segment of the CANopen transfer.
constexpr size_t k_CanSegmentBytes = 7;

// Holds the transfer at one write segment of the program over CANopen: the controller takes
// the segment, but its answer waits on the bus until the test lets it go. Attached to the bus
// after the controller, so that the controller has the segment and has queued its answer when
// the hold takes the delivery.
class CCanSegmentHold : public zsim::CanEndpoint, public CSegmentHold
{
public:
    CCanSegmentHold(BYTE node, size_t segment)
        : zsim::CanEndpoint("segment hold"), CSegmentHold(segment), m_node(node)
    {
    }
    void OnFrame(const zsim::CanFrame& frame) override
    {
        // A download segment of the host (client command 0) to the controller's SDO server.
        if (frame.id != 0x600u + m_node || frame.dlc == 0 || (frame.data[0] & 0xE0) != 0)
            return;
        Comes();
    }

private:
    const BYTE m_node;
};

// The column of the picture where the bar's fill ends, on the bar's middle row: the first one
// from the bar's left inside that differs from the fill there.
int FillEnd(const CRasterImage& image, const CRect& bar)
{
    const int middle = (bar.top + bar.bottom) / 2;
    const COLORREF fill = image.Pixel(bar.left + 4, middle);
    int x = bar.left + 4;
    while (x < bar.right && image.Pixel(x, middle) == fill)
        ++x;
    return x;
}

TEST_P(DownloadScreenTest, TheBarFillsWhileTheProgramGoesOut)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    SetProgramState(3);
    const Bytes file = ProgramFile(40000);
    // The transfer, which lasts moments without the link's pauses, waits halfway until the probe
    // has seen the bar.
    const auto hold = std::make_shared<CCanSegmentHold>(kNode, file.size() / k_CanSegmentBytes / 2);
    canNode->Bus()->Attach(hold);
    bool filled = false;
    bool transferOpen = false;
    size_t statusColours = 0;
    screen_test::CProbe probe;
    probe.step = [&] {
        auto* dialog = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
        const CRasterImage screen = dialog ? scope.backend->CaptureWindow(*dialog) : CRasterImage();
        CWnd* bar = dialog ? dialog->GetDlgItem(Orim2::CProgramDownloadDlg::IDC_PROGRESS) : nullptr;
        CWnd* status = dialog ? dialog->GetDlgItem(Orim2::CProgramDownloadDlg::IDC_STATUS) : nullptr;
        if (screen.pixels.empty() || !bar || !status)
            return false;
        // A fill: the bar's left inside no longer looks like its empty right end.
        const CRect rect = bar->GetWindowRect();
        const int middle = (rect.top + rect.bottom) / 2;
        filled = screen.Pixel(rect.left + 4, middle) != screen.Pixel(rect.right - 5, middle);
        statusColours = screen_test::ColourCount(screen, status->GetWindowRect());
        if (!filled || statusColours <= 2)
            return false;
        transferOpen = canNode->IsTransferOpen();
        hold->Release();
        return true;
    };
    probe.Start();
    DWORD code = kUntouched;
    EXPECT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    hold->Release();
    canNode->Bus()->Detach(hold.get());
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Kept(), file);
    EXPECT_TRUE(filled) << "the bar shows no progress";
    EXPECT_GT(statusColours, 2u) << "the status shows no text";
    EXPECT_TRUE(transferOpen) << "the bar was seen only once the transfer had ended";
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

// The final-frame backend that lets a held transfer go once the dialog has brought the stop to
// the screen: the dialog stops the worker right after that, while the worker, let go, still has
// two thirds of the program to send.
class CStopShownBackend : public screen_test::CFinalFrameBackend
{
public:
    explicit CStopShownBackend(CCanSegmentHold& hold) : m_hold(hold) {}
    void ShowNow(CDialog& dialog) override
    {
        screen_test::CFinalFrameBackend::ShowNow(dialog);
        if (m_hold.Reached())
            m_hold.Release();
    }

private:
    CCanSegmentHold& m_hold;
};

// Stop says at once that it was taken, before it waits for the worker; the end then shows the bar
// where the transfer stopped, not full.
TEST_P(DownloadScreenTest, StopShowsAtOnceAndTheBarEndsWhereTheTransferStopped)
{
    ZUNA_ON_SCREEN();
    const Bytes file = ProgramFile(60000);
    // The transfer waits a third of the way through until the stop is on the screen, so that it
    // stops at a fill the end frame shows, not at once nor after the last segment.
    const size_t heldSegment = file.size() / k_CanSegmentBytes / 3;
    const auto hold = std::make_shared<CCanSegmentHold>(kNode, heldSegment);
    auto backend = std::make_shared<CStopShownBackend>(*hold);
    ASSERT_TRUE(backend->IsAvailable()) << backend->GetUnavailableReason();
    canNode->Bus()->Attach(hold);
    SetUiBackend(backend);
    const MessageBoxHandler previousHandler = SetMessageBoxHandler(nullptr);
    SetProgramState(3);
    // Stop clicked on the screen: a press and a release at its middle.
    CStopper clicker([&] { return hold->Reached(); }, [](CDialog& dialog, CWnd& stop) {
        const CRect r = stop.GetWindowRect();
        const CPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen_test::SendMouseButton(dialog, at, true);
        screen_test::SendMouseButton(dialog, at, false);
    });
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    hold->Release();
    canNode->Bus()->Detach(hold.get());
    SetMessageBoxHandler(previousHandler);
    SetUiBackend(user);
    EXPECT_EQ(code, 0u);
    size_t sent = 0;
    for (const auto& segment : Entries(Kind::WriteSegment, zsim::k_ProgramDataIndex))
        sent += segment.bytes.size();
    EXPECT_GE(sent, heldSegment * k_CanSegmentBytes) << "stopped before the hold";
    EXPECT_LT(sent, file.size()) << "the whole program went out";
    using D = Orim2::CProgramDownloadDlg;
    const auto shows = backend->Shows();
    ASSERT_GE(shows.size(), 2u) << "the stop and the end each brought to the screen";
    const screen_test::CFinalFrameBackend::SHold& stopping = shows.front();
    EXPECT_EQ(screen_test::ValueOf(stopping.texts, D::IDC_STATUS), "Stopping Program Download");
    EXPECT_FALSE(screen_test::ValueOf(stopping.enabled, D::IDC_STOP));
    for (const int id : {D::IDC_STATUS, D::IDC_STOP})
    {
        const CRect rect = screen_test::ValueOf(stopping.rects, id);
        EXPECT_NE(screen_test::Pixels(stopping.atWait, rect), screen_test::Pixels(stopping.before, rect))
            << id << ": the stop is not drawn before the wait for the worker";
    }
    // The end: Stop was greyed by the stop already, so only the status has new pixels to show.
    const auto holds = backend->Holds();
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].milliseconds, D::k_EndPauseMs);
    EXPECT_EQ(screen_test::ValueOf(holds[0].texts, D::IDC_STATUS), "Program Download stopped");
    EXPECT_FALSE(screen_test::ValueOf(holds[0].enabled, D::IDC_STOP));
    EXPECT_NE(screen_test::ValueOf(holds[0].texts, D::IDC_PERCENT), "100%");
    for (const int id : {D::IDC_STATUS, D::IDC_PERCENT, D::IDC_PROGRESS})
    {
        const CRect rect = screen_test::ValueOf(holds[0].rects, id);
        EXPECT_EQ(screen_test::Pixels(holds[0].atWait, rect), screen_test::Pixels(holds[0].after, rect))
            << id << ": the wait shows a stale frame";
    }
    const CRect status = screen_test::ValueOf(holds[0].rects, D::IDC_STATUS);
    EXPECT_NE(screen_test::Pixels(holds[0].atWait, status), screen_test::Pixels(holds[0].before, status));
    // The bar's fill ends where the bytes sent put it: the bar's border (two pixels) and its
    // share of the width, within a pixel or two of rounding.
    const CRect bar = screen_test::ValueOf(holds[0].rects, D::IDC_PROGRESS);
    const CRasterImage& end = holds[0].atWait;
    ASSERT_FALSE(end.pixels.empty());
    const double shareSent = static_cast<double>(sent) / static_cast<double>(file.size());
    EXPECT_NEAR(FillEnd(end, bar), bar.left + 2 + shareSent * bar.Width(), 3.0)
        << "the bar's fill is not where the transfer stopped, at " << shareSent * 100 << " % of the program";
}

INSTANTIATE_TEST_SUITE_P(Links, DownloadScreenTest, ::testing::Values(Link::CanOpen), LinkName);

// A program that the controller refuses at its last segment, on either link: over the serial
// link, whose segments of 254 bytes leave the bar of a 400-byte program at 63 %, and over
// CANopen, whose 7 bytes a segment leave one of 7000 at 99 %.
class FailedDownloadScreenTest : public ProgramDownloadTest
{
};

// A failed download ends with the bar where its transfer stopped, not full: a bar short of its
// end is drawn short of it.
TEST_P(FailedDownloadScreenTest, TheBarEndsWhereTheTransferStopped)
{
    ZUNA_ON_SCREEN();
    auto backend = std::make_shared<screen_test::CFinalFrameBackend>();
    ASSERT_TRUE(backend->IsAvailable()) << backend->GetUnavailableReason();
    SetUiBackend(backend);
    const MessageBoxHandler previousHandler = SetMessageBoxHandler(nullptr);
    SetProgramState(3);
    // More than the program memory holds, which the controller finds out at the transfer's end.
    Objects().FailNext(zsim::k_ProgramDataIndex, zsim::k_ProgramDataSubIndex, zsim::SdoAbort::kLengthTooHigh, 1,
                       Kind::Write);
    const bool overCan = GetParam() == Link::CanOpen;
    DWORD code = kUntouched;
    EXPECT_FALSE(
        VCM_DownloadProgram(hPlc, Project(ProgramFile(overCan ? 1000 * k_CanSegmentBytes : 400)).c_str(), &code));
    SetMessageBoxHandler(previousHandler);
    SetUiBackend(user);
    EXPECT_TRUE(Kept().empty());
    using D = Orim2::CProgramDownloadDlg;
    screen_test::ExpectFinalFrameHeld(backend->Holds(), D::k_EndPauseMs, D::IDC_STATUS, "Program Download failed",
                                      D::IDC_STOP);
    const auto holds = backend->Holds();
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(screen_test::ValueOf(holds[0].texts, D::IDC_PERCENT), overCan ? "99%" : "63%");
    const CRect bar = screen_test::ValueOf(holds[0].rects, D::IDC_PROGRESS);
    const CRasterImage& end = holds[0].atWait;
    ASSERT_FALSE(end.pixels.empty());
    if (overCan)
    {
        // The fill ends before the last column of the bar's inside (within its border of two).
        EXPECT_LT(FillEnd(end, bar), bar.right - 2) << "the bar is drawn full";
        EXPECT_GE(FillEnd(end, bar), bar.right - 4) << "the bar is not filled to where it stopped";
        return;
    }
    // Filled at a third of the bar, as at its left end; not at four fifths.
    const int middle = (bar.top + bar.bottom) / 2;
    const COLORREF filled = end.Pixel(bar.left + 4, middle);
    EXPECT_EQ(end.Pixel(bar.left + bar.Width() / 3, middle), filled) << "the bar is not filled to where it stopped";
    EXPECT_NE(end.Pixel(bar.left + bar.Width() * 4 / 5, middle), filled) << "the bar is filled beyond where it stopped";
}

INSTANTIATE_TEST_SUITE_P(Links, FailedDownloadScreenTest, ::testing::Values(Link::SerialV2, Link::CanOpen), LinkName);
} // namespace

}  // namespace
}  // namespace ProgramDownloadScreenTestLocal
