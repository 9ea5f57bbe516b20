#pragma once

// The master side of a pseudo-terminal. The library under test opens SlavePath() as a real tty
// (and sets its termios itself); a simulated device reads and writes bytes here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zsim {

class PtyLink
{
public:
    // Opens a new pseudo-terminal whose slave starts in raw mode. Throws std::system_error when
    // the system has none to give.
    PtyLink();
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    // The slave's device path, e.g. "/dev/pts/3".
    const std::string& SlavePath() const { return m_slavePath; }

    // Writes all bytes, waiting while the slave's input queue is full. Returns false when they
    // could not all be written within timeoutMs (a peer that never reads must not hang a test).
    bool Write(const std::vector<uint8_t>& bytes, int timeoutMs = 5000);
    bool Write(const uint8_t* data, size_t size, int timeoutMs = 5000);

    // Waits at most timeoutMs for the first byte, then takes what is there, up to maxBytes.
    // Returns an empty vector on time-out.
    std::vector<uint8_t> Read(size_t maxBytes, int timeoutMs);

    // Reads until exactly `count` bytes have arrived or timeoutMs has passed in total.
    std::vector<uint8_t> ReadExactly(size_t count, int timeoutMs);

    // Drops every byte the slave wrote that has not been read yet.
    void Discard();

    // Waits until the slave side holds at least `count` bytes that it has not read: the terminal
    // passes what the master writes on in a step of its own, a moment later. False when they
    // are not there within timeoutMs.
    bool WaitSlaveInput(size_t count, int timeoutMs) const;

    // The master side closes for good, as a device does that goes away: the slave is hung up, its
    // reads and writes fail, and this side reads and writes nothing more.
    void HangUp();

    // The master's file descriptor, for callers that multiplex several links.
    int MasterFd() const { return m_master; }

private:
    int m_master = -1;
    // Held open so that the pair never sees a hang-up while the library closes and reopens the
    // slave: without it the master's reads fail with EIO between opens.
    int m_slaveKeeper = -1;
    std::string m_slavePath;
};

// How long a thread serving a link waits for bytes before it idles its responder and looks
// whether it is to stop.
inline constexpr int k_PtyPollMs = 5;

} // namespace zsim
