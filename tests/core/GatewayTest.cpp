#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "core/BoundedWait.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "core/HandleRegistrationMap_DCS.h"
#include "core/LayerManagerBase.h"

namespace GatewayTestLocal
{
namespace
{

namespace
{
using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Stands in for the lower manager: the exchange entry only checks that one is given.
CLayerManagerBase* SomeLowerManager()
{
    static int placeholder;
    return reinterpret_cast<CLayerManagerBase*>(&placeholder);
}

// A gateway that exchanges like the serial protocol gateways: it takes or finds its lock, and
// keeps it afterwards when the command's "KeepLock" parameter (index 0) is nonzero.
class CExchangeGateway : public CGateway
{
public:
    CExchangeGateway()
    {
        SetLayerIds(PROTOCOL_STACK_LAYER, INTERFACE_LAYER);
        CExchangeGateway::InitErrorHandling();
    }

    BOOL InitErrorHandling() override
    {
        if (!registerProducer)
            return CGateway::InitErrorHandling();
        CGateway::InitErrorHandling();
        CErrorProducer producer;
        producer.Init(PROTOCOL_STACK_LAYER, "GatewayTarloSerialV2ToRS232");
        return GetErrorHandling()->SetErrorProducer(&producer);
    }

    BOOL InitSubCommands(CCommandRoot*) override
    {
        ++subCommandPreparations;
        return TRUE;
    }

    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager, HANDLE,
                        HANDLE) override
    {
        if (!BeginExchange(pCommand, pLowerManager))
            return FALSE;
        ++exchanges;
        BYTE keepLock = 0;
        pCommand->GetParameterData(0, &keepLock, 1);
        pCommand->SetStatus(TRUE, nullptr);
        EndExchange(keepLock != 0, TRUE);
        return TRUE;
    }

    using CGateway::BeginExchange;
    using CGateway::BeginSingleOperation;

    bool registerProducer = false;
    std::atomic<int> subCommandPreparations{0};
    std::atomic<int> exchanges{0};
};

class CExchangeCommand : public CCommandRoot
{
public:
    explicit CExchangeCommand(BYTE keepLock = 0, LONG timeout = -1)
    {
        SetCommandInfo("Tarlo Serial V2 Protocol", PROTOCOL_STACK_LAYER, 0x30001);
        AddParameterEx(0, "KeepLock", ODT_UINT8, FALSE, FALSE);
        SetParameterData(0, &keepLock, 1);
        SetTimeout(timeout);
    }

    BOOL Run(CGateway& gateway)
    {
        SetGateway(&gateway);
        const BOOL result = Execute(SomeLowerManager(), nullptr, nullptr);
        ResetGateway();
        return result;
    }
};

// Holds the gateway's lock on a thread of its own until released.
class CLockHolder
{
public:
    explicit CLockHolder(CGateway& gateway)
        : m_thread([this, &gateway] {
              gateway.Lock(static_cast<DWORD>(-1));
              m_locked.set_value();
              m_release.get_future().wait();
              gateway.Unlock();
          })
    {
        m_locked.get_future().wait();
    }
    ~CLockHolder() { Release(); }

