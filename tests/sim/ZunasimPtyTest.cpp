/*
 * Runs the simulator as a child process and checks what shows from outside: the first line it
 * prints, the bytes its terminal returns and its exit status. A served device prints its
 * terminal's path on standard output, and the tests read that line before they open the path or
 * send a signal. Waits for output and exit are bounded, so a hanging child fails the test instead
 * of blocking it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <termios.h>

#include "ZunasimPtyProgram.h"

namespace ZunasimPtyTestLocal
{
namespace
{
TEST(ZunasimPty, ServesEchoUntilStdinCloses)
{
    zunasim_test::ZunasimPty program({"echo"});
    ASSERT_GT(program.pid, 0);
    const std::string path = program.ReadLine(10000);
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    tcgetattr(fd, &tio);
    // Raw mode keeps the line discipline from holding bytes back until a newline and from taking
    // 0x03 as the interrupt character.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    ASSERT_EQ(write(fd, "\x02ping\x03", 6), 6);
    std::string back;
    // The echo may come in pieces, so they are gathered up to six bytes; if nothing arrives, 100
    // polls of 50 ms give up after about 5 seconds.
    for (int i = 0; i < 100 && back.size() < 6; ++i)
    {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 50) > 0)
        {
            char buf[16];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                back.append(buf, size_t(n));
        }
    }
    close(fd);
    EXPECT_EQ(back, "\x02ping\x03");

    program.CloseInput();
    int status = -1;
    ASSERT_TRUE(program.Exited(10000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Started beside a host with nothing on its standard input, it would end at once: it says so in
// its first line and ends; with --ignore-stdin it serves until SIGTERM ends it, well.
TEST(ZunasimPty, SaysWhyItEndsAtOnceAndEndsWellAtSigterm)
{
    zunasim_test::ZunasimPty atEnd({"echo"}, {.captureErrors = true, .inputAtEnd = true, .environment = {}});
    ASSERT_GT(atEnd.pid, 0);
    const std::string said = atEnd.ReadErrorLine(10000);
    EXPECT_NE(said.find("ends at once"), std::string::npos) << said;
    EXPECT_NE(said.find("--ignore-stdin"), std::string::npos) << said;
    int status = -1;
    ASSERT_TRUE(atEnd.Exited(10000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    EXPECT_EQ(atEnd.ReadLine(0), "") << "no terminal was served";

    // The controller with its drive, whose clock runs a thread of its own.
    zunasim_test::ZunasimPty served({"--ignore-stdin", "ZUNA2 P"});
    ASSERT_GT(served.pid, 0);
    ASSERT_EQ(served.ReadLine(10000).rfind("/dev/pts/", 0), 0u);
    served.CloseInput();
    EXPECT_FALSE(served.Exited(200)) << "it serves on";
    kill(served.pid, SIGTERM);
    ASSERT_TRUE(served.Exited(10000, &status));
    // SIGTERM's default action would show here as an end by signal, so a normal exit means the
    // program handled it.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

TEST(ZunasimPty, RejectsWhatItDoesNotServe)
{
    const std::vector<std::vector<std::string>> cases = {
        {"no-such-device"}, {"--stack", "TARLO_RS232", "ZUNA2 P"}, {"--stack", "CANopen", "ZUNA2"}, {"--port"}};
    for (const auto& arguments : cases)
    {
        // Standard input stays an open pipe, so the exit with status 2 comes from the arguments
        // and not from the input's end.
        zunasim_test::ZunasimPty program(arguments);
        ASSERT_GT(program.pid, 0);
        int status = -1;
        ASSERT_TRUE(program.Exited(10000, &status)) << arguments.back();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments.back();
    }
}

}  // namespace
}  // namespace ZunasimPtyTestLocal
