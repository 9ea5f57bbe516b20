// The two list search dialogs once each on the display module, under Xvfb, while their worker
// probes a CAN port where nothing answers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "commands/Command_VCS_CanOpen.h"
#include "dialogs/DeviceTypeProbe.h"
#include "dialogs/InstantClock.h"
#include "dialogs/SearchCommunicationDlg.h"
#include "platform/ui/ScreenTestSupport.h"
#include "sim/devices/CanOpenNetwork.h"
#include "virtual/VirtualCommandSetManager.h"

namespace list_search_screen_test
{
constexpr const char* kListScreenInterface = "IXXAT_USB-to-CAN compact 0";

// Runs the dialog shown and silent (mode 0) on CAN0 until the baud-rate row has been drawn, then
// presses Exit; the worker stops and its end closes the dialog.
template <class D>
size_t ShowWhileSearching(screen_test::CScreenScope& scope, D& dialog)
{
    setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_DRIVER_PATH, 1);
    zunasim::CanOpenNetwork::Instance().Reset();
    zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
    CInstantClock clock;
    CCommunicationThreadBase::SetClock(&clock);
    CVirtualCommandSet_Manager manager;
    EXPECT_TRUE(manager.InitVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", "IXXAT", nullptr));
    // Unanswered probes of 300 ms at four rates: the search lasts until the screen was read.
    EXPECT_TRUE(manager.InitBaudrateSelection("DRIVE 2", "ZUNA2", "CANopen", kListScreenInterface,
                                              {1000000, 500000, 250000, 125000}, nullptr));
    EXPECT_TRUE(manager.InitDefaultPortSettings("DRIVE 2", "ZUNA2", "CANopen", kListScreenInterface, 1000000, 300,
                                                nullptr));
    const CCommand_VCS_CanOpen probe = DeviceTypeProbe();
    dialog.Init(&manager, nullptr, &probe, "", 0);
    dialog.SetSearchSetting("DRIVE 2", "ZUNA2", "CANopen", kListScreenInterface, "CAN0");

    screen_test::CProbe watcher;
    size_t colours = 0;
    watcher.step = [&] {
        const CRasterImage screen = scope.backend->CaptureWindow(dialog);
        CWnd* value = dialog.GetDlgItem(CCommunicationSearchDlg::valueIds[0]);
        if (screen.pixels.empty() || !value || !value->IsWindowVisible())
            return false;
        colours = screen_test::ColourCount(screen, value->GetWindowRect());
        if (colours <= 2)
            return false;
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    watcher.dialog = &dialog;
    watcher.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK) << "the worker's end closed the dialog";
    EXPECT_FALSE(dialog.GetSearchResult());
    manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
    CCommunicationThreadBase::SetClock(nullptr);
    return colours;
}
} // namespace list_search_screen_test

TEST(ListSearchScreen, ListSearchShowsTheCandidateWhileItProbes)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CSearchCommunicationDlg dialog;
    EXPECT_GT(list_search_screen_test::ShowWhileSearching(scope, dialog), 2u) << "the baud rate was drawn";
}

TEST(ListSearchScreen, WholeRangeSearchShowsTheCandidateWhileItSweeps)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CSearchCommunicationWholeCanIdRangeDlg dialog;
    EXPECT_GT(list_search_screen_test::ShowWhileSearching(scope, dialog), 2u) << "the baud rate was drawn";
}
