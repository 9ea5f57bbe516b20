/*
 * Finds out what a dialog looks like on the screen, from the FLTK widgets behind it and from
 * pictures of its window. A reading first matches the dialog to its FLTK window, then pairs the
 * dialog's children with the window's by index, so it comes back empty when no window is found.
 * Measured label rooms feed the checks for cut labels and for overlaps, and words in an HTML view
 * are looked for by drawing them again and comparing pixels. Without FLTK the readings are stubs,
 * while the functions after them, which run or drive a dialog, are compiled either way. Those that
 * run a dialog start a probe before DoModal, and its step gathers the results between rounds of
 * the modal loop.
 */
#include "platform/ui/ScreenReading.h"

#include <algorithm>

#ifdef ZUNA_SCREEN_FLTK
#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include "platform/CodePage.h"
#include "platform/ui/ScreenX11.h"
#endif

namespace screen_test
{
#ifdef ZUNA_SCREEN_FLTK
// Two windows may carry the same caption, so one that also stands at the dialog's place wins at
// once. When none stands there, the last one met with that caption is taken. The caption goes
// through UTF-8 first because FLTK's labels are UTF-8.
Fl_Window* ShownWindow(const CDialog& dialog)
{
    const std::string caption = AnsiToUtf8(const_cast<CDialog&>(dialog).GetWindowText());
    const CRect at = dialog.GetWindowRect();
    Fl_Window* byCaption = nullptr;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->label() && caption == w->label())
        {
            if (w->x() == at.left && w->y() == at.top)
                return w;
            byCaption = w;
        }
    return byCaption;
}

Fl_Widget* ShownWidget(const CDialog& dialog, int id)
{
    Fl_Window* window = ShownWindow(dialog);
    const std::vector<CWnd*>& children = dialog.GetChildren();
    // The window is tested before its children are counted, so a dialog that is not shown ends the
    // loop at once. The index must stay below both counts, since the two lists are separate and
    // need not be equally long.
    for (size_t i = 0; window && i < children.size() && static_cast<int>(i) < window->children(); ++i)
        if (static_cast<int>(children[i]->GetDlgCtrlID()) == id)
            return window->child(static_cast<int>(i));
    // Null stands both for a dialog without a window and for an unknown id. Where two controls
    // share an id, the first one is found.
    return nullptr;
}

namespace
{
// The control's HTML view: its widget, or the view within the frame that shows its focus.
Fl_Help_View* ShownHelpView(const CDialog& dialog, int id)
{
    // A missing widget passes through the cast as null and ends as null below. The view itself is
    // tried before the frame because Fl_Help_View is a group too, with children of its own.
    Fl_Widget* w = ShownWidget(dialog, id);
    if (auto* view = dynamic_cast<Fl_Help_View*>(w))
        return view;
    Fl_Group* frame = w ? w->as_group() : nullptr;
    return frame && frame->children() == 1 ? dynamic_cast<Fl_Help_View*>(frame->child(0)) : nullptr;
}

// A label as FLTK draws it with shortcuts shown: "&x" as x, "&&" as &, "@@" as @.
std::string DrawnLabel(const char* label)
{
    std::string drawn;
    for (const char* p = label ? label : ""; *p; ++p)
    {
        // Looking at p[1] stays inside the string, as the last character is followed by the
        // terminator. "Save && &Close" gives "Save & Close": the pair puts out its second
        // character, the single & is dropped. A single @ is kept.
        if ((*p == '&' || *p == '@') && p[1] == *p)
            ++p;
        else if (*p == '&')
            continue;
        drawn += *p;
    }
    return drawn;
}

// The item a drop-down list shows and the room FLTK 1.3 gives it: inside the field's frame
// (a down box, an up box under a scheme), left of the arrow button (20 pixels wide under the
// gtk+ and gleam schemes, else as wide as the field is high up to 20), 3 pixels in from either
// side, in the list's text font.
SLabelRoom ChoiceRoom(const Fl_Choice& choice, int id)
{
    // The caller must have made sure that the list shows an item with a label, as both are used
    // here without a test.
    SLabelRoom room;
    room.id = id;
    room.widget = &choice;
    room.label = DrawnLabel(choice.mvalue()->label());
    const Fl_Boxtype frame = Fl::scheme() ? FL_UP_BOX : FL_DOWN_BOX;
    const int inner = choice.h() - Fl::box_dh(frame);
    // With a frame of 2 pixels on each side, a field of 100 x 24 has an inner height of 20, so the
    // arrow takes 20 pixels. The text is left 100 - 4 - 20 - 6 = 70 pixels across and 18 down.
    const int arrow = Fl::is_scheme("gtk+") || Fl::is_scheme("gleam") ? 20 : std::min(inner, 20);
    room.roomWidth = choice.w() - 2 * Fl::box_dx(frame) - arrow - 2 * 3;
    room.roomHeight = inner - 2;
    // fl_measure works in the current font, so the font has to be set first. A width of 0 asks for
    // no wrapping, and the last argument of 0 keeps FLTK from reading @ as a symbol, since
    // DrawnLabel has already resolved the pairs.
    fl_font(choice.textfont(), choice.textsize());
    int width = 0, height = 0;
    fl_measure(room.label.c_str(), width, height, 0);
    room.textWidth = width;
    room.textHeight = height;
    return room;
}
} // namespace

