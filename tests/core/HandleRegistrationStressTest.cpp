#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "LayerStandIns.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/HandleRegistrationMap_PS.h"

namespace HandleRegistrationStressTestLocal
{
namespace
{

namespace
{
// Set by a command that asks its stack to keep the gateway locked after it.
thread_local bool t_keepGatewayLocked = false;

// A stack copy that notices being used by two threads at once or after its deletion.
class CCheckedStack : public CProtocolStackBase
{
public:
    static constexpr UINT64 kAlive = 0xA11CE5A11CE5A11Cull;

    CCheckedStack(std::atomic<int>* pExecuted, std::atomic<int>* pViolations)
        : m_pExecuted(pExecuted), m_pViolations(pViolations)
    {
        m_name = "CANopen";
    }
    ~CCheckedStack() override { m_magic = 0; }

    CProtocolStackBase* Clone() const override { return new CCheckedStack(*this); }

    BOOL ExecuteCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE) override
    {
        Use();
        ++*m_pExecuted;
        return TRUE;
    }
    BOOL IsGatewayLocked() const override { return t_keepGatewayLocked; }
    BOOL SetGatewayParameter(const std::string&, const void*, DWORD) override
    {
        Use();
        return TRUE;
    }

private:
    CCheckedStack(const CCheckedStack& other)
        : CProtocolStackBase(other), m_pExecuted(other.m_pExecuted),
          m_pViolations(other.m_pViolations)
    {
    }

    void Use()
    {
        if (m_magic != kAlive || m_inUse.fetch_add(1) != 0)
            ++*m_pViolations;
        std::this_thread::yield();
        m_inUse.fetch_sub(1);
    }

    UINT64 m_magic = kAlive;
    std::atomic<int> m_inUse{0};
    std::atomic<int>* m_pExecuted;
    std::atomic<int>* m_pViolations;
};
} // namespace

// Eight threads execute commands on a few handles while another opens and closes them. Every
// execution either runs on a live copy that nobody else uses at the same time, or fails with
// "Handle is not valid"; a close never frees a record under a running command.
TEST(HandleRegistrationStressTest, ExecutionsRunOnTheirRecordOrFailWithAnErrorCode)
{
    constexpr int kSlots = 4;
    constexpr int kExecutors = 8;
    constexpr int kRounds = 1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);

    CProtocolStackManagerBase owner;
    CHandleRegistrationMap_PS* pMap =
        CHandleRegistrationMap_PS::GetHandleRegistrationMap(0x5EED, &owner);
    ASSERT_NE(pMap, nullptr);
    CStandInInterfaceManager interfaceManager;
    for (int slot = 0; slot < kSlots; ++slot)
        interfaceManager.names[AsHandle(0x10001 + slot)] = "IXXAT";

    std::atomic<int> executed{0};
    std::atomic<int> violations{0};
    CCheckedStack prototype(&executed, &violations);

    std::atomic<bool> stop{false};
    std::atomic<int> ran{0};
    std::atomic<int> failedWithCode{0};
    std::atomic<int> unexplained{0};
    std::atomic<int> parameterCalls{0};

    auto executor = [&](unsigned seed) {
        std::mt19937 random(seed);
        while (!stop)
        {
            const HANDLE handle = AsHandle(0x20001 + random() % kSlots);
            const unsigned choice = random() % 8;
            if (choice == 0)
            {
                pMap->SetParameter(PROTOCOL_STACK_LAYER, handle, "Any", "x", 1, nullptr);
                ++parameterCalls;
                continue;
            }
            // Now and then an exchange of two commands that keeps the record between them.
            const bool exchange = choice == 1;
            CCommandRoot command;
            MakeCommand(command, PROTOCOL_STACK_LAYER);
            t_keepGatewayLocked = exchange;
            const BOOL result = pMap->ExecuteCommand(&command, handle, nullptr);
            t_keepGatewayLocked = false;
            if (result)
            {
                ++ran;
                if (exchange)
                {
                    CCommandRoot last;
                    MakeCommand(last, PROTOCOL_STACK_LAYER);
                    // The record is held: the exchange's end runs, unless a close took the
                    // record over meanwhile, which the handle's error code then tells.
                    if (pMap->ExecuteCommand(&last, handle, nullptr))
                        ++ran;
                    else if (last.GetStatus() == COMMAND_FAILED &&
                             ErrorCodeOf(last) == k_Error_HandleNotValid)
                        ++failedWithCode;
                    else
                        ++unexplained;
                }
            }
            else if (command.GetStatus() == COMMAND_FAILED &&
                     ErrorCodeOf(command) == k_Error_HandleNotValid)
                ++failedWithCode;
            else
                ++unexplained;
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < kExecutors; ++i)
        threads.emplace_back(executor, 1234u + i);

    std::array<HANDLE, kSlots> open{};
    auto openSlot = [&](int slot) {
        open[slot] = pMap->RegisterHandle(&prototype, &interfaceManager, AsHandle(0x10001 + slot));
        EXPECT_NE(open[slot], nullptr);
    };
    for (int slot = 0; slot < kSlots; ++slot)
        openSlot(slot);
    // Each round closes one handle under the executors' feet and opens it again.
    std::mt19937 random(99);
    int rounds = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() < deadline; ++rounds)
    {
        const int slot = random() % kSlots;
        EXPECT_TRUE(pMap->UnregisterHandle(open[slot]));
        std::this_thread::yield();
        openSlot(slot);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_GT(rounds, 20);
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(unexplained, 0);
    EXPECT_EQ(ran.load(), executed.load()) << "every successful execution ran on a copy";
    EXPECT_GT(ran, 0);
    EXPECT_GT(failedWithCode, 0);
    EXPECT_GT(parameterCalls, 0);

    for (HANDLE handle : open)
    {
        if (handle)
        {
            EXPECT_TRUE(pMap->UnregisterHandle(handle));
        }
    }
    EXPECT_TRUE(pMap->IsEmpty());
    EXPECT_TRUE(CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(0x5EED, &owner));
}

}  // namespace
}  // namespace HandleRegistrationStressTestLocal
