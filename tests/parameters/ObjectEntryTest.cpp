/*
 * These tests drive a single object entry through its conversions: text to stored bytes and back,
 * type names, access rights, flags, copying, XML and the binary archive. A value's bytes are
 * interpreted through the entry's data type, so the type has to be set before a text is converted.
 * Most tests run a table of inputs against the expected results, including what the entry holds
 * after a refused input. EntryXml serves as a compact comparison of the descriptive fields, while
 * values are compared separately because neither XML nor the archive carries them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EntryTestSupport.h"
#include "core/ConversionFixtures.h"
#include "parameters/ObjectEntry.h"
#include "parameters/ObjectFilter.h"
#include "platform/Archive.h"

namespace ObjectEntryTestLocal
{
namespace
{

using Bytes = std::vector<BYTE>;

namespace
{
// Readable access is the default here because GetValue refuses a write-only entry, which would
// make the helpers below report failures.
CObjectEntry Entry(INT32 dataType, const char* access = "RW")
{
    CObjectEntry entry;
    entry.SetDataType(dataType);
    entry.SetAccessTypeFromText(access);
    return entry;
}

// The buffer takes its size from the entry because GetValue accepts just the exact size. An entry
// without a value gives an empty vector and skips the call, which would fail with size 0.
Bytes Value(const CObjectEntry& entry)
{
    Bytes value(entry.GetValueSize());
    if (!value.empty())
    {
        EXPECT_TRUE(entry.GetValue(value.data(), static_cast<DWORD>(value.size())));
    }
    return value;
}

std::string Text(const CObjectEntry& entry, INT32 format)
{
    // The preset text separates two outcomes: a refused call gives "(failed)", while a call that
    // reports success without writing would show "(untouched)".
    std::string text = "(untouched)";
    if (!entry.GetValueText(&text, format))
        return "(failed)";
    return text;
}
} // namespace

TEST(ObjectEntry, ValueTextsPerTypeAndFormat)
{
    struct Case
    {
        INT32 dataType;
        const char* text;
        bool accepted;
        // The bytes are listed lowest first, and a refused text has an expected content too.
        Bytes stored;
        const char* decimal;
        const char* hexadecimal;
    };
    // Hexadecimal input is a bit pattern of the type's width, so 0x8000 is stored as 00 80 and
    // reads as -32768 in INTEGER16. The same holds for REAL32, where 0x3FC00000 is 1.5. For
    // 1234.5678 the three-decimal text 1234.568 would not read back to the same float, so the
    // longer 1234.5677 is given. Hexadecimal output is padded to the type's size, as in 0x00FF.
    const Case cases[] = {
        {CObjectEntry::DT_INTEGER16, "0x8000", true, {0x00, 0x80}, "-32768", "0x8000"},
        {CObjectEntry::DT_INTEGER16, "-32768", true, {0x00, 0x80}, "-32768", "0x8000"},
        {CObjectEntry::DT_UNSIGNED64, "18446744073709551615", true, Bytes(8, 0xFF), "18446744073709551615",
         "0xFFFFFFFFFFFFFFFF"},
        {CObjectEntry::DT_INTEGER64, "-2", true, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-2",
         "0xFFFFFFFFFFFFFFFE"},
        {CObjectEntry::DT_REAL32, "1.5", true, {0x00, 0x00, 0xC0, 0x3F}, "1.500", "1.500"},
        {CObjectEntry::DT_REAL32, "0x3FC00000", true, {0x00, 0x00, 0xC0, 0x3F}, "1.500", "1.500"},
        // Three decimals where they give the value back exactly; else the shortest decimals
        // that do, never an exponent.
        {CObjectEntry::DT_REAL32, "0.1", true, {0xCD, 0xCC, 0xCC, 0x3D}, "0.100", "0.100"},
        {CObjectEntry::DT_REAL32, "0.0001", true, {0x17, 0xB7, 0xD1, 0x38}, "0.0001", "0.0001"},
        {CObjectEntry::DT_REAL32, "-0.0005", true, {0x6F, 0x12, 0x03, 0xBA}, "-0.0005", "-0.0005"},
        {CObjectEntry::DT_REAL32, "1234.5678", true, {0x2B, 0x52, 0x9A, 0x44}, "1234.5677", "1234.5677"},
        {CObjectEntry::DT_REAL32, "0x00000001", true, {0x01, 0x00, 0x00, 0x00},
         "0.000000000000000000000000000000000000000000001", "0.000000000000000000000000000000000000000000001"},
        {CObjectEntry::DT_REAL32, "0x7F7FFFFF", true, {0xFF, 0xFF, 0x7F, 0x7F},
         "340282346638528859811704183484516925440.000", "340282346638528859811704183484516925440.000"},
        {CObjectEntry::DT_INTEGER8, "-1", true, {0xFF}, "-1", "0xFF"},
        {CObjectEntry::DT_UNSIGNED8, "200", true, {0xC8}, "200", "0xC8"},
        {CObjectEntry::DT_UNSIGNED16, "0x00FF", true, {0xFF, 0x00}, "255", "0x00FF"},
        {CObjectEntry::DT_INTEGER32, "-100000", true, {0x60, 0x79, 0xFE, 0xFF}, "-100000", "0xFFFE7960"},
        {CObjectEntry::DT_UNSIGNED32, "4294967295", true, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295", "0xFFFFFFFF"},
        {CObjectEntry::DT_BOOLEAN, "true", true, {0x01}, "TRUE", "TRUE"},
        {CObjectEntry::DT_BOOLEAN, "False", true, {0x00}, "FALSE", "FALSE"},
        // A number 0 or 1, as other tools write the byte; any other text is refused.
        {CObjectEntry::DT_BOOLEAN, "1", true, {0x01}, "TRUE", "TRUE"},
        {CObjectEntry::DT_BOOLEAN, "0x00", true, {0x00}, "FALSE", "FALSE"},
        {CObjectEntry::DT_BOOLEAN, "yes", false, {0x00}, "FALSE", "FALSE"},
        {CObjectEntry::DT_BOOLEAN, "2", false, {0x00}, "FALSE", "FALSE"},
        {CObjectEntry::DT_VISIBLE_STRING, "ZUNA2 \xB5s", true, {'Z', 'U', 'N', 'A', '2', ' ', 0xB5, 's'},
         "ZUNA2 \xB5s", "ZUNA2 \xB5s"},
        // A number the converter refuses leaves a zero value of the type's size.
        {CObjectEntry::DT_UNSIGNED8, "256", false, {0x00}, "0", "0x00"},
        {CObjectEntry::DT_INTEGER16, "12a", false, {0x00, 0x00}, "0", "0x0000"},
        {CObjectEntry::DT_UNSIGNED32, "0x100000000", false, {0, 0, 0, 0}, "0", "0x00000000"},
        // No value at all: an empty string, and types without a text form.
        {CObjectEntry::DT_VISIBLE_STRING, "", false, {}, "(failed)", "(failed)"},
        {CObjectEntry::DT_DOMAIN, "0x00", false, {}, "(failed)", "(failed)"},
        {CObjectEntry::DT_UNKNOWN, "1", false, {}, "(failed)", "(failed)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.dataType) + ", text \"" + c.text + "\"");
        CObjectEntry entry = Entry(c.dataType);
        // Comparing with FALSE turns the integer result into a bool, so that it can be matched
        // with the table's flag.
        EXPECT_EQ(entry.SetValueFromText(c.text) != FALSE, c.accepted);
        // This runs for refused texts as well: a numeric type is left with zero bytes, while an
        // empty string leaves no value.
        EXPECT_EQ(Value(entry), c.stored);
        EXPECT_EQ(Text(entry, CObjectEntry::FORMAT_DECIMAL), c.decimal);
        EXPECT_EQ(Text(entry, CObjectEntry::FORMAT_HEXADECIMAL), c.hexadecimal);
        // A new entry shows its value in hexadecimal; other format numbers mean decimal.
        EXPECT_EQ(Text(entry, CObjectEntry::FORMAT_ENTRY), c.hexadecimal);
        // 7 stands for a format number the entry does not know.
        EXPECT_EQ(Text(entry, 7), c.decimal);
        // What a file is given reads back to the same value.
        if (c.accepted)
        {
            // Refused rows are left out because some of them have "(failed)" as their text. The
            // decimal text is used since it has to restore the exact bytes, even for the longest
            // REAL32 texts.
            CObjectEntry back = Entry(c.dataType);
            EXPECT_TRUE(back.SetValueFromText(c.decimal));
            EXPECT_EQ(Value(back), c.stored);
        }
    }
}

TEST(ObjectEntry, ValueTextNeedsTheTypesSizeAndReadAccess)
{
    CObjectEntry entry = Entry(CObjectEntry::DT_UNSIGNED16);
    const BYTE three[] = {1, 2, 3};
    // SetValue takes three bytes although UNSIGNED16 has two; the mismatch shows up when a text is
    // asked for. Changing the type keeps the bytes, so the same three then read as a string.
    EXPECT_TRUE(entry.SetValue(three, 3));
    EXPECT_EQ(Text(entry, CObjectEntry::FORMAT_DECIMAL), "(failed)");
    EXPECT_TRUE(entry.SetDataType(CObjectEntry::DT_VISIBLE_STRING));
    EXPECT_EQ(Text(entry, CObjectEntry::FORMAT_DECIMAL), "\x01\x02\x03");

    CObjectEntry writeOnly = Entry(CObjectEntry::DT_UNSIGNED16, "wo");
    // Write-only access does not stop a value from being set, just from being read back.
    EXPECT_TRUE(writeOnly.SetValueFromText("7"));
    // The two marker bytes prove that a refused read leaves the caller's buffer alone.
    BYTE buffer[2] = {0xAA, 0xBB};
    EXPECT_FALSE(writeOnly.GetValue(buffer, 2));
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(buffer[1], 0xBB);
    // GetValueText reports success here and gives a fixed notice in place of the number, so its
    // result alone does not tell that a value was read.
    EXPECT_EQ(Text(writeOnly, CObjectEntry::FORMAT_DECIMAL), "Can't be read!");

    // GetValue wants exactly the value's size.
    CObjectEntry readable = Entry(CObjectEntry::DT_UNSIGNED16);
    EXPECT_TRUE(readable.SetValueFromText("0x1234"));
    BYTE big[3] = {0, 0, 0};
    // Both a larger and a zero size are refused, as is a null buffer. With size 2 the value 0x1234
    // arrives as 34 12, so the first byte is 0x34.
    EXPECT_FALSE(readable.GetValue(big, 3));
    EXPECT_FALSE(readable.GetValue(big, 0));
    EXPECT_FALSE(readable.GetValue(nullptr, 2));
    EXPECT_TRUE(readable.GetValue(big, 2));
    EXPECT_EQ(big[0], 0x34);
    EXPECT_TRUE(readable.IsValueEqual(big, 2));
    EXPECT_FALSE(readable.IsValueEqual(big, 3));
    // A size of zero is reported as a failure, yet it still drops the value held before, which the
    // next two checks confirm.
    EXPECT_FALSE(readable.SetValue(big, 0));
    EXPECT_FALSE(readable.HasValue());
    EXPECT_EQ(Text(readable, CObjectEntry::FORMAT_DECIMAL), "(failed)");
}

// Only UNSIGNED16 explains a refused text, and only when asked to: file readers pass FALSE.
TEST(ObjectEntry, OnlyUnsigned16RefusalsShowAMessage)
{
    MessageCapture capture;
    CObjectEntry u16 = Entry(CObjectEntry::DT_UNSIGNED16);
    EXPECT_FALSE(u16.SetValueFromText("70000", FALSE));
    EXPECT_TRUE(capture.Shown().empty());
    EXPECT_FALSE(u16.SetValueFromText("70000"));
    // Exactly one captured text shows that the earlier call with FALSE added nothing. Stopping
    // here on a mismatch also protects the access to the first element below.
    ASSERT_EQ(capture.Texts(), std::vector<std::string>{"Value is too large!"});
    EXPECT_EQ(capture.Shown()[0].caption, "Data Conversion");

    CObjectEntry u32 = Entry(CObjectEntry::DT_UNSIGNED32);
    EXPECT_FALSE(u32.SetValueFromText("x"));
    // The count stays at one: the refused UNSIGNED32 text adds no message even though the default
    // for showing it is in force.
    EXPECT_EQ(capture.Shown().size(), 1u);
}

TEST(ObjectEntry, DataTypeNamesAndNumbers)
{
    struct Case
    {
        INT32 set;
        // The number kept can differ from the one set. 0x10007 loses its high part and becomes 7,
        // while 10 and -1 match no known type and become 0.
        INT32 held;
        const char* name;
        const char* display;
        DWORD bytes;
        // Words are bytes divided by two and rounded down, so a one-byte type counts 0 words.
        DWORD words;
        const char* hexText;
        const char* decimalText;
    };
    const Case cases[] = {
        {1, 1, "Boolean", "Boolean", 1, 0, "0x01", "1"},
        {3, 3, "Int16", "Signed 16-Bit", 2, 1, "0x03", "3"},
        {8, 8, "Float", "32-Bit Floating Point", 4, 2, "0x08", "8"},
        {9, 9, "String", "String", 0, 0, "0x09", "9"},
        {15, 15, "Domain", "Domain", 0, 0, "0x0F", "15"},
        {27, 27, "UInt64", "Unsigned 64-Bit", 8, 4, "0x1B", "27"},
        {0x10007, 7, "UInt32", "Unsigned 32-Bit", 4, 2, "0x07", "7"},
        {10, 0, "Unknown", "Unknown", 0, 0, "0x00", "0"},
        {-1, 0, "Unknown", "Unknown", 0, 0, "0x00", "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        CObjectEntry entry;
        EXPECT_TRUE(entry.SetDataType(c.set));
        EXPECT_EQ(entry.GetDataType(), c.held);
        std::string text;
        EXPECT_TRUE(entry.GetDataTypeName(&text));
        EXPECT_EQ(text, c.name);
        EXPECT_TRUE(entry.GetDataTypeDisplayName(&text));
        EXPECT_EQ(text, c.display);
        EXPECT_EQ(entry.GetDataTypeSize(), c.bytes);
        EXPECT_EQ(entry.GetValueSizeInWords(), c.words);
        EXPECT_TRUE(entry.GetDataTypeText(&text));
        EXPECT_EQ(text, c.hexText);
        // A plain decimal text switches the entry to decimal display, and the type number follows
        // that setting: 27 changes from "0x1B" to "27".
        entry.SetDisplayFormatFromText("1");
        EXPECT_TRUE(entry.GetDataTypeText(&text));
        EXPECT_EQ(text, c.decimalText);
    }

    CObjectEntry entry;
    entry.SetDataTypeFromName("UInt16");
    EXPECT_EQ(entry.GetDataType(), CObjectEntry::DT_UNSIGNED16);
    // An unknown name does not keep the previous type but resets it to DT_UNKNOWN.
    entry.SetDataTypeFromName("uint16"); // names compare with case
    EXPECT_EQ(entry.GetDataType(), CObjectEntry::DT_UNKNOWN);
    entry.SetDataTypeFromLongName("Signed 64-Bit Integer");
    EXPECT_EQ(entry.GetDataType(), CObjectEntry::DT_INTEGER64);
    // Short and long names are separate sets, so the short form is refused here although it
    // resembles the long one.
    entry.SetDataTypeFromLongName("Int64");
    EXPECT_EQ(entry.GetDataType(), CObjectEntry::DT_UNKNOWN);
}

TEST(ObjectEntry, AccessTypeTexts)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* xml;
        const char* dcf;
        bool writable;
        bool readable;
    };
    // Case does not matter on input. The XML text folds "rww" and "rwr" into "RW", while the DCF
    // text keeps them apart. A text that is not recognised is reported as refused and leaves the
    // entry read-only.
    const Case cases[] = {
        {"RW", true, "RW", "rw", true, true},      {"rww", true, "RW", "rww", true, true},
        {"RWR", true, "RW", "rwr", true, true},    {"wo", true, "WO", "wo", false, false},
        {"Ro", true, "RO", "ro", false, true},     {"CONST", true, "Const", "const", false, true},
        {"read", false, "RO", "ro", false, true},  {"", false, "RO", "ro", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CObjectEntry entry;
        EXPECT_EQ(entry.SetAccessTypeFromText(c.text) != FALSE, c.accepted);
        std::string text;
        EXPECT_TRUE(entry.GetAccessTypeText(&text));
        EXPECT_EQ(text, c.xml);
        EXPECT_TRUE(entry.GetAccessTypeDcfText(&text));
        EXPECT_EQ(text, c.dcf);
        EXPECT_EQ(entry.IsWritable() != FALSE, c.writable);
        EXPECT_EQ(entry.IsReadable() != FALSE, c.readable);
    }
}

TEST(ObjectEntry, FlagsMappingAndDisplayFormat)
{
    CObjectEntry entry = Entry(CObjectEntry::DT_UNSIGNED32, "rw");
    EXPECT_TRUE(entry.IsWritable());
    // The flags work on top of the access type, which stays "rw": 1 takes away writing and 2 takes
    // away reading. Each call replaces the former flags, so setting 2 gives writing back.
    entry.SetObjFlags(1);
    EXPECT_FALSE(entry.IsWritable());
    EXPECT_TRUE(entry.IsReadable());
    entry.SetObjFlagsText("2");
    EXPECT_TRUE(entry.IsWritable());
    EXPECT_FALSE(entry.IsReadable());
    // A text that is not a number sets the flags to 0, which lifts both restrictions instead of
    // keeping the last one.
    entry.SetObjFlagsText("x3");
    EXPECT_EQ(entry.GetObjFlags(), 0u);

    struct Keyword
    {
        const char* text;
        bool accepted;
        bool mapped;
    };
    // Keywords compare with case, so "Optional" is refused and leaves the entry unmapped.
    const Keyword keywords[] = {{"optional", true, true}, {"TPDO", true, true}, {"default", true, true},
                                {"no", true, false},      {"", false, false},   {"Optional", false, false}};
    for (const Keyword& k : keywords)
    {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(entry.SetPdoMappingFromKeyword(k.text) != FALSE, k.accepted);
        EXPECT_EQ(entry.IsPdoMappable() != FALSE, k.mapped);
    }
    entry.SetPdoMapping(0x101); // the low 8 bits
    EXPECT_TRUE(entry.IsPdoMappable());
    // The low byte of 0x100 is 0, so the mapping is off even though the number itself is not zero.
    entry.SetPdoMapping(0x100);
    EXPECT_FALSE(entry.IsPdoMappable());
    // Constant access outweighs the mapping: the entry counts as not mappable although its mapping
    // is 1.
    entry.SetPdoMappingFromText("1");
    entry.SetAccessTypeFromText("const");
    EXPECT_FALSE(entry.IsPdoMappable());

    struct Format
    {
        const char* text;
        bool accepted;
        const char* shown;
    };
    // The text decides just the format, never the value, which stays 384 or 0x0180. Letters that
    // are hexadecimal digits select hexadecimal, so "abc" does. The rows share one entry, and
    // "12G" follows a hexadecimal row, so its "384" shows that a refused text falls back to
    // decimal.
    const Format formats[] = {{"$NODEID+0x180", true, "0x0180"}, {"384", true, "384"},
                              {"0x0064", true, "0x0180"},        {"12G", false, "384"},
                              {"abc", true, "0x0180"}};
    CObjectEntry value = Entry(CObjectEntry::DT_UNSIGNED16);
    value.SetValueFromText("384");
    for (const Format& f : formats)
    {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(value.SetDisplayFormatFromText(f.text) != FALSE, f.accepted);
        EXPECT_EQ(Text(value, CObjectEntry::FORMAT_ENTRY), f.shown);
    }
}

TEST(ObjectEntry, TextFieldsAndTheirFailures)
{
    CObjectEntry entry;
    EXPECT_TRUE(entry.SetIndexFromText("0x1018"));
    EXPECT_EQ(entry.GetIndex(), 0x1018);
    // 0x10180 does not fit 16 bits; the index becomes 0 and does not keep 0x1018.
    EXPECT_FALSE(entry.SetIndexFromText("0x10180"));
    EXPECT_EQ(entry.GetIndex(), 0);
    // Sub-index texts are hexadecimal without a prefix too: "0A" is 10, and "100" means 256, which
    // is one more than a byte holds.
    EXPECT_TRUE(entry.SetSubIndexFromText("0A"));
    EXPECT_EQ(entry.GetSubIndex(), 0x0A);
    EXPECT_FALSE(entry.SetSubIndexFromText("100"));
    EXPECT_EQ(entry.GetSubIndex(), 0);
    EXPECT_TRUE(entry.SetObjectTypeFromText("9"));
    std::string text;
    EXPECT_TRUE(entry.GetObjectTypeText(&text));
    EXPECT_EQ(text, "9");
    // The object type is read as decimal and has to fit a byte, so 256 is refused and leaves 0.
    EXPECT_FALSE(entry.SetObjectTypeFromText("256"));
    EXPECT_TRUE(entry.GetObjectTypeText(&text));
    EXPECT_EQ(text, "0");
    EXPECT_FALSE(entry.GetParameterName(nullptr));
    EXPECT_FALSE(entry.GetAccessTypeText(nullptr));
}

TEST(ObjectEntry, CopyCloneAndIdentity)
{
    CObjectFilter filter;
    CObjectEntry source = Entry(CObjectEntry::DT_UNSIGNED16, "rww");
    source.SetIndex(0x6040);
    source.SetSubIndex(0);
    source.SetParameterName("Controlword");
    source.SetObjectType(7);
    source.SetLowLimit("0");
    source.SetHighLimit("0xFFFF");
    source.SetDefaultValue("0x0006");
    source.SetPdoMapping(1);
    source.SetObjFlags(2);
    source.SetDisplayFormatFromText("15");
    source.SetValueFromText("15");
    source.SetObjectFilter(&filter);

    CObjectEntry target;
    CObjectFilter targetFilter;
    // The two filters differ on purpose. If CopyFrom took over the source's filter, the target
    // would hide its internal name further down.
    targetFilter.SetHideInternalObjects(FALSE);
    target.SetObjectFilter(&targetFilter);
    EXPECT_TRUE(target.CopyFrom(&source));
    EXPECT_EQ(EntryXml(target), EntryXml(source));
    // The value and the display format do not appear in the XML, so they need their own checks.
    EXPECT_TRUE(target.HasSameValue(source));
    EXPECT_EQ(Text(target, CObjectEntry::FORMAT_ENTRY), "15");
    EXPECT_TRUE(target.IsSameObject(&source));
    // The target keeps its own filter, which shows internal objects.
    source.SetParameterName("Internal Controlword");
    target.SetParameterName("Internal Controlword");
    EXPECT_FALSE(source.IsVisible());
    EXPECT_TRUE(target.IsVisible());

    std::unique_ptr<CObjectEntryBase> clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    // The exact class is confirmed before the static_cast below depends on it.
    ASSERT_TRUE(clone->IsKindOf(RUNTIME_CLASS(CObjectEntry)));
    // The source is hidden by its filter at this point, but the clone is visible under the same
    // name, so a clone does not take that filter along.
    EXPECT_TRUE(clone->IsVisible());
    EXPECT_TRUE(static_cast<CObjectEntry*>(clone.get())->HasSameValue(source));
    EXPECT_TRUE(target.CopyFrom(&target));
    EXPECT_FALSE(target.CopyFrom(nullptr));

    CObjectEntry other;
    other.SetIndex(0x6040);
    other.SetSubIndex(1);
    EXPECT_FALSE(other.IsSameObject(&source));
    // An entry without a value differs from one that has a value, whereas two entries without
    // values count as equal.
    EXPECT_FALSE(other.HasSameValue(source));
    EXPECT_TRUE(other.HasSameValue(CObjectEntry())); // neither has a value
    // A plain entry answers a search with itself when both numbers match. 0x101 is not cut down to
    // 1, so it finds nothing.
    EXPECT_EQ(other.FindEntry(0x6040, 1), &other);
    EXPECT_EQ(other.FindEntry(0x6040, 0x101), nullptr);
    // The base class has no copy to offer and returns null, so a caller holding a base pointer has
    // to check the result.
    EXPECT_EQ(CObjectEntryBase().Clone(), nullptr);
}

TEST(ObjectEntry, XmlAttributesInTheirOrder)
{
    // "rwr" is written as "RW", so the finer access type does not survive in XML. The value 5 is
    // not written either; the DefaultValue shown is the separate text set above.
    CObjectEntry entry = Entry(CObjectEntry::DT_UNSIGNED32, "rwr");
    entry.SetIndex(0x1017);
    entry.SetParameterName("Producer <heartbeat>");
    entry.SetObjectType(7);
    entry.SetDefaultValue("0");
    entry.SetValueFromText("5");
    // A new entry has no object flags and writes none; empty texts are left out.
    EXPECT_EQ(EntryXml(entry),
              "<R>\n<ObjectEntry Index=\"0x1017\" SubIndex=\"0x00\" ParameterName=\"Producer &lt;heartbeat&gt;\" "
              "ObjectType=\"7\" DataType=\"UInt32\" AccessType=\"RW\" DefaultValue=\"0\" PDOMapping=\"0\">\n"
              "</ObjectEntry></R>\n");
    // A reset entry is not the same as a new one: its flags are written as "0", while a new entry
    // leaves that attribute out. The parameter name is written even when empty, unlike the limits
    // and the default value.
    EXPECT_TRUE(entry.Reset());
    EXPECT_EQ(EntryXml(entry), "<R>\n<ObjectEntry Index=\"0x0000\" SubIndex=\"0x00\" ParameterName=\"\" ObjectType=\"0\" "
                                 "DataType=\"Unknown\" AccessType=\"RO\" PDOMapping=\"0\" ObjFlags=\"0\">\n"
                                 "</ObjectEntry></R>\n");
    EXPECT_FALSE(entry.HasValue());
    EXPECT_FALSE(entry.WriteXml(nullptr));
}

TEST(ObjectEntry, ReadXmlSetsThePresentAttributesOnly)
{
    XML_PARSER document;
    ASSERT_TRUE(LoadText(document, "<ObjectEntry Index=\"0x2000\" SubIndex=\"0x03\" ParameterName=\"Gain\" "
                                   "ObjectType=\"7\" DataType=\"Int32\" AccessType=\"rww\" LowLimit=\"-5\" "
                                   "HighLimit=\"5\" PDOMapping=\"1\" ObjFlags=\"1\"/>"));
    CObjectEntry entry;
    // The document has no DefaultValue, so this text must still be there after reading.
    entry.SetDefaultValue("kept");
    EXPECT_TRUE(entry.ReadXml(&document));
    EXPECT_EQ(EntryXml(entry), "<R>\n<ObjectEntry Index=\"0x2000\" SubIndex=\"0x03\" ParameterName=\"Gain\" "
                                 "ObjectType=\"7\" DataType=\"Int32\" AccessType=\"RW\" LowLimit=\"-5\" "
                                 "HighLimit=\"5\" DefaultValue=\"kept\" PDOMapping=\"1\" ObjFlags=\"1\">\n"
                                 "</ObjectEntry></R>\n");
    std::string text;
    // The finer "rww" is kept from the attribute, although the XML written above shows "RW".
    entry.GetAccessTypeDcfText(&text);
    EXPECT_EQ(text, "rww");
    EXPECT_FALSE(entry.ReadXml(nullptr));
}

TEST(ObjectEntry, ArchiveLayout)
{
    CObjectEntry entry = Entry(CObjectEntry::DT_INTEGER16, "wo");
    entry.SetIndex(0x2001);
    entry.SetSubIndex(2);
    entry.SetParameterName("Ab");
    entry.SetObjectType(7);
    entry.SetPdoMapping(1);
    entry.SetLowLimit("-1");
    entry.SetDefaultValue("0");
    entry.SetObjFlags(3);
    entry.SetValueFromText("5");
    // An archive made without bytes collects what is written, and one made from bytes is read.
    // Serialize handles both directions, so the order of fields has to match between them.
    CArchive ar;
    entry.Serialize(ar);
    // Numbers are stored lowest byte first and each text follows a length byte: index 0x2001 is 01
    // 20 and "Ab" is 2, 'A', 'b'. The flags are stored as a text, here '3'. The base part and the
    // entry part each begin with their own four-byte version.
    const Bytes stored = {1, 0, 0, 0, 0x01, 0x20, 2, 'A', 'b', 7,         // base
                          1, 0, 0, 0, 2, 3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, // version, sub, type, access, PDO
                          2, '-', '1', 0, 1, '0', 1, '3'};                   // limits, default, flags
    EXPECT_EQ(ar.GetBuffer(), stored);

    CObjectEntry loaded;
    loaded.SetValueFromText("1");
    CArchive in(stored);
    loaded.Serialize(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(EntryXml(loaded), EntryXml(entry));
    EXPECT_FALSE(loaded.HasValue()); // values are not archived

    // Version 2 carries one more text in the base part and a text and a number in the entry.
    const Bytes version2 = {2, 0, 0, 0, 0x01, 0x20, 2, 'A', 'b', 7, 3, 'x', 'y', 'z',
                            2, 0, 0, 0, 2, 3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0,
                            2, '-', '1', 0, 1, '0', 1, '3', 1, 'q', 9, 9, 9, 9};
    CObjectEntry older;
    CArchive in2(version2);
    // The additional fields must be read although nothing is kept of them. Skipping "xyz" would
    // make the entry part start at the wrong byte. No bytes remain, and the XML equals that of the
    // version 1 entry.
    older.Serialize(in2);
    EXPECT_FALSE(in2.Failed());
    EXPECT_EQ(in2.Remaining(), 0u);
    EXPECT_EQ(EntryXml(older), EntryXml(entry));

    // An access type outside the table has no text, but its attribute is written all the same.
    Bytes oddAccess = stored;
    // Ten bytes of base part, four of version, one of sub-index and four of data type come first,
    // so offset 19 is the lowest byte of the access type.
    oddAccess[19] = 9;
    CObjectEntry odd;
    CArchive in3(oddAccess);
    odd.Serialize(in3);
    std::string text;
    EXPECT_FALSE(odd.GetAccessTypeText(&text));
    EXPECT_NE(EntryXml(odd).find(" AccessType=\"\" "), std::string::npos);
}

TEST(ObjectEntry, UnknownArchiveVersionsFailWithTheObjectNamed)
{
    const Bytes badBase = {3, 0, 0, 0, 0x01, 0x20, 2, 'A', 'b', 7};
    CObjectEntry entry;
    // Version 3 is refused before the index and name are read, so the message describes the entry
    // as it was, still new and empty.
    CArchive in(badBase);
    entry.Serialize(in);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.GetFailureCause(), CArchive::badSchema);
    // The version comes first: nothing of the object has been read yet.
    EXPECT_EQ(in.GetFailureText(), "Object '' (Index 0)");

    // Here the base part is good and the entry part begins with version 0, which is refused. Name
    // and index 0x2001, or 8193, are therefore known to the message, while the 5 behind the
    // version is never read and the sub-index shows 0.
    const Bytes badEntry = {1, 0, 0, 0, 0x01, 0x20, 2, 'A', 'b', 7, 0, 0, 0, 0, 5};
    CArchive in2(badEntry);
    entry.Serialize(in2);
    EXPECT_EQ(in2.GetFailureCause(), CArchive::badSchema);
    EXPECT_EQ(in2.GetFailureText(), "Object 'Ab' (Index 8193, SubIndex 0)");

    // Eight bytes end inside the name: its length says 2, but just 'A' is left. The cause is then
    // the end of the data and not the version.
    CArchive cut(Bytes(badEntry.begin(), badEntry.begin() + 8));
    entry.Serialize(cut);
    EXPECT_EQ(cut.GetFailureCause(), CArchive::endOfFile);
}

}  // namespace
}  // namespace ObjectEntryTestLocal
