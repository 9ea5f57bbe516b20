#pragma once
// A FIFO without a writer, for the reads that must not wait on one: an open for reading of it
// waits until a writer comes. So that a reader that does wait fails its test instead of hanging
// it, the FIFO's writing end is opened (and closed again) once a bound of seconds has passed,
// which lets that reader go on; Released then tells that it was needed.

#include <fcntl.h>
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
    // Makes the FIFO at path; Made tells whether it could.
    explicit CFifoRelease(const std::string& path) : m_made(mkfifo(path.c_str(), 0644) == 0)
    {
        if (!m_made)
            return;
        m_thread = std::thread([this, path] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_finished)
            {
                if (m_wake.wait_for(lock, std::chrono::seconds(20)) != std::cv_status::timeout || m_finished)
                    continue;
                // Succeeds only while a reader has the FIFO open, or waits to.
                const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                {
                    m_released = true;
                    close(fd);
                }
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
    const bool m_made;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    bool m_released = false;
    std::thread m_thread;
};
