/*
 * Exercises CXmlDocumentBuilder, which writes XML, and CXmlDocumentHelper, which reads it; both
 * work through an XML_PARSER and its current element. Builder tests add nodes and compare the
 * whole serialized text, so cursor position, escaping-free bytes and indentation all count. Reader
 * tests put one text into a small document and check the returned flag, the converted value and
 * what stays in the output after a failure. Further tests attach both classes to one parser, run a
 * stylesheet over a built report, or detach the wrapper with a null pointer. Tests that compare
 * converted times create a FixedTimeZone first, because their expected values are computed in
 * local time too.
 */
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "core/ConversionFixtures.h"
#include "parameters/XmlDocumentBuilder.h"
#include "parameters/XmlDocumentHelper.h"

namespace XmlDocumentBuilderTestLocal
{
namespace
{

namespace
{
// A reader on a document of one element R with the given attribute text.
struct AttributeDocument
{
    // The checks are EXPECT and not ASSERT because a fatal gtest assertion returns from the
    // function, which does not compile in a constructor. The attribute is put on R, the element
    // just added, and the reader is attached last, when the document is complete.
    explicit AttributeDocument(const std::string& value)
    {
        EXPECT_TRUE(parser.Clear_Document());
        EXPECT_TRUE(parser.Add_Child_Element("R"));
        EXPECT_TRUE(parser.Put_Attribute("v", value.c_str()));
        reader.Attach(&parser);
    }
    // The reader works on this object through its address. Members are destroyed in reverse order,
    // so declaring the parser first keeps it alive until the reader is gone.
    XML_PARSER parser;
    CXmlDocumentHelper reader;
};

// Turns a local calendar time into a TIME64, with months counted from 1. The result depends on the
// time zone in force, so a FixedTimeZone must already exist in the calling test. A failed
// conversion is reported by EXPECT_TRUE and the test goes on, since ASSERT cannot be used in a
// function that returns a value.
TIME64 LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    LocalTimeFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    TIME64 time = 0;
    EXPECT_TRUE(MakeLocalTime(fields, &time));
    return time;
}
} // namespace

// AddElement moves into the new element, while AddTextElement and AddIntElement come back to the
// parent. That is why Int, Empty, Group and Last end up as siblings under Report and Leaf ends up
// inside Group.
TEST(XmlDocumentBuilder, WritesTypedValuesAndTextElements)
{
    CXmlDocumentBuilder builder;
    ASSERT_TRUE(builder.SetDefaultHeader());
    ASSERT_TRUE(builder.AddElement("Report"));
    // A BOOL is written as a word, and any nonzero value counts as true: 5 becomes TRUE.
    EXPECT_TRUE(builder.SetAttributeBool("on", 5));
    EXPECT_TRUE(builder.SetAttributeBool("off", 0));
    // The three unsigned widths are tested at their maximum, which would show up as -1 if a value
    // were treated as signed on the way to text.
    EXPECT_TRUE(builder.SetAttributeByte("b", 255));
    EXPECT_TRUE(builder.SetAttributeWord("w", 65535));
    EXPECT_TRUE(builder.SetAttributeDword("d", 0xFFFFFFFF));
    // The hex escape ends at the s because s is no hex digit; a letter from a to f there would be
    // read as part of the escape.
    EXPECT_TRUE(builder.SetAttribute("t", "\xB5s"));
    EXPECT_TRUE(builder.AddIntElement("Int", -1));
    EXPECT_TRUE(builder.AddTextElement("Empty", ""));
    EXPECT_TRUE(builder.AddElement("Group"));
    EXPECT_TRUE(builder.AddElement("Leaf"));
    EXPECT_TRUE(builder.LeaveElement()); // Leaf had no content: it gets an empty text node
    EXPECT_TRUE(builder.LeaveElement());
    EXPECT_TRUE(builder.LeaveElement()); // at the top nothing moves
    // Last landing directly under Report proves that the extra LeaveElement above kept the cursor
    // on Report.
    EXPECT_TRUE(builder.AddTextElement("Last", "x"));
    std::string text;
    ASSERT_TRUE(builder.GetXmlText(text));
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                    "<Report on=\"TRUE\" off=\"FALSE\" b=\"255\" w=\"65535\" d=\"4294967295\" t=\"\xB5s\">\n"
                    "\t<Int>-1</Int>\n\t<Empty></Empty>\n\t<Group>\n\t\t<Leaf></Leaf>\n\t</Group>\n"
                    "\t<Last>x</Last></Report>\n");
    // The first call removes the only Group, so the second finds no match and reports false.
    EXPECT_TRUE(builder.RemoveNode("//Group"));
    EXPECT_FALSE(builder.RemoveNode("//Group"));
}