std::vector<SLabelRoom> LabelRooms(const CDialog& dialog)
{
    std::vector<SLabelRoom> rooms;
    Fl_Window* window = ShownWindow(dialog);
    const std::vector<CWnd*>& children = dialog.GetChildren();
    for (size_t i = 0; window && i < children.size() && static_cast<int>(i) < window->children(); ++i)
    {
        Fl_Widget* w = window->child(static_cast<int>(i));
        if (auto* choice = dynamic_cast<Fl_Choice*>(w))
        {
            // A drop-down list is judged by the item it shows, not by the label of its widget. One
            // that is hidden or has nothing selected adds no entry.
            if (choice->visible() && choice->mvalue() && choice->mvalue()->label())
                rooms.push_back(ChoiceRoom(*choice, static_cast<int>(children[i]->GetDlgCtrlID())));
            continue;
        }
        if (!w->visible() || !w->label() || !*w->label())
            continue;
        SLabelRoom room;
        room.id = static_cast<int>(children[i]->GetDlgCtrlID());
        room.widget = w;
        room.label = DrawnLabel(w->label());
        // Where FLTK 1.3 draws each widget's label: a box aligned left 3 pixels in from both
        // sides, a check box or radio button right of its mark (as wide as the label is high,
        // with 2 pixels on either side), a push button inside its frame, the default button
        // left of its return arrow (up to a third of its width), the group frame's caption 8
        // pixels in from both sides.
        int roomX = Fl::box_dx(w->box());
        // box_dw is the frame's width on both sides together, so taking off the left part leaves
        // the right one. This holds for frames that are not the same on both sides.
        int roomRight = Fl::box_dw(w->box()) - Fl::box_dx(w->box());
        bool wraps = false;
        if (dynamic_cast<CStatic*>(children[i]))
        {
            wraps = true;
            // FLTK insets an aligned label only when the widget is wider than 11 pixels, so a
            // narrower one keeps its whole inner width here too.
            if (w->w() > 11 && (w->align() & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT)))
            {
                roomX += 3;
                roomRight += 3;
            }
        }
        else if (auto* button = dynamic_cast<CButton*>(children[i]))
            switch (button->GetKind())
            {
            case EButtonKind::checkBox:
            case EButtonKind::radio:
                // With a label size of 14 the text starts 18 pixels right of the frame's left
                // border: 2 + 14 + 2.
                roomX = Fl::box_dx(w->box()) + 2 + w->labelsize() + 2;
                roomRight = Fl::box_dx(w->box());
                break;
            case EButtonKind::groupBox: roomX = roomRight = 8; break;
            case EButtonKind::defaultPush:
                roomX = 0;
                // A button of 75 x 23 gives the arrow min(23, 25) - 4 = 19 pixels and the text 56.
                // At 75 x 30 the third of the width decides: 25 - 4 = 21, which leaves 54.
                roomRight = std::min(w->h(), w->w() / 3) - 4;
                break;
            case EButtonKind::push: break;
            }
        else
            continue;
        room.roomWidth = w->w() - roomX - roomRight;
        room.roomHeight = w->h() - Fl::box_dh(w->box());
        fl_font(w->labelfont(), w->labelsize());
        // For a static text the width handed in is where fl_measure wraps, and it comes back as
        // the width of the widest line. Text that is too long therefore shows up mostly as too
        // much height, or as too much width when a single word is wider than the room. The other
        // labels are measured unwrapped.
        int width = wraps ? room.roomWidth : 0, height = 0;
        fl_measure(room.label.c_str(), width, height, 0);
        room.textWidth = width;
        room.textHeight = height;
        rooms.push_back(room);
    }
    return rooms;
}

