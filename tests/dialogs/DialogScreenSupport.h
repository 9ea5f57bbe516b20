#pragma once
// A dialog shown on the display module until a control is drawn, then confirmed.

#include "platform/ui/ScreenTestSupport.h"

namespace screen_test
{
// Shows the dialog, waits until the control has been drawn with text in it, then confirms.
template <class D>
size_t ShowAndConfirm(CScreenScope& scope, D& dialog, int controlId, INT_PTR& result)
{
    CProbe probe;
    size_t colours = 0;
    probe.step = [&] {
        const CRasterImage screen = scope.backend->CaptureWindow(dialog);
        CWnd* control = dialog.GetDlgItem(controlId);
        if (screen.pixels.empty() || !control)
            return false;
        colours = ColourCount(screen, control->GetWindowRect());
        if (colours <= 2)
            return false;
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    result = dialog.DoModal();
    return colours;
}
} // namespace screen_test
