// The device command set manager: prototypes by name, device handles, command execution with
// the record lock kept across a segmented transfer, and closing. The devices answer from the
// simulated ZUNA2 node through the translation, without the line.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "commands/Command_DCS.h"
#include "core/BoundedWait.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "device/Devices.h"
#include "ScriptedSerialV2Manager.h"
#include "Zuna2ObjectAccess.h"

namespace DeviceCommandSetManagerTestLocal
{
namespace
{

namespace
{
using zuna2::Bytes;

// Handles are plain numbers in a pointer type. These two convert between them so that tests can
// hand in invented handles and compare returned ones as numbers.
HANDLE AsHandle(UINT_PTR value) { return reinterpret_cast<HANDLE>(value); }
UINT_PTR AsNumber(HANDLE handle) { return reinterpret_cast<UINT_PTR>(handle); }

// Each test its own instance key, so that each has a map of its own.
LONG NextKey()
{
    // Static and atomic, so the count runs on across all tests of the process. The first key
    // handed out is 0x4D01.
    static std::atomic<LONG> key{0x4D00};
    return ++key;
}

// Runs the manager against a simulated node, with a scripted protocol stack manager in between.
// The member order matters: the node points to the dictionary and the stack manager to the node,
// and since members are destroyed in reverse order, the manager with its prototype goes before the
// objects it reaches.
class DeviceCommandSetManagerTest : public ::testing::Test
{
protected:
    DeviceCommandSetManagerTest() : manager(NextKey())
    {
        // Two four-byte objects serve the expedited transfers, one of them read-only, and two of
        // 100 bytes the segmented ones.
        objects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
        objects.Add(0x2000, 1, zsim::OdAccess::ReadWrite, 4, 0);
        objects.AddDomain(0x1008, 0, zsim::OdAccess::ReadOnly, Bytes(100, 0));
        objects.AddBytes(0x2001, 0, zsim::OdAccess::ReadWrite, 100, Bytes(100, 0));
        // A prototype of no stack yet, given the protocol stack manager the test holds.
        EXPECT_TRUE(manager.InitDevice("ZUNA2", "", nullptr));
        // The prototype takes ownership in AddProtocolStackManager, so the test must not delete
        // it. The raw pointer is kept to script replies and to look at what was called.
        pStackManager = new CScriptedSerialV2Manager;
        // With a node set, requests are answered from its dictionary. A test that wants a reply of
        // its own making sets this to null and queues the reply instead.
        pStackManager->pNode = &node;
        EXPECT_TRUE(manager.AddProtocolStackManager("ZUNA2", pStackManager));
    }