TEST(XmlDocumentBuilder, TimesAreWrittenInLocalTime)
{
    // Must precede the first LocalTime call, so that the input times and the builder's output use
    // the same zone.
    FixedTimeZone zone;
    const TIME64 time = LocalTime(2010, 12, 13, 23, 5, 9);
    CXmlDocumentBuilder builder;
    ASSERT_TRUE(builder.SetDefaultHeader());
    ASSERT_TRUE(builder.AddElement("R"));
    EXPECT_TRUE(builder.SetAttributeTime("time", time));
    EXPECT_TRUE(builder.SetAttributeDate("date", time));
    // The element form puts the month first, drops the seconds and uses a 12-hour clock: 23:05:09
    // gives 11:05PM, 12:00 gives 12:00PM and 00:30 gives 12:30AM. The last two are the cases where
    // taking the hour modulo 12 would print 0.
    EXPECT_TRUE(builder.AddDateTimeElement("Evening", time));
    EXPECT_TRUE(builder.AddDateTimeElement("Noon", LocalTime(2010, 7, 1, 12, 0, 0)));
    EXPECT_TRUE(builder.AddDateTimeElement("Midnight", LocalTime(2010, 7, 1, 0, 30, 0)));
    // Before 1970-01-01 00:00 UTC there is no calendar time: nothing is written.
    EXPECT_FALSE(builder.SetAttributeTime("before", -1));
    EXPECT_FALSE(builder.SetAttributeDate("before", -1));
    EXPECT_FALSE(builder.AddDateTimeElement("Before", -1));
    std::string text;
    // The exact text also proves that the refused calls above left no attribute and no empty
    // Before element behind.
    ASSERT_TRUE(builder.GetXmlText(text));
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<R time=\"23:05:09\" date=\"2010-12-13\">\n"
                    "\t<Evening>12-13-2010 11:05PM</Evening>\n\t<Noon>07-01-2010 12:00PM</Noon>\n"
                    "\t<Midnight>07-01-2010 12:30AM</Midnight></R>\n");
}

