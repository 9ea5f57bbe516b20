// The device model over the virtual command set layer and the simulated devices: its
// registrations, the legacy stack name, its current handle, and what it does without a manager.

#include <memory>
#include <string>

#include "api/ApiWorld.h"
#include "api/CommunicationModelDevice.h"
#include "commands/Command_VCS_Common.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace
{
using apitest::ApiTest;

// The model is a plain member, so each test starts with a fresh one on which Init has not been
// called. A test that needs the registrations calls Init itself, and the tests about the state
// before that leave it out. Nothing answers on COM1 until AddSerialController has run.
class DeviceModelTest : public ApiTest
{
protected:
    // A ZUNA2 P controller answering "TARLO SERIAL V2" on COM1.
    void AddSerialController()
    {
        controller = std::make_shared<zsim::Orim2SerialV2Node>(&objects);
        serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(controller));
    }

    // The serial node is given the address of this dictionary, so it must stay in place for as
    // long as the node answers requests.
    zsim::ObjectDictionary objects;
    std::shared_ptr<zsim::Orim2SerialV2Node> controller;
    CCommunicationModelDevice model;
};

// The name lists are compared whole and in order, so an extra registration or a changed order
// fails here just as a missing one does. The three are ZUNA2 over CANopen, ZUNA2 P over the serial
// stack and ZUNA2 P over CANopen, with the serial stack first in the selection.
TEST_F(DeviceModelTest, ThreeCombinationsAreRegistered)
{
    ASSERT_TRUE(model.Init());
    CErrorInfo error;
    CStringArray names;
    ASSERT_TRUE(model.GetDeviceNameSelection("DRIVE 2", &names, &error));
    EXPECT_EQ(names, (CStringArray{"ZUNA2"}));
    ASSERT_TRUE(model.GetDeviceNameSelection("PLC 2", &names, &error));
    EXPECT_EQ(names, (CStringArray{"ZUNA2 P"}));
    ASSERT_TRUE(model.GetProtocolStackNameSelection("PLC 2", "ZUNA2 P", &names, &error));
    EXPECT_EQ(names, (CStringArray{"TARLO SERIAL V2", "CANopen"}));
    ASSERT_TRUE(model.GetProtocolStackNameSelection("DRIVE 2", "ZUNA2", &names, &error));
    EXPECT_EQ(names, (CStringArray{"CANopen"}));
    // The name asked for is the beginning of a registered one, which shows that the lookup takes
    // whole names.
    EXPECT_FALSE(model.GetDeviceNameSelection("DRIVE", &names, &error)) << "not registered here";
    EXPECT_TRUE(model.AreAllHandlesFree());
}

TEST_F(DeviceModelTest, TheLegacyUsbStackNameIsTheSerialStackAndOnlyExactlySo)
{
    AddSerialController();
    ASSERT_TRUE(model.Init());
    // Whatever an open by names gives for the serial stack, the legacy name gives too; the
    // registrations name no interface, so the layers below answer both alike.
    const auto open = [&](const char* stack, DWORD* pCode) {
        // A fresh error object per call keeps the code of one open from showing up in the next,
        // which matters because the codes are compared with each other below.
        CErrorInfo error;
        HANDLE handle = reinterpret_cast<HANDLE>(0x1234);
        const BOOL opened = model.OpenVirtualDeviceByNames("PLC 2", "ZUNA2 P", stack, "RS232", "COM1", &handle, &error);
        *pCode = error.GetErrorCode();
        // A handle that did open is closed at once together with the layers below it, so the next
        // open starts from the same state and the final check for free handles can hold.
        if (opened)
            model.CloseVirtualDeviceAndLowerLayers(handle, nullptr);
        else
            EXPECT_EQ(handle, reinterpret_cast<HANDLE>(0x1234)) << "a failed open leaves the out handle";
        return opened;
    };
    DWORD serialCode = 0;
    DWORD legacyCode = 0;
    DWORD lowerCaseCode = 0;
    // The result is kept for comparison and not required to be TRUE, so the test holds whether or
    // not the serial open succeeds here.
    const BOOL serial = open("TARLO SERIAL V2", &serialCode);
    EXPECT_EQ(open("ZUNA2_USB", &legacyCode), serial);
    EXPECT_EQ(legacyCode, serialCode);
    EXPECT_FALSE(open("zuna2_usb", &lowerCaseCode));
    EXPECT_EQ(lowerCaseCode, 0x10000006u) << "Bad ProtocolStack Name";
    EXPECT_TRUE(model.AreAllHandlesFree());
}

