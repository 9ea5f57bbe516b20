#include <gtest/gtest.h>

#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedBackendScope.h"

namespace ModalLoopTestLocal
{
namespace
{

namespace
{
const SControlTemplate busyControls[] = {{IDOK, EControlKind::defaultButton, "OK", {10, 10, 50, 14}, WS_TABSTOP}};
const SDialogTemplate busyTemplate = {901, "Busy", 100, 40, DS_MODALFRAME, busyControls};

// A dialog whose timer handler takes longer than the timer's period, and posts a note each time.
class CBusyDlg : public CDialog
{
public:
    explicit CBusyDlg(CManualClock& clock) : CDialog(busyTemplate), m_clock(clock) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 10);
        return TRUE;
    }
    int ticks = 0;
    int notes = 0;
    int notesBeforeTheUser = -1;

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message == WM_TIMER)
        {
            ++ticks;
            m_clock.AdvanceMilliseconds(25);
            PostMessage(WM_USER + 5);
            return TRUE;
        }
        if (message == WM_USER + 5)
        {
            ++notes;
            return TRUE;
        }
        return CDialog::OnWndMsg(message, w, l, result);
    }

private:
    CManualClock& m_clock;
};
} // namespace

TEST(ModalLoop, TimersThatAreAlwaysDueLeaveTheUserATurn)
{
    CManualClock clock;
    CScriptedBackendScope backend(clock);
    CBusyDlg dialog(clock);
    backend->Advance(10); // the timer is due from now on, and stays due
    backend->Do([&](CDialog&) { dialog.notesBeforeTheUser = dialog.notes; });
    backend->PressEnter();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // One tick, its note, then the user; another tick, its note, then the user's Enter.
    EXPECT_EQ(dialog.notesBeforeTheUser, 1);
    EXPECT_EQ(dialog.ticks, 2);
}

}  // namespace
}  // namespace ModalLoopTestLocal
