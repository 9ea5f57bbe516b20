#include "FltkKeyboard.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Light_Button.H>
#include <FL/x.H>

#include <algorithm>
#include <utility>

#include "FltkControls.h"
#include "FltkDialog.h"

// ---- controls

bool KindTakesFocus(uint32_t kind)
{
    switch (kind)
    {
    case ZUNA_UI_STATIC:
    case ZUNA_UI_GROUP_BOX:
    case ZUNA_UI_PROGRESS:
    case ZUNA_UI_CANVAS: return false;
    default: return true;
    }
}

bool KindLetsPressesThrough(uint32_t kind)
{
    return kind == ZUNA_UI_STATIC || kind == ZUNA_UI_GROUP_BOX;
}

void KeepFocusOutOfParts(Fl_Group& group)
{
    for (int i = 0; i < group.children(); ++i)
        group.child(i)->clear_visible_focus();
}

// ---- the keys of a dialog

int FocusedControl(const CFltkControls& controls, const Fl_Window& window)
{
    const Fl_Widget* focused = Fl::focus();
    if (!focused || focused->window() == nullptr || !focused->inside(&window))
        return -1;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        Fl_Widget* w = controls[i]->Widget();
        if (w == focused || (w->as_group() && focused->inside(w)))
            return static_cast<int>(i);
    }
    return -1;
}

namespace
{
// The controls of the group the control is in: from the last one that starts a group up to it
// to the last one before the next start.
std::pair<size_t, size_t> GroupOf(const CFltkControls& controls, size_t control)
{
    size_t first = control;
    while (first > 0 && !(controls[first]->Flags() & ZUNA_UI_GROUP))
        --first;
    size_t last = control;
    while (last + 1 < controls.size() && !(controls[last + 1]->Flags() & ZUNA_UI_GROUP))
        ++last;
    return {first, last};
}

// Where Tab stops in the group of a radio button: at its checked button, else at the button.
size_t RadioStop(const CFltkControls& controls, size_t control)
{
    const auto [first, last] = GroupOf(controls, control);
    for (size_t i = first; i <= last; ++i)
        if (controls[i]->IsRadio() && controls[i]->Check() == 1 && controls[i]->TakesFocus())
            return i;
    return control;
}

void MoveFocusTo(const CFltkControls& controls, size_t control)
{
    // As the library gives it: an edit reached by Tab has its whole text selected.
    controls[control]->FocusFromModel();
}
} // namespace

bool NavigateByKey(const CFltkControls& controls, int current)
{
    const int key = Fl::event_key();
    const bool tab = key == FL_Tab && !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META));
    const bool arrow = key == FL_Left || key == FL_Right || key == FL_Up || key == FL_Down;
    if (!tab && !arrow)
        return false;
    const size_t count = controls.size();
    if (tab)
    {
        // The stops in the order of the controls, a radio group's at its checked button.
        std::vector<std::pair<size_t, size_t>> stops; // where in the order, where it stops
        for (size_t i = 0; i < count; ++i)
        {
            CFltkControl& c = *controls[i];
            if (!(c.Flags() & ZUNA_UI_TAB_STOP) || !c.TakesFocus())
                continue;
            const size_t at = c.IsRadio() ? RadioStop(controls, i) : i;
            if (std::none_of(stops.begin(), stops.end(), [&](const auto& s) { return s.second == at; }))
                stops.emplace_back(i, at);
        }
        if (stops.empty())
            return true;
        const bool backwards = Fl::event_state() & FL_SHIFT;
        // Where the focus stands among the stops: at its own, at its radio group's, or between two.
        const auto sameStop = [&](const std::pair<size_t, size_t>& s) {
            if (current < 0)
                return false;
            const auto here = static_cast<size_t>(current);
            return s.second == here || (controls[here]->IsRadio() && controls[s.second]->IsRadio() &&
                                        GroupOf(controls, s.second) == GroupOf(controls, here));
        };
        const auto on = std::find_if(stops.begin(), stops.end(), sameStop);
        size_t next = 0;
        if (on != stops.end())
        {
            const size_t index = static_cast<size_t>(on - stops.begin());
            next = backwards ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
        }
        else if (current >= 0)
        {
            const auto after = std::find_if(stops.begin(), stops.end(),
                                            [&](const auto& s) { return s.first > static_cast<size_t>(current); });
            const size_t index = static_cast<size_t>(after - stops.begin());
            next = backwards ? (index + stops.size() - 1) % stops.size() : index % stops.size();
        }
        else if (backwards)
            next = stops.size() - 1;
        MoveFocusTo(controls, stops[next].second);
        return true;
    }
    // The arrow keys move among the controls of a group from a button; other controls use them
    // for themselves, and what they leave moves nothing.
    if (current < 0)
        return false;
    const auto here = static_cast<size_t>(current);
    const uint32_t kind = controls[here]->Kind();
    if (kind != ZUNA_UI_BUTTON && kind != ZUNA_UI_DEFAULT_BUTTON && kind != ZUNA_UI_CHECK_BOX && kind != ZUNA_UI_RADIO)
        return true;
    const auto [first, last] = GroupOf(controls, here);
    const size_t size = last - first + 1;
    const bool backwards = key == FL_Left || key == FL_Up;
    for (size_t step = 1; step < size; ++step)
    {
        const size_t i = first + (here - first + (backwards ? size - step : step)) % size;
        CFltkControl& c = *controls[i];
        if (!c.TakesFocus())
            continue;
        MoveFocusTo(controls, i);
        // A radio button the keys reach is chosen, as a click chooses it.
        if (c.IsRadio())
            c.ReportClick();
        return true;
    }
    return true;
}

