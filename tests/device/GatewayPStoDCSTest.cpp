// The "CANopen" stack's gateway through a ZUNA2: CANopen commands for the nodes behind the drive
// become the drive's own device commands, checked on the serial V2 line of a simulated drive on
// a pseudo-terminal that forwards object requests to the simulated node behind it.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "commands/Command_PS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "device/GatewayPStoDCS.h"
#include "interface/SerialWorld.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"
#include "Zuna2ObjectAccess.h"

namespace GatewayPStoDCSTestLocal
{
namespace
{

namespace
{
using zuna2::Bytes;
// The client's SDO frames carry COB-ID 0x605 and the answers 0x585. The missing-object case sets
// only 0x605, so that ID alone must lead to node 5.
constexpr BYTE k_NodeBehind = 5;
constexpr DWORD k_ClientToServer = 0x600 + k_NodeBehind;
constexpr DWORD k_ServerToClient = 0x580 + k_NodeBehind;

// Pre-increment of an atomic: the first fixture gets 0x6A01, and no two managers built through
// here in one process share a key.
LONG NextKey()
{
    static std::atomic<LONG> key{0x6A00};
    return ++key;
}

DWORD CodeOf(const CCommandRoot& command)
{
    CErrorInfo info;
    command.GetErrorInfo(&info);
    return info.GetErrorCode();
}

// sizeof(value) decides how many bytes the parameter receives, so callers name T: 0x2100 as WORD
// passes 2 bytes, while a deduced int would pass 4.
template <class T>
void Put(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

// Starting from 0 lets a one-byte return value compare as a plain number on a little-endian host,
// and the cap of 4 keeps a longer parameter from being written past value.
DWORD Returned(CCommandRoot& command, int index)
{
    DWORD value = 0;
    const DWORD length = std::min<DWORD>(command.GetReturnParameterLength(index), 4);
    command.GetReturnParameterData(index, &value, length);
    return value;
}

Bytes ReturnedBytes(CCommandRoot& command, int index)
{
    Bytes data(command.GetReturnParameterLength(index));
    if (!data.empty())
        command.GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

// A simulated ZUNA2 with two object dictionaries: own is the drive's, behind belongs to node 5 and
// is reached through Route. Tests send CANopen commands through Run, then check the command's
// return parameters, the requests recorded by line, and the dictionary contents.
class GatewayPStoDCSTest : public ::testing::Test
{
protected:
    GatewayPStoDCSTest() : manager(NextKey())
    {
        own.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
        own.Add(0x2005, 0, zsim::OdAccess::ReadWrite, 2, 0, "RS232 routing time-out");
        own.Add(0x2006, 0, zsim::OdAccess::ReadWrite, 2, 0, "USB routing time-out");
        behind.Add(0x6040, 0, zsim::OdAccess::ReadWrite, 2, 0x000F, "Controlword");
        behind.AddDomain(0x2100, 0, zsim::OdAccess::ReadWrite, {}, 64, "Program");
        behind.AddString(0x1008, 0, zsim::OdAccess::Const, "drive behind the ZUNA2");
        node = std::make_shared<zsim::Zuna2SerialV2Node>(&own);
        node->Route(k_NodeBehind, &behind);
        line = std::make_shared<zsim::SerialV2LineResponder>(node);
        pDevice = &world.AddDevice("COM1", line);

        CErrorInfo error;
        // ASSERT macros return from the function and cannot be used in a constructor. EXPECT lets
        // the setup run on after a failure, which is why tests that exchange data with the drive
        // begin by asserting handle.
        EXPECT_TRUE(manager.InitDevice("ZUNA2", "TARLO SERIAL V2", "RS232", &error));
        handle = manager.OpenDevice("ZUNA2", "TARLO SERIAL V2", "RS232", "COM1", &error);
        EXPECT_TRUE(handle) << std::hex << error.GetErrorCode();
    }
    ~GatewayPStoDCSTest() override
    {
        // The stacks are closed while the simulated drive still runs, and the drive is stopped
        // before the members are destroyed, since node was given raw pointers to own and behind.
        manager.CloseAllDevicesAndProtocolStacks(nullptr);
        pDevice->Stop();
    }

    BOOL Run(CCommand_PS_CANopen& command)
    {
        command.SetTimeout(2000);
        return gateway.ProcessCommand(&command, &manager, handle, nullptr);
    }

    // Opens a segmented transfer to object 0x2100: parameter 2 is the expedited flag, 3 says that
    // the size is indicated, and 4 is the count of unused bytes. With expedited off, parameter 7
    // carries the total length instead of a value. The gateway then stays locked until the last
    // segment or a failure ends the transfer.
    BOOL InitiateDownload(DWORD length)
    {
        CCommand_PS_CANopen initiate(0x01);
        Put<DWORD>(initiate, 0, k_ClientToServer);
        Put<DWORD>(initiate, 1, k_ServerToClient);
        Put<BOOL>(initiate, 2, FALSE);
        Put<BOOL>(initiate, 3, TRUE);
        Put<BYTE>(initiate, 4, 0);
        Put<WORD>(initiate, 5, 0x2100);
        Put<BYTE>(initiate, 6, 0);
        initiate.SetParameterData(7, &length, 4);
        return Run(initiate);
    }

    // One SDO segment of the client: up to 7 bytes of data from offset.
    BOOL DownloadSegment(const Bytes& data, size_t offset, int toggle, CCommand_PS_CANopen* pOut)
    {
        // offset must not pass data.size(), or the unsigned difference wraps and count becomes 7.
        // For 20 bytes, offset 14 leaves 6.
        const size_t count = std::min<size_t>(7, data.size() - offset);
        Bytes segment(7, 0);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, segment.begin());
        Put<DWORD>(*pOut, 0, k_ClientToServer);
        Put<DWORD>(*pOut, 1, k_ServerToClient);
        Put<BOOL>(*pOut, 2, toggle);
        // A segment has 7 data bytes whatever it carries, so the receiver needs the number of
        // unused ones: 7 - 6 = 1 for the tail of a 20-byte download.
        Put<BYTE>(*pOut, 3, static_cast<BYTE>(7 - count));
        Put<BOOL>(*pOut, 4, offset + count == data.size());
        pOut->SetParameterData(5, segment.data(), 7);
        return Run(*pOut);
    }

    // The device segments written so far: (control byte, data).
    std::vector<std::pair<BYTE, Bytes>> DeviceSegments() const
    {
        std::vector<std::pair<BYTE, Bytes>> segments;
        for (const auto& [opCode, request] : line->Requests())
        {
            if (opCode != 0x15 || request.empty())
                continue;
            // The mask drops the toggle and more-to-come bits, so 0xC7 gives 7. The range below
            // relies on this count: the request must hold at least count + 1 bytes.
            const size_t count = request[0] & 0x3F;
            segments.emplace_back(request[0], Bytes(request.begin() + 1,
                                                    request.begin() + 1 + static_cast<std::ptrdiff_t>(count)));
        }
        return segments;
    }

    static Bytes Pattern(size_t size)
    {
        Bytes data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<BYTE>(0x40 + i);
        return data;
    }

    CSerialWorld world;
    zsim::ObjectDictionary own;
    zsim::ObjectDictionary behind;
    std::shared_ptr<zsim::Zuna2SerialV2Node> node;
    std::shared_ptr<zsim::SerialV2LineResponder> line;
    zsim::PtyDevice* pDevice = nullptr;
    CDeviceCommandSetManager manager;
    HANDLE handle = nullptr;
    // Keeps the lock and the open transfer between commands, so the segments of one download must
    // go through this same object. Each test gets a new one.
    CGatewayCANopenToZuna2 gateway;
};

TEST_F(GatewayPStoDCSTest, TwentyByteDownloadGoesAsDeviceSegmentsOfSevenSevenAndSix)
{
    ASSERT_TRUE(handle);
    const Bytes data = Pattern(20);
    ASSERT_TRUE(InitiateDownload(20));
    EXPECT_TRUE(gateway.IsLocked());
    for (size_t offset = 0, toggle = 0; offset < data.size(); offset += 7, toggle ^= 1)
    {
        CCommand_PS_CANopen segment(0x02);
        ASSERT_TRUE(DownloadSegment(data, offset, static_cast<int>(toggle), &segment))
            << std::hex << CodeOf(segment);
        EXPECT_EQ(Returned(segment, 0), k_ServerToClient);
        EXPECT_EQ(Returned(segment, 1), toggle);
        EXPECT_EQ(Returned(segment, 2), 0u);
    }
    const auto segments = DeviceSegments();
    ASSERT_EQ(segments.size(), 3u);
    // Count in bits 0-5, the device toggle in bit 6, more-to-come in bit 7.
    EXPECT_EQ(segments[0].first, 0x80 | 7);
    // The second device segment has the flipped toggle. The third is back at toggle 0 and has no
    // more-to-come bit, so its control byte is just the count, 20 - 14 = 6.
    EXPECT_EQ(segments[1].first, 0x80 | 0x40 | 7);
    EXPECT_EQ(segments[2].first, 6);
    EXPECT_EQ(segments[2].second, Bytes(data.begin() + 14, data.end()));
    EXPECT_EQ(behind.Get(0x2100, 0), data);
    EXPECT_FALSE(gateway.IsLocked());
    // The initiate went to the node behind, with the announced length.
    bool initiateSeen = false;
    for (const auto& [opCode, request] : line->Requests())
        if (opCode == 0x13)
        {
            initiateSeen = true;
            EXPECT_EQ(request, (Bytes{0x00, 0x21, 0x00, k_NodeBehind, 20, 0, 0, 0}));
        }
    EXPECT_TRUE(initiateSeen);
}

TEST_F(GatewayPStoDCSTest, BytesTheDeviceDidNotTakeComeFirstInTheNextSegment)
{
    ASSERT_TRUE(handle);
    // With at most 5 bytes taken per device segment, the first client segment leaves bytes 5 and 6
    // over. The second brings 7 more, so 9 are waiting and go out as 5 and 4: three device
    // segments for two client ones.
    node->acceptAtMost = 5;
    const Bytes data = Pattern(14);
    ASSERT_TRUE(InitiateDownload(14));
    CCommand_PS_CANopen first(0x02);
    ASSERT_TRUE(DownloadSegment(data, 0, 0, &first)) << std::hex << CodeOf(first);
    CCommand_PS_CANopen second(0x02);
    ASSERT_TRUE(DownloadSegment(data, 7, 1, &second)) << std::hex << CodeOf(second);

    const auto segments = DeviceSegments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].second, Bytes(data.begin(), data.begin() + 7));
    // The 2 bytes not taken lead the next device segment, which keeps the size of 5.
    EXPECT_EQ(segments[1].second, Bytes(data.begin() + 5, data.begin() + 10));
    EXPECT_EQ(segments[2].second, Bytes(data.begin() + 10, data.end()));
    EXPECT_EQ(segments[2].first & 0x80, 0);
    EXPECT_EQ(behind.Get(0x2100, 0), data);
    EXPECT_FALSE(gateway.IsLocked());
}

TEST_F(GatewayPStoDCSTest, ADeviceThatTakesNoBytesFailsTheDownload)
{
    ASSERT_TRUE(handle);
    // Taking 0 bytes makes no progress, so resending the rest could go on without end. The gateway
    // gives up after one device segment, reports the internal error both as error info and as
    // abort code, and frees its lock.
    node->acceptAtMost = 0;
    const Bytes data = Pattern(7);
    ASSERT_TRUE(InitiateDownload(7));
    CCommand_PS_CANopen segment(0x02);
    EXPECT_FALSE(DownloadSegment(data, 0, 0, &segment));
    EXPECT_EQ(CodeOf(segment), k_Error_Internal);
    EXPECT_EQ(Returned(segment, 2), k_Error_Internal);
    EXPECT_EQ(DeviceSegments().size(), 1u);
    EXPECT_FALSE(gateway.IsLocked());
}

TEST_F(GatewayPStoDCSTest, AbortDuringRoutedDownloadEndsItWithCommandAborted)
{
    ASSERT_TRUE(handle);
    const Bytes data = Pattern(20);
    ASSERT_TRUE(InitiateDownload(20));
    CCommand_PS_CANopen first(0x02);
    ASSERT_TRUE(DownloadSegment(data, 0, 0, &first));
    // The abort takes effect when the next segment is processed: that segment fails before it
    // reaches the line, so the device segment count stays at 1, and the lock is released.
    gateway.SetAbort(1);
    CCommand_PS_CANopen second(0x02);
    EXPECT_FALSE(DownloadSegment(data, 7, 1, &second));
    EXPECT_EQ(CodeOf(second), k_Error_CommandAbortedByUser);
    EXPECT_EQ(Returned(second, 2), k_Error_CommandAbortedByUser);
    EXPECT_EQ(DeviceSegments().size(), 1u);
    EXPECT_FALSE(gateway.IsLocked());
    // Cleared first, so that the refusal below comes from the closed transfer and not from the
    // abort flag.
    gateway.SetAbort(0);
    // A segment without a transfer open is refused without status.
    CCommand_PS_CANopen third(0x02);
    EXPECT_FALSE(DownloadSegment(data, 14, 0, &third));
    EXPECT_EQ(third.GetStatus(), COMMAND_IDLE);
}

TEST_F(GatewayPStoDCSTest, ExpeditedTransfersAndSegmentedUploadReachTheNodeBehind)
{
    ASSERT_TRUE(handle);
    // Expedited download with size indicated and 2 unused bytes writes 2 bytes.
    CCommand_PS_CANopen download(0x01);
    Put<DWORD>(download, 0, k_ClientToServer);
    Put<DWORD>(download, 1, k_ServerToClient);
    Put<BOOL>(download, 2, TRUE);
    Put<BOOL>(download, 3, TRUE);
    Put<BYTE>(download, 4, 2);
    Put<WORD>(download, 5, 0x6040);
    Put<BYTE>(download, 6, 0);
    // Only 4 - 2 = 2 bytes count. 0xAA and 0xBB are filler that would reach the drive if the
    // unused count were ignored.
    const BYTE value[4] = {0x06, 0x00, 0xAA, 0xBB};
    download.SetParameterData(7, value, 4);
    ASSERT_TRUE(Run(download)) << std::hex << CodeOf(download);
    EXPECT_EQ(behind.GetUnsigned(0x6040, 0), 0x0006u);
    EXPECT_FALSE(gateway.IsLocked());

    // A 2-byte object is answered expedited without size, zero-padded to 4 bytes.
    CCommand_PS_CANopen upload(0x03);
    Put<DWORD>(upload, 0, k_ClientToServer);
    Put<DWORD>(upload, 1, k_ServerToClient);
    Put<WORD>(upload, 2, 0x6040);
    Put<BYTE>(upload, 3, 0);
    ASSERT_TRUE(Run(upload)) << std::hex << CodeOf(upload);
    // Return parameter 1 is the expedited flag and 2 the size-indicated flag. With the latter 0,
    // the answer does not tell how many of the 4 bytes belong to the object.
    EXPECT_EQ(Returned(upload, 1), 1u);
    EXPECT_EQ(Returned(upload, 2), 0u);
    EXPECT_EQ(ReturnedBytes(upload, 6), (Bytes{0x06, 0x00, 0x00, 0x00}));

    // A string is read in device segments and handed out 7 bytes at a time.
    CCommand_PS_CANopen initiate(0x03);
    Put<DWORD>(initiate, 0, k_ClientToServer);
    Put<DWORD>(initiate, 1, k_ServerToClient);
    Put<WORD>(initiate, 2, 0x1008);
    Put<BYTE>(initiate, 3, 0);
    ASSERT_TRUE(Run(initiate)) << std::hex << CodeOf(initiate);
    EXPECT_EQ(Returned(initiate, 1), 0u);
    std::string text;
    // Ten rounds are the limit in case the last flag never comes; the 22 characters need at least
    // four segments of 7.
    for (int toggle = 0, round = 0; round < 10; ++round, toggle ^= 1)
    {
        CCommand_PS_CANopen segment(0x04);
        Put<DWORD>(segment, 0, k_ClientToServer);
        Put<DWORD>(segment, 1, k_ServerToClient);
        Put<BOOL>(segment, 2, toggle);
        ASSERT_TRUE(Run(segment)) << std::hex << CodeOf(segment);
        // "segData" always holds 7 bytes; "nonValidNbOfBytes" tells how many are not data.
        Bytes piece = ReturnedBytes(segment, 4);
        ASSERT_EQ(piece.size(), 7u);
        piece.resize(7 - std::min<DWORD>(Returned(segment, 2), 7));
        text.append(piece.begin(), piece.end());
        if (Returned(segment, 3))
            break;
    }
    EXPECT_EQ(text, "drive behind the ZUNA2");
    EXPECT_FALSE(gateway.IsLocked());

    // A missing object: the device's code is the abort code.
    CCommand_PS_CANopen missing(0x01);
    Put<DWORD>(missing, 0, k_ClientToServer);
    Put<BOOL>(missing, 2, TRUE);
    Put<WORD>(missing, 5, 0x5555);
    missing.SetParameterData(7, value, 4);
    EXPECT_FALSE(Run(missing));
    EXPECT_EQ(Returned(missing, 3), zsim::SdoAbort::kNoObject);
}

TEST_F(GatewayPStoDCSTest, NetworkIndicationIsTrueAndReadCanFrameIsNotHandled)
{
    CCommand_PS_CANopen indication(0x06);
    EXPECT_TRUE(Run(indication));
    // TRUE with the status still idle: the indication is accepted without its status being
    // touched, while command 0x22 below is refused.
    EXPECT_EQ(indication.GetStatus(), COMMAND_IDLE);
    CCommand_PS_CANopen readFrame(0x22);
    EXPECT_FALSE(Run(readFrame));
}

// NMT, CAN and LSS frames become the drive's own commands with the fields in its order; only
// the bytes the caller gave go out, and the data returned is bounded by the length asked for.
TEST_F(GatewayPStoDCSTest, BusServicesBecomeTheDrivesCommands)
{
    ASSERT_TRUE(handle);
    const Bytes lss = Pattern(10);
    const Bytes frame = {1, 2, 3, 4, 5};
    struct SCase
    {
        const char* name;
        DWORD commandId;
        std::function<void(CCommand_PS_CANopen&)> fill;
        BYTE opCode;
        Bytes request;
        Bytes returned; // return parameter 0 where the command has one
    };
    const SCase cases[] = {
        {"NMT", 0x10,
         [](CCommand_PS_CANopen& c) {
             // The client gives the NMT command first and the node second. The drive wants the
             // node first, each widened to 16 bits: 05 00 80 00.
             Put<BYTE>(c, 0, 0x80);
             Put<BYTE>(c, 1, k_NodeBehind);
         },
         0x0E, {k_NodeBehind, 0, 0x80, 0}, {}},
        {"send CAN frame", 0x20,
         [&frame](CCommand_PS_CANopen& c) {
             // 0x10181 does not fit 16 bits and goes out as 0x0181. Length 3 takes three of the
             // five frame bytes, and the rest of the 8-byte field is zero.
             Put<DWORD>(c, 0, 0x10181);
             Put<BYTE>(c, 1, 3);
             c.SetParameterData(2, frame.data(), static_cast<DWORD>(frame.size()));
         },
         0x20, {0x81, 0x01, 3, 0, 1, 2, 3, 0, 0, 0, 0, 0}, {}},
        {"request CAN frame", 0x21,
         [](CCommand_PS_CANopen& c) {
             Put<DWORD>(c, 0, 0x281);
             // 12 is cut to 8, the most a classic CAN frame holds, and 8 bytes come back.
             Put<BYTE>(c, 1, 12);
         },
         0x21, {0x81, 0x02, 8, 0}, Bytes(8, 0)},
        {"send LSS frame", 0x30,
         [&lss](CCommand_PS_CANopen& c) {
             c.SetParameterData(0, lss.data(), static_cast<DWORD>(lss.size()));
         },
         0x30, Bytes(lss.begin(), lss.begin() + 8), {}},
        {"read LSS frame", 0x31, [](CCommand_PS_CANopen& c) { Put<WORD>(c, 0, 50); }, 0x31,
         {50, 0}, Bytes(8, 0)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCommand_PS_CANopen command(c.commandId);
        c.fill(command);
        // Requests pile up over the cases, so the count before the run is needed to show that
        // exactly one was added.
        const size_t before = line->Requests().size();
        EXPECT_TRUE(Run(command)) << std::hex << CodeOf(command);
        EXPECT_EQ(CodeOf(command), 0u);
        const auto requests = line->Requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().first, c.opCode);
        EXPECT_EQ(requests.back().second, c.request);
        if (c.commandId == 0x21 || c.commandId == 0x31)
        {
            EXPECT_EQ(ReturnedBytes(command, 0), c.returned);
        }
        EXPECT_FALSE(gateway.IsLocked());
    }
}

TEST_F(GatewayPStoDCSTest, RoutedTimeoutIsWrittenToTheDriveByHowItIsReached)
{
    ASSERT_TRUE(handle);
    EXPECT_TRUE(gateway.SetGatewayTimeout(&manager, handle, 500));
    // The stack was opened over RS232, so 500 goes to 0x2005 and the USB object 0x2006 keeps its
    // 0.
    EXPECT_EQ(own.GetUnsigned(0x2005, 0), 500u);
    EXPECT_EQ(own.GetUnsigned(0x2006, 0), 0u);
    // A class of its own for every device name; the base accepts and does nothing.
    CGatewayPStoDCS base;
    EXPECT_TRUE(base.SetGatewayTimeout(&manager, handle, 1));
    EXPECT_EQ(base.Clone(), nullptr);
}
} // namespace

}  // namespace
}  // namespace GatewayPStoDCSTestLocal
