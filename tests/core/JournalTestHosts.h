#pragma once
// Host-side stand-ins for the journal tests: an event sink that records what it receives, and a
// count of the process's threads to show that no delivery thread outlives its journal.

#include <dirent.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/JournalHostInterfaces.h"
#include "platform/Clock.h"

namespace journal_test
{
struct Delivery
{
    LONG eventId;
    std::string text;
    DWORD length;
    UINT64 atUs;
};

class RecordingSink : public IJournalEventSink
{
public:
    HRESULT QueryInterface(const HostInterfaceId&, void** ppInterface) override
    {
        if (ppInterface != nullptr)
            *ppInterface = nullptr;
        return HOST_E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    HRESULT FireTransaction(LONG eventId, const char* pText, DWORD length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        deliveries.push_back({eventId, std::string(pText, length), length, MonotonicMicroseconds()});
        return HOST_E_FAIL; // the journal ignores what the sink answers
    }

    std::vector<Delivery> Deliveries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return deliveries;
    }

    bool WaitForDeliveries(size_t count, DWORD limitMs = 5000)
    {
        const UINT64 start = MonotonicMilliseconds();
        while (Deliveries().size() < count)
        {
            if (MonotonicMilliseconds() - start > limitMs)
                return false;
            SleepMilliseconds(1);
        }
        return true;
    }

    std::atomic<LONG> references{0};

private:
    std::mutex mutex;
    std::vector<Delivery> deliveries;
};

// Sanitizer runtimes start a helper thread of their own with the first thread the program
// makes; one short-lived thread first keeps that out of the comparison.
inline int ThreadCount()
{
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    int count = 0;
    if (DIR* pDir = opendir("/proc/self/task"))
    {
        while (const dirent* pEntry = readdir(pDir))
            if (pEntry->d_name[0] != '.')
                ++count;
        closedir(pDir);
    }
    return count;
}
} // namespace journal_test