// Too little room in one direction is enough for a label to be listed. The caption leads each
// entry so that results of several dialogs can be told apart.
std::vector<std::string> CutLabels(const CDialog& dialog)
{
    std::vector<std::string> cut;
    const std::string caption = const_cast<CDialog&>(dialog).GetWindowText();
    for (const SLabelRoom& r : LabelRooms(dialog))
        if (!r.Fits())
            cut.push_back(caption + ": " + std::to_string(r.id) + " \"" + r.label + "\" needs " +
                          std::to_string(r.textWidth) + " x " + std::to_string(r.textHeight) + ", has " +
                          std::to_string(r.roomWidth) + " x " + std::to_string(r.roomHeight));
    return cut;
}

// Works in two passes: first the rectangles that count are gathered in window coordinates, then
// they are compared with the client area and with one another.
std::vector<std::string> OverlappingControls(const CDialog& dialog)
{
    std::vector<std::pair<int, CRect>> shown;
    Fl_Window* window = ShownWindow(dialog);
    const std::vector<CWnd*>& children = dialog.GetChildren();
    std::vector<SLabelRoom> labels = LabelRooms(dialog);
    for (size_t i = 0; window && i < children.size() && static_cast<int>(i) < window->children(); ++i)
    {
        const auto* button = dynamic_cast<CButton*>(children[i]);
        Fl_Widget* w = window->child(static_cast<int>(i));
        // A group box surrounds other controls by design, so it would be reported against
        // everything inside it.
        if (!w->visible() || (button && button->GetKind() == EButtonKind::groupBox))
            continue;
        CRect r(w->x(), w->y(), w->x() + w->w(), w->y() + w->h());
        if (dynamic_cast<CStatic*>(children[i]))
        {
            // The id alone does not settle which label is meant, since several static texts may
            // share one. The widget's address tells them apart.
            const auto label = std::find_if(labels.begin(), labels.end(), [&](const SLabelRoom& l) {
                return l.id == static_cast<int>(children[i]->GetDlgCtrlID()) && l.widget == w;
            });
            // LabelRooms lists no static text without a label. Such a static draws no text that
            // could cover a neighbour, so it is left out.
            if (label == labels.end())
                continue;
            // The widget's width less the room is what frame and insets take. A static 100 wide
            // with a room of 94 and a text of 40 counts as 6 + 40 = 46 pixels. The smaller value
            // is taken, so text too big for its widget does not reach past it here; that is for
            // CutLabels to report.
            r.right = std::min<LONG>(r.right, r.left + (w->w() - label->roomWidth) + label->textWidth);
            r.bottom = std::min<LONG>(r.bottom, r.top + label->textHeight);
        }
        shown.emplace_back(static_cast<int>(children[i]->GetDlgCtrlID()), r);
    }
    std::vector<std::string> faults;
    const std::string caption = const_cast<CDialog&>(dialog).GetWindowText();
    const CRect client(0, 0, window ? window->w() : 0, window ? window->h() : 0);
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const CRect& a = shown[i].second;
        // A control that lies wholly inside is unchanged by the intersection, so a difference
        // means that some part sticks out.
        if (a.Intersect(client) != a)
            faults.push_back(caption + ": " + std::to_string(shown[i].first) + " leaves the window");
        // Starting after i compares each pair once and keeps a control from being compared with
        // itself.
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (!a.Intersect(shown[j].second).IsRectEmpty())
                faults.push_back(caption + ": " + std::to_string(shown[i].first) + " and " +
                                 std::to_string(shown[j].first) + " overlap");
    }
    return faults;
}

