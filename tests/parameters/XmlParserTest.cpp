/*
 * Drives XML_PARSER through its public calls and compares three things: the document written back
 * as text, the cursor's tag and path, and the last error text. Documents come in from strings,
 * memory files or temporary disk files, and a load also walks the tree and calls OnElement for the
 * nodes it visits. RecordingParser turns that walk into lines that can be compared. After a load
 * the cursor stands on the root, and moves and edits work from wherever it stands, so the order of
 * calls inside a test matters. A transform takes the source and the stylesheet as two further
 * parsers and returns its result as a string.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "XmlTestSupport.h"

namespace XmlParserTestLocal
{
namespace
{

// Each expected line is the tag, a space and the path of ancestors, then text and attributes when
// there are any. The first line is the document node, whose path is empty, so it ends in a bare
// space. For <R><A/></R>, A is reported as "<A> <#document><R>": the path holds the parents and
// not the node itself.
TEST(XmlParserWalk, OnElementSeesEveryNodeInDocumentOrder)
{
    struct Case
    {
        const char* document;
        const char* calls;
    };
    const Case cases[] = {
        // The declaration keeps the description of the node before it; the CDATA section's path
        // holds its ancestors.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!--c--><R x=\"1\"><![CDATA[d]]></R>",
         "<#document> \n<#document> <#document>\n<#comment> <#document>\n<R> <#document> x=1\n"
         "<#CDATA#> <#document><R> text=d\n"},
        {"<?xml version=\"1.0\"?><R><!--c--><E/></R>",
         "<#document> \n<#document> <#document>\n<R> <#document>\n<#comment> <#document><R>\n<E> <#document><R>\n"},
        // Blanks between elements are text nodes.
        {"<R>\n\t<A b=\"2\" a=\"1\"/>\n</R>",
         "<#document> \n<R> <#document>\n<#TEXT#> <#document><R> text=\n\t\n<A> <#document><R> b=2 a=1\n"
         "<#TEXT#> <#document><R> text=\n\n"},
        // The document type and entity references are leaves, and references stay as written.
        {"<!DOCTYPE R [<!ENTITY e \"E\">]><R v=\"a&e;b\">x&e;y</R>",
         "<#document> \n<R> <#document>\n<R> <#document> v=a&e;b\n<#TEXT#> <#document><R> text=x\n"
         "<e> <#document><R>\n<#TEXT#> <#document><R> text=y\n"},
        // Namespace declarations come first among the attributes; names keep their prefixes.
        {"<p:R xmlns:p=\"urn:p\" p:a=\"1\"><p:S/></p:R>",
         "<#document> \n<p:R> <#document> xmlns:p=urn:p p:a=1\n<p:S> <#document><p:R>\n"},
    };
    for (const Case& c : cases)
    {
        // A new parser for each case, since calls only grows and would carry over the lines of the
        // case before.
        RecordingParser parser;
        EXPECT_TRUE(LoadText(parser, c.document)) << c.document;
        EXPECT_EQ(parser.calls, c.calls) << c.document;
        // After the load the cursor stands on the root with an empty path.
        EXPECT_TRUE(parser.Is_At_Top());
    }
}

// The walk must survive an override that moves the cursor and deletes the very node being
// reported. Reader does both: it steps through the C children of an X and comes back, and it
// removes every Y.
TEST(XmlParserWalk, OnElementMayMoveAndRemoveWhileTheWalkGoesOn)
{
    // Reads each X's children as a reader of structured entries does, and removes every Y.
    class Reader : public XML_PARSER
    {
    public:
        void OnElement() override
        {
            if (Tag_Equals("<Y>"))
                Remove_Node("//Y");
            // The callback also runs for the document node, for R and for the C elements, so
            // everything but an X has to leave the cursor alone here.
            if (!Tag_Equals("<X>"))
                return;
            seen += "X:";
            // When Move_To_Next finds no further C it returns false and leaves the cursor on the
            // last C. That is why one Move_To_Parent is enough to return to X.
            for (bool found = Move_To_Child("C"); found; found = Move_To_Next("C"))
                seen += Select_Attribute("n") ? Get_Attribute_Value() : "?";
            // The semicolon shows that the way back up worked. For an X without a C the cursor
            // would still be on X, and this would move on to R.
            if (Move_To_Parent())
                seen += ";";
        }
        std::string seen;
    };
    Reader reader;
    // The first X adds "X:", "1", "2" and ";". Then Y is removed and the walk goes no further, so
    // the second X is not reported and its 3 is missing from seen, although that element stays in
    // the document.
    ASSERT_TRUE(reader.Load_From_Text("<R><X><C n=\"1\"/><C n=\"2\"/></X><Y><Z/></Y><X><C n=\"3\"/></X></R>"));
    // The walk stops at the removed Y's siblings (it has none any more); nothing dangles.
    EXPECT_EQ(reader.seen, "X:12;");
    EXPECT_EQ(DocumentText(reader), "<R><X><C n=\"1\"/><C n=\"2\"/></X><X><C n=\"3\"/></X></R>\n");
}

// Add_Child_Element moves the cursor to the new element, so the second call nests B inside A
// instead of placing it beside A. On an empty document the first element added becomes the root.
TEST(XmlParserCursor, BuildingStartsWithTheRootAndMovesBackUp)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Clear_Document());
    ASSERT_TRUE(parser.Add_Child_Element("A"));
    EXPECT_EQ(parser.GetTag(), "<A>");
    EXPECT_EQ(parser.GetName(), "A");
    EXPECT_EQ(parser.GetPath(), "");
    ASSERT_TRUE(parser.Add_Child_Element("B"));
    EXPECT_EQ(parser.GetPath(), "<A>");
    EXPECT_EQ(parser.GetTag(), "<B>");
    EXPECT_TRUE(parser.Move_To_Parent());
    EXPECT_EQ(parser.GetTag(), "<A>");
    EXPECT_EQ(parser.GetPath(), "");
    // The root element is the top for the cursor: the document node above it cannot be reached
    // with Move_To_Parent.
    EXPECT_FALSE(parser.Move_To_Parent());
    EXPECT_EQ(DocumentText(parser), "<A><B/></A>\n");
}

// Names are compared exactly and with case, and a move that finds nothing leaves the cursor where
// it was. Both matter to loops that call Move_To_Next until it fails and then go on working from
// the last match.
TEST(XmlParserCursor, MovesFindChildrenAndSiblingsByExactName)
{
    XML_PARSER parser;
    // The instruction between the two X must not match by the name read before it.
    ASSERT_TRUE(parser.Load_From_Text("<R><X a=\"1\"/><?p d?><X a=\"2\"/></R>"));
    EXPECT_FALSE(parser.Move_To_Child("x"));
    EXPECT_EQ(parser.GetTag(), "<R>");
    EXPECT_EQ(parser.GetPath(), "");

    ASSERT_TRUE(parser.Move_To_Child("X"));
    EXPECT_EQ(parser.GetPath(), "<R>");
    // With no attribute selected, the error text is returned as if it were the value, and it is
    // stored as the last error too. Callers have to look at the result of Select_Attribute,
    // because the returned string alone does not show a failure.
    EXPECT_EQ(parser.Get_Attribute_Value(), "XML_PARSER::Get_Attribute_Value()  : Can't Retrieve an Attribute");
    EXPECT_EQ(parser.GetLastError(), "XML_PARSER::Get_Attribute_Value()  : Can't Retrieve an Attribute");
    ASSERT_TRUE(parser.Select_Attribute("a"));
    EXPECT_EQ(parser.Get_Attribute_Value(), "1");
    // A call that succeeds sets the last error back to "Success", so the text has to be read
    // before the next call.
    EXPECT_EQ(parser.GetLastError(), "Success");

    ASSERT_TRUE(parser.Move_To_Next("X"));
    ASSERT_TRUE(parser.Select_Attribute("a"));
    EXPECT_EQ(parser.Get_Attribute_Value(), "2");
    // There is no third X. The checks that follow show that the cursor is still on the second one,
    // with a equal to 2.
    EXPECT_FALSE(parser.Move_To_Next("X"));
    EXPECT_EQ(parser.GetTag(), "<X>");
    ASSERT_TRUE(parser.Select_Attribute("a"));
    EXPECT_EQ(parser.Get_Attribute_Value(), "2");
    EXPECT_EQ(parser.Get_Child_Count(), 0);

    EXPECT_TRUE(parser.Move_To_Parent());
    // The count takes in every kind of child node: two X elements and the processing instruction
    // between them make 3.
    EXPECT_EQ(parser.Get_Child_Count(), 3);
}

// Asked on an element, Get_TextValue gives the text child only, "abc", and does not append the
// CDATA section. That section is a child of its own, reached under the name #CDATA#.
TEST(XmlParserText, TextAndCdataChildren)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Load_From_Text("<R>abc<![CDATA[def]]></R>"));
    EXPECT_EQ(parser.Get_TextValue(), "abc");
    EXPECT_EQ(parser.GetTag(), "<R>");
    ASSERT_TRUE(parser.Move_To_Child("#CDATA#"));
    EXPECT_EQ(parser.Get_TextValue(), "def");
    // The cursor is on the CDATA node, while the text node is a child of R, so it has to go back
    // up before Move_To_Child can find it.
    parser.Move_To_Root();
    ASSERT_TRUE(parser.Move_To_Child("#TEXT#"));
    EXPECT_EQ(parser.GetTag(), "<#TEXT#>");
    EXPECT_EQ(parser.Get_TextValue(), "abc");
}

// Set_TextValue replaces the text of an element that has some and adds a text node to one that has
// none. It may also be called on the text node itself. B goes from nothing to "b", "bb" and "bbb"
// and ends with the last value alone, so nothing is appended.
TEST(XmlParserText, SetTextValueReplacesOrAddsOneTextNode)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Load_From_Text("<R><A>old</A><B/></R>"));
    ASSERT_TRUE(parser.Move_To_Child("A"));
    ASSERT_TRUE(parser.Set_TextValue("new"));
    // Setting the text leaves the cursor on A and not on its text node, otherwise B would not be
    // found as the next sibling.
    ASSERT_TRUE(parser.Move_To_Next("B"));
    ASSERT_TRUE(parser.Set_TextValue("b"));
    ASSERT_TRUE(parser.Set_TextValue("bb"));
    ASSERT_TRUE(parser.Move_To_Child("#TEXT#"));
    ASSERT_TRUE(parser.Set_TextValue("bbb"));
    EXPECT_EQ(DocumentText(parser), "<R><A>new</A><B>bbb</B></R>\n");
}

// Clear_Document leaves a document without any element, so there is no node for the cursor. This
// differs from a parser that has no document at all, which is tested further down.
TEST(XmlParserText, WithoutCursorAndRootTheTextCallsReport)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Clear_Document());
    // An empty string is also what an element without text could give, so only the last error
    // tells the two apart.
    EXPECT_EQ(parser.Get_TextValue(), "");
    EXPECT_EQ(parser.GetLastError(), "XML_PARSER::Get_TextValue() Can't set text on 0 node");
    EXPECT_FALSE(parser.Set_TextValue("x"));
    EXPECT_EQ(parser.GetLastError(), "XML_PARSER::Set_TextValue(LPCTSTR)   : Can't set a Text on a 0 Node");
}

// Strings passed to the parser hold one byte per character, and the saved file holds UTF-8: \xB5
// goes in and \xC2\xB5 is written. Reading the file back must give the single byte again and undo
// the escapes.
TEST(XmlParserBuild, AttributesAreEscapedAndKeepTheirCharacters)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Clear_Document());
    ASSERT_TRUE(parser.Add_Child_Element("R"));
    ASSERT_TRUE(parser.Put_Attribute("v", "<&\"\xB5s"));
    ASSERT_TRUE(parser.Add_Text_Node("a<b\xB5"));
    CMemFile file;
    ASSERT_TRUE(parser.Save_To_File(&file));
    EXPECT_EQ(FileBytes(file), "<R v=\"&lt;&amp;&quot;\xC2\xB5s\">a&lt;b\xC2\xB5</R>\n");

    XML_PARSER reader;
    // FileBytes has just read the file to its end, so this load depends on Load_From_File starting
    // at the beginning by itself.
    ASSERT_TRUE(reader.Load_From_File(&file));
    ASSERT_TRUE(reader.Select_Attribute("v"));
    EXPECT_EQ(reader.Get_Attribute_Value(), "<&\"\xB5s");
    EXPECT_EQ(reader.Get_TextValue(), "a<b\xB5");
}

TEST(XmlParserBuild, PutAttributeChangesANamespaceDeclarationInPlace)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Load_From_Text("<R xmlns=\"urn:old\"><A/></R>"));
    // In XPath a name without a prefix matches only elements in no namespace. A lies in urn:old
    // through the default declaration, so /R/A would select nothing, while the wildcards select
    // it.
    ASSERT_TRUE(parser.Remove_Node("/*/*"));
    ASSERT_TRUE(parser.Put_Attribute("xmlns", "urn:new"));
    ASSERT_TRUE(parser.Put_Attribute("n", "1"));
    ASSERT_TRUE(parser.Put_Attribute("e", nullptr)); // a null value is an empty one
    // The namespace declaration is changed in place, not written twice.
    EXPECT_EQ(DocumentText(parser), "<R xmlns=\"urn:new\" n=\"1\" e=\"\"/>\n");
}

