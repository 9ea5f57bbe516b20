// VCM_DownloadProgram from the host down to the simulated ORIM2 controller, and the download
// handler with a progress window of the test's own: what the controller kept, the order of the
// steps, the segments, the time-outs, the failures and the stops.

#include "ProgramDownloadWorld.h"
#include "platform/LogLines.h"

#include <algorithm>
#include <future>

#include "api/WinDevices.h"
#include "api/ZunaPCmdApp.h"
#include "api/CommunicationModelDevice.h"
#include "core/LayerParameter.h"
#include "platform/StringFormat.h"
#include "platform/ui/Window.h"
#include "plc/ProgramDownloadCommands.h"
#include "plc/ProgramDownloadDlg.h"
#include "plc/ProgramDownloadHandler.h"

namespace ProgramDownloadTestLocal
{
namespace
{

namespace
{
using namespace downloadtest;

constexpr UINT kStarted = 1124;
constexpr UINT kFinished = 1125;
constexpr UINT kProgress = 1144;
constexpr UINT kStatusText = 1145;

struct SMessage
{
    UINT message;
    WPARAM w;
    LPARAM l;
    bool operator==(const SMessage&) const = default;
};

// The progress window of the handler tests: writes down the download's messages.
class CProgressWindow : public CWnd
{
public:
    std::vector<SMessage> received;

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message == kStarted || message == kFinished || message == kProgress || message == kStatusText)
        {
            received.push_back({message, w, l});
            return TRUE;
        }
        return CWnd::OnWndMsg(message, w, l, result);
    }
};

class DownloadTest : public ProgramDownloadTest
{
protected:
    // The handler over the exports' device model, bound to the PLC as the export binds it, with
    // the test's progress window; runs one download to its end.
    struct SRun
    {
        BOOL started = FALSE;
        LONG state = 0;
        std::vector<SMessage> messages;
        std::vector<std::string> texts;
    };
    SRun RunHandler(const std::string& project)
    {
        SRun run;
        CProgressWindow window;
        EXPECT_TRUE(window.CreateChild(nullptr, 0, CRect(), "progress"));
        CProgramDownloadHandler handler;
        handler.SetDeviceModel(WinDevices().CurrentModel().get());
        EXPECT_TRUE(handler.SetDeviceHandle(hPlc, CLayerParameterStack()));
        run.started = handler.StartDownload(project, &window, TRUE);
        Orim2::CProgramDownload* pWorker = handler.GetWorker();
        if (run.started) {
            EXPECT_TRUE(WaitFor([&] { return pWorker->GetState() != Orim2::DOWNLOAD_RUNNING; }));
        }
        pWorker->StopThread();
        PumpPostedMessages();
        run.state = pWorker->GetState();
        run.messages = window.received;
        for (const SMessage& m : run.messages)
        {
            std::string text;
            if (m.message == kStatusText && pWorker->GetStatusText(static_cast<DWORD>(m.w), &text))
                run.texts.push_back(text);
        }
        return run;
    }

    // A host command right after a download finds the link free: it runs and is quick.
    bool NextCommandRunsAtOnce()
    {
        const auto start = std::chrono::steady_clock::now();
        BYTE data[4] = {};
        DWORD read = 0;
        DWORD code = 0;
        const BOOL result = VCM_GetObject(hPlc, 0x1000, 0, data, 4, &read, &code);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(result) << std::hex << code;
        EXPECT_EQ(read, 4u);
        return result && took < std::chrono::milliseconds(1000);
    }

    // The data of the line's segment writes: (offered length, control byte) each.
    std::vector<std::pair<BYTE, BYTE>> OfferedSegments()
    {
        std::vector<std::pair<BYTE, BYTE>> offered;
        for (const auto& [opCode, data] : line->Requests())
            if (opCode == 0x4A && data.size() >= 2)
                offered.emplace_back(data[0], data[1]);
        return offered;
    }
};

class DownloadOverSerialTest : public DownloadTest
{
};

// Tests whose device objects depend on the interface below the stack, over USB as well.
class DownloadTimeoutObjectTest : public DownloadTest
{
};

// ---- the export ------------------------------------------------------------------------------

TEST_P(DownloadTest, AStoppedProgramIsClearedAndTheFileKeptExactlyWithTheDialog)
{
    SetProgramState(0);
    const Bytes file = ProgramFile(1000);
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Kept(), file);
    EXPECT_EQ(Objects().GetUnsigned(0x1F51, 1), 0u) << "a downloaded program is present and stopped";

