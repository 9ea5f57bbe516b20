// The device translations to "CANopen" end to end: a device opened over "CANopen" on the
// simulated IXXAT adapter, through the protocol stack and interface managers and the simulated
// VCI V3 driver, against simulated CANopen nodes on the bus.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SimDriverPath.h"
#include "sim/core/CanBus.h"

namespace CanOpenTranslationTestLocal
{
namespace
{

using zunasim::CanFrame;
using zunasim::CanOpenNetwork;
using Bytes = std::vector<BYTE>;

namespace
{
LONG NextKey()
{
    static std::atomic<LONG> key{0x6C00};
    return ++key;
}

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

template <class T>
T Returned(CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

Bytes ReturnedOctets(CCommandRoot& command, int index)
{
    Bytes data(command.GetReturnParameterLength(index));
    if(!data.empty())
        command.GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

DWORD ErrorOf(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

Bytes Data(const CanFrame& frame) { return Bytes(frame.data, frame.data + frame.dlc); }

constexpr char k_Interface[] = "IXXAT_USB-to-CAN compact 0";

class CanOpenTranslation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedDrivers();
        auto& net = CanOpenNetwork::Instance();
        net.AddAdapter("USB-to-CAN compact", 1);
        m_pDrive = net.AddNode(0, 0, zunasim::NodeFamily::Zuna2, 1);
        m_pController = net.AddNode(0, 0, zunasim::NodeFamily::Orim2, 2);
    }
    void TearDown() override { m_manager.CloseAllDevicesAndProtocolStacks(nullptr); }

    HANDLE Open(const std::string& device)
    {
        CErrorInfo error;
        EXPECT_TRUE(m_manager.InitDevice(device, "CANopen", "IXXAT", &error))
            << std::hex << error.GetErrorCode();
        const HANDLE handle = m_manager.OpenDevice(device, "CANopen", k_Interface, "CAN0", &error);
        EXPECT_NE(handle, nullptr) << std::hex << error.GetErrorCode();
        return handle;
    }
    BOOL Run(CCommandRoot& command, HANDLE handle)
    {
        command.SetTimeout(300);
        return m_manager.ExecuteCommand(&command, handle, nullptr);
    }
    // The family's device opened and the segmented read of the object initiated; null, with the
    // failure noted, when either fails.
    template <class Family> HANDLE OpenWithReadInitiated(const Family& family, WORD index)
    {
        const HANDLE handle = Open(family.device);
        if(!handle)
            return nullptr;
        std::unique_ptr<CCommandRoot> pInitiate = family.initiate(index);
        if(!Run(*pInitiate, handle))
        {
            ADD_FAILURE() << "initiate: " << std::hex << ErrorOf(*pInitiate);
            return nullptr;
        }
        return handle;
    }
    // The command run on another thread, which a lock left with this one would hold up.
    BOOL RunOnAnotherThread(CCommandRoot& command, HANDLE handle)
    {
        auto other = std::async(std::launch::async, [&] { return Run(command, handle); });
        EXPECT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        return other.get();
    }
    std::vector<CanFrame> Sent() const { return CanOpenNetwork::Instance().GetSentFrames(0, 0); }
    std::vector<CanFrame> SentTo(uint32_t cobId) const
    {
        std::vector<CanFrame> frames;
        for(const CanFrame& frame : Sent())
            if(frame.id == cobId)
                frames.push_back(frame);
        return frames;
    }
    zunasim::TableDictionary& DriveObjects()
    {
        return *CanOpenNetwork::Instance().GetDictionary(0, 0, 1);
    }

    // ZUNA2 object commands: 0 "index", 1 "subIndex", 2 "nodeId".
    static CCommand_DCS_Zuna2 Zuna2(DWORD id, WORD index = 0, BYTE subIndex = 0, BYTE node = 1)
    {
        CCommand_DCS_Zuna2 command(id);
        Set<WORD>(command, 0, index);
        Set<BYTE>(command, 1, subIndex);
        Set<BYTE>(command, 2, node);
        return command;
    }

    CDeviceCommandSetManager m_manager{NextKey()};
    zunasim::CanOpenNode* m_pDrive = nullptr;
    zunasim::CanOpenNode* m_pController = nullptr;
};
} // namespace

TEST_F(CanOpenTranslation, Zuna2ReadsAndWritesObjectsEndToEnd)
{
    const HANDLE handle = Open("ZUNA2");
    ASSERT_NE(handle, nullptr);

    CCommand_DCS_Zuna2 write = Zuna2(0x20011, 0x607A, 0);
    const Bytes target = {0x10, 0x27, 0x00, 0x00};
    write.SetParameterData(3, target.data(), 4);
    Set<DWORD>(write, 4, 4);
    ASSERT_TRUE(Run(write, handle)) << std::hex << ErrorOf(write);
    EXPECT_EQ(Returned<DWORD>(write, 0), 0u);
    EXPECT_EQ(DriveObjects().Peek(0x607A, 0), target);
    ASSERT_FALSE(SentTo(0x601).empty());
    // Expedited without size: 0x22.
    EXPECT_EQ(Data(SentTo(0x601).back()), (Bytes{0x22, 0x7A, 0x60, 0x00, 0x10, 0x27, 0x00, 0x00}));

    CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x607A, 0);
    ASSERT_TRUE(Run(read, handle));
    EXPECT_EQ(ReturnedOctets(read, 1), target);

    // A 2-byte object answered with its size: two data bytes.
    CCommand_DCS_Zuna2 status = Zuna2(0x20010, 0x6041, 0);
    ASSERT_TRUE(Run(status, handle));
    EXPECT_EQ(ReturnedOctets(status, 1), (Bytes{0x37, 0x02}));

