// The drive's waits on a clock the test drives: time runs out only once more than the time-out
// has passed, however long a read takes on the machine.

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "DriveWorld.h"
#include "api/WinDevices.h"
#include "platform/Clock.h"

namespace
{
using apitest::DriveApiTest;
using apitest::kUntouched;
using apitest::Rd;
using apitest::SNodeAccess;

// A clock whose readings are given in milliseconds, the last one repeated; sleeps pass at once.
class CReadingsClock : public CClock
{
public:
    explicit CReadingsClock(std::vector<UINT64> milliseconds) : m_milliseconds(std::move(milliseconds)) {}
    UINT64 NowMicroseconds() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const UINT64 now = m_milliseconds[std::min(m_next, m_milliseconds.size() - 1)];
        ++m_next;
        return now * 1000;
    }
    void Sleep(DWORD) override {}

private:
    std::mutex m_mutex;
    const std::vector<UINT64> m_milliseconds;
    size_t m_next = 0;
};

// The waits' clock for the life of the object.
struct SWaitClock
{
    explicit SWaitClock(CClock* pClock) { CWinDevices::SetWaitClock(pClock); }
    ~SWaitClock() { CWinDevices::SetWaitClock(nullptr); }
};

// With no time, a read that ends within the millisecond the wait began in is followed by another;
// one after which a millisecond has passed ends the wait, also across the tick's 32-bit wrap.
TEST_F(DriveApiTest, AHomingWaitOfNoTimeReadsUntilAMillisecondHasPassed)
{
    // A homing that the drive shows under way for an hour.
    drive.SetState(zsim::Cia402State::OperationEnabled);
    drive.Motion().SetMotionLagUs(int64_t{3600} * 1000000);
    DWORD started = kUntouched;
    ASSERT_TRUE(VCM_ActivateHomingMode(hDrive, &started)) << std::hex << started;
    ASSERT_TRUE(VCM_FindHome(hDrive, 35, &started)) << std::hex << started;
    const struct
    {
        std::vector<UINT64> readings; // at the start and after each read
        size_t reads;
    } cases[] = {
        {{5, 5, 6}, 2},
        {{5, 5, 5, 6}, 3},
        {{5, 6}, 1},
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 0x100000000u}, 2},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        drive.Objects().ClearJournal();
        CReadingsClock clock(c.readings);
        const SWaitClock scope(&clock);
        DWORD code = kUntouched;
        EXPECT_FALSE(VCM_WaitForHomingAttained(hDrive, 0, &code));
        EXPECT_EQ(code, ZUNAPCMD_ERROR_TIMEOUT);
        EXPECT_EQ(Journaled(), std::vector<SNodeAccess>(c.reads, Rd(0x6041, 0)));
    }
}

}  // namespace
