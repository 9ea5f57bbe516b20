#pragma once
// Stand-ins for the journal tests: an event sink that records what it receives, a count of the
// process's threads to show that no delivery thread outlives its journal, and a virtual command
// carried down all four layers by small gateways.

#include <dirent.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CommandRoot.h"
#include "core/Gateway.h"
#include "core/JournalHostInterfaces.h"
#include "core/JournalManagerBase.h"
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
    static const bool warmedUp = []
    {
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
// Waits until no more threads run than the count taken before. A thread that an earlier test
// joined may still be listed for a moment (under emulation), so the count may also end below it.
inline bool WaitForThreadCountAtMost(int count, DWORD limitMs = 5000)
{
    const UINT64 start = MonotonicMilliseconds();
    while (ThreadCount() > count)
    {
        if (MonotonicMilliseconds() - start > limitMs)
            return false;
        SleepMilliseconds(1);
    }
    return true;
}

inline std::unique_ptr<CCommandRoot> Command(const std::string& name, LayerId layer, DWORD id)
{
    auto pCommand = std::make_unique<CCommandRoot>();
    pCommand->SetCommandInfo(name, layer, id);
    return pCommand;
}

// The bottom of a chain: the exchange succeeds.
class CLeafGateway : public CGateway
{
public:
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase*, HANDLE, HANDLE) override
    {
        pCommand->SetStatus(TRUE, nullptr);
        return TRUE;
    }
};

// Carries a command down as its own lower commands, each run once through the lower gateway,
// bound to the journal as a layer object would bind it.
class CRelayGateway : public CGateway
{
public:
    CRelayGateway(CGateway* pLower, CJournalManagerBase* pJournal) : m_pLower(pLower), m_pJournal(pJournal) {}

    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase*, HANDLE, HANDLE hTransaction) override
    {
        BOOL ok = TRUE;
        for (const auto& pLowerCommand : lowerCommands)
        {
            pLowerCommand->SetGateway(m_pLower);
            pLowerCommand->SetJournalManager(m_pJournal);
            ok = pLowerCommand->Execute(nullptr, nullptr, hTransaction) && ok;
            pLowerCommand->ResetGateway();
            pLowerCommand->ResetJournalManager();
        }
        pCommand->SetStatus(ok, nullptr);
        return ok;
    }

    std::vector<std::unique_ptr<CCommandRoot>> lowerCommands;

private:
    CGateway* m_pLower;
    CJournalManagerBase* m_pJournal;
};

// A virtual command whose gateway runs two device commands; the device gateway runs one
// protocol command for each, and the protocol gateway two interface commands for that.
class LayeredCommand
{
public:
    explicit LayeredCommand(CJournalManagerBase* pJournal)
        : m_protocol(&m_interface, pJournal), m_device(&m_protocol, pJournal), m_virtual(&m_device, pJournal),
          m_pJournal(pJournal)
    {
        m_protocol.lowerCommands.push_back(Command("WriteData", INTERFACE_LAYER, 0x1001));
        m_protocol.lowerCommands.push_back(Command("ReadData", INTERFACE_LAYER, 0x1002));
        m_device.lowerCommands.push_back(Command("ProcessSDO", PROTOCOL_STACK_LAYER, 0x2001));
        m_virtual.lowerCommands.push_back(Command("InitiateRead", DEVICE_COMMAND_SET_LAYER, 0x3001));
        m_virtual.lowerCommands.push_back(Command("SegmentRead", DEVICE_COMMAND_SET_LAYER, 0x3002));
        command.SetCommandInfo("GetObject", VIRTUAL_COMMAND_SET_LAYER, 0x10001);
        command.AddParameter(0, "Index", ODT_UINT16);
        command.AddReturnParameter(0, "Data", ODT_UINT32);
        const WORD index = 0x6041;
        command.SetParameterData(0, &index, sizeof index);
    }

    BOOL Execute(HANDLE hTransaction)
    {
        command.SetGateway(&m_virtual);
        command.SetJournalManager(m_pJournal);
        const BOOL result = command.Execute(nullptr, nullptr, hTransaction);
        command.ResetGateway();
        command.ResetJournalManager();
        return result;
    }

    CCommandRoot command;

private:
    CLeafGateway m_interface;
    CRelayGateway m_protocol;
    CRelayGateway m_device;
    CRelayGateway m_virtual;
    CJournalManagerBase* m_pJournal;
};
} // namespace journal_test
