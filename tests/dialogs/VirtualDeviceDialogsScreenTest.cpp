// The drive, PLC and device dialogs open once each on the display module, under Xvfb.

#include <gtest/gtest.h>

#include "dialogs/DialogScreenSupport.h"
#include "dialogs/OpenDeviceDlg.h"
#include "dialogs/OpenDriveAndPlcDlg.h"

// Each dialog is confirmed without a choice, so the results are what it shows on opening: the
// offered name and node 1.
TEST(VirtualDeviceDialogsScreen, DriveAndPlcShowTheirNameAndNodeOne)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    // Ends the test before a dialog is opened if there is no usable display, and prints the
    // backend's reason.
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    COpenDriveDlg drive;
    drive.SetDeviceNames({"ZUNA2"});
    INT_PTR result = 0;
    EXPECT_GT(screen_test::ShowAndConfirm(scope, drive, COpenDriveDlg::IDC_DRIVE_NAME, result), 2u);
    EXPECT_EQ(result, IDOK);
    std::string name;
    BYTE nodeId = 0;
    drive.GetSettings(&name, &nodeId);
    EXPECT_EQ(name, "ZUNA2");
    EXPECT_EQ(nodeId, 1);

    COpenPlcDlg plc;
    plc.SetDeviceNames({"ZUNA2 P"});
    EXPECT_GT(screen_test::ShowAndConfirm(scope, plc, COpenPlcDlg::IDC_NODE_ID, result), 2u);
    EXPECT_EQ(result, IDOK);
    plc.GetSettings(&name, &nodeId);
    // The variable still held "ZUNA2" from the drive dialog, so this text can only come from the
    // PLC dialog.
    EXPECT_EQ(name, "ZUNA2 P");
    EXPECT_EQ(nodeId, 1);
}

TEST(VirtualDeviceDialogsScreen, OpenDeviceShowsThePortsDefaults)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    // The tree and the names are declared before the dialog, which gets their addresses, so they
    // outlive it.
    CDeviceSettingsList tree;
    tree.push_back(std::make_unique<CDeviceSettings>());
    tree[0]->Init("PLC 2", "ZUNA2 P", "TARLO SERIAL V2", "RS232", "COM1");
    CProtocolStackSettings defaults;
    defaults.Init(115200, 650);
    tree[0]->SetDefaultProtocolStackSettings(&defaults);
    // The default 115200 has to be among the offered rates to be selected. The time-out of 0 in
    // these elements is not the one shown; the 650 comes from the port's defaults.
    for (DWORD rate : {57600u, 115200u})
    {
        auto element = std::make_unique<CProtocolStackSettings>();
        element->Init(rate, 0);
        tree[0]->AddProtocolStackSettings(std::move(element));
    }
    const CStringArray virtualDevices = {"PLC 2"};
    COpenDeviceDlg dialog;
    // Empty names and zeros ask for no particular selection, which leaves the port's defaults to
    // fill the boxes.
    dialog.SetSettings(&tree, &virtualDevices, "", "", "", "", 0, 0);
    INT_PTR result = 0;
    EXPECT_GT(screen_test::ShowAndConfirm(scope, dialog, COpenDeviceDlg::IDC_BAUDRATE, result), 2u);
    EXPECT_EQ(result, IDOK);
    std::string virtualDevice, port;
    ULONGLONG baudrate = 0, timeout = 0;
    dialog.GetSettings(&virtualDevice, nullptr, nullptr, nullptr, &port, &baudrate, &timeout);
    EXPECT_EQ(virtualDevice, "PLC 2");
    EXPECT_EQ(port, "COM1");
    EXPECT_EQ(baudrate, 115200u);
    EXPECT_EQ(timeout, 650u) << "the box's text came back through the widget";
}
