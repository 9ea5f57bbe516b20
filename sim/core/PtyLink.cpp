/*
 * Opens a pseudo-terminal pair and moves bytes through its master side with time limits. The
 * master is non-blocking, so reads and writes try first or poll, and each call measures its waits
 * against one deadline fixed at its start. A second descriptor on the slave stays open for the
 * link's whole life; it keeps the line up while others open and close the slave, and lets the link
 * look at the slave's input queue.
 */
#include "sim/core/PtyLink.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zsim {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time as no limit. Fractions are cut off, so 0.9 ms
// left already counts as expired.
int RemainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads errno, so a caller that cleans up first must put the original value back.
[[noreturn]] void ThrowErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PtyLink::PtyLink()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        ThrowErrno("posix_openpt");
    char name[128] = {};
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0)
    {
        // The destructor does not run when a constructor throws, so the master is closed by hand;
        // close may overwrite errno, which the exception is to report.
        const int saved = errno;
        ::close(m_master);
        errno = saved;
        ThrowErrno("pseudo-terminal set-up");
    }
    m_slavePath = name;
    m_slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slaveKeeper < 0)
    {
        const int saved = errno;
        ::close(m_master);
        errno = saved;
        ThrowErrno("open pseudo-terminal slave");
    }
    // Raw from the start, so that nothing echoes or translates bytes before the library has set
    // its own mode.
    termios tio{};
    if (tcgetattr(m_slaveKeeper, &tio) == 0)
    {
        cfmakeraw(&tio);
        tcsetattr(m_slaveKeeper, TCSANOW, &tio);
    }
}

PtyLink::~PtyLink()
{
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyLink::Write(const std::vector<uint8_t>& bytes, int timeoutMs)
{
    return Write(bytes.data(), bytes.size(), timeoutMs);
}

bool PtyLink::Write(const uint8_t* data, size_t size, int timeoutMs)
{
    // The deadline covers the whole buffer, not each piece. One write is tried even with a
    // time-out of 0, and false may mean that part of the data has gone out.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::write(m_master, data + done, size - done);
        if (n > 0)
        {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full terminal buffer is worth waiting for; other errors end the call, such as the bad
        // descriptor left by HangUp.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const int left = RemainingMs(deadline);
        if (left == 0)
            return false;
        pollfd pfd{m_master, POLLOUT, 0};
        ::poll(&pfd, 1, left < 10 ? left : 10);
    }
    return true;
}

std::vector<uint8_t> PtyLink::Read(size_t maxBytes, int timeoutMs)
{
    std::vector<uint8_t> out;
    if (maxBytes == 0)
        return out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;)
    {
        pollfd pfd{m_master, POLLIN, 0};
        // After HangUp the descriptor is -1, which poll ignores, so the call waits out its time
        // and returns nothing instead of spinning.
        const int r = ::poll(&pfd, 1, RemainingMs(deadline));
        if (r > 0 && (pfd.revents & POLLIN))
            break;
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0)
        {
            // A hang-up cannot happen while the keeper is open, but do not spin if it does.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (RemainingMs(deadline) == 0)
            return out;
    }
    out.resize(maxBytes);
    size_t got = 0;
    // Takes what has already arrived, up to maxBytes, and stops when the non-blocking read finds
    // no more; it does not wait for the buffer to fill.
    while (got < maxBytes)
    {
        const ssize_t n = ::read(m_master, out.data() + got, maxBytes - got);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    out.resize(got);
    return out;
}

std::vector<uint8_t> PtyLink::ReadExactly(size_t count, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> out;
    while (out.size() < count)
    {
        // Asks only for what is lacking, so bytes of the next message stay in the terminal. If 5
        // of 8 bytes came first, the next read asks for 3 within the time left; on time-out the
        // short result is returned.
        const auto part = Read(count - out.size(), RemainingMs(deadline));
        if (part.empty())
            break;
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

bool PtyLink::WaitSlaveInput(size_t count, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int queued = 0;
        // Counts the bytes written to the master that the slave's reader has not yet taken,
        // without consuming them.
        if (::ioctl(m_slaveKeeper, FIONREAD, &queued) == 0 && static_cast<size_t>(queued) >= count)
            return true;
        if (RemainingMs(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PtyLink::HangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    // Keeps the destructor from closing the descriptor again, by when its number may belong to
    // another file.
    m_master = -1;
}

void PtyLink::Discard()
{
    uint8_t scratch[512];
    // Ends once the queue is empty, because the master does not block.
    while (::read(m_master, scratch, sizeof scratch) > 0)
    {
    }
}

} // namespace zsim
