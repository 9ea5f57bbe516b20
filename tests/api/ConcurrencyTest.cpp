// Calls without the facade lock racing a close on another thread: a running call finishes on
// the model it started with, so each one completes or fails cleanly (run under the address and
// thread sanitizers). The recorder exports run on the recorder manager of the device model they
// hold, which a close that releases the model leaves alive until they return.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ApiWorld.h"
#include "DriveWorld.h"

namespace
{
using apitest::ApiTest;
using apitest::kUntouched;

using ConcurrencyTest = ApiTest;

struct Outcome
{
    std::atomic<int> sent{0};
    std::atomic<int> failed{0};
    std::atomic<int> inconsistent{0}; // a success with a code, or a failure without one
};

void SendUntilStopped(HANDLE hCan, const std::atomic<bool>& stop, Outcome* pOutcome)
{
    const BYTE data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    while (!stop.load())
    {
        DWORD code = kUntouched;
        if (VCM_SendCANFrame(hCan, 0x181, 8, data, &code))
        {
            ++pOutcome->sent;
            pOutcome->inconsistent += code != 0;
        }
        else
        {
            // Untouched only when the model was gone before the call began.
            ++pOutcome->failed;
            pOutcome->inconsistent += code == 0;
        }
    }
}

void QueryUntilStopped(HANDLE hCan, const std::atomic<bool>& stop, Outcome* pOutcome)
{
    while (!stop.load())
    {
        DWORD baudrate = 0;
        DWORD timeout = 0;
        DWORD code = kUntouched;
        char name[32];
        const BOOL settings = VCM_GetProtocolStackSettings(hCan, &baudrate, &timeout, &code);
        pOutcome->inconsistent += settings ? code != 0 : code == 0;
        const BOOL named = VCM_GetPortName(hCan, name, sizeof name, &code);
        pOutcome->inconsistent += named ? code != 0 : code == 0;
        (settings ? pOutcome->sent : pOutcome->failed)++;
    }
}

TEST_F(ConcurrencyTest, FramesSentWhileTheLastCommunicationClosesCompleteOrFail)
{
    for (int round = 0; round < 5; ++round)
    {
        const HANDLE hCan = OpenCan();
        ASSERT_NE(hCan, nullptr);
        std::atomic<bool> stop{false};
        Outcome senders[2];
        Outcome queries;
        std::vector<std::thread> threads;
        threads.emplace_back(SendUntilStopped, hCan, std::cref(stop), &senders[0]);
        threads.emplace_back(SendUntilStopped, hCan, std::cref(stop), &senders[1]);
        threads.emplace_back(QueryUntilStopped, hCan, std::cref(stop), &queries);
        // The close comes while both senders are under way.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((senders[0].sent < 5 + round || senders[1].sent < 5 + round) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        DWORD code = kUntouched;
        EXPECT_TRUE(VCM_CloseCommunication(hCan, &code)) << std::hex << code;
        // Each thread goes on until its calls fail too.
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((senders[0].failed == 0 || senders[1].failed == 0 || queries.failed == 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop = true;
        for (auto& thread : threads)
            thread.join();
        for (const Outcome* pOutcome : {&senders[0], &senders[1], &queries})
        {
            EXPECT_EQ(pOutcome->inconsistent, 0) << "round " << round;
            EXPECT_GT(pOutcome->failed, 0) << "round " << round << ": calls after the close fail";
        }
        EXPECT_GT(senders[0].sent, 0) << "round " << round;
        EXPECT_GT(senders[1].sent, 0) << "round " << round;
        EXPECT_FALSE(HasCommunicationModel());
    }
}

using RecorderConcurrencyTest = apitest::DriveApiTest;

TEST_F(RecorderConcurrencyTest, RecorderCallsWhileTheOnlyDriveClosesAndReopensCompleteOrFail)
{
    std::atomic<HANDLE> current{hDrive};
    std::atomic<bool> stop{false};
    Outcome outcome;
    std::thread recorder([&] {
        while (!stop.load())
        {
            WORD period = 0;
            WORD preceding = 0;
            DWORD code = kUntouched;
            if (VCM_GetRecorderParameter(current.load(), &period, &preceding, &code))
            {
                ++outcome.sent;
                outcome.inconsistent += code != 0;
            }
            else
            {
                // Untouched only while no device model is there.
                ++outcome.failed;
                outcome.inconsistent += code == 0;
            }
        }
    });
    // Each close releases the device model with its recorder manager; each open makes new ones
    // (which takes a while: a model loads its driver libraries).
    for (int round = 0; round < 10; ++round)
    {
        const int before = outcome.sent + outcome.failed;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (outcome.sent + outcome.failed == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        DWORD code = kUntouched;
        const bool closed = VCM_CloseDrive(current.load(), &code);
        EXPECT_TRUE(closed) << std::hex << code;
        const HANDLE hReopened = closed ? VCM_OpenDrive("ZUNA2", hCan, &code) : nullptr;
        EXPECT_NE(hReopened, nullptr) << std::hex << code;
        if (!hReopened)
            break;
        current = hReopened;
        EXPECT_TRUE(VCM_SetDriveSettings(hReopened, apitest::kDriveNode, &code)) << std::hex << code;
    }
    stop = true;
    recorder.join();
    hDrive = current.load();
    EXPECT_EQ(outcome.inconsistent, 0);
    EXPECT_GT(outcome.sent, 0);

    // One thread alone afterwards: the recorder manager is that of the model now open.
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_SetRecorderParameter(hDrive, 3, 20, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    WORD period = 0;
    WORD preceding = 0;
    ASSERT_TRUE(VCM_GetRecorderParameter(hDrive, &period, &preceding, &code)) << std::hex << code;
    EXPECT_EQ(period, 3);
    EXPECT_EQ(preceding, 20);
}

// Channel 1 changes between a 32-bit and a 16-bit object while its recording is exported on
// another thread: each file is that of one of the two, never the object's name of one with the
// samples cut by the other's width.
TEST_F(RecorderConcurrencyTest, AnExportBesideChannelChangesSeesOneWholeConfiguration)
{
    SetRecording(2, 2, 0, 1, {1, 0, 2, 0, 3, 0, 4, 0});
    const std::string wide = "Time;0x6064-00;\r\n"
                             "0.000000e+00;1.310730e+05;\r\n"
                             "1.000000e-04;2.621470e+05;\r\n";
    const std::string narrow = "Time;0x6078-00;\r\n"
                               "0.000000e+00;1.000000e+00;\r\n"
                               "1.000000e-04;2.000000e+00;\r\n";
    char pattern[] = "/tmp/zuna-recorder-race-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/r.csv";

    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_ActivateChannel(hDrive, 1, 0x6064, 0, 4, &code)) << std::hex << code;
    std::atomic<bool> stop{false};
    std::atomic<int> activations{0};
    std::atomic<int> failedActivations{0};
    std::thread changer([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            DWORD activationCode = kUntouched;
            const bool narrowOne = i % 2 == 0;
            if (VCM_ActivateChannel(hDrive, 1, narrowOne ? 0x6078 : 0x6064, 0, narrowOne ? 2 : 4, &activationCode))
                ++activations;
            else
                ++failedActivations;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int round = 0; round < 30; ++round)
    {
        code = kUntouched;
        EXPECT_TRUE(VCM_ExportChannelDataToFile(hDrive, file.c_str(), &code)) << std::hex << code;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(text.str() == wide || text.str() == narrow) << text.str();
    }
    stop = true;
    changer.join();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    EXPECT_EQ(failedActivations, 0);
    EXPECT_GT(activations, 1);
}
} // namespace
