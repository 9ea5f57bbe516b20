#pragma once
// The widgets of the display module: one class per control kind of the dialog description, each
// bringing its FLTK widget to the described state and reporting the user's actions as events of
// its dialog. No dialog has code of its own here: a new dialog needs nothing in this module.

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Widget.H>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/UiModuleInterface.h"

class CFltkDialog;

// An event waiting for the library, with its text held.
struct SQueuedEvent
{
    ZunaUiEvent event{};
    std::string text;
};

// Windows label text ("&Cancel", "Save && Export") as an FLTK label that draws it alike: FLTK
// underlines the same way once the widget shows shortcuts; '@' would start a symbol.
std::string LabelText(const char* text);

// An icon of the library as FLTK takes it (red, green, blue and alpha bytes); null for none.
std::unique_ptr<Fl_RGB_Image> IconImage(const ZunaUiIcon& icon, std::vector<unsigned char>& bytes);

// The measures of the font dialogs are drawn in: the letters' average width, rounded as the
// dialog units of templates take it, and the line height.
void DialogFontMeasures(int& averageWidth, int& height);
// The width a control of the kind needs to show the whole label within the height (see
// ZunaUiModule::labelWidth).
int LabelWidth(uint32_t kind, const char* text, int height);

class CFltkControl
{
public:
    CFltkControl(CFltkDialog& dialog, const ZunaUiControl& control)
        : m_dialog(dialog), m_id(control.id), m_kind(control.kind), m_widgetFlags(WidgetFlags(control))
    {
    }
    virtual ~CFltkControl() = default;

    virtual Fl_Widget* Widget() = 0;
    // Geometry, visibility and the enabled state, then what the kind shows.
    void Apply(const ZunaUiControl& control);
    // Whether the control is still the one described (the kind of widget follows a few flags).
    bool Matches(const ZunaUiControl& c) const
    {
        return c.id == m_id && c.kind == m_kind && WidgetFlags(c) == m_widgetFlags;
    }
    int Id() const { return m_id; }
    uint32_t Kind() const { return m_kind; }
    // Whether a right click on it is the control's (statics and group boxes let it through).
    bool TakesContextMenu() const { return m_kind != ZUNA_UI_STATIC && m_kind != ZUNA_UI_GROUP_BOX; }
    // The flags and the check state it was last given.
    uint32_t Flags() const { return m_flags; }
    int32_t Check() const { return m_check; }
    bool IsRadio() const { return m_kind == ZUNA_UI_RADIO; }
    // Whether the user can give it the keyboard focus now: shown, enabled and of a kind that
    // takes it (not a text, a frame, a progress bar or a picture).
    bool TakesFocus();
    // Called when the library moved the focus here.
    virtual void FocusFromModel();
    // The keyboard focus back, as the control had it (an edit keeps its selection), once a
    // window over its dialog closed.
    virtual void RestoreFocus();
    // A click as the user's (a radio button that the arrow keys reach).
    void ReportClick() { Report(ZUNA_UI_EVENT_CLICK); }

protected:
    virtual void ApplyKind(const ZunaUiControl& control) = 0;
    void Report(uint32_t type, int32_t index = 0, uint64_t handle = 0, const char* text = nullptr);

    // The flags that choose the widget: a multi-line edit that is read-only is a text view.
    static uint32_t WidgetFlags(const ZunaUiControl& c)
    {
        constexpr uint32_t textView = ZUNA_UI_MULTILINE | ZUNA_UI_READ_ONLY;
        return (c.flags & (ZUNA_UI_MULTILINE | ZUNA_UI_PASSWORD | ZUNA_UI_VERTICAL)) |
               ((c.flags & textView) == textView ? ZUNA_UI_READ_ONLY : 0u);
    }
    CFltkDialog& m_dialog;
    int m_id;
    uint32_t m_kind;
    uint32_t m_widgetFlags;
    uint32_t m_flags = 0;
    int32_t m_check = 0;
};

std::unique_ptr<CFltkControl> MakeFltkControl(CFltkDialog& dialog, const ZunaUiControl& control);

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
    // Tab and Shift+Tab from tab stop to tab stop, the arrow keys within a group, as the system's
    // dialogs move the focus; true when the key was one of them (FLTK's own moves never run).
    bool NavigateByKey();

    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

private:
    // A press of the mouse that waits for the library to take the focus move it makes, with
    // what FLTK knew of it and of its release.
    struct SEventState
    {
        int x, y, xRoot, yRoot, state, keysym, clicks, isClick;
        static SEventState Now();
        void Restore() const;
    };
    struct SHeldPress
    {
        size_t control;
        SEventState press;
        bool handedOver = false; // its focus event went to the library
        bool released = false;
        SEventState release{};
    };

    static void OnWindowCallback(Fl_Widget* widget, void* self);
    void Rebuild(const ZunaUiDialog& dialog);
    bool SameShape(const ZunaUiDialog& dialog) const;
    CFltkControl* ControlAt(int x, int y) const;
    // The control whose widget holds FLTK's focus, or -1.
    int FocusedControl() const;
    void NoteFocus();
    bool HoldPress();
    // Gives the held press to its control once the library gave it the focus, else drops it.
    void SettleHeldPress(int modelFocus);
    // The controls of the group the control is in: from the last one that starts a group up to it
    // to the last one before the next start.
    std::pair<size_t, size_t> GroupOf(size_t control) const;
    // Where Tab stops in the group of a radio button: at its checked button, else at the button.
    size_t RadioStop(size_t control);
    void MoveFocusTo(size_t control);

    void ApplyIcon(const ZunaUiIcon& icon);
    // The smallest size a resizable dialog takes, and the size range the window manager is told.
    void TakeMinimum(const ZunaUiDialog& dialog);
    void ApplySizeRange();

    uint64_t m_key;
    std::vector<uint32_t> m_iconPixels; // the icon shown, to see it change
    std::vector<std::unique_ptr<CFltkControl>> m_controls;
    std::deque<SQueuedEvent> m_events;
    int m_modelFocus = -1; // the position of the control that the library last gave the focus
    int m_blocks = 0;
    std::optional<SHeldPress> m_held;
    bool m_replaying = false;
    bool m_resizable = false;
    int m_minimumWidth = 1;
    int m_minimumHeight = 1;
};
