// Each dialog opens once on the display module, under Xvfb.

#include <gtest/gtest.h>

#include "dialogs/OpenCommunicationDlg.h"
#include "dialogs/OpenGatewayDlg.h"
#include "platform/MessageService.h"
#include "platform/ui/ScreenTestSupport.h"

namespace
{
// Shows the dialog, waits until the control has been drawn with text in it, then confirms.
template <class D>
size_t ShowAndConfirm(screen_test::CScreenScope& scope, D& dialog, int controlId, INT_PTR& result)
{
    screen_test::CProbe probe;
    size_t colours = 0;
    probe.step = [&] {
        const CRasterImage screen = scope.backend->CaptureWindow(dialog);
        CWnd* control = dialog.GetDlgItem(controlId);
        if (screen.pixels.empty() || !control)
            return false;
        colours = screen_test::ColourCount(screen, control->GetWindowRect());
        if (colours <= 2)
            return false;
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    result = dialog.DoModal();
    return colours;
}
} // namespace

TEST(ProtocolStackDialogsScreen, OpenCommunicationShowsThePortsDefaults)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CDeviceSettingsList tree;
    tree.push_back(std::make_unique<CDeviceSettings>());
    tree[0]->Init("", "", "CANopen", "IXXAT", "CAN0");
    CProtocolStackSettings defaults;
    defaults.Init(500000, 650);
    tree[0]->SetDefaultProtocolStackSettings(&defaults);
    for (DWORD rate : {250000u, 500000u, 1000000u})
    {
        auto element = std::make_unique<CProtocolStackSettings>();
        element->Init(rate, 0);
        tree[0]->AddProtocolStackSettings(std::move(element));
    }
    const CStringArray stacks = {"CANopen"};
    COpenCommunicationDlg dialog;
    dialog.SetSettings(&tree, &stacks, "", "", "", 0, 0);
    INT_PTR result = 0;
    EXPECT_GT(ShowAndConfirm(scope, dialog, COpenCommunicationDlg::IDC_BAUDRATE, result), 2u);
    EXPECT_EQ(result, IDOK);
    std::string port;
    ULONGLONG baudrate = 0, timeout = 0;
    dialog.GetSettings(nullptr, nullptr, &port, &baudrate, &timeout);
    EXPECT_EQ(port, "CAN0");
    EXPECT_EQ(baudrate, 500000u);
    EXPECT_EQ(timeout, 650u) << "the box's text came back through the widget";
}

TEST(ProtocolStackDialogsScreen, OpenGatewayShowsTheFirstGateway)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CGatewaySettingsList gateways;
    gateways.push_back(std::make_unique<CGatewaySettings>());
    gateways[0]->Init("ZUNA2 P", "CANopen");
    COpenGatewayDlg dialog;
    dialog.SetGatewaySettingsList(&gateways);
    INT_PTR result = 0;
    EXPECT_GT(ShowAndConfirm(scope, dialog, COpenGatewayDlg::IDC_NODE_ID, result), 2u);
    EXPECT_EQ(result, IDOK);
    std::string gateway;
    BYTE nodeId = 0;
    WORD network = 0;
    dialog.GetSettings(&gateway, nullptr, &nodeId, &network);
    EXPECT_EQ(gateway, "ZUNA2 P");
    EXPECT_EQ(nodeId, 1);
    EXPECT_EQ(network, 1);
}