    HANDLE Open(CErrorInfo* pError = nullptr)
    {
        // The stack handle is just a number chosen by the test, and no stack is opened for it.
        // Every device opened here therefore shares the stack handle 0x20001.
        return manager.OpenDevice("ZUNA2", AsHandle(0x20001), pError);
    }
    zsim::ObjectDictionary objects;
    zsim::Zuna2SerialV2Node node{&objects};
    CDeviceCommandSetManager manager;
    CScriptedSerialV2Manager* pStackManager = nullptr; // owned by the prototype
};

TEST_F(DeviceCommandSetManagerTest, DevicesOnOneProtocolStackHandleGetConsecutiveHandles)
{
    CErrorInfo error;
    HANDLE first = Open(&error);
    HANDLE second = Open(&error);
    EXPECT_EQ(AsNumber(first), 0x30001u);
    EXPECT_EQ(AsNumber(second), 0x30002u);
    EXPECT_EQ(error.GetErrorCode(), 0u);

    ASSERT_TRUE(manager.CloseDevice(first, nullptr, &error));
    // The number freed by the first device is given out again, although 0x30002 is still in use.
    EXPECT_EQ(AsNumber(Open()), 0x30001u);
    EXPECT_TRUE(pStackManager->closedStacks.empty()); // the stack handle stays the caller's

    HANDLE protocolStackHandle = nullptr;
    EXPECT_TRUE(manager.GetProtocolStackHandle(second, &protocolStackHandle, nullptr));
    EXPECT_EQ(AsNumber(protocolStackHandle), 0x20001u);
    std::string name;
    EXPECT_TRUE(manager.GetDeviceName(second, &name, nullptr));
    EXPECT_EQ(name, "ZUNA2");
}

TEST_F(DeviceCommandSetManagerTest, UnknownDeviceNameIsABadProtocolStackHandle)
{
    // "ZUNA P" is a valid device type, but this manager has no prototype of it, so it fails just
    // like a name that does not exist.
    for (const char* deviceName : {"ZUNA3", "ZUNA P", ""})
    {
        SCOPED_TRACE(deviceName);
        CErrorInfo error;
        EXPECT_EQ(manager.OpenDevice(deviceName, AsHandle(0x20001), &error), nullptr);
        EXPECT_EQ(error.GetErrorCode(), k_Error_BadProtocolStackHandle);
        ASSERT_NE(error.GetErrorProducer(), nullptr);
        EXPECT_EQ(error.GetErrorProducer()->GetName(), "DeviceCommandSetManager");
    }
    // A failed open must not leave a handle reserved.
    EXPECT_TRUE(manager.AreAllHandlesFree());
}

TEST_F(DeviceCommandSetManagerTest, PrototypesByNameIgnoringCaseOnceTheyExist)
{
    CDeviceCommandSetManager other(NextKey());
    CErrorInfo error;
    // Creating a prototype needs the exact spelling. Once "ZUNA2" exists, the same call with
    // "zuna2" finds it and succeeds.
    EXPECT_FALSE(other.InitDevice("zuna2", "", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadDeviceName);
    EXPECT_TRUE(other.InitDevice("ZUNA2", "", nullptr));
    EXPECT_TRUE(other.InitDevice("zuna2", "", nullptr));
    EXPECT_TRUE(other.HasDevice("Zuna2"));
    // The device-filter form fails for the types that take none and leaves no prototype.
    EXPECT_FALSE(other.InitDevice("ZUNA P", "INFOTEAM SERIAL", "RS232", "filter", nullptr));
    CStringArray names;
    ASSERT_TRUE(other.GetDeviceNameSelection(&names, nullptr));
    // One entry shows that the second InitDevice with the lower-case name added no duplicate, and
    // that the failed call for "ZUNA P" left nothing behind.
    EXPECT_EQ(names, CStringArray{"ZUNA2"});
    CLayerManagerBase* pLayer = nullptr;
    // Asked for its own layer, the manager returns itself even for a handle that has no record.
    EXPECT_TRUE(other.GetLayerManager(AsHandle(0x39999), DEVICE_COMMAND_SET_LAYER, &pLayer));
    EXPECT_EQ(pLayer, &other);
    // Succeeds for "ZUNA P" although the selection above has just shown that no prototype of that
    // name is present.
    EXPECT_TRUE(other.InitBaudrateSelection("ZUNA P", "INFOTEAM SERIAL", "RS232", {9600},
                                            nullptr));
}

TEST_F(DeviceCommandSetManagerTest, SelectionsBelowADeviceNameReachThePrototypeOrReportTheName)
{
    CStringArray names;
    CDWordArray baudrates;
    // Wraps the four selection calls, whose parameters differ, in one signature, so that the same
    // two checks run on each.
    struct Case
    {
        const char* what;
        std::function<BOOL(const std::string&, CErrorInfo*)> select;
    };
    const Case cases[] = {
        {"stacks",
         [&](const std::string& device, CErrorInfo* pError) {
             return manager.GetProtocolStackNameSelection(device, &names, pError);
         }},
        {"interfaces",
         [&](const std::string& device, CErrorInfo* pError) {
             return manager.GetInterfaceNameSelection(device, "TARLO SERIAL V2", &names, pError);
         }},
        {"ports",
         [&](const std::string& device, CErrorInfo* pError) {
             return manager.GetPortNameSelection(device, "TARLO SERIAL V2", "RS232", &names,
                                                 pError);
         }},
        {"baudrates",
         [&](const std::string& device, CErrorInfo* pError) {
             return manager.GetBaudrateSelection(device, "TARLO SERIAL V2", "RS232", "COM1",
                                                 &baudrates, pError);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CErrorInfo error;
        EXPECT_FALSE(c.select("ZUNA9", &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_BadDeviceName);
        ASSERT_NE(error.GetErrorProducer(), nullptr);
        EXPECT_EQ(error.GetErrorProducer()->GetName(), "DeviceCommandSetManager");
        // The prototype's name ignoring case: the question reaches the prototype.
        CErrorInfo reached;
        c.select("zuna2", &reached);
        // The return value is ignored on purpose: whether the selection succeeds is not the
        // question, only that the name was accepted and the call went past the name check.
        EXPECT_NE(reached.GetErrorCode(), k_Error_BadDeviceName);
    }
}

TEST_F(DeviceCommandSetManagerTest, ObjectsExpeditedAndSegmented)
{
    HANDLE handle = Open();
    Bytes value;
    ASSERT_EQ(zuna2::ReadObject(manager, handle, 0x1000, 0, &value), 0u);
    // The dictionary value 0x00020192 arrives low byte first.
    EXPECT_EQ(value, (Bytes{0x92, 0x01, 0x02, 0x00}));

    ASSERT_EQ(zuna2::WriteObject(manager, handle, 0x2000, 1, {0x78, 0x56, 0x34, 0x12}), 0u);
    ASSERT_EQ(zuna2::ReadObject(manager, handle, 0x2000, 1, &value), 0u);
    EXPECT_EQ(value, (Bytes{0x78, 0x56, 0x34, 0x12}));

    // Multiplying by 7 and cutting to a byte wraps after index 36 (252, then 259 becomes 3). As 7
    // is odd, all 100 bytes differ, so a lost, repeated or swapped segment would show in the
    // comparison.
    Bytes pattern(100);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<BYTE>(i * 7);
    ASSERT_EQ(zuna2::WriteSegmented(manager, handle, 0x2001, 0, pattern), 0u);
    ASSERT_EQ(zuna2::ReadSegmented(manager, handle, 0x2001, 0, &value), 0u);
    EXPECT_EQ(value, pattern);

    // The helpers return the command's error code, so an SDO abort by the node comes back
    // unchanged: a missing object on reading, a read-only one on writing.
    EXPECT_EQ(zuna2::ReadObject(manager, handle, 0x3000, 0, &value),
              zsim::SdoAbort::kNoObject);
    EXPECT_EQ(zuna2::WriteObject(manager, handle, 0x1000, 0, {1, 2, 3, 4}), zsim::SdoAbort::kReadOnly);
}

TEST_F(DeviceCommandSetManagerTest, TwelveByteReadObjectReplyLeavesNoLockHeld)
{
    HANDLE handle = Open();
    // Takes the node away so that the queued reply is used. It carries 8 data bytes where the
    // object read has 4, and the command must fail on the size.
    pStackManager->pNode = nullptr;
    pStackManager->replies.push_back({TRUE, Reply(0, Bytes(8, 0x11)), 0}); // 12 bytes
    CCommand_DCS_Zuna2 read(0x20010);
    zuna2::Address(read, 0x1000, 0);
    EXPECT_FALSE(manager.ExecuteCommand(&read, handle, nullptr));
    EXPECT_EQ(zuna2::CodeOf(read), k_Error_SerialV2_BadDataSizeReceived);
    EXPECT_FALSE(pStackManager->protocolLockHeld);

    // Another thread gets through at once: neither record nor gateway stayed locked.
    pStackManager->pNode = &node;
    // The check needs a second thread, because a thread that holds the record still gets through
    // itself, as the next test shows, and would not notice a lock left behind.
    auto other = std::async(std::launch::async, [&] {
        Bytes value;
        return zuna2::ReadObject(manager, handle, 0x1000, 0, &value);
    });
    EXPECT_EQ(Await(other, "a read of another thread"), 0u);
}

TEST_F(DeviceCommandSetManagerTest, OpenTransferKeepsOtherThreadsAtTheHandle)
{
    HANDLE handle = Open();
    // From the initiate on, the record stays locked for this thread until the last segment has
    // been read, so that no other command can come between the segments.
    CCommand_DCS_Zuna2 initiate(0x20012);
    zuna2::Address(initiate, 0x1008, 0);
    ASSERT_TRUE(manager.ExecuteCommand(&initiate, handle, nullptr));
    CCommand_DCS_Zuna2 segment(0x20014);
    ASSERT_TRUE(manager.ExecuteCommand(&segment, handle, nullptr)); // 63 of 100, more follow

    auto other = std::async(std::launch::async, [&] {
        Bytes value;
        return zuna2::ReadObject(manager, handle, 0x1000, 0, &value);
    });
    // The read must still be waiting at the handle after 200 ms, neither finished nor turned away
    // with an error.
    EXPECT_TRUE(StillBusyAfter(other, std::chrono::milliseconds(200)));

    CCommand_DCS_Zuna2 last(0x20014);
    // Parameter 1 is set to 0x40 for the second segment, while the first ran with the parameter
    // left as constructed.
    zuna2::Set<BYTE>(last, 1, 0x40);
    ASSERT_TRUE(manager.ExecuteCommand(&last, handle, nullptr));
    // The remaining 100 - 63 = 37 bytes. With them the transfer is complete and the lock is
    // released, which lets the waiting read finish below.
    EXPECT_EQ(zuna2::ReturnedOctets(last, 2).size(), 37u);
    EXPECT_EQ(Await(other, "the waiting read"), 0u);
}

// A handle of no record fails the command and leaves it as it was; a thread whose held record
// a close took over still learns that its handle is gone.
TEST_F(DeviceCommandSetManagerTest, AHandleWithoutRecordLeavesTheCommandUntouched)
{
    // Null, the number that the first open would give out, and one further on: none has a record
    // yet. Status idle and code 0 show that the command was refused before anything was written to
    // it.
    for (const UINT_PTR number : {UINT_PTR(0), UINT_PTR(0x30001), UINT_PTR(0x30009)})
    {
        CCommand_DCS_Zuna2 read(0x20010);
        zuna2::Address(read, 0x1000, 0);
        EXPECT_FALSE(manager.ExecuteCommand(&read, AsHandle(number), nullptr)) << number;
        EXPECT_EQ(read.GetStatus(), COMMAND_IDLE) << number;
        DWORD code = 0;
        read.GetErrorCode(&code);
        EXPECT_EQ(code, 0u) << number;
    }

    HANDLE handle = Open();
    CCommand_DCS_Zuna2 initiate(0x20012);
    zuna2::Address(initiate, 0x1008, 0);
    ASSERT_TRUE(manager.ExecuteCommand(&initiate, handle, nullptr));
    // Closes from another thread while this one still holds the record through its open transfer.
    // The close has to complete without waiting for that transfer to end.
    auto closer = std::async(std::launch::async,
                             [&] { return manager.CloseDevice(handle, nullptr, nullptr); });
    ASSERT_EQ(Await(closer, "the close"), TRUE);
    CCommand_DCS_Zuna2 segment(0x20014);
    // This thread held the record when it was closed, so here the command itself receives the
    // error, unlike the commands with unknown handles above.
    EXPECT_FALSE(manager.ExecuteCommand(&segment, handle, nullptr));
    DWORD code = 0;
    segment.GetErrorCode(&code);
    EXPECT_EQ(code, k_Error_HandleNotValid);
    // Once told, the thread is a stranger to the number like any other.
    CCommand_DCS_Zuna2 again(0x20014);
    EXPECT_FALSE(manager.ExecuteCommand(&again, handle, nullptr));
    EXPECT_EQ(again.GetStatus(), COMMAND_IDLE);
}

TEST_F(DeviceCommandSetManagerTest, ClosingTheLastDeviceOfAStackHandleClosesIt)
{
    HANDLE first = Open();
    HANDLE second = Open();
    ASSERT_TRUE(manager.CloseDeviceAndProtocolStack(first, nullptr));
    // The second device still uses the stack handle, so closing the first must leave it open.
    EXPECT_TRUE(pStackManager->closedStacks.empty());
    ASSERT_TRUE(manager.CloseDeviceAndProtocolStack(second, nullptr));
    // Exactly one entry: the stack handle is closed once, with its last device.
    EXPECT_EQ(pStackManager->closedStacks, std::vector<HANDLE>{AsHandle(0x20001)});

    CErrorInfo error;
    // The handle went with the call above, so closing it again fails and reports it as not valid.
    EXPECT_FALSE(manager.CloseDevice(second, nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_HandleNotValid);
}

TEST_F(DeviceCommandSetManagerTest, GetHandleByNamesAndAfterCloseAll)
{
    HANDLE first = Open();
    HANDLE second = Open();
    HANDLE found = nullptr;
    // Both open devices match all four names, and the device name is compared ignoring case.
    EXPECT_TRUE(manager.GetHandle("zuna2", "TARLO SERIAL V2", "RS232", "COM1", &found, nullptr));
    EXPECT_EQ(found, second); // the last match wins
    CErrorInfo error;
    // The error tells which name found no match: the port here, the protocol stack in the next
    // search, and the device once everything is closed. The output handle is set to null rather
    // than keeping the earlier match.
    EXPECT_FALSE(manager.GetHandle("ZUNA2", "TARLO SERIAL V2", "RS232", "COM9", &found, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadPortName);
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(manager.GetHandle("ZUNA2", "CANopen", "RS232", "COM1", &found, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadProtocolStackName);

    ASSERT_TRUE(manager.CloseDevice(first, nullptr, nullptr));
    EXPECT_TRUE(manager.GetHandle("ZUNA2", "TARLO SERIAL V2", "RS232", "COM1", &found, nullptr));
    ASSERT_TRUE(manager.CloseAllDevices(nullptr, nullptr));
    EXPECT_TRUE(manager.AreAllHandlesFree());
    EXPECT_FALSE(manager.GetHandle("ZUNA2", "TARLO SERIAL V2", "RS232", "COM1", &found, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadDeviceName);
    // Once all devices are closed, numbering starts again at 0x30001.
    EXPECT_EQ(AsNumber(Open()), 0x30001u);
}

TEST_F(DeviceCommandSetManagerTest, GatewayParametersByHandle)
{
    HANDLE handle = Open();
    // Differs from the gateway's default node ID of 1, so reading back 4 proves that the value was
    // stored.
    const BYTE nodeId = 4;
    EXPECT_TRUE(manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &nodeId, 1,
                                     nullptr));
    BYTE read = 0;
    EXPECT_TRUE(manager.GetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &read, 1,
                                     nullptr));
    EXPECT_EQ(read, 4);
    CErrorInfo error;
    // The gateway of this drive has no parameter of that name, and setting it does not create one.
    EXPECT_FALSE(manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "PortNumber", &nodeId, 1,
                                      &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadParameter);
    // Cleared first, so that the zero below shows that a call for another layer returns FALSE
    // without reporting an error.
    error.Reset();
    EXPECT_FALSE(manager.SetParameter(VIRTUAL_COMMAND_SET_LAYER, handle, "NodeId", &nodeId, 1,
                                      &error));
    EXPECT_EQ(error.GetErrorCode(), 0u);
}
} // namespace

}  // namespace
}  // namespace DeviceCommandSetManagerTestLocal
