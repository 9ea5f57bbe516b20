// A dialog that holds its final frame on the screen (the end of a progress window), as a user
// meets it: another window moved over it and away again, a click, the close.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenTestSupport.h"
#include "platform/ui/ScreenUser.h"

namespace FinalFrameScreenTestLocal
{
namespace
{
enum
{
    idStatus = 100,
    idPress,
};

const SControlTemplate holdingControls[] = {
    {idStatus, EControlKind::staticText, "Transfer finished", {10, 10, 130, 8}},
    {idPress, EControlKind::pushButton, "Press", {10, 30, 50, 14}, WS_TABSTOP},
};
const SDialogTemplate holdingTemplate = {901, "Holding Its End", 150, 56, DS_MODALFRAME | DS_SYSMENU,
                                         holdingControls};

// Holds its frame for a minute once its loop has run a few rounds (it is drawn then), and runs a
// few rounds more after the hold before it ends with OK.
class CHoldingDlg : public CDialog
{
public:
    static constexpr DWORD k_HoldMs = 60000;

    CHoldingDlg() : CDialog(holdingTemplate) {}
    bool NeedsAnswer() const override { return false; }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 20);
        return TRUE;
    }

    std::atomic<bool> holding{false};
    CPoint pressAt; // the button's middle, set before the hold
    std::chrono::steady_clock::duration held{};
    int presses = 0;

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message == WM_TIMER && w == 1 && ++m_rounds == 3)
        {
            KillTimer(1);
            const CRect button = GetDlgItem(idPress)->GetWindowRect();
            pressAt = CPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2);
            holding = true;
            const auto start = std::chrono::steady_clock::now();
            HoldFinalFrame(k_HoldMs);
            held = std::chrono::steady_clock::now() - start;
            SetTimer(2, 20);
            return TRUE;
        }
        if (message == WM_TIMER && w == 2 && ++m_roundsAfter == 5)
            EndDialog(IDOK);
        else if (message == WM_COMMAND && LOWORD(w) == idPress)
            ++presses;
        else
            return CDialog::OnWndMsg(message, w, l, result);
        return TRUE;
    }

private:
    int m_rounds = 0;
    int m_roundsAfter = 0;
};

// What another window left over the dialog is drawn away; a click is not taken; the close box and
// Escape end the hold at once and leave the dialog's result as it had it.
TEST(FinalFrameScreen, TheHeldFrameIsDrawnTakesNoClickAndEndsAtTheClose)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    for (const bool escape : {false, true})
    {
        SCOPED_TRACE(escape ? "Escape" : "the close box");
        CHoldingDlg dialog;
        screen_test::CCoverWatch user(holdingTemplate.caption, dialog.holding, dialog.pressAt, escape);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        const screen_test::SCoverSeen seen = user.Result();
        ASSERT_TRUE(seen.found) << "the dialog never held its frame";
        EXPECT_TRUE(seen.covered) << "the other window never showed over the dialog";
        EXPECT_TRUE(seen.redrawn) << "the held frame was not drawn again where it was uncovered";
        EXPECT_EQ(dialog.presses, 0) << "a click during the hold was taken";
        EXPECT_LT(dialog.held, std::chrono::milliseconds(CHoldingDlg::k_HoldMs / 2)) << "the close did not end the hold";
    }
}
} // namespace
} // namespace FinalFrameScreenTestLocal
