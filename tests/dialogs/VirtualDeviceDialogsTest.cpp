// The drive, PLC and device dialogs with the user scripted: the choices reach the real virtual
// command set manager and the layers below it, down to the simulated IXXAT adapter and to
// pseudo-terminals.

#include <filesystem>
#include <string>
#include <vector>

#include "api/ApiWorld.h"
#include "api/CommunicationModelDevice.h"
#include "core/CoreTypes.h"
#include "core/ErrorInfo.h"
#include "dialogs/ComboItems.h"
#include "dialogs/OpenDeviceDlg.h"
#include "dialogs/OpenDriveAndPlcDlg.h"
#include "dialogs/VirtualCommandSetDialogManager.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "sim/core/CanFrame.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"
#include "virtual/VirtualCommandSetManager.h"

namespace
{
using apitest::kUntouched;
using DeviceDlg = COpenDeviceDlg;

// The user's steps are queued on ui before the call that opens the dialog, and they run while that
// dialog is open. What a step reads is therefore available after the call returns, and the
// variables it writes to must live until then.
class VirtualDeviceDialogsTest : public apitest::ApiTest
{
protected:
    void Choose(int id, const std::string& text) { ChooseComboItem(ui, id, text); }
    void ReadItems(int id, std::vector<std::string>& items) { ReadComboItems(ui, id, items); }
    void Read(int id, std::string& text)
    {
        // The id is captured by value, since the parameter is gone when the step runs. The text is
        // captured by reference, so the caller's string receives the result.
        ui->Do([id, &text](CDialog& dialog) { text = dialog.GetDlgItemText(id); });
    }

