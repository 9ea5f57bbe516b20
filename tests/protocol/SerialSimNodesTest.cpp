// The simulated serial nodes against the library's framing: two independent sides of each
// protocol must agree byte for byte, and the nodes' fault knobs must reach the framing's
// error paths.

#include <gtest/gtest.h>

#include "sim/devices/InfoteamSerialOrimNode.h"
#include "sim/devices/SerialNodeResponders.h"
#include "sim/devices/SerialV1ZunaNode.h"
#include "ScriptedSerialLine.h"
#include "core/ErrorCodes.h"
#include "protocol/InfoteamSerial/InfoteamSerialFrame.h"
#include "protocol/TarloSerialV1/SerialV1Frame.h"

namespace SerialSimNodesTestLocal
{
namespace
{

namespace
{
// Bridges ScriptedSerialLine::Run, which passes the same arguments for each step, to machines
// whose callbacks differ. The requires tests are resolved at compile time per machine, and the
// branch not chosen is never instantiated, so a machine needs just one form of each callback.
template <typename Machine>
struct Feed
{
    void reset(Machine& m)
    {
        // A machine without this callback simply goes on: the reset is still noted in the
        // transcript.
        if constexpr (requires { m.OnResetPort(); })
            m.OnResetPort();
    }
    void written(Machine& m, BOOL ok, DWORD n, DWORD now)
    {
        // Tried with the clock first, so that a machine that measures time gets the line's
        // simulated time, not the real one.
        if constexpr (requires { m.OnWritten(ok, n, now); })
            m.OnWritten(ok, n, now);
        else
            m.OnWritten(ok, n);
    }
    void read(Machine& m, BOOL ok, const BYTE* p, DWORD n, DWORD now)
    {
        if constexpr (requires { m.OnRead(ok, p, n, now); })
            m.OnRead(ok, p, n, now);
        else
            m.OnRead(ok, p, n);
    }
};

struct V1Result
{
    DWORD error = 0; // 0xFFFFFFFF: the read's own error
    bool ok = false;
    std::vector<BYTE> data;
};

// Runs the sender to its end, then the receiver on the same line. With `answered` false the
// receiver is left out: `ok` then speaks for the sending alone and `data` stays empty.
V1Result V1Exchange(ScriptedSerialLine& line, BYTE opCode, std::vector<BYTE> data, bool answered = true)
{
    V1Result result;
    CTarloSerialV1Frame request, answer;
    BYTE lenMinus1 = 0;
    WORD crc = 0;
    EXPECT_TRUE(request.BuildFrame(opCode, &lenMinus1, &data, &crc));
    CTarloSerialV1Sender sender;
    sender.Start(&request);
    SerialLineStep end = line.Run(sender, Feed<CTarloSerialV1Sender>{});
    if (end.kind == SerialLineStep::DONE && answered)
    {
        CTarloSerialV1Receiver receiver;
        // Starts from the line's clock, not from 0, because failed reads during sending have
        // already moved it on.
        receiver.Start(&answer, line.Now(), 300);
        end = line.Run(receiver, Feed<CTarloSerialV1Receiver>{});
    }
    result.ok = end.kind == SerialLineStep::DONE;
    // A failed step with code 0 stands for the port's own read error; it is mapped to 0xFFFFFFFF
    // so that it can't pass for "no error". A machine that doesn't end within Run's step limit
    // shows up here as 0xDEADBEEF.
    result.error = end.kind == SerialLineStep::FAILED ? (end.errorCode ? end.errorCode : 0xFFFFFFFF) : 0;
    if (result.ok && answered)
        answer.GetFrameData(nullptr, nullptr, &result.data, nullptr);
    return result;
}

struct InfoteamResult
{
    DWORD error = 0;
    bool ok = false;
    std::vector<BYTE> payload;
};

// The V1 exchange's counterpart. The payload travels as a single chunk, so its size is given both
// as the total and as the chunk size.
InfoteamResult InfoteamExchange(ScriptedSerialLine& line, const std::vector<BYTE>& payload,
                                DWORD limit = 256)
{
    InfoteamResult result;
    CInfoteamSerialSendingFrame request;
    CInfoteamSerialReceivingFrame answer;
    CInfoteamSerialSender sender;
    const DWORD size = static_cast<DWORD>(payload.size());
    sender.Start(&request, InfoteamSerialRequest{size, static_cast<WORD>(size), 0xFF, payload.data(), size});
    SerialLineStep end = line.Run(sender, Feed<CInfoteamSerialSender>{});
    if (end.kind == SerialLineStep::DONE)
    {
        CInfoteamSerialReceiver receiver;
        receiver.Start(&answer, limit, line.Now(), 300);
        end = line.Run(receiver, Feed<CInfoteamSerialReceiver>{});
    }
    result.ok = end.kind == SerialLineStep::DONE;
    result.error = end.kind == SerialLineStep::FAILED ? (end.errorCode ? end.errorCode : 0xFFFFFFFF) : 0;
    if (result.ok)
        answer.GetFrameData(nullptr, nullptr, &result.payload);
    return result;
}

// Both nodes work on one object map, each behind its own line. The peers run inside the line's
// write step, so a node's reply is queued before the machine's next read and no thread is
// involved.
class SimNodes : public ::testing::Test
{
protected:
    SimNodes() : zuna(&objects), orim(&objects)
    {
        objects.Define(0x1000, 0, {0x92, 0x01, 0x02, 0x00}, true);
        objects.Define(0x2000, 1, {0x00, 0x00});
        // 100 bytes, too long for one first-generation segment of 54, so that reading it takes
        // two.
        std::vector<BYTE> text(100);
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<BYTE>('A' + i % 26);
        objects.Define(0x1008, 0, text);
        v1.m_peer = [this](const std::vector<BYTE>& b) { return zuna.Feed(b.data(), b.size()); };
        infoteam.m_peer = [this](const std::vector<BYTE>& b) { return orim.Feed(b.data(), b.size()); };
    }