std::string ShownChoiceText(const CDialog& dialog, int id)
{
    // An unknown id, a control that is no drop-down list and a list without a selection all give
    // the empty text. The result is turned back into the ANSI code page so that it can be compared
    // with the text the dialog's own list holds.
    auto* choice = dynamic_cast<Fl_Choice*>(ShownWidget(dialog, id));
    if (!choice || !choice->mvalue() || !choice->mvalue()->label())
        return {};
    return Utf8ToAnsi(DrawnLabel(choice->mvalue()->label()));
}

void RedrawWhole(const CDialog& dialog)
{
    if (Fl_Window* window = ShownWindow(dialog))
    {
        // redraw() merely marks the window as damaged; flush() does the drawing before this
        // returns. ShowPicks takes a picture right afterwards and relies on that.
        window->redraw();
        Fl::flush();
    }
}
bool IsPressed(const CDialog& dialog, int id)
{
    Fl_Widget* w = ShownWidget(dialog, id);
    // The test of w matters when nothing is pressed: a missing widget and no pressed widget are
    // both null and would otherwise count as equal.
    return w && Fl::pushed() == w;
}

bool HasWidgetFocus(const CDialog& dialog, int id)
{
    Fl_Widget* w = ShownWidget(dialog, id);
    // inside() holds for the widget itself and for anything nested in it, so a view that has the
    // focus within its frame counts as the control.
    return w && Fl::focus() && Fl::focus()->inside(w);
}

SScrollBars ShownScrollBars(const CDialog& dialog, int id)
{
    SScrollBars bars;
    // An HTML view is asked first, since within a frame its bars are children of the view and not
    // of the frame. Other controls are searched as groups themselves, direct children only; a
    // widget that is no group shows no bars.
    Fl_Group* group = ShownHelpView(dialog, id);
    if (!group)
        group = ShownWidget(dialog, id) ? ShownWidget(dialog, id)->as_group() : nullptr;
    for (int i = 0; group && i < group->children(); ++i)
        if (auto* bar = dynamic_cast<Fl_Scrollbar*>(group->child(i)); bar && bar->visible())
            (bar->type() == FL_HORIZONTAL ? bars.horizontal : bars.vertical) = true;
    return bars;
}

