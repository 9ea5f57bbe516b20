// A ZUNA2 opened over "TARLO SERIAL V2" on RS-232 end to end: the device command set manager,
// the protocol stack manager and the interface manager of the library open a pseudo-terminal as
// port "COM1", and the simulated drive answers on its master side.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include "commands/Command_DCS.h"
#include "core/BoundedWait.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SerialWorld.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"
#include "Zuna2ObjectAccess.h"

namespace Zuna2OverSerialV2TestLocal
{
namespace
{

namespace
{
using zuna2::Bytes;
UINT_PTR AsNumber(HANDLE handle) { return reinterpret_cast<UINT_PTR>(handle); }

LONG NextKey()
{
    static std::atomic<LONG> key{0x5D00};
    return ++key;
}

class Zuna2OverSerialV2Test : public ::testing::Test
{
protected:
    Zuna2OverSerialV2Test() : manager(NextKey())
    {
        objects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192, "Device type");
        objects.AddString(0x1008, 0, zsim::OdAccess::Const, "ZUNA2 simulated drive");
        objects.Add(0x6081, 0, zsim::OdAccess::ReadWrite, 4, 0, "Profile velocity");
        objects.Add(0x6060, 0, zsim::OdAccess::ReadWrite, 1, 0, "Modes of operation");
        objects.AddBytes(0x2001, 0, zsim::OdAccess::ReadWrite, 150, Bytes(150, 0));
        node = std::make_shared<zsim::Zuna2SerialV2Node>(&objects);
        line = std::make_shared<zsim::SerialV2LineResponder>(node);
        pDevice = &world.AddDevice("COM1", line);

        CErrorInfo error;
        EXPECT_TRUE(manager.InitDevice("ZUNA2", "TARLO SERIAL V2", "RS232", &error))
            << std::hex << error.GetErrorCode();
        handle = manager.OpenDevice("ZUNA2", "TARLO SERIAL V2", "RS232", "COM1", &error);
        EXPECT_EQ(AsNumber(handle), 0x30001u) << std::hex << error.GetErrorCode();
    }
    ~Zuna2OverSerialV2Test() override
    {
        manager.CloseAllDevicesAndProtocolStacks(nullptr);
        // The device's thread ends before the objects it served go.
        pDevice->Stop();
    }

    CSerialWorld world;
    zsim::ObjectDictionary objects;
    std::shared_ptr<zsim::Zuna2SerialV2Node> node;
    std::shared_ptr<zsim::SerialV2LineResponder> line;
    zsim::PtyDevice* pDevice = nullptr;
    CDeviceCommandSetManager manager;
    HANDLE handle = nullptr;
};

TEST_F(Zuna2OverSerialV2Test, ReadsAndWritesObjectsExpeditedAndSegmented)
{
    ASSERT_TRUE(handle);
    Bytes value;
    ASSERT_EQ(zuna2::ReadObject(manager, handle, 0x1000, 0, &value), 0u);
    EXPECT_EQ(value, (Bytes{0x92, 0x01, 0x02, 0x00}));

    // The request as it went down the line: op-code 0x10, index, sub-index, node id.
    auto requests = line->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().first, 0x10);
    EXPECT_EQ(requests.back().second, (Bytes{0x00, 0x10, 0x00, 0x01}));

    ASSERT_EQ(zuna2::WriteObject(manager, handle, 0x6081, 0, {0xE8, 0x03, 0x00, 0x00}), 0u);
    ASSERT_EQ(zuna2::ReadObject(manager, handle, 0x6081, 0, &value), 0u);
    EXPECT_EQ(value, (Bytes{0xE8, 0x03, 0x00, 0x00}));
    ASSERT_EQ(zuna2::WriteObject(manager, handle, 0x6060, 0, {0x03}), 0u);
    EXPECT_EQ(objects.GetUnsigned(0x6060, 0), 3u);

    ASSERT_EQ(zuna2::ReadSegmented(manager, handle, 0x1008, 0, &value), 0u);
    EXPECT_EQ(std::string(value.begin(), value.end()), "ZUNA2 simulated drive");

    Bytes pattern(150);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<BYTE>(0x90 + i); // 0x90 is stuffed on the line
    ASSERT_EQ(zuna2::WriteSegmented(manager, handle, 0x2001, 0, pattern), 0u);
    ASSERT_EQ(zuna2::ReadSegmented(manager, handle, 0x2001, 0, &value), 0u);
    EXPECT_EQ(value, pattern);

