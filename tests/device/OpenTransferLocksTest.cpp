// A device command that fails or is refused while a segmented transfer of its device handle is
// open, end to end over every device gateway (a pseudo-terminal with the simulated serial node,
// or the simulated CAN adapter with the simulated CANopen node): the transfer stays its owner's,
// so another thread's command waits at the device handle until the owner ends the transfer with
// "AbortSegmentedTransfer"; then the other thread's command runs, and so does a third one at
// once. A lock of the protocol layer that outlived the device gateway's would leave the other
// thread waiting below the device handle for the owner, and the owner's abort waiting at the
// device handle for the other thread.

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
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SerialWorld.h"
#include "interface/SimDriverPath.h"
#include "sim/devices/SerialNodeResponders.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace OpenTransferLocksTestLocal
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
    static std::atomic<LONG> key{0x6E00};
    return ++key;
}

// Waits for a thread of the test. Where it runs out, the lock abort of the handle ends every
// wait on the handle's road, so that a stuck case fails alone and its threads still end.
template <class Future>
bool EndsWithin(Future& future, CDeviceCommandSetManager& manager, HANDLE handle,
                milliseconds bound)
{
    if (future.wait_for(bound) == std::future_status::ready)
        return true;
    manager.SetAbort(handle, 1);
    Await(future, "a thread after the lock abort");
    manager.SetAbort(handle, 0);
    return false;
}

enum class ENode
{
    Zuna2SerialV2,
    Orim2SerialV2,
    ZunaSerialV1,
    InfoteamOrim,
    Orim2CANopen,
};

struct SRow
{
    const char* name;
    const char* device;
    const char* stack;
    ENode node;
    SCommand initiate;
    SCommand refused;
    DWORD refusedCode;
    SCommand read; // the other thread's
    SCommand abort;
};

constexpr WORD k_Text = 0x1008;    // longer than four bytes: read in segments
constexpr WORD k_Type = 0x1000;    // four bytes
constexpr WORD k_Missing = 0x5000; // no such object

// Each device family's commands, with their parameters in order.
const SRow k_Rows[] = {
    {"ZUNA2 over serial V2, a read of a missing object",
     "ZUNA2", "TARLO SERIAL V2", ENode::Zuna2SerialV2,
     {0x20012, {U16(k_Text), U8(0), U8(1)}},
     {0x20010, {U16(k_Missing), U8(0), U8(1)}}, 0x06020000,
     {0x20010, {U16(k_Type), U8(0), U8(1)}},
     {0x20016, {}}},
    {"ZUNA2 P over serial V2, ReadCANFrame (not offered)",
     "ZUNA2 P", "TARLO SERIAL V2", ENode::Orim2SerialV2,
     {0x30012, {U16(0), U8(1), U16(k_Text), U8(0)}},
     {0x30022, {U16(0), U16(0x181), U16(8), U32(100)}}, k_Error_Device_IllegalCommand,
     {0x30010, {U16(0), U8(1), U16(k_Type), U8(0)}},
     {0x30016, {}}},
    {"ZUNA over serial V1, ReadODObject of a missing object",
     "ZUNA", "TARLO_RS232", ENode::ZunaSerialV1,
     {0x12, {U16(k_Text), U8(0), U8(1)}},
     {0x0A, {U16(1), U16(k_Missing), U16(0), U16(4)}}, k_Error_Device_ObjectDoesNotExist,
     {0x10, {U16(k_Type), U8(0), U8(1)}},
     {0x16, {}}},
    {"ZUNA2 over serial V1, a read of a missing object",
     "ZUNA2", "TARLO_RS232", ENode::ZunaSerialV1,
     {0x20012, {U16(k_Text), U8(0), U8(1)}},
     {0x20010, {U16(k_Missing), U8(0), U8(1)}}, 0x06020000,
     {0x20010, {U16(k_Type), U8(0), U8(1)}},
     {0x20016, {}}},
    {"ZUNA P over INFOTEAM SERIAL, SetState before Login",
     "ZUNA P", "INFOTEAM SERIAL", ENode::InfoteamOrim,
     {0x10012, {U8(0), U16(k_Text), U8(0), U8(1)}},
     {0x10042, {U8(1)}}, 3,
     {0x10010, {U8(0), U16(k_Type), U8(0), U8(1)}},
     {0x10016, {}}},
    {"ZUNA2 P over CANopen, SendCANFrame to a network behind it",
     "ZUNA2 P", "CANopen", ENode::Orim2CANopen,
     {0x30012, {U16(0), U8(2), U16(k_Text), U8(0)}},
     {0x30020, {U16(2), U16(0x201), U16(1), U8(1)}}, k_Error_FunctionNotSupported,
     {0x30010, {U16(0), U8(2), U16(k_Type), U8(0)}},
     {0x30016, {U16(0), U8(2), U16(k_Text), U8(0), U32(0)}}},
};