TEST_F(DeviceModelTest, ASecondCurrentDeviceIsRefusedAndTheFirstStaysOpen)
{
    ASSERT_TRUE(model.Init());
    const HANDLE hCan = OpenCan();
    CErrorInfo error;
    HANDLE hDrive = nullptr;
    ASSERT_TRUE(model.OpenVirtualDevice("DRIVE 2", "ZUNA2", hCan, &hDrive, &error)) << std::hex << error.GetErrorCode();
    ASSERT_TRUE(model.SetCurrentHandle(hDrive));
    EXPECT_FALSE(model.OpenCurrentVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", apitest::kIxxat, apitest::kCan0, &error));
    // The refusal leaves the code at 0, so a caller can recognise it by the return value alone.
    EXPECT_EQ(error.GetErrorCode(), 0u) << "no error";
    HANDLE current = nullptr;
    ASSERT_TRUE(model.GetCurrentHandle(&current));
    EXPECT_EQ(current, hDrive);
    std::string name;
    EXPECT_TRUE(model.GetCurrentDeviceName(&name, &error));
    EXPECT_EQ(name, "ZUNA2");
    EXPECT_TRUE(model.CloseCurrentVirtualDevice(&error)) << std::hex << error.GetErrorCode();
    EXPECT_FALSE(model.IsCurrentVirtualDeviceOpen());
    // The communication handle is not closed on its own in this test; closing the current device
    // is expected to free it as well.
    EXPECT_TRUE(model.AreAllHandlesFree());
}

TEST_F(DeviceModelTest, ALayerParameterReadsAsTextThroughTheModel)
{
    ASSERT_TRUE(model.Init());
    const HANDLE hCan = OpenCan();
    CErrorInfo error;
    HANDLE hDrive = nullptr;
    ASSERT_TRUE(model.OpenVirtualDevice("DRIVE 2", "ZUNA2", hCan, &hDrive, &error)) << std::hex << error.GetErrorCode();
    std::string text;
    EXPECT_TRUE(model.GetParameterString(DEVICE_COMMAND_SET_LAYER, hDrive, "NodeId", &text, &error))
        << std::hex << error.GetErrorCode();
    // The text holds the raw byte of the value and not its digit: node id 1 gives one character
    // with the code 1.
    EXPECT_EQ(text, std::string("\x01", 1));
    text = "kept";
    EXPECT_FALSE(model.GetParameterString(DEVICE_COMMAND_SET_LAYER, hDrive, "Unknown", &text, &error));
    EXPECT_EQ(error.GetErrorCode(), 0x1000000Cu) << "Bad Parameter";
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(model.CloseVirtualDeviceAndLowerLayers(hDrive, &error));
}

TEST_F(DeviceModelTest, WithoutAManagerNothingIsReachedAndNothingReported)
{
    CCommand_VCS_Common command(0x22);
    EXPECT_FALSE(model.ExecuteCommand(&command, reinterpret_cast<HANDLE>(0x40001), nullptr));
    DWORD code = 0xFFFF;
    EXPECT_FALSE(command.GetErrorCode(&code)) << "the command holds no error";
    // Setting the lock timeout succeeds even without a manager, unlike the calls around it.
    EXPECT_TRUE(model.SetLockTimeout(reinterpret_cast<HANDLE>(0x40001), 1, nullptr));
    CErrorInfo error;
    HANDLE handle = reinterpret_cast<HANDLE>(0x77);
    EXPECT_FALSE(model.OpenVirtualDevice("DRIVE 2", "ZUNA2", nullptr, &handle, &error));
    EXPECT_EQ(handle, reinterpret_cast<HANDLE>(0x77));
    EXPECT_EQ(error.GetErrorCode(), 0u);
    // Without Init the answer is FALSE although no handle was opened, so FALSE does not prove that
    // a handle is still in use.
    EXPECT_FALSE(model.AreAllHandlesFree());
}

TEST_F(DeviceModelTest, NoVersionRecordIsFoundForTheCommonLibrary)
{
    std::string name = "unchanged";
    std::string version = "unchanged";
    EXPECT_FALSE(model.GetVersionInfo(&name, &version));
    EXPECT_EQ(version, "unchanged") << "the version is not read without a name";
    EXPECT_FALSE(model.GetVersionInfo(nullptr, &version));
}

TEST_F(DeviceModelTest, ASearchRunsUnseenWithoutADisplayAndTheCurrentDeviceHasNoneOfItsOwn)
{
    ASSERT_TRUE(model.Init());
    HANDLE handle = nullptr;
    CLayerParameterStack noStack;
    // A visible search asks the user nothing: without a display it runs unseen and finds the drive.
    ASSERT_TRUE(model.SearchVirtualDevice(&handle, noStack, "DRIVE 2", "ZUNA2", "CANopen", "", FALSE));
    EXPECT_NE(handle, nullptr);
    EXPECT_TRUE(model.CloseVirtualDeviceAndLowerLayers(handle, nullptr));
    EXPECT_TRUE(model.AreAllHandlesFree());
    EXPECT_FALSE(model.SearchCurrentVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", "", FALSE))
        << "no layer parameters for the current device";
    CStringArray names;
    EXPECT_FALSE(model.OpenDriveDlg("DRIVE 2", {"ZUNA2"}, nullptr, &handle, nullptr)) << "a cancelled dialog";
}
} // namespace
