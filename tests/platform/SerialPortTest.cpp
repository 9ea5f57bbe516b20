#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RegistryFolder.h"
#include "platform/SerialPort.h"

namespace SerialPortTestLocal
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

// A pseudo-terminal: the port under test opens the slave side, the test plays the device on
// the master side.
class CPty
{
public:
    CPty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_slavePath = ptsname(m_master);
    }
    ~CPty() { CloseMaster(); }

    const std::string& SlavePath() const { return m_slavePath; }
    void Send(const std::vector<BYTE>& bytes) const
    {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Whatever reaches the master within the wait.
    std::vector<BYTE> Receive(size_t count, int waitMs = 2000) const
    {
        std::vector<BYTE> bytes;
        const auto start = Clock::now();
        while (bytes.size() < count && MillisecondsSince(start) < waitMs)
        {
            struct pollfd watch{m_master, POLLIN, 0};
            if (poll(&watch, 1, 50) <= 0)
                continue;
            BYTE chunk[256];
            const ssize_t got = read(m_master, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }
    // The line's input and output rates as the kernel keeps them (its termios2 record, read
    // through the master, which reaches the slave's settings); false where it cannot be read.
    bool ReadRates(DWORD& input, DWORD& output) const
    {
        unsigned char line[44] = {};
        if (ioctl(m_master, _IOR('T', 0x2A, char[44]), line) != 0)
            return false;
        std::memcpy(&input, line + 36, 4);
        std::memcpy(&output, line + 40, 4);
        return true;
    }
    void CloseMaster()
    {
        if (m_master >= 0)
            close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    std::string m_slavePath;
};

class SerialPortOverPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_pty.SlavePath().empty());
        ASSERT_TRUE(m_port.Open(m_pty.SlavePath())) << m_port.GetLastError();
    }

    void SetTimeouts(DWORD intervalMs, DWORD totalConstantMs, DWORD totalMultiplierMs = 0)
    {
        SSerialTimeouts timeouts;
        timeouts.readIntervalMs = intervalMs;
        timeouts.readTotalConstantMs = totalConstantMs;
        timeouts.readTotalMultiplierMs = totalMultiplierMs;
        ASSERT_TRUE(m_port.SetTimeouts(timeouts));
    }

    CPty m_pty;
    CSerialPort m_port;
};

// True where the kernel interface for rates without a termios constant can be reached (not
// under every emulator that runs the 32-bit tests).
bool CustomRatesReachable(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    unsigned char line[128] = {};
    // TCGETS2 of the kernel's termios2 interface.
    const bool reachable = ioctl(fd, _IOR('T', 0x2A, char[44]), line) == 0;
    close(fd);
    return reachable;
}
} // namespace

TEST_F(SerialPortOverPty, ShortReadEndsAtTheTotalTimeoutWithTheBytesCounted)
{
    SetTimeouts(0, 300);
    m_pty.Send({1, 2, 3, 4, 5, 6});
    BYTE buffer[10] = {};
    DWORD got = 0;
    const auto start = Clock::now();
    EXPECT_TRUE(m_port.Read(buffer, 10, got));
    const long spent = MillisecondsSince(start);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 6), (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
    EXPECT_GE(spent, 290);
    EXPECT_LT(spent, 2000);
}

TEST_F(SerialPortOverPty, TotalTimeoutGrowsWithTheMultiplier)
{
    SetTimeouts(0, 100, 40);  // 100 + 5 * 40 = 300 ms for 5 bytes
    BYTE buffer[5] = {};
    DWORD got = 0;
    const auto start = Clock::now();
    EXPECT_TRUE(m_port.Read(buffer, 5, got));
    EXPECT_EQ(got, 0u);
    EXPECT_GE(MillisecondsSince(start), 290);
}