    // The erase comes before the first program byte; no stop for a stopped program.
    const auto journal = Objects().Journal();
    const auto erase = std::find_if(journal.begin(), journal.end(), [](const zsim::OdJournalEntry& e) {
        return e.kind == Kind::Write && e.index == 0x1F51 && !e.bytes.empty() && e.bytes[0] == 3;
    });
    const auto firstSegment = std::find_if(journal.begin(), journal.end(), [](const zsim::OdJournalEntry& e) {
        return e.kind == Kind::WriteSegment && e.index == zsim::k_ProgramDataIndex;
    });
    ASSERT_NE(erase, journal.end());
    ASSERT_NE(firstSegment, journal.end());
    EXPECT_LT(erase - journal.begin(), firstSegment - journal.begin());
    EXPECT_EQ(Entries(Kind::Write, 0x1F51).size(), 1u);
    const auto segments = Entries(Kind::WriteSegment, zsim::k_ProgramDataIndex);
    ASSERT_FALSE(segments.empty());
    EXPECT_FALSE(segments.back().more) << "the last segment is flagged last";
    EXPECT_TRUE(std::all_of(segments.begin(), segments.end() - 1, [](const auto& s) { return s.more; }));
    if (GetParam() == Link::CanOpen)
    {
        // 254 bytes offered, 7 taken by each SDO segment: 142 of 7 and one of 6.
        EXPECT_EQ(segments.size(), 143u);
        EXPECT_EQ(segments.back().bytes.size(), 6u);
    }
    EXPECT_TRUE(Entries(Kind::Abort, zsim::k_ProgramDataIndex).empty());

    // The dialog showed the end and closed with OK after the driven 3000 ms.
    EXPECT_EQ(user->closingStatus, "Program Download successful");
    EXPECT_EQ(clock.Sleeps(), (std::vector<DWORD>{500, 3000}));
    const auto log = user->Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "idle close"), 0);
}

TEST_P(DownloadTimeoutObjectTest, TheTimeOutsAreRaisedForTheTransferAndRestoredAfterIt)
{
    SetProgramState(3);
    const DWORD before = LinkTimeout();
    const auto deviceBefore = Objects().GetUnsigned(TimeoutObject(), 0);
    const Bytes file = ProgramFile(20480);
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    EXPECT_EQ(Kept(), file);
    EXPECT_EQ(LinkTimeout(), before);

    // 12000 ms (8000 plus 200 per whole KiB) in the device before the first segment, its
    // earlier value after the last (the links carry the 16-bit value in 4 bytes).
    const auto journal = Objects().Journal();
    std::vector<std::pair<size_t, Bytes>> writes;
    size_t first = journal.size();
    size_t last = 0;
    for (size_t i = 0; i < journal.size(); ++i)
    {
        if (journal[i].kind == Kind::Write && journal[i].index == TimeoutObject() && journal[i].bytes.size() >= 2)
            writes.emplace_back(i, Bytes(journal[i].bytes.begin(), journal[i].bytes.begin() + 2));
        if (journal[i].kind == Kind::WriteSegment)
        {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].second, (Bytes{0xE0, 0x2E}));
    EXPECT_LT(writes[0].first, first);
    EXPECT_EQ(writes[1].second, (Bytes{BYTE(*deviceBefore), BYTE(*deviceBefore >> 8)}));
    EXPECT_GT(writes[1].first, last);
    EXPECT_EQ(Objects().GetUnsigned(TimeoutObject(), 0), deviceBefore);
}

