// The SDO client from a host's side, against a scripted server on the simulated bus (node 9):
// on a drive handle, a PLC handle and a drive behind the ZUNA2 P as gateway (node 5 on network
// 2, reached through the controller at node 9 with a network indication before each initiate),
// which all hand their transfers to the one client. Checked against the aborts the host's side
// sent, as bytes, and the codes and bytes the host gets.

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ApiWorld.h"
#include "protocol/ScriptedSdoServer.h"

namespace
{
using apitest::ApiTest;
using apitest::Bus;
using apitest::kUntouched;
using sdotest::Bytes;

constexpr BYTE kServerNode = 9;
constexpr BYTE kRoutedNode = 5;
constexpr WORD kRoutedNetwork = 2;
constexpr DWORD kCutShort = 0x05040001;
constexpr DWORD kToggle = 0x05030000;

// The ways a host reaches the server's objects.
enum class EHandle
{
    Drive,
    Plc,
    Routed,
};
const EHandle kHandles[] = {EHandle::Drive, EHandle::Plc, EHandle::Routed};

const char* NameOf(EHandle handle)
{
    switch (handle)
    {
    case EHandle::Drive: return "drive";
    case EHandle::Plc: return "PLC";
    case EHandle::Routed: return "drive behind the ZUNA2 P";
    }
    return "";
}

// An answer of the server's: to an initiate (which a drive behind the controller precedes by a
// network indication) or to a segment.
struct SAnswer
{
    bool initiate;
    Bytes bytes;
};
SAnswer Initiate(Bytes bytes) { return {true, std::move(bytes)}; }
SAnswer Segment(Bytes bytes) { return {false, std::move(bytes)}; }

Bytes Abort(WORD index, DWORD code)
{
    return {0x80, BYTE(index), BYTE(index >> 8), 0x00, BYTE(code), BYTE(code >> 8), BYTE(code >> 16), BYTE(code >> 24)};
}

class SdoClientTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        server = sdotest::ScriptedSdoServer::On(*Bus().GetBus(0, 0), kServerNode);
        hCan = OpenCan();
    }
    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllDrives(&code);
        ApiTest::TearDown();
    }

    HANDLE Open(EHandle kind)
    {
        DWORD code = kUntouched;
        HANDLE handle = nullptr;
        switch (kind)
        {
        case EHandle::Drive:
            handle = VCM_OpenDrive("ZUNA2", hCan, &code);
            EXPECT_TRUE(VCM_SetDriveSettings(handle, kServerNode, &code)) << std::hex << code;
            break;
        case EHandle::Plc:
            handle = VCM_OpenPlc("ZUNA2 P", hCan, &code);
            EXPECT_TRUE(VCM_SetPlcSettings(handle, kServerNode, &code)) << std::hex << code;
            break;
        case EHandle::Routed: {
            const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hCan, &code);
            EXPECT_TRUE(VCM_SetGatewaySettings(hGateway, kServerNode, kRoutedNetwork, &code)) << std::hex << code;
            handle = VCM_OpenDrive("ZUNA2", hGateway, &code);
            EXPECT_TRUE(VCM_SetDriveSettings(handle, kRoutedNode, &code)) << std::hex << code;
            break;
        }
        }
        EXPECT_NE(handle, nullptr) << std::hex << code;
        TakeSentFrames();
        return handle;
    }
    // The server answers the transfer as the handle's path asks for it.
    void Answer(EHandle kind, const std::vector<SAnswer>& answers)
    {
        std::vector<std::optional<Bytes>> script;
        for (const SAnswer& answer : answers)
        {
            if (kind == EHandle::Routed && answer.initiate)
                script.push_back(Bytes{0xE0, kRoutedNetwork, 0x00, kRoutedNode, 0, 0, 0, 0});
            script.push_back(answer.bytes);
        }
        server->Script(script);
    }
    // The aborts the host's side sent to the server, as bytes.
    static std::vector<Bytes> AbortsSent()
    {
        std::vector<Bytes> aborts;
        for (const zunasim::CanFrame& frame : TakeSentFrames())
            if (frame.id == 0x600u + kServerNode && frame.dlc > 0 && frame.data[0] == 0x80)
                aborts.push_back(Data(frame));
        return aborts;
    }

    std::shared_ptr<sdotest::ScriptedSdoServer> server;
    HANDLE hCan = nullptr;
};

