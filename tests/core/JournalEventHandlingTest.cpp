#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "JournalTestHosts.h"
#include "core/Journal.h"
#include "core/JournalEventHandling.h"
#include "core/Transaction.h"
#include "platform/Clock.h"

namespace JournalEventHandlingTestLocal
{
namespace
{

using journal_test::RecordingSink;
using journal_test::ThreadCount;
using journal_test::WaitForThreadCountAtMost;

namespace
{
// A host that closes its event journal from inside a delivery to it, on the delivery thread.
class ClosingSink : public RecordingSink
{
public:
    HRESULT FireTransaction(LONG eventId, const char* pText, DWORD length) override
    {
        RecordingSink::FireTransaction(eventId, pText, length);
        referencesDuringDelivery = references.load();
        delete pJournal;
        pJournal = nullptr;
        referencesAfterClose = references.load();
        callEnded = true;
        return HOST_S_OK;
    }

    CEventJournal* pJournal = nullptr;
    std::atomic<LONG> referencesDuringDelivery{0};
    std::atomic<LONG> referencesAfterClose{0};
    std::atomic<bool> callEnded{false};
};
} // namespace

TEST(EventJournalHandling, DeliversEveryFiredTextOnceInOrderAfterTheDelay)
{
    RecordingSink sink;
    const int threadsBefore = ThreadCount();
    UINT64 firedAt[3] = {};
    {
        CEventJournalHandling delivery;
        delivery.SetEventSink(&sink);
        EXPECT_EQ(sink.references.load(), 1);
        const std::vector<std::string> texts = {"first", "second", std::string(3000, 'x')};
        for (int i = 0; i < 3; ++i)
        {
            firedAt[i] = MonotonicMicroseconds();
            EXPECT_TRUE(delivery.FireEvent(7 + i, texts[i]));
        }
        ASSERT_TRUE(sink.WaitForDeliveries(3));
        const auto got = sink.Deliveries();
        ASSERT_EQ(got.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(got[i].eventId, 7 + i);
            EXPECT_EQ(got[i].text, texts[i]);
            EXPECT_EQ(got[i].length, texts[i].size());
            EXPECT_GE(got[i].atUs - firedAt[i], 10000u) << "delivery " << i;
        }
    }
    EXPECT_EQ(sink.references.load(), 0);
    EXPECT_TRUE(WaitForThreadCountAtMost(threadsBefore));
    EXPECT_EQ(sink.Deliveries().size(), 3u);
}

TEST(EventJournalHandling, DestructionWaitsForAFiredDelivery)
{
    RecordingSink sink;
    {
        CEventJournalHandling delivery;
        delivery.SetEventSink(&sink);
        ASSERT_TRUE(delivery.FireEvent(1, "last words"));
    }
    // The delivery was under way (or not yet begun) at destruction: it still reached the sink,
    // before the sink was released.
    ASSERT_EQ(sink.Deliveries().size(), 1u);
    EXPECT_EQ(sink.Deliveries()[0].text, "last words");
    EXPECT_EQ(sink.references.load(), 0);
}

TEST(EventJournalHandling, WithoutSinkNothingIsFired)
{
    CEventJournalHandling delivery;
    EXPECT_FALSE(delivery.FireEvent(1, "text"));
    EXPECT_FALSE(delivery.GetEventSink());
}

TEST(EventJournalHandling, ReplacingTheSinkMovesTheReference)
{
    RecordingSink first;
    RecordingSink second;
    CEventJournalHandling delivery;
    delivery.SetEventSink(&first);
    ASSERT_TRUE(delivery.FireEvent(1, "to the first"));
    delivery.SetEventSink(&second);
    // The first sink got its delivery before it was let go.
    EXPECT_EQ(first.Deliveries().size(), 1u);
    EXPECT_EQ(first.references.load(), 0);
    EXPECT_EQ(second.references.load(), 1);
    delivery.SetEventSink(&second);
    EXPECT_EQ(second.references.load(), 1);
    delivery.SetEventSink(nullptr);
    EXPECT_EQ(second.references.load(), 0);
    EXPECT_FALSE(delivery.FireEvent(2, "nobody"));
}

TEST(EventJournalHandling, ASinkMayCloseItsJournalDuringTheDelivery)
{
    ClosingSink sink;
    const int threadsBefore = ThreadCount();
    sink.pJournal = new CEventJournal();
    sink.pJournal->SetEventSink(&sink);
    CTransactionEventHandler handler;
    auto pCommand = journal_test::Command("WriteData", INTERFACE_LAYER, 1);
    ASSERT_TRUE(handler.AddCommand_I(pCommand.get()));
    CTransaction transaction;
    ASSERT_TRUE(handler.TakeTransaction(&transaction));
    sink.pJournal->AddTransaction(&transaction);

    ASSERT_TRUE(sink.WaitForDeliveries(1));
    // The call into the sink ends (its delivery is noted before the close, the end after it) ...
    const UINT64 start = MonotonicMilliseconds();
    while (!sink.callEnded && MonotonicMilliseconds() - start < 10000)
        SleepMilliseconds(1);
    ASSERT_TRUE(sink.callEnded);
    // ... and the delivery thread ends by itself, touching nothing of the journal it lost.
    EXPECT_TRUE(WaitForThreadCountAtMost(threadsBefore));
    ASSERT_EQ(sink.Deliveries().size(), 1u);
    EXPECT_NE(sink.Deliveries()[0].text.find("Name=\"WriteData\""), std::string::npos);
    // The journal's and the delivery's references, and one held for the call itself, so that
    // closing the journal cannot release the sink while it is being called.
    EXPECT_EQ(sink.referencesDuringDelivery.load(), 3);
    EXPECT_EQ(sink.referencesAfterClose.load(), 1);
    EXPECT_EQ(sink.references.load(), 0);
}

}  // namespace
}  // namespace JournalEventHandlingTestLocal