    CScriptedBackendScope ui;
};

// Follows the chosen node from the combo box to the wire. The list of names is read before the
// choice, and the node is checked twice: in the settings of the handle and in the identifier of
// the frame sent.
TEST_F(VirtualDeviceDialogsTest, DriveOpensOnTheChosenNode)
{
    apitest::Bus().AddNode(0, 0, zunasim::NodeFamily::Zuna2, 9);
    const HANDLE hCan = OpenCan();
    std::vector<std::string> names;
    ReadItems(COpenDriveDlg::IDC_DRIVE_NAME, names);
    Choose(COpenDriveDlg::IDC_NODE_ID, "Node 9");
    ui->Click(IDOK);

    // Starting from kUntouched shows that the call really wrote the code; with a start value of 0
    // a forgotten write would look like success.
    DWORD code = kUntouched;
    const HANDLE hDrive = VCM_OpenDriveDlg(hCan, &code);
    ASSERT_NE(hDrive, nullptr) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(names, std::vector<std::string>{"ZUNA2"});
    EXPECT_GE(reinterpret_cast<uintptr_t>(hDrive), 0x40001u);
    BYTE nodeId = 0;
    ASSERT_TRUE(VCM_GetDriveSettings(hDrive, &nodeId, &code));
    EXPECT_EQ(nodeId, 9);
    // Drops the frames sent while the drive was opened, so that the first frame taken below
    // belongs to the read of object 0x1000.
    TakeSentFrames();
    BYTE data[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(VCM_GetObject(hDrive, 0x1000, 0, data, sizeof data, &read, &code)) << std::hex << code;
    const auto frames = TakeSentFrames();
    ASSERT_FALSE(frames.empty());
    // A CANopen SDO request carries 0x600 plus the node number, here 0x609.
    EXPECT_EQ(frames.front().id, 0x600u + 9) << "the request goes to node 9";
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
}

// A cancel gives the same null handle as a failure. The code alone tells them apart: it is set to
// 0 here and to an error in the next test.
TEST_F(VirtualDeviceDialogsTest, CancelledDriveDialogOpensNothing)
{
    const HANDLE hCan = OpenCan();
    ui->Click(IDCANCEL);
    DWORD code = kUntouched;
    EXPECT_EQ(VCM_OpenDriveDlg(hCan, &code), nullptr);
    EXPECT_EQ(code, 0u) << "a cancel is no error";
    // Nothing was registered: the next drive gets the first handle.
    const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(hDrive), 0x40001u);
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
}

TEST_F(VirtualDeviceDialogsTest, DriveDialogOnACommunicationThatIsNotOpen)
{
    ui->Click(IDOK);
    DWORD code = kUntouched;
    // No communication was opened in this test, so the handle is unknown. The two checks on the
    // code together mean that an error was written, not just that the start value was left in
    // place.
    EXPECT_EQ(VCM_OpenDriveDlg(reinterpret_cast<HANDLE>(0x10042), &code), nullptr);
    EXPECT_NE(code, 0u);
    EXPECT_NE(code, kUntouched);
    EXPECT_EQ(ui->Log().front(), "open Open Drive Communication") << "the dialog is shown first";
}

// The list runs over the 127 node numbers that CANopen allows, whatever is on the bus; the
// simulated bus has had just node 64 added here.
TEST_F(VirtualDeviceDialogsTest, PlcOffersItsNameAndEveryNode)
{
    apitest::Bus().AddNode(0, 0, zunasim::NodeFamily::Orim2, 64);
    const HANDLE hCan = OpenCan();
    std::vector<std::string> names, nodes;
    ReadItems(COpenPlcDlg::IDC_PLC_NAME, names);
    ReadItems(COpenPlcDlg::IDC_NODE_ID, nodes);
    Choose(COpenPlcDlg::IDC_NODE_ID, "Node 64");
    ui->Click(IDOK);

    DWORD code = kUntouched;
    const HANDLE hPlc = VCM_OpenPlcDlg(hCan, &code);
    ASSERT_NE(hPlc, nullptr) << std::hex << code;
    EXPECT_EQ(names, std::vector<std::string>{"ZUNA2 P"});
    ASSERT_EQ(nodes.size(), 127u);
    EXPECT_EQ(nodes.front(), "Node 1");
    EXPECT_EQ(nodes.back(), "Node 127");
    BYTE nodeId = 0;
    ASSERT_TRUE(VCM_GetPlcSettings(hPlc, &nodeId, &code));
    EXPECT_EQ(nodeId, 64);
    EXPECT_TRUE(VCM_ClosePlc(hPlc, &code));
}

// The dialog alone: what it hands back for the items picked.
TEST_F(VirtualDeviceDialogsTest, NodeDialogHandsBackTheChoice)
{
    // The list starts at node 1, so an index selects the node one higher: index 9 gives node 10
    // and the last index, 126, gives node 127. With -1 the selection stays as the dialog opened,
    // on node 1.
    struct SCase
    {
        CStringArray offered;
        int nodeIndex; // -1: Open at once
        std::string name;
        BYTE nodeId;
    };
    const SCase cases[] = {
        {{"ZUNA2"}, -1, "ZUNA2", 1},
        {{"ZUNA2"}, 9, "ZUNA2", 10},
        {{"ZUNA2"}, 126, "ZUNA2", 127},
        {{}, -1, "", 1}, // "No Drive" stands for the empty name
    };
    for (const SCase& c : cases)
    {
        std::vector<std::string> names;
        ReadItems(COpenDriveDlg::IDC_DRIVE_NAME, names);
        if (c.nodeIndex >= 0)
            ui->SelectComboItem(COpenDriveDlg::IDC_NODE_ID, c.nodeIndex);
        ui->Click(IDOK);
        COpenDriveDlg dialog;
        dialog.SetDeviceNames(c.offered);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // A start value other than the empty string is needed for the last case, where the dialog
        // has to write an empty name.
        std::string name = "untouched";
        BYTE nodeId = 0;
        dialog.GetSettings(&name, &nodeId);
        EXPECT_EQ(name, c.name) << c.nodeIndex;
        EXPECT_EQ(nodeId, c.nodeId) << c.nodeIndex;
        if (c.offered.empty())
        {
            EXPECT_EQ(names, std::vector<std::string>{"No Drive"});
        }
    }
}

// Both virtual devices contribute to one list of device names, and picking "ZUNA2 P" has to lead
// back to "PLC 2". The dialog is cancelled, so no hardware is needed.
TEST_F(VirtualDeviceDialogsTest, DeviceDialogOfTheModelResolvesTheVirtualDevice)
{
    CCommunicationModelDevice model;
    ASSERT_TRUE(model.Init());
    std::vector<std::string> devices;
    std::string virtualDevice, device;
    ReadItems(DeviceDlg::IDC_DEVICE_NAME, devices);
    Choose(DeviceDlg::IDC_DEVICE_NAME, "ZUNA2 P");
    // The settings are read while the dialog is still open, because after the cancel the model
    // returns neither names nor a handle. The cast holds as long as OpenDeviceDlg shows a
    // COpenDeviceDlg.
    ui->Do([&](CDialog& dialog) {
        static_cast<DeviceDlg&>(dialog).GetSettings(&virtualDevice, &device, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr);
    });
    ui->Click(IDCANCEL);
    HANDLE handle = nullptr;
    CErrorInfo error;
    EXPECT_FALSE(model.OpenDeviceDlg({"DRIVE 2", "PLC 2"}, &handle, &error));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(error.GetErrorCode(), 0u);
    EXPECT_EQ(devices, (std::vector<std::string>{"ZUNA2", "ZUNA2 P"}));
    EXPECT_EQ(device, "ZUNA2 P");
    EXPECT_EQ(virtualDevice, "PLC 2");
}

// A manager of its own that offers the serial PLC on real interfaces: "RS232" with its ports
// and baud rates, "USB" without any port.
class DeviceDialogTest : public VirtualDeviceDialogsTest
{
protected:
    void SetUp() override
    {
        VirtualDeviceDialogsTest::SetUp();
        drive = std::make_shared<zsim::Zuna2SerialV2Node>(&objects);
        // The simulated drive answers on the pseudo-terminal known as COM1. The reference returned
        // is kept as a pointer, for the path of the terminal and for stopping it later.
        device = &serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(drive));
        ASSERT_TRUE(manager.InitVirtualDevice("PLC 2", "ZUNA2 P", "TARLO SERIAL V2", "RS232", nullptr));
        ASSERT_TRUE(manager.InitVirtualDevice("PLC 2", "ZUNA2 P", "TARLO SERIAL V2", "USB", nullptr));
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: the manager closes its ports while the simulated
        // device still runs, then the device stops, and the base fixture goes last.
        manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        device->Stop();
        VirtualDeviceDialogsTest::TearDown();
    }
    // A test that does not care about the error passes nothing, and the local object then takes
    // it, so the manager gets a valid pointer either way.
    HANDLE Open(CErrorInfo* pError = nullptr)
    {
        CErrorInfo error;
        return dialogs.OpenDeviceDlg(&manager, {"PLC 2"}, pError ? pError : &error);
    }
    // How many of this process's descriptors are open on the file (the simulator holds one).
    static int DescriptorsOn(const std::string& path)
    {
        int count = 0;
        std::error_code error;
        // On Linux each entry here is a symbolic link to the open file. The error code overloads
        // do not throw: a descriptor that vanishes during the loop yields an empty path, which
        // does not match. Tests compare the count with one taken before, not with zero.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
            count += std::filesystem::read_symlink(entry.path(), error) == path ? 1 : 0;
        return count;
    }
    // The time-out the open dialog holds.
    void ReadTimeout(ULONGLONG& timeout)
    {
        ui->Do([&timeout](CDialog& dialog) {
            static_cast<DeviceDlg&>(dialog).GetSettings(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        &timeout);
        });
    }
    // The user takes COM1 at 57600 and types the time-out.
    void ChooseCom1(const std::string& timeout)
    {
        // The order matters: the interface decides the ports, the port decides the rates, and a
        // change of port replaces the time-out with that port's default. The time-out is therefore
        // typed last.
        Choose(DeviceDlg::IDC_INTERFACE_NAME, "RS232");
        Choose(DeviceDlg::IDC_PORT_NAME, "COM1");
        Choose(DeviceDlg::IDC_BAUDRATE, "57600");
        ui->Type(DeviceDlg::IDC_TIMEOUT, timeout);
    }