// An answer shorter than its command byte needs fails the read with 0x05040001 and one abort of
// that code for the answer, and gives the host no byte: none counted, its buffer as it was. A
// drive behind the controller asks again where the controller's read failed at its initiate
// (its segmented read, as the gateway does), and each answer cut short gets its abort.
TEST_F(SdoClientTest, AnAnswerCutShortFailsWithOneAbortAndNoInventedByte)
{
    const struct
    {
        const char* name;
        WORD index;
        DWORD size;
        std::vector<SAnswer> answers;
        bool atTheInitiate;
    } cases[] = {
        {"expedited in 5 bytes", 0x1000, 4, {Initiate({0x43, 0x00, 0x10, 0x00, 0xAB})}, true},
        {"abort in 4 bytes", 0x1000, 4, {Initiate({0x80, 0x00, 0x10, 0x00})}, true},
        {"no byte", 0x1000, 4, {Initiate({})}, true},
        {"last segment in 3 bytes", 0x1008, 10,
         {Initiate({0x41, 0x08, 0x10, 0x00, 10, 0, 0, 0}), Segment({0x11, 0xAA, 0xBB})}, false},
    };
    for (const EHandle kind : kHandles)
    {
        const HANDLE handle = Open(kind);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + c.name);
            std::vector<SAnswer> answers = c.answers;
            const bool asksAgain = kind == EHandle::Routed && c.atTheInitiate;
            if (asksAgain)
                answers.push_back(c.answers.front());
            Answer(kind, answers);
            BYTE data[16];
            std::memset(data, 0xEE, sizeof data);
            DWORD read = 0xEEEE;
            DWORD code = kUntouched;
            EXPECT_FALSE(VCM_GetObject(handle, c.index, 0, data, c.size, &read, &code));
            EXPECT_EQ(code, kCutShort) << std::hex << code;
            EXPECT_EQ(read, 0u);
            EXPECT_EQ(Bytes(data, data + sizeof data), Bytes(sizeof data, 0xEE));
            EXPECT_EQ(AbortsSent(), std::vector<Bytes>(asksAgain ? 2 : 1, Abort(c.index, kCutShort)));
            EXPECT_EQ(server->Unused(), 0u);
        }
    }
}

// A segment answered with the other toggle ends the transfer with the toggle's abort,
// 0x05030000, and fails with that code, reading and writing alike; after the server's last
// segment no abort goes (the server has ended the transfer).
TEST_F(SdoClientTest, AToggleAbortCarries0x05030000OnEveryHandle)
{
    const Bytes ten = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    for (const EHandle kind : kHandles)
    {
        SCOPED_TRACE(NameOf(kind));
        const HANDLE handle = Open(kind);
        BYTE data[16] = {};
        DWORD count = 0;
        DWORD code = kUntouched;
        Answer(kind, {Initiate({0x41, 0x08, 0x10, 0x00, 10, 0, 0, 0}), Segment({0x10, 'a', 'b', 'c', 'd', 'e', 'f', 'g'})});
        EXPECT_FALSE(VCM_GetObject(handle, 0x1008, 0, data, 10, &count, &code));
        EXPECT_EQ(code, kToggle) << std::hex << code;
        EXPECT_EQ(AbortsSent(), std::vector<Bytes>{Abort(0x1008, kToggle)});

        Answer(kind, {Initiate({0x60, 0x00, 0x21, 0x00, 0, 0, 0, 0}), Segment({0x30, 0, 0, 0, 0, 0, 0, 0})});
        code = kUntouched;
        EXPECT_FALSE(VCM_SetObject(handle, 0x2100, 0, ten.data(), 10, &count, &code));
        EXPECT_EQ(code, kToggle) << std::hex << code;
        EXPECT_EQ(AbortsSent(), std::vector<Bytes>{Abort(0x2100, kToggle)});

        Answer(kind, {Initiate({0x41, 0x08, 0x10, 0x00, 5, 0, 0, 0}), Segment({0x15, 'a', 'b', 'c', 'd', 'e', 0, 0})});
        code = kUntouched;
        EXPECT_FALSE(VCM_GetObject(handle, 0x1008, 0, data, 10, &count, &code));
        EXPECT_EQ(code, kToggle) << std::hex << code;
        EXPECT_TRUE(AbortsSent().empty());
        EXPECT_EQ(server->Unused(), 0u);
    }
}

