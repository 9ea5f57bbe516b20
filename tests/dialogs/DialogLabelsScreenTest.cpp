// The open dialogs of the connections on the screen: no label is cut, in the font the display
// module draws it in (the search dialog's rows: CommunicationSearchScreenTest).

#include <gtest/gtest.h>

#include "dialogs/OpenCommunicationDlg.h"
#include "dialogs/OpenDeviceDlg.h"
#include "dialogs/OpenDriveAndPlcDlg.h"
#include "dialogs/OpenGatewayDlg.h"
#include "platform/ui/ScreenReading.h"

namespace DialogLabelsScreenTestLocal
{
namespace
{
// The record carries a single rate and is returned as an owning pointer, ready to be moved into a
// settings list.
std::unique_ptr<CDeviceSettings> Record(const char* virtualDevice, const char* device, const char* stack,
                                        const char* interfaceName, const char* port)
{
    auto record = std::make_unique<CDeviceSettings>();
    record->Init(virtualDevice, device, stack, interfaceName, port);
    auto rate = std::make_unique<CProtocolStackSettings>();
    rate->Init(1000000, 0);
    record->AddProtocolStackSettings(std::move(rate));
    return record;
}

TEST(DialogLabelsScreen, TheOpenDialogsShowEveryLabelWhole)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    // The lists are handed to the dialogs by address, so they are declared first and live until
    // the last dialog has been checked.
    CDeviceSettingsList tree;
    tree.push_back(Record("DRIVE 2", "ZUNA2", "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0"));
    const CStringArray stacks = {"CANopen"};
    const CStringArray virtualDevices = {"DRIVE 2"};
    std::vector<std::string> cut;
    // Labels are gathered instead of failing at once, so one run reports the cut labels of all
    // five dialogs. Taking a CDialog reference lets one check serve every dialog class.
    const auto check = [&](CDialog& dialog) {
        for (const std::string& label : screen_test::CutLabelsOnScreen(scope, dialog))
            cut.push_back(label);
    };

    COpenCommunicationDlg communication;
    // Each dialog gets its settings before it is shown, so its controls are measured with content
    // in them.
    communication.SetSettings(&tree, &stacks, "", "", "", 0, 0);
    check(communication);
    COpenDeviceDlg device;
    device.SetSettings(&tree, &virtualDevices, "", "", "", "", 0, 0);
    check(device);
    COpenDriveDlg drive;
    drive.SetDeviceNames({"ZUNA2"});
    check(drive);
    COpenPlcDlg plc;
    plc.SetDeviceNames({"ZUNA2 P"});
    check(plc);
    CGatewaySettingsList gateways;
    gateways.push_back(std::make_unique<CGatewaySettings>());
    // The gateway record is named before the list goes to the dialog; a fresh one would show only
    // blanks.
    gateways[0]->Init("ZUNA2 P", "CANopen");
    COpenGatewayDlg gateway;
    gateway.SetGatewaySettingsList(&gateways);
    check(gateway);
    // Adds one failure per label and does not stop at the first.
    for (const std::string& label : cut)
        ADD_FAILURE() << label;
}

} // namespace
} // namespace DialogLabelsScreenTestLocal
