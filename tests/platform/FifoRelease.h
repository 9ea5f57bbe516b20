#pragma once
// A FIFO for the opens that must not wait on it: without a writer, for the reads (an open for
// reading waits until a writer comes), or without a reader, for the writes (an open for writing
// waits until a reader comes). So that an open that does wait fails its test instead of hanging
// it, the FIFO's other end is opened once a bound of seconds has passed, which lets that open go
// on (for a writer, what it writes is read and dropped until it closes); Released then tells that
// it was needed.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CFifoRelease
{
public:
    // Whose open the FIFO must not keep waiting.
    enum class EOpener
    {
        reader,
        writer,
    };

    // Makes the FIFO at path; Made tells whether it could.
    explicit CFifoRelease(const std::string& path, EOpener opener = EOpener::reader)
        : m_made(mkfifo(path.c_str(), 0644) == 0)
    {
        if (!m_made)
            return;
        m_thread = std::thread([this, path, opener] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_finished)
            {
                if (m_wake.wait_for(lock, std::chrono::seconds(20)) != std::cv_status::timeout || m_finished)
                    continue;
                if (opener == EOpener::reader)
                {
                    // Succeeds only while a reader has the FIFO open, or waits to.
                    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                    {
                        m_released = true;
                        close(fd);
                    }
                    continue;
                }
                // Always succeeds: that the test still runs after the bound is what tells.
                m_released = true;
                const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                    continue;
                lock.unlock();
                DrainUntilClosed(fd);
                lock.lock();
                close(fd);
            }
        });
    }
    ~CFifoRelease()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    CFifoRelease(const CFifoRelease&) = delete;
    CFifoRelease& operator=(const CFifoRelease&) = delete;

    bool Made() const { return m_made; }
    bool Released()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_released;
    }

private:
    // Reads what a released writer writes until it closes, or for a bound of seconds when none
    // comes (an open for reading of a FIFO shows no end before a writer has come and gone).
    static void DrainUntilClosed(int fd)
    {
        char chunk[4096];
        for (int quiet = 0; quiet < 50;)
        {
            struct pollfd watch{fd, POLLIN, 0};
            if (poll(&watch, 1, 100) <= 0)
            {
                ++quiet;
                continue;
            }
            if (read(fd, chunk, sizeof chunk) <= 0)
                return;
        }
    }

    const bool m_made;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    bool m_released = false;
    std::thread m_thread;
};

// The reader of a FIFO: its reading end is opened at once (which does not wait), so that a
// writer's open finds a reader, and a thread reads what is written until the writer has closed,
// or until a bound of seconds has passed without a byte.
class CFifoReader
{
public:
    explicit CFifoReader(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        m_thread = std::thread([this] {
            char chunk[4096];
            for (;;)
            {
                // No end shows before a writer has come and gone.
                struct pollfd watch{m_fd, POLLIN, 0};
                const int ready = poll(&watch, 1, 20000);
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready <= 0)
                    return;
                const ssize_t got = read(m_fd, chunk, sizeof chunk);
                if (got < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (got <= 0)
                    return;
                m_text.append(chunk, static_cast<size_t>(got));
            }
        });
    }
    ~CFifoReader()
    {
        Text();
        if (m_fd >= 0)
            close(m_fd);
    }
    CFifoReader(const CFifoReader&) = delete;
    CFifoReader& operator=(const CFifoReader&) = delete;

    bool Opened() const { return m_fd >= 0; }
    // What was read, once the writer has closed.
    const std::string& Text()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_text;
    }

private:
    const int m_fd;
    std::string m_text;
    std::thread m_thread;
};