TEST_F(SerialPortOverPty, ReadReturnsAsSoonAsAllBytesAreThere)
{
    // Time-outs far longer than a busy machine can delay the bytes: a read that waited for one
    // of them would be unmistakable.
    SetTimeouts(10000, 30000);
    const auto start = Clock::now();
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_pty.Send({0x10, 0x20});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_pty.Send({0x30, 0x40});
    });
    BYTE buffer[4] = {};
    DWORD got = 0;
    EXPECT_TRUE(m_port.Read(buffer, 4, got));
    const long spent = MillisecondsSince(start);
    device.join();
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), (std::vector<BYTE>{0x10, 0x20, 0x30, 0x40}));
    EXPECT_LT(spent, 5000);
}

TEST_F(SerialPortOverPty, IntervalTimeoutEndsTheReadAtAGapAfterTheFirstByte)
{
    // The total time-out is far longer than a busy machine can delay the end of the gap; the
    // bytes after the gap come only once the read has ended, and are the next read's.
    SetTimeouts(100, 30000);
    const auto start = Clock::now();
    m_pty.Send({1, 2, 3});
    BYTE buffer[10] = {};
    DWORD got = 0;
    EXPECT_TRUE(m_port.Read(buffer, 10, got));
    const long spent = MillisecondsSince(start);
    EXPECT_EQ(got, 3u);
    EXPECT_GE(spent, 90);
    EXPECT_LT(spent, 10000);
    m_pty.Send({4, 5, 6});
    EXPECT_TRUE(m_port.Read(buffer, 10, got));
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + got), (std::vector<BYTE>{4, 5, 6}));
}

// The interval runs from the last byte, not the first: bytes that each come well within it, but
// over a time far longer than it, are read whole. A loaded machine can only make the device's
// gaps longer than their 100 ms, and only a gap of two seconds would end the read short; a read
// that measured the interval from its first byte ends at least 0.9 s before the last byte.
TEST_F(SerialPortOverPty, IntervalTimeoutRestartsAtEachByte)
{
    constexpr size_t kBytes = 30;
    SetTimeouts(2000, 60000);
    std::thread device([&] {
        for (size_t i = 0; i < kBytes; ++i)
        {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            m_pty.Send({static_cast<BYTE>(0x40 + i)});
        }
    });
    std::vector<BYTE> buffer(kBytes);
    DWORD got = 0;
    EXPECT_TRUE(m_port.Read(buffer.data(), static_cast<DWORD>(kBytes), got));
    device.join();
    ASSERT_EQ(got, kBytes);
    for (size_t i = 0; i < kBytes; ++i)
        EXPECT_EQ(buffer[i], 0x40 + i) << i;
}

TEST_F(SerialPortOverPty, IntervalTimeoutDoesNotRunBeforeTheFirstByte)
{
    // The first byte comes six intervals after the read began, the others with it; the total
    // time-out is far longer than a busy machine can delay them.
    SetTimeouts(50, 30000);
    const auto start = Clock::now();
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_pty.Send({1, 2, 3, 4});
    });
    BYTE buffer[4] = {};
    DWORD got = 0;
    EXPECT_TRUE(m_port.Read(buffer, 4, got));
    const long spent = MillisecondsSince(start);
    device.join();
    EXPECT_EQ(got, 4u);
    EXPECT_GE(spent, 290);
    EXPECT_LT(spent, 10000);
}

TEST_F(SerialPortOverPty, WithOnlyAnIntervalTheReadWaitsForTheFirstByte)
{
    // With an interval time-out only, a read waits for its first byte without limit; the bytes
    // here end it, and the gap after them ends it short.
    SetTimeouts(60, 0);
    const auto start = Clock::now();
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        m_pty.Send({7, 8});
    });
    BYTE buffer[5] = {};
    DWORD got = 0;
    EXPECT_TRUE(m_port.Read(buffer, 5, got));
    device.join();
    EXPECT_EQ(got, 2u);
    EXPECT_GE(MillisecondsSince(start), 140);
}