bool IsEscape()
{
    return Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape;
}

// ---- a press that waits for the focus

CHeldPress::SEventState CHeldPress::SEventState::Now()
{
    return {Fl::e_x, Fl::e_y, Fl::e_x_root, Fl::e_y_root, Fl::e_state, Fl::e_keysym, Fl::e_clicks, Fl::e_is_click};
}

void CHeldPress::SEventState::Restore() const
{
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = xRoot;
    Fl::e_y_root = yRoot;
    Fl::e_state = state;
    Fl::e_keysym = keysym;
    Fl::e_clicks = clicks;
    Fl::e_is_click = isClick;
}

std::optional<size_t> CHeldPress::Hold(const CFltkControls& controls, int modelFocus)
{
    if (m_replaying || modelFocus < 0)
        return std::nullopt;
    // The control FLTK gives the press to: the last one under it that takes presses.
    for (size_t i = controls.size(); i-- > 0;)
    {
        CFltkControl& control = *controls[i];
        Fl_Widget* w = control.Widget();
        if (!w->visible() || !w->active() || !Fl::event_inside(w) || KindLetsPressesThrough(control.Kind()))
            continue;
        if (static_cast<int>(i) == modelFocus || !control.TakesFocus())
            return std::nullopt;
        m_held = SHeld{i, SEventState::Now(), false, false, {}, {}};
        return i;
    }
    return std::nullopt;
}

bool CHeldPress::Keep(int event)
{
    if (!m_held || m_replaying)
        return false;
    switch (event)
    {
    case FL_RELEASE:
        if (Fl::event_button() == m_held->press.keysym - FL_Button)
        {
            m_held->released = true;
            m_held->release = SEventState::Now();
        }
        return true;
    case FL_PUSH:
    case FL_DRAG: return true; // part of the press that waits
    default: return false;
    }
}

bool CHeldPress::KeepKey(int event)
{
    if (!m_held || m_replaying || (event != FL_KEYBOARD && event != FL_KEYUP && event != FL_SHORTCUT))
        return false;
    m_held->keys.push_back({event, SEventState::Now(), std::string(Fl::event_text(), Fl::event_length())});
    return true;
}

void CHeldPress::HandedOver()
{
    if (m_held)
        m_held->handedOver = true;
}

void CHeldPress::Settle(const CFltkControls& controls, int modelFocus, Fl_Window& window, int& windowFocus)
{
    const SHeld held = *m_held;
    m_held.reset();
    if (static_cast<size_t>(modelFocus) != held.control || held.control >= controls.size())
    {
        // Refused: the press and its release are dropped.
        if (modelFocus >= 0)
            controls[static_cast<size_t>(modelFocus)]->FocusFromModel();
        return;
    }
    CFltkControl& control = *controls[held.control];
    windowFocus = modelFocus;
    control.RestoreFocus();
    // The press as FLTK had it, then its release where the user let go meanwhile.
    const SEventState now = SEventState::Now();
    char* const text = Fl::e_text;
    const int length = Fl::e_length;
    m_replaying = true;
    held.press.Restore();
    Fl::pushed(&window);
    Fl::handle(FL_PUSH, &window);
    if (held.released && Fl::pushed())
    {
        held.release.Restore();
        Fl::handle(FL_RELEASE, &window);
    }
    for (const SKey& key : held.keys)
    {
        key.state.Restore();
        Fl::e_text = const_cast<char*>(key.text.c_str());
        Fl::e_length = static_cast<int>(key.text.size());
        Fl::handle(key.event, &window);
    }
    m_replaying = false;
    now.Restore();
    Fl::e_text = text;
    Fl::e_length = length;
}

