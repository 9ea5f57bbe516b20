/*
 * Drives a tty through a non-blocking descriptor and builds timed reads and writes on it with poll
 * and a monotonic clock. Open takes the device for exclusive use, puts it in raw mode and resets
 * the timeouts; transfers and line settings then work on that descriptor. Rates outside the
 * constant table go to the termios2 helpers once the other settings are applied. A read that runs
 * out of time succeeds with the bytes it has, whereas a write fails with ETIMEDOUT.
 */
#include "platform/SerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "platform/Clock.h"
#include "platform/SerialCustomRate.h"

namespace
{
constexpr DWORD kNoLimit = 0xFFFFFFFF;

struct SRateConstant
{
    DWORD rate;
    speed_t constant;
};

// The B constants are codes, not necessarily the rates themselves, so both directions of the
// conversion search this table. A rate missing here, such as 14400, takes the SetCustomBaudRate
// path.
constexpr SRateConstant kRateConstants[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

const SRateConstant* FindRateByValue(DWORD rate)
{
    for (const auto& entry : kRateConstants)
        if (entry.rate == rate)
            return &entry;
    return nullptr;
}

// Returns 0 for a constant outside the table; SetLineSettings relies on 0 never equalling a
// requested rate.
DWORD RateOfConstant(speed_t constant)
{
    for (const auto& entry : kRateConstants)
        if (entry.constant == constant)
            return entry.rate;
    return 0;
}

// Modem lines are optional: a pseudo-terminal and some adapters have none, and refuse.
void SetModemLine(int fd, int line, bool on)
{
    int bits = line;
    (void)ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits);
}

// Milliseconds left until a deadline given in microseconds, rounded up for poll.
int MillisecondsUntil(UINT64 deadlineUs, UINT64 nowUs)
{
    // The times are unsigned, so subtracting past the deadline would wrap to a huge wait.
    if (deadlineUs <= nowUs)
        return 0;
    // With 1 us left this gives 1 and with 1500 us it gives 2, so a result of 0 means only that
    // the deadline has passed, which is how Read and Write take it.
    const UINT64 leftMs = (deadlineUs - nowUs + 999) / 1000;
    // poll takes an int, and a negative one would wait forever. A capped wait is harmless because
    // the callers work out the rest on their next round.
    return static_cast<int>(std::min<UINT64>(leftMs, 0x7FFFFFFF));
}

// The cast makes the product 64-bit. Multiplier 10, constant 50 and 100 bytes give 1050 ms, or
// 1050000 us; both callers take a result of 0 as no limit.
UINT64 TotalTimeoutUs(DWORD multiplierMs, DWORD constantMs, DWORD count)
{
    return (static_cast<UINT64>(multiplierMs) * count + constantMs) * 1000;
}
} // namespace

CSerialPort::~CSerialPort()
{
    if (IsOpen())
        Close();
}

// Shared entry check of Read and Write. The count is zeroed before anything can fail, and a null
// buffer passes only when no bytes are asked for.
bool CSerialPort::StartTransfer(const void* buffer, DWORD count, DWORD& done)
{
    done = 0;
    if (!CheckOpen())
        return false;
    return count == 0 || buffer ? true : Fail(EFAULT);
}

bool CSerialPort::Open(const std::string& devicePath)
{
    if (IsOpen())
        return Fail(EBUSY);
    if (devicePath.empty() || devicePath[0] != '/')
        return Fail(ENOENT);

    // O_NONBLOCK keeps open from waiting for a carrier and lets the transfer loops do their
    // waiting in poll. O_NOCTTY keeps the port from becoming the controlling terminal, and
    // O_CLOEXEC keeps the descriptor, and the lock with it, out of programs started later.
    const int fd = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    // The error arrives by value, so it is taken from errno before close can overwrite it.
    auto giveUp = [&](int error) {
        close(fd);
        return Fail(error);
    };
    if (!isatty(fd))
        return giveUp(ENOTTY);
    // TIOCEXCL keeps other openers out, but not root; the lock on the device file holds for
    // every process that opens the port through this class, root included.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return giveUp(errno == EWOULDBLOCK ? EBUSY : errno);
    if (ioctl(fd, TIOCEXCL) != 0)
        return giveUp(errno);

    struct termios line{};
    if (tcgetattr(fd, &line) != 0)
        return giveUp(errno);
    // CLOCAL ignores the carrier line and CREAD turns the receiver on.
    cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    // With both at zero, a read that finds nothing can return 0 instead of EAGAIN, so Read does
    // not take 0 alone as a hang-up.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &line) != 0)
    {
        // Saved first, because the ioctl below may change errno.
        const int error = errno;
        (void)ioctl(fd, TIOCNXCL);
        return giveUp(error);
    }

    // The members are set only once every step has succeeded, so a failed Open leaves the port
    // closed.
    m_fd = fd;
    m_devicePath = devicePath;
    m_timeouts = SSerialTimeouts{};
    m_lastError = 0;
    return true;
}

