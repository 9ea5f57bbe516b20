// A host that sets its simulated world up by the environment alone, as the README tells: the
// drive of ZUNASIM_CAN_NODES with the faults of ZUNASIM_FAULTS, seen through the exports by a
// host program of its own (the simulation reads the environment once per process).

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ApiWorld.h"

namespace
{
// The lines the environment host printed on standard output and error, without the library's
// log.
std::vector<std::string> RunEnvironmentHost(const std::string& faults, const std::string& commands)
{
    const std::string command = "env ZUNASIM_CAN_NODES='1=ZUNA2' ZUNASIM_FAULTS='" + faults + "' " +
                                ZUNA_HOST_EMULATOR + " " + ZUNA_ENVIRONMENT_HOST + " " + commands + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {"popen failed"};
    std::string output;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
        output += chunk.data();
    const int status = pclose(pipe);
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ZunaPCmd: ", 0) != 0)
            lines.push_back(line);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        lines.push_back("host failed with status " + std::to_string(status));
    return lines;
}

// Each line begins as expected.
void ExpectLines(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    std::string shown;
    for (const std::string& line : lines)
        shown += line + "\n";
    ASSERT_EQ(lines.size(), expected.size()) << shown;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << "line " << i << " is not \"" << expected[i] << "\"\n" << shown;
}

using EnvironmentHostTest = apitest::ApiTest;

TEST_F(EnvironmentHostTest, FaultsAreSwitchedOnByTheEnvironment)
{
    struct Case
    {
        const char* faults;
        // Each line printed begins so.
        std::vector<std::string> lines;
    };
    const std::string notUnderstood = "zunasim: ZUNASIM_FAULTS: \"silent one\" is not one of: silent NODE";
    const std::string ignored = "zunasim: ZUNASIM_FAULTS: ignored, no fault is switched on";
    // A fresh drive has no error.
    const std::vector<std::string> unharmed = {"fault 0", "reads 20: 0 failed", "fault 0", "errors 0: (0x08000024)"};
    const Case cases[] = {
        {"", unharmed},
        // The fault state's read is the first of the ten answers.
        {"silent 1 after 10", {"fault 0", "reads 20: 11 failed", "fault failed", "errors failed"}},
        {"abort 1 0x6064:0 0x08000022", {"fault 0", "reads 20: 20 failed, code 0x08000022", "fault 0", "errors 0"}},
        {"fault 1 code 0x2310", {"fault 1", "reads 20: 0 failed", "fault 1", "errors 1: 0x2310 (0x08000024)"}},
        {"fault 1 after 5", {"fault 0", "reads 20: 0 failed", "fault 1", "errors 1: 0x8611 (0x08000024)"}},
        // Every fourth frame: the answer to every other read.
        {"drop every 4", {"fault 0", "reads 20: 10 failed", "fault", "errors"}},
        // Every second frame: every answer.
        {"corrupt every 2", {"fault failed", "reads 20: 20 failed", "fault failed", "errors failed"}},
        {"silent one, drop every 4", {notUnderstood, ignored, unharmed[0], unharmed[1], unharmed[2], unharmed[3]}},
        {"silent 5", {"zunasim: ZUNASIM_FAULTS: node 5 is not one of ZUNASIM_CAN_NODES", ignored, unharmed[0],
                      unharmed[1], unharmed[2], unharmed[3]}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.faults);
        ExpectLines(RunEnvironmentHost(c.faults, "fault reads 20 fault errors"), c.lines);
    }
}

// A fault at a time after the move's start, on the simulation's clock, or where the axis passes a
// position: the axis stands where its fault reaction (with the profile deceleration) from there
// ends, however fast the host polls. The profile of a fresh drive: 1000 rpm (33333 counts/s), 10000
// rpm/s up and down; it stands at -2000.
TEST_F(EnvironmentHostTest, AFaultAtATimeOrAPositionIsSwitchedOnByTheEnvironment)
{
    struct Case
    {
        const char* faults;
        const char* commands;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", "move 0 position fault", {"move 0: reached", "position 0", "fault 0"}},
        // At full speed after 100 ms, 1667 counts on: as far again to stand.
        {"fault 1 code 0x2310 after 100 ms", "move 20000 position fault errors",
         {"move 20000: failed, code 0x00002310", "position 1333", "fault 1", "errors 1: 0x2310 (0x08000024)"}},
        // Passing -1500 at 18257 counts/s, still speeding up: 500 counts to stand.
        {"fault 1 at -1500", "move 0 position fault errors",
         {"move 0: failed, code 0x00008611", "position -1000", "fault 1", "errors 1: 0x8611 (0x08000024)"}},
        // Not on the move's way.
        {"fault 1 at -2500", "move 0 position fault", {"move 0: reached", "position 0", "fault 0"}},
        {"fault 1 at 1.5", "move 0 fault",
         {"zunasim: ZUNASIM_FAULTS: \"fault 1 at 1.5\" is not one of: silent NODE",
          "zunasim: ZUNASIM_FAULTS: ignored, no fault is switched on", "move 0: reached", "fault 0"}},
        {"fault 2 after 10 ms", "fault",
         {"zunasim: ZUNASIM_FAULTS: node 2 is not one of ZUNASIM_CAN_NODES",
          "zunasim: ZUNASIM_FAULTS: ignored, no fault is switched on", "fault 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.faults);
        ExpectLines(RunEnvironmentHost(c.faults, c.commands), c.lines);
    }
}

// A homing that seeks a switch, with the machine's switches and without them ("noswitch"): a
// host's homing error comes from the drive's homing error bit. Homing on the current position
// needs no switch.
TEST_F(EnvironmentHostTest, AHomingFaultIsSwitchedOnByTheEnvironment)
{
    ExpectLines(RunEnvironmentHost("", "home 17 1234 home 35 500"),
                {"home 17: attained, position 1234", "home 35: attained, position 500"});
    ExpectLines(RunEnvironmentHost("noswitch 1", "home 17 1234 home 35 500"),
                {"home 17: failed, code 0x51000002", "home 35: attained, position 500"});
}
} // namespace