    // "objectLength" 6 still sends 4 bytes.
    CCommand_DCS_Zuna2 longWrite = Zuna2(0x20011, 0x6081, 0);
    const Bytes six = {1, 2, 3, 4, 5, 6};
    longWrite.SetParameterData(3, six.data(), 6);
    Set<DWORD>(longWrite, 4, 6);
    ASSERT_TRUE(Run(longWrite, handle));
    EXPECT_EQ(Data(SentTo(0x601).back()), (Bytes{0x22, 0x81, 0x60, 0x00, 1, 2, 3, 4}));
}

TEST_F(CanOpenTranslation, AbortAnswersBecomeTheDeviceError)
{
    const HANDLE handle = Open("ZUNA2");
    CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x1234, 0);
    EXPECT_FALSE(Run(read, handle));
    EXPECT_EQ(ErrorOf(read), 0x06020000u);
    EXPECT_EQ(Returned<DWORD>(read, 0), 0x06020000u);

    CCommand_DCS_Zuna2 write = Zuna2(0x20011, 0x6041, 0);
    const Bytes two = {1, 0};
    write.SetParameterData(3, two.data(), 2);
    Set<DWORD>(write, 4, 2);
    EXPECT_FALSE(Run(write, handle));
    EXPECT_EQ(ErrorOf(write), 0x06010002u);

    // A large object cannot be read expedited: the node is told, the read fails as one into
    // too small a buffer.
    CCommand_DCS_Zuna2 large = Zuna2(0x20010, 0x1008, 0);
    EXPECT_FALSE(Run(large, handle));
    EXPECT_EQ(ErrorOf(large), k_Error_BufferTooSmall);
    EXPECT_EQ(Returned<DWORD>(large, 0), 0x08000000u);
    EXPECT_EQ(Data(SentTo(0x601).back()), (Bytes{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x08}));
    EXPECT_FALSE(m_pDrive->IsTransferOpen());