// Exclusive mode belongs to the terminal rather than the descriptor, so it is lifted while the
// descriptor is still valid.
bool CSerialPort::Close()
{
    if (!CheckOpen())
        return false;
    (void)ioctl(m_fd, TIOCNXCL);
    m_devicePath.clear();
    return CloseDescriptor();
}

// The sizes have no effect; the result only tells whether the port is open.
bool CSerialPort::SetBufferSizes(DWORD, DWORD)
{
    return CheckOpen();
}

// Read and Write look at the timeouts when they start, so a change applies from the next transfer.
bool CSerialPort::SetTimeouts(const SSerialTimeouts& timeouts)
{
    if (!CheckOpen())
        return false;
    m_timeouts = timeouts;
    return true;
}

bool CSerialPort::GetTimeouts(SSerialTimeouts& timeouts) const
{
    if (!IsOpen())
        return false;
    timeouts = m_timeouts;
    return true;
}

bool CSerialPort::GetLineSettings(SSerialLineSettings& settings)
{
    if (!CheckOpen())
        return false;
    struct termios line{};
    if (tcgetattr(m_fd, &line) != 0)
        return Fail(errno);

    // Filled locally and copied out at the end, so a failure leaves the caller's settings
    // untouched.
    SSerialLineSettings read;
    // The exact rate comes first because a custom rate has no constant; if the table does not know
    // the constant either, the rate is reported as 0.
    DWORD rate = 0;
    if (!serial_detail::ReadExactBaudRate(m_fd, rate) || rate == 0)
        rate = RateOfConstant(cfgetospeed(&line));
    read.baudRate = rate;
    switch (line.c_cflag & CSIZE)
    {
    case CS5: read.dataBits = 5; break;
    case CS6: read.dataBits = 6; break;
    case CS7: read.dataBits = 7; break;
    default: read.dataBits = 8; break;
    }
    if (line.c_cflag & PARENB)
        read.parity = (line.c_cflag & PARODD) ? SSerialLineSettings::ParityOdd
                                              : SSerialLineSettings::ParityEven;
    read.stopBits = (line.c_cflag & CSTOPB) ? SSerialLineSettings::TwoStopBits
                                            : SSerialLineSettings::OneStopBit;
    read.parityCheck = (line.c_iflag & INPCK) != 0;
    const bool hardwareFlow = (line.c_cflag & CRTSCTS) != 0;
    read.ctsOutFlow = hardwareFlow;
    read.xonXoffOut = (line.c_iflag & IXON) != 0;
    read.xonXoffIn = (line.c_iflag & IXOFF) != 0;

    // A device without modem lines refuses this, and the two controls then keep their default
    // values.
    int modem = 0;
    if (ioctl(m_fd, TIOCMGET, &modem) == 0)
    {
        read.dtrControl = (modem & TIOCM_DTR) ? SSerialLineSettings::LineEnable
                                              : SSerialLineSettings::LineDisable;
        read.rtsControl = (modem & TIOCM_RTS) ? SSerialLineSettings::LineEnable
                                              : SSerialLineSettings::LineDisable;
    }
    // Under hardware flow control the driver moves RTS itself, so its momentary level is replaced
    // by the handshake setting.
    if (hardwareFlow)
        read.rtsControl = SSerialLineSettings::LineHandshake;
    settings = read;
    return true;
}

