/*
 * Drives a journal manager through opening journals, beginning transactions, recording commands
 * and closing, and checks the returned handles and the text that reaches the host. The usual path
 * is open, begin, execute a LayeredCommand against the transaction, end it; the end is what hands
 * the text to the callback or the event sink, and CloseJournal succeeds only once no transaction
 * uses the journal. Callbacks are plain functions without a context argument, so they leave their
 * results in globals, which the fixture or the test resets first. Tests of event delivery use
 * their own manager in an inner block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "JournalTestHosts.h"
#include "core/CommandRoot.h"
#include "core/JournalManager.h"
#include "core/JournalTime.h"
#include "platform/Clock.h"

namespace JournalManagerTestLocal
{
namespace
{

using journal_test::Command;
using journal_test::LayeredCommand;
using journal_test::RecordingSink;
using journal_test::ThreadCount;
using journal_test::WaitForThreadCountAtMost;

namespace
{
HANDLE H(UINT_PTR value)
{
    return reinterpret_cast<HANDLE>(value);
}

const HANDLE kOwner = H(0x40001);
const HANDLE kOtherOwner = H(0x40002);

struct CallbackCall
{
    HANDLE journal;
    std::string text;
    DWORD length;
    // Taken with strlen from the raw pointer, whereas the text is cut at the reported length; the
    // two sizes agree only if the terminator sits exactly at that length.
    size_t terminatedLength;
};
std::vector<CallbackCall> g_callbacks;

void RecordCallback(HANDLE hJournal, const char* pText, DWORD length)
{
    g_callbacks.push_back({hJournal, std::string(pText, length), length, std::strlen(pText)});
}

// A callback that, from inside the report of its transaction, uses that transaction's handle
// and journal again.
struct ReentrantHost
{
    CJournalManager* pManager = nullptr;
    HANDLE hJournal = nullptr;
    HANDLE hTransaction = nullptr;
    int calls = 0;
    // The three results start as TRUE because the test expects FALSE: a callback that never ran
    // could not pass by leaving its defaults.
    BOOL ended = TRUE;
    BOOL recorded = TRUE;
    BOOL closed = TRUE;
    HANDLE hBegun = nullptr;
};
ReentrantHost g_reentrant;

// Tries, in turn, to end, extend and close what is being reported, then begins a new transaction
// on the same journal. The results are only stored here and judged by the test after the outer
// EndTransaction returns.
void ReentrantCallback(HANDLE, const char*, DWORD)
{
    ReentrantHost& host = g_reentrant;
    ++host.calls;
    auto pCommand = Command("WriteData", INTERFACE_LAYER, 1);
    host.ended = host.pManager->EndTransaction(host.hTransaction);
    host.recorded = host.pManager->AddCommand_I(host.hTransaction, pCommand.get());
    host.closed = host.pManager->CloseJournal(host.hJournal);
    host.hBegun = host.pManager->BeginTransaction(kOwner, host.hJournal);
}

class JournalManagerTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture, and so a new manager, for each test, but the global list
    // survives from one test to the next.
    void SetUp() override { g_callbacks.clear(); }

    CJournalManager manager;
};
} // namespace

TEST_F(JournalManagerTest, HandsOutTheSmallestFreeJournalHandle)
{
    EXPECT_TRUE(manager.IsJournalListEmpty());
    EXPECT_EQ(manager.OpenCallbackJournal(kOwner, RecordCallback), H(1));
    EXPECT_EQ(manager.OpenFileJournal(kOwner, "a.xml"), H(2));
    EXPECT_EQ(manager.OpenFileJournal(kOtherOwner, "b.xml"), H(3));
    EXPECT_FALSE(manager.IsJournalListEmpty());
    // Closing 2 while 1 and 3 stay open leaves a gap, which the next open fills; with 1 to 3 taken
    // again, the one after gets 4.
    EXPECT_TRUE(manager.CloseJournal(H(2)));
    EXPECT_FALSE(manager.CloseJournal(H(2)));
    EXPECT_EQ(manager.OpenCallbackJournal(kOwner, nullptr), H(2)) << "journals 1 and 3 open";
    EXPECT_EQ(manager.OpenFileJournal(kOwner, ""), H(4));
    EXPECT_TRUE(manager.CloseJournal(H(1)));
    EXPECT_EQ(manager.OpenFileJournal(kOwner, ""), H(1));
    EXPECT_FALSE(manager.CloseJournal(nullptr));
}

TEST_F(JournalManagerTest, AJournalInUseCannotBeClosedUntilItsTransactionEnds)
{
    const HANDLE hJournal = manager.OpenCallbackJournal(kOwner, RecordCallback);
    const HANDLE hTransaction = manager.BeginTransaction(kOwner, hJournal);
    ASSERT_EQ(hTransaction, H(1));
    EXPECT_FALSE(manager.CloseJournal(hJournal));
    EXPECT_TRUE(manager.EndTransaction(hTransaction));
    EXPECT_TRUE(g_callbacks.empty()) << "a transaction that recorded nothing reaches no journal";
    EXPECT_FALSE(manager.EndTransaction(hTransaction));
    EXPECT_TRUE(manager.CloseJournal(hJournal));
    EXPECT_TRUE(manager.IsJournalListEmpty());
}

TEST_F(JournalManagerTest, TransactionsAttachOnlyTheJournalOfTheirOwnerAndHandle)
{
    const HANDLE hFirst = manager.OpenCallbackJournal(kOwner, RecordCallback);
    const HANDLE hSecond = manager.OpenCallbackJournal(kOwner, RecordCallback);
    const HANDLE hForeign = manager.OpenCallbackJournal(kOtherOwner, RecordCallback);
    // The journal exists, but under the other owner; handle and owner must both match, and a
    // failed begin returns null.
    EXPECT_EQ(manager.BeginTransaction(kOwner, hForeign), nullptr);
    EXPECT_EQ(manager.BeginTransaction(kOwner, H(99)), nullptr);

    const HANDLE hTransaction = manager.BeginTransaction(kOwner, hSecond);
    ASSERT_NE(hTransaction, nullptr);
    // Both journals belong to the same owner, so this close succeeds only if the transaction took
    // the one journal it named rather than all of its owner's.
    EXPECT_TRUE(manager.CloseJournal(hFirst)) << "not attached to the transaction";
    LayeredCommand layered(&manager);
    EXPECT_TRUE(layered.Execute(hTransaction));
    EXPECT_TRUE(manager.EndTransaction(hTransaction));
    ASSERT_EQ(g_callbacks.size(), 1u);
    EXPECT_EQ(g_callbacks[0].journal, hSecond);
}

TEST_F(JournalManagerTest, HandsOutTheSmallestFreeTransactionHandle)
{
    const HANDLE hJournal = manager.OpenFileJournal(kOwner, "");
    EXPECT_EQ(manager.BeginTransaction(kOwner, hJournal), H(1));
    EXPECT_EQ(manager.BeginTransaction(kOwner, hJournal), H(2));
    EXPECT_EQ(manager.BeginTransaction(kOwner, hJournal), H(3));
    EXPECT_TRUE(manager.EndTransaction(H(2)));
    EXPECT_EQ(manager.BeginTransaction(kOwner, hJournal), H(2));
}

TEST_F(JournalManagerTest, ACallbackCannotReachTheTransactionThatReportsToIt)
{
    g_reentrant = ReentrantHost{};
    g_reentrant.pManager = &manager;
    g_reentrant.hJournal = manager.OpenCallbackJournal(kOwner, ReentrantCallback);
    g_reentrant.hTransaction = manager.BeginTransaction(kOwner, g_reentrant.hJournal);
    ASSERT_EQ(g_reentrant.hTransaction, H(1));
    LayeredCommand layered(&manager);
    ASSERT_TRUE(layered.Execute(g_reentrant.hTransaction));

    // The callback runs inside this call. Its nested end on handle 1 must fail without disturbing
    // the outer one, which still returns TRUE.
    EXPECT_TRUE(manager.EndTransaction(g_reentrant.hTransaction));
    EXPECT_EQ(g_reentrant.calls, 1);
    EXPECT_FALSE(g_reentrant.ended) << "ended twice, and deleted under the report";
    EXPECT_FALSE(g_reentrant.recorded);
    EXPECT_FALSE(g_reentrant.closed) << "its journal is still in use";
    EXPECT_EQ(g_reentrant.hBegun, H(2)) << "the reporting transaction still holds its handle";

    // Once the report is over, handle 1 is gone, while 2 from the callback is still open and has
    // to be ended before the journal can close.
    EXPECT_FALSE(manager.EndTransaction(H(1)));
    EXPECT_TRUE(manager.EndTransaction(H(2)));
    EXPECT_EQ(g_reentrant.calls, 1) << "the transaction begun in the callback recorded nothing";
    EXPECT_TRUE(manager.CloseJournal(g_reentrant.hJournal));
}

TEST_F(JournalManagerTest, DeliversOneCommandTreeToACallbackJournal)
{
    const HANDLE hJournal = manager.OpenCallbackJournal(kOwner, RecordCallback);
    const HANDLE hTransaction = manager.BeginTransaction(kOwner, hJournal);
    LayeredCommand layered(&manager);
    ASSERT_TRUE(layered.Execute(hTransaction));
    EXPECT_TRUE(g_callbacks.empty()) << "nothing is reported before the transaction ends";
    ASSERT_TRUE(manager.EndTransaction(hTransaction));

    ASSERT_EQ(g_callbacks.size(), 1u);
    const CallbackCall& call = g_callbacks[0];
    EXPECT_EQ(call.journal, hJournal);
    EXPECT_EQ(call.length, call.text.size());
    EXPECT_EQ(call.terminatedLength, call.text.size());
    // The clock never started, so every time reads zero.
    auto tag = [](const char* id, const char* layer, const char* name)
    {
        return std::string("<Command CommandDuration=\"00.000.000\" CommandId=\"") + id +
               "\" ErrorCode=\"0\" JournalRunTime=\"00:00:00.000\" Layer=\"" + layer + "\" Name=\"" + name +
               "\" Status=\"Successful\"";
    };
    // The nesting shows as indentation, one space per level: none for the application command, one
    // for device, two for protocol and three for interface. Both device commands contain the same
    // exchange, so it is built once and inserted twice.
    const std::string exchange = "\n  " + tag("8193", "Protocol Layer", "ProcessSDO") + ">" + "\n   " +
                                 tag("4097", "Interface Layer", "WriteData") + "/>" + "\n   " +
                                 tag("4098", "Interface Layer", "ReadData") + "/>" + "\n  </Command>";
    const std::string expected =
        tag("65537", "Application Layer", "GetObject") + ">" +
        "\n <ParameterInfo>"
        "\n  <Parameter Id=\"0\" Name=\"Index\" Type=\"UInt16\" Value=\"0x6041\"/>"
        "\n  <ReturnParameter Id=\"0\" Name=\"Data\" Type=\"UInt32\" Value=\"0x00000000\"/>"
        "\n </ParameterInfo>" +
        "\n " + tag("12289", "Device Layer", "InitiateRead") + ">" + exchange + "</Command>" + "\n " +
        tag("12290", "Device Layer", "SegmentRead") + ">" + exchange + "</Command>" + "\n</Command>";
    // The comparison is exact, so it also pins the attribute order, the line breaks and the way a
    // device command's end tag directly follows the end tag of its protocol command.
    EXPECT_EQ(call.text, expected);
}

TEST_F(JournalManagerTest, EventJournalDeliversQuicklyFiredTransactionsInOrder)
{
    RecordingSink sink;
    // Counted before the inner manager exists, so a delivery thread shows up as an increase that
    // must be gone again at the end.
    const int threadsBefore = ThreadCount();
    {
        CJournalManager events;
        const HANDLE hJournal = events.OpenEventJournal(kOwner, &sink);
        ASSERT_EQ(hJournal, H(1));
        EXPECT_GT(sink.references.load(), 0);
        LayeredCommand layered(&events);
        UINT64 firedAt[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            layered.command.SetCommandName(i == 0 ? "FirstCommand" : "SecondCommand");
            const HANDLE hTransaction = events.BeginTransaction(kOwner, hJournal);
            ASSERT_TRUE(layered.Execute(hTransaction));
            // Read before the call that fires the delivery, so the measured gap includes the whole
            // delay; 10000 microseconds are 10 ms.
            firedAt[i] = MonotonicMicroseconds();
            ASSERT_TRUE(events.EndTransaction(hTransaction));
        }
        ASSERT_TRUE(sink.WaitForDeliveries(2));
        const auto deliveries = sink.Deliveries();
        ASSERT_EQ(deliveries.size(), 2u);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(deliveries[i].eventId, 1);
            EXPECT_EQ(deliveries[i].length, deliveries[i].text.size());
            EXPECT_GE(deliveries[i].atUs - firedAt[i], 10000u) << "delivery " << i;
        }
        EXPECT_NE(deliveries[0].text.find("Name=\"FirstCommand\""), std::string::npos);
        EXPECT_NE(deliveries[1].text.find("Name=\"SecondCommand\""), std::string::npos);
        // Closing drops the sink references and stops the delivery thread while the manager itself
        // lives on, which is why both checks stand inside the block.
        EXPECT_TRUE(events.CloseJournal(hJournal));
        EXPECT_EQ(sink.references.load(), 0);
        EXPECT_TRUE(WaitForThreadCountAtMost(threadsBefore));
    }
    EXPECT_EQ(sink.Deliveries().size(), 2u);
}

TEST_F(JournalManagerTest, DestructionReportsNothingAndStopsEveryWorker)
{
    // Declared outside the block so that it outlives the manager, whose destruction still
    // completes a delivery to it and releases it.
    RecordingSink sink;
    const int threadsBefore = ThreadCount();
    {
        CJournalManager doomed;
        const HANDLE hEvents = doomed.OpenEventJournal(kOwner, &sink);
        const HANDLE hCallback = doomed.OpenCallbackJournal(kOwner, RecordCallback);
        LayeredCommand layered(&doomed);
        // One delivery under way at destruction, one transaction still running.
        HANDLE hTransaction = doomed.BeginTransaction(kOwner, hEvents);
        layered.Execute(hTransaction);
        doomed.EndTransaction(hTransaction);
        // This transaction has recorded commands but is never ended, so its text must not reach
        // the callback when the manager goes.
        hTransaction = doomed.BeginTransaction(kOwner, hCallback);
        layered.Execute(hTransaction);
    }
    EXPECT_TRUE(g_callbacks.empty());
    EXPECT_EQ(sink.Deliveries().size(), 1u) << "a fired delivery is completed, not dropped";
    EXPECT_EQ(sink.references.load(), 0);
    EXPECT_TRUE(WaitForThreadCountAtMost(threadsBefore));
}

TEST_F(JournalManagerTest, RecordOperations)
{
    const HANDLE hJournal = manager.OpenCallbackJournal(kOwner, RecordCallback);
    const HANDLE hTransaction = manager.BeginTransaction(kOwner, hJournal);
    auto pInterface = Command("WriteData", INTERFACE_LAYER, 1);
    auto pProtocol = Command("ProcessSDO", PROTOCOL_STACK_LAYER, 2);

    EXPECT_FALSE(manager.AddCommand_I(H(77), pInterface.get())) << "no such transaction";
    EXPECT_FALSE(manager.AddCommand_I(hTransaction, nullptr));
    // The TRUE does not mean that the command was kept: the last check looks for its name in the
    // text and must not find it.
    EXPECT_TRUE(manager.AddCommand_PS(hTransaction, pProtocol.get())) << "discarded, still TRUE";
    EXPECT_FALSE(manager.AddCommand(NO_LAYER, hTransaction, pInterface.get()));
    EXPECT_FALSE(manager.AddCommand(5, hTransaction, pInterface.get()));
    EXPECT_FALSE(manager.AddCommand_VCS(hTransaction, std::string("<Command/>")));
    EXPECT_FALSE(manager.AddCommand_DCS(hTransaction, std::string("<Command/>")));
    EXPECT_FALSE(manager.AddCommand_PS(hTransaction, std::string("<Command/>")));
    EXPECT_FALSE(manager.AddCommand_I(hTransaction, std::string("<Command/>")));
    // Of all the calls here only this one leaves something to report, so a single callback
    // follows, with WriteData at the root.
    EXPECT_TRUE(manager.AddCommand(INTERFACE_LAYER, hTransaction, pInterface.get()));
    EXPECT_TRUE(manager.EndTransaction(hTransaction));
    ASSERT_EQ(g_callbacks.size(), 1u);
    EXPECT_EQ(g_callbacks[0].text.rfind("<Command ", 0), 0u);
    EXPECT_NE(g_callbacks[0].text.find("Name=\"WriteData\""), std::string::npos);
    EXPECT_EQ(g_callbacks[0].text.find("ProcessSDO"), std::string::npos);
}

TEST_F(JournalManagerTest, OutsideATransactionCommandsAreTimedButNotRecorded)
{
    const HANDLE hJournal = manager.OpenCallbackJournal(kOwner, RecordCallback);
    const HANDLE hTransaction = manager.BeginTransaction(kOwner, hJournal);
    EXPECT_TRUE(manager.StartJournalTime());
    SleepMilliseconds(2);
    LayeredCommand layered(&manager);
    // No transaction handle is passed, so the commands do not go into the one that is open, and
    // its end has nothing to report.
    ASSERT_TRUE(layered.Execute(nullptr));
    EXPECT_GE(layered.command.GetJournalTime()->GetJournalRunTime(), 2000u);
    EXPECT_TRUE(manager.EndTransaction(hTransaction));
    EXPECT_TRUE(g_callbacks.empty());
}

TEST_F(JournalManagerTest, TheJournalClockStampsOnlyWhileItRuns)
{
    CJournalTime time;
    time.SetStartTime(11);
    time.SetJournalRunTime(22);
    time.SetCommandDuration(33);
    EXPECT_FALSE(manager.StartCommandTime(&time));
    EXPECT_FALSE(manager.StopCommandTime(&time));
    EXPECT_EQ(time.GetStartTime(), 11u);
    EXPECT_EQ(time.GetJournalRunTime(), 22u);
    EXPECT_EQ(time.GetCommandDuration(), 33u);

    // A command executed with the clock stopped still runs; its time stays as it was.
    LayeredCommand layered(&manager);
    layered.command.GetJournalTime()->SetJournalRunTime(5);
    EXPECT_TRUE(layered.Execute(nullptr));
    EXPECT_EQ(layered.command.GetStatus(), COMMAND_SUCCESSFUL);
    EXPECT_EQ(layered.command.GetJournalTime()->GetJournalRunTime(), 5u);

    EXPECT_TRUE(manager.StartJournalTime());
    SleepMilliseconds(3);
    // Had this call restarted the clock, the run time below would be close to 0 instead of at
    // least the 3000 microseconds already slept.
    EXPECT_TRUE(manager.StartJournalTime()) << "a second start keeps the first";
    EXPECT_TRUE(manager.StartCommandTime(&time));
    EXPECT_GE(time.GetJournalRunTime(), 3000u);
    SleepMilliseconds(1);
    EXPECT_TRUE(manager.StopCommandTime(&time));
    EXPECT_GE(time.GetCommandDuration(), 1000u);
    // The clock is running here, so the failure comes from the null time alone.
    EXPECT_FALSE(manager.StartCommandTime(nullptr));

    // Resetting also stops the clock, so stamping fails again as it did before the first start.
    EXPECT_TRUE(manager.ResetJournalTime());
    EXPECT_FALSE(manager.StartCommandTime(&time));
}

}  // namespace
}  // namespace JournalManagerTestLocal
