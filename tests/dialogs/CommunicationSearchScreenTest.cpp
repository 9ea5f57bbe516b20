// The search dialog once on the display module, under Xvfb, while a search runs.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "ZunaPCmd.h"
#include "dialogs/CommunicationSearchDlg.h"
#include "dialogs/InstantClock.h"
#include "platform/MessageService.h"
#include "platform/ui/ScreenInspection.h"
#include "platform/ui/ScreenTestSupport.h"
#include "sim/devices/CanOpenNetwork.h"

namespace
{
} // namespace

TEST(CommunicationSearchScreen, DeviceSearchShowsTheCandidateWholeWhileItSweeps)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_DRIVER_PATH, 1);
    zunasim::CanOpenNetwork::Instance().Reset();
    zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
    CInstantClock clock;
    CCommunicationThreadBase::SetClock(&clock);
    DWORD code = 0;
    HANDLE hCommunication = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
    ASSERT_NE(hCommunication, nullptr) << std::hex << code;
    ASSERT_TRUE(VCM_SetProtocolStackSettings(hCommunication, 1000000, 2, &code));

    // Nothing answers on the bus: the sweep runs until the probe presses Exit.
    screen_test::CProbe probe;
    size_t colours = 0;
    std::vector<std::string> cut;
    probe.step = [&] {
        CWnd* focus = CWnd::GetFocus();
        auto* dialog = focus ? dynamic_cast<CDialog*>(focus->GetTopLevel()) : nullptr;
        if (!dialog || dialog->GetTemplate().id != CCommunicationSearchDlg::IDD)
            return false;
        const CRasterImage screen = scope.backend->CaptureWindow(*dialog);
        CWnd* value = dialog->GetDlgItem(CCommunicationSearchDlg::valueIds[0]);
        if (screen.pixels.empty() || !value)
            return false;
        colours = screen_test::ColourCount(screen, value->GetWindowRect());
        if (colours <= 2)
            return false;
        // The rows as the candidate fills them in: every label and value whole.
        cut = screen_test::CutLabels(*dialog);
        for (const std::string& overlap : screen_test::OverlappingControls(*dialog))
            cut.push_back(overlap);
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.Start();
    HANDLE hDrive = nullptr;
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
    EXPECT_FALSE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication, 0,
                                               &code));
    EXPECT_EQ(code, 0x1000000Fu);
    EXPECT_GT(colours, 2u) << "the candidate's interface was drawn";
    for (const std::string& label : cut)
        ADD_FAILURE() << label;
    EXPECT_TRUE(VCM_CloseCommunication(hCommunication, &code));
    CCommunicationThreadBase::SetClock(nullptr);
}