TEST_F(SerialPortOverPty, SpecialTimeoutModes)
{
    BYTE buffer[8] = {};
    DWORD got = 99;

    // Interval "no limit" with no totals: what is there, at once; no read waits for a byte
    // (one that did would wait without end), so the bytes sent are collected over as many reads
    // as the terminal takes to pass them on.
    SetTimeouts(0xFFFFFFFF, 0);
    auto start = Clock::now();
    EXPECT_TRUE(m_port.Read(buffer, 8, got));
    EXPECT_EQ(got, 0u);
    EXPECT_LT(MillisecondsSince(start), 5000);
    m_pty.Send({1, 2, 3});
    std::vector<BYTE> collected;
    start = Clock::now();
    while (collected.size() < 3 && MillisecondsSince(start) < 10000)
    {
        ASSERT_TRUE(m_port.Read(buffer, 8, got));
        collected.insert(collected.end(), buffer, buffer + got);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(collected, (std::vector<BYTE>{1, 2, 3}));

    // Interval and multiplier "no limit": the first byte within the constant ends the read.
    SetTimeouts(0xFFFFFFFF, 200, 0xFFFFFFFF);
    start = Clock::now();
    EXPECT_TRUE(m_port.Read(buffer, 8, got));
    EXPECT_EQ(got, 0u);
    EXPECT_GE(MillisecondsSince(start), 190);
    // At once with that byte, not at the end of a constant far longer than a busy machine can
    // delay it.
    SetTimeouts(0xFFFFFFFF, 30000, 0xFFFFFFFF);
    start = Clock::now();
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_pty.Send({9});
    });
    EXPECT_TRUE(m_port.Read(buffer, 8, got));
    EXPECT_LT(MillisecondsSince(start), 10000);
    device.join();
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(buffer[0], 9);
}

TEST_F(SerialPortOverPty, WriteDeliversEveryByte)
{
    std::vector<BYTE> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    DWORD written = 0;
    std::vector<BYTE> received;
    std::thread device([&] { received = m_pty.Receive(data.size()); });
    EXPECT_TRUE(m_port.Write(data.data(), static_cast<DWORD>(data.size()), written));
    device.join();
    EXPECT_EQ(written, data.size());
    EXPECT_EQ(received, data);
}

TEST_F(SerialPortOverPty, WriteTimeoutEndsAWriteThatCannotDrain)
{
    // Nobody reads the master side: the terminal's buffers fill and the write stalls.
    SSerialTimeouts timeouts;
    timeouts.writeTotalConstantMs = 200;
    ASSERT_TRUE(m_port.SetTimeouts(timeouts));
    std::vector<BYTE> data(1024 * 1024, 0x55);
    DWORD written = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(m_port.Write(data.data(), static_cast<DWORD>(data.size()), written));
    const long spent = MillisecondsSince(start);
    EXPECT_EQ(m_port.GetLastError(), ETIMEDOUT);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, data.size());
    EXPECT_GE(spent, 190);
    EXPECT_LT(spent, 2000);
}