namespace
{
int Brightness(COLORREF c)
{
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
}

// Where the word's strokes are as FLTK draws it in black on white: its rows of pixels, 'x' for
// a pixel covered mostly, ' ' for one left white, '?' for one in between.
std::vector<std::string> WordStrokes(const std::string& word, Fl_Font font, Fl_Fontsize size)
{
    // The size of the picture depends on the font, so the font is set before measuring. The 4
    // extra pixels leave a margin of 2 on every side of the word.
    fl_font(font, size);
    const int w = static_cast<int>(fl_width(word.c_str())) + 4;
    const int h = fl_height() + 4;
    Fl_Offscreen offscreen = fl_create_offscreen(w, h);
    fl_begin_offscreen(offscreen);
    fl_color(FL_WHITE);
    fl_rectf(0, 0, w, h);
    fl_font(font, size);
    fl_color(FL_BLACK);
    fl_draw(word.c_str(), 2, 2 + fl_height() - fl_descent());
    // The pixels must be read while the offscreen is still the drawing target. fl_read_image
    // allocates the buffer with new[] when given none, so the array unique_ptr frees it. The alpha
    // of 0 gives three bytes a pixel, which the index below counts on.
    std::unique_ptr<uchar[]> rgb(fl_read_image(nullptr, 0, 0, w, h));
    fl_end_offscreen();
    fl_delete_offscreen(offscreen);
    std::vector<std::string> rows;
    for (int y = 0; rgb && y < h; ++y)
    {
        std::string row;
        for (int x = 0; x < w; ++x)
        {
            const uchar* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const int value = (p[0] + p[1] + p[2]) / 3;
            // The grey edges that smoothing leaves become '?', which ShowsStrokes accepts whatever
            // the screen holds there. A value of 30 gives 'x', 200 gives '?', and pure white alone
            // gives a blank.
            row += value < 64 ? 'x' : value == 255 ? ' ' : '?';
        }
        rows.push_back(row);
    }
    // Only the rows that hold strokes count.
    while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos)
        rows.pop_back();
    while (!rows.empty() && rows.front().find_first_not_of(' ') == std::string::npos)
        rows.erase(rows.begin());
    // Blank columns stay, unlike blank rows: the margin beside the word must be light on the
    // screen as well, so a neighbour pushed up against the word spoils the match. The result is
    // empty when nothing was drawn or read.
    return rows;
}

// Lays the strokes over every place in the area where they fit whole and stops at the first match.
// Without strokes it says no, as an empty pattern would match anywhere.
bool ShowsStrokes(const CRasterImage& screen, CRect area, const std::vector<std::string>& strokes)
{
    if (strokes.empty())
        return false;
    const int h = static_cast<int>(strokes.size());
    const int w = static_cast<int>(strokes[0].size());
    // The area is cut to the picture here and at 0 in the loops, so no pixel outside it is asked
    // for.
    area.right = std::min<LONG>(area.right, screen.width);
    area.bottom = std::min<LONG>(area.bottom, screen.height);
    for (int top = std::max<LONG>(area.top, 0); top + h <= area.bottom; ++top)
        for (int left = std::max<LONG>(area.left, 0); left + w <= area.right; ++left)
        {
            bool same = true;
            for (int y = 0; same && y < h; ++y)
                for (int x = 0; same && x < w; ++x)
                {
                    const char stroke = strokes[static_cast<size_t>(y)][static_cast<size_t>(x)];
                    const int value = Brightness(screen.Pixel(left + x, top + y));
                    // The limits are wider than those of WordStrokes, so text and ground need not
                    // be pure black and white. A screen value from 150 to 190 fits neither a
                    // stroke nor a blank.
                    same = stroke == '?' || (stroke == 'x' ? value < 150 : value > 190);
                }
            if (same)
                return true;
        }
    return false;
}
} // namespace

std::vector<std::string> WordsNotShown(const CRasterImage& screen, CRect area, const CDialog& dialog, int id,
                                       const std::vector<std::pair<std::string, bool>>& words)
{
    std::vector<std::string> missing;
    const Fl_Help_View* view = ShownHelpView(dialog, id);
    // Without an HTML view all the words are missing. Bold is a bit added to the view's font
    // number, so it picks the bold face of the same family.
    for (const auto& [word, bold] : words)
        if (!view ||
            !ShowsStrokes(screen, area, WordStrokes(word, view->textfont() | (bold ? FL_BOLD : 0), view->textsize())))
            missing.push_back(word);
    return missing;
}

int ScrollAcross(const CDialog& dialog, int id, int pixels)
{
    Fl_Help_View* view = ShownHelpView(dialog, id);
    if (!view)
        return 0;
    // The view limits the position to what can be scrolled, so it is read back instead of being
    // worked out from the pixels asked for.
    view->leftline(view->leftline() + pixels);
    return view->leftline();
}