    // Nothing answers: the driver's time-out comes up as the device error.
    m_pDrive->SetSdoSilent(true);
    CCommand_DCS_Zuna2 silent = Zuna2(0x20010, 0x6041, 0);
    EXPECT_FALSE(Run(silent, handle));
    EXPECT_EQ(ErrorOf(silent), k_Error_ReceivingCanFrame);
}

TEST_F(CanOpenTranslation, Zuna2SegmentedTransfersBothWays)
{
    const HANDLE handle = Open("ZUNA2");
    // A segment without an open transfer does nothing.
    CCommand_DCS_Zuna2 stray(0x20014);
    EXPECT_FALSE(Run(stray, handle));
    EXPECT_EQ(stray.GetStatus(), COMMAND_IDLE);

    CCommand_DCS_Zuna2 initiate = Zuna2(0x20012, 0x1008, 0);
    ASSERT_TRUE(Run(initiate, handle)) << std::hex << ErrorOf(initiate);
    std::string text;
    BYTE toggle = 0;
    for(int i = 0; i < 10; ++i)
    {
        CCommand_DCS_Zuna2 segment(0x20014);
        Set<WORD>(segment, 0, 1);
        Set<BYTE>(segment, 1, toggle);
        ASSERT_TRUE(Run(segment, handle)) << std::hex << ErrorOf(segment);
        const BYTE control = Returned<BYTE>(segment, 1);
        EXPECT_EQ(control & 0x40, toggle);
        const Bytes data = ReturnedOctets(segment, 2);
        EXPECT_EQ(data.size(), static_cast<size_t>(control & 0x3F));
        text.append(data.begin(), data.end());
        if(!(control & 0x80))
            break;
        toggle ^= 0x40;
    }
    EXPECT_EQ(text, "ZUNA2 simulated CANopen node");

    // 10 bytes of 0x2100 in two segments; a count of 10 is cut to 7 with more to follow.
    CCommand_DCS_Zuna2 write = Zuna2(0x20013, 0x2100, 0);
    Set<DWORD>(write, 3, 10);
    ASSERT_TRUE(Run(write, handle));
    CCommand_DCS_Zuna2 first(0x20015);
    Set<WORD>(first, 0, 1);
    Set<BYTE>(first, 1, 10);  // count 10, toggle 0, bit 7 clear
    const Bytes ten = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    first.SetParameterData(2, ten.data(), 10);
    ASSERT_TRUE(Run(first, handle));
    EXPECT_EQ(Returned<BYTE>(first, 1), 7);
    EXPECT_EQ(Data(SentTo(0x601).back()), (Bytes{0x00, '0', '1', '2', '3', '4', '5', '6'}));
    CCommand_DCS_Zuna2 second(0x20015);
    Set<WORD>(second, 0, 1);
    Set<BYTE>(second, 1, 0x40 | 3);
    const Bytes rest = {'7', '8', '9'};
    second.SetParameterData(2, rest.data(), 3);
    ASSERT_TRUE(Run(second, handle)) << std::hex << ErrorOf(second);
    EXPECT_EQ(Returned<BYTE>(second, 1), 0x40 | 3);
    EXPECT_EQ(Data(SentTo(0x601).back()), (Bytes{0x19, '7', '8', '9', 0, 0, 0, 0}));
    EXPECT_EQ(DriveObjects().Peek(0x2100, 0), (Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

// An open transfer keeps the stack's handle for its thread until it ends: a read of another
// thread through a second device on the same stack waits for the end, and the transfer's
// segments go on undisturbed. A read or write of one exchange leaves no lock behind.
TEST_F(CanOpenTranslation, AnOpenTransferKeepsTheStackFromAnotherDevicesThread)
{
    const HANDLE handle = Open("ZUNA2");
    const HANDLE other = Open("ZUNA2");
    ASSERT_NE(handle, other);
    auto readOnOther = [&] {
        return std::async(std::launch::async, [&] {
            CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x1000, 0);
            return Run(read, other);
        });
    };
    CCommand_DCS_Zuna2 expedited = Zuna2(0x20010, 0x1000, 0);
    ASSERT_TRUE(Run(expedited, handle)) << std::hex << ErrorOf(expedited);
    auto free = readOnOther();
    ASSERT_EQ(free.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(free.get());

    struct SOpening
    {
        DWORD id;
        WORD index;
    };
    for(const SOpening opening : {SOpening{0x20012, 0x1008}, SOpening{0x20013, 0x2100}})
    {
        CCommand_DCS_Zuna2 initiate = Zuna2(opening.id, opening.index, 0);
        Set<DWORD>(initiate, 3, 10);
        ASSERT_TRUE(Run(initiate, handle)) << std::hex << opening.id << " " << ErrorOf(initiate);
        auto waiting = readOnOther();
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << std::hex << opening.id;
        if(opening.id == 0x20012)
        {
            CCommand_DCS_Zuna2 segment(0x20014);
            Set<WORD>(segment, 0, 1);
            ASSERT_TRUE(Run(segment, handle)) << std::hex << ErrorOf(segment);
            EXPECT_EQ(ReturnedOctets(segment, 2), (Bytes{'Z', 'U', 'N', 'A', '2', ' ', 's'}));
            EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        }
        CCommand_DCS_Zuna2 abort(0x20016);
        Set<WORD>(abort, 0, 1);
        Set<WORD>(abort, 1, opening.index);
        ASSERT_TRUE(Run(abort, handle));
        ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << std::hex << opening.id;
        EXPECT_TRUE(waiting.get());
    }
}

TEST_F(CanOpenTranslation, AWrongToggleEndsTheTransferAndFreesTheLocks)
{
    const HANDLE handle = Open("ZUNA2");
    CCommand_DCS_Zuna2 initiate = Zuna2(0x20012, 0x1008, 0);
    ASSERT_TRUE(Run(initiate, handle));
    CCommand_DCS_Zuna2 segment(0x20014);
    Set<WORD>(segment, 0, 1);
    Set<BYTE>(segment, 1, 0x40);  // the node expects toggle 0
    EXPECT_FALSE(Run(segment, handle));
    // The node answers the wrong toggle with an abort: its code is the error.
    EXPECT_EQ(ErrorOf(segment), 0x05030000u);

    // Another thread reaches the drive: no lock was left behind.
    auto other = std::async(std::launch::async, [&] {
        CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x6041, 0);
        return Run(read, handle);
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(other.get());

    // "AbortSegmentedTransfer" always tells the node "general error".
    CCommand_DCS_Zuna2 open = Zuna2(0x20012, 0x1008, 0);
    ASSERT_TRUE(Run(open, handle));
    CCommand_DCS_Zuna2 abort(0x20016);
    Set<WORD>(abort, 0, 1);
    Set<WORD>(abort, 1, 0x1008);
    Set<DWORD>(abort, 3, 0x06020000);
    ASSERT_TRUE(Run(abort, handle));
    EXPECT_EQ(Data(SentTo(0x601).back()), (Bytes{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x08}));
    EXPECT_FALSE(m_pDrive->IsTransferOpen());
}

TEST_F(CanOpenTranslation, Zuna2NmtAndRawFrames)
{
    const HANDLE handle = Open("ZUNA2");
    CCommand_DCS_Zuna2 nmt(0x2000E);
    Set<WORD>(nmt, 0, 0);
    Set<WORD>(nmt, 1, 1);
    ASSERT_TRUE(Run(nmt, handle));
    EXPECT_EQ(m_pDrive->GetNmtState(), zunasim::CanOpenNode::NmtState::Operational);

    CCommand_DCS_Zuna2 request(0x20021);
    Set<WORD>(request, 0, 0x181);
    Set<WORD>(request, 1, 12);  // above 8: 8
    ASSERT_TRUE(Run(request, handle)) << std::hex << ErrorOf(request);
    EXPECT_EQ(Sent().back().dlc, 8);
    EXPECT_EQ(ReturnedOctets(request, 1), (Bytes{0x37, 0x02}));

    CCommand_DCS_Zuna2 send(0x20020);
    Set<WORD>(send, 0, 0x201);
    Set<WORD>(send, 1, 2);
    const Bytes two = {0xAA, 0xBB};
    send.SetParameterData(2, two.data(), 2);
    ASSERT_TRUE(Run(send, handle));
    EXPECT_EQ(Data(Sent().back()), two);
}

TEST_F(CanOpenTranslation, Orim2AddressesItsOwnNodeAndKeepsLargeReadsOpen)
{
    const HANDLE handle = Open("ZUNA2 P");
    ASSERT_NE(handle, nullptr);
    const BYTE own = 2;
    ASSERT_TRUE(m_manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &own, 1, nullptr));

    // 0 "networkId", 1 "nodeId", 2 "index", 3 "subIndex".
    CCommand_DCS_Orim2 read(0x30010);
    Set<WORD>(read, 0, 0);
    Set<BYTE>(read, 1, 9);  // not used on the own network
    Set<WORD>(read, 2, 0x1008);
    Set<BYTE>(read, 3, 0);
    EXPECT_FALSE(Run(read, handle));
    EXPECT_EQ(Returned<DWORD>(read, 0), k_Error_Device_SegmentedTransferRequired);
    const Bytes size = ReturnedOctets(read, 1);
    ASSERT_EQ(size.size(), 4u);
    EXPECT_EQ(size[0], std::string("ZUNA2 P simulated CANopen node").size());
    ASSERT_FALSE(SentTo(0x602).empty());

    // The upload stays open for "SegmentRead" on this thread.
    CCommand_DCS_Orim2 segment(0x30014);
    Set<BYTE>(segment, 0, 0);
    ASSERT_TRUE(Run(segment, handle)) << std::hex << ErrorOf(segment);
    EXPECT_EQ(Returned<BYTE>(segment, 1), 7);
    EXPECT_EQ(ReturnedOctets(segment, 3), (Bytes{'Z', 'U', 'N', 'A', '2', ' ', 'P'}));
    CCommand_DCS_Orim2 abort(0x30016);
    ASSERT_TRUE(Run(abort, handle));

    // Raw frames reach only the controller's own network.
    CCommand_DCS_Orim2 send(0x30020);
    Set<WORD>(send, 0, 2);
    Set<WORD>(send, 1, 0x201);
    Set<WORD>(send, 2, 1);
    const Bytes one = {1};
    send.SetParameterData(3, one.data(), 1);
    const size_t before = Sent().size();
    EXPECT_FALSE(Run(send, handle));
    EXPECT_EQ(ErrorOf(send), k_Error_FunctionNotSupported);
    EXPECT_EQ(Sent().size(), before);
}

TEST_F(CanOpenTranslation, Orim2RemoteNmtGoesThroughANetworkIndication)
{
    const HANDLE handle = Open("ZUNA2 P");
    ASSERT_NE(handle, nullptr);
    const BYTE own = 2;
    ASSERT_TRUE(m_manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &own, 1, nullptr));

    // 0 "networkId", 1 "nodeIdentifier", 2 "commandSpecifier".
    CCommand_DCS_Orim2 unsupported(0x3000E);
    Set<WORD>(unsupported, 0, 2);
    Set<BYTE>(unsupported, 1, 0);
    Set<BYTE>(unsupported, 2, 3);
    EXPECT_FALSE(Run(unsupported, handle));
    EXPECT_EQ(ErrorOf(unsupported), k_Error_FunctionNotSupported);
    EXPECT_TRUE(Sent().empty());

    // The simulated controller routes nothing: it refuses the indication, and no write of the
    // NMT request object goes out to it.
    const BYTE remote = 0x7F;
    ASSERT_TRUE(m_manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "RemoteNodeId", &remote,
                                       1, nullptr));
    CCommand_DCS_Orim2 reset(0x3000E);
    Set<WORD>(reset, 0, 2);
    Set<BYTE>(reset, 1, 0);
    Set<BYTE>(reset, 2, 129);
    EXPECT_FALSE(Run(reset, handle));
    ASSERT_EQ(SentTo(0x602).size(), 1u);
    EXPECT_EQ(Data(SentTo(0x602)[0]), (Bytes{0xE0, 0x02, 0x00, 0x7F, 0, 0, 0, 0}));
    EXPECT_EQ(Returned<DWORD>(reset, 0), zunasim::k_SdoAbort_CommandSpecifier);
    EXPECT_EQ(ErrorOf(reset), zunasim::k_SdoAbort_CommandSpecifier);
}

// With the remote network routed, the controller accepts the indication and the NMT request
// becomes a write to the remote NMT master's 0x1F82: the value by command specifier, the
// subindex by node (0x80 for all). The resets answer late, so their two requests run with
// 600 ms; the lower time-out is set back after.
TEST_F(CanOpenTranslation, Orim2RemoteNmtWritesTheRequestObjectOfTheRemoteMaster)
{
    const HANDLE handle = Open("ZUNA2 P");
    ASSERT_NE(handle, nullptr);
    const BYTE own = 2;
    ASSERT_TRUE(m_manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &own, 1, nullptr));
    zunasim::TableDictionary master;
    zunasim::FillDictionary(zunasim::NodeFamily::Orim2, &master);
    m_pController->RouteNetworkNode(2, 0x7F, &master);
    const BYTE remote = 0x7F;
    ASSERT_TRUE(m_manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "RemoteNodeId", &remote,
                                       1, nullptr));
    // Long enough for the answers that must come, however busy the machine.
    ASSERT_TRUE(m_manager.SetProtocolStackSettings(handle, 1000000, 2000, FALSE, nullptr));