// Removing a node unlinks it from the tree, but the cursor may still stand on it and must remain
// valid. The removed A can be walked and changed like a small tree of its own.
TEST(XmlParserBuild, RemovedNodeStaysUsableUntilTheDocumentGoes)
{
    RecordingParser parser;
    ASSERT_TRUE(parser.Load_From_Text("<R><A><B/></A><C/></R>"));
    ASSERT_TRUE(parser.Move_To_Child("A"));
    ASSERT_TRUE(parser.Remove_Node("/R/A"));
    EXPECT_EQ(parser.GetTag(), "<A>");
    // Working on the removed node touches nothing of the document.
    EXPECT_TRUE(parser.Move_To_Child("B"));
    // The cursor moves on to D, so x becomes an attribute of D. Two moves up then pass B and end
    // on A, where the third one has to fail.
    EXPECT_TRUE(parser.Add_Child_Element("D"));
    EXPECT_TRUE(parser.Put_Attribute("x", "1"));
    EXPECT_TRUE(parser.Move_To_Parent());
    EXPECT_TRUE(parser.Move_To_Parent());
    EXPECT_FALSE(parser.Move_To_Parent()); // A has no parent any more
    // This is the way back into the document: the root is found from the document and not by
    // climbing from the removed node.
    parser.Move_To_Root();
    EXPECT_EQ(parser.GetTag(), "<R>");
    EXPECT_EQ(DocumentText(parser), "<R><C/></R>\n");

    // What is no child of a node cannot be removed.
    for (const char* xpath : {"/", "/R/@none", "//C/@*", "/R/Z", "][", ""})
        EXPECT_FALSE(parser.Remove_Node(xpath)) << xpath;
    ASSERT_TRUE(parser.Load_From_Text("<R a=\"1\"/>"));
    // The attribute exists this time, unlike the ones in the loop, and is still refused:
    // Remove_Node takes away child nodes only.
    EXPECT_FALSE(parser.Remove_Node("/R/@a"));
}