    // Declared before the drive, which is created with its address.
    zsim::ObjectDictionary objects;
    std::shared_ptr<zsim::Zuna2SerialV2Node> drive;
    zsim::PtyDevice* device = nullptr;
    CVirtualCommandSet_Manager manager;
    CVirtualCommandSet_DialogManager dialogs;
};

// The settings are read back from the manager, not from the dialog, so they have passed through
// the whole opening. The count of descriptors shows in addition that the terminal itself was
// opened.
TEST_F(DeviceDialogTest, OpensThePortWithTheConfirmedSettings)
{
    const int idle = DescriptorsOn(device->SlavePath());
    ChooseCom1("2500");
    // Enter confirms without the edit box losing the focus first, so the typed 2500 must be taken
    // over even though no change of focus announced it.
    ui->PressEnter(); // the focus still in the box
    const HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    EXPECT_GE(reinterpret_cast<uintptr_t>(handle), 0x40001u);
    DWORD baudrate = 0, timeout = 0;
    ASSERT_TRUE(manager.GetVirtualDeviceSettings(handle, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 57600u);
    EXPECT_EQ(timeout, 2500u);
    std::string name;
    ASSERT_TRUE(manager.GetPortName(handle, &name, nullptr));
    EXPECT_EQ(name, "COM1");
    EXPECT_GT(DescriptorsOn(device->SlavePath()), idle);
}

// Three dialogs are opened in turn, and each runs the steps queued since the one before. The first
// confirms 2500, the second types 700 and cancels, the third just looks. Both later dialogs must
// start with 2500.
TEST_F(DeviceDialogTest, TheConfirmedTimeoutIsTheNextInitialOne)
{
    // Open on the port-less interface fails, yet its time-out is kept; a cancel keeps it too.
    Choose(DeviceDlg::IDC_INTERFACE_NAME, "USB");
    ui->Type(DeviceDlg::IDC_TIMEOUT, "2500");
    ui->Click(IDOK);
    CErrorInfo error;
    EXPECT_EQ(Open(&error), nullptr);
    EXPECT_NE(error.GetErrorCode(), 0u) << "the manager's refusal is reported";
    // The value is stored on confirmation and does not depend on the opening that follows, which
    // fails here.
    EXPECT_EQ(dialogs.GetTimeout(), 2500u);

    ULONGLONG initial = 0, afterCancel = 0;
    // Queued before the typing, so it reads the time-out that the dialog opened with and not the
    // 700.
    ReadTimeout(initial);
    ui->Type(DeviceDlg::IDC_TIMEOUT, "700");
    ui->Click(IDCANCEL);
    EXPECT_EQ(Open(), nullptr);
    ReadTimeout(afterCancel);
    ui->Click(IDCANCEL);
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(initial, 2500u) << "not the port's default";
    EXPECT_EQ(afterCancel, 2500u);
}

// The typed number does not fit into 32 bits. Plain truncation would give 5000000000 - 4294967296
// = 705032704, a much shorter time-out than asked for. The device gets the largest DWORD instead,
// while the dialog manager keeps the full 64-bit value for the next dialog.
TEST_F(DeviceDialogTest, HugeTimeoutIsAppliedAsTheLargestAndKeptAsTyped)
{
    ChooseCom1("5000000000");
    ui->Click(IDOK);
    const HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    DWORD baudrate = 0, timeout = 0;
    ASSERT_TRUE(manager.GetVirtualDeviceSettings(handle, &baudrate, &timeout, nullptr));
    EXPECT_EQ(timeout, 4294967295u) << "not the low 32 bits (705032704)";
    EXPECT_EQ(dialogs.GetTimeout(), 5000000000u);
}

// Covers a device that could be opened but whose settings are refused afterwards. Nothing may be
// left behind: no handle in the manager and no descriptor on the terminal.
TEST_F(DeviceDialogTest, RefusedSettingsCloseTheDeviceAndItsPort)
{
    const int idle = DescriptorsOn(device->SlavePath());
    ChooseCom1("900");
    // What the list shows for a port that offers no baud rate.
    ui->Do([](CDialog& dialog) {
        // This step is queued after ChooseCom1 because the choice of a port fills the list of
        // rates. The item data is set along with the text, and UserSelect picks the entry as a
        // user would, so the dialog ends up with the rate 0.
        auto* list = dialog.GetControl<CComboBox>(DeviceDlg::IDC_BAUDRATE);
        list->ResetContent();
        list->SetItemData(list->AddString("0"), 0);
        list->UserSelect(0);
    });
    ui->Click(IDOK);
    CErrorInfo error;
    EXPECT_EQ(Open(&error), nullptr);
    EXPECT_EQ(error.GetErrorCode(), 0u) << "the refusal is not reported";
    EXPECT_TRUE(manager.AreAllHandlesFree());
    // Compared with the count from before the dialog, since the simulator keeps its own descriptor
    // open.
    EXPECT_EQ(DescriptorsOn(device->SlavePath()), idle) << "the port is not held any more";
}
} // namespace

