// The canvas of a dialog: the picture the library paints, and the mouse over it as the library's
// window sees it.

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <functional>
#include <vector>

#include "FltkControls.h"
#include "FltkDialog.h"

namespace
{
class CCanvasWidget : public Fl_Widget
{
public:
    CCanvasWidget() : Fl_Widget(0, 0, 1, 1) {}

    void SetPicture(const ZunaUiControl& c)
    {
        if (!c.pixels || c.width <= 0 || c.height <= 0)
        {
            m_rgb.clear();
            m_revision = c.pixelsRevision;
            return;
        }
        if (c.pixelsRevision == m_revision && m_width == c.width && m_height == c.height && !m_rgb.empty())
            return;
        m_width = c.width;
        m_height = c.height;
        m_revision = c.pixelsRevision;
        const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
        m_rgb.resize(count * 3);
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t p = c.pixels[i];
            m_rgb[i * 3] = static_cast<unsigned char>(p);
            m_rgb[i * 3 + 1] = static_cast<unsigned char>(p >> 8);
            m_rgb[i * 3 + 2] = static_cast<unsigned char>(p >> 16);
        }
        redraw();
    }

    std::function<void(int32_t mouse, int x, int y, uint32_t keys)> mouse;
    std::function<void(int rootX, int rootY)> contextMenu;

protected:
    void draw() override
    {
        fl_push_clip(x(), y(), w(), h());
        fl_color(FL_WHITE);
        fl_rectf(x(), y(), w(), h());
        if (!m_rgb.empty())
            fl_draw_image(m_rgb.data(), x(), y(), m_width, m_height, 3);
        fl_pop_clip();
    }

    int handle(int event) override
    {
        const int px = Fl::event_x() - x(), py = Fl::event_y() - y();
        uint32_t keys = 0;
        if (Fl::event_state(FL_BUTTON1))
            keys |= ZUNA_UI_KEY_LEFT;
        if (Fl::event_state(FL_BUTTON3))
            keys |= ZUNA_UI_KEY_RIGHT;
        // The library's window follows the pointer by its moves, as the system tells a window
        // of every move over it before a click there. FLTK gives the move that comes in as
        // FL_ENTER and none before a press at a new place: the window would take the click
        // where the pointer last moved, and a measuring cursor would show the old place.
        const auto movedTo = [&](uint32_t heldKeys) {
            if (m_pointerKnown && px == m_pointerX && py == m_pointerY)
                return;
            m_pointerKnown = true;
            m_pointerX = px;
            m_pointerY = py;
            mouse(ZUNA_UI_MOUSE_MOVE, px, py, heldKeys);
        };
        switch (event)
        {
        case FL_ENTER: movedTo(keys); return 1;
        case FL_LEAVE: m_pointerKnown = false; return 1;
        case FL_MOVE:
        case FL_DRAG:
            m_pointerKnown = false;
            movedTo(keys);
            return 1;
        case FL_PUSH:
            // Before the press: the button it presses is not held yet.
            movedTo(keys & ~(Fl::event_button() == FL_LEFT_MOUSE ? ZUNA_UI_KEY_LEFT
                             : Fl::event_button() == FL_RIGHT_MOUSE ? ZUNA_UI_KEY_RIGHT
                                                                    : 0u));
            if (Fl::event_button() == FL_LEFT_MOUSE)
                mouse(Fl::event_clicks() ? ZUNA_UI_MOUSE_LEFT_DOUBLE : ZUNA_UI_MOUSE_LEFT_DOWN, px, py, keys);
            else if (Fl::event_button() == FL_RIGHT_MOUSE)
                mouse(ZUNA_UI_MOUSE_RIGHT_DOWN, px, py, keys);
            return 1;
        case FL_RELEASE:
            if (Fl::event_button() == FL_LEFT_MOUSE)
                mouse(ZUNA_UI_MOUSE_LEFT_UP, px, py, keys);
            else if (Fl::event_button() == FL_RIGHT_MOUSE)
            {
                mouse(ZUNA_UI_MOUSE_RIGHT_UP, px, py, keys);
                contextMenu(Fl::event_x_root(), Fl::event_y_root());
            }
            return 1;
        default: return Fl_Widget::handle(event);
        }
    }

private:
    std::vector<unsigned char> m_rgb;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_revision = 0;
    // Where the library last heard the pointer was.
    bool m_pointerKnown = false;
    int m_pointerX = 0;
    int m_pointerY = 0;
};

class CCanvasControl : public CFltkControl
{
public:
    CCanvasControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_canvas()
    {
        m_canvas.mouse = [this](int32_t mouse, int x, int y, uint32_t keys) { ReportMouse(mouse, x, y, keys); };
        m_canvas.contextMenu = [this](int x, int y) {
            SQueuedEvent e;
            e.event.type = ZUNA_UI_EVENT_CONTEXT_MENU;
            e.event.id = m_id;
            e.event.x = x;
            e.event.y = y;
            m_dialog.Queue(std::move(e));
        };
    }
    Fl_Widget* Widget() override { return &m_canvas; }

protected:
    void ApplyKind(const ZunaUiControl& c) override { m_canvas.SetPicture(c); }

private:
    void ReportMouse(int32_t mouse, int x, int y, uint32_t keys)
    {
        SQueuedEvent e;
        e.event.type = ZUNA_UI_EVENT_MOUSE;
        e.event.id = m_id;
        e.event.index = mouse;
        e.event.x = x;
        e.event.y = y;
        e.event.keys = keys;
        m_dialog.Queue(std::move(e));
    }
    CCanvasWidget m_canvas;
};
} // namespace

std::unique_ptr<CFltkControl> MakeCanvasControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    return std::make_unique<CCanvasControl>(dialog, c);
}