// Settings are checked before the device is touched, then applied in steps: termios, custom rate,
// read-back, modem lines. A failure in a later step does not undo the earlier ones.
bool CSerialPort::SetLineSettings(const SSerialLineSettings& settings)
{
    if (!CheckOpen())
        return false;
    using S = SSerialLineSettings;
    // The <= tests depend on the numbering of the constants, so a new one must keep that order.
    // DSR output flow is refused.
    const bool valid = settings.baudRate != 0 && settings.dataBits >= 5 && settings.dataBits <= 8 &&
                       settings.parity <= S::ParityEven &&
                       (settings.stopBits == S::OneStopBit || settings.stopBits == S::TwoStopBits) &&
                       !settings.dsrOutFlow && settings.dtrControl <= S::LineEnable &&
                       settings.rtsControl <= S::LineHandshake;
    if (!valid)
        return Fail(EINVAL);

    struct termios line{};
    if (tcgetattr(m_fd, &line) != 0)
        return Fail(errno);
    cfmakeraw(&line);
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // The check above keeps the index within 0 to 3: 5 data bits pick CS5, 8 pick CS8.
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    line.c_cflag |= kSizes[settings.dataBits - 5] | CLOCAL | CREAD;
    if (settings.parity != S::ParityNone)
        line.c_cflag |= PARENB | (settings.parity == S::ParityOdd ? PARODD : 0);
    if (settings.stopBits == S::TwoStopBits)
        line.c_cflag |= CSTOPB;
    // CRTSCTS switches both directions together, so asking for either one turns on both. CTS flow
    // with RTS merely enabled therefore reads back as LineHandshake.
    const bool hardwareFlow = settings.ctsOutFlow || settings.rtsControl == S::LineHandshake;
    if (hardwareFlow)
        line.c_cflag |= CRTSCTS;
    // IGNPAR drops bytes that arrive with a parity or framing error, so with checking on they
    // never reach Read.
    line.c_iflag &= ~(INPCK | IGNPAR | IXON | IXOFF | IXANY);
    if (settings.parityCheck)
        line.c_iflag |= INPCK | IGNPAR;
    if (settings.xonXoffOut)
        line.c_iflag |= IXON;
    if (settings.xonXoffIn)
        line.c_iflag |= IXOFF;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;

    // Null means a custom rate: the structure then still carries the old rate, which is why
    // SetCustomBaudRate has to come after tcsetattr and not before it.
    const SRateConstant* standard = FindRateByValue(settings.baudRate);
    if (standard)
    {
        // A custom rate set before left its own input rate in the line's input field, which
        // cfsetispeed does not touch: cleared, the input follows the output rate.
        line.c_cflag &= ~CIBAUD;
        cfsetispeed(&line, standard->constant);
        cfsetospeed(&line, standard->constant);
    }
    if (tcsetattr(m_fd, TCSANOW, &line) != 0)
        return Fail(errno);
    // Open has already established that this is a tty, so ENOTTY here means the termios2 request
    // is unsupported and is reported as a rate that cannot be set.
    if (!standard && !serial_detail::SetCustomBaudRate(m_fd, settings.baudRate))
        return Fail(errno == ENOTTY ? EINVAL : errno);

    // tcsetattr succeeds when any part was taken; a rate the device refused shows on reading back.
    DWORD rate = 0;
    if (!serial_detail::ReadExactBaudRate(m_fd, rate) || rate == 0)
    {
        struct termios check{};
        if (tcgetattr(m_fd, &check) != 0)
            return Fail(errno);
        rate = RateOfConstant(cfgetospeed(&check));
    }
    if (rate != settings.baudRate)
        return Fail(EINVAL);

    // RTS is set by hand only without hardware flow control, where the driver does not manage it.
    SetModemLine(m_fd, TIOCM_DTR, settings.dtrControl == S::LineEnable);
    if (!hardwareFlow)
        SetModemLine(m_fd, TIOCM_RTS, settings.rtsControl == S::LineEnable);
    return true;
}

bool CSerialPort::Purge(bool input, bool output)
{
    if (!CheckOpen())
        return false;
    // tcflush has no selector for neither queue, so this case ends here as a success.
    if (!input && !output)
        return true;
    const int queue = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    return tcflush(m_fd, queue) == 0 ? true : Fail(errno);
}

// The mask is ignored; the result only tells whether the port is open.
bool CSerialPort::SetEventMask(DWORD)
{
    return CheckOpen();
}