    void Release()
    {
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_locked;
    std::promise<void> m_release;
    std::thread m_thread;
};
} // namespace

TEST(Gateway, NamedParameters)
{
    CGateway gateway;
    const BYTE nodeId = 1;
    EXPECT_TRUE(gateway.AddParameter("NodeId", &nodeId, 1));
    const BYTE other = 9;
    EXPECT_FALSE(gateway.AddParameter("NodeId", &other, 1));

    // A defined parameter reads its initial value until it is set.
    BYTE out = 0;
    CErrorInfo error;
    EXPECT_TRUE(gateway.GetParameter("NodeId", &out, 1, &error));
    EXPECT_EQ(out, 1);
    EXPECT_EQ(error.GetErrorCode(), 0u);

    const BYTE five = 5;
    EXPECT_TRUE(gateway.SetParameter("NodeId", &five, 1, &error));
    EXPECT_TRUE(gateway.GetParameter("NodeId", &out, 1, nullptr));
    EXPECT_EQ(out, 5);

    EXPECT_FALSE(gateway.SetParameter("nodeid", &five, 1, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadParameter);
    EXPECT_EQ(error.GetErrorProducer(), nullptr);
    EXPECT_FALSE(gateway.SetParameter("Missing", &five, 1, nullptr));
    error.Reset();
    WORD wide = 0;
    EXPECT_FALSE(gateway.GetParameter("NodeId", &wide, 2, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadParameter);

    EXPECT_TRUE(gateway.AddParameter("Port", "x", 1));
    EXPECT_TRUE(gateway.SetParameterString("Port", "COM12", nullptr));
    char port[5] = {};
    EXPECT_TRUE(gateway.GetParameter("Port", port, 5, nullptr));
    EXPECT_EQ(std::string(port, 5), "COM12");

    EXPECT_TRUE(gateway.DeleteAllParameters());
    EXPECT_FALSE(gateway.GetParameter("NodeId", &out, 1, nullptr));

    // Without a parameter set nothing is reported.
    EXPECT_TRUE(gateway.DeleteParameterSet());
    error.Reset();
    EXPECT_FALSE(gateway.AddParameter("NodeId", &nodeId, 1));
    EXPECT_FALSE(gateway.SetParameter("NodeId", &nodeId, 1, &error));
    EXPECT_FALSE(gateway.GetParameter("NodeId", &out, 1, &error));
    EXPECT_FALSE(gateway.DeleteAllParameters());
    EXPECT_EQ(error.GetError(), nullptr);
    EXPECT_TRUE(gateway.InitParameterSet());
    EXPECT_TRUE(gateway.AddParameter("NodeId", &nodeId, 1));
}

TEST(Gateway, AssignmentCopiesLayerIdsAndParameterValues)
{
    CExchangeGateway source;
    const BYTE nodeId = 1;
    source.AddParameter("NodeId", &nodeId, 1);
    const BYTE seven = 7;
    source.SetParameter("NodeId", &seven, 1, nullptr);
    source.Lock(1000);
    source.SetAbort(1);

    CGateway copy;
    copy = source;
    EXPECT_EQ(copy.GetUpperLayerId(), PROTOCOL_STACK_LAYER);
    EXPECT_EQ(copy.GetLowerLayerId(), INTERFACE_LAYER);
    BYTE out = 0;
    EXPECT_TRUE(copy.GetParameter("NodeId", &out, 1, nullptr));
    EXPECT_EQ(out, 7);
    EXPECT_FALSE(copy.IsAborted());
    EXPECT_FALSE(copy.IsLocked());
    source.Unlock();

    CGateway withoutSet;
    withoutSet.DeleteParameterSet();
    withoutSet = source;
    EXPECT_EQ(withoutSet.GetUpperLayerId(), PROTOCOL_STACK_LAYER);
    EXPECT_FALSE(withoutSet.GetParameter("NodeId", &out, 1, nullptr));

    const CGateway& same = copy;
    copy = same;
    EXPECT_TRUE(copy.GetParameter("NodeId", &out, 1, nullptr));
    EXPECT_EQ(CGateway().Clone(), nullptr);
}

TEST(Gateway, LockLifecycle)
{
    CGateway gateway;
    CExchangeCommand command;
    EXPECT_FALSE(gateway.InitLock());
    EXPECT_TRUE(gateway.Lock(1000));
    // The existing lock stays: the thread still holds it.
    EXPECT_FALSE(gateway.InitLock());
    EXPECT_TRUE(gateway.IsLocked());
    EXPECT_TRUE(gateway.Unlock());
    EXPECT_FALSE(gateway.Unlock());

    EXPECT_TRUE(gateway.DeleteLock());
    EXPECT_FALSE(gateway.DeleteLock());
    EXPECT_FALSE(gateway.Lock(1000));
    EXPECT_FALSE(gateway.IsLocked());
    EXPECT_FALSE(gateway.Unlock());
    EXPECT_FALSE(gateway.LockForCommand(&command));
    EXPECT_FALSE(gateway.CheckLockForCommand(&command));
    EXPECT_TRUE(gateway.InitLock());
    EXPECT_TRUE(gateway.LockForCommand(&command));
    gateway.Unlock();
}

TEST(Gateway, LockNameIsTheProducersName)
{
    CGateway plain;
    std::string name = "untouched";
    EXPECT_FALSE(plain.GetLockName(&name));
    EXPECT_EQ(name, "untouched");

    CExchangeGateway named;
    named.registerProducer = true;
    named.InitErrorHandling();
    EXPECT_TRUE(named.GetLockName(&name));
    EXPECT_EQ(name, "GatewayTarloSerialV2ToRS232");
    // Whatever the name, it is one lock.
    EXPECT_TRUE(named.Lock(1000));
    EXPECT_TRUE(named.IsLocked());
    EXPECT_TRUE(named.Unlock());
}

TEST(Gateway, LockForCommandPreparesSubCommands)
{
    CExchangeGateway gateway;
    CExchangeCommand command;
    EXPECT_FALSE(gateway.CheckLockForCommand(&command));
    EXPECT_EQ(gateway.subCommandPreparations, 0);
    EXPECT_FALSE(gateway.LockForCommand(nullptr));

    EXPECT_TRUE(gateway.LockForCommand(&command));
    EXPECT_EQ(gateway.subCommandPreparations, 1);
    EXPECT_TRUE(gateway.CheckLockForCommand(&command));
    EXPECT_EQ(gateway.subCommandPreparations, 2);
    gateway.Unlock();

    CGateway base;
    EXPECT_TRUE(base.ProcessCommand(nullptr, nullptr, nullptr, nullptr));
}

TEST(Gateway, ExchangeEntryRefusesMissingArguments)
{
    CExchangeGateway gateway;
    CExchangeCommand command;
    EXPECT_FALSE(gateway.BeginExchange(nullptr, SomeLowerManager()));
    EXPECT_FALSE(gateway.BeginExchange(&command, nullptr));
    EXPECT_EQ(gateway.subCommandPreparations, 0);
    EXPECT_FALSE(gateway.IsLocked());
}

TEST(Gateway, TimeoutZeroFailsAtOnceWhileAnotherThreadHoldsTheLock)
{
    CExchangeGateway gateway;
    CLockHolder holder(gateway);

    CExchangeCommand command(0, 0);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(command.Run(gateway));
    EXPECT_LT(MillisecondsSince(start), 1000);
    EXPECT_EQ(gateway.exchanges, 0);
    EXPECT_EQ(gateway.subCommandPreparations, 0);
    EXPECT_EQ(command.GetStatus(), COMMAND_IDLE);
    EXPECT_FALSE(command.IsGatewayLocked());

    holder.Release();
    EXPECT_TRUE(CExchangeCommand(0, 1000).Run(gateway));
}

TEST(Gateway, KeepLockHoldsTheLockForTheNextCommandOfTheThread)
{
    CExchangeGateway gateway;
    CExchangeCommand first(1);
    ASSERT_TRUE(first.Run(gateway));
    EXPECT_TRUE(first.IsGatewayLocked());
    EXPECT_TRUE(gateway.IsLocked());

    // Another thread cannot get in while the exchange continues.
    auto otherThread = [&gateway] { return CExchangeCommand(0, 0).Run(gateway); };
    EXPECT_FALSE(std::async(std::launch::async, otherThread).get());

    // The same thread goes on without waiting, even with time-out 0, and ends the exchange.
    CExchangeCommand last(0, 0);
    EXPECT_TRUE(last.Run(gateway));
    EXPECT_FALSE(last.IsGatewayLocked());
    EXPECT_FALSE(gateway.IsLocked());
    EXPECT_EQ(gateway.exchanges, 2);

    EXPECT_TRUE(std::async(std::launch::async, [&gateway] {
                    return CExchangeCommand(0, 1000).Run(gateway);
                }).get());
}

TEST(Gateway, AbortEndsAWaitingExchange)
{
    CExchangeGateway gateway;
    CLockHolder holder(gateway);

    std::atomic<bool> started{false};
    auto waiter = std::async(std::launch::async, [&] {
        started = true;
        return CExchangeCommand(0, -1).Run(gateway);
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const Clock::time_point abortTime = Clock::now();
    EXPECT_TRUE(gateway.SetAbort(1));
    EXPECT_TRUE(gateway.IsAborted());
    EXPECT_FALSE(waiter.get());
    EXPECT_LT(MillisecondsSince(abortTime), 1500);
    EXPECT_EQ(gateway.exchanges, 0);

    EXPECT_TRUE(gateway.SetAbort(0));
    EXPECT_FALSE(gateway.IsAborted());
    holder.Release();
    EXPECT_TRUE(CExchangeCommand(0, 1000).Run(gateway));
}

TEST(Gateway, ChecksTheLayersOfCommandAndLowerManager)
{
    CExchangeGateway gateway; // protocol stack above, interface below
    CCommandRoot protocolCommand;
    protocolCommand.SetCommandInfo("Exchange", PROTOCOL_STACK_LAYER, 1);
    CCommandRoot deviceCommand;
    deviceCommand.SetCommandInfo("Exchange", DEVICE_COMMAND_SET_LAYER, 1);
    CInterfaceManagerBase interfaceManager;
    CProtocolStackManagerBase protocolManager;

    EXPECT_TRUE(gateway.CheckLayers(&protocolCommand, &interfaceManager));
    EXPECT_TRUE(gateway.CheckLayers(nullptr, nullptr));
    EXPECT_TRUE(gateway.CheckLayers(&protocolCommand, nullptr));
    EXPECT_FALSE(gateway.CheckLayers(&deviceCommand, &interfaceManager));
    EXPECT_FALSE(gateway.CheckLayers(&protocolCommand, &protocolManager));
    EXPECT_FALSE(gateway.CheckLayers(nullptr, &protocolManager));
}


// A gateway skips its own lock under its covering record only while that one record reaches it.
// Named again before every command, the record stays; a second, different record means two
// records share the gateway: it is refused and counted, and from then on the gateway takes its
// own lock under either record.
TEST(Gateway, AGatewayKeepsTheFirstCoveringRecordAndLocksItselfOnceShared)
{
    CExchangeGateway gateway;
    CHandleRegistration_DCS first;
    CHandleRegistration_DCS second;
    const unsigned long refusedBefore = CGateway::RefusedCoverCount();
    EXPECT_TRUE(gateway.SetCoveringRecord(&first));
    EXPECT_TRUE(gateway.SetCoveringRecord(&first));
    EXPECT_TRUE(gateway.SetCoveringRecord(nullptr)) << "no record named: nothing changes";
    EXPECT_FALSE(gateway.IsCoveredForThread()) << "the record is not held";
    ASSERT_TRUE(first.Lock(1000));
    EXPECT_TRUE(gateway.IsCoveredForThread());
    EXPECT_FALSE(std::async(std::launch::async, [&gateway] { return gateway.IsCoveredForThread(); }).get());
    CExchangeCommand command(0, 1000);
    ASSERT_TRUE(gateway.BeginSingleOperation(&command));
    EXPECT_FALSE(gateway.IsLocked()) << "covered: the gateway takes no lock of its own";
    EXPECT_EQ(CGateway::RefusedCoverCount(), refusedBefore);

    EXPECT_FALSE(gateway.SetCoveringRecord(&second));
    EXPECT_EQ(CGateway::RefusedCoverCount(), refusedBefore + 1);
    EXPECT_FALSE(gateway.IsCoveredForThread());
    ASSERT_TRUE(gateway.BeginSingleOperation(&command));
    EXPECT_TRUE(gateway.IsLocked()) << "shared: the gateway locks itself under the record";
    gateway.Unlock();
    first.Unlock();
    ASSERT_TRUE(second.Lock(1000));
    EXPECT_FALSE(gateway.SetCoveringRecord(&second));
    EXPECT_FALSE(gateway.IsCoveredForThread()) << "the refused record covers nothing either";
    second.Unlock();
    EXPECT_EQ(CGateway::RefusedCoverCount(), refusedBefore + 2);
}

// A thread without the covering record, of a second record or of none, that wants into the
// gateway while the record's holder is inside without the lock: it does not get in before the
// holder has let go of the record, however long it may wait, and it is counted. The cover then
// ends: under the record the gateway takes its own lock.
TEST(Gateway, AThreadWithoutTheCoveringRecordWaitsUntilItsHolderLetsGo)
{
    for (const bool namesASecondRecord : {true, false})
    {
        SCOPED_TRACE(namesASecondRecord ? "a second record" : "no record");
        CExchangeGateway gateway;
        CHandleRegistration_DCS first;
        CHandleRegistration_DCS second;
        ASSERT_TRUE(gateway.SetCoveringRecord(&first));
        ASSERT_TRUE(first.Lock(1000));
        CExchangeCommand inside(0, 1000);
        ASSERT_TRUE(gateway.BeginSingleOperation(&inside));
        ASSERT_FALSE(gateway.IsLocked()) << "covered: inside without the lock";
        const unsigned long uncoveredBefore = CGateway::UncoveredEntryCount();
        auto exchangeOfAnotherThread = [&](LONG timeout) {
            return std::async(std::launch::async, [&, timeout] {
                if (namesASecondRecord)
                {
                    EXPECT_TRUE(second.Lock(1000));
                    EXPECT_FALSE(gateway.SetCoveringRecord(&second));
                }
                const BOOL result = CExchangeCommand(0, timeout).Run(gateway);
                second.Unlock();
                return result;
            });
        };
        EXPECT_FALSE(Await(exchangeOfAnotherThread(300), "the exchange beside the holder"))
            << "it went in beside the covering record's holder";
        EXPECT_EQ(gateway.exchanges, 0);
        EXPECT_GT(CGateway::UncoveredEntryCount(), uncoveredBefore);

        first.Unlock();
        EXPECT_TRUE(Await(exchangeOfAnotherThread(-1), "the exchange after the holder"));
        EXPECT_EQ(gateway.exchanges, 1);
        ASSERT_TRUE(first.Lock(1000));
        EXPECT_FALSE(gateway.IsCoveredForThread());
        ASSERT_TRUE(gateway.BeginSingleOperation(&inside));
        EXPECT_TRUE(gateway.IsLocked()) << "the cover has ended";
        gateway.Unlock();
        first.Unlock();
    }
}

// An exchange of another thread into the covered gateway whose record the test's thread holds:
// it waits at the record to get in.
std::future<BOOL> ExchangeWaitingAtTheRecord(CGateway& gateway, CHandleRegistration_DCS& record)
{
    auto waiter = std::async(std::launch::async, [&] { return CExchangeCommand(0, -1).Run(gateway); });
    EXPECT_TRUE(Eventually([&] { return record.GetLockWaiterCount() != 0; }))
        << "the exchange never waited at the record";
    return waiter;
}

// The wait for the covering record ends with an abort of the gateway, as a wait for its lock does.
TEST(Gateway, AnAbortEndsTheWaitForTheCoveringRecord)
{
    CExchangeGateway gateway;
    CHandleRegistration_DCS record;
    ASSERT_TRUE(gateway.SetCoveringRecord(&record));
    ASSERT_TRUE(record.Lock(1000));
    auto waiter = ExchangeWaitingAtTheRecord(gateway, record);
    EXPECT_TRUE(gateway.SetAbort(1));
    EXPECT_FALSE(Await(waiter, "the aborted exchange"));
    EXPECT_EQ(gateway.exchanges, 0);
    EXPECT_TRUE(gateway.SetAbort(0));
    record.Unlock();
}

// The wait for the covering record ends the cover before it waits. The holder's next operation,
// while a thread waits at the record, takes the gateway lock, and the thread that waited gets in
// only after that operation. Ended after the wait, the cover would still stand when the holder
// took the record back, and the holder would go in without the lock beside the thread.
TEST(Gateway, TheWaitForTheCoveringRecordEndsTheCoverBeforeItWaits)
{
    CExchangeGateway gateway;
    CHandleRegistration_DCS record;
    ASSERT_TRUE(gateway.SetCoveringRecord(&record));
    ASSERT_TRUE(record.Lock(1000));
    auto waiter = ExchangeWaitingAtTheRecord(gateway, record);
    EXPECT_FALSE(gateway.IsCoveredForThread()) << "the cover stands while a thread waits it out";
    CExchangeCommand inside(0, 1000);
    EXPECT_TRUE(gateway.BeginSingleOperation(&inside));
    EXPECT_TRUE(gateway.IsLocked()) << "the holder went in without the lock";
    record.Unlock();
    EXPECT_EQ(gateway.exchanges, 0);
    gateway.Unlock();
    EXPECT_TRUE(Await(waiter, "the exchange after the holder"));
    EXPECT_EQ(gateway.exchanges, 1);
}

}  // namespace
}  // namespace GatewayTestLocal
