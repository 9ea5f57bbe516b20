#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlTestSupport.h"

namespace XmlParserFileTestLocal
{
namespace
{

namespace
{
struct HeaderCall
{
    const char* target;
    const char* name;
    const char* value;
};

// The document's first line after the calls, each of which must succeed.
std::string FirstLineAfter(const char* loaded, const std::vector<HeaderCall>& calls)
{
    XML_PARSER parser;
    if (loaded)
        EXPECT_TRUE(parser.Load_From_Text(loaded)) << loaded;
    else
        EXPECT_TRUE(parser.Clear_Document());
    for (const HeaderCall& call : calls)
    {
        EXPECT_TRUE(parser.Set_Header(call.target, call.name, call.value)) << call.name;
        EXPECT_EQ(parser.GetLastError(), "Success");
    }
    const std::string text = DocumentText(parser);
    return text.substr(0, text.find('\n'));
}
} // namespace

TEST(XmlHeader, CreatesAndEditsTheInstruction)
{
    struct Case
    {
        const char* loaded; // null: a cleared document
        std::vector<HeaderCall> calls;
        const char* firstLine;
    };
    const Case cases[] = {
        {nullptr, {{"xml", "version", "1.0"}}, "<?xml version=\"1.0\"?>"},
        {nullptr, {{"xml", "version", "1.0"}, {"xml", "encoding", "utf-8"}}, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>"},
        {nullptr, {{"xml", "encoding", "utf-8"}}, "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
        {nullptr,
         {{"xml", "version", "1.0"}, {"xml", "encoding", "utf-8"}, {"xml", "encoding", "latin"}},
         "<?xml version=\"1.0\" encoding=\"latin\" ?>"},
        {nullptr,
         {{"xml", "version", "1.0"}, {"xml", "encoding", "utf-8"}, {"xml", "standalone", "no"}},
         "<?xml version=\"1.0\" encoding=\"utf-8\"  standalone=\"no\" ?>"},
        {nullptr,
         {{"xml", "version", "1.0"}, {"xml", "encoding", "utf-8"}, {"xml", "version", "1.1"}},
         "<?xml version=\"1.1\" encoding=\"utf-8\" ?>"},
        {"<?xml version=\"1.0\" standalone=\"yes\"?><R/>",
         {{"xml", "encoding", "utf-8"}},
         "<?xml version=\"1.0\"  encoding=\"utf-8\"  standalone=\"yes\"?>"},
        // Another target gets no version.
        {"<R/>", {{"style", "href", "a.xsl"}}, "<?style href=\"a.xsl\"?>"},
        // A version that is missing comes in front with the value asked for.
        {"<?p encoding=\"x\"?><R/>", {{"p", "version", "2.0"}}, "<?p version=\"2.0\" encoding=\"x\"?>"},
        // The declaration stands in front of everything, also of a comment before the root.
        {"<!--c--><R/>", {{"xml", "version", "1.0"}}, "<?xml version=\"1.0\"?>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstLineAfter(c.loaded, c.calls), c.firstLine) << (c.loaded ? c.loaded : "cleared");
}

TEST(XmlHeader, DeclarationStaysInFrontOfTheRootBuiltAfterIt)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Clear_Document());
    ASSERT_TRUE(parser.Set_Header("xml", "version", "1.0"));
    ASSERT_TRUE(parser.Add_Child_Element("R"));
    ASSERT_TRUE(parser.Set_Header("xml", "encoding", "utf-8"));
    ASSERT_TRUE(parser.Add_Child_Element("A"));
    EXPECT_EQ(DocumentText(parser), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<R><A/></R>\n");
    // The cursor and the description are not touched.
    EXPECT_EQ(parser.GetTag(), "<A>");
    EXPECT_EQ(parser.GetPath(), "<R>");
}

TEST(XmlHeader, RefusedDataLeavesTheInstruction)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Load_From_Text("<?p encoding=\"x?><R/>"));
    EXPECT_FALSE(parser.Set_Header("p", "encoding", "y"));
    EXPECT_EQ(parser.GetLastError(), "XML_PARSER::Set_Header() : bad value structure");
    // Data that would end the instruction early cannot be created.
    EXPECT_FALSE(parser.Set_Header("p", "version", "?>"));
    EXPECT_EQ(parser.GetLastError(), "XML_PARSER::Set_Header() : Can't create the new processing instruction node");
    EXPECT_FALSE(parser.Set_Header("a b", "version", "1"));
    EXPECT_EQ(parser.GetLastError(), "PARSER_XML::SetHeader() : Can't create new Processing node");
    EXPECT_EQ(DocumentText(parser), "<?p encoding=\"x?>\n<R/>\n");
}

TEST(XmlFormat, IndentsElementsWithLineFeedsAndTabs)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Clear_Document());
    ASSERT_TRUE(parser.Add_Child_Element("R"));
    ASSERT_TRUE(parser.Add_Child_Element("A"));
    ASSERT_TRUE(parser.Add_Child_Element("B"));
    ASSERT_TRUE(parser.Move_To_Parent());
    ASSERT_TRUE(parser.Move_To_Parent());
    ASSERT_TRUE(parser.Add_Child_Element("C"));
    ASSERT_TRUE(parser.Format_Document());
    // The end tag of the root follows its last child directly.
    const std::string formatted = "<R>\n\t<A>\n\t\t<B/>\n\t</A>\n\t<C/></R>\n";
    EXPECT_EQ(DocumentText(parser), formatted);
    // A second run rewrites the same indentation.
    ASSERT_TRUE(parser.Format_Document());
    EXPECT_EQ(DocumentText(parser), formatted);
}

TEST(XmlFormat, RewritesTheIndentationOfALoadedDocument)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Load_From_Text("<?xml version=\"1.0\"?><!--top--><R>\n    <A>x</A>  <!--c--><B><C/>\n  </B>\n  </R>"));
    ASSERT_TRUE(parser.Format_Document());
    // Text that is no indentation stays; indentation goes beside it.
    EXPECT_EQ(DocumentText(parser),
              "<?xml version=\"1.0\"?>\n<!--top-->\n<R>\n\t<A>x</A>  \n\t<!--c-->\n\t<B>\n\t\t<C/>\n\t</B>\n</R>\n");
}

