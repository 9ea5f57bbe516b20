// The application object's unload and the release of the device model, and the device-command
// frame of the device facade, with a ZUNA2 drive open on the simulated IXXAT adapter.

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "ApiWorld.h"
#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "api/WinCommunication.h"
#include "api/WinDevices.h"
#include "api/ZunaPCmdApp.h"
#include "commands/Command_DCS.h"
#include "commands/Command_VCS_Drive2.h"
#include "core/ErrorInfo.h"

namespace
{
using apitest::ApiTest;
using apitest::Bus;
using apitest::kUntouched;
using Bytes = std::vector<BYTE>;

class LifecycleTest : public ApiTest
{
protected:
    // A ZUNA2 drive (node 1) opened on a CANopen communication, as VCM_OpenDrive does.
    HANDLE OpenDrive(HANDLE hCan)
    {
        const auto model = WinDevices().GetModel();
        EXPECT_NE(model, nullptr);
        CErrorInfo error;
        HANDLE hDrive = nullptr;
        EXPECT_TRUE(model && model->OpenVirtualDevice("DRIVE 2", "ZUNA2", hCan, &hDrive, &error))
            << std::hex << error.GetErrorCode();
        return hDrive;
    }
};

TEST_F(LifecycleTest, UnloadingWithNothingOpenMakesNothing)
{
    TheApp().ExitInstance();
    EXPECT_EQ(WinCommunication().CurrentModel(), nullptr);
    EXPECT_EQ(WinDevices().CurrentModel(), nullptr);
    EXPECT_EQ(Bus().GetOpenChannelCount(), 0);
}

TEST_F(LifecycleTest, UnloadingWithADriveOpenClosesTheDriveAndTheCommunication)
{
    const HANDLE hCan = OpenCan();
    const HANDLE hDrive = OpenDrive(hCan);
    ASSERT_NE(hDrive, nullptr);
    HANDLE below = nullptr;
    DWORD code = kUntouched;
    EXPECT_TRUE(VCM_GetDeviceCommunicationHandle(hDrive, &below, &code)) << std::hex << code;
    EXPECT_EQ(below, hCan);
    EXPECT_TRUE(VCM_GetDeviceGatewayHandle(hDrive, &below, &code));
    EXPECT_EQ(below, hCan);
    EXPECT_EQ(Bus().GetOpenChannelCount(), 1);

    TheApp().ExitInstance();
    EXPECT_EQ(WinDevices().CurrentModel(), nullptr);
    EXPECT_EQ(WinCommunication().CurrentModel(), nullptr);
    EXPECT_EQ(Bus().GetOpenChannelCount(), 0) << "the communication's port is closed";

    // No handle survives: the next call finds a fresh model without it.
    EXPECT_FALSE(VCM_GetDeviceCommunicationHandle(hDrive, &below, &code));
    EXPECT_EQ(code, 0x10000003u);
    TheApp().ExitInstance();
}

TEST_F(LifecycleTest, ClosingAllDrivesReleasesTheDeviceModelAndKeepsTheCommunication)
{
    const HANDLE hCan = OpenCan();
    ASSERT_NE(OpenDrive(hCan), nullptr);
    DWORD code = kUntouched;
    EXPECT_TRUE(WinDevices().CloseAllDrives(&code));
    EXPECT_EQ(code, kUntouched) << "a successful close-all leaves the code as it was";
    EXPECT_EQ(WinDevices().CurrentModel(), nullptr);
    char name[16];
    EXPECT_TRUE(VCM_GetPortName(hCan, name, sizeof name, &code));
    EXPECT_FALSE(WinDevices().CloseAllDrives(&code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_INTERNAL) << "no model, nothing to close";
}

TEST_F(LifecycleTest, TheDeviceCommandFrameSetsArgumentsAndCopiesResults)
{
    WORD motorType = 0x5555;
    DWORD code = kUntouched;
    EXPECT_FALSE(WinDevices().ExecuteDeviceCommand<CCommand_VCS_Drive2>(0x200033, reinterpret_cast<HANDLE>(0x40001),
                                                                         &code, {Out(&motorType)}));
    EXPECT_EQ(code, kUntouched) << "before anything is open";
    EXPECT_EQ(motorType, 0x5555);

    const HANDLE hCan = OpenCan();
    const HANDLE hDrive = OpenDrive(hCan);
    TakeSentFrames();
    // A lower layer's command runs on the drive's device handle: an SDO upload of 0x1000/0.
    const WORD index = 0x1000;
    const BYTE subIndex = 0;
    const BYTE nodeId = 1;
    DWORD deviceCode = 0xFFFFFFFF;
    BYTE data[8] = {};
    ASSERT_TRUE(WinDevices().ExecuteDeviceCommand<CCommand_DCS_Zuna2>(
        0x20010, hDrive, &code, {In(index), In(subIndex), In(nodeId), Out(&deviceCode), OutBytes(data, 8)}))
        << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(deviceCode, 0u);
    const auto frames = TakeSentFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].id, 0x601u);
    EXPECT_EQ(Data(frames[0]), (Bytes{0x40, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}));
    const auto stored = Bus().GetDictionary(0, 0, 1)->Peek(0x1000, 0);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(Bytes(data, data + stored->size()), *stored);

    // A failed command still fills its out arguments, with the definition's initial value.
    EXPECT_FALSE(WinDevices().ExecuteDeviceCommand<CCommand_VCS_Drive2>(0x200033, reinterpret_cast<HANDLE>(0x4FFFF),
                                                                         &code, {Out(&motorType)}));
    EXPECT_EQ(code, 0x10000003u);
    EXPECT_EQ(motorType, 10);
    TheApp().ExitInstance();
}

// A close that releases the model lets the model end only after the facade's lock: the end (its
// stacks, interfaces and device watch threads go) holds up no call on another thread. The end is
// held where it begins until a call that another thread starts only then has come back; a call
// held up by the lock could not come back before the end goes on.
TEST_F(LifecycleTest, TheEndOfAReleasedModelHoldsUpNoCallOnAnotherThread)
{
    const HANDLE hCan = OpenCan();
    ASSERT_NE(hCan, nullptr);
    std::promise<void> endBegun;
    std::promise<void> callDone;
    std::shared_future<void> callDoneSeen = callDone.get_future().share();
    std::atomic<bool> ended{false};
    std::atomic<bool> callDoneDuringTheEnd{false};
    struct SHookScope
    {
        ~SHookScope() { SetCommunicationModelEndHook({}); }
    } hookScope;
    SetCommunicationModelEndHook([&] {
        if (ended.exchange(true))
            return;
        endBegun.set_value();
        callDoneDuringTheEnd = callDoneSeen.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    });
    std::thread caller([&, begun = endBegun.get_future()] {
        if (begun.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return;
        BYTE nodeId = 0;
        WORD networkId = 0;
        DWORD code = 0;
        VCM_GetGatewaySettings(nullptr, &nodeId, &networkId, &code); // takes the facade lock
        callDone.set_value();
    });
    DWORD code = kUntouched;
    EXPECT_TRUE(VCM_CloseCommunication(hCan, &code)) << std::hex << code;
    caller.join();
    EXPECT_TRUE(ended) << "the close released the model";
    EXPECT_TRUE(callDoneDuringTheEnd) << "the call on the other thread waited for the model's end";
    EXPECT_FALSE(HasCommunicationModel());
}
} // namespace