CSize WindowIconSize(const CDialog& dialog)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return {};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    CSize size;
    // Asks for the first two values of the property, the icon's width and height, and leaves the
    // pixels behind them on the server. A window without the property still yields Success, but
    // with format 0, so the checks on format and count are what tell.
    if (XGetWindowProperty(fl_display, fl_xid(window), XInternAtom(fl_display, "_NET_WM_ICON", False), 0, 2, False,
                           XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
        data && format == 32 && count == 2)
    {
        // Xlib hands out 32-bit properties as an array of long, also where a long has 64 bits.
        // Reading them as int would give wrong values there.
        const auto* values = reinterpret_cast<const long*>(data);
        size = CSize(static_cast<LONG>(values[0]), static_cast<LONG>(values[1]));
    }
    // Freed outside the check, so data of an unexpected format or count is released too.
    if (data)
        XFree(data);
    return size;
}
#else
// With no widgets to measure, the lists of the stubs are empty, just as for a dialog in which
// nothing is wrong.
std::vector<SLabelRoom> LabelRooms(const CDialog&)
{
    return {};
}
std::vector<std::string> CutLabels(const CDialog&)
{
    return {};
}
std::vector<std::string> OverlappingControls(const CDialog&)
{
    return {};
}
std::string ShownChoiceText(const CDialog&, int)
{
    return {};
}
void RedrawWhole(const CDialog&) {}
bool IsPressed(const CDialog&, int)
{
    return false;
}
bool HasWidgetFocus(const CDialog&, int)
{
    return false;
}
SScrollBars ShownScrollBars(const CDialog&, int)
{
    return {};
}
// Unlike the other stubs this one reports: no word can be seen, so all of them are returned as
// missing.
std::vector<std::string> WordsNotShown(const CRasterImage&, CRect, const CDialog&, int,
                                       const std::vector<std::pair<std::string, bool>>& words)
{
    std::vector<std::string> missing;
    for (const auto& word : words)
        missing.push_back(word.first);
    return missing;
}
int ScrollAcross(const CDialog&, int, int)
{
    return 0;
}
CSize WindowIconSize(const CDialog&)
{
    return {};
}
#endif

SFocusLooks LooksWithTheFocusOn(CScreenScope& scope, CDialog& dialog, const std::vector<int>& order)
{
    SFocusLooks looks;
    int rounds = 0;
    CProbe probe;
    probe.step = [&] {
        // The pictures taken so far also say which control is next, so no separate index is kept.
        const size_t next = looks.pictures.size();
        if (next == order.size())
        {
            // Posted, not handled on the spot, so the dialog ends from its own loop after this
            // step has returned.
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            return true;
        }
        CWnd* control = dialog.GetDlgItem(order[next]);
        if (!control)
            return false;
        // The count stays at 0 until the focus has arrived, so the request is repeated each round
        // until then and not made again while the drawing settles.
        if (rounds == 0)
            dialog.GotoDlgCtrl(control);
        CRasterImage picture = scope.backend->CaptureWindow(dialog);
        // The order of the tests matters: a round counts only when there is a picture and FLTK has
        // the focus on the widget. The picture of the third such round is the one kept.
        if (picture.pixels.empty() || !HasWidgetFocus(dialog, order[next]) || ++rounds < 3)
            return false;
        // Picture and place are added together, so the same index in both belongs to the same
        // control.
        looks.pictures.push_back(std::move(picture));
        looks.places.push_back(control->GetWindowRect());
        rounds = 0;
        return false;
    };
    probe.dialog = &dialog;
    // The probe has to be started first, since DoModal returns only when the dialog has ended. The
    // step works on locals of this function by reference.
    probe.Start();
    dialog.DoModal();
    return looks;
}