TEST_F(SerialPortOverPty, SecondOpenOfTheSameDeviceFails)
{
    CSerialPort second;
    EXPECT_FALSE(second.Open(m_pty.SlavePath()));
    EXPECT_FALSE(second.IsOpen());

    // Another process, here with the same (root) rights as the tests, is kept out as well.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        CSerialPort other;
        _exit(other.Open(m_pty.SlavePath()) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_TRUE(m_port.Close());
    EXPECT_TRUE(second.Open(m_pty.SlavePath()));
}

TEST_F(SerialPortOverPty, TheSixBaudRatesAnd8N1WithoutFlowControl)
{
    const bool customRates = CustomRatesReachable(m_pty.SlavePath());
    for (const DWORD rate : {9600u, 14400u, 19200u, 38400u, 57600u, 115200u})
    {
        SCOPED_TRACE(rate);
        SSerialLineSettings settings;
        ASSERT_TRUE(m_port.GetLineSettings(settings));
        settings.baudRate = rate;
        settings.dtrControl = SSerialLineSettings::LineDisable;
        settings.rtsControl = SSerialLineSettings::LineDisable;
        // A pseudo-terminal has no modem lines; that must not fail the settings.
        const bool applied = m_port.SetLineSettings(settings);
        if (rate == 14400 && !customRates)
        {
            EXPECT_FALSE(applied);
            continue;
        }
        ASSERT_TRUE(applied) << m_port.GetLastError();
        SSerialLineSettings read;
        ASSERT_TRUE(m_port.GetLineSettings(read));
        EXPECT_EQ(read.baudRate, rate);
        EXPECT_EQ(read.dataBits, 8);
        EXPECT_EQ(read.parity, SSerialLineSettings::ParityNone);
        EXPECT_EQ(read.stopBits, SSerialLineSettings::OneStopBit);
        EXPECT_FALSE(read.ctsOutFlow);
        EXPECT_FALSE(read.xonXoffOut);
        EXPECT_FALSE(read.xonXoffIn);
    }

    // Raw: a byte that a cooked line would translate or swallow passes unchanged.
    SetTimeouts(0, 500);
    m_pty.Send({0x0D, 0x03, 0x11, 0x13, 0x7F, 0x0A});
    BYTE buffer[6] = {};
    DWORD got = 0;
    EXPECT_TRUE(m_port.Read(buffer, 6, got));
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + got), (std::vector<BYTE>{0x0D, 0x03, 0x11, 0x13, 0x7F, 0x0A}));
}

TEST_F(SerialPortOverPty, AStandardRateAfterACustomOneSetsBothDirections)
{
    DWORD input = 0;
    DWORD output = 0;
    if (!CustomRatesReachable(m_pty.SlavePath()) || !m_pty.ReadRates(input, output))
        GTEST_SKIP() << "the kernel's termios2 interface cannot be reached here";
    for (const DWORD rate : {14400u, 9600u, 14400u, 115200u})
    {
        SCOPED_TRACE(rate);
        SSerialLineSettings settings;
        ASSERT_TRUE(m_port.GetLineSettings(settings));
        settings.baudRate = rate;
        ASSERT_TRUE(m_port.SetLineSettings(settings)) << m_port.GetLastError();
        ASSERT_TRUE(m_pty.ReadRates(input, output));
        EXPECT_EQ(input, rate);
        EXPECT_EQ(output, rate);
    }
}

TEST_F(SerialPortOverPty, SettingsTheLineCannotCarryAreRefused)
{
    SSerialLineSettings settings;
    settings.baudRate = 115200;
    auto refused = [&](auto change) {
        SSerialLineSettings bad = settings;
        change(bad);
        return !m_port.SetLineSettings(bad);
    };
    EXPECT_TRUE(refused([](SSerialLineSettings& s) { s.dsrOutFlow = true; }));
    EXPECT_TRUE(refused([](SSerialLineSettings& s) { s.dtrControl = SSerialLineSettings::LineHandshake; }));
    EXPECT_TRUE(refused([](SSerialLineSettings& s) { s.dataBits = 9; }));
    EXPECT_TRUE(refused([](SSerialLineSettings& s) { s.stopBits = 1; }));
    EXPECT_TRUE(refused([](SSerialLineSettings& s) { s.baudRate = 0; }));
    EXPECT_TRUE(m_port.SetLineSettings(settings));
}

