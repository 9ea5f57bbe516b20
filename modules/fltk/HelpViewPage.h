#pragma once
// An HTML page as FLTK's HTML view (Fl_Help_View) can draw it. That view knows the attributes and
// tags with which HTML 3 set colours and widths (bgcolor, width, align, <font color>, <b>) but no
// style sheets, so the page's own style sheet (its <style> blocks and style attributes, simple
// selectors: a tag, classes, a tag with classes, and chains of those for descendants) is turned
// into them where they say the same:
// - background-color: bgcolor of a body, table, row or cell; a heading, paragraph or division
//   with a background is set in a table of one cell that carries it;
// - color and font-weight (bold from 600 on), inherited: a <font color> and a <b> around the
//   content of each cell, paragraph, heading, span, list item and link; color of the body: its
//   text colour;
// - width (pixels or per cent) of a table or cell, text-align of a block.
// Everything else of the style sheet (borders, margins, paddings, font families and sizes, line
// heights) is left out, as are the page's XML declaration and document type.

// A table whose cells hold words wider than the view's room (a long name without blanks) would
// have its columns squeezed over them: such a table is given the width in pixels that holds each
// column's widest word with the cells' padding, so that the view scrolls across it instead.
// Tables that fit keep their width.

#include <functional>
#include <string>

// The width in pixels of a word in the view's font, bold or not.
using HelpViewTextWidth = std::function<int(const std::string& word, bool bold)>;

// room: the width the view lays its page out in; 0 (or no textWidth) widens no table.
std::string HelpViewPage(const std::string& page, int room = 0, const HelpViewTextWidth& textWidth = {});