TEST_P(DownloadTest, StartChecksShowTheirMessageAndSendNothing)
{
    const struct
    {
        const char* what;
        Bytes file;
        std::string text; // after the path or the reason
    } rows[] = {
        {"empty data file", {}, "No Compiled Program Data available!\n\n"},
        {"data too short for the versions", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         "The Program Data holds no firmware version!\n\n"},
        {"two versions differ", ProgramFile(64, 0x7011, 0x1201),
         "The Program was not compiled for the current firmware version!\n\n"
         "HW VER : Program File 0x7011 vs Firmware 0x7010\n"
         "SW VER : Program File 0x1201 vs Firmware 0x1200\n\nPlease recompile the program!"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string project = Project(row.file);
        Objects().ClearJournal();
        const size_t boxesBefore = user->MessageBoxes().size();
        DWORD code = kUntouched;
        EXPECT_FALSE(VCM_DownloadProgram(hPlc, project.c_str(), &code));
        EXPECT_EQ(code, kUntouched);
        const auto boxes = user->MessageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        std::string expected = row.text;
        if (row.file.empty())
            expected += project;
        else if (row.file.size() < 12)
            expected += folder + "/$GEN$/Resource/ProgramData.mem";
        EXPECT_EQ(boxes.back().text, expected);
        EXPECT_EQ(boxes.back().caption, "Program Download");
        EXPECT_EQ(boxes.back().type, 0x10u);
        for (const auto& entry : Objects().Journal())
            EXPECT_NE(entry.kind, Kind::Write) << std::hex << entry.index;
        EXPECT_TRUE(Kept().empty());
    }
}

std::string TextOf(DWORD code)
{
    char text[128] = "";
    EXPECT_TRUE(VCM_GetErrorInfo(code, text, sizeof text)) << std::hex << code;
    return text;
}

// A PLC that stops answering: at the version read the start fails with the layer's code and a
// message that names it instead of a version list; after the status read the run fails with it
// and says so in the log. The links' time-out is cut short: what must fail need not wait long.
TEST_P(DownloadTest, APlcThatDoesNotAnswerIsNamedInTheCodeTheMessageAndTheLog)
{
    DWORD baudrate = 0;
    DWORD timeout = 0;
    DWORD code = 0;
    ASSERT_TRUE(VCM_GetProtocolStackSettings(hCommunication, &baudrate, &timeout, &code));
    ASSERT_TRUE(VCM_SetProtocolStackSettings(hCommunication, baudrate, 100, &code)) << std::hex << code;
    // "Error receiving CAN Frame", "Tarlo Serial V2 Protocol - Failed Reading Data"
    const DWORD silentCode = GetParam() == Link::CanOpen ? 0x22000001 : 0x34000007;
    const std::string project = Project(ProgramFile(1000));
    const struct
    {
        const char* what;
        std::function<void()> fallSilent;
        std::string message; // none: the run started
    } rows[] = {
        {"at the version read", [&] { controller.StartSilence(-1); },
         "The firmware version of the PLC could not be read!\n\n" + TextOf(silentCode) +
             FormatString(" (0x%.8X)", unsigned{silentCode})},
        {"after the status read",
         [&] {
             SetProgramState(1);
             Objects().OnRead(0x1F51, 1, [&](const zsim::OdEntry&, std::vector<uint8_t>&) {
                 controller.StartSilence(-1);
                 return 0u;
             });
         },
         ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        controller.StartSilence(0);
        Objects().ClearJournal();
        const size_t boxesBefore = user->MessageBoxes().size();
        row.fallSilent();
        CLogLines log;
        code = kUntouched;
        EXPECT_FALSE(VCM_DownloadProgram(hPlc, project.c_str(), &code));
        EXPECT_EQ(code, silentCode) << std::hex << code;
        const auto boxes = user->MessageBoxes();
        if (!row.message.empty())
        {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text, row.message);
            EXPECT_TRUE(log.Lines().empty());
        }
        else
        {
            EXPECT_EQ(boxes.size(), boxesBefore);
            EXPECT_EQ(log.Lines(), (std::vector<std::string>{FormatString(
                                       "Program Download failed: the PLC did not answer (%s, 0x%.8X)",
                                       TextOf(silentCode).c_str(), unsigned{silentCode})}));
        }
        for (const auto& entry : Objects().Journal())
            EXPECT_NE(entry.kind, Kind::Write) << std::hex << entry.index;
        EXPECT_TRUE(Kept().empty());
    }
    Objects().OnRead(0x1F51, 1, nullptr);
    controller.StartSilence(0);
}

TEST_P(DownloadTest, AStopOrACloseDuringTheTransferAbortsItAndFreesTheLink)
{
    const struct
    {
        const char* what;
        std::function<void(CScriptedUiBackend&)> act;
        const char* closingStatus;
        std::vector<DWORD> pauses; // of the dialog
    } rows[] = {
        // Stop shows the end for 3 s; Escape and the close box stop and close at once.
        {"Stop", [](CScriptedUiBackend& u) { u.Click(Orim2::CProgramDownloadDlg::IDC_STOP); },
         "Program Download stopped", {3000}},
        {"Escape", [](CScriptedUiBackend& u) { u.PressEscape(); }, "Stopping Program Download", {}},
        {"close box", [](CScriptedUiBackend& u) { u.CloseWindow(); }, "Stopping Program Download", {}},
    };
    const Bytes file = ProgramFile(60000);
    const std::string project = Project(file);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        SetProgramState(3);
        Objects().ClearJournal();
        user->closingStatus = "none";
        const size_t sleepsBefore = clock.Sleeps().size();
        user->Do([&](CDialog&) { EXPECT_TRUE(WaitFor([&] { return Segments() >= 3; })); });
        row.act(*user);
        DWORD code = kUntouched;
        EXPECT_FALSE(VCM_DownloadProgram(hPlc, project.c_str(), &code));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(user->closingStatus, row.closingStatus);
        // The bar ends where the transfer stopped, short of its end (at its start when no
        // progress had been shown yet).
        EXPECT_GE(user->closingPosition, 0);
        EXPECT_LT(user->closingPosition, 1000);
        EXPECT_NE(user->closingPercent, "100%");
        const auto sleeps = clock.Sleeps();
        EXPECT_EQ(std::vector<DWORD>(sleeps.begin() + static_cast<std::ptrdiff_t>(sleepsBefore), sleeps.end()),
                  row.pauses);
        // Over CANopen the abort reaches the controller; the serial protocol has none.
        EXPECT_EQ(Entries(Kind::Abort, zsim::k_ProgramDataIndex).size(), GetParam() == Link::CanOpen ? 1u : 0u);
        EXPECT_TRUE(Kept().empty());
        EXPECT_TRUE(NextCommandRunsAtOnce());
    }
}

