/*
 * Exercises both ends of a pseudo-terminal: the simulator's end through PtyLink and PtyDevice, the
 * library's end through a small helper that opens the slave path as a raw, non-blocking
 * descriptor. The PtyLink cases move bytes by hand and check timeouts, reopening and a write that
 * nobody drains. The PtyDevice cases put an echo responder behind the terminal: a test sets
 * faults, writes a request to the slave, waits on the device's received or answer count, then
 * compares what the slave reads. Those waits matter because the device answers on its own while
 * the test goes on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "sim/core/PtyDevice.h"
#include "sim/core/PtyLink.h"
#include "sim/devices/EchoResponder.h"

namespace PtyLinkTestLocal
{
namespace
{

using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The library's side of the terminal, opened the way a serial port is.
class Slave
{
public:
    explicit Slave(const std::string& path)
    {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal;
        // O_NONBLOCK leaves poll() in Read as the only place that waits. A failed open leaves a
        // negative descriptor, which Ok() reports.
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0)
        {
            // Without raw mode the line discipline would echo input, translate line ends, turn
            // some control bytes into signals and hold data back until a newline.
            termios tio{};
            tcgetattr(m_fd, &tio);
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~Slave() { Close(); }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Makes a second call harmless, such as the destructor's after an explicit Close().
        m_fd = -1;
    }
    bool Ok() const { return m_fd >= 0; }
    // A failed assertion returns from this helper only; the calling test runs on, marked as
    // failed.
    void Write(const Bytes& b) { ASSERT_EQ(::write(m_fd, b.data(), b.size()), ssize_t(b.size())); }
    // Reads until `count` bytes arrived or timeoutMs passed.
    Bytes Read(size_t count, int timeoutMs)
    {
        Bytes out;
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count)
        {
            // Worked out anew each round, so bytes that trickle in do not extend the deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - SteadyClock::now()).count();
            if (left <= 0)
                break;
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, int(left)) <= 0)
                continue;
            uint8_t buf[256];
            // Takes no more than is still wanted, leaving the rest queued in the terminal for the
            // next Read: for a count of 300, at most 256 bytes and then the remainder.
            const ssize_t n = ::read(m_fd, buf, std::min(sizeof buf, count - out.size()));
            if (n > 0)
                out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

private:
    int m_fd = -1;
};

long MsSince(SteadyClock::time_point t0)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t0).count());
}

} // namespace

TEST(PtyLink, CarriesBytesBothWays)
{
    zsim::PtyLink link;
    // rfind with position 0 can match only at the start, so this is a prefix check.
    ASSERT_EQ(link.SlavePath().rfind("/dev/pts/", 0), 0u);
    Slave slave(link.SlavePath());
    ASSERT_TRUE(slave.Ok());

    // Every byte value passes unchanged: the terminal is raw in both directions.
    Bytes all(256);
    // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
    for (int i = 0; i < 256; ++i)
        all[i] = uint8_t(i);
    ASSERT_TRUE(link.Write(all));
    EXPECT_EQ(slave.Read(all.size(), 2000), all);

    slave.Write(all);
    EXPECT_EQ(link.ReadExactly(all.size(), 2000), all);
}

TEST(PtyLink, ReadWaitsForTheFirstByteThenTakesWhatIsThere)
{
    zsim::PtyLink link;
    Slave slave(link.SlavePath());

    auto t0 = SteadyClock::now();
    EXPECT_TRUE(link.Read(10, 60).empty());
    // A few milliseconds under the 60 asked for, as MsSince drops fractions.
    EXPECT_GE(MsSince(t0), 55);

    slave.Write({1, 2, 3, 4, 5, 6});
    // Let all six land before asking for fewer.
    ASSERT_EQ(link.Read(4, 1000), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(link.Read(10, 1000), (Bytes{5, 6}));
    EXPECT_TRUE(link.Read(0, 10).empty());
}

TEST(PtyLink, SurvivesTheSlaveClosingAndReopening)
{
    zsim::PtyLink link;
    {
        Slave first(link.SlavePath());
        first.Write({0xA1});
        EXPECT_EQ(link.Read(1, 1000), Bytes{0xA1});
    }
    // Nobody has the slave open: a read times out rather than failing.
    auto t0 = SteadyClock::now();
    EXPECT_TRUE(link.Read(1, 50).empty());
    EXPECT_GE(MsSince(t0), 45);

    Slave second(link.SlavePath());
    ASSERT_TRUE(second.Ok());
    second.Write({0xB2, 0xB3});
    EXPECT_EQ(link.ReadExactly(2, 1000), (Bytes{0xB2, 0xB3}));
    ASSERT_TRUE(link.Write(Bytes{0xC4}));
    EXPECT_EQ(second.Read(1, 1000), Bytes{0xC4});
}

TEST(PtyLink, WriteGivesUpWhenNobodyReads)
{
    zsim::PtyLink link;
    // Far more than a terminal's input queue holds, and nobody reads the slave.
    const Bytes lots(1 << 20, 0x55);
    auto t0 = SteadyClock::now();
    EXPECT_FALSE(link.Write(lots, 100));
    // Generous beside the 100 ms timeout, yet it still fails if the write blocks.
    EXPECT_LT(MsSince(t0), 3000);
}

TEST(PtyDevice, EchoesAndRecordsTraffic)
{
    zsim::PtyDevice device(std::make_shared<zsim::EchoResponder>());
    device.Start();
    Slave slave(device.SlavePath());
    slave.Write({0x10, 0x20, 0x30});
    EXPECT_EQ(slave.Read(3, 2000), (Bytes{0x10, 0x20, 0x30}));
    ASSERT_TRUE(device.WaitReceived(3, 2000));
    // The journal is written just after the bytes go out.
    for (int i = 0; i < 400 && device.Sent().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(device.Received(), (Bytes{0x10, 0x20, 0x30}));
    EXPECT_EQ(device.Sent(), (Bytes{0x10, 0x20, 0x30}));
    // Injected bytes reach the slave without any request before them.
    ASSERT_TRUE(device.Inject({0x99}));
    EXPECT_EQ(slave.Read(1, 2000), Bytes{0x99});
    device.ClearJournal();
    EXPECT_TRUE(device.Received().empty());
    EXPECT_EQ(device.AnswerCount(), 0u);
}

TEST(PtyDevice, StopsInItsDestructorAndCanRestart)
{
    auto device = std::make_unique<zsim::PtyDevice>(std::make_shared<zsim::EchoResponder>());
    device->Start();
    device->Stop();
    EXPECT_FALSE(device->Running());
    device->Start();
    Slave slave(device->SlavePath());
    slave.Write({7});
    EXPECT_EQ(slave.Read(1, 2000), Bytes{7});
    // A long delay in progress must not hold up the destructor.
    zsim::AnswerFaults slow;
    slow.delayMs = 10000;
    device->SetFaults(slow);
    slave.Write({8});
    // The count runs over both requests, 7 and 8, so 2 means the byte that draws the slow answer
    // has arrived.
    ASSERT_TRUE(device->WaitReceived(2, 2000));
    auto t0 = SteadyClock::now();
    device.reset();
    EXPECT_LT(MsSince(t0), 2000);
}

// Each case sends one byte string and checks what the slave sees.
TEST(PtyDevice, AnswerFaultsShapeTheAnswer)
{
    struct Case
    {
        const char* name;
        zsim::AnswerFaults faults;
        Bytes expected;
    };
    // Builds a fault set from a setter, leaving every field it does not touch at its default.
    auto faults = [](auto set) {
        zsim::AnswerFaults f;
        set(f);
        return f;
    };
    const Bytes request = {1, 2, 3, 4, 5, 6};
    // corruptIndex counts from 0: index 2 is the byte 3, and 3 ^ 0x80 = 0x83, while index 6 lies
    // just past the six bytes. truncateTo does not count stray bytes, so 1 with a stray 9 gives
    // {9, 1}.
    const Case cases[] = {
        {"none", {}, request},
        {"stray", faults([](auto& f) { f.strayBefore = {0xEE, 0xEF}; }), {0xEE, 0xEF, 1, 2, 3, 4, 5, 6}},
        {"corrupt", faults([](auto& f) { f.corruptIndex = 2; f.corruptXor = 0x80; }), {1, 2, 0x83, 4, 5, 6}},
        {"corrupt past end is ignored", faults([](auto& f) { f.corruptIndex = 6; }), request},
        {"short", faults([](auto& f) { f.truncateTo = 4; }), {1, 2, 3, 4}},
        {"short with stray", faults([](auto& f) { f.truncateTo = 1; f.strayBefore = {9}; }), {9, 1}},
        {"silent", faults([](auto& f) { f.silent = true; }), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        zsim::PtyDevice device(std::make_shared<zsim::EchoResponder>());
        device.SetFaults(c.faults);
        device.Start();
        Slave slave(device.SlavePath());
        slave.Write(request);
        // A silent answer counts too, otherwise the last case would time out here.
        ASSERT_TRUE(device.WaitAnswers(1, 2000));
        // Asks for one byte more than expected so that a surplus byte shows up; a correct answer
        // therefore uses the full 150 ms.
        EXPECT_EQ(slave.Read(c.expected.size() + 1, 150), c.expected);
    }
}

TEST(PtyDevice, DelayAndChunkGapsTakeTheirTime)
{
    zsim::PtyDevice device(std::make_shared<zsim::EchoResponder>());
    device.Start();
    Slave slave(device.SlavePath());

    // The delay and the gap are far longer than the short reads that must find nothing, and than
    // a busy machine can make those late.
    zsim::AnswerFaults delayed;
    delayed.delayMs = 1000;
    device.SetFaults(delayed, 1);
    auto t0 = SteadyClock::now();
    slave.Write({1});
    EXPECT_TRUE(slave.Read(1, 80).empty()); // still waiting
    EXPECT_EQ(slave.Read(1, 10000), Bytes{1});
    EXPECT_GE(MsSince(t0), 990);

    zsim::AnswerFaults chunked;
    chunked.chunkSize = 2;
    chunked.chunkGapMs = 1000;
    device.SetFaults(chunked, 1);
    slave.Write({1, 2, 3, 4, 5});
    EXPECT_EQ(slave.Read(2, 10000), (Bytes{1, 2}));
    EXPECT_TRUE(slave.Read(3, 100).empty()); // the gap holds the rest back
    // Five bytes in chunks of 2 go out as {1, 2}, {3, 4}, {5}, so this read spans two gaps, about
    // 2 s.
    EXPECT_EQ(slave.Read(3, 10000), (Bytes{3, 4, 5}));

    // The counted faults are used up: the next answer is whole and immediate.
    ASSERT_TRUE(device.WaitAnswers(2, 2000));
    slave.Write({6, 7});
    EXPECT_EQ(slave.Read(2, 1000), (Bytes{6, 7}));
}

TEST(PtyDevice, CountedFaultsApplyToThatManyAnswers)
{
    zsim::PtyDevice device(std::make_shared<zsim::EchoResponder>());
    zsim::AnswerFaults silent;
    silent.silent = true;
    device.SetFaults(silent, 2);
    device.Start();
    Slave slave(device.SlavePath());
    // i is both the byte sent and the total of answers so far. Waiting each round keeps the
    // requests apart; bytes taken together could share one answer and use up only one of the two
    // faults.
    for (uint8_t i = 1; i <= 3; ++i)
    {
        slave.Write({i});
        ASSERT_TRUE(device.WaitAnswers(i, 2000));
    }
    EXPECT_EQ(slave.Read(2, 200), Bytes{3});
    // The silenced answers leave nothing in the sent journal, though they were counted as answers.
    EXPECT_EQ(device.Sent(), Bytes{3});
}

}  // namespace
}  // namespace PtyLinkTestLocal
