// The report page's style sheet turned into the attributes and tags FLTK's HTML view draws.

#include <gtest/gtest.h>

#include "modules/fltk/HelpViewPage.h"

namespace HelpViewPageTestLocal
{
namespace
{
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
    for (const auto& c : cases)
        EXPECT_EQ(HelpViewPage(c.page), c.shown) << c.what;
}
} // namespace
} // namespace HelpViewPageTestLocal
