// Two drives behind one device that carries CANopen for them ("CANopen" opened over a "ZUNA2 P"
// or a ZUNA2 on "TARLO SERIAL V2", over a pseudo-terminal), each opened as a device handle of
// its own on that one routed stack. The owner thread opens a segmented transfer on its drive and
// runs a command that fails inside it; the other thread then reads an object of the other drive.
//
// A failure that leaves the transfer open leaves it to its owner: the other thread waits at the
// routed stack until the owner aborts, then runs. A failing segment ends the transfer at once,
// down to the device's own locks, so the other thread runs without waiting. Either way a third
// command then runs at once. A routing gateway that freed its lock while the device's locks
// stayed with the owner would leave the other thread waiting at the device for the owner, and
// the owner's abort waiting at the routed stack for the other thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DeviceCommandRows.h"
#include "commands/Command_DCS.h"
#include "core/BoundedWait.h"
#include "core/CoveredGatewayCheck.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SerialWorld.h"
#include "protocol/ProtocolStackManager.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace RoutedTransferLocksTestLocal
{
namespace
{

namespace
{
using namespace commandrows;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

LONG NextKey()
{
    static std::atomic<LONG> key{0x7400};
    return ++key;
}

constexpr BYTE k_Owner = 2; // the owner's drive
constexpr BYTE k_Other = 3; // the other thread's drive
constexpr WORD k_Text = 0x1008;    // longer than four bytes: read in segments
constexpr WORD k_Type = 0x1000;    // four bytes
constexpr WORD k_Program = 0x2100; // a domain, written in segments
constexpr WORD k_Missing = 0x5000; // no such object

enum class EFault
{
    None,
    TakesNothing, // the device's segment writes take no byte
    EmptySegment, // the device's next segment read carries no byte
};

struct SRow
{
    const char* name;
    const char* device; // the device the drives are behind
    EFault fault;
    SCommand initiate;
    SCommand failing;
    DWORD failingCode;
    bool endsTransfer; // the failing command is a segment of the transfer
};

const SCommand k_InitiateRead = {0x20012, {U16(k_Text), U8(0), U8(k_Owner)}};
const SCommand k_OtherRead = {0x20010, {U16(k_Type), U8(0), U8(k_Other)}};
const SCommand k_OwnerRead = {0x20010, {U16(k_Type), U8(0), U8(k_Owner)}};
const SCommand k_Abort = {0x20016, {U16(k_Owner), U16(k_Text), U8(0), U32(0)}};

const SRow k_Rows[] = {
    {"behind a ZUNA2 P, a read of a missing object", "ZUNA2 P", EFault::None,
     k_InitiateRead,
     {0x20010, {U16(k_Missing), U8(0), U8(k_Owner)}}, 0x06020000, false},
    {"behind a ZUNA2 P, ReadCANFrame (not offered over serial V2)", "ZUNA2 P", EFault::None,
     k_InitiateRead,
     {0x20022, {U16(0x181), U16(8), U32(100)}}, k_Error_Device_IllegalCommand, false},
    {"behind a ZUNA2, a read of a missing object", "ZUNA2", EFault::None,
     k_InitiateRead,
     {0x20010, {U16(k_Missing), U8(0), U8(k_Owner)}}, 0x06020000, false},
    {"behind a ZUNA2, a segment the device takes none of", "ZUNA2", EFault::TakesNothing,
     {0x20013, {U16(k_Program), U8(0), U8(k_Owner), U32(20)}},
     {0x20015, {U16(k_Owner), U8(0x87), Bytes(7, 0x5A)}}, k_Error_Internal, true},
    {"behind a ZUNA2, an empty segment from the device", "ZUNA2", EFault::EmptySegment,
     k_InitiateRead,
     {0x20014, {U16(k_Owner), U8(0), U8(0)}}, k_Error_Internal, true},
};

// The road of one row: the device with the two drives behind it, the routed stack opened over it
// and the two drive handles.
class CRoutedWorld
{
    // Made first, so that it looks last, once the world has closed its handles.
    CCoveredGatewayCheck m_coveredGateways;

public:
    explicit CRoutedWorld(const SRow& row) : stacks(m_key), drives(m_key)
    {
        for (zsim::ObjectDictionary* pDrive : {&m_owner, &m_other})
        {
            pDrive->Add(k_Type, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192, "Device type");
            pDrive->AddString(k_Text, 0, zsim::OdAccess::Const,
                              "a name longer than one segment of every transfer");
            pDrive->AddDomain(k_Program, 0, zsim::OdAccess::ReadWrite, {}, 64, "Program");
        }
        std::shared_ptr<zsim::SerialV2Handler> node;
        if (std::string(row.device) == "ZUNA2")
        {
            auto drive = std::make_shared<zsim::Zuna2SerialV2Node>(&m_own);
            drive->Route(k_Owner, &m_owner);
            drive->Route(k_Other, &m_other);
            if (row.fault == EFault::TakesNothing)
                drive->acceptAtMost = 0;
            if (row.fault == EFault::EmptySegment)
                drive->emptyNextSegment = true;
            node = drive;
        }
        else
        {
            auto controller = std::make_shared<zsim::Orim2SerialV2Node>(&m_own);
            controller->Route(k_Owner, &m_owner);
            controller->Route(k_Other, &m_other);
            node = controller;
        }
        m_pDevice = &m_world.AddDevice("COM1",
                                       std::make_shared<zsim::SerialV2LineResponder>(node));

        CErrorInfo error;
        EXPECT_TRUE(stacks.InitProtocolStack("TARLO SERIAL V2", "RS232", &error));
        m_hSerial = stacks.OpenProtocolStack("TARLO SERIAL V2", "RS232", "COM1", &error);
        EXPECT_TRUE(m_hSerial) << std::hex << error.GetErrorCode();
        EXPECT_TRUE(stacks.InitGatewayProtocolStack("CANopen", row.device, "TARLO SERIAL V2",
                                                    &error));
        hRouted = stacks.OpenGateway("CANopen", row.device, m_hSerial, &error);
        EXPECT_TRUE(hRouted) << std::hex << error.GetErrorCode();
        EXPECT_TRUE(drives.InitDevice("ZUNA2", "CANopen", &error));
        owner = drives.OpenDevice("ZUNA2", hRouted, &error);
        other = drives.OpenDevice("ZUNA2", hRouted, &error);
    }
    ~CRoutedWorld()
    {
        drives.CloseAllDevices(nullptr, nullptr);
        stacks.CloseAllGateways(m_hSerial, nullptr);
        stacks.CloseAllProtocolStacks(nullptr);
        m_pDevice->Stop();
    }

    // Waits for a thread of the test. Where it runs out, the lock aborts of every handle on the
    // road end the waits there, so that a stuck case fails alone and its threads still end.
    template <class Future>
    bool EndsWithin(Future& future, milliseconds bound)
    {
        if (future.wait_for(bound) == std::future_status::ready)
            return true;
        SetAborts(1);
        Await(future, "a thread after the lock aborts");
        SetAborts(0);
        return false;
    }

private:
    void SetAborts(LONG value)
    {
        drives.SetAbort(owner, value);
        drives.SetAbort(other, value);
        // The drive handles share the routed stack, so it is aborted on its own.
        stacks.SetAbort(hRouted, value);
    }

    const LONG m_key = NextKey();
    // Outlive the simulated device that serves them.
    zsim::ObjectDictionary m_own;
    zsim::ObjectDictionary m_owner;
    zsim::ObjectDictionary m_other;
    CSerialWorld m_world;
    zsim::PtyDevice* m_pDevice = nullptr;
    HANDLE m_hSerial = nullptr;

public:
    // One instance key, so that every manager sees the same handles.
    CProtocolStackManager stacks;
    CDeviceCommandSetManager drives;
    HANDLE hRouted = nullptr;
    HANDLE owner = nullptr;
    HANDLE other = nullptr;
};

TEST(RoutedTransferLocks, AFailureInsideARoutedTransferLeavesNoDeviceLockBehind)
{
    for (const SRow& row : k_Rows)
    {
        SCOPED_TRACE(row.name);
        CRoutedWorld world(row);
        ASSERT_TRUE(world.owner && world.other);

        // The owner's locks are its thread's, so its commands all run on one thread.
        std::promise<void> failedDone;
        std::promise<void> endTransfer;
        std::shared_future<void> endTransferSignal = endTransfer.get_future().share();
        struct SOwner
        {
            SOutcome initiate, failing, abort;
        };
        auto owner = std::async(std::launch::async, [&] {
            SOwner outcome;
            outcome.initiate = Execute(world.drives, world.owner, row.initiate);
            outcome.failing = Execute(world.drives, world.owner, row.failing);
            failedDone.set_value();
            endTransferSignal.wait();
            outcome.abort = Execute(world.drives, world.owner, k_Abort);
            return outcome;
        });
        Await(failedDone.get_future(), "the owner's first two commands");

        const Clock::time_point otherStart = Clock::now();
        auto other = std::async(std::launch::async,
                                [&] { return Execute(world.drives, world.other, k_OtherRead); });
        if (row.endsTransfer)
        {
            const bool ran = world.EndsWithin(other, milliseconds(1000));
            EXPECT_TRUE(ran) << "the ended transfer still holds the device";
            endTransfer.set_value();
            const bool ownerEnded = world.EndsWithin(owner, milliseconds(2500));
            EXPECT_TRUE(ownerEnded) << "the owner's abort waits";
            if (!ran || !ownerEnded)
                continue;
        }
        else
        {
            EXPECT_TRUE(StillBusyAfter(other, milliseconds(250)))
                << "the open transfer keeps the routed stack to its owner";
            endTransfer.set_value();
            const bool ownerEnded = world.EndsWithin(owner, milliseconds(2500));
            EXPECT_TRUE(ownerEnded) << "the owner's abort waits for the other thread";
            const bool otherEnded = world.EndsWithin(other, milliseconds(2500));
            EXPECT_TRUE(otherEnded) << "the other thread waits at the device";
            if (!ownerEnded || !otherEnded)
                continue;
        }

        const SOwner outcome = owner.get();
        EXPECT_TRUE(outcome.initiate.result) << std::hex << outcome.initiate.errorCode;
        EXPECT_FALSE(outcome.failing.result);
        EXPECT_EQ(outcome.failing.errorCode, row.failingCode) << std::hex
                                                              << outcome.failing.errorCode;
        if (!row.endsTransfer)
        {
            EXPECT_TRUE(outcome.abort.result) << std::hex << outcome.abort.errorCode;
        }
        const SOutcome read = other.get();
        EXPECT_TRUE(read.result) << std::hex << read.errorCode;
        EXPECT_LT(Clock::now() - otherStart, milliseconds(2500)) << "within its time-out";

        // Nothing of the transfer is left, on any level: a command of a third thread on the
        // owner's drive runs at once.
        const Clock::time_point thirdStart = Clock::now();
        auto third = std::async(std::launch::async,
                                [&] { return Execute(world.drives, world.owner, k_OwnerRead); });
        ASSERT_TRUE(world.EndsWithin(third, milliseconds(1000)));
        EXPECT_TRUE(third.get().result);
        EXPECT_LT(Clock::now() - thirdStart, milliseconds(1000));
    }
}
} // namespace

}  // namespace
}  // namespace RoutedTransferLocksTestLocal