    struct SCase
    {
        BYTE commandSpecifier;
        BYTE nodeIdentifier;
        BYTE subIndex;
        BYTE value;
    };
    const SCase cases[] = {
        {1, 0, 0x80, 5}, {2, 5, 5, 4}, {128, 127, 127, 127}, {129, 0, 0x80, 6}, {130, 9, 9, 7},
    };
    for(const SCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.commandSpecifier));
        CCommand_DCS_Orim2 nmt(0x3000E);
        Set<WORD>(nmt, 0, 2);
        Set<BYTE>(nmt, 1, c.nodeIdentifier);
        Set<BYTE>(nmt, 2, c.commandSpecifier);
        ASSERT_TRUE(Run(nmt, handle)) << std::hex << ErrorOf(nmt);
        EXPECT_EQ(Returned<DWORD>(nmt, 0), 0u);
        EXPECT_EQ(Data(SentTo(0x602).back()),
                  (Bytes{0x22, 0x82, 0x1F, c.subIndex, c.value, 0, 0, 0}));
        EXPECT_EQ(master.Peek(0x1F82, c.subIndex), (Bytes{c.value}));
    }
    // The indication named the remote master; the controller's own 0x1F82 saw nothing.
    EXPECT_EQ(Data(SentTo(0x602).front()), (Bytes{0xE0, 0x02, 0x00, 0x7F, 0, 0, 0, 0}));
    EXPECT_EQ(CanOpenNetwork::Instance().GetDictionary(0, 0, 2)->Peek(0x1F82, 0x80), (Bytes{0}));

    // An answer 320 ms late: in time for a reset, whose requests get 600 ms, and far too late for
    // a start's 20 ms, that a busy machine's late look at the frames does not take it.
    ASSERT_TRUE(m_manager.SetProtocolStackSettings(handle, 1000000, 20, FALSE, nullptr));
    auto lateAnswer = [] {
        zsim::FrameFault fault;
        fault.kind = zsim::FrameFault::Kind::Delay;
        fault.id = 0x582;
        fault.skip = 1;  // the indication's answer
        fault.delayUs = 320000;
        CanOpenNetwork::Instance().GetBus(0, 0)->AddFault(fault);
    };
    for(const BYTE commandSpecifier : {129, 1})
    {
        SCOPED_TRACE(static_cast<int>(commandSpecifier));
        lateAnswer();
        CCommand_DCS_Orim2 nmt(0x3000E);
        Set<WORD>(nmt, 0, 2);
        Set<BYTE>(nmt, 1, 0);
        Set<BYTE>(nmt, 2, commandSpecifier);
        nmt.SetTimeout(2000);
        EXPECT_EQ(m_manager.ExecuteCommand(&nmt, handle, nullptr), commandSpecifier == 129)
            << std::hex << ErrorOf(nmt);
        DWORD baudrate = 0;
        DWORD timeout = 0;
        ASSERT_TRUE(m_manager.GetProtocolStackSettings(handle, &baudrate, &timeout, nullptr));
        EXPECT_EQ(baudrate, 1000000u);
        EXPECT_EQ(timeout, 20u);
        CanOpenNetwork::Instance().GetBus(0, 0)->ClearFaults();
    }
}


