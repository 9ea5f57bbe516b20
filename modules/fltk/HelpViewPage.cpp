/*
 * Rewrites an HTML page so that a view without style sheets still shows its main colours, widths
 * and alignment. A first pass gathers the rules of the style blocks; a second copies the page tag
 * by tag, works out each start tag's declarations and writes them as attributes or added tags. A
 * stack of open elements supplies the ancestors that selectors need, the inherited colour and
 * weight, and the end tags still owed. A parallel stack of open tables collects column widths from
 * the text, so a table's width is settled when it closes, by an insertion into output already
 * written.
 */
#include "HelpViewPage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace
{
std::string Lower(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which the
    // bytes of UTF-8 text can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Each character of separators splits on its own, and parts that are blank after trimming are
// dropped, so "a;; b;" gives "a" and "b". Callers can therefore not tell an empty field from an
// absent one.
std::vector<std::string> Split(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = text.find_first_of(separators, start);
        const std::string part = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

using Declarations = std::map<std::string, std::string>;

// "name: value; name: value" with lower-case names.
Declarations ParseDeclarations(const std::string& text)
{
    Declarations declarations;
    for (const std::string& declaration : Split(text, ";"))
    {
        // The first colon parts name from value, so a value may hold further colons. A piece
        // without a colon is skipped, and a repeated name keeps its last value.
        const size_t colon = declaration.find(':');
        if (colon != std::string::npos)
            declarations[Lower(Trim(declaration.substr(0, colon)))] = Trim(declaration.substr(colon + 1));
    }
    return declarations;
}

// One step of a selector: a tag (empty for any) and the classes the element must have.
struct SSimpleSelector
{
    std::string tag;
    std::vector<std::string> classes;
};

// One selector with its declarations; a list such as "h1, h2" becomes two of these. A class counts
// 10 and a tag 1 in specificity, and order breaks ties in favour of the later rule.
struct SRule
{
    std::vector<SSimpleSelector> chain; // ancestors first, the element last
    Declarations declarations;
    int specificity = 0;
    size_t order = 0;
};

struct SElement
{
    std::string tag;
    std::set<std::string> classes;
};

bool Matches(const SSimpleSelector& s, const SElement& e)
{
    // An empty tag comes from a step such as ".note" and leaves the choice to the classes. Tag
    // names are lower case on both sides, while class names are compared as written.
    if (!s.tag.empty() && s.tag != "*" && s.tag != e.tag)
        return false;
    return std::all_of(s.classes.begin(), s.classes.end(), [&](const std::string& c) { return e.classes.count(c) > 0; });
}

// Whether the element, below its ancestors (outermost first), is what the chain selects.
bool Matches(const SRule& rule, const std::vector<SElement>& ancestors, const SElement& element)
{
    if (rule.chain.empty() || !Matches(rule.chain.back(), element))
        return false;
    // Walks from the innermost ancestor outwards and takes the nearest match for each remaining
    // step. Ancestors that match nothing are passed over, which is what a descendant selector
    // means: "table td" also selects a cell below a tr. Taking the nearest match leaves the most
    // ancestors for the steps still to come.
    size_t step = rule.chain.size() - 1;
    for (auto it = ancestors.rbegin(); step > 0 && it != ancestors.rend(); ++it)
        if (Matches(rule.chain[step - 1], *it))
            --step;
    return step == 0;
}

// Appends to rules and leaves those already there, so that order runs on across several style
// blocks. The text is taken by value because the comments are cut out of it first.
void ParseStyleSheet(std::string text, std::vector<SRule>& rules)
{
    for (size_t comment = text.find("/*"); comment != std::string::npos; comment = text.find("/*", comment))
    {
        // After the cut the search resumes at the same offset, where the following text now
        // begins. A comment that is not closed takes the rest of the sheet with it.
        const size_t end = text.find("*/", comment + 2);
        text.erase(comment, end == std::string::npos ? std::string::npos : end + 2 - comment);
    }
    size_t at = 0;
    for (;;)
    {
        const size_t open = text.find('{', at);
        // A block without its closing brace ends the parsing; the rules read before it stay.
        const size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
        if (close == std::string::npos)
            break;
        const Declarations declarations = ParseDeclarations(text.substr(open + 1, close - open - 1));
        for (const std::string& selector : Split(text.substr(at, open - at), ","))
        {
            SRule rule;
            for (const std::string& step : Split(selector, " \t\r\n"))
            {
                SSimpleSelector simple;
                // The "x" in front keeps the first part from being empty, since Split would drop
                // it and a class would land in the tag's place. "td.num" becomes "xtd" and "num",
                // thus tag "td" and specificity 11; ".num" becomes "x" and "num", thus no tag and
                // specificity 10.
                const std::vector<std::string> parts = Split("x" + step, ".");
                simple.tag = Lower(parts[0].substr(1));
                simple.classes.assign(parts.begin() + 1, parts.end());
                rule.specificity += 10 * static_cast<int>(simple.classes.size()) + (simple.tag.empty() ? 0 : 1);
                rule.chain.push_back(std::move(simple));
            }
            rule.declarations = declarations;
            // Read before the push, so it is the rule's own index in the list.
            rule.order = rules.size();
            rules.push_back(std::move(rule));
        }
        at = close + 1;
    }
}

struct SAttribute
{
    std::string name; // lower case
    std::string value;
};

struct STag
{
    std::string name; // lower case, without the '/' of an end tag
    bool end = false;
    bool selfClosing = false;
    std::vector<SAttribute> attributes;
};

// The tag between '<' and '>'.
STag ParseTag(const std::string& inside)
{
    STag tag;
    size_t i = 0;
    if (i < inside.size() && inside[i] == '/')
    {
        tag.end = true;
        ++i;
    }
    const size_t nameStart = i;
    while (i < inside.size() && (std::isalnum(static_cast<unsigned char>(inside[i])) || inside[i] == '-'))
        ++i;
    tag.name = Lower(inside.substr(nameStart, i - nameStart));
    // The slash is looked for at the very end of the text, so both "br/" and "br /" count as
    // self-closing.
    tag.selfClosing = !inside.empty() && inside.back() == '/';
    while (i < inside.size())
    {
        while (i < inside.size() && (std::isspace(static_cast<unsigned char>(inside[i])) || inside[i] == '/'))
            ++i;
        const size_t start = i;
        while (i < inside.size() && inside[i] != '=' && inside[i] != '/' &&
               !std::isspace(static_cast<unsigned char>(inside[i])))
            ++i;
        // Nothing was consumed, either at the end or at an '=' without a name. Without this break
        // the loop would stand still on that '='.
        if (i == start)
            break;
        SAttribute attribute{Lower(inside.substr(start, i - start)), {}};
        if (i < inside.size() && inside[i] == '=')
        {
            ++i;
            if (i < inside.size() && (inside[i] == '"' || inside[i] == '\''))
            {
                const char quote = inside[i++];
                // A value whose closing quote is absent runs to the end of the tag.
                const size_t end = inside.find(quote, i);
                attribute.value = inside.substr(i, end == std::string::npos ? std::string::npos : end - i);
                i = end == std::string::npos ? inside.size() : end + 1;
            }
            else
            {
                const size_t valueStart = i;
                while (i < inside.size() && !std::isspace(static_cast<unsigned char>(inside[i])))
                    ++i;
                attribute.value = inside.substr(valueStart, i - valueStart);
            }
        }
        tag.attributes.push_back(std::move(attribute));
    }
    return tag;
}

// Gives the first attribute of that name, or null. The name must be passed in lower case, and the
// pointer lives as long as the tag does.
const SAttribute* Attribute(const STag& tag, const char* name)
{
    for (const SAttribute& a : tag.attributes)
        if (a.name == name)
            return &a;
    return nullptr;
}

// These have no end tag, so HelpViewPage must not put them on its stack: they would count as
// ancestors of what follows and get an end tag written later.
bool IsVoid(const std::string& tag)
{
    static const std::set<std::string> voids = {"br", "hr", "img", "col", "meta", "link", "input", "area", "base"};
    return voids.count(tag) > 0;
}

// Elements whose content takes the colour and the weight.
bool TakesFont(const std::string& tag)
{
    static const std::set<std::string> tags = {"td", "th", "p", "span", "h1", "h2", "h3", "h4",
                                               "h5", "h6", "li", "a", "caption", "dt", "dd"};
    return tags.count(tag) > 0;
}

// A heading, paragraph or division is not in this list because its background is drawn by a
// one-cell table around it; see IsBlock.
bool TakesBackground(const std::string& tag)
{
    return tag == "body" || tag == "table" || tag == "tr" || tag == "td" || tag == "th";
}

bool IsBlock(const std::string& tag)
{
    // The digit test takes h1 to h6 and keeps out "hr", which also has two letters and begins with
    // h.
    return tag == "p" || tag == "div" || (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6');
}

// A colour as the view reads it: "#rgb" written out as "#rrggbb"; names and "#rrggbb" stay.
std::string Colour(const std::string& value)
{
    if (value.size() == 4 && value[0] == '#')
        return std::string("#") + value[1] + value[1] + value[2] + value[2] + value[3] + value[3];
    return value;
}

// "60px" as "60", "98%" as it is; nothing for other units.
std::string Width(const std::string& value)
{
    const std::string v = Lower(Trim(value));
    size_t digits = 0;
    while (digits < v.size() && (std::isdigit(static_cast<unsigned char>(v[digits])) || v[digits] == '.'))
        ++digits;
    // A value that does not start with a digit or a point, such as "auto" or a negative length,
    // gives an empty string, which callers treat as no width.
    if (digits == 0)
        return {};
    // Rounded to the nearest whole number: "59.5px" gives "60" and "33.3%" gives "33%".
    const std::string number = std::to_string(static_cast<int>(std::atof(v.substr(0, digits).c_str()) + 0.5));
    const std::string unit = v.substr(digits);
    if (unit == "%")
        return number + "%";
    if (unit == "px" || unit.empty())
        return number;
    return {};
}

bool Bold(const std::string& weight)
{
    const std::string w = Lower(weight);
    // std::atoi gives 0 for words such as "normal", so these fall below 600 and count as not bold.
    return w == "bold" || w == "bolder" || std::atoi(w.c_str()) >= 600;
}

// An element whose end tag is still to be written. The colour and bold fields say what the output
// already has in force, the inherited ones what the style sheet asks for. The two may differ
// across elements that cannot carry a font, such as a tr, until a cell or paragraph inside evens
// them out.
struct SOpen
{
    SElement element;
    std::string closers; // written before the element's end tag
    std::string colour;  // in force for the content, as set by a <font> here or above
    bool bold = false;   // likewise, by a <b>
    std::string inheritedColour;
    std::string inheritedWeight;
};

// A table being written: where its width goes, and per column the room its widest word needs.
struct STable
{
    // Stays valid while inner tables are widened, because their text lies behind this offset and
    // they are closed first.
    size_t widthAt = 0; // in the output, just after "<table" and its attributes
    std::string width;  // the width it was given, as the view reads it
    int padding = 5;    // the view's own cell padding unless the table says otherwise
    std::vector<int> columns;
    int column = -1; // of the cell being written; -1 outside of cells
    int span = 1;
    int next = 0; // the column of the row's next cell
};

// Writes the element's end tag with what goes before it and after it.
void Close(std::string& out, const SOpen& element)
{
    // Closers hold up to two parts around the marker: the end tags of the added font and bold,
    // which go inside the element, and those of a background table, which go outside it. Without a
    // marker, substr takes the whole string as the inner part.
    const size_t split = element.closers.find('\x01');
    out += element.closers.substr(0, split) + "</" + element.element.tag + ">";
    if (split != std::string::npos)
        out += element.closers.substr(split + 1);
}

std::string Escape(const std::string& value)
{
    std::string escaped;
    // A quote can occur in a value that the page wrote in single quotes, and would end the
    // rewritten attribute early. Ampersands stay as they are, since the values are copied
    // undecoded and their entities would otherwise be escaped twice.
    for (char c : value)
        escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
    return escaped;
}
} // namespace

// Each start tag passes through the same steps: collect declarations, derive the inherited state,
// build attributes and wrappers, write the tag, update the table's columns, then push it on the
// stack. End tags and the end of the page go through closeLast, which keeps the element and table
// stacks in step.
std::string HelpViewPage(const std::string& page, int room, const HelpViewTextWidth& textWidth)
{
    // The style sheets first: a rule applies to the whole page wherever it stands.
    const std::string lower = Lower(page);
    std::vector<SRule> rules;
    // Offsets found in the lower-case copy are used on the page itself, which works because Lower
    // changes single bytes and keeps the length.
    for (size_t at = lower.find("<style"); at != std::string::npos;)
    {
        const size_t start = page.find('>', at);
        const size_t close = start == std::string::npos ? std::string::npos : lower.find("</style", start);
        if (close == std::string::npos)
            break;
        ParseStyleSheet(page.substr(start + 1, close - start - 1), rules);
        at = lower.find("<style", close);
    }

    std::string out;
    std::vector<SOpen> open;
    std::vector<STable> tables;
    // The words of a cell's text, each against the room of its column.
    const auto measure = [&](const std::string& text) {
        // Text in a cell that spans several columns is not measured, as its need cannot be
        // assigned to one of them.
        if (!textWidth || room <= 0 || tables.empty() || tables.back().column < 0 || tables.back().span != 1)
            return;
        const bool bold = std::any_of(open.begin(), open.end(), [](const SOpen& o) {
            return o.bold || o.element.tag == "th" || o.element.tag == "b" || o.element.tag == "strong";
        });
        STable& table = tables.back();
        for (const std::string& word : Split(text, " \t\r\n"))
        {
            // The padding counts on both sides: a word of 90 pixels with the default padding of 5
            // needs 100.
            const int need = textWidth(word, bold) + 2 * table.padding;
            int& column = table.columns[static_cast<size_t>(table.column)];
            column = std::max(column, need);
        }
    };
    // A table that its words do not let fit into the room is given the width that holds them.
    const auto closeLast = [&] {
        Close(out, open.back());
        if (open.back().element.tag == "table" && !tables.empty())
        {
            const STable table = tables.back();
            tables.pop_back();
            int need = 0;
            for (int column : table.columns)
                need += column;
            std::string width = table.width;
            // A width in per cent counts as 0 pixels here, so it gives way as soon as the words
            // need more than the room.
            const int pixels = !width.empty() && width.back() != '%' ? std::atoi(width.c_str()) : 0;
            // With a room of 600 and columns of 400 and 300 the need is 700: a width of "500" or
            // "98%" becomes "700", while "800" stays.
            if (need > room && room > 0 && pixels < need)
                width = std::to_string(need);
            if (!width.empty())
                out.insert(table.widthAt, " width=\"" + Escape(width) + "\"");
            // A table in a cell is a word of that cell.
            if (!tables.empty() && tables.back().column >= 0 && tables.back().span == 1 && need > 0)
            {
                // By now the inner table is off the stack, so back() is the table around it. The
                // larger of need and given pixels is passed outwards, which lets a wide inner
                // table widen the outer one too.
                int& column = tables.back().columns[static_cast<size_t>(tables.back().column)];
                column = std::max(column, std::max(need, pixels) + 2 * tables.back().padding);
            }
        }
        open.pop_back();
    };
    size_t i = 0;
    while (i < page.size())
    {
        const size_t lt = page.find('<', i);
        const size_t textEnd = lt == std::string::npos ? page.size() : lt;
        out.append(page, i, textEnd - i);
        // Must come before the next tag is handled, while the stacks still describe the place
        // where this text stands.
        measure(page.substr(i, textEnd - i));
        if (lt == std::string::npos)
            break;
        // Tested before the general "<!" case, because a comment may contain '>' and ends only at
        // "-->".
        if (page.compare(lt, 4, "<!--") == 0)
        {
            const size_t end = page.find("-->", lt + 4);
            i = end == std::string::npos ? page.size() : end + 3;
            continue;
        }
        const size_t gt = page.find('>', lt);
        if (gt == std::string::npos)
        {
            out.append(page, lt, std::string::npos);
            break;
        }
        i = gt + 1;
        // The XML declaration and the document type mean nothing to the view.
        if (page[lt + 1] == '?' || page[lt + 1] == '!')
            continue;
        const STag tag = ParseTag(page.substr(lt + 1, gt - lt - 1));
        if (tag.name == "style" && !tag.end)
        {
            // The block's text was read in the first pass and must not reach the output, where it
            // would show as words. Without an end tag the rest of the page is dropped.
            const size_t close = lower.find("</style", gt);
            const size_t closeEnd = close == std::string::npos ? std::string::npos : page.find('>', close);
            i = closeEnd == std::string::npos ? page.size() : closeEnd + 1;
            continue;
        }
        if (tag.end)
        {
            const auto match = std::find_if(open.rbegin(), open.rend(), [&](const SOpen& o) { return o.element.tag == tag.name; });
            if (match == open.rend())
            {
                // An end tag that fits no open element is copied as it stands and leaves the stack
                // alone.
                out.append(page, lt, gt + 1 - lt);
                continue;
            }
            // Elements left open inside it end with it.
            const size_t depth = static_cast<size_t>(open.rend() - match) - 1;
            // For body, table, tr, td and an end tag of tr, depth is 2: td is closed first, then
            // tr, and body and table remain.
            while (open.size() > depth)
                closeLast();
            continue;
        }

        SElement element{tag.name, {}};
        if (const SAttribute* classes = Attribute(tag, "class"))
            for (const std::string& c : Split(classes->value, " \t"))
                element.classes.insert(c);
        std::vector<SElement> ancestors;
        for (const SOpen& o : open)
            ancestors.push_back(o.element);
        std::vector<const SRule*> matched;
        for (const SRule& rule : rules)
            if (Matches(rule, ancestors, element))
                matched.push_back(&rule);
        // Weakest first, since later declarations overwrite earlier ones below. A rule for ".num"
        // (10) thus wins over one for "td" (1) wherever the two stand in the sheet.
        std::stable_sort(matched.begin(), matched.end(), [](const SRule* a, const SRule* b) {
            return a->specificity != b->specificity ? a->specificity < b->specificity : a->order < b->order;
        });
        Declarations style;
        for (const SRule* rule : matched)
            for (const auto& [name, value] : rule->declarations)
                style[name] = value;
        // The element's own style attribute comes last and so overrides every rule.
        if (const SAttribute* inline_ = Attribute(tag, "style"))
            for (const auto& [name, value] : ParseDeclarations(inline_->value))
                style[name] = value;
        const auto declared = [&](const char* name) {
            const auto it = style.find(name);
            return it == style.end() ? std::string() : it->second;
        };

        SOpen entry;
        entry.element = element;
        const SOpen* parent = open.empty() ? nullptr : &open.back();
        entry.colour = parent ? parent->colour : std::string();
        entry.bold = parent && parent->bold;
        // Follows the declarations even where no tag can be written for them, so that a colour set
        // on a table or division reaches the cells and paragraphs inside.
        entry.inheritedColour = declared("color").empty() ? (parent ? parent->inheritedColour : "") : Colour(declared("color"));
        entry.inheritedWeight = declared("font-weight").empty() ? (parent ? parent->inheritedWeight : "") : declared("font-weight");

        std::string before, attributes, after;
        const bool table = tag.name == "table" && !tag.selfClosing;
        // A table's own width is held back here and kept in its STable, as closeLast writes the
        // final one; otherwise the attribute could appear twice.
        for (const SAttribute& a : tag.attributes)
            if (a.name != "style" && a.name != "class" && !(table && a.name == "width"))
                attributes += " " + a.name + "=\"" + Escape(a.value) + "\"";
        const std::string background = Colour(declared("background-color"));
        // An attribute that the page wrote itself takes precedence over the style sheet; the same
        // holds for text, width and align below.
        if (!background.empty() && TakesBackground(tag.name) && !Attribute(tag, "bgcolor"))
            attributes += " bgcolor=\"" + Escape(background) + "\"";
        if (tag.name == "body" && !entry.inheritedColour.empty() && !Attribute(tag, "text"))
            attributes += " text=\"" + Escape(entry.inheritedColour) + "\"";
        if (const std::string width = Width(declared("width"));
            !width.empty() && (tag.name == "td" || tag.name == "th") && !Attribute(tag, "width"))
            attributes += " width=\"" + width + "\"";
        if (const std::string align = Lower(declared("text-align"));
            !align.empty() && (IsBlock(tag.name) || tag.name == "td" || tag.name == "th") && !Attribute(tag, "align"))
            attributes += " align=\"" + Escape(align) + "\"";
        std::string closersAfter;
        if (!background.empty() && IsBlock(tag.name))
        {
            // This table is written straight to the output and is not entered in tables, so it has
            // no part in the column measuring.
            before = "<table width=\"100%\" cellpadding=\"4\" bgcolor=\"" + Escape(background) + "\"><tr><td>";
            closersAfter = "</td></tr></table>";
        }
        // The body's text attribute puts its colour in force, so content of that same colour needs
        // no font tag.
        if (tag.name == "body")
            entry.colour = entry.inheritedColour;
        if (TakesFont(tag.name))
        {
            // Compared with what is already in force, so a span in a paragraph of the same colour
            // gets no second font tag.
            if (!entry.inheritedColour.empty() && Lower(entry.inheritedColour) != Lower(entry.colour))
            {
                after += "<font color=\"" + Escape(entry.inheritedColour) + "\">";
                entry.closers = "</font>" + entry.closers;
                entry.colour = entry.inheritedColour;
            }
            if (!entry.inheritedWeight.empty() && Bold(entry.inheritedWeight) && !entry.bold)
            {
                after += "<b>";
                // Put in front of the earlier closers so that the tags nest: "<font><b>" is closed
                // by "</b></font>".
                entry.closers = "</b>" + entry.closers;
                entry.bold = true;
            }
        }
        if (table)
        {
            STable t;
            t.width = Attribute(tag, "width") ? Attribute(tag, "width")->value : Width(declared("width"));
            if (const SAttribute* padding = Attribute(tag, "cellpadding"))
                t.padding = std::max(0, std::atoi(padding->value.c_str()));
            out += before + "<table" + attributes;
            // Taken before the ">" is written, so that a width inserted here later falls inside
            // the tag.
            t.widthAt = out.size();
            out += ">" + after;
            tables.push_back(std::move(t));
        }
        else
            out += before + "<" + tag.name + attributes + (tag.selfClosing ? " />" : ">") + after;
        if (!tables.empty() && tag.name == "tr")
        {
            tables.back().column = -1;
            tables.back().next = 0;
        }
        if (!tables.empty() && (tag.name == "td" || tag.name == "th"))
        {
            STable& t = tables.back();
            const SAttribute* colspan = Attribute(tag, "colspan");
            t.span = colspan ? std::max(1, std::atoi(colspan->value.c_str())) : 1;
            // A cell starts where the one before it ended. With a first cell of colspan 2, the
            // second gets column 2, next becomes 3 and columns grows to three entries, which keeps
            // the index used in measure within range.
            t.column = t.next;
            t.next += t.span;
            if (t.columns.size() < static_cast<size_t>(t.next))
                t.columns.resize(static_cast<size_t>(t.next), 0);
        }
        if (tag.selfClosing || IsVoid(tag.name))
        {
            // No end tag will come for this element, so the background table around it is closed
            // at once.
            out += closersAfter;
            continue;
        }
        // What goes after the element's end tag follows a marker in its closers.
        if (!closersAfter.empty())
            entry.closers += '\x01' + closersAfter;
        open.push_back(std::move(entry));
    }
    // Also settles the widths of tables that the page left open, since that happens in closeLast.
    while (!open.empty())
        closeLast();
    return out;
}