    // Must stay declared before the nodes: they are given its address, and members are destroyed
    // in reverse order.
    zsim::MapObjectAccess objects;
    zsim::SerialV1ZunaNode zuna;
    zsim::InfoteamSerialOrimNode orim;
    ScriptedSerialLine v1;
    ScriptedSerialLine infoteam;
};
} // namespace

TEST_F(SimNodes, V1ObjectsReadAndWrite)
{
    V1Result r = V1Exchange(v1, 0x10, {0x00, 0x10, 0x00, 0x01});
    ASSERT_TRUE(r.ok);
    // Four bytes of error code, here 0, then the object's four bytes.
    EXPECT_EQ(r.data, (std::vector<BYTE>{0, 0, 0, 0, 0x92, 0x01, 0x02, 0x00}));
    EXPECT_EQ(zuna.answerAcks, std::vector<BYTE>{'O'});

    r = V1Exchange(v1, 0x11, {0x00, 0x20, 0x01, 0x01, 0x34, 0x12, 0x00, 0x00});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.data, (std::vector<BYTE>{0, 0, 0, 0}));
    // The request carries four data bytes, but the object is two bytes wide and keeps the first
    // two.
    EXPECT_EQ(objects.Value(0x2000, 1), (std::vector<uint8_t>{0x34, 0x12}));

    r = V1Exchange(v1, 0x10, {0x99, 0x99, 0x00, 0x01});
    ASSERT_TRUE(r.ok);
    // The error code comes low byte first: 00 00 02 06 is 0x06020000. The exchange itself
    // succeeds, as the refusal is part of the answer's data.
    EXPECT_EQ(r.data, (std::vector<BYTE>{0x00, 0x00, 0x02, 0x06, 0, 0, 0, 0})) << "object does not exist";
}

TEST_F(SimNodes, V1SendOnlyServicesGetNoAnswer)
{
    V1Result r = V1Exchange(v1, 0x0E, {0x01, 0x00, 0x81, 0x00}, false);
    EXPECT_TRUE(r.ok);
    // The sender has consumed the acknowledges, so any byte left here would be an unwanted answer.
    EXPECT_EQ(v1.Unread(), 0u);
    ASSERT_EQ(zuna.requests.size(), 1u);
    EXPECT_EQ(zuna.requests[0].opCode, 0x0E);
}

TEST_F(SimNodes, V1FirstGenerationTransferInSegments)
{
    // ReadODObject: nodeId, index, subIndex as words.
    V1Result r = V1Exchange(v1, 0x0A, {0x01, 0x00, 0x08, 0x10, 0x00, 0x00});
    ASSERT_TRUE(r.ok);
    ASSERT_GE(r.data.size(), 6u + 54u);
    EXPECT_EQ(r.data[0] | (r.data[1] << 8), 0);  // error code
    EXPECT_EQ(r.data[2] | (r.data[3] << 8), 1);  // more segments follow
    EXPECT_EQ(r.data[4] | (r.data[5] << 8), 27); // words in this segment
    EXPECT_EQ(r.data[6], 'A');
    // Continues the transfer begun above, so the order matters: 27 words took 54 of the 100 bytes,
    // and the 46 left make 23 words with no more to follow.
    r = V1Exchange(v1, 0x0B, {0x00, 0x00});
    ASSERT_TRUE(r.ok);
    ASSERT_GE(r.data.size(), 6u);
    EXPECT_EQ(r.data[2] | (r.data[3] << 8), 0);
    EXPECT_EQ(r.data[4] | (r.data[5] << 8), 23);
}

TEST_F(SimNodes, V1FaultKnobsReachTheFramingErrors)
{
    // The knobs count down as the node uses them up, so each fault hits one exchange and the last
    // one below runs undisturbed.
    zuna.refuseOpCodes = 1;
    V1Result r = V1Exchange(v1, 0x10, {0x00, 0x10, 0x00, 0x01});
    EXPECT_EQ(r.error, k_Error_SerialV1_NegativeAcknowledge);

    zuna.corruptAnswerCrcs = 1;
    r = V1Exchange(v1, 0x10, {0x00, 0x10, 0x00, 0x01});
    // One damaged answer is enough to fail here, unlike the INFOTEAM receiver, which asks again
    // twice.
    EXPECT_EQ(r.error, k_Error_SerialV1_BadCrc);
    ASSERT_FALSE(zuna.answerAcks.empty()) << "the damaged answer was refused";
    EXPECT_EQ(zuna.answerAcks.back(), 'F');

    zuna.dropAnswers = 1;
    r = V1Exchange(v1, 0x10, {0x00, 0x10, 0x00, 0x01});
    EXPECT_EQ(r.error, 0xFFFFFFFFu) << "the read's time-out";

    r = V1Exchange(v1, 0x10, {0x00, 0x10, 0x00, 0x01});
    EXPECT_TRUE(r.ok) << "the node is back in step";
}

TEST_F(SimNodes, InfoteamObjectsAndServices)
{
    InfoteamResult r = InfoteamExchange(infoteam, {0xF1, 0x10, 0x00, 0x00, 0x10, 0x00, 0x01});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.payload, (std::vector<BYTE>{0xF1, 0, 0, 0, 0, 0x92, 0x01, 0x02, 0x00}));

