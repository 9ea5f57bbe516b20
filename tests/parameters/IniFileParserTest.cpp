/*
 * Feeds small INI texts to CIniFileParser from memory files and checks the model it builds, the
 * error text it leaves and the text it writes back. ParsedFile carries most of this: its
 * constructor attaches the file, parses it and keeps the outcome, and Written() sends the model to
 * a second file. The tests then look sections up, edit them and write again, so a wrong position
 * or a lost line shows in the written text. Lookups share state inside the parser: a search starts
 * from the section found last, which makes the order of calls part of what is tested. Progress
 * messages are collected by a recording target, and message boxes by a capture object.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "core/ConversionFixtures.h"
#include "core/TextMatch.h"
#include "parameters/IniFileParser.h"
#include "platform/ProgressTarget.h"
#include "platform/StringFormat.h"

namespace IniFileParserTestLocal
{
namespace
{

namespace
{
// One message as the parser sent it. The fields stand in the parameter order of PostMessage, which
// fills them by position.
struct Posted
{
    UINT message;
    UINT_PTR wParam;
    INT_PTR lParam;
};

// A progress target that only stores what it receives, so a test can check the order, number and
// content of the messages once Parse or WriteFile has returned. The parser goes on using the
// target given to Parse when it writes later, so the target must outlive that use.
class CRecordingProgress : public CProgressTarget
{
public:
    bool PostMessage(UINT message, UINT_PTR wParam, INT_PTR lParam) override
    {
        posted.push_back({message, wParam, lParam});
        return true;
    }
    void SetProgressText(const std::string& text) override { texts.push_back(text); }

    std::vector<Posted> posted;
    std::vector<std::string> texts;
};

// A parser over a memory file holding the text.
struct ParsedFile
{
    // Runs the whole parse in the constructor. A text that fails still yields an object: ok and
    // error then hold the outcome, and the parser holds whatever was read before the error.
    explicit ParsedFile(const std::string& text, CProgressTarget* progress = nullptr)
    {
        FillFile(file, text);
        // Must come before Parse, because a new parser reports its errors in a message box.
        parser.SetShowErrors(FALSE);
        parser.AttachFile(&file);
        ok = parser.Parse(progress, "device.dcf") != FALSE;
        parser.GetErrorText(&error);
    }

    // The model as WriteFile writes it, into a file of its own.
    std::string Written()
    {
        // The target file starts with other content, so a writer that left old bytes behind would
        // make the comparison fail.
        CMemFile out;
        FillFile(out, "old content that is replaced");
        parser.AttachFile(&out);
        EXPECT_TRUE(parser.WriteFile());
        // The parser keeps only a pointer to its file. Going back to the member file here keeps it
        // from pointing at the local one, which ends with this method, and lets a test parse again
        // afterwards.
        parser.AttachFile(&file);
        return FileBytes(out);
    }

    // Declared ahead of the parser so that it is destroyed after it; the parser points at this
    // file for its whole life.
    CMemFile file;
    CIniFileParser parser;
    bool ok = false;
    std::string error;
};
} // namespace

// Runs a table of texts through parse and write. The written form is normalised: blanks around
// keys and values go, a comment after a value goes, and line ends become CR LF. A value stops at a
// second "=", so "a=b=c" is kept as "a=b".
TEST(IniFileParser, TextsTheirModelAndTheirErrors)
{
    struct Case
    {
        // Names the case in the failure output.
        const char* what;
        const char* text;
        bool ok;
        const char* written; // what the model writes, also after a failure
        // Empty after a success, but also in the two cases where a key or a "]" stands before the
        // first section: there the parse fails without a text.
        const char* error;
    };
    // Lines and columns count from 1 and point at the character that was not expected. In "key==1"
    // the second "=" is the fifth character, hence column 5; in "  key" the line end follows two
    // blanks and three letters, hence column 6. At the end of the file the column is that of the
    // key's start instead, so "key" gives column 1.
    const Case cases[] = {
        {"layout kept", ";top\r\n\r\n[A]\r\nx=1\r\n; in A\r\n\r\n[B]\r\ny=2\r\n", true,
         ";top\r\n\r\n[A]\r\nx=1\r\n; in A\r\n\r\n[B]\r\ny=2\r\n", ""},
        {"empty file", "", true, "", ""},
        {"blanks and a comment after the value", "[S]\r\n  key  =  value 1  ; note\r\n", true,
         "[S]\r\nkey=value 1\r\n", ""},
        {"value holding =", "[S]\r\na=b=c\r\n", true, "[S]\r\na=b\r\n", ""},
        {"text after ]", "[S] trailing ; x\r\n", true, "[S]\r\n", ""},
        {"empty value", "[S]\r\nk=\r\n", true, "[S]\r\nk=\r\n", ""},
        {"last key line without line end", "[S]\r\nk=v", true, "[S]\r\nk=v\r\n", ""},
        {"CR alone after a value", "[S]\r\nk=v\rw\r\n", true, "[S]\r\nk=v\r\n", ""},
        {"comment runs lose their trailing blanks", ";  a = b \r\n[S]\r\n;[x] ; y\r\n", true,
         ";  a= b\r\n[S]\r\n;[x]; y\r\n", ""},
        // Files written on Linux: LF alone ends a line as CR LF does; the writer keeps CR LF.
        {"LF-only file opening with a comment", ";c\n[A]\nx=1\n", true, ";c\r\n[A]\r\nx=1\r\n", ""},
        {"LF-only file opening with a section", "[A]\nx=1\n", true, "[A]\r\nx=1\r\n", ""},
        {"LF-only file opening with an empty line", "\n[A]\n", true, "\r\n[A]\r\n", ""},
        {"line ends of both kinds", "[A]\r\nx=1\n\n;c\r\n[B]\ny=2", true, "[A]\r\nx=1\r\n\r\n;c\r\n[B]\r\ny=2\r\n", ""},
        {"last section header without line end", "[S]", true, "[S]\r\n", ""},
        {"header line not closed", "[S\r\n", false, "", "New Line detected! (Line 1/Column 3)"},
        {"header without name", "[]\r\n", false, "", "Bad Symbol detected! (Line 1/Column 2): ']'"},
        // White space other than blanks and tabs trims to nothing: no name, no key.
        {"header named by vertical tabs", "[\v\v]\r\n", false, "", "Bad Symbol detected! (Line 1/Column 2): ''"},
        {"key of vertical tabs", "[A]\r\n\v\t\v=r\r\n", false, "[A]\r\n",
         "Bad Symbol detected! (Line 2/Column 1): ''"},
        {"LF after CR LF inside a section", "[A]\r\n\nx=1\r\n", true, "[A]\r\n\r\nx=1\r\n", ""},
        {"LF after CR LF at the top level", "\r\n\n[A]\r\n", true, "\r\n\r\n[A]\r\n", ""},
        {"CR alone inside a section", "[A]\r\n\rx=1\r\n", false, "[A]\r\n",
         "CarriageReturn detected! (Line 2/Column 1)"},
        {"key line without =", "[A]\r\nx=1\r\n  key\r\n[B]\r\n", false, "[A]\r\nx=1\r\n",
         "New Line detected! (Line 3/Column 6)"},
        {"key line followed by ]", "[A]\r\nkey]\r\n", false, "[A]\r\n",
         "Bad Symbol detected! (Line 2/Column 4): ']'"},
        {"key line with ==", "[A]\r\nkey==1\r\n", false, "[A]\r\n", "Bad Symbol detected! (Line 2/Column 5): '='"},
        {"key line ending at =", "[A]\r\nkey=", true, "[A]\r\nkey=\r\n", ""},
        {"last key line without =", "[A]\r\nkey", false, "[A]\r\n", "End of file detected! (Line 2/Column 1)"},
        {"text before the first section", "x=1\r\n[A]\r\n", false, "", ""},
        {"] at the top level", "]\r\n", false, "", ""},
        // A CR alone ends no line: a comment keeps it.
        {"comment holding a lone CR", ";a\r b\r\n[S]\r\n;\r\n", true, ";a\r b\r\n[S]\r\n;\r\n", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParsedFile parsed(c.text);
        EXPECT_EQ(parsed.ok, c.ok);
        EXPECT_EQ(parsed.error, c.error);
        // After a failure the lines completed before the error are still in the model: "[A]",
        // "x=1" and then a bad key line leave the section with its one key.
        EXPECT_EQ(parsed.Written(), c.written);
        // What the model writes reads back as the same model.
        if (c.ok)
        {
            ParsedFile again(parsed.Written());
            EXPECT_TRUE(again.ok);
            EXPECT_EQ(again.Written(), c.written);
        }
    }
}

// A file whose lines end in LF alone reads as the same file with CR LF: the same model, or the
// same error at the same line and column.
TEST(IniFileParser, LineEndsOfEitherKindCountTheSameLinesAndColumns)
{
    // The order matters: the first text must be the one that parses, as the loop tells it from the
    // others by its pointer.
    const char* texts[] = {
        ";top\r\n\r\n[A]\r\nx = 1 ; c\r\n\r\n[B]\r\ny=2\r\n",
        "[A]\r\nx=1\r\n  key\r\n[B]\r\n",
        "[A]\r\nx=1\r\n\r\nkey]\r\n",
        "[A]\r\n;c\r\nkey==1\r\n",
        "[A]\r\nx=1\r\n[B\r\n",
        "[A]\r\nx=1\r\n\rx=1\r\n",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        std::string lf = text;
        // Removes the CR of a CR LF pair and searches on from the LF that took its place. A CR
        // with no LF behind it stays, so "1\r\n\rx" becomes "1\n\rx" and must fail in both forms.
        for (size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
            lf.erase(at, 1);
        ParsedFile crlf(text);
        ParsedFile alone(lf);
        // All but the first hold an error.
        EXPECT_EQ(crlf.ok, text == texts[0]);
        EXPECT_EQ(alone.ok, crlf.ok);
        EXPECT_EQ(alone.error, crlf.error);
        EXPECT_EQ(alone.Written(), crlf.Written());
    }
}

// The writers' test of a value against what the reader makes of the key line holding it.
TEST(IniFileParser, ValuesThatReadBackUnchanged)
{
    // The ends of a value are not treated alike: a leading blank or tab is lost while a leading
    // vertical tab survives, but at the end a form feed is trimmed as well.
    const struct
    {
        const char* value;
        bool unchanged;
    } cases[] = {
        {"gain 5", true},     {"", true},         {"\vlead", true},   {"a=b", false},      {"gain; tuned", false},
        {" lead blank", false}, {"\tlead", false}, {"trail ", false}, {"trail\f", false}, {"x[1]", false},
        {"a]b", false},       {"a\rb", false},    {"a\nb=1", false},
    };
    for (const auto& c : cases)
    {
        const std::string value = c.value;
        SCOPED_TRACE(value);
        EXPECT_EQ(CIniFileParser::ReadsBackUnchanged(value), c.unchanged);
        // Even the values that change must give a text that parses. "a\nb=1" does so because its
        // second half becomes a key line of its own, leaving k with "a".
        ParsedFile parsed("[S]\r\nk=" + value + "\r\n");
        std::string read;
        ASSERT_TRUE(parsed.ok);
        ASSERT_TRUE(parsed.parser.GetKeyValue("S", "k", &read));
        // The predicate and the real parser must agree, so a change to the trimming in one of them
        // alone fails here.
        EXPECT_EQ(read == value, c.unchanged) << read;
    }
}

// Checks both ways of reporting an error: the box with its caption and type, and, once boxes are
// off, the error text alone.
TEST(IniFileParser, ErrorsGoToAMessageBoxUnlessSwitchedOff)
{
    // Stands before the parser so that the boxes raised below are recorded instead of shown.
    MessageCapture capture;
    CMemFile file;
    FillFile(file, "[S\r\n");
    CIniFileParser parser;
    parser.AttachFile(&file);
    EXPECT_FALSE(parser.Parse(nullptr, "device.dcf"));
    ASSERT_EQ(capture.Texts(), std::vector<std::string>{"New Line detected! (Line 1/Column 3)"});
    EXPECT_EQ(capture.Shown()[0].caption, "File Parser");
    EXPECT_EQ(capture.Shown()[0].type, MB_OK | MB_ICONEXCLAMATION);
    // The caller's type reaches the box unchanged, and with the capture in place the answer is
    // IDOK even for a box that has no such button.
    EXPECT_EQ(parser.ShowMessage("q", MB_YESNO | MB_ICONQUESTION), IDOK);
    EXPECT_EQ(capture.Shown()[1].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(parser.ShowMessage("r", MB_RETRYCANCEL), IDOK);
    EXPECT_EQ(capture.Shown()[2].type, MB_RETRYCANCEL);

    // A second parse starts over: the model and the error text of the first are gone.
    parser.SetShowErrors(FALSE);
    // The file is refilled without attaching it again, since the parser still points at it.
    FillFile(file, "[T]\r\n");
    EXPECT_TRUE(parser.Parse(nullptr, "device.dcf"));
    // A non-empty start value proves that GetErrorText writes the empty text and does not merely
    // leave the string alone.
    std::string error = "x";
    EXPECT_TRUE(parser.GetErrorText(&error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(capture.Shown().size(), 3u);

    // With no file attached, both reading and writing report failure.
    CIniFileParser unattached;
    EXPECT_FALSE(unattached.Parse(nullptr, "device.dcf"));
    EXPECT_FALSE(unattached.WriteFile());
}

// Numbers follow the C prefixes: 017 is octal, 1 * 8 + 7 = 15, and 0x1F is 31. Section and key
// names match without regard to case.
TEST(IniFileParser, TypedKeysAndCircularLookups)
{
    ParsedFile parsed("[A]\r\nx=017\r\n[B]\r\ny=0x1F\r\nbig=256\r\nbad=1x\r\n");
    ASSERT_TRUE(parsed.ok);
    CIniFileParser& parser = parsed.parser;
    BYTE x = 0;
    WORD y = 0;
    EXPECT_TRUE(parser.GetKeyUInt8("A", "x", &x));
    EXPECT_EQ(x, 15);
    EXPECT_TRUE(parser.GetKeyUInt16("b", "Y", &y));
    EXPECT_EQ(y, 31);
    DWORD big = 0;
    EXPECT_TRUE(parser.GetKeyUInt32("B", "big", &big));
    EXPECT_EQ(big, 256u);
    // 256 is one more than a byte holds, so the read is refused rather than cut down to 0,
    // although the same text was just read as a DWORD.
    EXPECT_FALSE(parser.GetKeyUInt8("B", "big", &x));
    // The digit is not enough: text left over after the number makes the whole value invalid.
    EXPECT_FALSE(parser.GetKeyUInt32("B", "bad", &big));
    EXPECT_FALSE(parser.GetKeyUInt32("B", "missing", &big));
    EXPECT_FALSE(parser.GetKeyUInt32("C", "big", &big));

    CIniFileParser::CSection* section = nullptr;
    EXPECT_TRUE(parser.FindSection("b", &section));
    std::string name;
    // Steps back from the section found last. After B comes A, and from A, the first, the step
    // wraps round to B, the last.
    EXPECT_TRUE(parser.GetPreviousSectionName(&name));
    EXPECT_EQ(name, "A");
    EXPECT_TRUE(parser.GetPreviousSectionName(&name));
    EXPECT_EQ(name, "B");
    EXPECT_FALSE(parser.GetPreviousSectionName(nullptr));

    std::string value;
    EXPECT_TRUE(parser.GetKeyValue(section, "bad", &value));
    EXPECT_EQ(value, "1x");
    // The cast names the overload that takes a section rather than a section name.
    EXPECT_FALSE(parser.GetKeyValue(static_cast<CIniFileParser::CSection*>(nullptr), "bad", &value));
}

// Looks sections up forwards and backwards, then edits the list and compares the whole text at the
// end, which shows where an insertion landed.
TEST(IniFileParser, SectionLookupsInAnyOrderAndEdits)
{
    ParsedFile parsed(";head\r\n[One]\r\n[Two]\r\n[Three]\r\n[Four]\r\n");
    ASSERT_TRUE(parsed.ok);
    CIniFileParser& parser = parsed.parser;
    for (const char* name : {"four", "THREE", "Two", "one", "Four", "One"})
    {
        SCOPED_TRACE(name);
        CIniFileParser::CSection* section = nullptr;
        ASSERT_TRUE(parser.FindSection(name, &section));
        EXPECT_TRUE(EqualNoCase(section->GetName(), name));
    }
    // The output pointer may be null when only the existence of a section is asked for.
    EXPECT_FALSE(parser.FindSection("Five", nullptr));

    CStringArray names;
    // An empty pattern selects all the names. The second call replaces the contents of the array
    // instead of adding to them.
    EXPECT_TRUE(parser.GetSectionNames("", &names));
    EXPECT_EQ(names, (CStringArray{"One", "Two", "Three", "Four"}));
    EXPECT_TRUE(parser.GetSectionNames("T*", &names));
    EXPECT_EQ(names, (CStringArray{"Two", "Three"}));
    EXPECT_FALSE(parser.GetSectionNames("*", nullptr));

    // The section just found is deleted; the lookups that follow still work.
    ASSERT_TRUE(parser.FindSection("Two", nullptr));
    EXPECT_TRUE(parser.DeleteSection("two"));
    EXPECT_FALSE(parser.DeleteSection("Two"));
    // The new section goes directly behind the named one, which is matched without regard to case.
    ASSERT_NE(parser.InsertSection("Two and a half", "three"), nullptr);
    EXPECT_TRUE(parser.FindSection("One", nullptr));
    EXPECT_TRUE(parser.FindSection("Four", nullptr));
    // When the section to insert after does not exist, the new one goes to the head of the model,
    // even ahead of the opening comment.
    ASSERT_NE(parser.InsertSection("Zero", "None such"), nullptr);
    // This section does not belong to the parser, so adding after it returns null and leaves the
    // model as it was.
    CIniFileParser::CSection stray("Nowhere");
    EXPECT_EQ(parser.AddSectionAfter("Lost", &stray), nullptr);
    parser.AddComment("tail");
    parser.AddEmptyLine();
    EXPECT_EQ(parsed.Written(),
              "[Zero]\r\n;head\r\n[One]\r\n[Three]\r\n[Two and a half]\r\n[Four]\r\n;tail\r\n\r\n");
}

// Sections looked up out of order are found through an index by name, which every insertion
// and deletion keeps; a name that stands twice is still found from the last lookup on, and an
// insertion or a deletion still takes the first of them from the head.
TEST(IniFileParser, LookupsOutOfOrderFollowEveryEdit)
{
    // Gives S0, Dup, S1 to S8, Dup, S9. The value of "after" tells which of the two Dup sections a
    // lookup reached.
    std::string text;
    for (int i = 0; i < 10; ++i)
    {
        text += FormatString("[S%d]\r\nn=%d\r\n", i, i);
        if (i == 0 || i == 8)
            text += FormatString("[Dup]\r\nafter=S%d\r\n", i);
    }
    ParsedFile parsed(text);
    ASSERT_TRUE(parsed.ok);
    CIniFileParser& parser = parsed.parser;
    // Returns "-" when the lookup fails. The calls are not independent: a successful one moves the
    // place from which the next search starts.
    const auto valueIn = [&](const char* section, const char* key) {
        std::string value;
        return parser.GetKeyValue(section, key, &value) ? value : std::string("-");
    };
    EXPECT_EQ(valueIn("s7", "n"), "7");
    EXPECT_EQ(valueIn("S2", "n"), "2");
    // The search goes on from S2, so it meets the Dup behind S8 first; after the lookup of S0
    // below, the same name gives the one behind S0.
    EXPECT_EQ(valueIn("Dup", "after"), "S8");
    EXPECT_EQ(valueIn("S0", "n"), "0");
    EXPECT_EQ(valueIn("Dup", "after"), "S0");

    ASSERT_NE(parser.InsertSection("New", "S3"), nullptr);
    EXPECT_TRUE(parser.DeleteSection("S5"));
    // Takes the Dup behind S0, the first from the head, wherever the last lookup ended. The one
    // behind S8 remains and is checked further down.
    EXPECT_TRUE(parser.DeleteSection("dup"));
    CIniFileParser::CSection* seven = nullptr;
    ASSERT_TRUE(parser.FindSection("S7", &seven));
    ASSERT_NE(parser.AddSectionAfter("After7", seven), nullptr);
    parser.AddSection("Tail");
    for (const char* name : {"Tail", "After7", "S9", "New", "S0", "Dup", "S1"})
    {
        SCOPED_TRACE(name);
        CIniFileParser::CSection* section = nullptr;
        ASSERT_TRUE(parser.FindSection(name, &section));
        EXPECT_TRUE(EqualNoCase(section->GetName(), name));
    }
    EXPECT_EQ(valueIn("Dup", "after"), "S8");
    EXPECT_FALSE(parser.FindSection("S5", nullptr));
    EXPECT_TRUE(parser.DeleteSection("New"));
    EXPECT_FALSE(parser.FindSection("New", nullptr));
    CStringArray names;
    parser.GetSectionNames("", &names);
    EXPECT_EQ(names, (CStringArray{"S0", "S1", "S2", "S3", "S4", "S6", "S7", "After7", "S8", "Dup", "S9", "Tail"}));
}

// The two flags of the number setters choose hexadecimal form and, for a new key, the place behind
// the last key line. Without the second flag a new line goes to the end of the section, which is
// why dword lands after the notes and the empty line.
TEST(IniFileParser, SettersKeepLinesInPlaceAndAddAfterTheLastKey)
{
    FixedTimeZone zone;
    ParsedFile parsed("[S]\r\nfirst=1\r\nsecond=2\r\n;notes\r\n\r\n");
    ASSERT_TRUE(parsed.ok);
    CIniFileParser& parser = parsed.parser;
    CIniFileParser::CSection* section = nullptr;
    ASSERT_TRUE(parser.FindSection("S", &section));
    // An existing line keeps its place and the spelling of its key; only the value changes.
    // Hexadecimal values are padded to the width of the type, so 255 as 16 bits becomes 0x00FF.
    EXPECT_TRUE(parser.SetKeyUInt16(section, "FIRST", 255, TRUE, TRUE));
    EXPECT_TRUE(parser.SetKeyUInt8(section, "byte", 7, FALSE, TRUE));
    EXPECT_TRUE(parser.SetKeyUInt16(section, "word", 65535, FALSE, TRUE));
    EXPECT_TRUE(parser.SetKeyUInt8(section, "hexbyte", 10, TRUE, TRUE));
    EXPECT_TRUE(parser.SetKeyUInt32(section, "decimal", 4294967295u, FALSE, TRUE));
    EXPECT_TRUE(parser.SetKeyValue(section, "text", "a b", TRUE));
    EXPECT_FALSE(parser.SetKeyValue(nullptr, "text", "a b", TRUE));

    LocalTimeFields fields;
    fields.year = 2011;
    fields.month = 3;
    fields.day = 4;
    fields.hour = 15;
    fields.minute = 7;
    TIME64 time = 0;
    ASSERT_TRUE(MakeLocalTime(fields, &time));
    // One point in time is written as two keys: the date as month-day-year, and the time on a
    // twelve-hour clock, where 15:07 becomes 03:07PM. Reading them back therefore checks the day
    // from one and the hour and minute from the other.
    EXPECT_TRUE(parser.SetKeyDate(section, "date", time, TRUE));
    EXPECT_TRUE(parser.SetKeyTime(section, "time", time, TRUE));
    EXPECT_TRUE(parser.SetKeyUInt32(section, "dword", 0xABC, TRUE, FALSE));
    EXPECT_EQ(parsed.Written(), "[S]\r\nfirst=0x00FF\r\nsecond=2\r\nbyte=7\r\nword=65535\r\nhexbyte=0x0A\r\n"
                                "decimal=4294967295\r\ntext=a b\r\ndate=03-04-2011\r\ntime=03:07PM\r\n"
                                ";notes\r\n\r\ndword=0x00000ABC\r\n");

    TIME64 date = 0;
    EXPECT_TRUE(parser.GetKeyDate("S", "date", &date));
    LocalTimeFields read;
    ASSERT_TRUE(BreakLocalTime(date, &read));
    EXPECT_EQ(read.year, 2011);
    EXPECT_EQ(read.month, 3);
    EXPECT_EQ(read.day, 4);
    TIME64 clock = 0;
    EXPECT_TRUE(parser.GetKeyTime("S", "time", &clock));
    ASSERT_TRUE(BreakLocalTime(clock, &read));
    EXPECT_EQ(read.hour, 15);
    EXPECT_EQ(read.minute, 7);
    // The key exists but its text is no date, so the read fails just as it does for a missing
    // section.
    EXPECT_FALSE(parser.GetKeyDate("S", "text", &date));
    EXPECT_FALSE(parser.GetKeyTime("None", "time", &clock));

    // Without a key line, a new line goes to the end even with the flag.
    CIniFileParser::CSection fresh("F");
    fresh.AddComment("c");
    fresh.AddLine("k", "v", TRUE);
    EXPECT_EQ(fresh.GetElements().back()->GetText(), "k");
}

// Checks the message sequence of a parse: started, length, then positions that rise. A second
// parse with the same parser must begin the sequence anew.
TEST(IniFileParser, ProgressIsPostedAndStartsOverWithEachParse)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += FormatString("[S%d]\r\nkey=%d\r\n", i, i);
    CRecordingProgress progress;
    ParsedFile parsed(text, &progress);
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(progress.texts, std::vector<std::string>{"Parsing File device.dcf ..."});
    ASSERT_GE(progress.posted.size(), 3u);
    EXPECT_EQ(progress.posted[0].message, CIniFileParser::WM_INI_PARSE_STARTED);
    EXPECT_EQ(progress.posted[1].message, CIniFileParser::WM_INI_PARSE_LENGTH);
    EXPECT_EQ(progress.posted[1].lParam, static_cast<INT_PTR>(text.size()));
    // A position goes out when more than a hundredth of the file has been read since the last.
    const UINT_PTR step = text.size() / 100;
    // The text has 3180 bytes, so a step is 31. Starting from 0 makes the first position obey the
    // same rule: it must be above 31.
    UINT_PTR last = 0;
    for (size_t i = 2; i < progress.posted.size(); ++i)
    {
        EXPECT_EQ(progress.posted[i].message, CIniFileParser::WM_INI_PARSE_POSITION);
        EXPECT_GT(progress.posted[i].wParam, last + step);
        EXPECT_LE(progress.posted[i].wParam, text.size());
        last = progress.posted[i].wParam;
    }
    // With these numbers the last position must lie above 3180 - 31 - 20 = 3129. The end of the
    // file itself need not be posted.
    EXPECT_GT(last, text.size() - step - 20);
    const size_t firstParse = progress.posted.size();

    // Parses the same file again without refilling or rewinding it, so Parse has to start from the
    // beginning by itself.
    ASSERT_TRUE(parsed.parser.Parse(&progress, "device.dcf"));
    ASSERT_GT(progress.posted.size(), firstParse + 2);
    EXPECT_EQ(progress.posted[firstParse].message, CIniFileParser::WM_INI_PARSE_STARTED);
    // The first position has to come by byte 82, 2 * 31 + 20. A last position carried over from
    // the first parse would hold it back far longer.
    EXPECT_LE(progress.posted[firstParse + 2].wParam, 2 * step + 20);

    // Writing counts the top-level elements written.
    progress.posted.clear();
    // Writes through the target given to Parse. These messages are not thinned out as in reading:
    // 200 sections give exactly 200 positions, with no start or length message.
    EXPECT_EQ(parsed.Written(), text);
    ASSERT_EQ(progress.posted.size(), 200u);
    EXPECT_EQ(progress.posted.front().wParam, 1u);
    EXPECT_EQ(progress.posted.back().wParam, 200u);
    EXPECT_EQ(progress.posted.back().message, CIniFileParser::WM_INI_PARSE_POSITION);
}

// Files larger than the read buffer: shifted a byte at a time, every kind of character of the
// repeating lines (a line end, a "[", a text run's end, a CR alone) falls on the buffer's edge once.
TEST(IniFileParser, FilesLargerThanTheReadBuffer)
{
    std::string body;
    for (int i = 100; i < 330; ++i)
        body += FormatString("[Section%d]\r\nParameterName=Value %d\r\rx\r\n;c\r\n", i, i);
    // One round of the body takes 14 + 28 + 4 = 46 bytes, and 230 rounds make 10580, enough to
    // pass the limit checked here.
    ASSERT_GT(body.size(), 10000u + 64u);
    // 48 shifts are more than the 46 bytes of one round, so each character of a round comes to
    // stand at a given offset at least once.
    for (int shift = 0; shift < 48; ++shift)
    {
        SCOPED_TRACE(shift);
        const std::string text = ";" + std::string(static_cast<size_t>(shift), 'p') + "\r\n" + body;
        ParsedFile parsed(text);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        std::string value;
        EXPECT_TRUE(parsed.parser.GetKeyValue("Section329", "ParameterName", &value));
        EXPECT_EQ(value, "Value 329");
        // The 230 sections and the comment line put in front of them.
        EXPECT_EQ(parsed.parser.GetElements().size(), 231u);
    }
}

// The grammar runs in loops: a long file needs no stack per line or per section.
TEST(IniFileParser, ParsesALongFileOnASmallStack)
{
    std::string text;
    for (int section = 0; section < 20000; ++section)
    {
        text += FormatString("[%X]\r\n", section);
        for (int key = 0; key < 9; ++key)
            text += FormatString("Key%d=%d\r\n", key, section);
    }
    // Carries the input to the thread and the results back. It lives on the stack of the test,
    // which is valid because the test joins the thread before leaving.
    struct Job
    {
        std::string* text;
        bool ok = false;
        size_t elements = 0;
    } job{&text};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // The text has 200000 lines, so 64 KB is less than one byte of stack per line; any recursion
    // by line or by section would overflow it.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      // A lambda without captures is needed to convert to the plain function
                      // pointer that pthread_create takes, hence the job passed as void*. The
                      // outcome is only stored here and checked after the join.
                      Job* job = static_cast<Job*>(argument);
                      ParsedFile parsed(*job->text);
                      job->ok = parsed.ok;
                      job->elements = parsed.parser.GetElements().size();
                      return nullptr;
                  },
                  &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(job.ok);
    EXPECT_EQ(job.elements, 20000u);
}

// Runs of empty lines and of empty comments are kept as they stand and written back line by line;
// elements added in the middle of the model, into a section that is not the last one, into one
// whose lines end before its empty lines, and sections inserted and deleted between others, all
// land where they were put. A section found before the edits is the same section after them.
TEST(IniFileParser, EditsAmongRunsOfEmptyLinesLandWhereTheyWerePut)
{
    const std::string text = "\n\n;\n;\n;top\n[A]\na=1\n\n\n;\n;\n;x\n[B]\nb=2\n\n[C]\nc=3\n";
    ParsedFile parsed(text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    std::string crlf = text;
    // The inserted CR pushes the LF to at + 1, so the search resumes at at + 2; from at + 1 it
    // would find the same LF again without end.
    for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, "\r");
    EXPECT_EQ(parsed.Written(), crlf);
    CIniFileParser& parser = parsed.parser;
    size_t emptyLines = 0;
    size_t comments = 0;
    for (const auto& element : parser.GetElements())
    {
        emptyLines += element->IsEmptyLine() ? 1 : 0;
        comments += element->IsComment() ? 1 : 0;
    }
    // Two empty lines, three comments and the sections A, B and C. Lines after a header belong to
    // that section and are not counted here.
    EXPECT_EQ(parser.GetElements().size(), 8u);
    EXPECT_EQ(emptyLines, 2u);
    EXPECT_EQ(comments, 3u);

    CIniFileParser::CSection* a = nullptr;
    CIniFileParser::CSection* c = nullptr;
    ASSERT_TRUE(parser.FindSection("A", &a));
    // The key a, two empty lines and three comments, two of them empty.
    ASSERT_EQ(a->GetElements().size(), 6u);
    // With the flag the new key goes directly behind a=1, ahead of the empty lines, while the
    // three calls below append to the very end of the section.
    EXPECT_TRUE(parser.SetKeyValue(a, "a2", "v", TRUE));
    a->AddEmptyLine();
    a->AddComment("");
    a->AddComment("t");
    ASSERT_TRUE(parser.FindSection("C", &c));
    EXPECT_TRUE(parser.SetKeyValue(c, "c2", "w", FALSE));
    CIniFileParser::CSection* n = parser.InsertSection("N", "A");
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(parser.SetKeyValue(n, "n", "1", TRUE));
    EXPECT_TRUE(parser.SetKeyValue(c, "c3", "x", FALSE));
    EXPECT_TRUE(parser.SetKeyValue(a, "a", "one", TRUE));
    EXPECT_TRUE(parser.DeleteSection("B"));
    parser.AddEmptyLine();
    parser.AddEmptyLine();
    parser.AddComment("end");
    for (int i = 0; i < 3000; ++i)
        parser.AddSection(FormatString("S%d", i));
    // The pointer was taken before sections were inserted, deleted and added by the thousand; it
    // must still refer to the same section.
    EXPECT_EQ(a->GetName(), "A");
    EXPECT_TRUE(parser.SetKeyValue(a, "last", "z", FALSE));
    const std::string expected =
        "\r\n\r\n;\r\n;\r\n;top\r\n[A]\r\na=one\r\na2=v\r\n\r\n\r\n;\r\n;\r\n;x\r\n\r\n;\r\n;t\r\nlast=z\r\n"
        "[N]\r\nn=1\r\n[C]\r\nc=3\r\nc2=w\r\nc3=x\r\n\r\n\r\n;end\r\n[S0]\r\n[S1]\r\n[S2]\r\n[S3]\r\n[S4]\r\n";
    // Compares only the start of the text, up to S4; the number of elements below covers the rest.
    EXPECT_EQ(parsed.Written().substr(0, expected.size()), expected);
    std::string value;
    EXPECT_TRUE(parser.GetKeyValue("c", "C3", &value));
    EXPECT_EQ(value, "x");
    EXPECT_FALSE(parser.GetKeyValue("S2999", "none", &value));
    // 8 at first, N added and B removed, then two empty lines, one comment and 3000 sections: 8 +
    // 1 - 1 + 3 + 3000 = 3011.
    EXPECT_EQ(parser.GetElements().size(), 3011u);
}

// Texts of every length read back as they were: at the bounds of a one-byte length, of the
// segments texts are kept in, and far beyond them; a value set again replaces the old one.
TEST(IniFileParser, TextsOfEveryLengthReadBackAsTheyWere)
{
    std::string text;
    const size_t lengths[] = {1, 127, 128, 255, 4095, 4096, 65536, 70000};
    for (size_t length : lengths)
        text += FormatString("[S%zu]\r\nkey=", length) + std::string(length, 'v') + "\r\n;" +
                std::string(length, 'c') + "\r\n";
    // Adds a long section name and, at the other extreme, a value of length zero.
    text += "[" + std::string(300, 'N') + "]\r\nk=\r\n";
    ParsedFile parsed(text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // The input already has the writer's form, with CR LF and no blanks to trim, so it must come
    // back byte for byte.
    EXPECT_EQ(parsed.Written(), text);
    CIniFileParser& parser = parsed.parser;
    for (size_t length : lengths)
    {
        SCOPED_TRACE(length);
        std::string value;
        ASSERT_TRUE(parser.GetKeyValue(FormatString("S%zu", length), "key", &value));
        EXPECT_EQ(value, std::string(length, 'v'));
    }
    CIniFileParser::CSection* section = nullptr;
    // The name is asked for in lower case, so the comparison without regard to case is tried over
    // its full length too.
    ASSERT_TRUE(parser.FindSection(std::string(300, 'n'), &section));
    CIniFileParser::CSectionLine* line = nullptr;
    ASSERT_TRUE(section->FindLine("K", &line));
    EXPECT_EQ(line->GetValue(), "");
    // Grows the value from nothing to 5000 characters and then shrinks it; no remainder of the
    // long text may show behind "short".
    EXPECT_TRUE(line->SetValue(std::string(5000, 'w')));
    EXPECT_EQ(line->GetValue(), std::string(5000, 'w'));
    EXPECT_TRUE(line->SetValue("short"));
    std::string value;
    EXPECT_TRUE(parser.GetKeyValue(section, "k", &value));
    EXPECT_EQ(value, "short");
}

// Thousands of sections found out of order through the index while many are deleted, and a name
// held several times counted down to the one that remains.
TEST(IniFileParser, TheIndexFollowsManyNamesAndRepeatedOnes)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
    {
        text += FormatString("[S%d]\r\nn=%d\r\n", i, i);
        if (i % 1000 == 999)
            text += FormatString("[Repeated]\r\nafter=%d\r\n", i);
    }
    ParsedFile parsed(text);
    ASSERT_TRUE(parsed.ok);
    CIniFileParser& parser = parsed.parser;
    // The name stands behind S999, S1999 and S2999, and the count ignores case.
    EXPECT_EQ(parser.CountSections("REPEATED"), 3u);
    for (int i = 2999; i >= 0; i -= 7)
    {
        std::string value;
        ASSERT_TRUE(parser.GetKeyValue(FormatString("s%d", i), "N", &value)) << i;
        EXPECT_EQ(value, std::to_string(i));
    }
    // Removes the sections whose number is divisible by 3. The loop after it asks for all 3000
    // numbers from the top down, so both the deleted and the kept names are checked.
    for (int i = 0; i < 3000; i += 3)
        ASSERT_TRUE(parser.DeleteSection(FormatString("S%d", i))) << i;
    for (int i = 2999; i >= 0; --i)
        ASSERT_EQ(parser.FindSection(FormatString("S%d", i), nullptr), i % 3 != 0) << i;
    // The first of a repeated name goes first; the last one left is found as the only one.
    std::string value;
    for (size_t left : {2u, 1u})
    {
        ASSERT_TRUE(parser.DeleteSection("repeated"));
        EXPECT_EQ(parser.CountSections("Repeated"), left);
    }
    // Moves the starting point of the search near the head before the repeated name is looked up.
    // The deletions took the ones behind S999 and S1999, so the value must be 2999.
    ASSERT_TRUE(parser.FindSection("S1", nullptr));
    EXPECT_TRUE(parser.GetKeyValue("Repeated", "after", &value));
    EXPECT_EQ(value, "2999");
    ASSERT_TRUE(parser.DeleteSection("Repeated"));
    EXPECT_EQ(parser.CountSections("Repeated"), 0u);
    EXPECT_FALSE(parser.FindSection("Repeated", nullptr));
}

}  // namespace
}  // namespace IniFileParserTestLocal
