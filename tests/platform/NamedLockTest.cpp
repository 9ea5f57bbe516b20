/*
 * Tests CNamedLock, a lock shared between processes by name, and the process identity functions
 * that tell a running process from a later one with the same id. The lock tests first point the
 * registry folder at a temporary one, because the lock files live in its "locks" folder, and a
 * forked child inherits that setting. StartHolder provides a second process that takes a lock and
 * keeps it until it is killed, so the tests can see what its death releases. Timed checks use the
 * steady clock with some slack below the expected wait and plenty above.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "RegistryFolder.h"
#include "platform/NamedLock.h"
#include "platform/ProcessIdentity.h"

namespace NamedLockTestLocal
{
namespace
{

namespace
{
using Clock = std::chrono::steady_clock;

long MillisecondsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A child that takes the lock, reports it through a pipe and then waits to be killed.
pid_t StartHolder(const char* name)
{
    // The pipe tells the parent when the lock is really held; without it the test might try the
    // lock before the child had taken it.
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        close(ready[0]);
        CNamedLock lock(name);
        // The child must never return into the test program, so it answers with one byte and then
        // pauses for good. The lock object is thus never destroyed, and only the end of the
        // process can free the lock.
        const char answer = lock.Acquire(2000) ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        for (;;)
            pause();
    }
    // With the parent's copy of the write end closed, read returns 0 if the child dies without
    // answering, where it would otherwise block for ever. The same happens after a failed fork,
    // and -1 is returned.
    close(ready[1]);
    char answer = 0;
    const bool held = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    if (!held && child > 0)
    {
        // A child that did not get the lock is ended and reaped here, since the caller receives
        // only -1 and could not do it.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}
} // namespace

TEST(NamedLock, AKilledHolderReleasesAndWaitsAreBounded)
{
    CTemporaryRegistryFolder folder;
    const pid_t holder = StartHolder("Tarlo-UsbDeviceInfoHandling");
    ASSERT_GT(holder, 0);

    CNamedLock lock("Tarlo-UsbDeviceInfoHandling");
    auto start = Clock::now();
    EXPECT_FALSE(lock.Acquire(200));
    long spent = MillisecondsSince(start);
    EXPECT_GE(spent, 190);
    EXPECT_LT(spent, 2000);
    // Another name is another lock, so it is free although the first one is still held by the
    // child.
    CNamedLock otherName("Tarlo-HidDeviceInfoHandling");
    EXPECT_TRUE(otherName.Acquire(0));

    // SIGKILL cannot be caught, so no destructor runs in the holder and the system has to drop the
    // lock. Waiting for the child makes sure that it has ended before the time is taken.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    start = Clock::now();
    EXPECT_TRUE(lock.Acquire(5000));
    // Far below the 5000 ms allowed: the lock must be free at once, not at the end of the wait.
    EXPECT_LT(MillisecondsSince(start), 1000);
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_TRUE(lock.Release());
    EXPECT_FALSE(lock.Release());
}

TEST(NamedLock, ObjectsOfOneNameExcludeEachOtherInOneProcess)
{
    CTemporaryRegistryFolder folder;
    CNamedLock first("shared");
    CNamedLock second("shared");
    ASSERT_TRUE(first.Acquire(0));
    // Exclusion has to work between two objects of one process as well, not only between
    // processes.
    EXPECT_FALSE(second.Acquire(50));

    // Held once, like a semaphore of count one: the same object's second take waits for a
    // release, which another thread may give. The wait is timed from before the thread starts,
    // since the thread's sleep may begin well before this thread runs on.
    const auto start = Clock::now();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(first.Release());
    });
    EXPECT_TRUE(first.Acquire(3000));
    EXPECT_GE(MillisecondsSince(start), 90);
    // The thread refers to first and must be joined before it goes out of scope.
    releaser.join();
    EXPECT_TRUE(first.Release());
    EXPECT_TRUE(second.Acquire(0));
}

TEST(NamedLock, NamesStayInsideTheLockFolder)
{
    CTemporaryRegistryFolder folder;
    CNamedLock lock("../../etc/x y");
    EXPECT_EQ(lock.GetFilePath().rfind(folder.Path() + "/locks/", 0), 0u);
    // "/locks/" has 7 characters, so the search starts at the first character of the file name.
    // With a folder path of 25 characters that is index 32. No further slash may follow, so the
    // "../" parts cannot lead elsewhere.
    EXPECT_EQ(lock.GetFilePath().find('/', folder.Path().size() + 7), std::string::npos);
    EXPECT_TRUE(lock.Acquire(0));
}

TEST(ProcessIdentity, AReusedIdIsNotTheOldProcess)
{
    const SProcessIdentity self = CurrentProcessIdentity();
    EXPECT_EQ(self.processId, static_cast<DWORD>(getpid()));
    EXPECT_NE(self.startTime, 0u);
    EXPECT_TRUE(IsSameProcessRunning(self));
    EXPECT_TRUE(IsProcessRunning(self.processId));

    SProcessIdentity impostor = self;
    impostor.startTime += 1;  // same id, another start: another process
    EXPECT_FALSE(IsSameProcessRunning(impostor));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        for (;;)
            pause();
    }
    SProcessIdentity childIdentity;
    ASSERT_TRUE(ReadProcessIdentity(static_cast<DWORD>(child), childIdentity));
    // Not earlier than the parent's start; equal is allowed, because both may start within one
    // clock tick.
    EXPECT_GE(childIdentity.startTime, self.startTime);
    EXPECT_TRUE(IsSameProcessRunning(childIdentity));
    // kill only sends the signal, so the loop polls for the end of the child, at most 2000 times 5
    // ms or about 10 seconds.
    kill(child, SIGKILL);
    // Ended but not yet reaped: already not running.
    for (int i = 0; i < 2000 && IsProcessRunning(static_cast<DWORD>(child)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(IsSameProcessRunning(childIdentity));
    // Reaping comes last because until then the id stays taken by the dead child and cannot pass
    // to a new process.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsProcessRunning(static_cast<DWORD>(child)));
    EXPECT_FALSE(IsProcessRunning(0));
}

}  // namespace
}  // namespace NamedLockTestLocal
