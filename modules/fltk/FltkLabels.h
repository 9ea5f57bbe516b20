#pragma once
// Labels as the display module's widgets draw them: Windows label text in FLTK's form, and the
// room each kind of control needs for its label, measured where FLTK draws it.

#include <FL/Fl_Widget.H>

#include <cstdint>
#include <string>

// Windows label text ("&Cancel", "Save && Export") as an FLTK label that draws it alike: FLTK
// underlines the same way once the widget shows shortcuts; '@' would start a symbol.
std::string LabelText(const char* text);

// Gives the widget the label (as LabelText makes it) and draws it anew, where it changed; the
// store keeps the text FLTK points to.
void StoreLabel(Fl_Widget& widget, std::string& store, const char* text);

// The measures of the font dialogs are drawn in: the letters' average width, rounded as the
// dialog units of templates take it, and the line height.
void DialogFontMeasures(int& averageWidth, int& height);
// The width a control of the kind needs to show the whole label within the height (see
// ZunaUiModule::labelWidth).
int LabelWidth(uint32_t kind, const char* text, int height);

// A combo box's height counts its dropped list; the field itself is one line, at most this high.
constexpr int comboFieldHeight = 22;