// A download the controller refuses ends with the bar where its transfer stopped, as a stopped one
// does: only a program sent whole fills it.
TEST_P(DownloadTest, AFailedDownloadEndsWithTheBarWhereItsTransferStopped)
{
    // The controller takes 7 bytes a segment over CANopen, 254 over the serial link; of 400
    // bytes all segments but the last are taken when the last one is refused.
    constexpr int kLength = 400;
    const int segment = GetParam() == Link::CanOpen ? 7 : 254;
    const int sentBeforeTheLast = (kLength - 1) / segment * segment;
    const struct
    {
        const char* what;
        BYTE programState;
        WORD index; // the object whose next write is refused
        DWORD abortCode;
        int closingPosition;
    } rows[] = {
        // Refused as more than the program memory holds, which the controller finds out at the
        // transfer's end (99 % over CANopen, 63 % over the serial link).
        {"refused at its end", 3, zsim::k_ProgramDataIndex, zsim::SdoAbort::kLengthTooHigh,
         sentBeforeTheLast * 1000 / kLength},
        // The erase before it refused: no byte went out.
        {"refused before it", 0, zsim::k_ProgramControlIndex, zsim::SdoAbort::kDeviceState, 0},
    };
    const std::string project = Project(ProgramFile(kLength));
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        SetProgramState(row.programState);
        Objects().FailNext(row.index, 1, row.abortCode, 1, Kind::Write);
        user->closingStatus = "none";
        DWORD code = kUntouched;
        EXPECT_FALSE(VCM_DownloadProgram(hPlc, project.c_str(), &code));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(user->closingStatus, "Program Download failed");
        EXPECT_EQ(user->closingPosition, row.closingPosition);
        EXPECT_EQ(user->closingPercent, FormatString("%i%%", row.closingPosition / 10));
        EXPECT_TRUE(Kept().empty());
    }
}

// A transfer that fails tells the window no more progress than the PLC took: the whole length
// only ever follows a program sent whole. Every segment but the last is taken here: the share of
// each, and nothing after the refused one.
TEST_P(DownloadTest, AFailedTransferPostsNoProgressBeyondWhatThePlcTook)
{
    constexpr int kLength = 400;
    const int segment = GetParam() == Link::CanOpen ? 7 : 254;
    std::vector<WPARAM> expected;
    for (int done = segment; done < kLength; done += segment)
        expected.push_back(static_cast<WPARAM>(done * 1000 / kLength));
    SetProgramState(3);
    Objects().FailNext(zsim::k_ProgramDataIndex, zsim::k_ProgramDataSubIndex, zsim::SdoAbort::kLengthTooHigh, 1,
                       Kind::Write);
    const SRun run = RunHandler(Project(ProgramFile(kLength)));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.state, Orim2::DOWNLOAD_FAILED);
    std::vector<WPARAM> progress;
    for (const SMessage& m : run.messages)
        if (m.message == kProgress)
            progress.push_back(m.w);
    EXPECT_EQ(progress, expected);
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.back(), (SMessage{kFinished, 0, 0}));
    EXPECT_TRUE(Kept().empty());
}

// The hold on either link: the controller notes each segment it took, in the transfer's thread.
class CProgramSegmentHold : public CSegmentHold
{
public:
    CProgramSegmentHold(zsim::ObjectDictionary& objects, size_t segment) : CSegmentHold(segment), m_objects(objects)
    {
        m_objects.AfterNote([this](const zsim::OdJournalEntry& entry) {
            if (entry.kind == zsim::OdJournalEntry::Kind::WriteSegment && entry.index == zsim::k_ProgramDataIndex)
                Comes();
        });
    }
    ~CProgramSegmentHold()
    {
        Release();
        m_objects.AfterNote(nullptr);
    }

private:
    zsim::ObjectDictionary& m_objects;
};

// No display; lets a held transfer go once the dialog has taken the stop: its first step disables
// Stop, and the next ones, at once, stop the worker, which, let go, still has most of the program
// to send.
class CStopTakenBackend : public CNoDisplayBackend
{
public:
    explicit CStopTakenBackend(CProgramSegmentHold& hold) : m_hold(hold) {}
    void Invalidated(CWnd& window) override
    {
        if (window.GetDlgCtrlID() == Orim2::CProgramDownloadDlg::IDC_STOP && !window.IsWindowEnabled() &&
            m_hold.Reached())
            m_hold.Release();
    }

private:
    CProgramSegmentHold& m_hold;
};

TEST_P(DownloadTest, WithoutADisplayTheDialogRunsUnseenAndItsStopStillWorks)
{
    SetUiBackend(std::make_shared<CNoDisplayBackend>());
    SetProgramState(3);
    const Bytes file = ProgramFile(1000);
    DWORD code = kUntouched;
    EXPECT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Kept(), file);
    EXPECT_TRUE(clock.Sleeps().empty()) << "no 3 s wait after the end: nothing is shown";

    SetProgramState(3);
    Objects().ClearJournal();
    const std::string project = Project(ProgramFile(60000));
    CProgramSegmentHold hold(Objects(), 3);
    SetUiBackend(std::make_shared<CStopTakenBackend>(hold));
    CStopper stopper([&] { return hold.Reached(); });
    code = kUntouched;
    EXPECT_FALSE(VCM_DownloadProgram(hPlc, project.c_str(), &code));
    hold.Release();
    SetUiBackend(std::make_shared<CNoDisplayBackend>());
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Entries(Kind::Abort, zsim::k_ProgramDataIndex).size(), GetParam() == Link::CanOpen ? 1u : 0u);
    EXPECT_EQ(Kept(), file) << "the stopped transfer is not kept";
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_TRUE(NextCommandRunsAtOnce());
}