// Success means the kernel has accepted all the bytes, not that they have left the port. On
// failure bytesWritten holds what was accepted until then.
bool CSerialPort::Write(const BYTE* data, DWORD count, DWORD& bytesWritten)
{
    if (!StartTransfer(data, count, bytesWritten))
        return false;
    if (count == 0)
        return true;

    const UINT64 totalUs =
        TotalTimeoutUs(m_timeouts.writeTotalMultiplierMs, m_timeouts.writeTotalConstantMs, count);
    const UINT64 deadlineUs = MonotonicMicroseconds() + totalUs;
    while (bytesWritten < count)
    {
        const ssize_t done = write(m_fd, data + bytesWritten, count - bytesWritten);
        if (done > 0)
        {
            bytesWritten += static_cast<DWORD>(done);
            // Progress leads straight to another write; the deadline is looked at only when the
            // device takes nothing more.
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);

        // -1 lets poll wait without limit, for timeouts that are both zero.
        int waitMs = -1;
        if (totalUs != 0)
        {
            waitMs = MillisecondsUntil(deadlineUs, MonotonicMicroseconds());
            if (waitMs == 0)
                return Fail(ETIMEDOUT);
        }
        struct pollfd watch{m_fd, POLLOUT, 0};
        const int ready = poll(&watch, 1, waitMs);
        if (ready < 0 && errno != EINTR)
            return Fail(errno);
        // When POLLOUT is set as well, the next write is left to report the error itself.
        if (ready > 0 && (watch.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(watch.revents & POLLOUT))
            return Fail(EIO);
    }
    return true;
}

// Collects bytes until the count is reached or a limit ends the wait; the caller tells a timeout
// by bytesRead being below count.
bool CSerialPort::Read(BYTE* buffer, DWORD count, DWORD& bytesRead)
{
    if (!StartTransfer(buffer, count, bytesRead))
        return false;
    if (count == 0)
        return true;

    const SSerialTimeouts& t = m_timeouts;
    // What is there, at once.
    const bool returnAtOnce =
        t.readIntervalMs == kNoLimit && t.readTotalMultiplierMs == 0 && t.readTotalConstantMs == 0;
    // What is there at once, or the first byte to arrive within the constant.
    const bool firstByteOnly = t.readIntervalMs == kNoLimit && t.readTotalMultiplierMs == kNoLimit &&
                               t.readTotalConstantMs != 0 && t.readTotalConstantMs != kNoLimit;
    // Zero means no such limit. For 50 bytes with interval 20, multiplier 2 and constant 100, the
    // total is 200 ms and the gap 20 ms; with all three timeouts zero, Read waits until the buffer
    // is full.
    UINT64 totalUs = 0;
    UINT64 intervalUs = 0;
    if (firstByteOnly)
        totalUs = static_cast<UINT64>(t.readTotalConstantMs) * 1000;
    else if (!returnAtOnce)
    {
        totalUs = TotalTimeoutUs(t.readTotalMultiplierMs, t.readTotalConstantMs, count);
        if (t.readIntervalMs != kNoLimit)
            intervalUs = static_cast<UINT64>(t.readIntervalMs) * 1000;
    }

    const UINT64 startUs = MonotonicMicroseconds();
    UINT64 lastByteUs = 0;
    // A tty whose other side is gone polls readable and reads 0 bytes: that is a failure, not
    // an empty wait.
    bool hungUp = false;
    for (;;)
    {
        const ssize_t done = read(m_fd, buffer + bytesRead, count - bytesRead);
        if (done > 0)
        {
            bytesRead += static_cast<DWORD>(done);
            lastByteUs = MonotonicMicroseconds();
            // In first-byte mode one successful read ends the call, even if it brought several
            // bytes.
            if (bytesRead == count || firstByteOnly)
                return true;
            // Reading goes on before any clock check, so bytes already waiting are taken even past
            // the deadline.
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        // Checked only after another read came back empty, so bytes that arrived before the
        // hang-up are still collected.
        if (hungUp)
            return Fail(EIO);
        if (returnAtOnce)
            return true;

        // Nothing more for now: wait for the next byte until the nearer of the two limits.
        const UINT64 nowUs = MonotonicMicroseconds();
        bool limited = false;
        UINT64 deadlineUs = 0;
        if (totalUs != 0)
        {
            deadlineUs = startUs + totalUs;
            limited = true;
        }
        // The gap counts from the last byte, so it does not apply before the first one. With a 200
        // ms total and a 20 ms gap, a last byte at 150 ms ends the wait at 170, one at 190 ends it
        // at 200.
        if (intervalUs != 0 && bytesRead > 0)
        {
            const UINT64 gapEndUs = lastByteUs + intervalUs;
            deadlineUs = limited ? std::min(deadlineUs, gapEndUs) : gapEndUs;
            limited = true;
        }
        int waitMs = -1;
        if (limited)
        {
            waitMs = MillisecondsUntil(deadlineUs, nowUs);
            if (waitMs == 0)
                return true;
        }
        struct pollfd watch{m_fd, POLLIN, 0};
        const int ready = poll(&watch, 1, waitMs);
        if (ready < 0 && errno != EINTR)
            return Fail(errno);
        if (ready > 0 && (watch.revents & (POLLERR | POLLHUP | POLLNVAL)))
            hungUp = true;
    }
}
