#include "FltkDialog.h"

#include <FL/Fl.H>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

std::unique_ptr<Fl_RGB_Image> IconImage(const ZunaUiIcon& icon, std::vector<unsigned char>& bytes)
{
    if (!icon.pixels || icon.width <= 0 || icon.height <= 0)
        return nullptr;
    const size_t count = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
    bytes.resize(count * 4);
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + static_cast<size_t>(b)] = static_cast<unsigned char>(icon.pixels[i] >> (8 * b));
    return std::make_unique<Fl_RGB_Image>(bytes.data(), icon.width, icon.height, 4);
}

CFltkDialog::CFltkDialog(uint64_t key, const ZunaUiDialog& dialog)
    : Fl_Double_Window(std::max(dialog.width, 1), std::max(dialog.height, 1)), m_key(key),
      m_resizable(dialog.flags & ZUNA_UI_RESIZABLE)
{
    end();
    // The library lays the controls out on each size change: FLTK must not stretch them.
    resizable(nullptr);
    copy_label(dialog.caption ? dialog.caption : "");
    callback(&CFltkDialog::OnWindowCallback, this);
    TakeMinimum(dialog);
    ApplySizeRange();
    position((Fl::w() - w()) / 2, (Fl::h() - h()) / 2);
    ApplyIcon(dialog.icon);
    Rebuild(dialog);
}

void CFltkDialog::TakeMinimum(const ZunaUiDialog& dialog)
{
    m_minimumWidth = m_resizable ? std::max(dialog.minimumWidth, 1) : 1;
    m_minimumHeight = m_resizable ? std::max(dialog.minimumHeight, 1) : 1;
}

void CFltkDialog::ApplySizeRange()
{
    // FLTK fixes the range of a window without a resizable widget whenever the program sizes
    // it: the range is set anew after every size change.
    if (m_resizable)
        size_range(m_minimumWidth, m_minimumHeight);
    else
        size_range(w(), h(), w(), h());
}

void CFltkDialog::ApplyIcon(const ZunaUiIcon& icon)
{
    std::vector<uint32_t> pixels;
    if (icon.pixels && icon.width > 0 && icon.height > 0)
        pixels.assign(icon.pixels, icon.pixels + static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height));
    if (pixels == m_iconPixels)
        return;
    m_iconPixels = std::move(pixels);
    // FLTK keeps copies of the images it is given.
    std::vector<unsigned char> bytes;
    const std::unique_ptr<Fl_RGB_Image> image = IconImage(icon, bytes);
    this->icon(image.get());
}

CFltkDialog::~CFltkDialog()
{
    // The controls own their widgets: take them out of the window first.
    for (auto& control : m_controls)
        remove(control->Widget());
}

void CFltkDialog::OnWindowCallback(Fl_Widget*, void* self)
{
    auto* dialog = static_cast<CFltkDialog*>(self);
    if (dialog->IsBlocked())
        return;
    SQueuedEvent e;
    e.event.type = IsEscape() ? ZUNA_UI_EVENT_ESCAPE : ZUNA_UI_EVENT_CLOSE;
    dialog->Queue(std::move(e));
}

bool CFltkDialog::SameShape(const ZunaUiDialog& dialog) const
{
    if (static_cast<size_t>(dialog.controlCount) != m_controls.size())
        return false;
    for (int i = 0; i < dialog.controlCount; ++i)
        if (!m_controls[static_cast<size_t>(i)]->Matches(dialog.controls[i]))
            return false;
    return true;
}

void CFltkDialog::Rebuild(const ZunaUiDialog& dialog)
{
    for (auto& control : m_controls)
        remove(control->Widget());
    m_controls.clear();
    m_modelFocus = -1;
    m_press.Drop();
    Fl_Group::current(nullptr);
    for (int i = 0; i < dialog.controlCount; ++i)
    {
        m_controls.push_back(MakeFltkControl(*this, dialog.controls[i]));
        Fl_Group::current(nullptr);
        add(m_controls.back()->Widget());
    }
    redraw();
}

void CFltkDialog::Sync(const ZunaUiDialog& dialog)
{
    if (!SameShape(dialog))
        Rebuild(dialog);
    const bool newMinimum = m_resizable && (std::max(dialog.minimumWidth, 1) != m_minimumWidth ||
                                            std::max(dialog.minimumHeight, 1) != m_minimumHeight);
    TakeMinimum(dialog);
    if (w() != dialog.width || h() != dialog.height)
        size(std::max(dialog.width, 1), std::max(dialog.height, 1));
    else if (newMinimum || !m_resizable)
        ApplySizeRange();
    const std::string caption = dialog.caption ? dialog.caption : "";
    if (!label() || caption != label())
        copy_label(caption.c_str());
    ApplyIcon(dialog.icon);
    int focus = -1;
    for (int i = 0; i < dialog.controlCount; ++i)
    {
        m_controls[static_cast<size_t>(i)]->Apply(dialog.controls[i]);
        if (dialog.controls[i].flags & ZUNA_UI_FOCUSED)
            focus = i;
    }
    if (!shown())
    {
        m_press.Drop();
        return;
    }
    if (m_press.IsHandedOver())
        m_press.Settle(m_controls, focus, *this, m_modelFocus);
    // While a focus move of the user's waits for the library, the focus it sends is from before
    // that move: taken, it would undo the move and what the user did after it (a Tab).
    if (std::any_of(m_events.begin(), m_events.end(),
                    [](const SQueuedEvent& e) { return e.event.type == ZUNA_UI_EVENT_FOCUS; }))
        return;
    if (focus >= 0 && focus != m_modelFocus)
        m_controls[static_cast<size_t>(focus)]->FocusFromModel();
    m_modelFocus = focus;
}

