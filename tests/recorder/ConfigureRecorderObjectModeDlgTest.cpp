// The "Configure Recorder" dialog on the scripted backend in front of the simulated ZUNA2: what
// it reads when it opens, the activation rule, the hexadecimal edits, timing and trigger time,
// and what OK writes to the drive.

#include <gtest/gtest.h>

#include <functional>

#include "RecorderDialogWorld.h"
#include "core/ErrorTexts.h"
#include "parameters/ObjectEntry.h"
#include "recorder/ConfigureRecorderObjectModeDlg.h"
#include "recorder/DisplayChannelDataDlg.h"

namespace ConfigureRecorderObjectModeDlgTestLocal
{
namespace
{

namespace
{
using Dlg = CConfigureRecorderObjectModeDlg;
using Kind = zsim::OdJournalEntry::Kind;

// The tests count channels from 1 and the table counts from 0, so Ids(1) is the first entry; 0
// would read before the table.
const Dlg::SChannelIds& Ids(int k)
{
    return Dlg::channelIds[k - 1];
}

// Connects the scripted user with the simulated drive. A test queues its actions first and then
// calls Run, which blocks until the dialog ends; the queued checks run inside that call.
class ConfigureRecorderTest : public rectest::RecorderDialogTest
{
protected:
    // Runs the dialog on a copy of the manager's configuration; the drive says `active`
    // channels are active.
    INT_PTR Run(int active = 1)
    {
        // Set right before the dialog opens, so it overrides any count that the test's preparation
        // left on the drive.
        world.Objects().SetUnsigned(0x2014, 0, active);
        // Drops the accesses made while preparing, so whatever Writes finds later was done by the
        // dialog.
        world.Objects().ClearJournal();
        Dlg dialog;
        dialog.CopyConfigurationIn(&Configuration());
        const INT_PTR result = dialog.DoModal();
        // Only OK copies the dialog's configuration back; after Cancel the manager keeps its own.
        if (result == IDOK)
            dialog.CopyConfigurationOut(&Configuration());
        return result;
    }
    void OnDialog(std::function<void(Dlg&)> action)
    {
        // The action is captured by value because it runs later, inside Run, when this function
        // has long returned.
        scope.backend->Do([action](CDialog& d) {
            auto* dialog = dynamic_cast<Dlg*>(&d);
            ASSERT_NE(dialog, nullptr) << "the open dialog is " << d.GetWindowText();
            action(*dialog);
        });
    }
    // Types into an edit or combo box and leaves it.
    void Enter(int id, const std::string& text, CScriptedUiBackend* user = nullptr)
    {
        // Tests that open their own scope for each case must pass its backend, as the default is
        // the fixture's.
        if (!user)
            user = scope.backend.get();
        user->Focus(id);
        user->Type(id, text);
        // Moving the focus away is what makes the dialog check the entry. Cancel is only focused
        // here, not clicked, so the dialog stays open.
        user->Focus(IDCANCEL);
    }
    // Keeps the order of the journal, which the test of the write sequence relies on.
    std::vector<zsim::OdJournalEntry> Writes()
    {
        std::vector<zsim::OdJournalEntry> writes;
        for (const zsim::OdJournalEntry& entry : world.Objects().Journal())
            if (entry.kind == Kind::Write)
                writes.push_back(entry);
        return writes;
    }
};

TEST_F(ConfigureRecorderTest, OpeningShowsWhatTheDriveHolds)
{
    Activate(1, 0x6064);
    zsim::ObjectDictionary& od = world.Objects();
    // The second channel is written straight into the drive's objects, with its own sub-index of
    // 1, so the dialog must have read it from there.
    od.SetUnsigned(0x2015, 2, 0x6078);
    od.SetUnsigned(0x2016, 2, 1);
    // The dialog shows 10 as 1 milliSecond, so one unit is 100 µs; 512 samples of 1 ms give the
    // total time of 512 ms.
    od.SetUnsigned(0x2012, 0, 10);
    // Two bits are set, and two trigger boxes are expected checked below.
    od.SetUnsigned(0x2011, 0, 0x05);
    OnDialog([](Dlg& dialog) {
        EXPECT_EQ(dialog.GetDlgItemText(Ids(1).index), "0x6064");
        EXPECT_EQ(dialog.GetDlgItemText(Ids(1).subIndex), "0x0000");
        EXPECT_EQ(dialog.GetDlgItemText(Ids(1).type), "Signed 16-Bit Integer");
        EXPECT_EQ(dialog.GetDlgItemText(Ids(2).index), "0x6078");
        EXPECT_EQ(dialog.GetDlgItemText(Ids(2).subIndex), "0x0001");
        EXPECT_EQ(dialog.IsDlgButtonChecked(Ids(1).leftScale), BST_CHECKED);
        for (int k = 1; k <= 4; ++k)
        {
            // Run(2) makes the first two channels active; the controls of the other two must be
            // disabled.
            const bool active = k <= 2;
            EXPECT_EQ(dialog.GetDlgItemText(Ids(k).active),
                      "Channel " + std::to_string(k) + (active ? "\nActive" : "\nInactive"));
            EXPECT_EQ(dialog.IsDlgButtonChecked(Ids(k).active), active ? BST_CHECKED : BST_UNCHECKED) << k;
            for (int id : {Ids(k).index, Ids(k).subIndex, Ids(k).type, Ids(k).leftScale, Ids(k).rightScale})
                EXPECT_EQ(dialog.GetDlgItem(id)->IsWindowEnabled(), active) << id;
        }
        // Sampling-period mode: the period is chosen, the total time follows.
        EXPECT_TRUE(dialog.GetDlgItem(Dlg::IDC_SAMPLING_PERIOD_CHOICE)->IsWindowVisible());
        EXPECT_TRUE(dialog.GetDlgItem(Dlg::IDC_TOTAL_TIME_RESULT)->IsWindowVisible());
        EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_TOTAL_TIME_CHOICE)->IsWindowVisible());
        EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_SAMPLING_PERIOD_RESULT)->IsWindowVisible());
        EXPECT_EQ(dialog.IsDlgButtonChecked(Dlg::IDC_SAMPLING_PERIOD_MODE), BST_CHECKED);
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_SAMPLING_PERIOD_CHOICE), "1 milliSecond");
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_TOTAL_TIME_RESULT), "512 milliSeconds");
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_SAMPLES), "512");
        EXPECT_EQ(dialog.IsDlgButtonChecked(Dlg::IDC_MOVEMENT_TRIGGER), BST_CHECKED);
        EXPECT_EQ(dialog.IsDlgButtonChecked(Dlg::IDC_ERROR_TRIGGER), BST_UNCHECKED);
        EXPECT_EQ(dialog.IsDlgButtonChecked(Dlg::IDC_DIGITAL_INPUT_TRIGGER), BST_CHECKED);
        // Continuous mode: nothing of the trigger can be set.
        EXPECT_EQ(dialog.IsDlgButtonChecked(Dlg::IDC_CONTINUOUS_MODE), BST_CHECKED);
        for (int id : {Dlg::IDC_MOVEMENT_TRIGGER, Dlg::IDC_END_OF_PROFILE_TRIGGER, Dlg::IDC_TRACKBAR,
                       Dlg::IDC_PERCENT_0, Dlg::IDC_PERCENT_100, Dlg::IDC_PRECEDING_TIME, Dlg::IDC_PRECEDING_SAMPLES})
            EXPECT_FALSE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
        auto* trackbar = dialog.GetControl<CSliderCtrl>(Dlg::IDC_TRACKBAR);
        EXPECT_EQ(trackbar->GetRangeMax(), 512);
        // Marks at a half, three quarters and a quarter of 512, in the order in which they are
        // set.
        EXPECT_EQ(trackbar->GetTics(), (std::vector<int>{256, 384, 128}));
        rectest::ExpectShownControlsApart(dialog);
    });
    scope.backend->Click(Dlg::IDC_TOTAL_TIME_MODE); // the other two timing fields in their place
    OnDialog([](Dlg& dialog) { rectest::ExpectShownControlsApart(dialog); });
    scope.backend->PressEscape();
    EXPECT_EQ(Run(2), IDCANCEL);
    EXPECT_TRUE(Writes().empty()) << "Cancel wrote to the drive";
}