// CiA 301 lets a server answer any object in segments: a 2-byte object announced so is read
// into 2 or 4 bytes, as an expedited answer would be, without an abort. One larger than the read
// is not: its transfer ends with an abort.
TEST_F(SdoClientTest, ASegmentedAnswerToAReadOfOneToFourBytesIsTakenWhenItsSizeFits)
{
    const std::vector<SAnswer> twoBytes = {Initiate({0x41, 0x41, 0x60, 0x00, 2, 0, 0, 0}),
                                           Segment({0x0B, 0x37, 0x02, 0, 0, 0, 0, 0})};
    for (const EHandle kind : kHandles)
    {
        SCOPED_TRACE(NameOf(kind));
        const HANDLE handle = Open(kind);
        for (const DWORD size : {DWORD{2}, DWORD{4}})
        {
            SCOPED_TRACE(size);
            Answer(kind, twoBytes);
            BYTE data[4] = {0xEE, 0xEE, 0xEE, 0xEE};
            DWORD read = 0;
            DWORD code = kUntouched;
            ASSERT_TRUE(VCM_GetObject(handle, 0x6041, 0, data, size, &read, &code)) << std::hex << code;
            EXPECT_EQ(code, 0u);
            EXPECT_EQ(Bytes(data, data + 2), (Bytes{0x37, 0x02}));
            // Behind a gateway the controller answers the drive's read expedited, without a size,
            // in four bytes, as it answers every object up to four bytes.
            const DWORD expected = kind == EHandle::Routed ? size : 2;
            EXPECT_EQ(read, expected);
            EXPECT_TRUE(AbortsSent().empty());
        }
        Answer(kind, {Initiate({0x41, 0x41, 0x60, 0x00, 6, 0, 0, 0})});
        BYTE data[4] = {};
        DWORD read = 0;
        DWORD code = kUntouched;
        EXPECT_FALSE(VCM_GetObject(handle, 0x6041, 0, data, 4, &read, &code));
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(AbortsSent().size(), 1u);
    }
}

// A node id outside 1 to 127 is refused on every handle of a CANopen device with 0x1000000C,
// nothing sent: the id set before stays, and the next read goes to it.
TEST_F(SdoClientTest, NodeIdsOutside1To127AreRefusedWithNothingOnTheBus)
{
    for (const EHandle kind : kHandles)
    {
        SCOPED_TRACE(NameOf(kind));
        const HANDLE handle = Open(kind);
        const BYTE before = kind == EHandle::Routed ? kRoutedNode : kServerNode;
        for (const BYTE nodeId : {BYTE{0}, BYTE{128}, BYTE{255}})
        {
            SCOPED_TRACE(static_cast<int>(nodeId));
            DWORD code = kUntouched;
            const BOOL result = kind == EHandle::Plc ? VCM_SetPlcSettings(handle, nodeId, &code)
                                                     : VCM_SetDriveSettings(handle, nodeId, &code);
            EXPECT_FALSE(result);
            EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
            BYTE held = 0;
            EXPECT_TRUE(VCM_GetDriveSettings(handle, &held, &code));
            EXPECT_EQ(held, before);
        }
        EXPECT_TRUE(TakeSentFrames().empty());
        Answer(kind, {Initiate({0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00})});
        BYTE data[4] = {};
        DWORD read = 0;
        DWORD code = kUntouched;
        EXPECT_TRUE(VCM_GetObject(handle, 0x1000, 0, data, 4, &read, &code)) << std::hex << code;
    }
}
} // namespace