// ---- the handler and its messages -------------------------------------------------------------

// The exports' device model, but its reads of the protocol-stack settings fail for the first
// `failures` calls.
class CSettingsFaultModel : public CCommunicationModelDevice
{
public:
    CSettingsFaultModel(CCommunicationModelDevice& model, int failures) : m_model(model), m_failures(failures) {}

    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction) override
    {
        return m_model.ExecuteCommand(pCommand, handle, hTransaction);
    }
    BOOL GetParameter(LayerId layerId, HANDLE handle, const std::string& name, void* pBuffer, DWORD size,
                      CErrorInfo* pErrorInfo) override
    {
        return m_model.GetParameter(layerId, handle, name, pBuffer, size, pErrorInfo);
    }
    BOOL GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo* pErrorInfo) override
    {
        if (m_failures > 0 && m_failures-- > 0)
            return FALSE;
        return m_model.GetProtocolStackSettings(handle, pBaudrate, pTimeout, pErrorInfo);
    }
    BOOL SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                                  CErrorInfo* pErrorInfo) override
    {
        return m_model.SetProtocolStackSettings(handle, baudrate, timeout, onlyIfChanged, pErrorInfo);
    }
    BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override
    {
        return m_model.GetProtocolStackName(handle, pName, pErrorInfo);
    }
    BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override
    {
        return m_model.GetInterfaceName(handle, pName, pErrorInfo);
    }

private:
    CCommunicationModelDevice& m_model;
    int m_failures;
};

TEST_P(DownloadTest, ATimeOutThatCouldNotBeReadIsNotWrittenBack)
{
    SetProgramState(3);
    const DWORD before = LinkTimeout();
    const auto deviceBefore = Objects().GetUnsigned(TimeoutObject(), 0);
    const Bytes file = ProgramFile(600);
    const std::string project = Project(file);
    CSettingsFaultModel model(*WinDevices().CurrentModel(), 1);
    CProgramDownloadHandler handler;
    handler.SetDeviceModel(&model);
    ASSERT_TRUE(handler.SetDeviceHandle(hPlc, CLayerParameterStack()));
    ASSERT_TRUE(handler.DownloadProgram(project, FALSE, FALSE));
    BOOL succeeded = FALSE;
    DWORD code = kUntouched;
    ASSERT_TRUE(handler.GetResult(&succeeded, &code));
    EXPECT_TRUE(succeeded) << "the transfer runs with the time-out in force";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Kept(), file);
    // Neither 0 ms nor anything else went to the link or the device.
    EXPECT_EQ(LinkTimeout(), before);
    EXPECT_EQ(Objects().GetUnsigned(TimeoutObject(), 0), deviceBefore);
    EXPECT_TRUE(Entries(Kind::Write, TimeoutObject()).empty());
}

TEST_P(DownloadTest, TheStepsFollowWhatTheControllerHolds)
{
    const struct
    {
        const char* what;
        BYTE state;
        std::vector<std::string> texts;
        std::vector<DWORD> pauses;
    } rows[] = {
        {"running", 1, {"Stopping Program", "Clearing Program", "Downloading Program"}, {500, 500}},
        {"stopped", 0, {"Clearing Program", "Downloading Program"}, {500}},
        {"none", 3, {"Downloading Program"}, {}},
    };
    const Bytes file = ProgramFile(600);
    const std::string project = Project(file);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        SetProgramState(row.state);
        Objects().ClearJournal();
        const size_t sleepsBefore = clock.Sleeps().size();
        const SRun run = RunHandler(project);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.state, Orim2::DOWNLOAD_SUCCEEDED);
        EXPECT_EQ(run.texts, row.texts);
        const auto sleeps = clock.Sleeps();
        EXPECT_EQ(std::vector<DWORD>(sleeps.begin() + static_cast<std::ptrdiff_t>(sleepsBefore), sleeps.end()),
                  row.pauses);
        ASSERT_GE(run.messages.size(), 3u);
        EXPECT_EQ(run.messages.front(), (SMessage{kStarted, 0, 0}));
        EXPECT_EQ(run.messages.back(), (SMessage{kFinished, 1, 0}));
        EXPECT_EQ(run.messages[run.messages.size() - 2], (SMessage{kProgress, 1000, 0}));
        EXPECT_EQ(Kept(), file);
    }
}