TEST_F(ConfigureRecorderTest, ActiveChannelsStayARunFromChannelOne)
{
    // A channel can be switched off only when no later one is active, and on only when those
    // before it are. With four active, a click on channel 1 names channel 4, the last of the run;
    // with one active, a click on channel 3 names channel 2.
    struct
    {
        int active; // channels 1 to n active on the drive
        int clicked;
        const char* message;
        bool checkedAfter;
    } cases[] = {
        {3, 2, "Channel 3 has to be deactivated first!", true},
        {4, 1, "Channel 4 has to be deactivated first!", true},
        {1, 3, "Channel 2 has to be activated first!", false},
        {1, 2, nullptr, true},
        {2, 2, nullptr, false},
    };
    for (const auto& c : cases)
    {
        // A new scope for each row, so the count of message boxes starts from zero.
        rectest::CScriptedScope caseScope;
        // All four channels are activated first, and Run then sets only how many of them count as
        // active.
        for (BYTE k = 1; k <= 4; ++k)
            Activate(k, static_cast<WORD>(0x6060 + k));
        caseScope.backend->Click(Ids(c.clicked).active);
        caseScope.backend->Do([&](CDialog& d) {
            auto& dialog = static_cast<Dlg&>(d);
            const int box = Ids(c.clicked).active;
            // A refused click must also put the check box back, so its state is tested in every
            // row and not only where the click was accepted.
            EXPECT_EQ(dialog.IsDlgButtonChecked(box), c.checkedAfter ? BST_CHECKED : BST_UNCHECKED) << c.clicked;
            const bool changed = c.message == nullptr;
            const bool activeNow = dialog.Configuration().GetChannel(c.clicked - 1)->IsActive() != 0;
            EXPECT_EQ(activeNow, c.checkedAfter) << c.clicked;
            if (changed)
            {
                EXPECT_EQ(dialog.GetDlgItemText(box), std::string("Channel ") + std::to_string(c.clicked) +
                                                          (c.checkedAfter ? "\nActive" : "\nInactive"));
                EXPECT_EQ(dialog.GetDlgItem(Ids(c.clicked).index)->IsWindowEnabled(), c.checkedAfter);
                // The type comes from the channel's list.
                EXPECT_EQ(dialog.Configuration().GetChannel(c.clicked - 1)->GetRecorderDataType(), 2);
            }
        });
        caseScope.backend->PressEscape();
        EXPECT_EQ(Run(c.active), IDCANCEL);
        const auto boxes = caseScope.backend->MessageBoxes();
        ASSERT_EQ(boxes.size(), c.message ? 1u : 0u) << c.clicked;
        if (c.message)
        {
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].caption, "Recorder Object Mode");
            // The mask leaves only the button bits, so an icon would not matter here.
            EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
        }
    }
}

