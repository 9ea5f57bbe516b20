#pragma once
// The standalone simulator zunasim-pty as a child process, with a pipe on its standard input and
// output (and on its standard error when asked, and /dev/null as its input when asked);
// under the tests' emulator when the tree is cross-built. Killed at the end unless it ended by
// itself.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zunasim_test
{
struct SStart
{
    // Its standard error on a pipe too (ReadErrorLine).
    bool captureErrors = false;
    // Its standard input at its end from the start (/dev/null), not a pipe left open: a pipe
    // closed after the start may still be open when the program looks.
    bool inputAtEnd = false;
    // NAME=value entries it gets in its environment besides this process's.
    std::vector<std::string> environment;
};

// Starts the standalone simulator with a pipe on its stdin and stdout.
struct ZunasimPty
{
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    int errorsFromChild = -1;

    explicit ZunasimPty(std::vector<std::string> args, SStart start = {})
    {
        int in[2] = {-1, -1}, out[2], err[2] = {-1, -1};
        if ((!start.inputAtEnd && pipe(in) != 0) || pipe(out) != 0 || (start.captureErrors && pipe(err) != 0))
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (start.inputAtEnd)
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        else
        {
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
            posix_spawn_file_actions_addclose(&actions, in[1]);
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (start.captureErrors)
        {
            posix_spawn_file_actions_adddup2(&actions, err[1], 2);
            posix_spawn_file_actions_addclose(&actions, err[0]);
        }
        args.insert(args.begin(), ZUNASIM_PTY_PROGRAM);
        std::string launcher = ZUNASIM_PTY_EMULATOR;
        if (!launcher.empty())
            args.insert(args.begin(), launcher);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** entry = environ; *entry; ++entry)
            envp.push_back(*entry);
        for (auto& entry : start.environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (!start.inputAtEnd)
            close(in[0]);
        close(out[1]);
        if (start.captureErrors)
            close(err[1]);
        toChild = in[1];
        fromChild = out[0];
        errorsFromChild = err[0];
    }
    ~ZunasimPty()
    {
        if (toChild >= 0)
            close(toChild);
        if (fromChild >= 0)
            close(fromChild);
        if (errorsFromChild >= 0)
            close(errorsFromChild);
        if (pid > 0 && !Exited(0))
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // A line of its standard output, or of its standard error when captured.
    std::string ReadLine(int timeoutMs) { return ReadLineFrom(fromChild, timeoutMs); }
    std::string ReadErrorLine(int timeoutMs) { return ReadLineFrom(errorsFromChild, timeoutMs); }
    std::string ReadLineFrom(int fd, int timeoutMs)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char c = 0;
        while (fd >= 0 && std::chrono::steady_clock::now() < deadline)
        {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0)
                continue;
            if (read(fd, &c, 1) != 1 || c == '\n')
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
    // Closes its standard input, which ends it.
    void CloseInput()
    {
        if (toChild >= 0)
            close(toChild);
        toChild = -1;
    }
};
} // namespace zunasim_test