    EXPECT_EQ(zuna2::ReadObject(manager, handle, 0x5000, 0, &value), zsim::SdoAbort::kNoObject);
    EXPECT_EQ(zuna2::WriteObject(manager, handle, 0x1000, 0, {1, 2, 3, 4}),
              zsim::SdoAbort::kReadOnly);
    // Faults of the dictionary come through as the device's error code.
    objects.FailNext(0x6081, 0, zsim::SdoAbort::kGeneral);
    EXPECT_EQ(zuna2::ReadObject(manager, handle, 0x6081, 0, &value), zsim::SdoAbort::kGeneral);
}

TEST_F(Zuna2OverSerialV2Test, TwelveByteReadObjectReplyFailsAndLeavesNoLock)
{
    ASSERT_TRUE(handle);
    line->ReplaceNextReply(Bytes(12, 0));
    CCommand_DCS_Zuna2 read(0x20010);
    zuna2::Address(read, 0x1000, 0);
    EXPECT_FALSE(manager.ExecuteCommand(&read, handle, nullptr));
    EXPECT_EQ(zuna2::CodeOf(read), k_Error_SerialV2_BadDataSizeReceived);

    // Another thread gets the device at once.
    auto other = std::async(std::launch::async, [&] {
        Bytes value;
        return zuna2::ReadObject(manager, handle, 0x1000, 0, &value);
    });
    EXPECT_EQ(Await(other, "a read of another thread"), 0u);
}

TEST_F(Zuna2OverSerialV2Test, SegmentAnnouncingMoreThanItCarriesReportsWhatArrived)
{
    ASSERT_TRUE(handle);
    // 11 bytes carried, 20 announced: the reply block is of even size, so the line adds no pad
    // byte that would read as data.
    objects.AddString(0x2002, 0, zsim::OdAccess::Const, "eleven byte");
    node->overstateNextSegment = 9;
    CCommand_DCS_Zuna2 initiate(0x20012);
    zuna2::Address(initiate, 0x2002, 0);
    ASSERT_TRUE(manager.ExecuteCommand(&initiate, handle, nullptr));
    CCommand_DCS_Zuna2 segment(0x20014);
    ASSERT_TRUE(manager.ExecuteCommand(&segment, handle, nullptr))
        << std::hex << zuna2::CodeOf(segment);
    BYTE controlByte = 0;
    segment.GetReturnParameterData(1, &controlByte, 1);
    EXPECT_EQ(controlByte, 11);
    const std::string carried = "eleven byte";
    EXPECT_EQ(zuna2::ReturnedOctets(segment, 2), Bytes(carried.begin(), carried.end()));
}

TEST_F(Zuna2OverSerialV2Test, DevicesOnOneProtocolStackHandle)
{
    ASSERT_TRUE(handle);
    HANDLE protocolStackHandle = nullptr;
    ASSERT_TRUE(manager.GetProtocolStackHandle(handle, &protocolStackHandle, nullptr));
    CErrorInfo error;
    HANDLE second = manager.OpenDevice("ZUNA2", protocolStackHandle, &error);
    EXPECT_EQ(AsNumber(second), 0x30002u);
    EXPECT_EQ(manager.OpenDevice("ZUNA 2", protocolStackHandle, &error), nullptr);
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadProtocolStackHandle);

    // Both reach the drive; closing one with the stack leaves the stack to the other.
    Bytes value;
    EXPECT_EQ(zuna2::ReadObject(manager, second, 0x1000, 0, &value), 0u);
    ASSERT_TRUE(manager.CloseDeviceAndProtocolStack(handle, nullptr));
    EXPECT_EQ(zuna2::ReadObject(manager, second, 0x1000, 0, &value), 0u);
    std::string portName;
    EXPECT_TRUE(manager.GetPortName(second, &portName, nullptr));
    EXPECT_EQ(portName, "COM1");
    DWORD baudrate = 0;
    DWORD timeout = 0;
    EXPECT_TRUE(manager.GetProtocolStackSettings(second, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 115200u); // the drive's default on RS-232
    EXPECT_EQ(timeout, 500u);
}

// The controller's history ranges answer with more than a frame's Len can tell: they come with
// Len 0 and are read whole at the size the range result presets.
TEST(Orim2OverSerialV2Test, HistoryRangesLongerThanLenCanTellArriveWhole)
{
    CSerialWorld world;
    zsim::ObjectDictionary objects;
    auto node = std::make_shared<zsim::Orim2SerialV2Node>(&objects);
    for (int i = 0; i < 1200; ++i)
        node->history.push_back(static_cast<uint8_t>(i * 7));
    zsim::PtyDevice& device =
        world.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(node));
    CDeviceCommandSetManager manager(NextKey());
    CErrorInfo error;
    ASSERT_TRUE(manager.InitDevice("ZUNA2 P", "TARLO SERIAL V2", "RS232", &error));
    const HANDLE handle = manager.OpenDevice("ZUNA2 P", "TARLO SERIAL V2", "RS232", "COM1", &error);
    ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();

    for (const WORD size : {596, 1000})
    {
        CCommand_DCS_Orim2 result(0x30041);
        zuna2::Set<DWORD>(result, 0, 100);
        zuna2::Set<WORD>(result, 1, size);
        zuna2::Set<BYTE>(result, 2, 1);
        result.SetTimeout(2000);
        ASSERT_TRUE(manager.ExecuteCommand(&result, handle, nullptr))
            << size << std::hex << " " << zuna2::CodeOf(result);
        const Bytes expected(node->history.begin() + 100, node->history.begin() + 100 + size);
        EXPECT_EQ(zuna2::ReturnedOctets(result, 1), expected) << size;
    }
    manager.CloseAllDevicesAndProtocolStacks(nullptr);
    device.Stop();
}
} // namespace

}  // namespace
}  // namespace Zuna2OverSerialV2TestLocal
