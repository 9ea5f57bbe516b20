/*
 * Exercises a parameter model with typed values, from the size and text of one parameter up to
 * lists that are saved and loaded. A parameter gets a type and an element count, which fix its
 * value length except for octet strings, and its value then travels as raw bytes, as display text,
 * through an archive or through XML. Most checks compare raw bytes copied by one helper, so length
 * and content are tested together. The save and load tests write an object, read the result into a
 * second one and compare; others feed in hand-made or cut input and check what is left in the
 * object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ParameterInfo.h"
#include "core/XXMLFile.h"
#include "platform/Archive.h"

namespace ParameterInfoTestLocal
{
namespace
{

using Bytes = std::vector<BYTE>;

namespace
{
// A null pointer from GetValueBytes becomes an empty vector, so a parameter without a value can be
// compared with Bytes() like any other.
Bytes ValueOf(const CParameterBase& p)
{
    const BYTE* v = p.GetValueBytes();
    return v ? Bytes(v, v + p.GetLength()) : Bytes();
}

// Index 0 and both flags TRUE are fixed here because the callers vary just type and count. The
// check is an EXPECT since a fatal ASSERT cannot be used in a function that returns a value.
CParameter MakeParameter(DataType type, DWORD count = 1)
{
    CParameter p;
    EXPECT_TRUE(p.Init(0, "p", type, count, TRUE, TRUE));
    return p;
}
} // namespace

TEST(ParameterType, SizesAndTexts)
{
    struct Case
    {
        DataType type;
        DWORD size;
        const char* text;
    };
    // The last two entries are numbers without a named type: they must give size 0 and an empty
    // text. The octet string also has size 0, as its length comes from the data and not from the
    // type.
    const Case cases[] = {
        {ODT_UNKNOWN, 0, "Unknown"}, {ODT_BOOLEAN, 4, "Bool"},    {ODT_INT8, 1, "Int8"},
        {ODT_INT16, 2, "Int16"},     {ODT_INT32, 4, "Int32"},     {ODT_UINT8, 1, "UInt8"},
        {ODT_UINT16, 2, "UInt16"},   {ODT_UINT32, 4, "UInt32"},   {ODT_FLOAT, 4, "Float"},
        {ODT_VISIBLE_STRING, 0, ""}, {ODT_OCTET_STRING, 0, "Void"}, {ODT_INT64, 8, "Int64"},
        {ODT_UINT64, 8, "UInt64"},   {11, 0, ""},                 {-1, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(CParameterBase::GetTypeSize(c.type), c.size);
        EXPECT_EQ(CParameterBase::GetTypeTextOf(c.type), c.text);
        CParameter p;
        p.Init(3, "x", c.type, 1, TRUE, TRUE);
        // With a count of 1 the length equals the type size, and the fresh value is that many zero
        // bytes, or empty for size 0.
        EXPECT_EQ(p.GetLength(), c.size);
        EXPECT_EQ(ValueOf(p), Bytes(c.size, 0));
    }
}

TEST(ParameterType, ArrayTypeText)
{
    // The count is part of the text only when it exceeds 1: eight elements give "UInt8[8]", one
    // gives plain "Int32".
    EXPECT_EQ(MakeParameter(ODT_UINT8, 8).GetTypeText(), "UInt8[8]");
    EXPECT_EQ(MakeParameter(ODT_UINT8, 8).GetLength(), 8u);
    EXPECT_EQ(MakeParameter(ODT_INT32, 1).GetTypeText(), "Int32");
    // The octet string and the unknown type never carry a count.
    EXPECT_EQ(MakeParameter(ODT_OCTET_STRING, 3).GetTypeText(), "Void");
}

TEST(ParameterData, FixedLengthSizeRules)
{
    CParameter p = MakeParameter(ODT_UINT32);
    const BYTE init[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_TRUE(p.SetData(init, 4));

    const BYTE two[2] = {0xA1, 0xA2};
    // FALSE does not mean that nothing was stored. The two bytes overwrite the front of the value
    // and 0x33 0x44 stay behind them.
    EXPECT_FALSE(p.SetData(two, 2));
    EXPECT_EQ(ValueOf(p), (Bytes{0xA1, 0xA2, 0x33, 0x44}));

    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Too much data is cut to the parameter's four bytes: 1 to 4 are kept, 5 to 8 dropped, and the
    // result is again FALSE.
    EXPECT_FALSE(p.SetData(eight, 8));
    EXPECT_EQ(ValueOf(p), (Bytes{1, 2, 3, 4}));

    // Null data or a zero length leaves a fixed-length value as it was; compare the octet string,
    // which is emptied by the same calls.
    EXPECT_FALSE(p.SetData(nullptr, 4));
    EXPECT_FALSE(p.SetData(init, 0));
    EXPECT_EQ(ValueOf(p), (Bytes{1, 2, 3, 4}));

    BYTE out[8] = {};
    // Reading less than the whole value succeeds and delivers its first bytes, unlike writing
    // less, which reports FALSE.
    EXPECT_TRUE(p.GetData(out, 2));
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{1, 2}));
    // The 0xEE fill shows where GetData stops: asked for eight bytes it copies the four it has,
    // returns FALSE and leaves the rest of the buffer untouched.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_FALSE(p.GetData(out, 8));
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_FALSE(p.GetData(nullptr, 4));
    EXPECT_FALSE(p.GetData(out, 0));
}

TEST(ParameterData, BoolIsFourBytes)
{
    CParameter p = MakeParameter(ODT_BOOLEAN);
    EXPECT_EQ(p.GetLength(), 4u);
    const BYTE one = 1;
    // One byte is too short for the four-byte value, hence FALSE, yet it lands in the lowest byte
    // and the value becomes 1.
    EXPECT_FALSE(p.SetData(&one, 1));
    EXPECT_EQ(ValueOf(p), (Bytes{1, 0, 0, 0}));
}

TEST(ParameterData, OctetStringTakesAnyLength)
{
    CParameter p = MakeParameter(ODT_OCTET_STRING);
    EXPECT_EQ(p.GetLength(), 0u);
    const BYTE data[5] = {9, 8, 7, 6, 5};
    EXPECT_TRUE(p.SetData(data, 5));
    EXPECT_EQ(ValueOf(p), (Bytes{9, 8, 7, 6, 5}));

    // For an octet string null data means "no value": the given length of 5 is ignored, the value
    // is emptied and the call succeeds. A zero length does the same three lines below.
    EXPECT_TRUE(p.SetData(nullptr, 5));
    EXPECT_EQ(p.GetLength(), 0u);
    EXPECT_TRUE(p.SetData(data, 3));
    EXPECT_TRUE(p.SetData(data, 0));
    EXPECT_EQ(p.GetLength(), 0u);
    BYTE out = 0;
    // With nothing stored, a request for even one byte fails.
    EXPECT_FALSE(p.GetData(&out, 1));
}

// Short values lie within the parameter, longer ones in a block of their own: a value keeps its
// bytes whichever way it crosses that bound, in its copies too and when brought back.
TEST(ParameterData, ValuesKeepTheirBytesAcrossTheInlineBound)
{
    CParameter p = MakeParameter(ODT_OCTET_STRING);
    CParameterInfo info;
    ASSERT_TRUE(info.AddReturnParameter(0, "r", ODT_OCTET_STRING));
    // The order matters, because p and info keep their state between rounds. The lengths climb to
    // 5000, fall back to 7, touch 0 and climb again, so the storage changes in both directions,
    // and 8 next to 9 tests a step of a single byte.
    for (size_t length : {0u, 1u, 8u, 9u, 64u, 5000u, 7u, 8u, 0u, 16u, 2u})
    {
        Bytes bytes(length);
        // The length is mixed into the pattern so that bytes left from the previous round are
        // noticed: length 8 starts 8, 15, 22, while length 9 starts 9, 16, 23.
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<BYTE>(i * 7 + length);
        ASSERT_TRUE(p.SetData(bytes.data(), static_cast<DWORD>(length)));
        EXPECT_EQ(ValueOf(p), bytes) << length;
        const CParameter copy(p);
        EXPECT_EQ(ValueOf(copy), bytes) << length;
        // The target already holds twelve bytes, so the assignment has to replace a value that is
        // longer than the new one in some rounds and shorter in others.
        CParameter assigned = MakeParameter(ODT_OCTET_STRING);
        const BYTE longer[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        assigned.SetData(longer, sizeof(longer));
        assigned = p;
        EXPECT_EQ(ValueOf(assigned), bytes) << length;

        // The source has the same index and type as the entry in info. That entry still holds the
        // value of the round before, so a restore that did nothing would show up in the comparison
        // below.
        CParameterInfo pristine;
        ASSERT_TRUE(pristine.AddReturnParameter(0, "r", ODT_OCTET_STRING));
        pristine.SetReturnParameterData(0, bytes.data(), static_cast<DWORD>(length));
        ASSERT_TRUE(info.RestoreValuesFrom(pristine));
        EXPECT_EQ(ValueOf(*info.FindReturnParameter(0)), bytes) << length;
    }
    // A fixed array past the bound is zeroed as it is defined.
    ASSERT_TRUE(info.AddArrayParameter(1, "array", ODT_UINT32, 5));
    // Five elements of four bytes make the 20 zero bytes.
    EXPECT_EQ(ValueOf(*info.FindParameter(1)), Bytes(20, 0));
}

TEST(ParameterData, DefinitionLimitRefusesHugeArrays)
{
    CParameterInfo info;
    // The size would be 0xFFFFFFFF * 8 = 0x7FFFFFFF8, more than 32 bits can hold. As index 0 was
    // not defined before, the refusal must leave no entry behind.
    EXPECT_FALSE(info.AddArrayParameter(0, "huge", ODT_UINT64, 0xFFFFFFFF));
    EXPECT_EQ(info.FindParameter(0), nullptr);
    EXPECT_TRUE(info.AddArrayParameter(0, "fine", ODT_UINT8, 16));
    // A failed redefinition leaves a parameter without value, not an inconsistent one.
    EXPECT_FALSE(info.AddArrayParameter(0, "huge", ODT_UINT32, 0x40000000));
    // 0x40000000 * 4 is exactly 2^32, which would wrap to 0 in 32 bits and look harmless. The
    // entry itself survives the refusal, but its length and count both drop to 0.
    ASSERT_NE(info.FindParameter(0), nullptr);
    EXPECT_EQ(info.GetParameterLength(0), 0u);
    EXPECT_EQ(info.FindParameter(0)->GetElementCount(), 0u);
}

TEST(ParameterInfoLists, LookupIsByIndexAndRedefinitionReplaces)
{
    CParameterInfo info;
    ASSERT_TRUE(info.AddParameter(5, "five", ODT_UINT16));
    ASSERT_TRUE(info.AddParameter(2, "two", ODT_UINT8));
    // Index 5 is used in both lists on purpose: parameters and return parameters are looked up
    // separately and do not replace each other.
    ASSERT_TRUE(info.AddReturnParameter(5, "ret", ODT_INT32));
    EXPECT_EQ(info.FindParameter(5)->GetName(), "five");
    EXPECT_EQ(info.FindReturnParameter(5)->GetName(), "ret");
    EXPECT_FALSE(info.FindReturnParameter(5)->IsEditable());
    EXPECT_EQ(info.FindParameter(3), nullptr);
    // An index that was not defined gives FALSE, length 0 or a null pointer, depending on the
    // call; setting data does not create an entry.
    EXPECT_FALSE(info.SetParameterData(3, "ab", 2));
    EXPECT_EQ(info.GetParameterLength(3), 0u);

    const WORD v = 0x1234;
    ASSERT_TRUE(info.SetParameterData(5, &v, 2));
    // Defining index 5 again swaps name, type and flags without adding an entry. The 0x1234 stored
    // just before is gone: the new value is four zero bytes.
    ASSERT_TRUE(info.AddParameterEx(5, "again", ODT_UINT32, FALSE, FALSE));
    EXPECT_EQ(info.GetNbOfParameters(), 2);
    const CParameter* p = info.FindParameter(5);
    EXPECT_EQ(p->GetName(), "again");
    EXPECT_EQ(p->GetType(), ODT_UINT32);
    EXPECT_FALSE(p->IsVisible());
    EXPECT_FALSE(p->IsEditable());
    EXPECT_EQ(ValueOf(*p), Bytes(4, 0));
}

TEST(ParameterInfoLists, CopyIsDeep)
{
    CParameterInfo info;
    info.AddParameter(0, "a", ODT_UINT8);
    info.AddReturnParameter(0, "r", ODT_OCTET_STRING);
    info.SetReturnParameterData(0, "xyz", 3);

    CParameterInfo copy(info);
    // The source is changed and then emptied after the copy was made. If the two shared storage,
    // "xyz" could not be read from the copy any more.
    info.SetReturnParameterData(0, "q", 1);
    info.DeleteAll();
    ASSERT_EQ(copy.GetNbOfParameters(), 1);
    ASSERT_EQ(copy.GetNbOfReturnParameters(), 1);
    char out[3] = {};
    EXPECT_TRUE(copy.GetReturnParameterData(0, out, 3));
    EXPECT_EQ(std::string(out, 3), "xyz");
    EXPECT_FALSE(copy.FindReturnParameter(0)->IsEditable());
}

TEST(ParameterText, ValueTexts)
{
    struct Case
    {
        DataType type;
        DWORD count;
        Bytes value;
        const char* text;
    };
    // Bytes are stored lowest first and printed highest first, two hex digits per byte: {0xFE,
    // 0xFF} gives "0xFFFE". A float shows its bit pattern, so 1.0 is "0x3F800000". For a boolean
    // all four bytes count: {0, 1, 0, 0} is "True" although the first byte is 0.
    const Case cases[] = {
        {ODT_INT16, 1, {0xFE, 0xFF}, "0xFFFE"},
        {ODT_FLOAT, 1, {0x00, 0x00, 0x80, 0x3F}, "0x3F800000"},
        {ODT_UINT8, 8, {0, 1, 2, 0x0A, 0xFF, 5, 6, 7}, "0x00 0x01 0x02 0x0A 0xFF 0x05 0x06 0x07"},
        {ODT_INT8, 1, {0x80}, "0x80"},
        {ODT_UINT32, 1, {0x78, 0x56, 0x34, 0x12}, "0x12345678"},
        {ODT_INT64, 1, {1, 0, 0, 0, 0, 0, 0, 0x80}, "0x8000000000000001"},
        {ODT_UINT16, 2, {0x01, 0x00, 0xCD, 0xAB}, "0x0001 0xABCD"},
        {ODT_BOOLEAN, 1, {0, 1, 0, 0}, "True"},
        {ODT_BOOLEAN, 1, {0, 0, 0, 0}, "False"},
        {ODT_OCTET_STRING, 1, {0x01, 0xA0}, "0x01 0xA0"},
        {ODT_OCTET_STRING, 1, {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CParameter p = MakeParameter(c.type, c.count);
        p.SetData(c.value.data(), static_cast<DWORD>(c.value.size()));
        EXPECT_EQ(p.GetValueText(), c.text);
    }
}

TEST(ParameterText, ValueFromText)
{
    struct Case
    {
        DataType type;
        DWORD count;
        const char* text;
        BOOL result;
        Bytes value; // starting from 0xEE bytes
    };
    // "0x" must be lower case, and a number too big for the type is refused. A float takes a bit
    // pattern in hex or a plain number: 1.5 is 0x3FC00000. For a boolean just "True" stores 1,
    // while "true" stores 0 and still succeeds. In an octet string "ff" is read as hex without a
    // prefix, and tokens that fit no byte, such as "zz" or "0x100", are skipped.
    const Case cases[] = {
        {ODT_UINT32, 1, "17", TRUE, {17, 0, 0, 0}},
        {ODT_UINT32, 1, "0x11", TRUE, {17, 0, 0, 0}},
        {ODT_UINT32, 1, "0X11", FALSE, {0xEE, 0xEE, 0xEE, 0xEE}},
        {ODT_UINT32, 1, "4294967296", FALSE, {0xEE, 0xEE, 0xEE, 0xEE}},
        {ODT_INT16, 1, "-2", TRUE, {0xFE, 0xFF}},
        {ODT_INT16, 1, "0xFFFE", TRUE, {0xFE, 0xFF}},
        {ODT_FLOAT, 1, "0x3F800000", TRUE, {0x00, 0x00, 0x80, 0x3F}},
        {ODT_FLOAT, 1, "1.5", TRUE, {0x00, 0x00, 0xC0, 0x3F}},
        {ODT_INT64, 1, "-1", TRUE, Bytes(8, 0xFF)},
        {ODT_INT64, 1, "0xFFFFFFFFFFFFFFFE", TRUE, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {ODT_UINT64, 1, "18446744073709551615", TRUE, Bytes(8, 0xFF)},
        // The third token is missing: the first two are stored, the result is the third's.
        {ODT_UINT16, 3, "1 2", FALSE, {1, 0, 2, 0, 0xEE, 0xEE}},
        // A middle token that does not convert keeps its element; the last one decides.
        {ODT_UINT8, 3, "1 zz 3", TRUE, {1, 0xEE, 3}},
        {ODT_UINT8, 3, "1  2   3 4", TRUE, {1, 2, 3}},
        {ODT_BOOLEAN, 1, "True", TRUE, {1, 0, 0, 0}},
        {ODT_BOOLEAN, 1, "true", TRUE, {0, 0, 0, 0}},
        {ODT_OCTET_STRING, 1, "0x01 zz 0xA0", TRUE, {0x01, 0xA0}},
        {ODT_OCTET_STRING, 1, "ff 0x100", TRUE, {0xFF}},
        {ODT_OCTET_STRING, 1, "", TRUE, {}},
        {ODT_UNKNOWN, 1, "1", FALSE, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CParameter p = MakeParameter(c.type, c.count);
        // Prefilling with 0xEE tells an element that was not written from one set to 0. Octet
        // strings and the unknown type have length 0 here and start empty.
        const Bytes start(p.GetLength(), 0xEE);
        if (!start.empty())
            p.SetData(start.data(), static_cast<DWORD>(start.size()));
        EXPECT_EQ(p.SetValueFromText(c.text, FALSE), c.result);
        EXPECT_EQ(ValueOf(p), c.value);
    }
}

TEST(ParameterText, TypeFromText)
{
    CParameter p;
    EXPECT_TRUE(p.SetTypeFromText("UInt8[8]"));
    EXPECT_EQ(p.GetType(), ODT_UINT8);
    EXPECT_EQ(p.GetElementCount(), 8u);
    EXPECT_EQ(ValueOf(p), Bytes(8, 0));

    EXPECT_TRUE(p.SetTypeFromText("Bool"));
    EXPECT_EQ(p.GetElementCount(), 1u);
    EXPECT_EQ(p.GetLength(), 4u);

    EXPECT_TRUE(p.SetTypeFromText("Void"));
    EXPECT_EQ(p.GetType(), ODT_OCTET_STRING);
    EXPECT_EQ(p.GetLength(), 0u);

    // A count that is no number fails, and so does a type name in the wrong case. After the second
    // failure the type is ODT_UNKNOWN, not the one set last.
    EXPECT_FALSE(p.SetTypeFromText("UInt8[x]"));
    EXPECT_FALSE(p.SetTypeFromText("uint8"));
    EXPECT_EQ(p.GetType(), ODT_UNKNOWN);
    // "Unknown" is a text that GetTypeTextOf hands out, but it is not accepted on the way back.
    EXPECT_FALSE(p.SetTypeFromText("Unknown"));

    // Counts from a description are bounded before anything is allocated.
    EXPECT_FALSE(p.SetTypeFromText("UInt64[4294967295]"));
    // 4294967296 is 2^32; cut to 32 bits it would turn into a count of 0, so the number has to be
    // refused while it is parsed.
    EXPECT_FALSE(p.SetTypeFromText("UInt8[4294967296]"));
    EXPECT_EQ(p.GetLength(), 0u);
}

TEST(ParameterText, IdAndFlags)
{
    CParameter p;
    EXPECT_TRUE(p.SetIdFromText("-2147483648"));
    EXPECT_EQ(p.GetIndex(), INT32_MIN);
    EXPECT_EQ(p.GetIdText(), "-2147483648");
    // 2147483648 is one above the largest INT32. Ids are decimal only, so "0x10" fails too, and
    // both failures keep the index set before.
    EXPECT_FALSE(p.SetIdFromText("2147483648"));
    EXPECT_FALSE(p.SetIdFromText("0x10"));
    EXPECT_EQ(p.GetIndex(), INT32_MIN);

    EXPECT_TRUE(p.SetVisibleFromText("False"));
    EXPECT_FALSE(p.IsVisible());
    // Flag texts are case-sensitive. "TRUE" is refused and the flag stays FALSE instead of falling
    // back to a default.
    EXPECT_FALSE(p.SetVisibleFromText("TRUE"));
    EXPECT_FALSE(p.IsVisible());
    EXPECT_EQ(p.GetVisibleText(), "False");
    EXPECT_TRUE(p.SetEditableFromText("True"));
    EXPECT_EQ(p.GetEditableText(), "True");
}

// ---------------------------------------------------------------------------------------------
// Archive

TEST(ParameterArchive, Layout)
{
    CReturnParameter p;
    p.Init(2, "ab", ODT_UINT16, 1, TRUE, FALSE);
    const WORD v = 0xBEEF;
    p.SetData(&v, 2);
    CArchive ar;
    p.Serialize(ar);
    // The name is a length byte followed by its characters, then come six four-byte numbers,
    // lowest byte first, then the value: 3 + 24 + 2 = 29 bytes. Stored data depends on this order
    // and these widths, so a change here breaks loading of existing archives.
    const Bytes expected = {
        0x02, 'a', 'b',          // name
        2, 0, 0, 0,              // index
        0, 0, 0, 0,              // editable
        1, 0, 0, 0,              // visible
        6, 0, 0, 0,              // type
        1, 0, 0, 0,              // element count
        2, 0, 0, 0,              // length
        0xEF, 0xBE,              // value
    };
    EXPECT_EQ(ar.GetBuffer(), expected);

    CReturnParameter back;
    // An archive built from bytes reads, one built empty writes; Serialize serves both directions.
    CArchive in(ar.GetBuffer());
    back.Serialize(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(back.GetName(), "ab");
    EXPECT_EQ(back.GetIndex(), 2);
    EXPECT_FALSE(back.IsEditable());
    EXPECT_EQ(ValueOf(back), (Bytes{0xEF, 0xBE}));
}

TEST(ParameterArchive, InfoRoundTrip)
{
    CParameterInfo info;
    info.AddParameter(0, "a", ODT_UINT32);
    info.AddArrayParameter(1, "arr", ODT_INT16, 3);
    info.AddParameterEx(2, "hidden", ODT_OCTET_STRING, FALSE, FALSE);
    info.AddReturnParameter(0, "r", ODT_UINT64);
    info.SetParameterData(2, "hello", 5);
    const DWORD a = 77;
    info.SetParameterData(0, &a, 4);

    CArchive ar;
    info.Serialize(ar);
    CParameterInfo back;
    // This entry has to vanish: loading replaces the lists and does not merge into them.
    back.AddParameter(9, "replaced", ODT_UINT8);
    CArchive in(ar.GetBuffer());
    back.Serialize(in);
    ASSERT_FALSE(in.Failed());
    // Nothing may be left over, or data that follows in the same archive would be read from the
    // wrong place.
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_EQ(back.GetNbOfParameters(), 3);
    ASSERT_EQ(back.GetNbOfReturnParameters(), 1);
    EXPECT_EQ(back.FindParameter(9), nullptr);
    EXPECT_EQ(back.FindParameter(1)->GetTypeText(), "Int16[3]");
    EXPECT_FALSE(back.FindParameter(2)->IsVisible());
    EXPECT_EQ(ValueOf(*back.FindParameter(2)), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(ValueOf(*back.FindParameter(0)), (Bytes{77, 0, 0, 0}));
}

TEST(ParameterArchive, ParameterLeftByAFailedTypeTextRoundTrips)
{
    CParameterInfo info;
    info.AddParameter(0, "p", ODT_UINT32);
    // The bad count leaves the type at ODT_UINT32 but takes the value away. Such a parameter has a
    // fixed type with length 0, which the loader must accept although 0 is not the size of a
    // UInt32.
    ASSERT_FALSE(info.FindParameter(0)->SetTypeFromText("UInt32[x]"));
    CArchive ar;
    info.Serialize(ar);

    CParameterInfo back;
    CArchive in(ar.GetBuffer());
    back.Serialize(in);
    EXPECT_FALSE(in.Failed());
    ASSERT_NE(back.FindParameter(0), nullptr);
    EXPECT_EQ(back.FindParameter(0)->GetType(), ODT_UINT32);
    EXPECT_EQ(back.FindParameter(0)->GetLength(), 0u);
}

namespace
{
// An archived parameter with the given type, count and stored length, followed by `extra`
// value bytes.
Bytes ArchivedParameter(INT32 type, DWORD count, DWORD length, size_t extra)
{
    // The fields are written by hand in the order Serialize uses, so type, count and length can
    // contradict each other in ways a real parameter would not produce. The casts matter, since
    // they make each number four bytes wide.
    CArchive ar;
    ar << std::string("p") << static_cast<INT32>(0) << static_cast<INT32>(1)
       << static_cast<INT32>(1) << type << count << length;
    Bytes bytes = ar.GetBuffer();
    bytes.insert(bytes.end(), extra, 0x5A);
    return bytes;
}
} // namespace

TEST(ParameterArchive, InconsistentLengthsAreRefused)
{
    struct Case
    {
        const char* what;
        INT32 type;
        DWORD count;
        DWORD length;
        size_t extra;
        bool loads;
    };
    // For a fixed type the length must be size times count, or 0 with a count still within the
    // limit. 0x40000001 * 4 is 0x100000004, which cut to 32 bits is 4 and would match the stored
    // length, so the product needs more than 32 bits. An octet string may have any length the
    // archive can still deliver; an unknown type may have no value at all.
    const Case cases[] = {
        {"fixed type, length matches", ODT_UINT16, 2, 4, 4, true},
        {"fixed type, length too short for the count", ODT_UINT32, 2, 4, 4, false},
        {"fixed type, length too long", ODT_UINT8, 1, 4, 4, false},
        {"fixed type without a value", ODT_UINT32, 1, 0, 0, true},
        {"fixed type without a value, largest count", ODT_UINT32, k_MaxParameterValueLength / 4,
         0, 0, true},
        {"fixed type without a value, count beyond bounds", ODT_UINT32,
         k_MaxParameterValueLength / 4 + 1, 0, 0, false},
        {"fixed type without a value, huge count", ODT_UINT32, 0xFFFFFFFF, 0, 0, false},
        {"fixed type, size times count overflows 32 bits", ODT_UINT32, 0x40000001, 4, 4, false},
        {"octet string of any length", ODT_OCTET_STRING, 1, 3, 3, true},
        {"length beyond the bytes left", ODT_OCTET_STRING, 1, 0xFFFFFFF0, 16, false},
        {"unknown type with a value", ODT_UNKNOWN, 1, 2, 2, false},
        {"unknown type without value", 99, 1, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CArchive in(ArchivedParameter(c.type, c.count, c.length, c.extra));
        CParameter p;
        p.Serialize(in);
        EXPECT_EQ(!in.Failed(), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(p.GetLength(), c.length);
        }
        else
        {
            // A refused parameter must not keep the type or length it has already read, so both
            // are back at their empty state.
            EXPECT_EQ(p.GetLength(), 0u);
            EXPECT_EQ(p.GetType(), ODT_UNKNOWN);
        }
    }
}

TEST(ParameterArchive, AbsurdCountsAndTruncationsLoadNothing)
{
    CArchive huge;
    // This is the whole archive: a count of over two billion with no entries behind it. Loading
    // has to fail without a list of that size appearing.
    huge << static_cast<INT32>(0x7FFFFFFF);
    CParameterInfo info;
    CArchive in(huge.GetBuffer());
    info.Serialize(in);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(info.GetNbOfParameters(), 0);

    CParameterInfo full;
    full.AddParameter(0, "a", ODT_UINT32);
    full.AddReturnParameter(0, "r", ODT_OCTET_STRING);
    full.SetReturnParameterData(0, "abc", 3);
    CArchive ar;
    full.Serialize(ar);
    const Bytes& bytes = ar.GetBuffer();
    // The cut runs from no bytes to one byte short of the end. Even when the first list is
    // complete and the cut falls in the second, both lists must come out empty.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        SCOPED_TRACE(n);
        CArchive cut(bytes.data(), n);
        CParameterInfo back;
        back.Serialize(cut);
        EXPECT_TRUE(cut.Failed());
        EXPECT_EQ(back.GetNbOfParameters() + back.GetNbOfReturnParameters(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// XML

namespace
{
std::string WriteInfo(const CParameterInfo& info, BOOL visibleOnly, BOOL* pResult = nullptr)
{
    CXXMLFile file;
    // The result is handed out separately because an empty text can also come from a successful
    // write.
    const BOOL result = info.WriteXml(&file, file.GetRoot(), visibleOnly);
    if (pResult)
        *pResult = result;
    std::string text;
    file.WriteText(&text);
    return text;
}
} // namespace

TEST(ParameterXml, WritesAttributesAndSkipsHiddenWhenAsked)
{
    CParameterInfo info;
    info.AddParameter(0, "plain", ODT_UINT8);
    info.AddParameterEx(1, "locked", ODT_UINT8, TRUE, FALSE);
    info.AddParameterEx(2, "hidden", ODT_UINT8, FALSE, FALSE);
    info.AddReturnParameterEx(0, "quiet", ODT_UINT16, FALSE);

    // Attributes come out in alphabetical order, and the flags are written only when they are
    // False. The return parameter has no Editable attribute, although it is not editable.
    EXPECT_EQ(WriteInfo(info, FALSE),
              "<ParameterInfo>\n"
              " <Parameter Id=\"0\" Name=\"plain\" Type=\"UInt8\" Value=\"0x00\"/>\n"
              " <Parameter Editable=\"False\" Id=\"1\" Name=\"locked\" Type=\"UInt8\" Value=\"0x00\"/>\n"
              " <Parameter Editable=\"False\" Id=\"2\" Name=\"hidden\" Type=\"UInt8\" Value=\"0x00\" Visible=\"False\"/>\n"
              " <ReturnParameter Id=\"0\" Name=\"quiet\" Type=\"UInt16\" Value=\"0x0000\" Visible=\"False\"/>\n"
              "</ParameterInfo>");
    // Only visibility decides here: "locked" stays, "hidden" and the return parameter "quiet" are
    // dropped.
    EXPECT_EQ(WriteInfo(info, TRUE),
              "<ParameterInfo>\n"
              " <Parameter Id=\"0\" Name=\"plain\" Type=\"UInt8\" Value=\"0x00\"/>\n"
              " <Parameter Editable=\"False\" Id=\"1\" Name=\"locked\" Type=\"UInt8\" Value=\"0x00\"/>\n"
              "</ParameterInfo>");

    CParameterInfo invisible;
    invisible.AddParameterEx(0, "hidden", ODT_UINT8, FALSE, FALSE);
    BOOL result = FALSE;
    // With no visible entry there is no empty ParameterInfo element either, and the call still
    // reports success.
    EXPECT_EQ(WriteInfo(invisible, TRUE, &result), "");
    EXPECT_TRUE(result);

    CXXMLFile file;
    EXPECT_FALSE(info.WriteXml(nullptr, file.GetRoot(), FALSE));
    EXPECT_FALSE(info.WriteXml(&file, nullptr, FALSE));
}

TEST(ParameterXml, ReadsBackAndDefaultsFlags)
{
    CXXMLFile file;
    ASSERT_TRUE(file.Parse(
        "<ParameterInfo>"
        "<Parameter Id=\"3\" Name=\"a\" Type=\"UInt16[2]\" Value=\"0x0102 7\"/>"
        "<!-- skipped --><Other/>"
        "<Parameter Id=\"4\" Name=\"h\" Type=\"Void\" Value=\"0x01 0xA0\" Visible=\"False\" Editable=\"False\"/>"
        "<ReturnParameter Id=\"0\" Name=\"r\" Type=\"Bool\" Value=\"True\" Editable=\"True\" Visible=\"maybe\"/>"
        "</ParameterInfo>"));
    CParameterInfo info;
    // GetRoot is a container around the document's top-level elements, so ParameterInfo is its
    // first child.
    ASSERT_TRUE(info.ReadXml(&file, file.GetRoot()->m_children.front().get()));
    ASSERT_EQ(info.GetNbOfParameters(), 2);
    const CParameter* a = info.FindParameter(3);
    EXPECT_EQ(a->GetName(), "a");
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(a->IsEditable());
    // "0x0102" is stored as 0x02 0x01 and "7" as 7, 0. Parameter 3 has no flag attributes and
    // therefore counts as visible and editable.
    EXPECT_EQ(ValueOf(*a), (Bytes{0x02, 0x01, 7, 0}));
    const CParameter* h = info.FindParameter(4);
    EXPECT_FALSE(h->IsVisible());
    EXPECT_FALSE(h->IsEditable());
    EXPECT_EQ(ValueOf(*h), (Bytes{0x01, 0xA0}));
    const CReturnParameter* r = info.FindReturnParameter(0);
    ASSERT_NE(r, nullptr);
    // "maybe" is no flag text, so the parameter keeps the visible default. Editable="True" has no
    // effect on a return parameter.
    EXPECT_TRUE(r->IsVisible());
    EXPECT_FALSE(r->IsEditable());
    EXPECT_EQ(ValueOf(*r), (Bytes{1, 0, 0, 0}));
}

TEST(ParameterXml, ReadFailures)
{
    // In order: no Id, an Id that is no number, no Name, a type name that does not exist, no
    // Value, 300 for a one-byte type, and an array count of 99999999.
    const char* texts[] = {
        "<ParameterInfo><Parameter Name=\"a\" Type=\"UInt8\" Value=\"1\"/></ParameterInfo>",
        "<ParameterInfo><Parameter Id=\"x\" Name=\"a\" Type=\"UInt8\" Value=\"1\"/></ParameterInfo>",
        "<ParameterInfo><Parameter Id=\"1\" Type=\"UInt8\" Value=\"1\"/></ParameterInfo>",
        "<ParameterInfo><Parameter Id=\"1\" Name=\"a\" Type=\"Byte\" Value=\"1\"/></ParameterInfo>",
        "<ParameterInfo><Parameter Id=\"1\" Name=\"a\" Type=\"UInt8\"/></ParameterInfo>",
        "<ParameterInfo><Parameter Id=\"1\" Name=\"a\" Type=\"UInt8\" Value=\"300\"/></ParameterInfo>",
        "<ParameterInfo><Parameter Id=\"1\" Name=\"a\" Type=\"UInt8[99999999]\" Value=\"1\"/></ParameterInfo>",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        CXXMLFile file;
        ASSERT_TRUE(file.Parse(text));
        CParameterInfo info;
        EXPECT_FALSE(info.ReadXml(&file, file.GetRoot()->m_children.front().get()));
        // The entry being read when the failure occurs must not stay in the list.
        EXPECT_EQ(info.GetNbOfParameters(), 0);
    }

    // Parameters read before a failing one stay; an element of another name does not read.
    CXXMLFile file;
    ASSERT_TRUE(file.Parse("<ParameterInfo><Parameter Id=\"1\" Name=\"a\" Type=\"UInt8\" Value=\"1\"/>"
                           "<Parameter Id=\"2\"/></ParameterInfo><Other/>"));
    CParameterInfo info;
    // The first parameter is complete, the second has only an Id. The result is FALSE, yet one
    // entry remains, so a caller cannot take FALSE to mean an empty list.
    EXPECT_FALSE(info.ReadXml(&file, file.GetRoot()->m_children.front().get()));
    EXPECT_EQ(info.GetNbOfParameters(), 1);
    EXPECT_FALSE(info.ReadXml(&file, file.GetRoot()->m_children.back().get()));
    EXPECT_FALSE(info.ReadXml(&file, nullptr));
}

}  // namespace
}  // namespace ParameterInfoTestLocal