TEST_P(DownloadTest, StopAndEraseSendOnlyWhatTheProgramStateNeeds)
{
    const struct
    {
        BYTE state;
        BYTE status;
        std::vector<BYTE> commands; // written to 0x1F51:01 by stop, then erase
    } rows[] = {
        {1, CProgramDownloadCommands::PROGRAM_RUNNING, {0, 3}},
        {0, CProgramDownloadCommands::PROGRAM_STOPPED, {3}},
        {3, CProgramDownloadCommands::NO_PROGRAM, {}},
    };
    CProgramDownloadCommands commands;
    commands.SetDeviceModel(WinDevices().CurrentModel().get());
    ASSERT_TRUE(commands.SetDeviceHandle(hPlc, CLayerParameterStack()));
    EXPECT_EQ(commands.GetNodeId(), kNode) << "from the handle, as the layer parameters are empty";
    for (const auto& row : rows)
    {
        SCOPED_TRACE(int{row.state});
        SetProgramState(row.state);
        Objects().ClearJournal();
        EXPECT_EQ(commands.GetProgramStatus(), row.status);
        EXPECT_TRUE(commands.StopProgram());
        EXPECT_TRUE(commands.EraseProgram());
        std::vector<BYTE> written;
        for (const auto& entry : Entries(Kind::Write, 0x1F51))
            written.push_back(entry.bytes.empty() ? 0xFF : entry.bytes[0]);
        EXPECT_EQ(written, row.commands);
    }
    // A running program is not erased.
    SetProgramState(1);
    Objects().ClearJournal();
    EXPECT_FALSE(commands.EraseProgram());
    EXPECT_TRUE(Entries(Kind::Write, 0x1F51).empty());

    CProgramDownloadCommands unbound;
    EXPECT_EQ(unbound.GetProgramStatus(), CProgramDownloadCommands::STATUS_UNKNOWN);
    EXPECT_FALSE(unbound.StopProgram());
    EXPECT_FALSE(unbound.SetDeviceTimeoutObject(1000));
}

TEST_P(DownloadTest, ASecondStartWhileTheFirstRunsIsRefused)
{
    // The first download clears the stopped program and is then held in its pause after that
    // step, on a clock only the test moves: it is under way, holding no link, however long the
    // second start's checks take on a busy machine.
    SetProgramState(0);
    const std::string project = Project(ProgramFile(1000));
    CManualClock pauses(0, 60000);
    Orim2::CProgramDownload::SetClock(&pauses);
    CProgramDownloadHandler handler;
    handler.SetDeviceModel(WinDevices().CurrentModel().get());
    ASSERT_TRUE(handler.SetDeviceHandle(hPlc, CLayerParameterStack()));
    Orim2::CProgramDownload* pWorker = handler.GetWorker();
    ASSERT_TRUE(handler.StartDownload(project, nullptr, TRUE));
    ASSERT_TRUE(pauses.WaitForSleepers(1, 20000)) << "the first download pauses after clearing";
    EXPECT_FALSE(handler.StartDownload(project, nullptr, TRUE));
    const auto boxes = user->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed starting Program Download!");
    EXPECT_EQ(boxes[0].type, 0x30u);
    // The first download goes on untouched until it is stopped: stopped in its pause, it ends
    // failed without sending any program data.
    EXPECT_EQ(pWorker->GetState(), Orim2::DOWNLOAD_RUNNING);
    auto stopped = std::async(std::launch::async, [pWorker] { return pWorker->StopThread(); });
    EXPECT_TRUE(WaitFor([pWorker] { return pWorker->GetRunFlag()->load() == 0; }));
    pauses.AdvanceMilliseconds(Orim2::CProgramDownload::k_StepPauseMs);
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    Orim2::CProgramDownload::SetClock(&clock);
    EXPECT_EQ(pauses.WatchdogExpiries(), 0u);
    BOOL succeeded = TRUE;
    DWORD code = kUntouched;
    ASSERT_TRUE(handler.GetResult(&succeeded, &code));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Segments(), 0u);
    EXPECT_TRUE(Kept().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, DownloadTest, ::testing::Values(Link::CanOpen, Link::SerialV2), LinkName);
INSTANTIATE_TEST_SUITE_P(Links, DownloadTimeoutObjectTest,
                         ::testing::Values(Link::CanOpen, Link::SerialV2, Link::SerialV2Usb), LinkName);

// ---- without a controller -----------------------------------------------------------------------

TEST(ProgramDownloadWorker, ABodyWithoutCommandsStillEndsFailedAndSaysSo)
{
    CProgressWindow window;
    ASSERT_TRUE(window.CreateChild(nullptr, 0, CRect(), "progress"));
    Orim2::CProgramDownload worker;
    worker.SetProgressWindow(&window);
    worker.SetState(Orim2::DOWNLOAD_RUNNING);
    ASSERT_TRUE(worker.StartThread());
    ASSERT_TRUE(WaitFor([&] { return worker.GetState() != Orim2::DOWNLOAD_RUNNING; }));
    worker.StopThread();
    PumpPostedMessages();
    EXPECT_EQ(worker.GetState(), Orim2::DOWNLOAD_FAILED);
    EXPECT_EQ(window.received, (std::vector<SMessage>{{kFinished, 0, 0}}));
}

