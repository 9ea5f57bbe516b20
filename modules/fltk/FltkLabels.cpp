#include "FltkLabels.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <utility>

#include "platform/ui/UiModuleInterface.h"

std::string LabelText(const char* text)
{
    std::string label;
    for (const char* p = text ? text : ""; *p; ++p)
    {
        label += *p;
        if (*p == '@')
            label += '@';
    }
    return label;
}

void StoreLabel(Fl_Widget& widget, std::string& store, const char* text)
{
    std::string label = LabelText(text);
    if (label == store)
        return;
    store = std::move(label);
    widget.label(store.c_str());
    widget.redraw_label();
}

namespace
{
// A Windows label as it reads on the screen: "&x" shows x (underlined), "&&" shows '&'.
std::string DrawnText(const char* text)
{
    std::string drawn;
    for (const char* p = text ? text : ""; *p; ++p)
    {
        if (*p == '&' && p[1] == '&')
            ++p;
        else if (*p == '&')
            continue;
        drawn += *p;
    }
    return drawn;
}

// Where the module's widgets draw their labels: a static text (a box aligned left) 3 pixels in
// from either side; a check box or radio button after its mark, as wide as the label is high,
// with 2 pixels on either side; a group box's caption 8 pixels in; a push button inside its
// frame; the default button left of its return arrow, up to a third of its width.
constexpr int staticInset = 3;
constexpr int groupCaptionInset = 8;
constexpr int buttonPadding = 3; // on either side, so that the text does not touch the frame

int MarkRoom()
{
    return 2 + FL_NORMAL_SIZE + 2;
}

int ReturnArrowRoom(int width, int height)
{
    return std::min(height, width / 3) - 4;
}

// What a drop-down list's field takes beside the text of its item: its frame, the arrow button
// (20 pixels wide in the gtk+ and gleam schemes, else as wide as it is high up to 20) and the
// item's inset of 3 pixels on either side.
int ChoiceChromeWidth(int height)
{
    const Fl_Boxtype frame = Fl::scheme() ? FL_UP_BOX : FL_DOWN_BOX;
    const int inner = std::min(height, comboFieldHeight) - Fl::box_dh(frame);
    const int arrow = Fl::is_scheme("gtk+") || Fl::is_scheme("gleam") ? 20 : std::clamp(inner, 0, 20);
    return 2 * Fl::box_dx(frame) + arrow + 2 * 3;
}

struct SExtent
{
    int width;
    int height;
};

SExtent MeasureText(const std::string& text, int wrapWidth)
{
    SExtent extent{wrapWidth, 0};
    fl_measure(text.c_str(), extent.width, extent.height, 0);
    return extent;
}
} // namespace

void DialogFontMeasures(int& averageWidth, int& height)
{
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    const int letters = static_cast<int>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 0.5);
    averageWidth = (letters / 26 + 1) / 2;
    height = fl_height();
}

int LabelWidth(uint32_t kind, const char* label, int height)
{
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    const std::string text = kind == ZUNA_UI_EDIT || kind == ZUNA_UI_DROP_DOWN_LIST || kind == ZUNA_UI_DROP_DOWN_COMBO
                                 ? std::string(label ? label : "")
                                 : DrawnText(label);
    const int oneLine = MeasureText(text, 0).width;
    switch (kind)
    {
    case ZUNA_UI_STATIC:
    {
        // The narrowest width at which the text, wrapped at its blanks, fits into the height.
        const auto fits = [&](int width) {
            const SExtent wrapped = MeasureText(text, width);
            return wrapped.width <= width && wrapped.height <= height;
        };
        int narrowest = oneLine;
        if (height > 0 && fits(oneLine))
        {
            int low = 1;
            while (low < narrowest)
            {
                const int middle = (low + narrowest) / 2;
                if (fits(middle))
                    narrowest = middle;
                else
                    low = middle + 1;
            }
        }
        return narrowest + 2 * staticInset;
    }
    case ZUNA_UI_CHECK_BOX:
    case ZUNA_UI_RADIO: return MarkRoom() + oneLine;
    case ZUNA_UI_GROUP_BOX: return oneLine + 2 * groupCaptionInset;
    case ZUNA_UI_BUTTON: return oneLine + 2 * buttonPadding + Fl::box_dw(FL_UP_BOX);
    case ZUNA_UI_DROP_DOWN_LIST: return height > 0 ? oneLine + ChoiceChromeWidth(height) : oneLine;
    case ZUNA_UI_DEFAULT_BUTTON:
    {
        int width = oneLine + 2 * buttonPadding;
        while (width - ReturnArrowRoom(width, height) < oneLine + 2 * buttonPadding)
            ++width;
        return width;
    }
    default: return oneLine;
    }
}

