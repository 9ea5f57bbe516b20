// The nodes a host names in ZUNASIM_CAN_NODES: NODE-ID=DEVICE entries, comma-separated; what is
// not understood is left out and said. The faults of ZUNASIM_FAULTS, taken whole or not at all.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/devices/EchoResponder.h"
#include "sim/devices/EnvironmentFaults.h"
#include "sim/devices/EnvironmentLineFaults.h"
#include "sim/devices/EnvironmentNodes.h"

namespace EnvironmentNodesTestLocal
{
namespace
{
using zunasim::ParseEnvironmentFaults;
using zunasim::ParseEnvironmentNodes;
using zunasim::SEnvironmentFault;
using zunasim::SEnvironmentNode;

TEST(EnvironmentNodes, EntriesAreNodeIdsWithTheirDevices)
{
    struct Case
    {
        const char* text;
        std::vector<SEnvironmentNode> nodes;
        size_t errors;
    };
    const Case cases[] = {
        {"1=ZUNA2", {{1, "ZUNA2"}}, 0},
        {" 1 = ZUNA2 , 2=ZUNA2 P,, 127=ZUNA2", {{1, "ZUNA2"}, {2, "ZUNA2 P"}, {127, "ZUNA2"}}, 0},
        {"", {}, 0},
        // Out of range, not a number, no device, an unknown device, a node id taken twice.
        {"0=ZUNA2,128=ZUNA2,x=ZUNA2,3,4=ZUNA,5=ZUNA2,5=ZUNA2 P", {{5, "ZUNA2"}}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<std::string> errors;
        EXPECT_EQ(ParseEnvironmentNodes(c.text, &errors), c.nodes);
        EXPECT_EQ(errors.size(), c.errors);
    }
    std::vector<std::string> errors;
    ParseEnvironmentNodes("9=ZUNA3", &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"9=ZUNA3\""), std::string::npos) << errors[0];
}
TEST(EnvironmentFaults, EveryEntryIsUnderstoodOrNoFaultIsTaken)
{
    using Kind = SEnvironmentFault::Kind;
    const auto Fault = [](Kind kind, uint8_t node, uint32_t code, int frames, uint16_t index = 0,
                          uint8_t subIndex = 0) { return SEnvironmentFault{kind, node, index, subIndex, code, frames}; };
    using When = SEnvironmentFault::When;
    const auto FaultWhen = [&](uint8_t node, uint32_t code, When when, uint32_t milliseconds, int32_t position) {
        SEnvironmentFault fault = Fault(Kind::Fault, node, code, 0);
        fault.when = when;
        fault.milliseconds = milliseconds;
        fault.position = position;
        return fault;
    };
    struct Case
    {
        const char* text;
        std::vector<SEnvironmentFault> faults;
        size_t errors;
    };
    const Case cases[] = {
        {"", {}, 0},
        {"silent 2", {Fault(Kind::Silent, 2, 0, 0)}, 0},
        {" silent 0x7F  after 100 ,, drop every 1", {Fault(Kind::Silent, 127, 0, 100), Fault(Kind::Drop, 0, 0, 1)}, 0},
        {"abort 1 0x6064:0 0x08000022,corrupt every 7",
         {Fault(Kind::Abort, 1, 0x08000022, 0, 0x6064, 0), Fault(Kind::Corrupt, 0, 0, 7)}, 0},
        {"fault 3", {Fault(Kind::Fault, 3, 0x8611, 0)}, 0},
        {"fault 3 code 0x2310 after 5", {Fault(Kind::Fault, 3, 0x2310, 5)}, 0},
        {"noswitch 4", {Fault(Kind::NoSwitch, 4, 0, 0)}, 0},
        // A time on the simulation's clock after the first move's start, or a position.
        {"fault 3 after 250 ms, fault 2 code 0x2310 at -5000",
         {FaultWhen(3, 0x8611, When::AfterMoveStart, 250, 0), FaultWhen(2, 0x2310, When::AtPosition, 0, -5000)},
         0},
        {"fault 1 at 0x10,fault 1 at -2147483648, fault 1 at 2147483647, fault 1 after 0 ms",
         {FaultWhen(1, 0x8611, When::AtPosition, 0, 16), FaultWhen(1, 0x8611, When::AtPosition, 0, INT32_MIN),
          FaultWhen(1, 0x8611, When::AtPosition, 0, INT32_MAX), FaultWhen(1, 0x8611, When::AfterMoveStart, 0, 0)},
         0},
        // One entry wrong: nothing is taken.
        {"silent 1, drop every 0", {}, 1},
        // Node ids out of range or not numbers, a missing or extra word, words out of order,
        // numbers out of range or signed, an unknown fault.
        {"silent 0, silent 128, silent one, silent, silent 1 after, silent 1 after 2 3, fault 1 after 2 code 3, "
         "abort 1 0x6064 0x08000022, abort 1 0x10000:0 1, abort 1 0x6064:0x100 1, abort 1 0x6064:0 0, "
         "fault 1 code 0x10000, drop every -1, corrupt each 2, drop every 0x, freeze 1, noswitch, noswitch 1 after 2",
         {},
         18},
        // A position missing, not a number or beyond 32 bits, a time in other units or signed, two
        // moments, a time for a node's silence.
        {"fault 1 at, fault 1 at x, fault 1 at --5, fault 1 at 2147483648, fault 1 at -2147483649, fault 1 after 5 s, "
         "fault 1 after -5 ms, fault 1 after ms, fault 1 at 5000 after 5, fault 1 after 5 ms at 5, fault 1 at 5 code 2, "
         "silent 1 after 5 ms",
         {},
         12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<std::string> errors;
        EXPECT_EQ(ParseEnvironmentFaults(c.text, &errors), c.faults);
        EXPECT_EQ(errors.size(), c.errors);
    }
    std::vector<std::string> errors;
    ParseEnvironmentFaults("drop  every   x", &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("\"drop every x\" is not one of: silent NODE [after N], ", 0), 0u) << errors[0];
}
// The answers of a line under its faults, byte for byte: six requests of one byte each, the
// echo answering each with itself.
TEST(EnvironmentLineFaults, TheFaultsFallOnTheAnswersTheyCount)
{
    struct Sink : zsim::ByteSink
    {
        void Answer(const std::vector<uint8_t>& bytes) override { answers.push_back(bytes); }
        std::vector<std::vector<uint8_t>> answers;
    };
    using Answers = std::vector<std::vector<uint8_t>>;
    struct Case
    {
        const char* what;
        void (*set)(zunasim::FaultyLine&);
        Answers answers;
    };
    const Case cases[] = {
        {"none", [](zunasim::FaultyLine&) {}, {{1}, {2}, {3}, {4}, {5}, {6}}},
        {"every third lost", [](zunasim::FaultyLine& l) { l.DropEvery(3); }, {{1}, {2}, {4}, {5}}},
        {"every second with its last byte inverted", [](zunasim::FaultyLine& l) { l.CorruptEvery(2); },
         {{1}, {0xFD}, {3}, {0xFB}, {5}, {0xF9}}},
        {"silent after four", [](zunasim::FaultyLine& l) { l.SilentAfter(4); }, {{1}, {2}, {3}, {4}}},
        {"silent at once", [](zunasim::FaultyLine& l) { l.SilentAfter(0); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zunasim::FaultyLine line(std::make_shared<zsim::EchoResponder>());
        c.set(line);
        Sink sink;
        for (uint8_t request = 1; request <= 6; ++request)
            line.OnBytes(&request, 1, sink);
        EXPECT_EQ(sink.answers, c.answers);
        EXPECT_EQ(line.Answers(), 6u) << "lost answers count too";
    }

    // What comes after N answers comes once the N-th has gone out, before the next request.
    zunasim::FaultyLine line(std::make_shared<zsim::EchoResponder>());
    std::vector<uint64_t> seenAt;
    line.AfterAnswers(2, [&] { seenAt.push_back(line.Answers()); });
    line.AfterAnswers(0, [&] { seenAt.push_back(line.Answers()); });
    Sink sink;
    for (uint8_t request = 1; request <= 4; ++request)
        line.OnBytes(&request, 1, sink);
    EXPECT_EQ(seenAt, (std::vector<uint64_t>{0, 2}));
}
} // namespace
} // namespace EnvironmentNodesTestLocal
