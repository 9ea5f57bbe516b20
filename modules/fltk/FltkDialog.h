#pragma once
// A dialog of the library on the screen: a window of the described size and caption that holds
// one widget per control of the description, brings them to each new description and queues the
// user's actions for the library as events of the dialog. How the keys move its focus and what a
// window over it holds back is FltkKeyboard.h's.

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "FltkControls.h"
#include "FltkKeyboard.h"
#include "platform/ui/UiModuleInterface.h"

// An icon of the library as FLTK takes it (red, green, blue and alpha bytes); null for none.
std::unique_ptr<Fl_RGB_Image> IconImage(const ZunaUiIcon& icon, std::vector<unsigned char>& bytes);

class CFltkDialog : public Fl_Double_Window
{
public:
    CFltkDialog(uint64_t key, const ZunaUiDialog& dialog);
    ~CFltkDialog() override;

    uint64_t Key() const { return m_key; }
    void Sync(const ZunaUiDialog& dialog);
    void Queue(SQueuedEvent event);
    // Hands over the waiting events (and a focus change the user made).
    std::deque<SQueuedEvent> TakeEvents();
    // While blocked (a modal dialog or a message box of its own is open) the window takes no
    // input; each block is lifted by its own unblock.
    void Block(bool on) { m_blocks = std::max(m_blocks + (on ? 1 : -1), 0); }
    bool IsBlocked() const { return m_blocks > 0; }
    // The keyboard back to the window and its focused control, once a window over it closed.
    void TakeKeyboardBack();
    void SetCursorShape(uint32_t cursor);
    // Tab and Shift+Tab, the arrow keys (see ::NavigateByKey); true when the key was one of them.
    bool NavigateByKey();
    // A key that waits behind a press (see CHeldPress::KeepKey); true when it was taken.
    bool KeepKeyBehindPress(int event) { return m_press.KeepKey(event); }

    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

private:
    static void OnWindowCallback(Fl_Widget* widget, void* self);
    void Rebuild(const ZunaUiDialog& dialog);
    bool SameShape(const ZunaUiDialog& dialog) const;
    CFltkControl* ControlAt(int x, int y) const;
    void NoteFocus();

    void ApplyIcon(const ZunaUiIcon& icon);
    // The smallest size a resizable dialog takes, and the size range the window manager is told.
    void TakeMinimum(const ZunaUiDialog& dialog);
    void ApplySizeRange();

    uint64_t m_key;
    std::vector<uint32_t> m_iconPixels; // the icon shown, to see it change
    CFltkControls m_controls;
    std::deque<SQueuedEvent> m_events;
    int m_modelFocus = -1; // the position of the control that the library last gave the focus
    int m_blocks = 0;
    CHeldPress m_press;
    bool m_resizable = false;
    int m_minimumWidth = 1;
    int m_minimumHeight = 1;
};