TEST_F(SerialPortOverPty, PurgeDiscardsReceivedBytes)
{
    // The terminal passes the bytes of one write on together: once the first has been read, the
    // others wait in the port's queue.
    m_pty.Send({1, 2, 3, 4, 5});
    SetTimeouts(0, 30000);
    BYTE buffer[4] = {};
    DWORD got = 0;
    ASSERT_TRUE(m_port.Read(buffer, 1, got));
    ASSERT_EQ(got, 1u);
    EXPECT_TRUE(m_port.Purge(true, true));
    SetTimeouts(0, 100);
    EXPECT_TRUE(m_port.Read(buffer, 4, got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(m_port.SetBufferSizes(1200, 1200));
    EXPECT_TRUE(m_port.SetEventMask(0x0004));
}

TEST_F(SerialPortOverPty, ReadFailsWhenTheDeviceHangsUp)
{
    // At the hang-up, not at the end of a total time-out far longer than a busy machine adds.
    SetTimeouts(0, 30000);
    m_pty.CloseMaster();
    BYTE buffer[4] = {};
    DWORD got = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(m_port.Read(buffer, 4, got));
    EXPECT_LT(MillisecondsSince(start), 10000);
    EXPECT_NE(m_port.GetLastError(), 0);
}

TEST(SerialPort, ClosedPortRefusesEverything)
{
    CSerialPort port;
    BYTE byte = 0;
    DWORD count = 0;
    SSerialTimeouts timeouts;
    SSerialLineSettings settings;
    EXPECT_FALSE(port.Close());
    EXPECT_FALSE(port.SetTimeouts(timeouts));
    EXPECT_FALSE(port.GetLineSettings(settings));
    EXPECT_FALSE(port.SetLineSettings(settings));
    EXPECT_FALSE(port.Purge(true, true));
    EXPECT_FALSE(port.SetBufferSizes(1, 1));
    EXPECT_FALSE(port.Write(&byte, 1, count));
    EXPECT_FALSE(port.Read(&byte, 1, count));
    EXPECT_FALSE(port.Open("/nonexistent/tty"));
    EXPECT_FALSE(port.Open("relative/tty"));
    // Not a tty.
    EXPECT_FALSE(port.Open("/dev/null"));
}

TEST(SerialPortList, MappedPortNamesResolveToTheirDevice)
{
    CTemporaryRegistryFolder folder;
    CPty pty;
    ASSERT_TRUE(AddSerialPortMapping("COM5", pty.SlavePath()));

    std::string device;
    EXPECT_TRUE(FindSerialPortDevice("com5", device));
    EXPECT_EQ(device, pty.SlavePath());
    EXPECT_FALSE(FindSerialPortDevice("COM6", device));

    // A refresh from the tty scan keeps the mapping; the list is sorted by name.
    const auto list = GetSerialPortList();
    bool listed = false;
    for (size_t i = 0; i < list.size(); ++i)
    {
        listed = listed || (list[i].portName == "COM5" && list[i].devicePath == pty.SlavePath());
        if (i > 0)
        {
            EXPECT_LE(strcasecmp(list[i - 1].portName.c_str(), list[i].portName.c_str()), 0);
        }
    }
    EXPECT_TRUE(listed);

    // Remapping the name moves it; the port opens by the name's device.
    CPty other;
    ASSERT_TRUE(AddSerialPortMapping("COM5", other.SlavePath()));
    EXPECT_TRUE(FindSerialPortDevice("COM5", device));
    EXPECT_EQ(device, other.SlavePath());
    CSerialPort port;
    EXPECT_TRUE(port.Open(device));

    EXPECT_FALSE(AddSerialPortMapping("COM7", "pts/3"));
    EXPECT_FALSE(AddSerialPortMapping("", pty.SlavePath()));
    EXPECT_TRUE(RemoveSerialPortMapping("COM5"));
    EXPECT_FALSE(RemoveSerialPortMapping("COM5"));
    EXPECT_FALSE(FindSerialPortDevice("COM5", device));
}

TEST(SerialPortList, ScannedDevicesAreNamedAndVanishedOnesDropped)
{
    CTemporaryRegistryFolder folder;
    // A stale entry of a scanned device family that is not present now, and a hand mapping.
    ASSERT_TRUE(AddSerialPortMapping("COM40", "/dev/ttyUSB987"));
    ASSERT_TRUE(AddSerialPortMapping("COM41", "/dev/serial/by-id/some-adapter"));
    ASSERT_TRUE(RefreshSerialPortList());
    std::string device;
    EXPECT_FALSE(FindSerialPortDevice("COM40", device));
    EXPECT_TRUE(FindSerialPortDevice("COM41", device));

    // Every entry names a distinct port.
    const auto list = GetSerialPortList();
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            EXPECT_NE(list[i].portName, list[j].portName);
}

}  // namespace
}  // namespace SerialPortTestLocal