TEST(ProgramDownloadMessages, ABoxWithoutIconGetsTheWarningIcon)
{
    const struct
    {
        UINT type;
        UINT shown;
    } rows[] = {
        {0x00, 0x30}, {0x01, 0x31}, {0x03, 0x33}, {0x04, 0x34}, // OK, OK/Cancel, Yes/No/Cancel, Yes/No
        {0x02, 0x02}, {0x05, 0x05},                             // other buttons: as given
        {0x10, 0x10}, {0x41, 0x41},                             // an icon of its own
    };
    auto user = std::make_shared<CScriptedUiBackend>();
    const auto previous = SetUiBackend(user);
    CProgramDownloadHandler handler;
    for (const auto& row : rows)
        handler.ShowMessage("text", row.type);
    SetUiBackend(previous);
    const auto boxes = user->MessageBoxes();
    ASSERT_EQ(boxes.size(), std::size(rows));
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_EQ(boxes[i].type, rows[i].shown) << std::hex << rows[i].type;
        EXPECT_EQ(boxes[i].caption, "Program Download");
    }
}

TEST(ProgramDownloadPaths, TheDataFileAndTheProjectNameFollowTheProjectPath)
{
    const struct
    {
        std::string project;
        const char* data; // null: none
        std::string name;
    } rows[] = {
        {"/work/Pump.VAR/Pump.var", "/work/Pump.VAR/$GEN$/Resource/ProgramData.mem", "Pump.var"},
        {"C:\\Projects\\Pump\\Pump.Var", "C:\\Projects\\Pump/$GEN$/Resource/ProgramData.mem", "Pump.Var"},
        {"Program.MEM", "Program.MEM", "Program.MEM"},
        {"Pump.var", nullptr, "Pump.var"}, // no folder to find the data in
        {"/work/Pump.pro", nullptr, "Pump.pro"},
        {"/work/Pump.vars", nullptr, ""}, // the name needs an extension of three characters
        {".var", nullptr, ".var"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.project);
        std::string data = "untouched";
        EXPECT_EQ(Orim2::CProgramDownload::GetProgramDataPath(row.project, &data), row.data != nullptr);
        EXPECT_EQ(data, row.data ? row.data : "untouched");
        EXPECT_EQ(Orim2::CProgramDownloadDlg::GetProjectFileName(row.project), row.name);
    }
}

TEST(ProgramDownloadTimeouts, TheTransferTimeOutGrowsByWholeKiB)
{
    const std::pair<DWORD, DWORD> rows[] = {{0, 8000}, {1023, 8000}, {1024, 8200}, {10240, 10000}, {20480, 12000}};
    for (const auto& [length, timeout] : rows)
        EXPECT_EQ(Orim2::CProgramDownload::TransferTimeout(length), timeout) << length;
}

// ---- segments as the line carries them ---------------------------------------------------------

TEST_P(DownloadOverSerialTest, SegmentsShrinkToWhatThePlcTakes)
{
    SetProgramState(3);
    controller.writeSegmentCapacity = 120;
    const Bytes file = ProgramFile(1000);
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Kept(), file);
    std::vector<BYTE> lengths;
    for (const auto& [length, control] : OfferedSegments())
        lengths.push_back(length);
    EXPECT_EQ(lengths, (std::vector<BYTE>{254, 120, 120, 120, 120, 120, 120, 120, 40}));
}

// The data is read from the file in blocks; a segment that crosses the end of one still carries
// the file's bytes.
TEST_P(DownloadOverSerialTest, AProgramLargerThanOneReadBlockArrivesExactly)
{
    SetProgramState(3);
    controller.writeSegmentCapacity = 120;
    Bytes file = ProgramFile(Orim2::CProgramDownload::k_ReadAheadBytes + 500);
    // Bytes that do not repeat every 256, so that data from a wrong offset shows.
    for (size_t i = 12; i < file.size(); ++i)
        file[i] = static_cast<BYTE>(file[i] ^ (i >> 8));
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Kept(), file);
}

TEST_P(DownloadOverSerialTest, SmallFilesGoInOnePlainWriteOrInSegmentsOf254)
{
    const struct
    {
        size_t size;
        std::vector<std::pair<BYTE, BYTE>> segments; // offered length, control byte
        std::vector<WPARAM> progress;                 // per mille of the whole file, in order
    } rows[] = {
        {254, {{254, 0x02}}, {1000, 1000}},
        // What is done so far after each segment, and the end.
        {255, {{254, 0x00}, {1, 0x03}}, {996, 1000, 1000}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.size);
        SetProgramState(3);
        const Bytes file = ProgramFile(row.size);
        const std::string project = Project(file);
        const size_t requestsBefore = line->Requests().size();
        const SRun run = RunHandler(project);
        EXPECT_EQ(run.state, Orim2::DOWNLOAD_SUCCEEDED);
        EXPECT_EQ(Kept(), file);
        auto segments = OfferedSegments();
        size_t earlier = 0;
        for (size_t i = 0; i < requestsBefore; ++i)
            earlier += line->Requests()[i].first == 0x4A ? 1 : 0;
        segments.erase(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(earlier));
        EXPECT_EQ(segments, row.segments);
        std::vector<WPARAM> progress;
        for (const SMessage& m : run.messages)
            if (m.message == kProgress)
                progress.push_back(m.w);
        EXPECT_EQ(progress, row.progress);
    }
}

