// A close-all of every "DRIVE 2" handle while other threads run commands on them, abort them and
// look them up by node id and by handle, none of which takes the manager lock. Every command
// either completes or fails as a handle that is gone; nothing is used after it was freed (the
// program runs under the address and thread sanitizers).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "commands/Command_DCS.h"
#include "core/BoundedWait.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "device/Zuna2ObjectAccess.h"
#include "interface/SimDriverPath.h"
#include "virtual/VirtualCommandSetManager.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace CloseAllRaceTestLocal
{
using zunasim::CanOpenNetwork;

namespace
{
constexpr char k_Interface[] = "IXXAT_USB-to-CAN compact 0";
constexpr int k_Handles = 4;

struct SOutcomes
{
    int completed = 0;
    int gone = 0;
    std::vector<std::string> unexpected;
};

// Runs read commands on the handles in turn until the close-all has ended, then one pass more,
// which meets every handle closed.
SOutcomes RunCommandsUntilClosed(CVirtualCommandSet_Manager& manager,
                                 const std::vector<HANDLE>& handles,
                                 const std::atomic<bool>& closed, std::atomic<int>& progress)
{
    SOutcomes outcomes;
    bool lastPass = false;
    while (!lastPass)
    {
        lastPass = closed.load();
        for (HANDLE handle : handles)
        {
            CCommand_DCS_Zuna2 read(0x20010);
            zuna2::Address(read, 0x6041, 0);
            read.SetTimeout(1000);
            if (manager.ExecuteCommand(&read, handle, nullptr))
            {
                ++outcomes.completed;
                ++progress;
                continue;
            }
            DWORD code = 0;
            read.GetErrorCode(&code);
            if (code == k_Error_HandleNotValid && read.GetStatus() == COMMAND_FAILED)
                ++outcomes.gone;
            else
                outcomes.unexpected.push_back("status " + std::to_string(read.GetStatus()) +
                                              ", code " + std::to_string(code));
        }
    }
    return outcomes;
}
} // namespace

TEST(CloseAllRace, CommandsAbortsAndLookupsDuringACloseAllFindTheHandleOpenOrGone)
{
    UseSimulatedDrivers();
    CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
    CanOpenNetwork::Instance().AddNode(0, 0, zunasim::NodeFamily::Zuna2, 1);
    CVirtualCommandSet_Manager manager;
    CErrorInfo error;
    ASSERT_TRUE(manager.InitVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", "IXXAT", &error))
        << std::hex << error.GetErrorCode();
    CLayerParameterSet nodeIdSet(DEVICE_COMMAND_SET_LAYER);
    const BYTE nodeId = 1;
    nodeIdSet.AddParameter("NodeId", &nodeId, 1, ODT_UINT8);
    CLayerParameterStack byNodeId;
    byNodeId.PushLayerParameterSet(nodeIdSet);

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<HANDLE> handles;
        handles.push_back(
            manager.OpenVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", k_Interface, "CAN0", &error));
        ASSERT_EQ(reinterpret_cast<UINT_PTR>(handles[0]), 0x40001u)
            << std::hex << error.GetErrorCode();
        HANDLE hCommunication = nullptr;
        ASSERT_TRUE(manager.GetProtocolStackHandle(handles[0], &hCommunication, nullptr));
        while (handles.size() < k_Handles)
            handles.push_back(
                manager.OpenVirtualDevice("DRIVE 2", "ZUNA2", hCommunication, &error));

        std::atomic<bool> closed{false};
        std::atomic<int> progress{0};
        std::vector<std::future<SOutcomes>> commands;
        for (int i = 0; i < 3; ++i)
            commands.push_back(std::async(std::launch::async, [&] {
                return RunCommandsUntilClosed(manager, handles, closed, progress);
            }));
        auto aborts = std::async(std::launch::async, [&] {
            while (!closed.load())
                for (HANDLE handle : handles)
                    manager.SetAbort(handle, 0);
        });
        auto lookups = std::async(std::launch::async, [&] {
            for (int i = 0; !closed.load(); ++i)
            {
                HANDLE handle = nullptr;
                manager.GetHandle("DRIVE 2", "ZUNA2", byNodeId, &handle, nullptr);
                std::string name;
                manager.GetDeviceName(handles[i % k_Handles], &name, nullptr);
            }
        });

        // The close-all comes while commands run.
        const auto bound = std::chrono::steady_clock::now() + k_TestWaitBound;
        while (progress.load() < 8 && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
        ASSERT_GE(progress.load(), 8);
        EXPECT_TRUE(manager.CloseAllVirtualDevicesAndLowerLayers(&error))
            << std::hex << error.GetErrorCode();
        closed = true;
        for (auto& future : commands)
        {
            const SOutcomes outcomes = Await(future, "a command thread");
            for (const std::string& what : outcomes.unexpected)
                ADD_FAILURE() << "a command ended with " << what;
            EXPECT_GE(outcomes.gone, k_Handles);
        }
        Await(aborts, "the abort thread");
        Await(lookups, "the lookup thread");

        EXPECT_TRUE(manager.AreAllHandlesFree());
        EXPECT_EQ(CanOpenNetwork::Instance().GetOpenChannelCount(), 0);
    }
}
} // namespace CloseAllRaceTestLocal
} // namespace