TEST(XmlFormat, LeavesTheChildrenOfAnElementWithTextOfItsOwnAsTheyAre)
{
    // Indentation beside the text would join it: the text would read back changed.
    XML_PARSER parser;
    ASSERT_TRUE(parser.Load_From_Text("<R><V>value\n<X><Y/></X>\ntail</V><W/></R>"));
    ASSERT_TRUE(parser.Format_Document());
    const std::string formatted = "<R>\n\t<V>value\n<X>\n\t\t\t<Y/>\n\t\t</X>\ntail</V>\n\t<W/></R>\n";
    EXPECT_EQ(DocumentText(parser), formatted);
    ASSERT_TRUE(parser.Format_Document());
    EXPECT_EQ(DocumentText(parser), formatted);
}

TEST(XmlFormat, IndentWhileWriting)
{
    // As object entries write themselves: indentation in front of each and before its end tag.
    XML_PARSER parser;
    ASSERT_TRUE(parser.Clear_Document());
    ASSERT_TRUE(parser.Add_Child_Element("List"));
    parser.Increase_Indent();
    for (const char* index : {"1", "2"})
    {
        parser.Add_Indent();
        ASSERT_TRUE(parser.Add_Child_Element("ObjectEntry"));
        parser.Increase_Indent();
        ASSERT_TRUE(parser.Put_Attribute("Index", index));
        parser.Decrease_Indent();
        parser.Add_Indent();
        ASSERT_TRUE(parser.Move_To_Parent());
    }
    EXPECT_EQ(DocumentText(parser), "<List>\n\t<ObjectEntry Index=\"1\">\n\t</ObjectEntry>"
                                    "\n\t<ObjectEntry Index=\"2\">\n\t</ObjectEntry></List>\n");
}

TEST(XmlFileText, ReadFixesTheDeclarationAndDecodesLeniently)
{
    struct Case
    {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R/>", "<?xml version=\"1.0\"?><R/>"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R/>", "<?xml version=\"1.0\"?>\n<R/>"},
        {"<R>\xB5\xC3</R>", "<R>\xEF\xBF\xBD\xEF\xBF\xBD</R>"},
        {"<R>\xC2\xB5</R>", "<R>\xC2\xB5</R>"},
        // Only a declaration at the start is replaced; other instructions keep what is in front.
        {"<R><?p d?><A/></R>", "<R><?p d?><A/></R>"},
        {"<!--c--><?xml version=\"1.0\"?><R/>", "<!--c--><?xml version=\"1.0\"?><R/>"},
        {"?><?xml", "?><?xml"},
        // The text ends at the first zero byte.
        {std::string("<R/>\0<junk", 10), "<R/>"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        CMemFile file;
        FillFile(file, c.bytes);
        file.Seek(0, CFile::end);
        std::string text = "old";
        EXPECT_TRUE(XML_PARSER::Read_File_Text(&file, &text)) << c.bytes;
        EXPECT_EQ(text, c.text) << c.bytes;
    }
    std::string text;
    EXPECT_FALSE(XML_PARSER::Read_File_Text(nullptr, &text));
}

TEST(XmlFileText, ShortReadFails)
{
    class ShortFile : public CMemFile
    {
    public:
        UINT Read(void* buffer, UINT count) override { return CMemFile::Read(buffer, count > 0 ? count - 1 : 0); }
    };
    ShortFile file;
    FillFile(file, "<R/>");
    std::string text;
    EXPECT_FALSE(XML_PARSER::Read_File_Text(&file, &text));
    XML_PARSER parser;
    EXPECT_FALSE(parser.Load_From_File(&file));
}

TEST(XmlFileText, SaveEmptiesTheFileAndWritesUtf8WithoutMark)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Clear_Document());
    ASSERT_TRUE(parser.Set_Header("xml", "version", "1.0"));
    ASSERT_TRUE(parser.Add_Child_Element("R"));
    ASSERT_TRUE(parser.Put_Attribute("unit", "\xB5s"));
    CMemFile file;
    FillFile(file, std::string(200, 'x'));
    ASSERT_TRUE(parser.Save_To_File(&file));
    EXPECT_EQ(FileBytes(file), "<?xml version=\"1.0\"?>\n<R unit=\"\xC2\xB5s\"/>\n");

    // And back: the file's declaration is replaced, the walk sees the narrow text.
    RecordingParser reader;
    ASSERT_TRUE(reader.Load_From_File(&file));
    EXPECT_EQ(reader.calls, "<#document> \n<#document> <#document>\n<R> <#document> unit=\xB5s\n");

    // An empty document or file gives nothing to write or read.
    XML_PARSER empty;
    ASSERT_TRUE(empty.Clear_Document());
    EXPECT_FALSE(empty.Save_To_File(&file));
    CMemFile emptyFile;
    EXPECT_FALSE(empty.Load_From_File(&emptyFile));
    EXPECT_FALSE(empty.Load_From_File(nullptr));
}

}  // namespace
}  // namespace XmlParserFileTestLocal