TEST(XmlDocumentHelper, ReadsNumbersAsTheCLibraryConvertsThem)
{
    // One attribute text with the result expected from each of the eight reads. The decimal and
    // hex columns differ only in base and in the width of the output.
    struct Case
    {
        const char* text;
        BYTE int8;
        WORD int16;
        INT32 int32;
        BYTE hex8;
        WORD hex16;
        DWORD hex32;
        UINT64 hex64;
        BOOL flag;
    };
    // Conversion stops at the first character that is no digit of the base, then the result is cut
    // to the output width. Decimal 70000 is 0x11170, so a BYTE gets 0x70 and a WORD 0x1170, which
    // is 4464. In "12abc" decimal reading stops after 12, while hex takes all five digits. A minus
    // sign wraps in hex: -5 becomes 0xFFFFFFFB. Seventeen hex digits exceed 64 bits and clamp to
    // all ones. Only the word true, in any case and without trailing space, sets the flag; "1"
    // does not.
    const Case cases[] = {
        {"0", 0, 0, 0, 0, 0, 0, 0, 0},
        {"300", 44, 300, 300, 0x00, 0x300, 0x300, 0x300, 0},
        {"70000", 0x70, 4464, 70000, 0x00, 0x0000, 0x70000, 0x70000, 0},
        {"12abc", 12, 12, 12, 0xBC, 0x2ABC, 0x12ABC, 0x12ABC, 0},
        {"abc", 0, 0, 0, 0xBC, 0xABC, 0xABC, 0xABC, 0},
        {"  -5", 0xFB, 0xFFFB, -5, 0xFB, 0xFFFB, 0xFFFFFFFB, 0xFFFFFFFFFFFFFFFB, 0},
        {"0x1A", 0, 0, 0, 0x1A, 0x1A, 0x1A, 0x1A, 0},
        {"FFFF", 0, 0, 0, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0},
        // Hexadecimal values with the top bit set read exactly in both builds.
        {"FFFFFFFE", 0, 0, 0, 0xFE, 0xFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 0},
        {"80000000", 0x00, 46080, 80000000, 0x00, 0x0000, 0x80000000, 0x80000000, 0},
        {"FFFFFFFFFFFFFFFF", 0, 0, 0, 0xFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0},
        {"123456789ABCDEF01", 0x15, 0xCD15, 123456789, 0xFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0},
        // Decimal texts beyond 32 bits clamp before they are cut.
        {"99999999999", 0xFF, 0xFFFF, 2147483647, 0x99, 0x9999, 0x99999999, 0x99999999999, 0},
        {"-99999999999", 0x00, 0x0000, -2147483647 - 1, 0x67, 0x6667, 0x66666667, 0xFFFFF66666666667, 0},
        {"true", 0, 0, 0, 0, 0, 0, 0, 1},
        {"True", 0, 0, 0, 0, 0, 0, 0, 1},
        {"TRUE", 0, 0, 0, 0, 0, 0, 0, 1},
        {"yes", 0, 0, 0, 0, 0, 0, 0, 0},
        {"1", 1, 1, 1, 1, 1, 1, 1, 0},
        {"TRUE ", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        AttributeDocument document(c.text);
        CXmlDocumentHelper& reader = document.reader;
        // No row expects these starting values, so a read that returns true without storing
        // anything is caught, even where the expected result is 0.
        BYTE int8 = 0xAA, hex8 = 0xAA;
        WORD int16 = 0xAAAA, hex16 = 0xAAAA;
        INT32 int32 = 7;
        DWORD hex32 = 7;
        UINT64 hex64 = 7;
        BOOL flag = 7;
        // True means that the attribute exists, not that its text is a number: "yes" still
        // succeeds and yields 0. The type of the output argument selects the overload and thereby
        // the width.
        EXPECT_TRUE(reader.GetAttributeDecimal("v", int8));
        EXPECT_TRUE(reader.GetAttributeDecimal("v", int16));
        EXPECT_TRUE(reader.GetAttributeDecimal("v", int32));
        EXPECT_TRUE(reader.GetAttributeHex("v", hex8));
        EXPECT_TRUE(reader.GetAttributeHex("v", hex16));
        EXPECT_TRUE(reader.GetAttributeHex("v", hex32));
        EXPECT_TRUE(reader.GetAttributeHex("v", hex64));
        EXPECT_TRUE(reader.GetAttributeBool("v", flag));
        // The row's text is appended to each message because the loop carries on after a mismatch.
        EXPECT_EQ(int8, c.int8) << c.text;
        EXPECT_EQ(int16, c.int16) << c.text;
        EXPECT_EQ(int32, c.int32) << c.text;
        EXPECT_EQ(hex8, c.hex8) << c.text;
        EXPECT_EQ(hex16, c.hex16) << c.text;
        EXPECT_EQ(hex32, c.hex32) << c.text;
        EXPECT_EQ(hex64, c.hex64) << c.text;
        EXPECT_EQ(flag, c.flag) << c.text;
    }
}

// The document has only the attribute v, so every read here must fail and leave its output as it
// was.
TEST(XmlDocumentHelper, MissingAttributeLeavesTheOutput)
{
    AttributeDocument document("1");
    CXmlDocumentHelper& reader = document.reader;
    std::string text = "kept";
    BYTE int8 = 9;
    DWORD hex32 = 9;
    BOOL flag = 9;
    TIME64 time = 9;
    EXPECT_FALSE(reader.GetAttribute("w", text));
    EXPECT_FALSE(reader.GetAttributeDecimal("w", int8));
    EXPECT_FALSE(reader.GetAttributeHex("w", hex32));
    EXPECT_FALSE(reader.GetAttributeBool("w", flag));
    EXPECT_FALSE(reader.GetAttributeTime("w", time));
    // The capital V shows that attribute names are matched with regard to case.
    EXPECT_FALSE(reader.GetAttributeDate("V", time));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(int8, 9);
    EXPECT_EQ(hex32, 9u);
    EXPECT_EQ(flag, 9);
    EXPECT_EQ(time, 9);
}

TEST(XmlDocumentHelper, ReadsTimesAndDatesInLocalTime)
{
    FixedTimeZone zone; // one hour east of UTC in winter
    struct Case
    {
        const char* text;
        // Chooses GetAttributeDate when true and GetAttributeTime when false.
        bool date;
        bool ok;
        // Compared only when ok is true; otherwise the output must keep its starting value.
        TIME64 expected;
    };
    // A time counts as that clock time on 1970-01-01 local: 12:34:56 is 45296 seconds, less 3600
    // for the zone, 41696. 00:30:00 would give -1800 and is refused. A date reads as 01:00 local,
    // so 1970-01-01 gives exactly 0. The day is checked against 1 to 31 whatever the month, so
    // April 31 carries over but January 32 fails.
    const Case cases[] = {
        {"12:34:56", false, true, 12 * 3600 + 34 * 60 + 56 - 3600},
        {"23:59:59", false, true, 23 * 3600 + 59 * 60 + 59 - 3600},
        {"00:30:00", false, false, 0}, // 1969-12-31 23:30 UTC
        {"24:00:00", false, false, 0},
        {"12:60:00", false, false, 0},
        {"12:00:-1", false, false, 0},
        {"2010-12-13", true, true, LocalTime(2010, 12, 13, 1, 0, 0)},
        {"2010-04-31", true, true, LocalTime(2010, 5, 1, 1, 0, 0)}, // carried into May
        {"2010-07-01", true, true, LocalTime(2010, 7, 1, 1, 0, 0)}, // daylight saving time
        {"1970-01-01", true, true, 0},
        {"1969-12-31", true, false, 0},
        {"1899-01-01", true, false, 0},
        {"2010-13-01", true, false, 0},
        {"2010-00-01", true, false, 0},
        {"2010-01-32", true, false, 0},
        {"", true, false, 0},
    };
    for (const Case& c : cases)
    {
        AttributeDocument document(c.text);
        TIME64 time = 77;
        const bool ok = c.date ? document.reader.GetAttributeDate("v", time) : document.reader.GetAttributeTime("v", time);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(time, c.ok ? c.expected : 77) << c.text;
    }
}

TEST(XmlDocumentHelper, GoesToTheNthChildAndReadsChildTexts)
{
    FixedTimeZone zone;
    XML_PARSER parser;
    ASSERT_TRUE(parser.Load_From_Text("<R><C>7</C><X/><C>1FF</C><C>2011-02-03</C></R>"));
    CXmlDocumentHelper reader;
    ASSERT_TRUE(reader.Attach(&parser));
    // The index starts at 0 and counts only children with the given tag, so X is skipped and index
    // 1 is the C holding 1FF.
    ASSERT_TRUE(reader.GoToChild("C", 1));
    EXPECT_EQ(parser.Get_TextValue(), "1FF");
    EXPECT_EQ(parser.GetPath(), "<R>");
    ASSERT_TRUE(reader.GoToParent());
    // There are three C children, so 3 is one past the last index. The failed move leaves the
    // cursor on R.
    EXPECT_FALSE(reader.GoToChild("C", 3));
    EXPECT_EQ(parser.GetTag(), "<R>");
    EXPECT_EQ(parser.GetPath(), "");

    std::string text;
    BYTE int8 = 0;
    DWORD hex32 = 0;
    TIME64 date = 0;
    // The GetChild calls look below the current element and return to it, whether or not the child
    // is found. Each following call can therefore start from R again.
    EXPECT_TRUE(reader.GetChildText("C", 0, text));
    EXPECT_EQ(text, "7");
    EXPECT_TRUE(reader.GetChildInt8("C", 0, int8));
    EXPECT_EQ(int8, 7);
    EXPECT_TRUE(reader.GetChildHex32("C", 1, hex32));
    EXPECT_EQ(hex32, 0x1FFu);
    EXPECT_TRUE(reader.GetChildDate("C", 2, date));
    EXPECT_EQ(date, LocalTime(2011, 2, 3, 1, 0, 0));
    EXPECT_FALSE(reader.GetChildText("D", 0, text));
    EXPECT_EQ(parser.GetTag(), "<R>");
    EXPECT_TRUE(reader.GoToChild("X", 0));
    // Moves on from X to the next C, without going back to the first one.
    EXPECT_TRUE(reader.GoToNextSibling("C"));
    EXPECT_TRUE(reader.GoToRoot());
    EXPECT_EQ(parser.GetTag(), "<R>");
}

TEST(XmlDocumentHelper, StylesheetResourceTransformsABuiltReport)
{
    CXmlDocumentBuilder report;
    ASSERT_TRUE(report.SetDefaultHeader());
    ASSERT_TRUE(report.AddElement("Report"));
    // Leaving Object at the end of each pass makes the next one its sibling instead of its child.
    for (const char* name : {"Speed", "Gain \xB5"})
    {
        ASSERT_TRUE(report.AddElement("Object"));
        ASSERT_TRUE(report.SetAttribute("Name", name));
        ASSERT_TRUE(report.SetAttributeWord("Value", 42));
        ASSERT_TRUE(report.LeaveElement());
    }
    std::string xml;
    ASSERT_TRUE(report.GetXmlText(xml));

    CXmlDocumentHelper stylesheet;
    // An unknown resource number fails without spoiling the helper, which loads the real
    // stylesheet next.
    EXPECT_FALSE(stylesheet.LoadXslResource(1));
    ASSERT_TRUE(stylesheet.LoadXslResource(9001));
    XML_PARSER* parser = nullptr;
    ASSERT_TRUE(stylesheet.GetParser(parser));
    EXPECT_EQ(parser->GetTag(), "<xsl:stylesheet>");

    CXmlDocumentBuilder html;
    std::string text;
    ASSERT_TRUE(html.TransformWithStylesheet(&report, &stylesheet, text));
    // The html method indents by default.
    EXPECT_EQ(text, "<html><body>\n<p>Speed: </p>\n<p>Gain \xB5: </p>\n</body></html>\n");

    // A helper without a wrapper and a null report are both refused, even though the other
    // argument is usable.
    CXmlDocumentHelper none;
    none.Attach(nullptr);
    EXPECT_FALSE(html.TransformWithStylesheet(&report, &none, text));
    EXPECT_FALSE(html.TransformWithStylesheet(nullptr, &stylesheet, text));
}

TEST(XmlDocumentHelper, BuilderAndReaderShareOneCursor)
{
    XML_PARSER parser;
    ASSERT_TRUE(parser.Load_From_Text("<Device><File/></Device>"));
    CXmlDocumentBuilder builder;
    CXmlDocumentHelper reader;
    ASSERT_TRUE(builder.Attach(&parser));
    ASSERT_TRUE(reader.Attach(&parser));
    // Moving the reader also moves the place where the builder writes, because the current element
    // belongs to the parser. Name is therefore added inside File, the builder returns to File, and
    // Version lands on File rather than on Name.
    ASSERT_TRUE(reader.GoToChild("File", 0));
    ASSERT_TRUE(builder.AddTextElement("Name", "a.xdc"));
    ASSERT_TRUE(builder.SetAttributeByte("Version", 3));
    std::string name;
    EXPECT_TRUE(reader.GetChildText("Name", 0, name));
    EXPECT_EQ(name, "a.xdc");
    ASSERT_TRUE(reader.Attach(&parser)); // attaching the same wrapper again changes nothing
    EXPECT_TRUE(reader.GoToRoot());
    EXPECT_EQ(DocumentText(parser), "<Device><File Version=\"3\"><Name>a.xdc</Name></File></Device>\n");
}

// A new builder or helper can work without Attach, as the tests above show; attaching null takes
// that away. Calls then either do nothing and report true or report false, and callers cannot take
// true as proof that something was written.
TEST(XmlDocumentHelper, WithoutAWrapperOnlyTheNeutralCallsSucceed)
{
    CXmlDocumentBuilder builder;
    CXmlDocumentHelper reader;
    EXPECT_FALSE(builder.Attach(nullptr));
    EXPECT_FALSE(reader.Attach(nullptr));
    std::string text;
    BYTE int8 = 0;
    TIME64 time = 0;
    XML_PARSER* parser = nullptr;
    EXPECT_TRUE(builder.AddElement("A"));
    EXPECT_TRUE(builder.SetAttribute("a", "1"));
    EXPECT_TRUE(builder.AddTextElement("T", "t"));
    EXPECT_TRUE(builder.AddIntElement("I", 1));
    EXPECT_TRUE(builder.AddDateTimeElement("D", 0));
    EXPECT_TRUE(builder.LeaveElement());
    EXPECT_FALSE(builder.SetDefaultHeader());
    EXPECT_FALSE(builder.SetAttributeBool("b", 1));
    // Time 0 is not before 1970, so this false comes from the absent wrapper and not from the
    // range check.
    EXPECT_FALSE(builder.SetAttributeTime("t", 0));
    EXPECT_FALSE(builder.RemoveNode("/"));
    EXPECT_FALSE(builder.GetXmlText(text));
    EXPECT_TRUE(reader.GoToRoot());
    EXPECT_FALSE(reader.GetParser(parser));
    EXPECT_FALSE(reader.Load("/nonexistent"));
    EXPECT_FALSE(reader.LoadXslResource(9001));
    EXPECT_FALSE(reader.GoToParent());
    EXPECT_FALSE(reader.GoToChild("A", 0));
    EXPECT_FALSE(reader.GoToNextSibling("A"));
    EXPECT_FALSE(reader.GetAttributeDecimal("a", int8));
    EXPECT_FALSE(reader.GetChildDate("a", 0, time));
    BOOL flag = 5;
    // ParseBool is static and needs no wrapper, so it still converts here, ignoring case.
    EXPECT_TRUE(CXmlDocumentHelper::ParseBool("tRuE", flag));
    EXPECT_EQ(flag, 1);
}

}  // namespace
}  // namespace XmlDocumentBuilderTestLocal
