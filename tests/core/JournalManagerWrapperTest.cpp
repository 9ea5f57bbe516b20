/*
 * Drives a CJournalManagerWrapper against a fake host object and checks how calls, handles and
 * results are translated between the two. Attach comes first: it asks the host for its two
 * interfaces, and later calls go through whichever of them it obtained. The fake logs the entries
 * it receives and answers with one shared result, so a test can tell a call refused by the wrapper
 * from one the host failed. Each test declares the host before the wrapper, because the wrapper
 * gives its references back when it is destroyed and the host must still exist then.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JournalTestHosts.h"
#include "core/CommandRoot.h"
#include "core/JournalManagerWrapper.h"
#include "core/JournalTime.h"
#include "platform/Archive.h"

namespace JournalManagerWrapperTestLocal
{
namespace
{

using Bytes = std::vector<BYTE>;

namespace
{
// The parameter is pointer-sized and signed, so H(-2) is a handle with all upper bits set, which
// the sign-extension check below relies on.
HANDLE H(INT_PTR value)
{
    return reinterpret_cast<HANDLE>(value);
}

// A host journal object with both interfaces (or only the first), answering each entry with
// a configurable result and recording what it was given.
class HostJournal : public IJournalHostJournals, public IJournalHostTransactions
{
public:
    // Each static_cast selects the base subobject of the interface asked for. The two bases have
    // different addresses, and the caller will use the void pointer as exactly that interface, so
    // passing plain "this" would call through the wrong table. A refused request leaves the null
    // written first and takes no reference.
    HRESULT QueryInterface(const HostInterfaceId& iid, void** ppInterface) override
    {
        *ppInterface = nullptr;
        if (iid == IID_JOURNAL_INTERFACE)
            *ppInterface = static_cast<IJournalHostJournals*>(this);
        else if (iid == IID_TRANSACTION_INTERFACE && offersTransactions)
            *ppInterface = static_cast<IJournalHostTransactions*>(this);
        else
            return HOST_E_NOINTERFACE;
        AddRef();
        return HOST_S_OK;
    }
    ULONG AddRef() override { return ++references; }
    // Reaching zero deletes nothing, because the host lives on the test's stack. The count is
    // there to be compared.
    ULONG Release() override { return --references; }
    // The object as the host hands it over: through its first interface, as COM does.
    IJournalHostObject* Unknown() { return static_cast<IJournalHostJournals*>(this); }

    // The handle is written even when result is a failure, so a wrapper that looked at the handle
    // instead of the result would be caught.
    HRESULT OpenEventJournal(IJournalEventSink* pEventSink, LONG* pJournalHandle) override
    {
        log.push_back("OpenEventJournal");
        givenSink = pEventSink;
        *pJournalHandle = handleToGive;
        return result;
    }
    HRESULT CloseJournal(LONG journalHandle) override { return Log("CloseJournal", journalHandle); }
    HRESULT BeginTransaction(LONG journalHandle, LONG* pTransactionHandle) override
    {
        *pTransactionHandle = handleToGive;
        return Log("BeginTransaction", journalHandle);
    }
    HRESULT EndTransaction(LONG transactionHandle) override
    {
        return Log("EndTransaction", transactionHandle);
    }
    HRESULT StartCommandTime(DWORD* pStartTime, DWORD* pJournalRunTime) override
    {
        *pStartTime = 1000;
        *pJournalRunTime = 2000;
        return Log("StartCommandTime", 0);
    }
    HRESULT StopCommandTime(DWORD startTime, DWORD journalRunTime, DWORD* pDuration) override
    {
        *pDuration = 30;
        // One logged number covers both arguments: 1000 and 2000 from StartCommandTime come back
        // as "StopCommandTime 3000".
        return Log("StopCommandTime", static_cast<LONG>(startTime + journalRunTime));
    }
    HRESULT AddCommand_VCS(LONG h, const BYTE* p, DWORD n) override { return Archived("VCS", h, p, n); }
    HRESULT AddCommand_DCS(LONG h, const BYTE* p, DWORD n) override { return Archived("DCS", h, p, n); }
    HRESULT AddCommand_PS(LONG h, const BYTE* p, DWORD n) override { return Archived("PS", h, p, n); }
    HRESULT AddCommand_I(LONG h, const BYTE* p, DWORD n) override { return Archived("I", h, p, n); }

    bool offersTransactions = true;
    HRESULT result = HOST_S_OK;
    LONG handleToGive = 5;
    LONG references = 0;
    IJournalEventSink* givenSink = nullptr;
    std::vector<std::string> log;
    Bytes archive;

private:
    HRESULT Log(const char* entry, LONG value)
    {
        log.push_back(std::string(entry) + " " + std::to_string(value));
        return result;
    }
    HRESULT Archived(const char* layer, LONG h, const BYTE* p, DWORD n)
    {
        // The bytes are copied during the call and replace those of the call before, so the test
        // can compare them after the wrapper has returned.
        archive.assign(p, p + n);
        return Log(layer, h);
    }
};

// A command class that archives something of its own after the base's fields.
class CTrailedCommand : public CCommandRoot
{
public:
    // The base has to go first so that the extra value ends the archive, as the bytes EE FF C0 00.
    // It is written only when storing; loading would leave it unread.
    void Serialize(CArchive& ar) override
    {
        CCommandRoot::Serialize(ar);
        if (ar.IsStoring())
            ar << DWORD(0x00C0FFEE);
    }
};

// Taking int lets character literals and values up to 0xFF stand in one list; each becomes a
// single byte.
void Append(Bytes& bytes, std::initializer_list<int> values)
{
    for (int v : values)
        bytes.push_back(static_cast<BYTE>(v));
}
} // namespace

TEST(JournalManagerWrapper, AttachNeedsBothInterfaces)
{
    HostJournal host;
    host.offersTransactions = false;
    {
        CJournalManagerWrapper wrapper;
        EXPECT_FALSE(wrapper.Attach(nullptr));
        EXPECT_FALSE(wrapper.Attach(host.Unknown()));
        EXPECT_EQ(host.references, 1) << "the journal interface stays held";
        // What it has is used; what it lacks answers FALSE.
        EXPECT_TRUE(wrapper.CloseJournal(H(3)));
        // The missing transaction interface makes the wrapper answer by itself: the log checked at
        // the end holds no entry for this call or for AddCommand_VCS.
        EXPECT_EQ(wrapper.BeginTransaction(H(0x40001), H(3)), nullptr);
        CCommandRoot command;
        EXPECT_FALSE(wrapper.AddCommand_VCS(H(1), &command));
    }
    // The reference taken by the failed Attach is given back by the wrapper's destructor, hence
    // the inner scope.
    EXPECT_EQ(host.references, 0);
    EXPECT_EQ(host.log, std::vector<std::string>{"CloseJournal 3"});
}

TEST(JournalManagerWrapper, ForwardsJournalsAndTransactionsToTheHost)
{
    HostJournal host;
    journal_test::RecordingSink sink;
    {
        CJournalManagerWrapper wrapper;
        ASSERT_TRUE(wrapper.Attach(host.Unknown()));
        // One reference for each of the two interfaces.
        EXPECT_EQ(host.references, 2);

        EXPECT_EQ(wrapper.OpenEventJournal(H(0x40001), &sink), H(5));
        EXPECT_EQ(host.givenSink, &sink);
        EXPECT_EQ(wrapper.BeginTransaction(H(0x40001), H(5)), H(5));
        EXPECT_TRUE(wrapper.EndTransaction(H(7)));
        EXPECT_TRUE(wrapper.CloseJournal(H(5)));
        // The host's handles are 32-bit LONGs. A negative one must widen to the same negative
        // pointer-sized value, otherwise H(-2) would not match on a 64-bit platform.
        host.handleToGive = -2;
        EXPECT_EQ(wrapper.BeginTransaction(nullptr, H(5)), H(-2)) << "the host's handle, sign-extended";

        // The in-process kinds of journal and the clock are not the host's.
        EXPECT_EQ(wrapper.OpenFileJournal(H(0x40001), "file.xml"), nullptr);
        EXPECT_EQ(wrapper.OpenCallbackJournal(H(0x40001), nullptr), nullptr);
        EXPECT_FALSE(wrapper.ResetJournalTime());
        EXPECT_FALSE(wrapper.StartJournalTime());
        EXPECT_FALSE(wrapper.IsJournalListEmpty());
        EXPECT_FALSE(wrapper.AddCommand_I(H(1), std::string("<Command/>")));

        // The fake still hands out -2 as a handle from here on, so the nullptr answers below can
        // come only from the failing result.
        host.result = HOST_E_FAIL;
        EXPECT_EQ(wrapper.OpenEventJournal(H(0x40001), &sink), nullptr);
        EXPECT_EQ(wrapper.BeginTransaction(H(0x40001), H(5)), nullptr);
        EXPECT_FALSE(wrapper.EndTransaction(H(7)));
        EXPECT_FALSE(wrapper.CloseJournal(H(5)));
        host.result = 1; // any non-negative result is success
        EXPECT_TRUE(wrapper.CloseJournal(H(5)));
    }
    EXPECT_EQ(host.references, 0);
    EXPECT_EQ(sink.references.load(), 0) << "the sink is only passed on";
}

TEST(JournalManagerWrapper, TakesCommandTimesFromTheHost)
{
    HostJournal host;
    CJournalManagerWrapper wrapper;
    CJournalTime time;
    EXPECT_FALSE(wrapper.StartCommandTime(&time)) << "not attached";
    ASSERT_TRUE(wrapper.Attach(host.Unknown()));
    EXPECT_FALSE(wrapper.StartCommandTime(nullptr));
    EXPECT_FALSE(wrapper.StopCommandTime(nullptr));

    // A value the host never supplies, to show that the start overwrites the start and run times
    // but not the duration.
    time.SetCommandDuration(77);
    ASSERT_TRUE(wrapper.StartCommandTime(&time));
    EXPECT_EQ(time.GetStartTime(), 1000u);
    EXPECT_EQ(time.GetJournalRunTime(), 2000u);
    EXPECT_EQ(time.GetCommandDuration(), 77u) << "the duration is left as it was";
    ASSERT_TRUE(wrapper.StopCommandTime(&time));
    EXPECT_EQ(time.GetCommandDuration(), 30u);
    EXPECT_EQ(host.log.back(), "StopCommandTime 3000") << "start and run time passed back";

    // Even when failing, the fake fills in 1000, 2000 and 30. The unchanged values below show that
    // the wrapper copies them into the time object only after a success.
    host.result = HOST_E_FAIL;
    CJournalTime untouched;
    untouched.SetCommandDuration(9);
    EXPECT_FALSE(wrapper.StartCommandTime(&untouched));
    EXPECT_FALSE(wrapper.StopCommandTime(&untouched));
    EXPECT_EQ(untouched.GetStartTime(), 0u);
    EXPECT_EQ(untouched.GetCommandDuration(), 9u);
}

TEST(JournalManagerWrapper, HandsTheHostTheArchiveOfTheCommand)
{
    HostJournal host;
    CJournalManagerWrapper wrapper;
    ASSERT_TRUE(wrapper.Attach(host.Unknown()));

    CTrailedCommand command;
    // These values reappear in the expected bytes: the name as its length 4 and four characters,
    // the layer as 3, and the id 0x3001 as 01 30 00 00, lowest byte first.
    command.SetCommandInfo("Read", DEVICE_COMMAND_SET_LAYER, 0x3001);
    command.GetJournalTime()->SetStartTime(0x11);
    command.GetJournalTime()->SetCommandDuration(0x22);
    command.GetJournalTime()->SetJournalRunTime(0x33);

    // Only the two ends of the archive are spelled out, 37 bytes here and 24 in the tail. What
    // lies between is covered by the comparison with the command's own serialization.
    Bytes head;
    Append(head, {1, 0, 0, 0, 4, 'R', 'e', 'a', 'd', 3, 0, 0, 0, 0x01, 0x30, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    Append(head, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}); // idle, unlocked, no error, parameters
    Bytes tail;
    Append(tail, {1, 0, 0, 0, 1, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x33, 0, 0, 0}); // enabled, time
    Append(tail, {0xEE, 0xFF, 0xC0, 0x00});                                              // the class's own

    // Serializing through the command's virtual method includes the trailer, so a wrapper that
    // archived only the base part would differ.
    CArchive expected;
    command.Serialize(expected);
    const struct
    {
        LayerId layer;
        const char* entry;
    } layers[] = {{VIRTUAL_COMMAND_SET_LAYER, "VCS 9"},
                  {DEVICE_COMMAND_SET_LAYER, "DCS 9"},
                  {PROTOCOL_STACK_LAYER, "PS 9"},
                  {INTERFACE_LAYER, "I 9"}};
    // The command belongs to the device layer in every round, so the entry reached depends on the
    // layer argument and not on the command.
    for (const auto& layer : layers)
    {
        SCOPED_TRACE(layer.entry);
        // Without this, a round that handed over no archive would pass on the bytes of the round
        // before.
        host.archive.clear();
        EXPECT_TRUE(wrapper.AddCommand(layer.layer, H(9), &command));
        EXPECT_EQ(host.log.back(), layer.entry);
        EXPECT_EQ(host.archive, expected.GetBuffer());
        // Stops the test before the iterators below could run outside a buffer shorter than 61
        // bytes.
        ASSERT_GE(host.archive.size(), head.size() + tail.size());
        EXPECT_EQ(Bytes(host.archive.begin(), host.archive.begin() + head.size()), head);
        EXPECT_EQ(Bytes(host.archive.end() - tail.size(), host.archive.end()), tail);
    }

    // A null command is refused, while the FALSE two lines below is the host's failure passed on.
    EXPECT_FALSE(wrapper.AddCommand_PS(H(9), nullptr));
    host.result = HOST_E_FAIL;
    EXPECT_FALSE(wrapper.AddCommand_DCS(H(9), &command));
}

}  // namespace
}  // namespace JournalManagerWrapperTestLocal