TEST_F(ConfigureRecorderTest, HexadecimalEditsAreCheckedWhenLeft)
{
    // A refused entry is replaced by the stored value in four digits, while an accepted one stays
    // as typed. "12" is read as hexadecimal and stored as 0x12; "12345" has more digits than a
    // WORD can hold; for the sub-index only the low byte of 0x0101 is kept.
    struct
    {
        bool subIndex;
        const char* text;
        const char* message;
        const char* shownAfter;
        WORD stored;
    } cases[] = {
        {true, "1G", "Value is not a hexadecimal number!", "0x0003", 0x03},
        {false, "12345", "Value is too large!", "0x6064", 0x6064},
        {false, "12", nullptr, "12", 0x0012},
        {true, "0x0101", nullptr, "0x0101", 0x01}, // the low byte
    };
    for (const auto& c : cases)
    {
        rectest::CScriptedScope caseScope;
        DWORD code = 0;
        // Sub-index 3 is the known value that the refused "1G" has to fall back to.
        ASSERT_TRUE(manager.ActivateChannel(world.Handle(), stack, 1, 0x6064, 3, 2, &code));
        const int id = c.subIndex ? Ids(1).subIndex : Ids(1).index;
        Enter(id, c.text, caseScope.backend.get());
        caseScope.backend->Do([&](CDialog& d) {
            auto& dialog = static_cast<Dlg&>(d);
            EXPECT_EQ(dialog.GetDlgItemText(id), c.shownAfter) << c.text;
            const CRecorderChannel& channel = *dialog.Configuration().GetChannel(0);
            EXPECT_EQ(c.subIndex ? channel.GetObjectSubIndex() : channel.GetObjectIndex(), c.stored) << c.text;
            // Compares two conditions: the focus is back in the edit exactly when a message was
            // shown.
            EXPECT_EQ(CWnd::GetFocus() == dialog.GetDlgItem(id), c.message != nullptr) << c.text;
        });
        // Clearing the channel refills its edits from what was stored.
        caseScope.backend->Click(Ids(1).active);
        caseScope.backend->Do([&](CDialog& d) {
            char shown[8];
            // Four digits are the most a WORD needs, so text and terminator take 7 of the 8 bytes.
            // An entry typed as "12" now reads 0x0012.
            std::snprintf(shown, sizeof shown, "0x%.4X", c.stored);
            EXPECT_EQ(static_cast<Dlg&>(d).GetDlgItemText(id), shown) << c.text;
        });
        caseScope.backend->PressEscape();
        EXPECT_EQ(Run(1), IDCANCEL);
        // Comparing whole lists checks the text and also that no second box came up, for instance
        // when the focus was moved back.
        EXPECT_EQ(caseScope.BoxTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.text;
    }
}

TEST_F(ConfigureRecorderTest, TimingAndTriggerTimeFollowTheEnteredTexts)
{
    Activate(1, 0x6064);
    // 512 samples of 5 ms make 2560 ms; the configuration keeps the period in microseconds, hence
    // 5000.
    Enter(Dlg::IDC_SAMPLING_PERIOD_CHOICE, "5 milliSeconds");
    OnDialog([](Dlg& dialog) {
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_TOTAL_TIME_RESULT), "2560 milliSeconds");
        EXPECT_EQ(dialog.Configuration().GetSamplingPeriod(), 5000u);
    });
    scope.backend->Click(Dlg::IDC_TOTAL_TIME_MODE);
    Enter(Dlg::IDC_TOTAL_TIME_CHOICE, "2 second");
    OnDialog([](Dlg& dialog) {
        EXPECT_TRUE(dialog.GetDlgItem(Dlg::IDC_TOTAL_TIME_CHOICE)->IsWindowVisible());
        EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_SAMPLING_PERIOD_CHOICE)->IsWindowVisible());
        EXPECT_EQ(dialog.Configuration().GetTotalTime(), 2000000u);
        // 2 s over 512 samples would be 3906.25 µs. The period becomes 4 ms, and 2 s then holds
        // only 500 samples, so the count reads "500 of 512".
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_SAMPLING_PERIOD_RESULT), "4 milliSeconds");
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_SAMPLES), "500 of 512");
    });
    // A choice from the list counts as soon as it is confirmed.
    OnDialog([](Dlg& dialog) {
        auto* choices = dialog.GetControl<CComboBox>(Dlg::IDC_TOTAL_TIME_CHOICE);
        // Guards the selection of entry 1, the second in the list.
        ASSERT_GT(choices->GetCount(), 1);
        choices->UserSelect(1);
        EXPECT_EQ(dialog.Configuration().GetTotalTimeText(), choices->GetLBText(1));
    });
    // The trigger settings below are disabled in continuous mode, so the mode is changed before
    // they are used.
    scope.backend->Click(Dlg::IDC_SINGLE_TRIGGER_MODE);
    Enter(Dlg::IDC_TOTAL_TIME_CHOICE, "17 milliSeconds"); // 170 samples of 100 µs
    scope.backend->Click(Dlg::IDC_PERCENT_50);
    OnDialog([](Dlg& dialog) {
        EXPECT_EQ(dialog.Configuration().GetNbOfSamples(), 170);
        EXPECT_EQ(dialog.Configuration().GetPrecedingSamples(), 85);
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_PRECEDING_SAMPLES), "85");
        auto* trackbar = dialog.GetControl<CSliderCtrl>(Dlg::IDC_TRACKBAR);
        EXPECT_EQ(trackbar->GetPos(), 85);
        // Half, three quarters and a quarter of 170 with the fractions dropped: 127.5 becomes 127
        // and 42.5 becomes 42.
        EXPECT_EQ(trackbar->GetTics(), (std::vector<int>{85, 127, 42}));
        EXPECT_TRUE(trackbar->IsWindowEnabled());
    });
    // 17 samples of 100 µs are the 1700 microSeconds expected below.
    scope.backend->DragTrackbar(Dlg::IDC_TRACKBAR, 17);
    scope.backend->Click(Dlg::IDC_ERROR_TRIGGER);
    scope.backend->Click(Dlg::IDC_END_OF_PROFILE_TRIGGER);
    // Comes last because it disables the trigger controls again; the values chosen before must
    // still be in the configuration.
    scope.backend->Click(Dlg::IDC_CONTINUOUS_MODE);
    OnDialog([](Dlg& dialog) {
        EXPECT_EQ(dialog.Configuration().GetPrecedingSamples(), 17);
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_PRECEDING_TIME), "1700 microSeconds");
        // Two bits, for the two triggers clicked above.
        EXPECT_EQ(dialog.Configuration().GetTriggerWord(), 0x0A);
        EXPECT_EQ(dialog.Configuration().GetAcquisitionMode(), 0);
        EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_PERCENT_50)->IsWindowEnabled());
    });
    scope.backend->PressEscape();
    EXPECT_EQ(Run(1), IDCANCEL);
}