// Each call that would break the rules of XML returns false and leaves the document unchanged. An
// element name may hold no blank and may not be empty, an attribute name may not begin with a
// digit, and text needs an element around it.
TEST(XmlParserBuild, TheDocumentRefusesWhatItCannotHold)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Clear_Document());
    EXPECT_FALSE(parser.Add_Child_Element("a b"));
    EXPECT_FALSE(parser.Add_Child_Element(""));
    EXPECT_FALSE(parser.Add_Child_Element(nullptr));
    EXPECT_FALSE(parser.Add_Text_Node("no root yet"));
    EXPECT_FALSE(parser.Put_Attribute("a", "no element"));
    ASSERT_TRUE(parser.Add_Child_Element("R"));
    EXPECT_FALSE(parser.Put_Attribute("1a", "x"));
    // The cursor moves to the new text node, which is why the next two calls are refused even
    // though R itself could take a child or an attribute.
    ASSERT_TRUE(parser.Add_Text_Node("t"));
    // A text node takes no child and no attribute.
    EXPECT_FALSE(parser.Add_Child_Element("C"));
    EXPECT_FALSE(parser.Put_Attribute("a", "x"));
    EXPECT_EQ(DocumentText(parser), "<R>t</R>\n");
}

// Neither a load nor Clear_Document has run, so there is no document behind any of these calls.
// Each must return false, zero or an empty string, and the ones without a result must simply
// return.
TEST(XmlParserBuild, CallsBeforeADocumentGiveFalseOrNothing)
{
    XML_PARSER parser;
    std::string text;
    CMemFile file;
    EXPECT_FALSE(parser.Add_Child_Element("A"));
    EXPECT_FALSE(parser.Add_Text_Node("t"));
    EXPECT_FALSE(parser.Put_Attribute("a", "1"));
    EXPECT_FALSE(parser.Set_TextValue("t"));
    EXPECT_EQ(parser.Get_TextValue(), "");
    EXPECT_FALSE(parser.Move_To_Child("A"));
    EXPECT_FALSE(parser.Move_To_Next("A"));
    EXPECT_FALSE(parser.Move_To_Parent());
    parser.Move_To_Root();
    EXPECT_FALSE(parser.Select_Attribute(nullptr));
    EXPECT_EQ(parser.Get_Child_Count(), 0);
    EXPECT_FALSE(parser.Remove_Node("/"));
    EXPECT_FALSE(parser.Set_Header("xml", "version", "1.0"));
    parser.Add_Indent();
    EXPECT_FALSE(parser.Format_Document());
    EXPECT_FALSE(parser.Save_To_File(&file));
    EXPECT_FALSE(parser.Transform_Document(&parser, &parser, text));
    EXPECT_FALSE(parser.Get_Document_Text(text));
    // The failed save wrote nothing, not even an XML declaration.
    EXPECT_EQ(file.GetLength(), 0u);
}

