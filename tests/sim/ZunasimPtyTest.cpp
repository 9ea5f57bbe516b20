#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace ZunasimPtyTestLocal
{
namespace
{

namespace {

// Starts the standalone simulator with a pipe on its stdin and stdout.
struct Program
{
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;

    explicit Program(std::vector<std::string> args)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), ZUNASIM_PTY_PROGRAM);
        std::string launcher = ZUNASIM_PTY_EMULATOR;
        if (!launcher.empty())
            args.insert(args.begin(), launcher);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        fromChild = out[0];
    }
    ~Program()
    {
        if (toChild >= 0)
            close(toChild);
        if (fromChild >= 0)
            close(fromChild);
        if (pid > 0 && !Exited(0))
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string ReadLine(int timeoutMs)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char c = 0;
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd pfd{fromChild, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0)
                continue;
            if (read(fromChild, &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        return line;
    }
    // Waits up to timeoutMs for the program to end; fills its exit status.
    bool Exited(int timeoutMs, int* status = nullptr)
    {
        for (int waited = 0;; waited += 10)
        {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid)
            {
                pid = -1;
                if (status)
                    *status = st;
                return true;
            }
            if (waited >= timeoutMs)
                return false;
            usleep(10000);
        }
    }
};

} // namespace

TEST(ZunasimPty, ServesEchoUntilStdinCloses)
{
    Program program({"echo"});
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

    close(program.toChild);
    program.toChild = -1;
    int status = -1;
    ASSERT_TRUE(program.Exited(10000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ZunasimPty, RejectsAnUnknownKind)
{
    Program program({"no-such-device"});
    ASSERT_GT(program.pid, 0);
    int status = -1;
    ASSERT_TRUE(program.Exited(10000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace
}  // namespace ZunasimPtyTestLocal