TEST_F(ConfigureRecorderTest, OkWritesOnlyACompleteConfigurationAndSaysWhenTheWriteFails)
{
    // No active channel: nothing is written and the dialog stays open.
    scope.backend->PressEnter();
    OnDialog([&](Dlg& dialog) {
        EXPECT_FALSE(dialog.IsEnded());
        // The object was not even read, so the attempt ended before it reached the drive.
        EXPECT_FALSE(Accessed(0x2010));
        EXPECT_TRUE(Writes().empty());
    });
    // An active channel without a type: named, nothing written.
    OnDialog([](Dlg& dialog) { dialog.Configuration().GetChannel(0)->SetActive(TRUE); });
    scope.backend->PressEnter();
    OnDialog([&](Dlg& dialog) {
        EXPECT_FALSE(dialog.IsEnded());
        EXPECT_TRUE(Writes().empty());
        dialog.Configuration().SetChannelDataType(0, CObjectEntry::DT_INTEGER16);
        // Now the configuration is complete, so the next Enter gets as far as writing. The failure
        // is set for a single write to 0x2013; the Enter after it goes through.
        world.Objects().FailNext(0x2013, 0, 0x06010000, 1, Kind::Write);
    });
    // A failed write: its text, the dialog open.
    scope.backend->PressEnter();
    OnDialog([&](Dlg& dialog) {
        EXPECT_FALSE(dialog.IsEnded());
        // Removes what the failed attempt wrote, so the order checked at the end is that of the
        // successful one.
        world.Objects().ClearJournal();
    });
    scope.backend->PressEnter();
    // The drive starts with no active channel. All the steps queued above run inside this call,
    // and only the fourth Enter ends it.
    EXPECT_EQ(Run(0), IDOK);

    const auto boxes = scope.backend->MessageBoxes();
    // Three Enters were refused but only two showed a box: the one without an active channel is
    // turned down silently.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Channel 1 the type is missing!");
    std::string failure;
    // Takes the expected text from the same lookup by error code, so the test does not depend on
    // its wording.
    GetErrorText(0x06010000, &failure);
    EXPECT_EQ(boxes[1].text, failure);
    EXPECT_EQ(boxes[1].caption, "Recorder Object Mode");
    EXPECT_EQ(boxes[1].type, MB_OK | MB_ICONERROR);
    const std::vector<zsim::OdJournalEntry> writes = Writes();
    ASSERT_FALSE(writes.empty());
    // 0x2010 is written last, right after the number of active channels.
    EXPECT_EQ(writes.back().index, 0x2010);
    EXPECT_EQ(writes[writes.size() - 2].index, 0x2014);
    EXPECT_EQ(world.Objects().GetUnsigned(0x2014, 0), 1u);
    EXPECT_TRUE(Configuration().GetChannel(0)->IsActive()) << "copied out without its active flag";
}