// Load_From_Text tells of a failure by its result alone and leaves the last error at "Success".
// Load_From_Path sets an error text as well.
TEST(XmlParserLoad, FailuresAndTheirTexts)
{
    XML_PARSER parser;
    EXPECT_FALSE(parser.Load_From_Text("<R>"));
    EXPECT_EQ(parser.GetLastError(), "Success");
    EXPECT_FALSE(parser.Load_From_Text(""));
    // The length 8 is given because the literal holds a zero byte: 3 characters, the zero and 4
    // more. Without it the string would end after the first tag and the case would be the same as
    // the unclosed element above.
    EXPECT_FALSE(parser.Load_From_Text(std::string("<R>\0</R>", 8)));
    EXPECT_FALSE(parser.Load_From_Path("/nonexistent/file.xml"));
    EXPECT_EQ(parser.GetLastError(), "XML Document FAILED to load");
    EXPECT_FALSE(parser.Load_From_Path(nullptr));
}

TEST(XmlParserLoad, LoadFromPathHonoursTheDeclaredEncoding)
{
    // A writable array, because mkstemp puts the generated name in place of the six X characters.
    char path[] = "/tmp/zuna-xml-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R v=\"\xB5s\"/>";
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    RecordingParser parser;
    const bool loaded = parser.Load_From_Path(path);
    // Deleted before the result is checked, so that a failed assertion leaves no file behind.
    std::remove(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(parser.calls, "<#document> \n<#document> <#document>\n<R> <#document> v=\xB5s\n");
    // The byte \xB5 was read as ISO-8859-1, as the file declares. The text comes back as UTF-8,
    // while the declaration is kept as it was written.
    EXPECT_EQ(DocumentText(parser), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<R v=\"\xC2\xB5s\"/>\n");
}

// Four ways of naming a local file from inside a document are tried: an external entity, an
// external DTD, the document() function and xsl:import. The file's content must not turn up in the
// results and nothing may reach stderr. The outcomes are kept in variables and compared after the
// capture has ended and the file is gone.
TEST(XmlParserSafety, NothingOutsideTheTextIsReadAndNothingIsPrinted)
{
    char path[] = "/tmp/zuna-xml-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string secret = "<S>secret</S>";
    ASSERT_EQ(write(fd, secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
    close(fd);
    const std::string file = path;

    testing::internal::CaptureStderr();
    XML_PARSER parser;
    // An external entity naming the local file: loaded, not read, not substituted.
    const bool loaded = parser.Load_From_Text(
        "<!DOCTYPE R [<!ENTITY e SYSTEM \"file://" + file + "\">]><R a=\"x\">&e;</R>");
    const std::string document = loaded ? DocumentText(parser) : "";
    // An external DTD is not loaded either.
    XML_PARSER withDtd;
    const bool dtdLoaded = withDtd.Load_From_Text("<!DOCTYPE R SYSTEM \"" + file + "\"><R/>");
    // Broken text is reported by the result only.
    XML_PARSER broken;
    const bool brokenLoaded = broken.Load_From_Text("<R><A></R>");
    // A stylesheet may read no file.
    XML_PARSER stylesheet;
    // Parsing the stylesheet has to succeed, since it is well-formed XML. The file access is only
    // at stake when the transform runs.
    ASSERT_TRUE(stylesheet.Load_From_Text(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\"/><xsl:template match=\"/\">[<xsl:value-of select=\"document('" + file +
        "')\"/>]</xsl:template></xsl:stylesheet>"));
    std::string transformed;
    const bool transformedOk = parser.Transform_Document(&parser, &stylesheet, transformed);
    XML_PARSER importing;
    ASSERT_TRUE(importing.Load_From_Text(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:import href=\"" + file + "\"/></xsl:stylesheet>"));
    std::string imported;
    const bool importedOk = parser.Transform_Document(&parser, &importing, imported);
    const std::string printed = testing::internal::GetCapturedStderr();
    std::remove(path);

    ASSERT_TRUE(loaded);
    EXPECT_EQ(document.find("secret"), std::string::npos) << document;
    EXPECT_NE(document.find("<R a=\"x\">&e;</R>"), std::string::npos) << document;
    EXPECT_TRUE(dtdLoaded);
    EXPECT_FALSE(brokenLoaded);
    // The transform may fail or give output without the file's content; either is accepted, so
    // only the text is compared.
    EXPECT_EQ(transformed.find("secret"), std::string::npos) << transformed;
    (void)transformedOk;
    // An import is part of the stylesheet itself, so when it cannot be loaded the whole transform
    // fails.
    EXPECT_FALSE(importedOk);
    EXPECT_EQ(printed, "");
}

// Entity a stands for 10 characters and each later one for ten of the entity before it, so b
// stands for 100, c for 1000 and k for 10 to the power 11. Expanding even one reference to k would
// use up the memory.
TEST(XmlParserSafety, NestedEntitiesDoNotExpand)
{
    std::string lol = "<!DOCTYPE R [<!ENTITY a \"aaaaaaaaaa\">";
    char previous = 'a';
    // The variable previous runs one letter behind name, so that b refers to a, and so on up to k,
    // which refers to j.
    for (char name = 'b'; name <= 'k'; ++name, ++previous)
    {
        lol += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i)
            lol += std::string("&") + previous + ";";
        lol += "\">";
    }
    lol += "]><R v=\"&k;\">&k;&k;</R>";
    // Refused by the parser's limits, or kept as references: never ten billion characters.
    RecordingParser parser;
    if (parser.Load_From_Text(lol))
    {
        // With the references kept, the written text is about as long as the input. The 100 extra
        // bytes leave room for small differences in how the document type is written.
        EXPECT_LT(DocumentText(parser).size(), lol.size() + 100);
    }
}

TEST(XmlParserTransform, StylesheetTransformsTheSourceIntoText)
{
    XML_PARSER source;
    ASSERT_TRUE(source.Load_From_Text("<?xml version=\"1.0\"?><R><I n=\"a\">1</I><I n=\"\xC2\xB5\">2</I></R>"));
    XML_PARSER stylesheet;
    ASSERT_TRUE(stylesheet.Load_From_Text(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"xml\" encoding=\"ISO-8859-1\"/>"
        "<xsl:template match=\"/\"><L><xsl:copy-of select=\"node()\"/>"
        "<xsl:for-each select=\"R/I\"><xsl:value-of select=\"@n\"/>=<xsl:value-of select=\".\"/>;</xsl:for-each>"
        "</L></xsl:template></xsl:stylesheet>"));
    // The parser that the transform is called on needs no document of its own: source and
    // stylesheet are both passed in.
    XML_PARSER unused;
    std::string text;
    ASSERT_TRUE(unused.Transform_Document(&source, &stylesheet, text));
    // UTF-8 whatever the output names; the declaration of the source is no node to copy.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<L><R><I n=\"a\">1</I><I n=\"\xC2\xB5\">2</I></R>a=1;\xC2\xB5=2;</L>\n");
    // Both documents are as they were.
    EXPECT_EQ(DocumentText(source), "<?xml version=\"1.0\"?>\n<R><I n=\"a\">1</I><I n=\"\xC2\xB5\">2</I></R>\n");
    // The first 39 characters are the declaration with its line break, which keeps the test
    // independent of how the rest of the stylesheet is written.
    EXPECT_EQ(DocumentText(stylesheet).substr(0, 39), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");

    // Well-formed XML that is no stylesheet is refused, just as a null pointer is.
    XML_PARSER notAStylesheet;
    ASSERT_TRUE(notAStylesheet.Load_From_Text("<R/>"));
    EXPECT_FALSE(unused.Transform_Document(&source, &notAStylesheet, text));
    EXPECT_FALSE(unused.Transform_Document(&source, nullptr, text));
}

TEST(XmlParserThreads, WrappersOnDifferentThreadsShareNothing)
{
    // Each thread loads, fails to load, transforms and saves its own documents; the libraries are
    // set up by whichever thread comes first.
    const std::string style = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                              "<xsl:output method=\"text\"/><xsl:template match=\"/R\"><xsl:value-of select=\"@n\"/>"
                              "<xsl:value-of select=\"A\"/></xsl:template></xsl:stylesheet>";
    // Sized before the threads start, so the vector does not reallocate while they run. Each
    // thread writes only to its own element, so no lock is needed.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
    {
        // The index is captured by value because the loop goes on changing it. The results and the
        // stylesheet text are captured by reference, and they outlive the threads, which are
        // joined below.
        threads.emplace_back([t, &results, &style] {
            const std::string document = "<R n=\"" + std::to_string(t) + "\"><A>\xC2\xB5</A></R>";
            for (int round = 0; round < 20; ++round)
            {
                XML_PARSER source;
                XML_PARSER stylesheet;
                CMemFile file;
                std::string text;
                // The first condition wants the load of the unclosed element to fail, so that
                // error handling runs on several threads at once. If something goes wrong in the
                // first round, the thread leaves its result empty and the comparison at the end
                // fails.
                if (source.Load_From_Text("<R>") || !source.Load_From_Text(document) ||
                    !stylesheet.Load_From_Text(style) || !source.Transform_Document(&source, &stylesheet, text) ||
                    !source.Save_To_File(&file))
                    return;
                results[t] = text;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The stylesheet writes the attribute n and then the text of A, so thread 2 must give "2"
    // followed by the two bytes of the UTF-8 character. Another thread's number would show that
    // state was shared.
    for (size_t t = 0; t < results.size(); ++t)
        EXPECT_EQ(results[t], std::to_string(t) + "\xC2\xB5");
}

}  // namespace
}  // namespace XmlParserTestLocal