bool SameWithin(const CRasterImage& a, const CRasterImage& b, const CRect& r)
{
    // Pictures of different sizes are never the same, whatever the rectangle. This also lets the
    // limits of one picture serve for both below.
    if (a.width != b.width || a.height != b.height)
        return false;
    for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, a.height); ++y)
        for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, a.width); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    // A rectangle that is empty or lies wholly outside the pictures compares nothing and so counts
    // as the same.
    return true;
}

SPicksShown ShowPicks(CScreenScope& scope, CDialog& dialog, const std::vector<int>& lists,
                      const std::vector<SListPick>& picks, int command)
{
    SPicksShown shown;
    int settle = 0;
    CProbe probe;
    probe.step = [&] {
        // Three rounds with a picture must pass at the opening and again after each pick, as the
        // count is set back below.
        if (scope.backend->CaptureWindow(dialog).pixels.empty() || ++settle < 3)
            return false;
        settle = 0;
        // This picture must be taken before the redraw. A list that FLTK had not drawn anew after
        // the pick still shows its old text here and differs from the picture taken afterwards.
        const CRasterImage before = scope.backend->CaptureWindow(dialog);
        RedrawWhole(dialog);
        const CRasterImage after = scope.backend->CaptureWindow(dialog);
        const std::string step = shown.made == 0 ? "at opening" : "after pick " + std::to_string(shown.made);
        for (int id : lists)
        {
            auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(id));
            if (!combo)
            {
                shown.faults.push_back("no list " + std::to_string(id));
                continue;
            }
            // A list without a selection gives the empty text, which is also what ShownChoiceText
            // returns for it, so the two agree.
            const std::string selected = combo->GetCurSel() >= 0 ? combo->GetLBText(combo->GetCurSel()) : "";
            const std::string text = ShownChoiceText(dialog, id);
            if (text != selected)
                shown.faults.push_back(step + ": list " + std::to_string(id) + " holds \"" + text + "\", not \"" +
                                       selected + "\"");
            // The field's row only: the template's height counts the dropped list.
            const CRect r = combo->GetWindowRect();
            // Pictures that are empty or differ in size count as not drawn anew, and the pixel
            // loops are then skipped.
            bool same = before.width == after.width && before.height == after.height && !before.pixels.empty();
            for (int y = r.top; same && y < std::min<LONG>(r.top + 20, before.height); ++y)
                for (int x = r.left; same && x < std::min<LONG>(r.right, before.width); ++x)
                    same = before.Pixel(x, y) == after.Pixel(x, y);
            if (!same)
                shown.faults.push_back(step + ": list " + std::to_string(id) + " was not drawn anew (\"" + selected +
                                       "\")");
        }
        // Tested after the checks, so the state left by the last pick is checked too: two picks
        // make three rounds of checks.
        if (shown.made == picks.size())
        {
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED));
            return true;
        }
        // The pick is counted before it is made, so the next checks name it, and one whose list is
        // not found still counts as made.
        const SListPick& pick = picks[shown.made++];
        if (auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(pick.list)))
            combo->UserSelect(pick.item);
        return false;
    };
    probe.dialog = &dialog;
    probe.Start();
    shown.result = dialog.DoModal();
    return shown;
}

// Does one stage per call and returns false in between, so that the modal loop can run and FLTK
// can move the focus. Once the key has gone, further calls return true without sending it again.
bool CKeyOnControl::operator()()
{
    if (m_sent)
        return true;
    if (!m_focusGiven)
    {
        m_dialog.GotoDlgCtrl(m_dialog.GetDlgItem(m_id));
        m_focusGiven = true;
        return false;
    }
    // A key sent earlier would go to whichever widget still had the focus.
    if (!HasWidgetFocus(m_dialog, m_id))
        return false;
    // The input is taken down at this moment, so it carries the dialog's window as it is now.
    Send(InputTo(m_dialog).Key(m_keysym));
    m_sent = true;
    return true;
}
} // namespace screen_test