// The road of one row: its simulated node and the device opened over it.
class CRowWorld
{
public:
    explicit CRowWorld(const SRow& row)
    {
        m_objects.Add(k_Type, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192, "Device type");
        m_objects.AddString(k_Text, 0, zsim::OdAccess::Const, "a name longer than one segment "
                                                              "of every protocol's transfer");
        const char* interfaceName = "RS232";
        const char* adapterName = "RS232";
        const char* portName = "COM1";
        switch (row.node)
        {
        case ENode::Zuna2SerialV2:
            m_world.AddDevice(portName, std::make_shared<zsim::SerialV2LineResponder>(
                                            std::make_shared<zsim::Zuna2SerialV2Node>(&m_objects)));
            break;
        case ENode::Orim2SerialV2:
            m_world.AddDevice(portName, std::make_shared<zsim::SerialV2LineResponder>(
                                            std::make_shared<zsim::Orim2SerialV2Node>(&m_objects)));
            break;
        case ENode::ZunaSerialV1:
            m_world.AddDevice(portName, std::make_shared<zsim::SerialV1ZunaResponder>(&m_access));
            break;
        case ENode::InfoteamOrim:
            m_world.AddDevice(portName,
                              std::make_shared<zsim::InfoteamSerialOrimResponder>(&m_access));
            break;
        case ENode::Orim2CANopen:
            UseSimulatedDrivers();
            zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
            zunasim::CanOpenNetwork::Instance().AddNode(0, 0, zunasim::NodeFamily::Orim2, 2);
            interfaceName = "IXXAT";
            adapterName = "IXXAT_USB-to-CAN compact 0";
            portName = "CAN0";
            break;
        }
        CErrorInfo error;
        EXPECT_TRUE(manager.InitDevice(row.device, row.stack, interfaceName, &error))
            << std::hex << error.GetErrorCode();
        handle = manager.OpenDevice(row.device, row.stack, adapterName, portName, &error);
        EXPECT_TRUE(handle) << std::hex << error.GetErrorCode();
        if (row.node == ENode::Orim2CANopen)
        {
            const BYTE own = 2;
            EXPECT_TRUE(
                manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &own, 1, nullptr));
        }
    }
    ~CRowWorld() { manager.CloseAllDevicesAndProtocolStacks(nullptr); }

private:
    // Outlive the simulated devices that serve them.
    zsim::ObjectDictionary m_objects;
    zsim::DictionaryObjectAccess m_access{m_objects};
    CSerialWorld m_world;

public:
    CDeviceCommandSetManager manager{NextKey()};
    HANDLE handle = nullptr;
};

TEST(OpenTransferLocks, ACommandRefusedInsideATransferLeavesItToItsOwner)
{
    for (const SRow& row : k_Rows)
    {
        SCOPED_TRACE(row.name);
        CRowWorld world(row);
        ASSERT_TRUE(world.handle);
        CDeviceCommandSetManager& manager = world.manager;
        const HANDLE handle = world.handle;

        // The owner: it opens the transfer, runs the refused command and, when told, ends the
        // transfer. Its locks are its thread's, so all of that runs on one thread.
        std::promise<void> refusedDone;
        std::promise<void> endTransfer;
        std::shared_future<void> endTransferSignal = endTransfer.get_future().share();
        struct SOwner
        {
            SOutcome initiate, refused, abort;
        };
        auto owner = std::async(std::launch::async, [&] {
            SOwner outcome;
            outcome.initiate = Execute(manager, handle, row.initiate);
            outcome.refused = Execute(manager, handle, row.refused);
            refusedDone.set_value();
            endTransferSignal.wait();
            outcome.abort = Execute(manager, handle, row.abort);
            return outcome;
        });
        Await(refusedDone.get_future(), "the owner's first two commands");

        const Clock::time_point otherStart = Clock::now();
        auto other = std::async(std::launch::async, [&] { return Execute(manager, handle, row.read); });
        EXPECT_TRUE(StillBusyAfter(other, milliseconds(250)))
            << "the open transfer keeps the device to its owner";
        endTransfer.set_value();

        const bool ownerEnded = EndsWithin(owner, manager, handle, milliseconds(2500));
        EXPECT_TRUE(ownerEnded) << "the owner's abort waits for the other thread";
        const bool otherEnded = EndsWithin(other, manager, handle, milliseconds(2500));
        EXPECT_TRUE(otherEnded) << "the other thread waits below the device handle";
        if (!ownerEnded || !otherEnded)
            continue;

        const SOwner outcome = owner.get();
        EXPECT_TRUE(outcome.initiate.result) << std::hex << outcome.initiate.errorCode;
        EXPECT_FALSE(outcome.refused.result);
        EXPECT_EQ(outcome.refused.errorCode, row.refusedCode) << std::hex
                                                              << outcome.refused.errorCode;
        EXPECT_TRUE(outcome.abort.result);
        const SOutcome read = other.get();
        EXPECT_TRUE(read.result) << std::hex << read.errorCode;
        EXPECT_LT(Clock::now() - otherStart, milliseconds(2500)) << "within its time-out";

        // Nothing of the transfer is left: a third command runs at once.
        const Clock::time_point thirdStart = Clock::now();
        auto third = std::async(std::launch::async, [&] { return Execute(manager, handle, row.read); });
        ASSERT_TRUE(EndsWithin(third, manager, handle, milliseconds(1000)));
        EXPECT_TRUE(third.get().result);
        EXPECT_LT(Clock::now() - thirdStart, milliseconds(1000));
    }
}
} // namespace

}  // namespace
}  // namespace OpenTransferLocksTestLocal