namespace
{
// The segmented read of each family that keeps its own toggle or is given it: initiate, then
// "SegmentRead" until the last segment. The drives carry the toggle in bit 6 of the control
// byte and mark more segments with bit 7; the ORIM keeps the toggle itself and marks the last
// segment with bit 7.
struct SSegmentedFamily
{
    const char* device;
    std::unique_ptr<CCommandRoot> (*initiate)(WORD index);
    std::unique_ptr<CCommandRoot> (*segment)(BYTE toggle);
    int dataIndex;
    bool lastWhenBit7;
    DWORD ownAbortCode;  // what the family's abort of a wrong toggle tells the node
};

template <class Command, DWORD Id>
std::unique_ptr<CCommandRoot> DriveInitiate(WORD index)
{
    auto pCommand = std::make_unique<Command>(Id);
    Set<WORD>(*pCommand, 0, index);
    Set<BYTE>(*pCommand, 1, 0);
    Set<BYTE>(*pCommand, 2, 1);
    return pCommand;
}

template <class Command, DWORD Id>
std::unique_ptr<CCommandRoot> DriveSegment(BYTE toggle)
{
    auto pCommand = std::make_unique<Command>(Id);
    Set<WORD>(*pCommand, 0, 1);
    Set<BYTE>(*pCommand, 1, static_cast<BYTE>(toggle << 6));
    return pCommand;
}

// ORIM object commands: 0 "portNumber", 1 "index", 2 "subIndex", 3 "nodeId".
template <DWORD Id>
std::unique_ptr<CCommandRoot> OrimObject(WORD index)
{
    auto pCommand = std::make_unique<CCommand_DCS_Orim>(Id);
    Set<BYTE>(*pCommand, 0, 0);
    Set<WORD>(*pCommand, 1, index);
    Set<BYTE>(*pCommand, 2, 0);
    Set<BYTE>(*pCommand, 3, 1);
    return pCommand;
}

std::unique_ptr<CCommandRoot> OrimSegment(BYTE)
{
    auto pCommand = std::make_unique<CCommand_DCS_Orim>(0x10014);
    Set<BYTE>(*pCommand, 0, 0);
    return pCommand;
}

const SSegmentedFamily k_SegmentedFamilies[] = {
    {"ZUNA2", &DriveInitiate<CCommand_DCS_Zuna2, 0x20012>, &DriveSegment<CCommand_DCS_Zuna2, 0x20014>,
     2, false, 0x05030000},
    {"ZUNA", &DriveInitiate<CCommand_DCS_Zuna, 0x12>, &DriveSegment<CCommand_DCS_Zuna, 0x14>, 2,
     false, 0x05030000},
    {"ZUNA P", &OrimObject<0x10012>, &OrimSegment, 2, true, 0x05030000},
};
} // namespace

