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
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    ASSERT_EQ(write(fd, "\x02ping\x03", 6), 6);
    std::string back;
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

TEST(ZunasimPty, RejectsWhatItDoesNotServe)
{
    const std::vector<std::vector<std::string>> cases = {
        {"no-such-device"}, {"--stack", "TARLO_RS232", "ZUNA2 P"}, {"--stack", "CANopen", "ZUNA2"}, {"--port"}};
    for (const auto& arguments : cases)
    {
        zunasim_test::ZunasimPty program(arguments);
        ASSERT_GT(program.pid, 0);
        int status = -1;
        ASSERT_TRUE(program.Exited(10000, &status)) << arguments.back();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments.back();
    }
}

}  // namespace
}  // namespace ZunasimPtyTestLocal