    // Has to come before the login below, since it expects the refusal of a node not yet logged
    // in.
    r = InfoteamExchange(infoteam, {0x01, 0x07, 0x01, 0x01});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.payload, (std::vector<BYTE>{0x01, zsim::InfoteamSerialOrimNode::k_StatusNotLoggedIn}));

    r = InfoteamExchange(infoteam, {0x01, 0x01, 0x02, 0x01, 0x01});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.payload, (std::vector<BYTE>{0x01, 0x00}));
    EXPECT_TRUE(orim.loggedIn);
    // 257 is 0x0101, the last two bytes of the login request.
    EXPECT_EQ(orim.maxReceiveSize, 257);
}

TEST_F(SimNodes, InfoteamRepeatsAndDamagedAnswers)
{
    orim.repeatRequests = 2;
    InfoteamResult r = InfoteamExchange(infoteam, {0xF1, 0x10, 0x00, 0x00, 0x10, 0x00, 0x01});
    EXPECT_TRUE(r.ok);
    // The node records the request once, although the frame went out three times.
    EXPECT_EQ(orim.requests.size(), 1u);

    orim.repeatRequests = 3;
    r = InfoteamExchange(infoteam, {0xF1, 0x10, 0x00, 0x00, 0x10, 0x00, 0x01});
    EXPECT_EQ(r.error, k_Error_InfoteamSerial_RepeatAcknowledge);

    orim.corruptAnswers = 2;
    r = InfoteamExchange(infoteam, {0xF1, 0x10, 0x00, 0x00, 0x10, 0x00, 0x01});
    EXPECT_TRUE(r.ok);
    // The first 0xF0 is from the exchange with two repeat requests. The one that failed in sending
    // never reached an answer and adds nothing; then come two refusals and the final acceptance.
    EXPECT_EQ(orim.answerAcks, (std::vector<uint8_t>{0xF0, 0x0F, 0x0F, 0xF0}));

    orim.corruptAnswers = 3;
    r = InfoteamExchange(infoteam, {0xF1, 0x10, 0x00, 0x00, 0x10, 0x00, 0x01});
    EXPECT_EQ(r.error, k_Error_InfoteamSerial_BadCrc);

    r = InfoteamExchange(infoteam, {0xF1, 0x10, 0x00, 0x00, 0x10, 0x00, 0x01});
    EXPECT_TRUE(r.ok) << "the node is back in step";
}

TEST(SimNodesOnDictionary, AccessRightsOfTheDictionaryReachTheLine)
{
    zsim::ObjectDictionary dictionary;
    // 0x00020192 goes out low byte first, as 92 01 02 00.
    dictionary.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
    zsim::DictionaryObjectAccess access(dictionary);
    zsim::SerialV1ZunaNode node(&access);
    ScriptedSerialLine line;
    line.m_peer = [&node](const std::vector<BYTE>& b) { return node.Feed(b.data(), b.size()); };
    V1Result r = V1Exchange(line, 0x10, {0x00, 0x10, 0x00, 0x01});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.data, (std::vector<BYTE>{0, 0, 0, 0, 0x92, 0x01, 0x02, 0x00}));
    r = V1Exchange(line, 0x11, {0x00, 0x10, 0x00, 0x01, 1, 2, 3, 4});
    ASSERT_TRUE(r.ok);
    // 0x06010002, low byte first: the dictionary's refusal travels as the answer's error code, so
    // the exchange still counts as ok.
    EXPECT_EQ(r.data, (std::vector<BYTE>{0x02, 0x00, 0x01, 0x06})) << "read only";
}

}  // namespace
}  // namespace SerialSimNodesTestLocal