TEST_P(DownloadOverSerialTest, APlcThatTakesNothingOrClaimsTooMuchFailsTheTransfer)
{
    const struct
    {
        const char* what;
        std::function<void(zsim::Orim2Controller&)> knob;
    } rows[] = {
        {"takes 0 bytes", [](zsim::Orim2Controller& c) { c.writeSegmentCapacity = 0; }},
        {"claims 255 of 254", [](zsim::Orim2Controller& c) { c.overclaimedWriteSegments = 1; }},
    };
    const std::string project = Project(ProgramFile(1000));
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        SetProgramState(3);
        controller.writeSegmentCapacity = zsim::Orim2SerialV2Node::k_MaxSegment;
        controller.overclaimedWriteSegments = 0;
        row.knob(controller);
        const DWORD before = LinkTimeout();
        const auto deviceBefore = Objects().GetUnsigned(TimeoutObject(), 0);
        Objects().ClearJournal();
        const SRun run = RunHandler(project);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.state, Orim2::DOWNLOAD_FAILED);
        ASSERT_FALSE(run.messages.empty());
        EXPECT_EQ(run.messages.back(), (SMessage{kFinished, 0, 0}));
        EXPECT_EQ(Segments(), 1u) << "no segment after the bad answer";
        // The serial protocol has no abort frame: the abort ends the transfer in the gateway,
        // whose lock the next host command finds free.
        EXPECT_TRUE(Entries(Kind::Abort, zsim::k_ProgramDataIndex).empty());
        EXPECT_TRUE(NextCommandRunsAtOnce());
        EXPECT_EQ(LinkTimeout(), before);
        EXPECT_EQ(Objects().GetUnsigned(TimeoutObject(), 0), deviceBefore);
        EXPECT_TRUE(Kept().empty());
    }
}

// The far end of the line closes in mid-transfer: the run ends at once with the lost link's code
// and log line, and so does every later call on the handle.
TEST_P(DownloadOverSerialTest, ALineLostInTheTransferEndsItAsLost)
{
    SetProgramState(3);
    const std::string project = Project(ProgramFile(60000));
    user->Do([&](CDialog&) {
        EXPECT_TRUE(WaitFor([&] { return Segments() >= 3; }));
        zsim::AnswerFaults hangUp;
        hangUp.hangUp = true;
        device->SetFaults(hangUp);
    });
    CLogLines log;
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_DownloadProgram(hPlc, project.c_str(), &code));
    EXPECT_EQ(code, 0x2000000Bu) << std::hex << code;
    EXPECT_EQ(TextOf(code), "Connection to the device is lost");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Program Download failed: the PLC did not answer "
                                                     "(Connection to the device is lost, 0x2000000B)"}));
    EXPECT_TRUE(Kept().empty());
    BYTE data[4] = {};
    DWORD read = 0;
    code = 0;
    EXPECT_FALSE(VCM_GetObject(hPlc, 0x1000, 0, data, 4, &read, &code));
    EXPECT_EQ(code, 0x2000000Bu) << std::hex << code;
}

TEST_P(DownloadOverSerialTest, TheDialogRefusesWhatItCannotShow)
{
    const struct
    {
        UINT message;
        WPARAM w;
        LRESULT result;
        int position;        // of the bar afterwards
        const char* percent; // shown afterwards
    } rows[] = {
        {kProgress, 999, 0, 999, "99%"},
        {kProgress, 1500, 0, 1000, "100%"}, // the bar holds at its end
        {kProgress, 32767, -1, 1000, "100%"},
        {kProgress, 0, 0, 0, "0%"},
        {kStatusText, 9999, -1, 0, "0%"}, // no such text
    };
    SetProgramState(3);
    const Bytes file = ProgramFile(20000);
    user->Do([&](CDialog& dialog) {
        auto* bar = dialog.GetControl<CProgressCtrl>(Orim2::CProgramDownloadDlg::IDC_PROGRESS);
        ASSERT_NE(bar, nullptr);
        for (const auto& row : rows)
        {
            SCOPED_TRACE(testing::Message() << row.message << " " << row.w);
            EXPECT_EQ(dialog.SendMessage(row.message, row.w, 0), row.result);
            EXPECT_EQ(bar->GetPos(), row.position);
            EXPECT_EQ(dialog.GetDlgItemText(Orim2::CProgramDownloadDlg::IDC_PERCENT), row.percent);
        }
        EXPECT_EQ(dialog.GetWindowText(), "Program Download");
        EXPECT_EQ(dialog.GetDlgItemText(Orim2::CProgramDownloadDlg::IDC_PROJECT), "Download Project Test.var");
    });
    DWORD code = kUntouched;
    EXPECT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    EXPECT_EQ(Kept(), file);
}

INSTANTIATE_TEST_SUITE_P(Links, DownloadOverSerialTest, ::testing::Values(Link::SerialV2), LinkName);
} // namespace

}  // namespace
}  // namespace ProgramDownloadTestLocal
