// A journal bound to a "DRIVE 2" handle and unbound again, over and over, while another thread
// runs commands on that handle: each layer's object (virtual device, device, protocol stack,
// interface and port) swaps its journal pointer while a command of the same handle reads it. The
// commands all complete, and the pointer is swapped without a data race (the program runs under
// the thread sanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "commands/Command_VCS_CanOpen.h"
#include "core/BoundedWait.h"
#include "core/ErrorInfo.h"
#include "core/JournalManager.h"
#include "interface/SimDriverPath.h"
#include "virtual/VirtualCommandSetManager.h"

namespace
{
namespace JournalBindingRaceTestLocal
{
using zunasim::CanOpenNetwork;

TEST(JournalBindingRace, AJournalBoundAndUnboundWhileCommandsRunOnTheHandle)
{
    UseSimulatedDrivers();
    CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
    CanOpenNetwork::Instance().AddNode(0, 0, zunasim::NodeFamily::Zuna2, 1);
    CJournalManager journal;
    CVirtualCommandSet_Manager manager;
    CErrorInfo error;
    ASSERT_TRUE(manager.InitVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", "IXXAT", &error))
        << std::hex << error.GetErrorCode();
    const HANDLE handle = manager.OpenVirtualDevice("DRIVE 2", "ZUNA2", "CANopen",
                                                    "IXXAT_USB-to-CAN compact 0", "CAN0", &error);
    ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    auto commands = std::async(std::launch::async, [&] {
        std::vector<std::string> failures;
        while (!done.load())
        {
            // "GetObject" of the device type: a command of the virtual layer, which passes every
            // layer below on its way.
            CCommand_VCS_CanOpen read(0x10001);
            const WORD index = 0x1000;
            const BYTE subIndex = 0;
            const DWORD length = 4;
            read.SetParameterData(0, &index, sizeof index);
            read.SetParameterData(1, &subIndex, sizeof subIndex);
            read.SetParameterData(2, &length, sizeof length);
            if (manager.ExecuteCommand(&read, handle, nullptr))
                ++reads;
            else
            {
                DWORD code = 0;
                read.GetErrorCode(&code);
                failures.push_back("code " + std::to_string(code));
            }
        }
        return failures;
    });
    int bindings = 0;
    for (; bindings < 200 || reads.load() < 20; ++bindings)
    {
        if (bindings > 100000)
            break;
        ASSERT_TRUE(manager.InitJournalManager(handle, &journal));
        ASSERT_TRUE(manager.ResetJournalManager(handle));
    }
    done = true;
    EXPECT_EQ(Await(commands, "the command thread"), std::vector<std::string>{});
    EXPECT_GE(reads.load(), 20);
    EXPECT_TRUE(manager.CloseAllVirtualDevicesAndLowerLayers(&error)) << std::hex << error.GetErrorCode();
}
} // namespace JournalBindingRaceTestLocal
} // namespace