void CFltkDialog::NoteFocus()
{
    const int focused = FocusedControl(m_controls, *this);
    if (focused < 0 || focused == m_modelFocus)
        return;
    m_modelFocus = focused;
    SQueuedEvent e;
    e.event.type = ZUNA_UI_EVENT_FOCUS;
    e.event.id = m_controls[static_cast<size_t>(focused)]->Id();
    m_events.push_back(std::move(e));
}

void CFltkDialog::Queue(SQueuedEvent event)
{
    if (IsBlocked())
        return;
    // The focus moves before the click or the keys that moved it.
    NoteFocus();
    m_events.push_back(std::move(event));
}

std::deque<SQueuedEvent> CFltkDialog::TakeEvents()
{
    NoteFocus();
    m_press.HandedOver();
    return std::exchange(m_events, {});
}

bool CFltkDialog::NavigateByKey()
{
    return ::NavigateByKey(m_controls, FocusedControl(m_controls, *this));
}

CFltkControl* CFltkDialog::ControlAt(int x, int y) const
{
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it)
    {
        Fl_Widget* w = (*it)->Widget();
        if ((*it)->TakesContextMenu() && w->visible() && x >= w->x() && x < w->x() + w->w() && y >= w->y() &&
            y < w->y() + w->h())
            return it->get();
    }
    return nullptr;
}

void CFltkDialog::TakeKeyboardBack()
{
    if (!shown() || IsBlocked())
        return;
    if (m_modelFocus >= 0 && static_cast<size_t>(m_modelFocus) < m_controls.size())
        m_controls[static_cast<size_t>(m_modelFocus)]->RestoreFocus();
}

int CFltkDialog::handle(int event)
{
    if (m_press.Keep(event))
        return 1;
    if (IsBlocked() && HeldDialogDrops(event))
        return 1;
    if (event == FL_PUSH && Fl::event_button() != FL_RIGHT_MOUSE)
        if (const std::optional<size_t> pressed = m_press.Hold(m_controls, m_modelFocus))
        {
            SQueuedEvent e;
            e.event.type = ZUNA_UI_EVENT_FOCUS;
            e.event.id = m_controls[*pressed]->Id();
            e.event.index = 1;
            m_events.push_back(std::move(e));
            return 1;
        }
    // The keys that move the focus, where the control with the focus left them.
    if (event == FL_KEYBOARD && NavigateByKey())
        return 1;
    // A right click outside a canvas is a context menu for the control under it, or the dialog's.
    if ((event == FL_PUSH || event == FL_RELEASE) && Fl::event_button() == FL_RIGHT_MOUSE)
    {
        CFltkControl* control = ControlAt(Fl::event_x(), Fl::event_y());
        if (!control || control->Kind() != ZUNA_UI_CANVAS)
        {
            if (event == FL_RELEASE)
            {
                SQueuedEvent e;
                e.event.type = ZUNA_UI_EVENT_CONTEXT_MENU;
                e.event.id = control ? control->Id() : 0;
                e.event.x = Fl::event_x_root();
                e.event.y = Fl::event_y_root();
                Queue(std::move(e));
            }
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}

void CFltkDialog::resize(int x, int y, int w, int h)
{
    Fl_Double_Window::resize(x, y, w, h);
    if (m_resizable && (w < m_minimumWidth || h < m_minimumHeight))
    {
        // Only a window manager holds a window to its size range: without one (or against one
        // that ignores it) the window takes its smallest size back, and the library never lays
        // its controls out smaller.
        w = std::max(w, m_minimumWidth);
        h = std::max(h, m_minimumHeight);
        Fl_Double_Window::resize(x, y, w, h);
    }
    ApplySizeRange();
    SQueuedEvent e;
    e.event.type = ZUNA_UI_EVENT_GEOMETRY;
    e.event.x = x;
    e.event.y = y;
    e.event.width = w;
    e.event.height = h;
    // Only the latest geometry counts.
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [](const SQueuedEvent& q) { return q.event.type == ZUNA_UI_EVENT_GEOMETRY; }),
                   m_events.end());
    m_events.push_back(std::move(e));
}

void CFltkDialog::SetCursorShape(uint32_t cursor)
{
    switch (cursor)
    {
    case ZUNA_UI_CURSOR_CROSS: this->cursor(FL_CURSOR_CROSS); break;
    case ZUNA_UI_CURSOR_WAIT: this->cursor(FL_CURSOR_WAIT); break;
    default: this->cursor(FL_CURSOR_DEFAULT); break;
    }
}