namespace
{
// A small tree: a virtual device without devices, a device that two virtual devices offer, a
// port whose default baud rate is not offered and one that offers none.
CDeviceSettingsList SmallTree()
{
    CDeviceSettingsList tree;
    // Adds one record to the tree, for one port of one device. An empty device name also empties
    // the stack and the interface, so that the record stands for a virtual device with nothing
    // below it.
    auto add = [&tree](const char* v, const char* d, const char* port, DWORD baudrate, DWORD timeout,
                       std::vector<DWORD> rates) {
        tree.push_back(std::make_unique<CDeviceSettings>());
        tree.back()->Init(v, d, d[0] ? "CANopen" : "", d[0] ? "IXXAT" : "", port);
        CProtocolStackSettings defaults;
        defaults.Init(baudrate, timeout);
        tree.back()->SetDefaultProtocolStackSettings(&defaults);
        for (DWORD rate : rates)
        {
            auto settings = std::make_unique<CProtocolStackSettings>();
            // The offered rates carry no time-out; the one the dialog shows comes from the
            // defaults set above.
            settings->Init(rate, 0);
            tree.back()->AddProtocolStackSettings(std::move(settings));
        }
    };
    add("DRIVE 2", "", "", 0, 0, {});
    // The default 500000 lies between the offered 250000 and 1000000 without being one of them, so
    // neither can be selected as the default.
    add("PLC 2", "ZUNA2 P", "CAN0", 500000, 300, {250000, 1000000});
    add("PLC 2", "ZUNA2 P", "CAN1", 125000, 400, {});
    // PLC 3 offers "ZUNA2 P" again, after PLC 2 in the tree. The position in the tree decides
    // which of them the name leads to.
    add("PLC 3", "ZUNA2 P", "CAN0", 0, 0, {20000});
    add("PLC 3", "ZUNA2", "CAN0", 0, 0, {50000});
    return tree;
}

// Holds two views of one run: the lists and the text of the time-out box as read while the dialog
// was open, and the values that GetSettings returns after Open.
struct SDeviceChoice
{
    std::string virtualDevice, device, port;
    ULONGLONG baudrate = 0, timeout = 0;
    std::vector<std::string> devices, baudrates;
    std::string timeoutBox;
};

class DeviceDialogCascadeTest : public VirtualDeviceDialogsTest
{
protected:
    // Runs the dialog over the small tree; the script given runs first, then Open.
    SDeviceChoice Run(const CStringArray& virtualDevices, const std::function<void()>& script = {})
    {
        // The queued steps write into this object through references. They run inside DoModal
        // below, before the object is returned.
        SDeviceChoice choice;
        // The script is queued ahead of the reads, so the lists and the box are recorded as the
        // user's choices left them. The final click on Open comes last.
        if (script)
            script();
        ReadItems(DeviceDlg::IDC_DEVICE_NAME, choice.devices);
        ReadItems(DeviceDlg::IDC_BAUDRATE, choice.baudrates);
        Read(DeviceDlg::IDC_TIMEOUT, choice.timeoutBox);
        ui->Click(IDOK);
        // Must outlive the dialog, which is given its address and not a copy.
        const CDeviceSettingsList tree = SmallTree();
        COpenDeviceDlg dialog;
        dialog.SetSettings(&tree, &virtualDevices, "", "", "", "", 0, 0);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        dialog.GetSettings(&choice.virtualDevice, &choice.device, nullptr, nullptr, &choice.port, &choice.baudrate,
                           &choice.timeout);
        return choice;
    }
};
using Names = std::vector<std::string>;

// One dialog run for each rule, from an empty selection up to a refused entry. The runs build
// their own tree and dialog, so no choice carries over from one to the next.
TEST_F(DeviceDialogCascadeTest, ListsFollowTheTree)
{
    // Without virtual devices the lists stay empty, and Open still closes the dialog with IDOK, as
    // Run expects. The names come back empty.
    const SDeviceChoice none = Run({});
    EXPECT_EQ(none.devices, Names{});
    EXPECT_EQ(none.baudrates, Names{});
    EXPECT_EQ(none.device, "");
    EXPECT_EQ(none.port, "");

    const SDeviceChoice withoutDevice = Run({"DRIVE 2"});
    // The placeholder is shown to the user but not handed back: the device name is empty.
    EXPECT_EQ(withoutDevice.devices, Names{"No Devices"});
    EXPECT_EQ(withoutDevice.device, "");

    // Listed once, and resolved to the first record that has it.
    const SDeviceChoice shared = Run({"PLC 3", "PLC 2"});
    // PLC 3 is named first in the request, but the list follows the tree: "ZUNA2 P" comes from the
    // record of PLC 2, then "ZUNA2" from PLC 3.
    EXPECT_EQ(shared.devices, (Names{"ZUNA2 P", "ZUNA2"}));
    EXPECT_EQ(shared.device, "ZUNA2 P");
    EXPECT_EQ(shared.virtualDevice, "PLC 2");

    // The default baud rate is not offered: the last offered one is taken.
    const SDeviceChoice first = Run({"PLC 2"});
    EXPECT_EQ(first.port, "CAN0");
    EXPECT_EQ(first.baudrates, (Names{"250000", "1000000"}));
    EXPECT_EQ(first.baudrate, 1000000u);
    // The time-out of the default still applies although its baud rate could not be selected.
    EXPECT_EQ(first.timeout, 300u);
    EXPECT_EQ(first.timeoutBox, "300");

    // No baud rates: "0", an empty box, yet the port's default time-out.
    const SDeviceChoice bare = Run({"PLC 2"}, [this] { Choose(DeviceDlg::IDC_PORT_NAME, "CAN1"); });
    EXPECT_EQ(bare.baudrates, Names{"0"});
    EXPECT_EQ(bare.baudrate, 0u);
    EXPECT_EQ(bare.timeoutBox, "0");
    EXPECT_EQ(bare.timeout, 0u) << "Open takes the box's value";

    // A typed time-out gives way to the next port's default.
    const SDeviceChoice retyped = Run({"PLC 2"}, [this] {
        // The 999 is overwritten when CAN1 is chosen, and the return to CAN0 brings back that
        // port's 300, not the typed value.
        ui->Type(DeviceDlg::IDC_TIMEOUT, "999");
        Choose(DeviceDlg::IDC_PORT_NAME, "CAN1");
        Choose(DeviceDlg::IDC_PORT_NAME, "CAN0");
    });
    EXPECT_EQ(retyped.timeout, 300u);

    // A text that is no number keeps the dialog open.
    const SDeviceChoice refused = Run({"PLC 2"}, [this] {
        // The first Open is answered with a message box and leaves the dialog running, so the 800
        // can still be typed. The Open that Run adds at the end then closes it.
        ui->Type(DeviceDlg::IDC_TIMEOUT, "12a");
        ui->Click(IDOK);
        ui->Type(DeviceDlg::IDC_TIMEOUT, "800");
    });
    const auto boxes = ui->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Enter a positive integer.");
    EXPECT_EQ(refused.timeout, 800u);
}
} // namespace
