// Running out of memory inside the journal: every allocation that the journal makes while it
// records and reports one transaction is made to fail in turn. Whatever it drops, no exception
// may reach the executing command, and the manager must stay usable.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "JournalTestHosts.h"
#include "core/JournalManager.h"

namespace JournalOutOfMemoryTestLocal
{
namespace
{

namespace
{
// Allocations on this thread while the journal works, counted down to the one that fails;
// negative when none is to fail.
thread_local bool t_inJournal = false;
thread_local long t_allocationsBeforeFailure = -1;
thread_local bool t_failed = false;

void* Allocate(std::size_t size)
{
    if (t_inJournal && t_allocationsBeforeFailure >= 0 && t_allocationsBeforeFailure-- == 0)
    {
        t_failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

}  // namespace
}  // namespace JournalOutOfMemoryTestLocal

// The allocation functions are replaced for the whole program, so they stay global.
void* operator new(std::size_t size)
{
    return JournalOutOfMemoryTestLocal::Allocate(size);
}
void* operator new[](std::size_t size)
{
    return JournalOutOfMemoryTestLocal::Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace JournalOutOfMemoryTestLocal
{
namespace
{

namespace
{
class JournalScope
{
public:
    JournalScope() { t_inJournal = true; }
    ~JournalScope() { t_inJournal = false; }
};

// Lets allocations fail only inside the journal's own work, not in the test's gateways.
class CStrainedJournalManager : public CJournalManager
{
public:
    using CJournalManager::AddCommand_DCS;
    using CJournalManager::AddCommand_I;
    using CJournalManager::AddCommand_PS;
    using CJournalManager::AddCommand_VCS;
    BOOL AddCommand_VCS(HANDLE h, CCommandRoot* p) override
    {
        JournalScope s;
        return CJournalManager::AddCommand_VCS(h, p);
    }
    BOOL AddCommand_DCS(HANDLE h, CCommandRoot* p) override
    {
        JournalScope s;
        return CJournalManager::AddCommand_DCS(h, p);
    }
    BOOL AddCommand_PS(HANDLE h, CCommandRoot* p) override
    {
        JournalScope s;
        return CJournalManager::AddCommand_PS(h, p);
    }
    BOOL AddCommand_I(HANDLE h, CCommandRoot* p) override
    {
        JournalScope s;
        return CJournalManager::AddCommand_I(h, p);
    }
    BOOL EndTransaction(HANDLE h) override
    {
        JournalScope s;
        return CJournalManager::EndTransaction(h);
    }
    HANDLE BeginTransaction(HANDLE hOwner, HANDLE hJournal) override
    {
        JournalScope s;
        return CJournalManager::BeginTransaction(hOwner, hJournal);
    }
};

std::vector<std::string> g_texts;
void KeepText(HANDLE, const char* pText, DWORD length)
{
    g_texts.emplace_back(pText, length);
}

const HANDLE kOwner = reinterpret_cast<HANDLE>(0x40001);
} // namespace

TEST(JournalOutOfMemory, DropsWhatItCannotRecordAndNeverThrows)
{
    for (const bool eventJournal : {false, true})
    {
        SCOPED_TRACE(eventJournal ? "event journal" : "callback journal");
        journal_test::RecordingSink sink;
        g_texts.clear();
        CStrainedJournalManager manager;
        const HANDLE hJournal = eventJournal ? manager.OpenEventJournal(kOwner, &sink)
                                             : manager.OpenCallbackJournal(kOwner, KeepText);
        journal_test::LayeredCommand layered(&manager);
        std::string complete;
        long failAt = 0;
        for (;; ++failAt)
        {
            t_failed = false;
            t_allocationsBeforeFailure = failAt;
            try
            {
                const HANDLE hTransaction = manager.BeginTransaction(kOwner, hJournal);
                EXPECT_TRUE(layered.Execute(hTransaction));
                if (hTransaction != nullptr)
                {
                    EXPECT_TRUE(manager.EndTransaction(hTransaction));
                }
            }
            catch (...)
            {
                ADD_FAILURE() << "an exception escaped with allocation " << failAt << " failing";
            }
            t_allocationsBeforeFailure = -1;
            if (!t_failed)
                break; // every allocation of a full transaction has failed once
            ASSERT_LT(failAt, 100000);
        }
        // Without the replaced allocation functions (a run-time that keeps its own) nothing fails.
        EXPECT_GT(failAt, 0) << "no allocation was made to fail";
        // The last round failed nothing: it reported the whole tree, once. The event journal
        // delivers in the order fired, later: its last delivery is that round's, once it came.
        const auto whole = [](const std::string& text) {
            return text.find("Name=\"SegmentRead\"") != std::string::npos &&
                   text.find("Name=\"ReadData\"") != std::string::npos;
        };
        if (eventJournal)
        {
            ASSERT_TRUE(sink.WaitForDeliveries(1));
            const UINT64 start = MonotonicMilliseconds();
            while (!whole(sink.Deliveries().back().text) && MonotonicMilliseconds() - start < 10000)
                SleepMilliseconds(1);
            complete = sink.Deliveries().back().text;
        }
        else
        {
            ASSERT_FALSE(g_texts.empty());
            complete = g_texts.back();
        }
        EXPECT_NE(complete.find("Name=\"SegmentRead\""), std::string::npos);
        EXPECT_NE(complete.find("Name=\"ReadData\""), std::string::npos);
        EXPECT_TRUE(manager.CloseJournal(hJournal)) << "no transaction was left running";
    }
}

}  // namespace
}  // namespace JournalOutOfMemoryTestLocal
