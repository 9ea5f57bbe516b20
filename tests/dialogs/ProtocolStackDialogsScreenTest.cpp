// Each dialog opens once on the display module, under Xvfb.

#include <gtest/gtest.h>

#include "dialogs/OpenCommunicationDlg.h"
#include "dialogs/OpenGatewayDlg.h"
#include "dialogs/DialogScreenSupport.h"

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
    EXPECT_GT(screen_test::ShowAndConfirm(scope, dialog, COpenCommunicationDlg::IDC_BAUDRATE, result), 2u);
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
    EXPECT_GT(screen_test::ShowAndConfirm(scope, dialog, COpenGatewayDlg::IDC_NODE_ID, result), 2u);
    EXPECT_EQ(result, IDOK);
    std::string gateway;
    BYTE nodeId = 0;
    WORD network = 0;
    dialog.GetSettings(&gateway, nullptr, &nodeId, &network);
    EXPECT_EQ(gateway, "ZUNA2 P");
    EXPECT_EQ(nodeId, 1);
    EXPECT_EQ(network, 1);
}
