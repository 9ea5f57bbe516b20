// The device commands that the gateways above keep and run through the device command set
// manager, against the simulated drive on the simulated IXXAT adapter, and the one-byte layer-3
// parameters they address devices by.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "commands/Command_DCS.h"
#include "commands/Command_VCS_Common.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "device/DeviceCommandCalls.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SimDriverPath.h"
#include "Zuna2ObjectAccess.h"

namespace DeviceCommandCallsTestLocal
{
namespace
{

using zunasim::CanFrame;
using zunasim::CanOpenNetwork;
using Bytes = std::vector<BYTE>;

namespace
{
// OpenDevice picks the port by this name, which is the adapter name given to AddAdapter in SetUp
// with the interface name before it and the number 0 after it.
constexpr char k_Interface[] = "IXXAT_USB-to-CAN compact 0";

// Each test gets a drive with node ID 1 on the simulated network and a manager under the fixed key
// 0x6E01. As the key is the same for all tests here, TearDown closes what a test opened before the
// next one starts.
class DeviceCommandCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedDrivers();
        CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
        m_pDrive = CanOpenNetwork::Instance().AddNode(0, 0, zunasim::NodeFamily::Zuna2, 1);
    }
    void TearDown() override { manager.CloseAllDevicesAndProtocolStacks(nullptr); }

    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. After a failure
    // the test goes on with the handle as returned, and the error code is printed in hex.
    HANDLE Open(const char* device)
    {
        CErrorInfo error;
        EXPECT_TRUE(manager.InitDevice(device, "CANopen", "IXXAT", &error))
            << std::hex << error.GetErrorCode();
        const HANDLE handle = manager.OpenDevice(device, "CANopen", k_Interface, "CAN0", &error);
        EXPECT_NE(handle, nullptr) << std::hex << error.GetErrorCode();
        return handle;
    }
    // Walks all the frames sent so far and overwrites the result at each match, so the latest
    // frame to that ID remains. The result is empty if none was sent.
    static Bytes LastSentTo(uint32_t cobId)
    {
        Bytes data;
        for (const CanFrame& frame : CanOpenNetwork::Instance().GetSentFrames(0, 0))
            if (frame.id == cobId)
                data.assign(frame.data, frame.data + frame.dlc);
        return data;
    }

    CDeviceCommandSetManager manager{0x6E01};
    zunasim::CanOpenNode* m_pDrive = nullptr;
};
} // namespace

TEST_F(DeviceCommandCallsTest, AKeptAbortEndsTheDrivesTransfer)
{
    const HANDLE handle = Open("ZUNA2");
    // Initiating a read of 0x1008 leaves a transfer open on the drive, without which the abort
    // below would have nothing to end.
    CCommand_DCS_Zuna2 initiate(0x20012);
    zuna2::Address(initiate, 0x1008, 0);
    ASSERT_TRUE(manager.ExecuteCommand(&initiate, handle, nullptr));
    ASSERT_TRUE(m_pDrive->IsTransferOpen());

    CCommand_DCS_Zuna2 kept(0x20016);
    kept.SetStatus(FALSE, nullptr); // a status of an earlier use does not survive
    CErrorInfo error;
    // Preset so that the zero expected afterwards proves that a successful call clears the
    // caller's error.
    error.SetErrorCode(k_Error_Internal);
    ASSERT_TRUE(DCS_AbortSegmentedTransfer(&kept, &manager, handle, nullptr, 1, 0x1008, 0,
                                           0x08000000, &error));
    EXPECT_EQ(error.GetErrorCode(), 0u);
    EXPECT_EQ(kept.GetStatus(), COMMAND_SUCCESSFUL);
    // The request goes to 0x600 plus node ID 1. Byte 0x80 marks an abort, then follow index 0x1008
    // low byte first (08 10), subindex 0 and the abort code 0x08000000, again low byte first (00
    // 00 00 08).
    EXPECT_EQ(LastSentTo(0x601), (Bytes{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x08}));
    EXPECT_FALSE(m_pDrive->IsTransferOpen());
    EXPECT_FALSE(DCS_AbortSegmentedTransfer(nullptr, &manager, handle, nullptr, 1, 0, 0, 0,
                                            &error));
    EXPECT_FALSE(DCS_AbortSegmentedTransfer(&kept, nullptr, handle, nullptr, 1, 0, 0, 0, &error));
}

TEST_F(DeviceCommandCallsTest, AKeptFrameRequestFillsNoMoreThanTheCallersLength)
{
    const HANDLE handle = Open("ZUNA2");
    CCommand_DCS_Zuna2 kept(0x20021);
    // Node guarding: the drive answers its state, pre-operational.
    BYTE state[2] = {0xEE, 0xEE};
    CErrorInfo error;
    // 0x701 is 0x700 plus node ID 1. The length passed is 1 although the buffer has two bytes, so
    // the second 0xEE must survive.
    ASSERT_TRUE(DCS_RequestCANFrame(&kept, &manager, handle, nullptr, 0x701, 1, state, &error))
        << std::hex << error.GetErrorCode();
    EXPECT_EQ(state[0], 0x7F);
    EXPECT_EQ(state[1], 0xEE);

    // A frame that does not come: the driver's time-out is the caller's error.
    EXPECT_FALSE(DCS_RequestCANFrame(&kept, &manager, handle, nullptr, 0x185, 1, state, &error));
    EXPECT_NE(error.GetErrorCode(), 0u);
    // The failed request leaves the buffer alone, which still holds the answer of the first one.
    EXPECT_EQ(state[0], 0x7F);
}

TEST_F(DeviceCommandCallsTest, LayerThreeBytesComeFromTheCommandElseFromTheDeviceHandle)
{
    const HANDLE controller = Open("ZUNA P");
    const HANDLE drive = Open("ZUNA2");
    // Carries no layer parameters, so its port number can come from nowhere but the device handle.
    CCommand_VCS_Common bare(0x21);
    BYTE port = 0;
    CErrorInfo error;
    ASSERT_TRUE(GetPortNumberParameter(&bare, &manager, controller, &port, &error));
    EXPECT_EQ(port, 1); // the gateway's default

    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    const BYTE three = 3;
    set.AddParameter("PortNumber", &three, 1, ODT_UINT8);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    CCommand_VCS_Common addressed(0x21);
    ASSERT_TRUE(addressed.SetLayerParameterStack(&stack));
    // Run on the drive's handle, which has no port number to offer, so the 3 can only stem from
    // the command's own layer parameters.
    ASSERT_TRUE(GetPortNumberParameter(&addressed, &manager, drive, &port, &error));
    EXPECT_EQ(port, 3);

    // A drive has no port number, and without a manager there is nothing more to ask.
    EXPECT_FALSE(GetPortNumberParameter(&bare, &manager, drive, &port, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadParameter);
    EXPECT_FALSE(GetPortNumberParameter(&bare, nullptr, controller, &port, &error));
    BYTE nodeId = 0;
    // Without a command the lookup goes straight to the handle. The variable starts at 0, so the 1
    // was written by the call.
    ASSERT_TRUE(GetDeviceLayerByteParameter(nullptr, &manager, drive, "NodeId", &nodeId, &error));
    EXPECT_EQ(nodeId, 1);
}

}  // namespace
}  // namespace DeviceCommandCallsTestLocal
