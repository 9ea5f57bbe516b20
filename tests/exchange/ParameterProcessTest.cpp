/*
 * Checks how a parameter process runs and reports, without a device: a scripted export hands a
 * test's list of steps to RunProcessBody on the process's own thread. What the run tells goes two
 * ways, as messages posted to a progress window and as direct calls to an attached sink, and a
 * recorder at each end keeps them in order. A test sets up window, sink, steps and report before
 * StartProcess, waits for the end or stops the thread, and pumps the posted messages before it
 * looks at the window. The tests of progress and status texts post without starting a run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZunaPCmdVersion.h"
#include "exchange/ParameterExportImportFactory.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ParameterProcessBase.h"
#include "exchange/ReportTestSupport.h"
#include "parameters/ParameterFileRecords.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/ui/Window.h"

namespace ParameterProcessTestLocal
{
namespace
{

namespace
{
struct SMessage
{
    UINT message;
    WPARAM w;
    LPARAM l;
    bool operator==(const SMessage&) const = default;
};

// Stands in the namespace of SMessage so that GoogleTest finds it by argument lookup and prints a
// differing message as "1144(250,0)" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const SMessage& m)
{
    return out << m.message << "(" << m.w << "," << m.l << ")";
}

// The progress window of the tests: writes down the four process messages it gets.
class CProgressWindow : public CWnd
{
public:
    std::vector<SMessage> received;

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message == WM_PARAMETER_PROCESS_STARTED || message == WM_PARAMETER_PROCESS_FINISHED ||
            message == WM_PARAMETER_PROCESS_PROGRESS || message == WM_PARAMETER_PROCESS_STATUS_TEXT)
        {
            received.push_back({message, w, l});
            return TRUE;
        }
        // Everything else, such as what comes with creating and destroying the window, keeps its
        // normal handling and stays out of the compared list.
        return CWnd::OnWndMsg(message, w, l, result);
    }
};

// Turns each notice into a short text, so that a whole run compares as one list. The calls come on
// the process's thread while a test may read, hence the lock around the list.
class CRecordingSink : public IParameterProcessSink
{
public:
    bool OnStarted() override { return Note("started"); }
    bool OnFinished(bool success, bool stopped) override
    {
        // Runs before the event is noted and outside the lock: a callback that blocks holds the
        // process's thread inside OnFinished without blocking Events().
        if (onFinished)
            onFinished();
        // Two digits, success and then stopped: "finished 10" is a success that was not stopped.
        return Note(std::string("finished ") + (success ? "1" : "0") + (stopped ? "1" : "0"));
    }
    bool OnProgress(DWORD perMille) override { return Note("progress " + std::to_string(perMille)); }
    bool OnStatusText(DWORD id) override { return Note("text " + std::to_string(id)); }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_guard);
        return m_events;
    }

    // Read on the process's thread without the lock, so it has to be set before StartProcess.
    std::function<void()> onFinished;

private:
    bool Note(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_guard);
        m_events.push_back(event);
        return true;
    }

    std::mutex m_guard;
    std::vector<std::string> m_events;
};

// An export whose body is a list of steps given by the test.
class CScriptedExport : public CParameterExport
{
public:
    using Step = std::function<bool(CScriptedExport&)>;

    // The thread runs this class's Run and uses its steps and counters. It must have ended before
    // those members are destroyed, which happens before the base class's destructor gets its turn.
    ~CScriptedExport() override { StopThread(); }

    bool RunFlag() const { return IsRunFlagSet(); }
    BOOL GetStatusPrefix(std::string* pPrefix) override
    {
        *pPrefix = prefix;
        // FALSE for an empty prefix, so that a status text is then kept as posted, without a
        // leading ": ".
        return !prefix.empty();
    }

    std::vector<Step> steps;
    bool ready = true;
    std::string prefix;
    std::atomic<int> renewals{0};
    // Counts steps begun, not steps that succeeded; atomic because the process's thread writes it.
    std::atomic<int> stepsRun{0};

protected:
    DWORD Run() override
    {
        SProcessBody body;
        body.ready = ready;
        body.renewFiles = [this] { ++renewals; };
        body.steps = [this] {
            bool result = true;
            for (const Step& step : steps)
            {
                // A stop is noticed between steps only. A step that waits for something has to
                // watch RunFlag() itself, or StopThread cannot end the run.
                if (!IsRunFlagSet())
                    break;
                ++stepsRun;
                // The step stands to the left of && so that it runs even after an earlier one
                // failed; turned round, the first failure would skip all later steps.
                result = step(*this) && result;
            }
            return result;
        };
        return RunProcessBody(body);
    }
};

// Waits (bounded) until the process's thread has returned.
void WaitForEnd(CParameterProcessBase& process)
{
    // The deadline turns a hanging process into a failed test instead of an endless one. State
    // starts as running, so a GetState that fails at once also ends in the assertion. That
    // assertion leaves this helper only; the calling test goes on.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    LONG state = PROCESS_STATE_RUNNING;
    while (process.GetState(&state) && state == PROCESS_STATE_RUNNING && std::chrono::steady_clock::now() < until)
        SleepMilliseconds(1);
    ASSERT_NE(state, PROCESS_STATE_RUNNING) << "the process did not end";
}
} // namespace

TEST(ParameterProcess, AStopAfterTheSecondStepCancelsTheRunWhateverTheStepsGave)
{
    // The window may be there, may never have been set, or may be destroyed after it was set. In
    // the last case the process still holds a window, but no message arrives.
    enum class EWindow
    {
        open,
        none,
        closed
    };
    for (const EWindow kind : {EWindow::open, EWindow::none, EWindow::closed})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // Declared before the process, so that it is destroyed after it and outlives the thread
        // that posts to it.
        CProgressWindow window;
        ASSERT_TRUE(window.CreateChild(nullptr, 0, CRect(), "progress"));
        CScriptedExport process;
        if (kind != EWindow::none)
            process.SetProgressWindow(&window);
        if (kind == EWindow::closed)
            window.DestroyWindow();

        std::promise<void> secondStepReached;
        process.steps = {
            [](CScriptedExport& p) {
                p.ResetProgress();
                p.AddProgressTotal(4);
                p.PostStatusText("Reading");
                p.PostProgress(1);
                return true;
            },
            [&](CScriptedExport& p) {
                p.PostProgress(2);
                p.PostStatusText("Writing");
                // Tells the test that both posts of this step are done, so the stop falls at a
                // known point and the expected messages do not depend on timing.
                secondStepReached.set_value();
                // Holds the step open until StopThread clears the run flag. The step then returns
                // true, which shows that the stop alone makes the run cancelled.
                while (p.RunFlag())
                    SleepMilliseconds(1);
                return true;
            },
            [](CScriptedExport& p) { return p.PostStatusText("never"); },
        };
        ASSERT_TRUE(process.StartProcess());
        ASSERT_EQ(secondStepReached.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
        process.StopThread();
        PumpPostedMessages();

        if (kind == EWindow::open)
        {
            // With a total of 4, positions 1 and 2 give 250 and 500 per mille, and the texts get
            // the numbers 1 and 2. The finish message carries 0 for success and 1 for stopped. The
            // third step never runs, so its text is missing.
            const std::vector<SMessage> expected = {{1124, 0, 0}, {1145, 1, 0}, {1144, 250, 0},
                                                    {1144, 500, 0}, {1145, 2, 0}, {1125, 0, 1}};
            EXPECT_EQ(window.received, expected);
        }
        else
            EXPECT_TRUE(window.received.empty());
        std::string text;
        // Texts are kept as soon as a window has been set, even if it is closed by now; without
        // one there is nothing to fetch.
        EXPECT_EQ(process.GetStatusText(2, &text), kind != EWindow::none);
        EXPECT_EQ(text, kind != EWindow::none ? "Writing" : "");
        EXPECT_EQ(process.stepsRun, 2);
        EXPECT_EQ(process.renewals, 2); // before the steps and after the run
        LONG state = 0;
        EXPECT_TRUE(process.GetState(&state));
        EXPECT_EQ(state, PROCESS_STATE_CANCELLED);
        // Values that no result would give: a cancelled run has no result, and GetResult must
        // leave both variables as they were.
        BOOL success = 7;
        DWORD code = 0xABCD;
        EXPECT_FALSE(process.GetResult(&success, &code));
        EXPECT_EQ(success, 7);
        EXPECT_EQ(code, 0xABCDu);
    }
}

TEST(ParameterProcess, AFailedRunTakesItsCodeFromTheReportOrLeavesTheCallersCode)
{
    struct SCase
    {
        const char* what;
        bool ready;
        bool recordError;
        std::vector<SMessage> messages;
        int stepsRun;
        DWORD code;
    };
    // The third row asks for a recorded error but gets code 0: with objects missing no step runs,
    // so nothing is recorded. Its run also posts no start message, only the finish.
    const SCase cases[] = {
        {"failing step with a recorded error", true, true, {{1124, 0, 0}, {1125, 0, 0}}, 2, 0x06090011},
        {"failing step without one", true, false, {{1124, 0, 0}, {1125, 0, 0}}, 2, 0},
        {"objects missing: no steps", false, true, {{1125, 0, 0}}, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CProgressWindow window;
        ASSERT_TRUE(window.CreateChild(nullptr, 0, CRect(), "progress"));
        // Declared before the process, which keeps a pointer to it and may use it until its thread
        // has ended.
        CParameterExportImportReportHandling report;
        CScriptedExport process;
        process.SetReportHandling(&report);
        process.SetProgressWindow(&window);
        process.ready = c.ready;
        process.steps = {
            [&](CScriptedExport&) {
                if (c.recordError)
                    report.AddObjectError(k_ObjectErrorWriteDevice, 0x6060, 0, "Mode", "3", 0x06090011, "x");
                return false;
            },
            [](CScriptedExport&) { return true; }, // a failed step does not stop the body
        };
        ASSERT_TRUE(process.StartProcess());
        WaitForEnd(process);
        PumpPostedMessages();
        EXPECT_EQ(window.received, c.messages);
        EXPECT_EQ(process.stepsRun, c.stepsRun);
        LONG state = 0;
        process.GetState(&state);
        EXPECT_EQ(state, PROCESS_STATE_FAILED);
        BOOL success = TRUE;
        // Starts at 0, which is what the rows without a recorded error expect to find afterwards.
        DWORD code = 0;
        EXPECT_TRUE(process.GetResult(&success, &code));
        EXPECT_FALSE(success);
        EXPECT_EQ(code, c.code);
    }
}

TEST(ParameterProcess, TheSinkHearsEveryEventAndIsLetGoAfterTheRun)
{
    auto sink = std::make_shared<CRecordingSink>();
    auto previous = std::make_shared<CRecordingSink>();
    CScriptedExport process;
    process.AttachSink(previous);
    process.AttachSink(sink);
    process.AttachSink(sink);
    // Attaching another sink lets go of the earlier one at once: only the test's own pointer is
    // left.
    EXPECT_EQ(previous.use_count(), 1);
    process.steps = {[](CScriptedExport& p) {
        p.AddProgressTotal(2);
        p.PostProgress(1);
        // Without a progress window no text is kept, whoever listens.
        return !p.PostStatusText("not kept");
    }};
    ASSERT_TRUE(process.StartProcess());
    WaitForEnd(process);
    // Position 1 of 2 is 500 per mille. The sink was attached twice but hears each event once, and
    // the refused text gives no event.
    EXPECT_EQ(sink->Events(), (std::vector<std::string>{"started", "progress 500", "finished 10"}));
    // Read as soon as the state has left running, so the process must have dropped its sink by
    // then.
    EXPECT_EQ(sink.use_count(), 1);
    BOOL success = FALSE;
    // Not 0, so that the check below shows a successful run writing 0 over the caller's code.
    DWORD code = 5;
    EXPECT_TRUE(process.GetResult(&success, &code));
    EXPECT_TRUE(success);
    EXPECT_EQ(code, 0u);
}

TEST(ParameterProcess, StateStaysRunningUntilTheThreadHasReturned)
{
    auto sink = std::make_shared<CRecordingSink>();
    std::promise<void> inFinished;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Signals that the finish notice has come, then keeps the thread inside it, so that the test
    // can look at the process between the stored result and the thread's return.
    sink->onFinished = [&] {
        inFinished.set_value();
        released.wait();
    };
    CScriptedExport process;
    process.AttachSink(sink);
    process.steps = {[](CScriptedExport&) { return true; }};
    ASSERT_TRUE(process.StartProcess());
    ASSERT_EQ(inFinished.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    LONG state = 0;
    process.GetState(&state);
    EXPECT_EQ(state, PROCESS_STATE_RUNNING); // the result is stored, the thread still runs
    BOOL success = FALSE;
    EXPECT_TRUE(process.GetResult(&success, nullptr)); // stored before the finished notice
    EXPECT_TRUE(success);
    // Must come before the wait: the thread sits in OnFinished until then, and WaitForEnd would
    // run into its deadline.
    release.set_value();
    WaitForEnd(process);
    process.GetState(&state);
    EXPECT_EQ(state, PROCESS_STATE_SUCCESSFUL);
}

TEST(ParameterProcess, ProgressIsPerMilleOfTheTotalTruncated)
{
    struct SCase
    {
        DWORD total;
        DWORD offset;
        DWORD position;
        WPARAM perMille;
    };
    // The offset is added to the position: (3 + 2) * 1000 / 6 is 833. A total of 0 gives 0 instead
    // of a division by zero. In the last row 0xFFFFFFFF * 1000 does not fit 32 bits; the result is
    // expected at the largest DWORD, not wrapped round.
    const SCase cases[] = {
        {0, 0, 5, 0}, {3, 0, 1, 333}, {3, 0, 2, 666}, {6, 3, 2, 833}, {7, 0, 7, 1000}, {1, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    CProgressWindow window;
    ASSERT_TRUE(window.CreateChild(nullptr, 0, CRect(), "progress"));
    CScriptedExport process;
    process.SetProgressWindow(&window);
    for (const SCase& c : cases)
    {
        // Totals and offsets add up, so each row starts afresh. Without this the third row would
        // divide by 3 + 3 and give 333 instead of 666.
        process.ResetProgress();
        process.AddProgressTotal(c.total);
        process.AddProgressOffset(c.offset);
        EXPECT_TRUE(process.PostProgress(c.position));
    }
    PumpPostedMessages();
    ASSERT_EQ(window.received.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(window.received[i], (SMessage{1144, cases[i].perMille, 0})) << i;
}

TEST(ParameterProcess, StatusTextsArePrefixedNumberedFromOneAndEndAt65535)
{
    CProgressWindow window;
    ASSERT_TRUE(window.CreateChild(nullptr, 0, CRect(), "progress"));
    CScriptedExport process;
    process.SetProgressWindow(&window);
    process.prefix = "Internal Network";
    EXPECT_TRUE(process.PostStatusText("Reading"));
    // The prefix is joined when a text is posted, not when it is fetched: text 1 keeps it although
    // it is cleared here.
    process.prefix.clear();
    // "Reading" took number 1, so the loop's counter equals the number each text gets, and
    // "t65535" is the last that fits.
    for (DWORD i = 2; i <= 0xFFFF; ++i)
        ASSERT_TRUE(process.PostStatusText("t" + std::to_string(i)));
    EXPECT_FALSE(process.PostStatusText("one too many"));
    PumpPostedMessages();
    // The refused text has posted no message either.
    ASSERT_EQ(window.received.size(), 0xFFFFu);
    EXPECT_EQ(window.received.front(), (SMessage{1145, 1, 0}));
    EXPECT_EQ(window.received.back(), (SMessage{1145, 0xFFFF, 0}));

    std::string text;
    EXPECT_TRUE(process.GetStatusText(1, &text));
    EXPECT_EQ(text, "Internal Network: Reading");
    EXPECT_TRUE(process.GetStatusText(0xFFFF, &text));
    EXPECT_EQ(text, "t65535");
    // A marker: numbers 0 and 0x10000 lie just outside the range and must leave the caller's
    // string alone.
    text = "kept";
    EXPECT_FALSE(process.GetStatusText(0, &text));
    EXPECT_FALSE(process.GetStatusText(0x10000, &text));
    EXPECT_EQ(text, "kept");
    process.ClearStatusTexts();
    EXPECT_FALSE(process.GetStatusText(1, &text));
}

namespace
{
// A clock one second later at every reading, from 31.12.2025 23:59:59 local time on.
std::atomic<int> g_readings{0};
TIME64 g_lastSecondOfTheYear = 0;
TIME64 TickingClock()
{
    // The increment comes after the read, so the first reading after a reset to 0 is 23:59:59 and
    // the second is already midnight of the new year. The counter also tells how often the clock
    // was read.
    return g_lastSecondOfTheYear + g_readings++;
}

// An export whose device side knows its node id and network name, and nothing else.
class CCommissionedExport : public CScriptedExport
{
public:
    // Node id and network name are all this class delivers; the test relies on the baud rate not
    // being delivered.
    BOOL GetNodeId(BYTE* pNodeId) override
    {
        *pNodeId = 5;
        return TRUE;
    }
    BOOL GetNetworkName(std::string* pName) override
    {
        *pName = "Network 2";
        return TRUE;
    }
};
} // namespace

TEST(ParameterProcess, HeaderRecordsAreFilledWhileTheRunLasts)
{
    g_lastSecondOfTheYear = LocalTimeOf(2025, 12, 31, 23, 59, 59);

    CParameterExportImportFactory factory;
    factory.SetCreatedBy("Jane");
    factory.SetDescription("Axis 1");
    CCommissionedExport process;
    process.SetFactory(&factory);
    struct Case
    {
        const char* path;
        const char* fileName;
    };
    // The name is what follows the last slash or backslash, whichever comes later, as the mixed
    // path shows. A path without either gives an empty name.
    const Case cases[] = {
        {"C:\\Projects\\axis.dcf", "axis.dcf"},
        {"/home/jane/axis.xdc", "axis.xdc"},
        {"/home/jane\\axis.dcf", "axis.dcf"},
        {"axis.dcf", ""},
    };
    std::vector<CFileInfo> files(std::size(cases));
    std::vector<int> readings;
    CToolInfos tool;
    CDeviceCommissioning commissioning;
    // Start values chosen to differ from what is expected: the baud rate has to survive the
    // filling, while the manager flag has to be set back to 0.
    commissioning.SetBaudrate(1234);
    commissioning.SetCANopenManager(1);
    // The records are filled inside a step because the Fill methods work only while the run lasts;
    // the end of the test shows them refusing afterwards.
    process.steps = {[&](CScriptedExport& p) {
        bool filled = true;
        for (size_t i = 0; i < files.size(); ++i)
        {
            g_readings = 0; // each record is filled a second before midnight
            // The call stands before && so that every record is filled and checked, even after one
            // has failed.
            filled = p.FillFileInfo(&files[i], cases[i].path) && filled;
            readings.push_back(g_readings);
        }
        return p.FillToolInfos(&tool) && p.FillDeviceCommissioning(&commissioning) && filled;
    }};
    // The time source is shared by the whole program, so it is set before the thread starts and
    // put back once the run has ended.
    const CurrentTimeSource previous = SetCurrentTimeSource(&TickingClock);
    ASSERT_TRUE(process.StartProcess());
    WaitForEnd(process);
    SetCurrentTimeSource(previous);
    LONG state = 0;
    process.GetState(&state);
    EXPECT_EQ(state, PROCESS_STATE_SUCCESSFUL);

    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(cases[i].path);
        const CFileInfo& file = files[i];
        EXPECT_EQ(file.GetFileName(), cases[i].fileName);
        EXPECT_EQ(file.GetDescription(), "Axis 1");
        EXPECT_EQ(file.GetCreatedBy(), "Jane");
        EXPECT_EQ(file.GetModifiedBy(), "Jane");
        // All four stamps from one reading: a second reading would be in the new year.
        LocalTimeFields created;
        ASSERT_TRUE(BreakLocalTime(file.GetCreationTime(), &created));
        EXPECT_EQ(created.year, 2025);
        EXPECT_EQ(created.day, 31);
        EXPECT_EQ(created.hour, 23);
        EXPECT_EQ(created.minute, 59);
        EXPECT_EQ(file.GetModificationTime(), file.GetCreationTime());
    }
    // One clock reading for each record, however many stamps it holds.
    EXPECT_EQ(readings, std::vector<int>(files.size(), 1));
    EXPECT_EQ(tool.GetToolVersion(), ZUNA_FILE_DESCRIPTION " " ZUNA_VERSION_TEXT);
    EXPECT_EQ(commissioning.GetNodeId(), 5);
    EXPECT_EQ(commissioning.GetNetworkName(), "Network 2");
    EXPECT_EQ(commissioning.GetBaudrate(), 1234u) << "not delivered: kept";
    EXPECT_EQ(commissioning.GetCANopenManager(), 0);

    // After the run nothing is filled.
    CFileInfo late;
    // A refused call also leaves the record untouched, as the empty file name shows.
    EXPECT_FALSE(process.FillFileInfo(&late, "/a/b.dcf"));
    EXPECT_EQ(late.GetFileName(), "");
    EXPECT_FALSE(process.FillToolInfos(&tool));
}

}  // namespace
}  // namespace ParameterProcessTestLocal
