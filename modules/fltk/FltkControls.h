#pragma once
// The widgets of the display module: one class per control kind of the dialog description, each
// bringing its FLTK widget to the described state and reporting the user's actions as events of
// its dialog, in a file per family of kinds (FltkTextControls.cpp, FltkButtonControls.cpp,
// FltkEditControls.cpp, FltkDropDownControls.cpp, FltkListControls.cpp, FltkRangeControls.cpp,
// FltkCanvasControl.cpp). They take the focus and the keys as FltkKeyboard.h says. No dialog
// has code of its own here: a new dialog needs nothing in this module.

#include <FL/Fl_Widget.H>

#include <cstdint>
#include <memory>
#include <string>

#include "FltkKeyboard.h"
#include "platform/ui/UiModuleInterface.h"

class CFltkDialog;

// An event waiting for the library, with its text held.
struct SQueuedEvent
{
    ZunaUiEvent event{};
    std::string text;
};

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
    bool TakesContextMenu() const { return !KindLetsPressesThrough(m_kind); }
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
// The families' own: each makes the kinds of its file.
std::unique_ptr<CFltkControl> MakeTextControl(CFltkDialog& dialog, const ZunaUiControl& control);
std::unique_ptr<CFltkControl> MakeButtonControl(CFltkDialog& dialog, const ZunaUiControl& control);
std::unique_ptr<CFltkControl> MakeEditControl(CFltkDialog& dialog, const ZunaUiControl& control);
std::unique_ptr<CFltkControl> MakeDropDownControl(CFltkDialog& dialog, const ZunaUiControl& control);
std::unique_ptr<CFltkControl> MakeListControl(CFltkDialog& dialog, const ZunaUiControl& control);
std::unique_ptr<CFltkControl> MakeRangeControl(CFltkDialog& dialog, const ZunaUiControl& control);
std::unique_ptr<CFltkControl> MakeCanvasControl(CFltkDialog& dialog, const ZunaUiControl& control);

// The text of an item's column ("" where it has none).
std::string ItemText(const ZunaUiItem& item, int column);