TEST_F(CanOpenTranslation, EveryFamilyReadsSegmentedAndEndsAWrongToggleAtTheTransfersObject)
{
    for(const SSegmentedFamily& family : k_SegmentedFamilies)
    {
        SCOPED_TRACE(family.device);
        const HANDLE handle = OpenWithReadInitiated(family, 0x1008);
        ASSERT_NE(handle, nullptr);
        std::string text;
        BYTE toggle = 0;
        for(int i = 0; i < 10; ++i, toggle ^= 1)
        {
            std::unique_ptr<CCommandRoot> pSegment = family.segment(toggle);
            ASSERT_TRUE(Run(*pSegment, handle)) << i << std::hex << " " << ErrorOf(*pSegment);
            const Bytes data = ReturnedOctets(*pSegment, family.dataIndex);
            text.append(data.begin(), data.end());
            const bool bit7 = (Returned<BYTE>(*pSegment, 1) & 0x80) != 0;
            if(bit7 == family.lastWhenBit7)
                break;
        }
        EXPECT_EQ(text, "ZUNA2 simulated CANopen node");
        // The last segment freed the locks: another thread reaches the node at once.
        auto other = std::async(std::launch::async, [&] {
            std::unique_ptr<CCommandRoot> pNext = family.initiate(0x1000);
            return Run(*pNext, handle);
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_TRUE(other.get()) << "0x1000 is answered expedited: the initiate takes it";

        // A node that answers with the wrong toggle is told so about the transfer's object, and
        // the segment fails with the toggle's abort code, as over the serial stacks.
        std::unique_ptr<CCommandRoot> pOpen = family.initiate(0x1008);
        ASSERT_TRUE(Run(*pOpen, handle));
        m_pDrive->SetWrongToggle(true);
        std::unique_ptr<CCommandRoot> pWrong = family.segment(0);
        EXPECT_FALSE(Run(*pWrong, handle));
        m_pDrive->SetWrongToggle(false);
        EXPECT_EQ(ErrorOf(*pWrong), k_Error_SdoToggle);
        const DWORD code = family.ownAbortCode;
        EXPECT_EQ(Data(SentTo(0x601).back()),
                  (Bytes{0x80, 0x08, 0x10, 0x00, BYTE(code), BYTE(code >> 8), BYTE(code >> 16),
                         BYTE(code >> 24)}));
        EXPECT_FALSE(m_pDrive->IsTransferOpen());
        auto after = std::async(std::launch::async, [&] {
            std::unique_ptr<CCommandRoot> pNext = family.initiate(0x1008);
            return Run(*pNext, handle);
        });
        ASSERT_EQ(after.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_TRUE(after.get());
        m_manager.CloseAllDevicesAndProtocolStacks(nullptr);
    }
}

// A segmented upload whose last segment comes before the size its initiate answer indicated
// fails: the node is told with the abort code of a length that does not match, which the
// segment's command fails with and returns, and the locks are free.
TEST_F(CanOpenTranslation, ASegmentedUploadEndingShortOfItsSizeFailsWithTheLengthAbort)
{
    const Bytes lengthAbort = {0x80, 0x08, 0x10, 0x00, 0x10, 0x00, 0x07, 0x06};
    m_pDrive->SetUploadEndsAfter(14);
    for(const SSegmentedFamily& family : k_SegmentedFamilies)
    {
        SCOPED_TRACE(family.device);
        const HANDLE handle = OpenWithReadInitiated(family, 0x1008);
        ASSERT_NE(handle, nullptr);
        std::unique_ptr<CCommandRoot> pFirst = family.segment(0);
        ASSERT_TRUE(Run(*pFirst, handle)) << std::hex << ErrorOf(*pFirst);
        std::unique_ptr<CCommandRoot> pLast = family.segment(1);
        EXPECT_FALSE(Run(*pLast, handle));
        EXPECT_EQ(ErrorOf(*pLast), 0x06070010u);
        EXPECT_EQ(Returned<DWORD>(*pLast, 0), 0x06070010u);
        EXPECT_EQ(Data(SentTo(0x601).back()), lengthAbort);
        EXPECT_TRUE(RunOnAnotherThread(*family.initiate(0x1000), handle));
        m_manager.CloseAllDevicesAndProtocolStacks(nullptr);
    }

    // The controller's read that keeps the upload open counts its segments the same way.
    const HANDLE handle = Open("ZUNA2 P");
    ASSERT_NE(handle, nullptr);
    const BYTE own = 2;
    ASSERT_TRUE(m_manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &own, 1, nullptr));
    m_pController->SetUploadEndsAfter(14);
    CCommand_DCS_Orim2 read(0x30010);
    Set<WORD>(read, 0, 0);
    Set<WORD>(read, 2, 0x1008);
    Set<BYTE>(read, 3, 0);
    EXPECT_FALSE(Run(read, handle));
    ASSERT_EQ(Returned<DWORD>(read, 0), k_Error_Device_SegmentedTransferRequired);
    for(const BYTE toggle : {0, 1})
    {
        CCommand_DCS_Orim2 segment(0x30014);
        Set<BYTE>(segment, 0, toggle);
        EXPECT_EQ(Run(segment, handle), toggle == 0) << std::hex << ErrorOf(segment);
        if(toggle == 1)
        {
            EXPECT_EQ(Returned<DWORD>(segment, 0), 0x06070010u);
        }
    }
    EXPECT_EQ(Data(SentTo(0x602).back()), lengthAbort);
}

namespace
{
// An object the node answers otherwise than the command asks for, in each family that names
// the node in its object commands.
struct SAnsweredOtherwise
{
    const char* device;
    std::unique_ptr<CCommandRoot> (*read)(WORD index);     // "ReadObject"
    std::unique_ptr<CCommandRoot> (*initiate)(WORD index); // "InitiateSegmentedRead"
    DWORD readAbortCode; // told the node of a segmented answer to a read, and returned
    int initiateData;    // the initiate's return parameter "data"
};

const SAnsweredOtherwise k_AnsweredOtherwise[] = {
    {"ZUNA2", &DriveInitiate<CCommand_DCS_Zuna2, 0x20010>,
     &DriveInitiate<CCommand_DCS_Zuna2, 0x20012>, 0x08000000, 1},
    {"ZUNA", &DriveInitiate<CCommand_DCS_Zuna, 0x10>, &DriveInitiate<CCommand_DCS_Zuna, 0x12>,
     0x08000000, 1},
    {"ZUNA P", &OrimObject<0x10010>, &OrimObject<0x10012>, 0x08000000, 2},
};

// The frames of the bus with the identifier, both ways, as their bytes.
std::vector<Bytes> TracedFrames(uint32_t cobId)
{
    std::vector<Bytes> frames;
    for(const zsim::TraceEntry& entry : CanOpenNetwork::Instance().GetBus(0, 0)->Trace())
        if(entry.frame.id == cobId)
            frames.emplace_back(entry.frame.data.begin(), entry.frame.data.begin() + entry.frame.dlc);
    return frames;
}
} // namespace

TEST_F(CanOpenTranslation, EachFamilyEndsAnObjectAnsweredOtherwiseByItsOwnRule)
{
    for(const SAnsweredOtherwise& family : k_AnsweredOtherwise)
    {
        SCOPED_TRACE(family.device);
        const HANDLE handle = Open(family.device);
        ASSERT_NE(handle, nullptr);

        // 0x1008 is answered segmented: a read cannot take it (its four bytes are too few), and
        // the node's transfer ends.
        std::unique_ptr<CCommandRoot> pRead = family.read(0x1008);
        EXPECT_FALSE(Run(*pRead, handle));
        EXPECT_EQ(ErrorOf(*pRead), k_Error_BufferTooSmall);
        EXPECT_EQ(Returned<DWORD>(*pRead, 0), family.readAbortCode);
        const DWORD code = family.readAbortCode;
        EXPECT_EQ(Data(SentTo(0x601).back()),
                  (Bytes{0x80, 0x08, 0x10, 0x00, BYTE(code), BYTE(code >> 8), BYTE(code >> 16),
                         BYTE(code >> 24)}));
        EXPECT_FALSE(m_pDrive->IsTransferOpen());

        m_manager.CloseAllDevicesAndProtocolStacks(nullptr);
    }
}

// CiA 301 lets a node answer expedited what fits into one answer, also where the client began
// a segmented upload: the initiate of a segmented read then gives the object's bytes, as many
// as the answer indicates, and ends the transfer (no abort, no lock left).
TEST_F(CanOpenTranslation, AnInitiatedReadAnsweredExpeditedGivesTheObject)
{
    ASSERT_TRUE(DriveObjects().Poke(0x100A, 0, {'1', '.', '0'}));
    for(const SAnsweredOtherwise& family : k_AnsweredOtherwise)
    {
        SCOPED_TRACE(family.device);
        const HANDLE handle = Open(family.device);
        ASSERT_NE(handle, nullptr);
        CanOpenNetwork::Instance().GetBus(0, 0)->ClearTrace();

        std::unique_ptr<CCommandRoot> pInitiate = family.initiate(0x100A);
        ASSERT_TRUE(Run(*pInitiate, handle)) << std::hex << ErrorOf(*pInitiate);
        EXPECT_EQ(Returned<DWORD>(*pInitiate, 0), 0u);
        EXPECT_EQ(ReturnedOctets(*pInitiate, family.initiateData), (Bytes{'1', '.', '0'}));
        EXPECT_EQ(TracedFrames(0x601), (std::vector<Bytes>{{0x40, 0x0A, 0x10, 0x00, 0, 0, 0, 0}}));
        EXPECT_EQ(TracedFrames(0x581), (std::vector<Bytes>{{0x47, 0x0A, 0x10, 0x00, '1', '.', '0', 0}}));
        EXPECT_FALSE(m_pDrive->IsTransferOpen());
        EXPECT_TRUE(RunOnAnotherThread(*family.read(0x1000), handle));
        m_manager.CloseAllDevicesAndProtocolStacks(nullptr);
    }
}

// ZUNA2 P's "InitiateSegmentedRead" has no room for an object answered expedited: it fails with
// 0x10000001, and sends no abort, since the node's transfer ended with its answer.
TEST_F(CanOpenTranslation, Orim2FailsAnInitiatedReadAnsweredExpeditedWithoutAnAbort)
{
    const HANDLE handle = Open("ZUNA2 P");
    ASSERT_NE(handle, nullptr);
    const BYTE own = 2;
    ASSERT_TRUE(m_manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &own, 1, nullptr));
    CanOpenNetwork::Instance().GetBus(0, 0)->ClearTrace();
    CCommand_DCS_Orim2 initiate(0x30012);
    Set<WORD>(initiate, 0, 0);
    Set<WORD>(initiate, 2, 0x1000);
    Set<BYTE>(initiate, 3, 0);
    EXPECT_FALSE(Run(initiate, handle));
    EXPECT_EQ(ErrorOf(initiate), k_Error_Internal);
    EXPECT_EQ(TracedFrames(0x602), (std::vector<Bytes>{{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}}));
    EXPECT_FALSE(m_pController->IsTransferOpen());
    CCommand_DCS_Orim2 next(0x30010);
    Set<WORD>(next, 0, 0);
    Set<WORD>(next, 2, 0x1000);
    Set<BYTE>(next, 3, 0);
    EXPECT_TRUE(RunOnAnotherThread(next, handle)) << "no lock left behind";
}

// A segmented answer to "ReadObject" without its size cannot be continued: the controller
// fails the read with 0x1000000A and ends the node's transfer about its object, which frees
// the lower lock.
TEST_F(CanOpenTranslation, Orim2EndsASegmentedReadAnswerWithoutSize)
{
    const HANDLE handle = Open("ZUNA2 P");
    ASSERT_NE(handle, nullptr);
    const BYTE own = 2;
    ASSERT_TRUE(m_manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &own, 1, nullptr));
    m_pController->SetUploadSizeIndicated(false);
    CCommand_DCS_Orim2 read(0x30010);
    Set<WORD>(read, 0, 0);
    Set<WORD>(read, 2, 0x1008);
    Set<BYTE>(read, 3, 0);
    EXPECT_FALSE(Run(read, handle));
    EXPECT_EQ(ErrorOf(read), k_Error_ExecutingCommand);
    EXPECT_EQ(Returned<DWORD>(read, 0), k_Error_ExecutingCommand);
    EXPECT_EQ(Data(SentTo(0x602).back()), (Bytes{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x08}));
    EXPECT_FALSE(m_pController->IsTransferOpen());
    auto other = std::async(std::launch::async, [&] {
        CCommand_DCS_Orim2 next(0x30010);
        Set<WORD>(next, 0, 0);
        Set<WORD>(next, 2, 0x1000);
        Set<BYTE>(next, 3, 0);
        return Run(next, handle);
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(other.get());
}

namespace
{
// The frame services of each family: the controllers name the network (0, their own) in a
// parameter of their own in front of the drive family's parameters.
struct SFrameFamily
{
    const char* device;
    std::unique_ptr<CCommandRoot> (*make)(DWORD id);
    DWORD family;        // the high 16 bits of the command ids
    int networkWidth;    // 0: no network parameter, else its width in bytes
    bool hasLss;
};

template <class Command>
std::unique_ptr<CCommandRoot> MakeCommand(DWORD id)
{
    return std::make_unique<Command>(id);
}

const SFrameFamily k_FrameFamilies[] = {
    {"ZUNA2", &MakeCommand<CCommand_DCS_Zuna2>, 2, 0, true},
    {"ZUNA", &MakeCommand<CCommand_DCS_Zuna>, 0, 0, true},
    {"ZUNA P", &MakeCommand<CCommand_DCS_Orim>, 1, 1, false},
    {"ZUNA2 P", &MakeCommand<CCommand_DCS_Orim2>, 3, 2, true},
};
} // namespace

// A frame read returns the frame of its identifier, as long as asked. An LSS frame goes out on
// 0x7E5 with at most 8 bytes, and the nodes' answer on 0x7E4 comes back as 8 bytes; a family
// without LSS refuses both.
TEST_F(CanOpenTranslation, EveryFamilyReadsCanFramesAndSendsAndReadsLssFrames)
{
    for(const SFrameFamily& family : k_FrameFamilies)
    {
        SCOPED_TRACE(family.device);
        const HANDLE handle = Open(family.device);
        ASSERT_NE(handle, nullptr);
        const int first = family.networkWidth > 0 ? 1 : 0;
        const auto command = [&](WORD functionCode) {
            std::unique_ptr<CCommandRoot> pCommand = family.make(family.family << 16 | functionCode);
            if(family.networkWidth == 1)
                Set<BYTE>(*pCommand, 0, 0);
            else if(family.networkWidth == 2)
                Set<WORD>(*pCommand, 0, 0);
            return pCommand;
        };

        zsim::CanFrame frame;
        frame.id = 0x2A1;
        frame.dlc = 4;
        frame.data = {0x11, 0x22, 0x33, 0x44};
        CanOpenNetwork::Instance().GetBus(0, 0)->Inject(frame);
        std::unique_ptr<CCommandRoot> pRead = command(0x22);
        Set<WORD>(*pRead, first, 0x2A1);
        Set<WORD>(*pRead, first + 1, 2);
        Set<DWORD>(*pRead, first + 2, 200);
        ASSERT_TRUE(Run(*pRead, handle)) << std::hex << ErrorOf(*pRead);
        EXPECT_EQ(ReturnedOctets(*pRead, 1), (Bytes{0x11, 0x22}));
        EXPECT_EQ(Returned<DWORD>(*pRead, 0), 0u);

        const Bytes configure = {0x04, 0x01};
        const Bytes inquire = {0x5E, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE};
        std::unique_ptr<CCommandRoot> pConfigure = command(0x30);
        pConfigure->SetParameterData(first, configure.data(), static_cast<DWORD>(configure.size()));
        std::unique_ptr<CCommandRoot> pInquire = command(0x30);
        pInquire->SetParameterData(first, inquire.data(), static_cast<DWORD>(inquire.size()));
        std::unique_ptr<CCommandRoot> pAnswer = command(0x31);
        Set<WORD>(*pAnswer, first, 200);
        if(!family.hasLss)
        {
            EXPECT_FALSE(Run(*pConfigure, handle));
            EXPECT_FALSE(Run(*pAnswer, handle));
            m_manager.CloseAllDevicesAndProtocolStacks(nullptr);
            continue;
        }
        const size_t sentBefore = SentTo(0x7E5).size();
        ASSERT_TRUE(Run(*pConfigure, handle)) << std::hex << ErrorOf(*pConfigure);
        EXPECT_EQ(Returned<DWORD>(*pConfigure, 0), 0u);
        ASSERT_EQ(SentTo(0x7E5).size(), sentBefore + 1);
        EXPECT_EQ(Data(SentTo(0x7E5).back()), configure);
        ASSERT_TRUE(Run(*pInquire, handle)) << std::hex << ErrorOf(*pInquire);
        EXPECT_EQ(Data(SentTo(0x7E5).back()), Bytes(inquire.begin(), inquire.begin() + 8));
        // Both nodes answer, each with its node id.
        std::vector<BYTE> nodes;
        for(int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(Run(*pAnswer, handle)) << i << std::hex << " " << ErrorOf(*pAnswer);
            const Bytes answer = ReturnedOctets(*pAnswer, 1);
            ASSERT_EQ(answer.size(), 8u);
            EXPECT_EQ(answer[0], 0x5E);
            EXPECT_EQ(Returned<DWORD>(*pAnswer, 0), 0u);
            nodes.push_back(answer[1]);
        }
        std::sort(nodes.begin(), nodes.end());
        EXPECT_EQ(nodes, (std::vector<BYTE>{1, 2}));

        // Back to waiting: nothing answers, and the read returns 8 zeros with the lower code.
        const Bytes wait = {0x04, 0x00};
        std::unique_ptr<CCommandRoot> pWait = command(0x30);
        pWait->SetParameterData(first, wait.data(), static_cast<DWORD>(wait.size()));
        ASSERT_TRUE(Run(*pWait, handle));
        std::unique_ptr<CCommandRoot> pNothing = command(0x31);
        Set<WORD>(*pNothing, first, 50);
        EXPECT_FALSE(Run(*pNothing, handle));
        EXPECT_EQ(ReturnedOctets(*pNothing, 1), Bytes(8, 0));
        EXPECT_NE(Returned<DWORD>(*pNothing, 0), 0u);
        m_manager.CloseAllDevicesAndProtocolStacks(nullptr);
    }
}

}  // namespace
}  // namespace CanOpenTranslationTestLocal
