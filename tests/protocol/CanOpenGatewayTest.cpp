// The CANopen gateway end to end: interface manager, IXXAT port and the simulated VCI V3 driver
// with a simulated ZUNA2 node, checked against the frames on the simulated bus.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/Command_PS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/CanDriverGateway.h"
#include "interface/InterfaceManager.h"
#include "interface/SimDriverPath.h"
#include "platform/Registry.h"
#include "platform/SleptTimeClock.h"
#include "protocol/CANopen/GatewayCANopenToI.h"
#include "protocol/ScriptedSdoServer.h"
#include "sim/core/CanBus.h"

namespace CanOpenGatewayTestLocal
{
namespace
{

using zunasim::CanFrame;
using zunasim::CanOpenNetwork;

namespace
{
constexpr BYTE k_Node = 5;
constexpr DWORD k_ClientToServer = 0x600 + k_Node;
constexpr DWORD k_ServerToClient = 0x580 + k_Node;

std::vector<BYTE> FrameBytes(const CanFrame& frame) { return {frame.data, frame.data + frame.dlc}; }

template <class T>
T ReturnOf(CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

DWORD ErrorOf(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

class CanOpenGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedDrivers();
        auto& net = CanOpenNetwork::Instance();
        net.AddAdapter("USB-to-CAN compact", 1);
        m_pNode = net.AddNode(0, 0, zunasim::NodeFamily::Zuna2, k_Node);
        m_pManager = std::make_unique<CInterfaceManager>(0x4711);
        ASSERT_TRUE(m_pManager->InitInterface("IXXAT", nullptr));
        CErrorInfo error;
        m_hPort = m_pManager->OpenInterfacePort("IXXAT_USB-to-CAN compact 0", "CAN0", &error);
        ASSERT_NE(m_hPort, nullptr) << std::hex << error.GetErrorCode();
    }
    void TearDown() override
    {
        if(m_hPort)
            m_pManager->CloseInterfacePort(m_hPort, nullptr);
    }

    BOOL Run(CCommand_PS_CANopen& command, LONG timeout = 300)
    {
        command.SetTimeout(timeout);
        return m_gateway.ProcessCommand(&command, m_pManager.get(), m_hPort, nullptr);
    }

    CCommand_PS_CANopen Upload(WORD index, BYTE subIndex)
    {
        CCommand_PS_CANopen command(3);
        SetSdoIds(command);
        command.SetParameterData(2, &index, 2);
        command.SetParameterData(3, &subIndex, 1);
        return command;
    }
    CCommand_PS_CANopen UploadSegment(BOOL toggle)
    {
        CCommand_PS_CANopen command(4);
        SetSdoIds(command);
        command.SetParameterData(2, &toggle, 4);
        return command;
    }
    static void SetSdoIds(CCommand_PS_CANopen& command)
    {
        command.SetParameterData(0, &k_ClientToServer, 4);
        command.SetParameterData(1, &k_ServerToClient, 4);
    }
    std::vector<CanFrame> Sent() const { return CanOpenNetwork::Instance().GetSentFrames(0, 0); }
    // Whether another thread could take the gateway lock now.
    bool LockIsFree()
    {
        return std::async(std::launch::async, [this] {
                   const BOOL locked = m_gateway.Lock(50);
                   if(locked)
                       m_gateway.Unlock();
                   return locked != FALSE;
               }).get();
    }

    CGatewayCANopenToIXXAT m_gateway;
    zunasim::CanOpenNode* m_pNode = nullptr;
    std::unique_ptr<CInterfaceManager> m_pManager;
    HANDLE m_hPort = nullptr;
};
} // namespace

TEST_F(CanOpenGateway, ExpeditedDownloadOfTheControlword)
{
    CCommand_PS_CANopen command(1);
    SetSdoIds(command);
    const BOOL yes = TRUE;
    const BYTE n = 0, subIndex = 0;
    const WORD index = 0x6040;
    const BYTE data[4] = {0x0F, 0x00, 0x00, 0x00};
    command.SetParameterData(2, &yes, 4);
    command.SetParameterData(3, &yes, 4);
    command.SetParameterData(4, &n, 1);
    command.SetParameterData(5, &index, 2);
    command.SetParameterData(6, &subIndex, 1);
    command.SetParameterData(7, data, 4);
    ASSERT_TRUE(Run(command));

    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 0x605u);
    EXPECT_EQ(FrameBytes(sent[0]), (std::vector<BYTE>{0x23, 0x40, 0x60, 0x00, 0x0F, 0x00, 0x00, 0x00}));
    EXPECT_EQ(ReturnOf<DWORD>(command, 0), k_ServerToClient);
    EXPECT_EQ(ReturnOf<WORD>(command, 1), 0x6040);
    EXPECT_EQ(ReturnOf<DWORD>(command, 3), 0u);
    EXPECT_EQ(CanOpenNetwork::Instance().GetDictionary(0, 0, k_Node)->Peek(0x6040, 0),
              (std::vector<uint8_t>{0x0F, 0x00}));
    EXPECT_TRUE(LockIsFree());
}

TEST_F(CanOpenGateway, AnAnswerForAnotherIndexIsIgnoredUntilTheTimeout)
{
    m_pNode->SetAnswerIndexOffset(1);
    CCommand_PS_CANopen command = Upload(0x6041, 0);
    EXPECT_FALSE(Run(command, 200));
    EXPECT_EQ(ErrorOf(command), k_Error_CANopen_SdoResponseNotReceived);
    EXPECT_TRUE(LockIsFree());

    // Nothing at all: the driver's receive error is passed on.
    m_pNode->SetAnswerIndexOffset(0);
    m_pNode->SetSdoSilent(true);
    CCommand_PS_CANopen silent = Upload(0x6041, 0);
    EXPECT_FALSE(Run(silent, 150));
    EXPECT_EQ(ErrorOf(silent), k_Error_ReceivingCanFrame);
}

TEST_F(CanOpenGateway, AnAbortAnswerSucceedsWithItsCode)
{
    CCommand_PS_CANopen command = Upload(0x1234, 0);
    ASSERT_TRUE(Run(command));
    EXPECT_EQ(ReturnOf<DWORD>(command, 7), 0x06020000u);
    EXPECT_EQ(ReturnOf<BOOL>(command, 1), FALSE);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(CanOpenGateway, SegmentedUploadTogglesAndHoldsTheLockUntilItsLastSegment)
{
    // 0x1008 holds "ZUNA2 simulated CANopen node": 28 bytes, four segments.
    CCommand_PS_CANopen initiate = Upload(0x1008, 0);
    ASSERT_TRUE(Run(initiate));
    EXPECT_EQ(ReturnOf<BOOL>(initiate, 1), FALSE);
    EXPECT_EQ(ReturnOf<BOOL>(initiate, 2), TRUE);
    EXPECT_EQ(ReturnOf<DWORD>(initiate, 7), 0u);
    BYTE size[4] = {};
    initiate.GetReturnParameterData(6, size, 4);
    EXPECT_EQ(size[0], 28);
    EXPECT_FALSE(LockIsFree());

    std::string text;
    BOOL toggle = FALSE;
    for(int segment = 0; segment < 10; ++segment)
    {
        CCommand_PS_CANopen command = UploadSegment(toggle);
        ASSERT_TRUE(Run(command));
        EXPECT_EQ(ReturnOf<BOOL>(command, 1), toggle);
        BYTE data[7] = {};
        command.GetReturnParameterData(4, data, 7);
        text.append(reinterpret_cast<char*>(data), 7 - ReturnOf<BYTE>(command, 2));
        if(ReturnOf<BOOL>(command, 3))
            break;
        EXPECT_FALSE(LockIsFree()) << "segment " << segment;
        toggle = !toggle;
    }
    EXPECT_EQ(text, "ZUNA2 simulated CANopen node");
    EXPECT_TRUE(LockIsFree());

    std::vector<BYTE> specifiers;
    for(const CanFrame& frame : Sent())
        specifiers.push_back(frame.data[0]);
    EXPECT_EQ(specifiers, (std::vector<BYTE>{0x40, 0x60, 0x70, 0x60, 0x70}));
}

TEST_F(CanOpenGateway, SegmentsNeedTheLockOfTheirTransfer)
{
    CCommand_PS_CANopen segment = UploadSegment(FALSE);
    EXPECT_FALSE(Run(segment));
    EXPECT_EQ(segment.GetStatus(), COMMAND_IDLE);
    CCommand_PS_CANopen download(2);
    EXPECT_FALSE(Run(download));
    EXPECT_EQ(download.GetStatus(), COMMAND_IDLE);
    EXPECT_TRUE(Sent().empty());

    // An abort ends an open transfer and frees the lock.
    CCommand_PS_CANopen initiate = Upload(0x1008, 0);
    ASSERT_TRUE(Run(initiate));
    CCommand_PS_CANopen abort(5);
    const WORD index = 0x1008;
    const DWORD code = 0x08000000;
    abort.SetParameterData(0, &k_ClientToServer, 4);
    abort.SetParameterData(1, &index, 2);
    abort.SetParameterData(3, &code, 4);
    ASSERT_TRUE(Run(abort));
    EXPECT_TRUE(LockIsFree());
    EXPECT_FALSE(m_pNode->IsTransferOpen());
    EXPECT_EQ(FrameBytes(Sent().back()), (std::vector<BYTE>{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x08}));
}

TEST_F(CanOpenGateway, SegmentedDownloadHoldsTheLockUntilItsLastSegment)
{
    CCommand_PS_CANopen initiate(1);
    SetSdoIds(initiate);
    const BOOL no = FALSE, yes = TRUE;
    const WORD index = 0x2100;
    const BYTE size[4] = {10, 0, 0, 0};
    initiate.SetParameterData(2, &no, 4);
    initiate.SetParameterData(3, &yes, 4);
    initiate.SetParameterData(5, &index, 2);
    initiate.SetParameterData(7, size, 4);
    ASSERT_TRUE(Run(initiate));
    ASSERT_EQ(ReturnOf<DWORD>(initiate, 3), 0u);
    EXPECT_FALSE(LockIsFree());

    const std::vector<BYTE> data = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    for(const BOOL last : {FALSE, TRUE})
    {
        CCommand_PS_CANopen segment(2);
        SetSdoIds(segment);
        const BYTE unused = last ? 4 : 0;
        BYTE piece[7] = {};
        std::copy_n(data.begin() + (last ? 7 : 0), last ? 3 : 7, piece);
        segment.SetParameterData(2, &last, 4);  // the toggle alternates with the segments
        segment.SetParameterData(3, &unused, 1);
        segment.SetParameterData(4, &last, 4);
        segment.SetParameterData(5, piece, 7);
        ASSERT_TRUE(Run(segment));
        EXPECT_EQ(ReturnOf<DWORD>(segment, 2), 0u);
        EXPECT_EQ(LockIsFree(), last != FALSE);
    }
    EXPECT_EQ(CanOpenNetwork::Instance().GetDictionary(0, 0, k_Node)->Peek(0x2100, 0), data);
    EXPECT_EQ(FrameBytes(Sent().back()), (std::vector<BYTE>{0x19, '7', '8', '9', 0, 0, 0, 0}));
}

// A network indication keeps the lock for the initiate of its thread that follows; when the
// thread let the lock go in between, the initiate takes it anew.
TEST_F(CanOpenGateway, ANetworkIndicationKeepsTheLockForTheTransferThatFollows)
{
    zunasim::TableDictionary behind;
    behind.AddUnsigned(0x1000, 0, zunasim::TableDictionary::ReadOnly, 0x00020192, 4);
    m_pNode->RouteNetworkNode(3, 9, &behind);
    auto indication = [this](WORD network, BYTE node) {
        CCommand_PS_CANopen command(6);
        SetSdoIds(command);
        command.SetParameterData(2, &network, 2);
        command.SetParameterData(3, &node, 1);
        EXPECT_TRUE(Run(command));
        EXPECT_EQ(FrameBytes(Sent().back()),
                  (std::vector<BYTE>{0xE0, static_cast<BYTE>(network), 0, node, 0, 0, 0, 0}));
        return ReturnOf<DWORD>(command, 3);
    };
    auto readBehind = [this] {
        CCommand_PS_CANopen upload = Upload(0x1000, 0);
        EXPECT_TRUE(Run(upload)) << std::hex << ErrorOf(upload);
        EXPECT_EQ(upload.GetStatus(), COMMAND_SUCCESSFUL);
        BYTE data[4] = {};
        upload.GetReturnParameterData(6, data, 4);
        EXPECT_EQ(std::vector<BYTE>(data, data + 4), (std::vector<BYTE>{0x92, 0x01, 0x02, 0x00}));
    };

    ASSERT_EQ(indication(3, 9), 0u);
    EXPECT_FALSE(LockIsFree());
    readBehind();
    EXPECT_TRUE(LockIsFree());

    // An NMT service releases the lock the indication kept.
    ASSERT_EQ(indication(3, 9), 0u);
    CCommand_PS_CANopen nmt(16);
    const BYTE start = 1, all = 0;
    nmt.SetParameterData(0, &start, 1);
    nmt.SetParameterData(1, &all, 1);
    ASSERT_TRUE(Run(nmt));
    EXPECT_TRUE(LockIsFree());
    readBehind();
    EXPECT_TRUE(LockIsFree());

    // A refused indication keeps nothing.
    EXPECT_EQ(indication(4, 9), zunasim::k_SdoAbort_CommandSpecifier);
    EXPECT_TRUE(LockIsFree());
}

// A segment the node refuses ends its transfer with the node's abort code, and so does a transfer
// whose initiate gets no answer at all: either way the lock is free again.
TEST_F(CanOpenGateway, ARefusedSegmentOrAnUnansweredInitiateEndsTheTransfer)
{
    // Upload: the first segment must carry toggle 0.
    CCommand_PS_CANopen upload = Upload(0x1008, 0);
    ASSERT_TRUE(Run(upload));
    ASSERT_FALSE(LockIsFree());
    CCommand_PS_CANopen wrongUploadToggle = UploadSegment(TRUE);
    ASSERT_TRUE(Run(wrongUploadToggle));
    EXPECT_EQ(ReturnOf<DWORD>(wrongUploadToggle, 0), k_ServerToClient);
    EXPECT_EQ(ReturnOf<DWORD>(wrongUploadToggle, 5), zunasim::k_SdoAbort_ToggleNotAlternated);
    EXPECT_EQ(ReturnOf<BOOL>(wrongUploadToggle, 3), TRUE);
    EXPECT_TRUE(LockIsFree());

    // Download: likewise, in a segment that is not the last.
    CCommand_PS_CANopen initiate(1);
    SetSdoIds(initiate);
    const BOOL no = FALSE, yes = TRUE;
    const WORD index = 0x2100;
    initiate.SetParameterData(2, &no, 4);
    initiate.SetParameterData(5, &index, 2);
    ASSERT_TRUE(Run(initiate));
    ASSERT_FALSE(LockIsFree());
    CCommand_PS_CANopen wrongDownloadToggle(2);
    SetSdoIds(wrongDownloadToggle);
    wrongDownloadToggle.SetParameterData(2, &yes, 4);
    wrongDownloadToggle.SetParameterData(4, &no, 4);
    ASSERT_TRUE(Run(wrongDownloadToggle));
    EXPECT_EQ(ReturnOf<DWORD>(wrongDownloadToggle, 2), zunasim::k_SdoAbort_ToggleNotAlternated);
    EXPECT_TRUE(LockIsFree());

    // No node answers the other COB-ID: the initiate fails, and nothing stays open.
    CCommand_PS_CANopen unanswered(3);
    const DWORD otherClient = 0x600 + 0x7E, otherServer = 0x580 + 0x7E;
    unanswered.SetParameterData(0, &otherClient, 4);
    unanswered.SetParameterData(1, &otherServer, 4);
    unanswered.SetParameterData(2, &index, 2);
    EXPECT_FALSE(Run(unanswered, 100));
    EXPECT_NE(ErrorOf(unanswered), 0u);
    EXPECT_EQ(ReturnOf<DWORD>(unanswered, 7), 0u);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(CanOpenGateway, NmtRawAndLssFrames)
{
    CCommand_PS_CANopen nmt(16);
    const BYTE start = 1, all = 0;
    nmt.SetParameterData(0, &start, 1);
    nmt.SetParameterData(1, &all, 1);
    ASSERT_TRUE(Run(nmt));
    EXPECT_EQ(Sent().back().id, 0u);
    EXPECT_EQ(FrameBytes(Sent().back()), (std::vector<BYTE>{0x01, 0x00}));
    EXPECT_EQ(m_pNode->GetNmtState(), zunasim::CanOpenNode::NmtState::Operational);

    CCommand_PS_CANopen send(32);
    const DWORD cobId = 0x205;
    const std::vector<BYTE> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    send.SetParameterData(0, &cobId, 4);
    send.SetParameterData(2, ten.data(), 10);
    ASSERT_TRUE(Run(send));
    EXPECT_EQ(FrameBytes(Sent().back()), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    // A frame of no data (a SYNC) goes out with DLC 0; an LSS frame is never one.
    CCommand_PS_CANopen empty(32);
    const DWORD sync = 0x080;
    empty.SetParameterData(0, &sync, 4);
    ASSERT_TRUE(Run(empty)) << std::hex << ErrorOf(empty);
    EXPECT_EQ(Sent().back().id, sync);
    EXPECT_FALSE(Sent().back().rtr);
    EXPECT_TRUE(FrameBytes(Sent().back()).empty());
    const size_t sent = Sent().size();
    CCommand_PS_CANopen emptyLss(48);
    EXPECT_FALSE(Run(emptyLss));
    EXPECT_EQ(ErrorOf(emptyLss), k_Error_Internal);
    EXPECT_EQ(Sent().size(), sent);

    // A remote request for the node's guarding answer.
    CCommand_PS_CANopen request(33);
    const DWORD guard = 0x700 + k_Node;
    const BYTE one = 1;
    request.SetParameterData(0, &guard, 4);
    request.SetParameterData(1, &one, 1);
    ASSERT_TRUE(Run(request));
    EXPECT_TRUE(Sent().back().rtr);
    std::vector<BYTE> answer(request.GetReturnParameterLength(0));
    request.GetReturnParameterData(0, answer.data(), static_cast<DWORD>(answer.size()));
    EXPECT_EQ(answer, (std::vector<BYTE>{0x05}));

    // LSS: inquire the node id in configuration state.
    CCommand_PS_CANopen lss(48);
    const std::vector<BYTE> configure = {0x04, 0x01, 0, 0, 0, 0, 0, 0};
    lss.SetParameterData(0, configure.data(), 8);
    ASSERT_TRUE(Run(lss));
    EXPECT_EQ(Sent().back().id, 0x7E5u);
    const std::vector<BYTE> inquire = {0x5E, 0, 0, 0, 0, 0, 0, 0};
    lss.SetParameterData(0, inquire.data(), 8);
    ASSERT_TRUE(Run(lss));
    CCommand_PS_CANopen readLss(49);
    ASSERT_TRUE(Run(readLss));
    std::vector<BYTE> lssAnswer(readLss.GetReturnParameterLength(0));
    readLss.GetReturnParameterData(0, lssAnswer.data(), static_cast<DWORD>(lssAnswer.size()));
    ASSERT_EQ(lssAnswer.size(), 8u);
    EXPECT_EQ(lssAnswer[0], 0x5E);
    EXPECT_EQ(lssAnswer[1], k_Node);

    // Nothing more comes: "Can Frame not received" after the default 100 ms.
    CCommand_PS_CANopen silent(49);
    EXPECT_FALSE(Run(silent));
    EXPECT_EQ(ErrorOf(silent), k_Error_CANopen_CanFrameNotReceived);
}

// The command's time-out bounds the CAN commands: a remote request nobody answers, and a
// transmit the driver cannot place.
TEST_F(CanOpenGateway, RequestsAndTransmitsEndWithTheCommandsTimeOut)
{
    CCommand_PS_CANopen request(33);
    const DWORD nobody = 0x17F;
    const BYTE eight = 8;
    request.SetParameterData(0, &nobody, 4);
    request.SetParameterData(1, &eight, 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Run(request, 150));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    EXPECT_EQ(ErrorOf(request), k_Error_CANopen_RequestedCanFrameNotReceived);
    EXPECT_TRUE(Sent().back().rtr);
    EXPECT_TRUE(LockIsFree());

    CanOpenNetwork::Instance().SetTransmitQueueFull(true);
    CCommand_PS_CANopen send(32);
    const DWORD cobId = 0x205;
    const std::vector<BYTE> data = {1, 2};
    send.SetParameterData(0, &cobId, 4);
    send.SetParameterData(2, data.data(), 2);
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Run(send, 100));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    CanOpenNetwork::Instance().SetTransmitQueueFull(false);
    EXPECT_EQ(ErrorOf(send), k_Error_TransmittingCanFrame);
    EXPECT_GE(elapsed, std::chrono::milliseconds(90));
    EXPECT_LT(elapsed, std::chrono::milliseconds(450));
    EXPECT_TRUE(LockIsFree());
}

TEST_F(CanOpenGateway, ExpeditedReadsOnATimedBusTakeTheirBitTimesAndLittleMore)
{
    auto& net = CanOpenNetwork::Instance();
    net.SetBitRate(0, 0, 125000);
    net.SetTimedDelivery(0, 0, true);
    // Request and answer are 8-byte standard frames: 135 bits each with worst-case stuffing.
    const auto bus = net.GetBus(0, 0);
    const int64_t exchangeUs = 2 * bus->FrameTimeUs(zsim::MakeCanFrame(0x605, {0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(exchangeUs, 2160);

    constexpr int k_Reads = 20;
    const auto start = std::chrono::steady_clock::now();
    for(int i = 0; i < k_Reads; ++i)
    {
        CCommand_PS_CANopen command = Upload(0x1000, 0);
        ASSERT_TRUE(Run(command)) << i;
        ASSERT_EQ(ReturnOf<DWORD>(command, 3), 0u) << i;
    }
    const auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsedUs, k_Reads * exchangeUs);
    // Loose: on a loaded machine with sanitizers a read has taken over 20 ms; a lost wake-up
    // would wait out the SDO time-out instead.
    EXPECT_LT(elapsedUs, k_Reads * (exchangeUs + 100000));
}

// Two stacks share the port: each drops the frames queued before its request, so another
// thread's request must not come between a request and the receive of its answer.
TEST_F(CanOpenGateway, ReadsOfTwoStacksOnOnePortEachGetTheirOwnAnswer)
{
    constexpr BYTE k_OtherNode = 6;
    CanOpenNetwork::Instance().AddNode(0, 0, zunasim::NodeFamily::Zuna2, k_OtherNode);
    auto reads = [this](CGatewayCANopenToIXXAT& gateway, BYTE node) {
        const DWORD request = 0x600 + node, answer = 0x580 + node;
        const WORD index = 0x1000;
        const BYTE subIndex = 0;
        int answered = 0;
        for(int i = 0; i < 300; ++i)
        {
            CCommand_PS_CANopen command(3);
            command.SetParameterData(0, &request, 4);
            command.SetParameterData(1, &answer, 4);
            command.SetParameterData(2, &index, 2);
            command.SetParameterData(3, &subIndex, 1);
            command.SetTimeout(300);
            if(gateway.ProcessCommand(&command, m_pManager.get(), m_hPort, nullptr) &&
               ReturnOf<DWORD>(command, 0) == answer && ReturnOf<DWORD>(command, 7) == 0)
                ++answered;
        }
        return answered;
    };
    CGatewayCANopenToIXXAT other;
    auto second = std::async(std::launch::async, [&] { return reads(other, k_OtherNode); });
    EXPECT_EQ(reads(m_gateway, k_Node), 300);
    EXPECT_EQ(second.get(), 300);
    EXPECT_TRUE(LockIsFree());
}

namespace
{
using sdotest::Bytes;
using sdotest::ScriptedSdoServer;

// Node 9 answers from a script.
constexpr BYTE k_ScriptedNode = 9;
constexpr DWORD k_ScriptedRequest = 0x600 + k_ScriptedNode;
constexpr DWORD k_ScriptedAnswer = 0x580 + k_ScriptedNode;

Bytes ReturnedBytes(CCommandRoot& command, int index, DWORD size)
{
    Bytes data(size, 0xEE);
    command.GetReturnParameterData(index, data.data(), size);
    return data;
}

// The SDO requests and answers of node 9 on the bus, as their bytes, in order.
std::vector<Bytes> ScriptedFrames(zsim::CanBus& bus)
{
    std::vector<Bytes> frames;
    for(const zsim::TraceEntry& entry : bus.Trace())
        if(entry.frame.id == k_ScriptedRequest || entry.frame.id == k_ScriptedAnswer)
            frames.emplace_back(entry.frame.data.begin(), entry.frame.data.begin() + entry.frame.dlc);
    return frames;
}

// A command of the id to node 9, its other parameters from the values, by index from 2 on.
template <class... T>
CCommand_PS_CANopen ToScriptedNode(DWORD id, T... values)
{
    CCommand_PS_CANopen command(id);
    command.SetParameterData(0, &k_ScriptedRequest, 4);
    command.SetParameterData(1, &k_ScriptedAnswer, 4);
    int index = 2;
    (command.SetParameterData(index++, &values, sizeof(values)), ...);
    return command;
}
CCommand_PS_CANopen UploadOf(WORD index) { return ToScriptedNode(3, index, BYTE{0}); }
} // namespace

// An answer shorter than its command byte needs is not read: the request fails with 0x05040001,
// nothing of the answer comes back (no data, no abort code made of bytes not on the bus), and
// the transfer ends at the server with one abort of that code, which names the transfer's
// object also after a segment; the lock is free. An answer as long as its command byte needs is
// taken, however short.
TEST_F(CanOpenGateway, AnAnswerCutShortEndsItsTransferWithOneAbortAndReadsNothing)
{
    auto& bus = *CanOpenNetwork::Instance().GetBus(0, 0);
    const auto server = ScriptedSdoServer::On(bus, k_ScriptedNode);
    const Bytes uploadRequest = {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
    const Bytes abortOf1000 = {0x80, 0x00, 0x10, 0x00, 0x01, 0x00, 0x04, 0x05};
    const auto uploadOf1000 = [this] {
        CCommand_PS_CANopen upload = UploadOf(0x1000);
        const BOOL result = Run(upload, 2000);
        EXPECT_EQ(ErrorOf(upload), k_Error_SdoCommandSpecifier);
        EXPECT_EQ(ReturnOf<DWORD>(upload, 7), 0u);
        EXPECT_EQ(ReturnedBytes(upload, 6, 4), Bytes(4, 0));
        return result;
    };
    const auto segmentOf1008 = [this] {
        CCommand_PS_CANopen initiate = UploadOf(0x1008);
        EXPECT_TRUE(Run(initiate, 2000)) << std::hex << ErrorOf(initiate);
        CCommand_PS_CANopen segment = ToScriptedNode(4, BOOL{FALSE});
        const BOOL result = Run(segment, 2000);
        EXPECT_EQ(ErrorOf(segment), k_Error_SdoCommandSpecifier);
        EXPECT_EQ(ReturnedBytes(segment, 4, 7), Bytes(7, 0));
        return result;
    };
    const auto downloadOf6040 = [this] {
        const BYTE data[4] = {0x0F, 0, 0, 0};
        CCommand_PS_CANopen download = ToScriptedNode(1, BOOL{TRUE});
        const WORD index = 0x6040;
        download.SetParameterData(5, &index, 2);
        download.SetParameterData(7, data, 4);
        const BOOL result = Run(download, 2000);
        EXPECT_EQ(ErrorOf(download), k_Error_SdoCommandSpecifier);
        return result;
    };
    struct SCase
    {
        const char* name;
        std::vector<std::optional<Bytes>> script;
        std::function<BOOL()> run;
        std::vector<Bytes> frames; // node 9's SDO frames on the bus
    };
    const SCase cases[] = {
        {"expedited in 5 bytes", {Bytes{0x43, 0x00, 0x10, 0x00, 0xAB}}, uploadOf1000,
         {uploadRequest, {0x43, 0x00, 0x10, 0x00, 0xAB}, abortOf1000}},
        {"abort in 4 bytes", {Bytes{0x80, 0x00, 0x10, 0x00}}, uploadOf1000,
         {uploadRequest, {0x80, 0x00, 0x10, 0x00}, abortOf1000}},
        {"no byte", {Bytes{}}, uploadOf1000, {uploadRequest, {}, abortOf1000}},
        {"last segment in 3 bytes",
         {Bytes{0x41, 0x08, 0x10, 0x00, 14, 0, 0, 0}, Bytes{0x11, 0xAA, 0xBB}},
         segmentOf1008,
         {{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0},
          {0x41, 0x08, 0x10, 0x00, 14, 0, 0, 0},
          {0x60, 0, 0, 0, 0, 0, 0, 0},
          {0x11, 0xAA, 0xBB},
          {0x80, 0x08, 0x10, 0x00, 0x01, 0x00, 0x04, 0x05}}},
        {"download answer in 3 bytes", {Bytes{0x60, 0x40, 0x60}}, downloadOf6040,
         {{0x22, 0x40, 0x60, 0x00, 0x0F, 0, 0, 0},
          {0x60, 0x40, 0x60},
          {0x80, 0x40, 0x60, 0x00, 0x01, 0x00, 0x04, 0x05}}},
    };
    for(const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bus.ClearTrace();
        server->Script(c.script);
        EXPECT_FALSE(c.run());
        EXPECT_EQ(ScriptedFrames(bus), c.frames);
        EXPECT_TRUE(LockIsFree());
    }

    // One data byte needs five bytes of frame, and a last segment of one byte two: both are read.
    bus.ClearTrace();
    server->Script({Bytes{0x4F, 0x00, 0x10, 0x00, 0xAB}, Bytes{0x41, 0x08, 0x10, 0x00, 1, 0, 0, 0},
                    Bytes{0x0D, 0xCD}});
    CCommand_PS_CANopen upload = UploadOf(0x1000);
    ASSERT_TRUE(Run(upload, 2000)) << std::hex << ErrorOf(upload);
    EXPECT_EQ(ReturnOf<BYTE>(upload, 3), 3);
    EXPECT_EQ(ReturnedBytes(upload, 6, 4), (Bytes{0xAB, 0, 0, 0}));
    CCommand_PS_CANopen initiate = UploadOf(0x1008);
    ASSERT_TRUE(Run(initiate, 2000));
    CCommand_PS_CANopen segment = ToScriptedNode(4, BOOL{FALSE});
    ASSERT_TRUE(Run(segment, 2000)) << std::hex << ErrorOf(segment);
    EXPECT_EQ(ReturnOf<BYTE>(segment, 2), 6);
    EXPECT_EQ(ReturnedBytes(segment, 4, 7), (Bytes{0xCD, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ScriptedFrames(bus).size(), 6u) << "no abort";
    EXPECT_TRUE(LockIsFree());
}

// A VCI V2 board, whose driver is looked at once a millisecond, with both gateways on a clock
// whose time moves only by those sleeps.
class CanOpenGatewayDeadline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("zuna-sdo-deadline-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        setenv("ZUNAPCMD_REGISTRY_DIR", m_folder.c_str(), 1);
        UseSimulatedDrivers();
        auto& net = CanOpenNetwork::Instance();
        m_board = net.AddAdapter("USB-to-CAN II", 1, "ixxatv2");
        net.SetAttribute(m_board, -1, "boardType", std::to_string(0x21));
        CRegistryKey key;
        ASSERT_EQ(key.Create(ERegistryRoot::LocalMachine, "SOFTWARE\\IXXAT\\HW\\0"),
                  ERegistryResult::Success);
        key.SetString("", "00000021");
        key.SetString("ENABLED", "1");
        key.SetString("DEVICE_NUMBER", "3");
        m_pManager = std::make_unique<CInterfaceManager>(0x4712);
        ASSERT_TRUE(m_pManager->InitInterface("IXXAT", nullptr));
        CErrorInfo error;
        m_hPort = m_pManager->OpenInterfacePort("IXXAT_00000021 3", "CAN0", &error);
        ASSERT_NE(m_hPort, nullptr) << std::hex << error.GetErrorCode();
        CGatewayCanDriver::SetClock(&m_clock);
        CGatewayCANopenToI::SetClock(&m_clock);
    }
    void TearDown() override
    {
        CGatewayCANopenToI::SetClock(nullptr);
        CGatewayCanDriver::SetClock(nullptr);
        if(m_hPort)
            m_pManager->CloseInterfacePort(m_hPort, nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        unsetenv("ZUNAPCMD_REGISTRY_DIR");
    }
    // A frame on the answer's identifier that answers nothing the client asked, at the time.
    void OtherAnswerAt(DWORD milliseconds)
    {
        m_clock.At(milliseconds, [this] {
            CanFrame frame;
            frame.id = k_ScriptedAnswer;
            frame.dlc = 8;
            const BYTE other[8] = {0x4B, 0x64, 0x60, 0x00, 0, 0, 0, 0};
            std::copy_n(other, 8, frame.data);
            CanOpenNetwork::Instance().Inject(m_board, 0, frame);
        });
    }

    std::filesystem::path m_folder;
    int m_board = 0;
    CSleptTimeClock m_clock;
    std::unique_ptr<CInterfaceManager> m_pManager;
    HANDLE m_hPort = nullptr;
    CGatewayCANopenToIXXAT m_gateway;
};

// A 500 ms read that nothing answers, with frames of other answers arriving at 200 ms and at
// 490 ms: it fails at its deadline, 500 ms after it began, with "SDO Response Frame not
// received". (Waiting the whole time-out after the last of them would end it at 990 ms.)
TEST_F(CanOpenGatewayDeadline, AReadEndsAtItsTimeOutWhateverFramesArrive)
{
    OtherAnswerAt(200);
    OtherAnswerAt(490);
    CCommand_PS_CANopen upload = ToScriptedNode(3, WORD{0x6041}, BYTE{0});
    upload.SetTimeout(500);
    const UINT64 start = m_clock.NowMicroseconds();
    EXPECT_FALSE(m_gateway.ProcessCommand(&upload, m_pManager.get(), m_hPort, nullptr));
    const UINT64 elapsedMs = (m_clock.NowMicroseconds() - start) / 1000;
    EXPECT_EQ(ErrorOf(upload), k_Error_CANopen_SdoResponseNotReceived);
    EXPECT_GE(elapsedMs, 500u);
    EXPECT_LE(elapsedMs, 550u);
}

}  // namespace
}  // namespace CanOpenGatewayTestLocal
