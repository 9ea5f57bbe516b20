/*
 * Builds XML trees by hand or parses them from text, then checks the tree, the written text and
 * the messages. The file object owns a root element named "?root?", and the document's parts hang
 * below it, each with a pointer back to its parent. Write and parse tests meet in the round trips,
 * where escaping on one side has to match decoding on the other. Parse replaces the whole tree, so
 * element pointers taken before it must not be used afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XXMLFile.h"

namespace XXMLFileTestLocal
{
namespace
{

using Messages = std::vector<std::string>;
using CElement = CXXMLFile::CElement;
using CElementPart = CXXMLFile::CElementPart;

namespace
{
// AddElement creates a nameless element below the parent, and the name is set in a second step.
// The tree owns the element; the returned pointer is only for adding attributes and children.
CElement* Add(CXXMLFile& file, CElementPart* parent, const char* name)
{
    CElement* element = file.AddElement(parent);
    file.SetElementName(element, name);
    return element;
}

// Links the text by hand. The parent pointer has to be set before the move, because the local
// pointer is empty once the part belongs to the child list.
void AddText(CElement* parent, const char* text)
{
    auto part = std::make_unique<CXXMLFile::CText>(text);
    part->m_pParent = parent;
    parent->m_children.push_back(std::move(part));
}

// Same linking as for texts, but with a comment part, whose text is written without escaping.
void AddComment(CElement* parent, const char* text)
{
    auto part = std::make_unique<CXXMLFile::CComment>(text);
    part->m_pParent = parent;
    parent->m_children.push_back(std::move(part));
}

// The string starts as "stale" so that a write which appended instead of replacing would show in
// every comparison. The message list must be empty too, hence this helper serves only for writes
// expected to succeed.
std::string Written(CXXMLFile& file)
{
    std::string out = "stale";
    EXPECT_TRUE(file.WriteText(out));
    EXPECT_TRUE(file.GetMessages().empty());
    return out;
}

// Gives null for a null parent, an index past the end or a part that is no element, so calls can
// be nested: ElementAt(ElementAt(root, 1), 0) yields null if the outer element is missing. The
// kind is checked before the cast, as texts and comments share the child list.
const CElement* ElementAt(const CElement* parent, size_t index)
{
    if (!parent || index >= parent->m_children.size() || !CXXMLFile::IsElement(parent->m_children[index].get()))
        return nullptr;
    return static_cast<const CElement*>(parent->m_children[index].get());
}
} // namespace

TEST(XXMLFileWrite, CommandDescriptionLayout)
{
    CXXMLFile file;
    CElement* info = Add(file, file.GetRoot(), "CommandInfo");
    CElement* group = Add(file, info, "CommandGroup");
    group->m_attributes["Name"] = "Standard";
    CElement* command = Add(file, group, "Command");
    // Set out of name order: the text lists attributes by name.
    command->m_attributes["Name"] = "GetState";
    command->m_attributes["Layer"] = "Device Layer";
    command->m_attributes["CommandId"] = "65537";
    command->m_attributes["Status"] = "Idle";
    // Attributes with empty values, such as the two set next, are still written, as in
    // JournalRunTime="".
    command->m_attributes["ErrorCode"] = "0";
    command->m_attributes["JournalRunTime"] = "";
    command->m_attributes["CommandDuration"] = "";
    CElement* params = Add(file, command, "ParameterInfo");
    CElement* p0 = Add(file, params, "Parameter");
    p0->m_attributes["Id"] = "0";
    p0->m_attributes["Name"] = "Node";
    CElement* r0 = Add(file, params, "ReturnParameter");
    r0->m_attributes["Id"] = "0";
    Add(file, group, "Command")->m_attributes["Name"] = "Other";

    // Each level is indented by one blank. An element with several children closes on a line of
    // its own, one with a single child closes right behind it: ParameterInfo has two children and
    // gets its own line, while Command has only ParameterInfo and gives
    // "</ParameterInfo></Command>".
    EXPECT_EQ(Written(file),
              "<CommandInfo>\n"
              " <CommandGroup Name=\"Standard\">\n"
              "  <Command CommandDuration=\"\" CommandId=\"65537\" ErrorCode=\"0\" JournalRunTime=\"\""
              " Layer=\"Device Layer\" Name=\"GetState\" Status=\"Idle\">\n"
              "   <ParameterInfo>\n"
              "    <Parameter Id=\"0\" Name=\"Node\"/>\n"
              "    <ReturnParameter Id=\"0\"/>\n"
              "   </ParameterInfo></Command>\n"
              "  <Command Name=\"Other\"/>\n"
              " </CommandGroup></CommandInfo>");
}

TEST(XXMLFileWrite, TextsCommentsAndEmptyTags)
{
    CXXMLFile file;
    // The comment keeps its "<&>" as it stands, whereas the same characters in a text become
    // references.
    AddComment(file.GetRoot(), " top <&> ");
    CElement* doc = Add(file, file.GetRoot(), "doc");
    // A single text child stays on the line of its tags, and its blank is written as a reference:
    // "x&nbsp;y".
    AddText(Add(file, doc, "one"), "x y");
    CElement* mixed = Add(file, doc, "mixed");
    AddText(mixed, "a<b>&\"c'");
    AddText(mixed, " \r\n\t ");  // blank: not written
    AddComment(mixed, "note");
    // The blank text itself is not written, but the element still has a child and so gets a pair
    // of tags, "<blank></blank>", rather than "<e/>" as for a childless one.
    AddText(Add(file, doc, "blank"), "\n  \n");
    // A childless br, in lower or upper case, is written as an open tag without a slash. The
    // parser closes such a tag at once, so the text reads back to the same tree.
    Add(file, doc, "br");
    Add(file, doc, "BR");
    Add(file, doc, "e");
    AddComment(Add(file, doc, "c"), "only");
    Add(file, file.GetRoot(), "second");

    EXPECT_EQ(Written(file),
              "<!-- top <&> -->\n"
              "<doc>\n"
              " <one>x&nbsp;y</one>\n"
              " <mixed>\n"
              "  a&lt;b&gt;&amp;&quot;c&apos;\n"
              "  <!--note-->\n"
              " </mixed>\n"
              " <blank></blank>\n"
              " <br>\n"
              " <BR>\n"
              " <e/>\n"
              " <c>\n"
              "  <!--only--></c>\n"
              "</doc>\n"
              "<second/>");
}

TEST(XXMLFileWrite, FirstPartWritesNoLeadingLineFeed)
{
    CXXMLFile file;
    AddText(file.GetRoot(), "lead");
    Add(file, file.GetRoot(), "a");
    // The line feed goes in front of each top-level part except the first, and none follows the
    // last. A tree without parts therefore gives an empty text.
    EXPECT_EQ(Written(file), "lead\n<a/>");

    CXXMLFile empty;
    EXPECT_EQ(Written(empty), "");
}

TEST(XXMLFileWrite, AttributeValuesAreEscapedAndReadBack)
{
    // Values picked for where quoting can go wrong: quotes, trailing backslashes, texts that
    // already look like references, an empty value and carriage returns. Each must come back
    // unchanged after writing and parsing.
    const std::string values[] = {
        "say \"hi\"", "a<b>&c", "C:\\dir\\", "\\", "\\\"", "&amp;", "&#92;", "it's &nbsp;", "",
        "a\r\nb", "\r", "x\r", "\r\n", "&#13;",
    };
    for (const std::string& value : values)
    {
        SCOPED_TRACE(value);
        CXXMLFile file;
        Add(file, file.GetRoot(), "Command")->m_attributes["Name"] = value;
        std::string text;
        ASSERT_TRUE(file.WriteText(text));

        CXXMLFile reader;
        ASSERT_TRUE(reader.Parse(text));
        EXPECT_TRUE(reader.GetMessages().empty());
        const CElement* command = ElementAt(reader.GetRoot(), 0);
        ASSERT_NE(command, nullptr);
        // A value that ended early or ran on could leave stray parts inside the element; there
        // must be none.
        ASSERT_EQ(command->m_children.size(), 0u);
        EXPECT_EQ(command->m_attributes.at("Name"), value);
    }

    CXXMLFile file;
    Add(file, file.GetRoot(), "a")->m_attributes["v"] = "\"<&>\" x\\y\\";
    // Only the backslash at the end becomes "&#92;". The reader takes a backslash before a quote
    // as an escaped quote, so a plain one there would swallow the closing quote; the one inside
    // x\y is followed by a letter and stays. Blanks in attribute values are kept, unlike in texts.
    EXPECT_EQ(Written(file), "<a v=\"&quot;&lt;&amp;&gt;&quot; x\\y&#92;\"/>");
    // A CR would be lost with the CR-LF pairs that the reader folds into line feeds.
    Add(file, file.GetRoot(), "b")->m_attributes["v"] = "a\r\nb";
    // The first element is still in the tree, so both are expected. The CR turns into "&#13;",
    // while the line feed is written as it is.
    EXPECT_EQ(Written(file), "<a v=\"&quot;&lt;&amp;&gt;&quot; x\\y&#92;\"/>\n<b v=\"a&#13;\nb\"/>");
}

TEST(XXMLFileWrite, RootChecks)
{
    CXXMLFile file;
    Add(file, file.GetRoot(), "a");
    std::string out = "kept";
    EXPECT_FALSE(file.WriteText(nullptr));

    // Renaming the root makes the write fail with a message and without touching the output
    // string.
    file.SetElementName(file.GetRoot(), "root");
    EXPECT_FALSE(file.WriteText(out));
    EXPECT_EQ(file.GetMessages(), Messages{"Error: tree root is not named ?root?"});
    EXPECT_EQ(out, "kept");

    file.SetElementName(file.GetRoot(), "?root?");
    // Once the name is restored the write succeeds, and since Written wants an empty message list,
    // the message of the failed write must be gone as well.
    EXPECT_EQ(Written(file), "<a/>");
}

TEST(XXMLFileTree, AddAndRemoveParts)
{
    CXXMLFile file;
    CElement* root = file.GetRoot();
    EXPECT_EQ(root->m_text, "?root?");
    EXPECT_EQ(root->m_pParent, nullptr);
    EXPECT_EQ(file.GetRoot(), root);

    CElement* a = file.AddElement(root);
    ASSERT_NE(a, nullptr);
    // A new element starts without a name but is already linked to its parent.
    EXPECT_TRUE(a->m_text.empty());
    EXPECT_EQ(a->m_pParent, root);
    CElement* b = file.AddElement(a);
    AddText(a, "t");
    // A raw pointer to the part, which stays valid when its neighbour is removed: the list holds
    // owning pointers, and only those move.
    CElementPart* text = a->m_children.back().get();
    EXPECT_FALSE(CXXMLFile::IsElement(text));
    // Only elements can have children, so neither a text nor null is accepted as a parent.
    EXPECT_EQ(file.AddElement(text), nullptr);
    EXPECT_EQ(file.AddElement(nullptr), nullptr);

    // b lies below a, so the root must refuse it: removal looks at direct children only and does
    // not search the tree.
    EXPECT_FALSE(file.RemoveElementPart(root, b));  // not a direct child
    EXPECT_FALSE(file.RemoveElementPart(text, b));
    EXPECT_FALSE(file.RemoveElementPart(nullptr, a));
    EXPECT_FALSE(file.RemoveElementPart(root, nullptr));
    EXPECT_TRUE(file.RemoveElementPart(a, b));
    ASSERT_EQ(a->m_children.size(), 1u);
    EXPECT_EQ(a->m_children[0].get(), text);
    // Removing a destroys what is below it too, including the text; neither pointer may be used
    // from here on.
    EXPECT_TRUE(file.RemoveElementPart(root, a));
    EXPECT_TRUE(root->m_children.empty());
}

TEST(XXMLFileText, EscapeAndUnescape)
{
    CXXMLFile file;
    std::string text = "a b&<>\"'";
    // Six characters are replaced, the blank among them. Text that passes through here therefore
    // has "&nbsp;" where XML itself would allow a plain blank.
    file.Escape(text);
    EXPECT_EQ(text, "a&nbsp;b&amp;&lt;&gt;&quot;&apos;");
    file.Unescape(text);
    EXPECT_EQ(text, "a b&<>\"'");

    // Each reference is replaced once; others, numeric ones and other cases stay.
    text = "&amp;lt; &LT; &#60; &nbsp&apos;&";
    file.Unescape(text);
    EXPECT_EQ(text, "&lt; &LT; &#60; &nbsp'&");
}

TEST(XXMLFileParse, EmptyAndTrailingText)
{
    CXXMLFile file;
    AddText(file.GetRoot(), "old");
    // An empty text is a valid document: the old content goes, and the root remains with its name
    // and no children.
    EXPECT_TRUE(file.Parse(""));
    EXPECT_TRUE(file.GetMessages().empty());
    EXPECT_EQ(file.GetRoot()->m_text, "?root?");
    EXPECT_TRUE(file.GetRoot()->m_children.empty());

    EXPECT_TRUE(file.Parse("<a>\n<b/>\n</a>\n"));
    EXPECT_EQ(file.GetMessages(), Messages{"Warning at line 3: There's some text before EOF, ignoring."});
    ASSERT_NE(ElementAt(file.GetRoot(), 0), nullptr);
    EXPECT_EQ(file.GetRoot()->m_children.size(), 1u);
}

TEST(XXMLFileParse, TreeOfElementsTextsAndComments)
{
    CXXMLFile file;
    // Name occurs twice, and the later value "Set" wins. The declaration leaves no part in the
    // tree, so Command is the root's only child.
    ASSERT_TRUE(file.Parse("<?xml version=\"1.0\"?><Command Name=\"Get\" Id=\"1\" Name=\"Set\">"
                           "x y<!--c &amp;--><br><BR><b/><b /><e\n  v=\"\\\"q\\\"\"/></Command>"));
    EXPECT_TRUE(file.GetMessages().empty());
    const CElement* root = file.GetRoot();
    ASSERT_EQ(root->m_children.size(), 1u);
    const CElement* command = ElementAt(root, 0);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->m_pParent, root);
    EXPECT_EQ(command->m_text, "Command");
    EXPECT_EQ(command->m_attributes, (std::map<std::string, std::string>{{"Id", "1"}, {"Name", "Set"}}));

    const auto& children = command->m_children;
    // Seven children: text, comment, br, BR, two b and e. Had br not been closed at once, the
    // parts after it would have landed below it.
    ASSERT_EQ(children.size(), 7u);
    EXPECT_EQ(children[0]->m_kind, CXXMLFile::TEXT_PART);
    EXPECT_EQ(children[0]->m_text, "x y");
    EXPECT_EQ(children[1]->m_kind, CXXMLFile::COMMENT_PART);
    // The reference inside the comment is kept as written, whereas references in texts are
    // decoded.
    EXPECT_EQ(children[1]->m_text, "c &amp;");
    const char* names[] = {"br", "BR", "b", "b", "e"};
    for (size_t i = 0; i < 5; ++i)
    {
        // The first two children are the text and the comment, so the elements start at index 2.
        const CElement* element = ElementAt(command, i + 2);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->m_text, names[i]);
        EXPECT_EQ(element->m_pParent, command);
        EXPECT_TRUE(element->m_children.empty());  // each was closed at once
    }
    // Inside a value a backslash before a quote stands for the quote and does not end the value.
    EXPECT_EQ(ElementAt(command, 6)->m_attributes.at("v"), "\"q\"");

    std::string out;
    ASSERT_TRUE(file.WriteText(out));
    // Writing does not restore the source exactly: the declaration is gone, attributes are ordered
    // by name, "<b />" becomes "<b/>", and the backslash quotes come out as "&quot;".
    EXPECT_EQ(out,
              "<Command Id=\"1\" Name=\"Set\">\n"
              " x&nbsp;y\n"
              " <!--c &amp;-->\n"
              " <br>\n"
              " <BR>\n"
              " <b/>\n"
              " <b/>\n"
              " <e v=\"&quot;q&quot;\"/>\n"
              "</Command>");
}

TEST(XXMLFileParse, SingleTextChildWritesOnOneLine)
{
    CXXMLFile file;
    ASSERT_TRUE(file.Parse("<a>x y</a>"));
    ASSERT_EQ(ElementAt(file.GetRoot(), 0)->m_children.size(), 1u);
    std::string out;
    ASSERT_TRUE(file.WriteText(out));
    EXPECT_EQ(out, "<a>x&nbsp;y</a>");

    ASSERT_TRUE(file.Parse("<a>&amp;lt;</a>"));
    // Decoded once on reading: "&amp;lt;" gives the text "&lt;", not "<".
    EXPECT_EQ(ElementAt(file.GetRoot(), 0)->m_children[0]->m_text, "&lt;");
}

TEST(XXMLFileParse, AttributeForms)
{
    CXXMLFile file;
    // The value search runs past the tag: the single-quoted part becomes the name.
    ASSERT_TRUE(file.Parse("<a x='1' y=\"2\"/>"));
    EXPECT_EQ(ElementAt(file.GetRoot(), 0)->m_attributes,
              (std::map<std::string, std::string>{{"x='1' y", "2"}}));

    // Blanks, tabs and line breaks around names are dropped, also in the closing tag, so "</ a >"
    // matches a. The line feed inside the value is kept.
    ASSERT_TRUE(file.Parse("<a\tn =\"1\"\r\n m=\"a\nb\"></ a >"));
    EXPECT_EQ(ElementAt(file.GetRoot(), 0)->m_attributes,
              (std::map<std::string, std::string>{{"m", "a\nb"}, {"n", "1"}}));
}

TEST(XXMLFileParse, ErrorsAndWarnings)
{
    // One text with the expected result of Parse and the complete message list. A warning goes
    // with a true result, an error with a false one.
    struct Case
    {
        const char* text;
        bool result;
        Messages messages;
    };
    const Case cases[] = {
        {"<a><b></a>", false, {"Error at line 1: Closing tag differs from open tag."}},
        {"</a>", false, {"Error at line 1: Closing tag differs from open tag."}},
        {"<a>\nb</A>", false, {"Error at line 2: Closing tag differs from open tag."}},
        {"<a>x<", false, {"Error at line 1: Tag started buf EOF found."}},
        {"<a><!-- x --", false, {"Error at line 1: Comment tag unclosed."}},
        {"<!---->", true, {}},
        {"<?xml version=\"1.0\"", false, {"Error at line 1: Tag <? unclosed."}},
        {"<?>", false, {"Error at line 1: Tag <? unclosed."}},
        {"<a></a", false, {"Error at line 1: Tag unclosed."}},
        {"</?root?></a>", false, {"Error at line 1: Closing tag when no tag???."}},
        {"<a", false, {"Error at line 1: Unspected EOF."}},
        {"< \n\t", false, {"Error at line 1: Unspected EOF."}},
        {"<a ", false, {"Error at line 1: Unspected EOF."}},
        {"<a b=\"1", false, {"Error at line 1: Unspected EOF."}},
        {"<a b=\"1\\", false, {"Error at line 1: Unspected EOF."}},
        {"<a b=\"1\\\"", false, {"Error at line 1: Unspected EOF."}},
        {"<a b='1'/>", false, {"Error at line 1: Unspected value form."}},
        {"<a b>", false, {"Error at line 1: Unspected value form."}},
        {"<a/ >", false, {"Error at line 1: Unspected value form."}},
        // The line count grows with texts and comments in the tree only: here by the comment's
        // two line feeds and the texts around it.
        {"<a>\n<!--1\n2\n3-->\n<b></a>", false, {"Error at line 5: Closing tag differs from open tag."}},
        {"<a\nb=\"1\n2\">\n<?x\n?>\n</c>", false, {"Error at line 3: Closing tag differs from open tag."}},
        {"<a>\r\n\r\n</b>", false, {"Error at line 3: Closing tag differs from open tag."}},
        // Once the root itself is closed, text and comments are ignored with a warning.
        {"<a/></?root?>\nx<!--c\n-->", true,
         {"Warning at line 1: No tag active but text found, must be at the start, ignoring.",
          "Warning at line 1: No tag active but text found, ignoring."}},
        // Text after the last tag is only reported as such.
        {"<a/></?root?>t", true, {"Warning at line 1: There's some text before EOF, ignoring."}},
        // Elements left open at the end are not reported.
        {"<a><b>text", true, {"Warning at line 1: There's some text before EOF, ignoring."}},
        {"<a><b>", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new file for each case, so that the tree and messages checked come from this text
        // alone.
        CXXMLFile file;
        EXPECT_EQ(file.Parse(c.text), c.result ? TRUE : FALSE);
        EXPECT_EQ(file.GetMessages(), c.messages);
    }
}

TEST(XXMLFileParse, ErrorKeepsTreeBuiltSoFar)
{
    CXXMLFile file;
    EXPECT_FALSE(file.Parse("<a k=\"v\"><b>t</b><c></a>"));
    const CElement* a = ElementAt(file.GetRoot(), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_attributes.at("k"), "v");
    // Parts are linked when their start tag is read, so the unclosed c is in the tree although the
    // parse stops at "</a>".
    ASSERT_EQ(a->m_children.size(), 2u);
    EXPECT_EQ(ElementAt(a, 0)->m_children[0]->m_text, "t");
    EXPECT_EQ(ElementAt(a, 1)->m_text, "c");

    // The next parse starts over, messages included.
    EXPECT_TRUE(file.Parse("<z/>"));
    EXPECT_TRUE(file.GetMessages().empty());
    ASSERT_EQ(file.GetRoot()->m_children.size(), 1u);
    EXPECT_EQ(ElementAt(file.GetRoot(), 0)->m_text, "z");
}

TEST(XXMLFileParse, StartTagAfterRootClosedGoesToRoot)
{
    CXXMLFile file;
    // "</?root?>" closes the root itself, yet b still becomes its second child. Closing tags
    // inside b match as usual, and no message is given.
    EXPECT_TRUE(file.Parse("<a/></?root?><b><c/></b>"));
    EXPECT_TRUE(file.GetMessages().empty());
    const CElement* root = file.GetRoot();
    ASSERT_EQ(root->m_children.size(), 2u);
    EXPECT_EQ(ElementAt(root, 1)->m_text, "b");
    EXPECT_EQ(ElementAt(root, 1)->m_pParent, root);
    EXPECT_EQ(ElementAt(ElementAt(root, 1), 0)->m_text, "c");
}

TEST(XXMLFileParse, NullTextCannotBeTaken)
{
    CXXMLFile file;
    // The cast picks the overload for character pointers. A null text fails with a message, but
    // the root stays available, so callers can still use GetRoot.
    EXPECT_FALSE(file.Parse(static_cast<const char*>(nullptr)));
    EXPECT_EQ(file.GetMessages(), Messages{"Error: File not found."});
    EXPECT_EQ(file.GetRoot()->m_text, "?root?");
}

TEST(XXMLFileParse, DeepNestingNeedsNoStack)
{
    // Handling a level by a recursive call would need 300000 nested frames here, in parsing as
    // well as in freeing the tree.
    const size_t depth = 300000;
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<a>";
    CXXMLFile file;
    // None of the elements is closed, which Parse accepts without a message, so start tags alone
    // are enough to build the depth.
    ASSERT_TRUE(file.Parse(text));
    const CElement* element = file.GetRoot();
    size_t levels = 0;
    // Goes down by a loop for the same reason. The innermost element has no children and ends it;
    // the count must equal the number of tags.
    while (!element->m_children.empty())
    {
        element = ElementAt(element, 0);
        ASSERT_NE(element, nullptr);
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    // Parsing again and the destructor both take the deep tree apart.
    EXPECT_TRUE(file.Parse(text));

    // Written back, each level is indented one further and closes after its only child.
    CXXMLFile small;
    ASSERT_TRUE(small.Parse("<a><a><a/></a></a>"));
    std::string out;
    ASSERT_TRUE(small.WriteText(out));
    EXPECT_EQ(out, "<a>\n <a>\n  <a/></a></a>");
}

}  // namespace
}  // namespace XXMLFileTestLocal