// ---- Return

namespace
{
bool IsReturn()
{
    return Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter;
}

// A push button: neither a check box nor a radio button (FLTK's light buttons), nor one that
// toggles.
Fl_Button* PushButton(Fl_Widget* widget)
{
    auto* button = dynamic_cast<Fl_Button*>(widget);
    if (!button || button->type() != FL_NORMAL_BUTTON || dynamic_cast<Fl_Light_Button*>(button))
        return nullptr;
    return button;
}

// Return on the push button with the focus, pressing it as Space does; true when it did.
bool PressFocusedButton()
{
    Fl_Button* button = PushButton(Fl::focus());
    if (!button || !button->active_r())
        return false;
    // As Space, which the button presses itself with: the key's modifiers aside, since FLTK
    // presses by Space only without them.
    const int key = Fl::e_keysym, state = Fl::e_state;
    Fl::e_keysym = ' ';
    Fl::e_state &= ~(FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
    const int pressed = button->handle(FL_KEYBOARD);
    Fl::e_keysym = key;
    Fl::e_state = state;
    return pressed != 0;
}
} // namespace

// ---- the hold of a window over its owner

bool HeldDialogDrops(int event)
{
    switch (event)
    {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_KEYBOARD:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_MOUSEWHEEL: return true;
    default: return false;
    }
}

void TakeKeyboard(Fl_Window* window)
{
    if (!window || !window->shown() || !fl_xid(window))
        return;
    XSync(fl_display, False);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(fl_display, fl_xid(window), &attributes) || attributes.map_state != IsViewable)
        return;
    XSetInputFocus(fl_display, fl_xid(window), RevertToPointerRoot, CurrentTime);
    // Carried out now, not whenever FLTK next flushes its connection: with CurrentTime it would
    // then take the keyboard from a window that got it meanwhile over another connection (GTK's
    // chooser, opened next without FLTK's loop running in between).
    XSync(fl_display, False);
}

void Unblock(CFltkDialog* dialog)
{
    if (!dialog)
        return;
    dialog->Block(false);
    if (!dialog->IsBlocked() && dialog->shown())
    {
        dialog->TakeKeyboardBack();
        TakeKeyboard(dialog);
    }
}

int DispatchEvent(int event, Fl_Window* window)
{
    if (Fl::grab())
        return Fl::handle_(event, window);
    auto* target = dynamic_cast<CFltkDialog*>(window);
    Fl_Widget* focus = Fl::focus();
    auto* focused = dynamic_cast<CFltkDialog*>(focus ? focus->top_window() : nullptr);
    switch (event)
    {
    case FL_PUSH:
    case FL_MOUSEWHEEL:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE:
    case FL_PASTE:
        if (target && target->IsBlocked())
            return 1;
        break;
    case FL_KEYBOARD:
    case FL_KEYUP:
    case FL_SHORTCUT:
        if (target && target->IsBlocked())
            return 1;
        // A window over a held dialog takes the keys that came to it.
        if (focused && focused->IsBlocked() && window && window != focused)
            window->take_focus();
        else if (focused && !focused->IsBlocked() && focused->KeepKeyBehindPress(event))
            return 1;
        else if (event == FL_KEYBOARD && focused && !focused->IsBlocked())
        {
            // Tab before the widget with the focus: views with scroll bars would step into them,
            // and only a multi-line field that may be edited keeps Tab for itself.
            const auto* input = dynamic_cast<const Fl_Input*>(focus);
            const bool keepsTab = input && input->input_type() == FL_MULTILINE_INPUT && !input->readonly();
            if (Fl::event_key() == FL_Tab && !keepsTab && focused->NavigateByKey())
                return 1;
        }
        if (event == FL_KEYBOARD && IsReturn() && PressFocusedButton())
            return 1;
        break;
    default: break;
    }
    return Fl::handle_(event, window);
}