TEST_F(ConfigureRecorderTest, TheDisplayWindowOpensItAndTakesTheResult)
{
    Activate(1, 0x6064);
    Record({{1, 2, 3}});
    // Opens the second dialog on top of the display window. The actions that follow go to it until
    // Enter closes it, and the click on IDOK is then for the display window.
    scope.backend->Click(CDisplayChannelDataDlg::IDC_CONFIGURE_RECORDER);
    scope.backend->Do([](CDialog& d) { EXPECT_EQ(d.GetTemplate().id, Dlg::IDD); });
    scope.backend->Click(Ids(2).active);
    scope.backend->SelectComboItem(Ids(2).type, 4); // "Unsigned 16-Bit Integer"
    Enter(Ids(2).index, "6077");
    scope.backend->PressEnter(); // Configure Recorder
    scope.backend->Click(IDOK);  // Exit
    // Takes the place of Run, so the test copies nothing itself: the result must reach the
    // manager's configuration through the display window.
    EXPECT_TRUE(manager.ShowChannelDataDlg(world.Handle(), stack, nullptr));
    EXPECT_TRUE(scope.backend->MessageBoxes().empty());
    EXPECT_EQ(world.Objects().GetUnsigned(0x2014, 0), 2u);
    EXPECT_EQ(world.Objects().GetUnsigned(0x2015, 2), 0x6077u);
    const CRecorderConfiguration& configuration = Configuration();
    // The configuration counts channels from 0 and the drive's sub-indices from 1, so 1 here and 2
    // above are the same channel.
    EXPECT_TRUE(configuration.GetChannel(1)->IsActive());
    EXPECT_EQ(configuration.GetChannel(1)->GetObjectIndex(), 0x6077);
    EXPECT_TRUE(configuration.CheckChannelTypes());
}
} // namespace

}  // namespace
}  // namespace ConfigureRecorderObjectModeDlgTestLocal
