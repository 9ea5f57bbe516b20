// The report page's style sheet turned into the attributes and tags FLTK's HTML view draws.

#include <gtest/gtest.h>

#include "modules/fltk/HelpViewPage.h"

namespace HelpViewPageTestLocal
{
namespace
{
// Each page is converted whole and compared whole, so a stray blank, a changed attribute order or
// a class left behind fails the case. The expected texts fix several rules together: a colour name
// stays a name while #555 becomes #555555, 350px becomes a bare 350, and a width in em is not
// taken over, so the cell's own width of 7 stays. Of the rules that match p.title, red wins over
// the later .title rules because it names the tag as well.
TEST(HelpViewPage, TheStyleSheetBecomesAttributesAndTags)
{
    const struct
    {
        const char* what;
        const char* page;
        const char* shown;
    } cases[] = {
        {"a cell's class: its background, its text colour and weight",
         "<style>.hdr { font-weight: bold; color: #5C5C5C; background-color: #D0D0D0; }</style>"
         "<table><tr><th class=\"tablehdr hdr\">Index</th></tr></table>",
         "<table><tr><th bgcolor=\"#D0D0D0\"><font color=\"#5C5C5C\"><b>Index</b></font></th></tr></table>"},
        {"cells below a row of a class; #rgb written out",
         "<style>.rows td { color: #555; background-color: white }</style>"
         "<table><tr class=\"rows\"><td>1</td></tr><tr><td>2</td></tr></table>",
         "<table><tr><td bgcolor=\"white\"><font color=\"#555555\">1</font></td></tr><tr><td>2</td></tr></table>"},
        {"a heading with a background, in a table of one cell",
         "<style>h1, h2 { color: white; background-color: #5C5C5C; font-weight: normal }</style><h1>Report</h1><h3>x</h3>",
         "<table width=\"100%\" cellpadding=\"4\" bgcolor=\"#5C5C5C\"><tr><td><h1><font color=\"white\">Report</font>"
         "</h1></td></tr></table><h3>x</h3>"},
        {"widths in pixels and per cent, from classes and style attributes",
         "<style>.Param { width: 350px; } .Wide { width: 20em }</style>"
         "<table style=\"width: 98%\"><tr><td class=\"Param\">x</td><td class=\"Wide\" width=\"7\">y</td></tr></table>",
         "<table width=\"98%\"><tr><td width=\"350\">x</td><td width=\"7\">y</td></tr></table>"},
        {"a colour inherited once: the table's cells take it, a span within them not again",
         "<style>.infos { color: #5C5C5C; }</style>"
         "<table class=\"infos\"><tr><th valign=\"top\">Date:</th><td><span>today</span></td></tr></table>",
         "<table><tr><th valign=\"top\"><font color=\"#5C5C5C\">Date:</font></th>"
         "<td><font color=\"#5C5C5C\"><span>today</span></font></td></tr></table>"},
        {"a class before a tag, and the later of two rules alike",
         "<style>p.title { color: red } p { color: green } .title { color: blue } .title { color: navy }</style>"
         "<p class=\"title\">t</p>",
         "<p><font color=\"red\">t</font></p>"},
        {"the declaration, the document type and comments go; elements left open end with theirs",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE html><!-- x --><div><p style=\"font-weight: 900\">a<br />b</div>",
         "\n<div><p><b>a<br />b</b></p></div>"},
    };
    // The call with the page alone does the style work without fitting any table to a room; the
    // next test covers the fitting.
    for (const auto& c : cases)
        EXPECT_EQ(HelpViewPage(c.page), c.shown) << c.what;
}
// A table's least width is the sum over its columns of the widest unbreakable word plus the cell's
// padding on both sides. Only when that sum exceeds the room is a pixel width written in place of
// the table's own.
TEST(HelpViewPage, ATableWhoseWordsDoNotFitTheRoomGetsTheWidthThatHoldsThem)
{
    // 6 pixels a letter, 8 in bold; the view pads a cell by 5 on either side.
    const HelpViewTextWidth textWidth = [](const std::string& word, bool bold) {
        // A fixed width per letter makes the sums exact and independent of installed fonts:
        // "Index" in bold is 5 * 8 = 40, "0x1000" in normal weight 6 * 6 = 36.
        return static_cast<int>(word.size()) * (bold ? 8 : 6);
    };
    // The columns need 50 and 154 pixels, 204 together. A room of exactly 204 still counts as
    // enough, so the pair of cases with rooms 150 and 204 pins both sides of the limit.
    const std::string wide = "<table style=\"width: 98%\"><tr><th>Index</th><th>Parameter</th></tr>"
                             "<tr><td>0x1000</td><td>Device_Type_Of_The_Drive</td></tr></table>";
    const struct
    {
        const char* what;
        std::string page;
        // In pixels. The room of 40 is just enough for "short" or "words" (5 * 6 + 10), though the
        // unbroken text would need far more.
        int room;
        // The start of the result only. With a padding of 1 the columns take 36 + 2 and 24 + 2, so
        // 64; nested, the inner table takes 66 + 10 = 76 and the outer cell adds its own 10, so
        // 86.
        const char* table;
    } cases[] = {
        // Index: 5 bold = 40 + 10; Parameter: 24 letters = 144 + 10 (its bold header less).
        {"columns wider than the room", wide, 150, "<table width=\"204\">"},
        {"columns that fit keep the width", wide, 204, "<table width=\"98%\">"},
        {"blanks break a text into words", "<table width=\"98%\"><tr><td>a few short words</td></tr></table>", 40,
         "<table width=\"98%\">"},
        {"a table wide enough in pixels keeps them", "<table width=\"600\"><tr><td>Device_Type</td></tr></table>", 20,
         "<table width=\"600\">"},
        {"a cell padding of its own; a cell over two columns is not a column's",
         "<table cellpadding=\"1\"><tr><td colspan=\"2\">Device_Type_Of_The_Drive</td></tr>"
         "<tr><td>0x1000</td><td>0x00</td></tr></table>",
         20, "<table cellpadding=\"1\" width=\"64\">"},
        {"a table within a cell widens that cell",
         "<table><tr><td><table><tr><td>Device_Type</td></tr></table></td></tr></table>", 50,
         "<table width=\"86\"><tr><td><table width=\"76\">"},
    };
    for (const auto& c : cases)
    {
        const std::string shown = HelpViewPage(c.page, c.room, textWidth);
        // Position 0 means that the result begins with the expected tag; a tag found later, or not
        // at all, fails.
        EXPECT_EQ(shown.find(c.table), 0u) << c.what << ": " << shown;
    }
    EXPECT_EQ(HelpViewPage(wide).find("<table width=\"98%\">"), 0u) << "without a room nothing is widened";
}
} // namespace
} // namespace HelpViewPageTestLocal
