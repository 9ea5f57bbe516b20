/*
 * Checks a structured entry, a record that owns child entries, in its archive form, its XML form,
 * its walk over the children and its copying. Identity builds the record from Child entries, and
 * Stored turns an object into archive bytes. The archive tests put the expected bytes together by
 * hand from Header, class tags and stored children, so a change of the layout shows up even if
 * storing and loading still agree with each other. Walk then reduces the loaded children to a line
 * of names, which shows their number and order at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EntryTestSupport.h"
#include "parameters/ObjectFilter.h"
#include "parameters/StructuredObjectEntry.h"
#include "platform/Archive.h"

namespace StructuredObjectEntryTestLocal
{
namespace
{

using Bytes = std::vector<BYTE>;

namespace
{
// The fields that no parameter sets are the same for each child, and no value is set. The XML test
// spells these fields out, so changing one here means changing its expected text.
CObjectEntry Child(WORD index, BYTE subIndex, const std::string& name)
{
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);
    entry.SetParameterName(name);
    entry.SetObjectType(7);
    entry.SetDataType(CObjectEntry::DT_UNSIGNED32);
    entry.SetAccessTypeFromText("ro");
    entry.SetObjFlags(0);
    return entry;
}

// The identity record 0x1018 with the given number of sub-objects from sub-index 1.
std::unique_ptr<CStructuredObjectEntry> Identity(int children)
{
    auto entry = std::make_unique<CStructuredObjectEntry>();
    entry->SetIndex(0x1018);
    entry->SetParameterName("Identity");
    entry->SetObjectType(9);
    for (int i = 1; i <= children; ++i)
    {
        // The child lives for one pass of the loop; the record can keep it because AddChild stores
        // a copy.
        const CObjectEntry child = Child(0x1018, static_cast<BYTE>(i), "Sub" + std::to_string(i));
        EXPECT_TRUE(entry->AddChild(&child));
    }
    return entry;
}

Bytes Stored(CObject& object)
{
    // An archive constructed without bytes stores; one constructed from bytes, as in the tests
    // below, loads.
    CArchive ar;
    object.Serialize(ar);
    return ar.GetBuffer();
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The structured entry's own part of the archive: base, version, count.
Bytes Header(DWORD version, DWORD count)
{
    // The index 0x1018 stands low byte first as 0x18, 0x10, the name follows its length 8, and 9
    // is the object type from Identity. Version and count are cut to one byte, so values above 255
    // cannot be expressed.
    return {1, 0, 0, 0, 0x18, 0x10, 8, 'I', 'd', 'e', 'n', 't', 'i', 't', 'y', 9,
            static_cast<BYTE>(version), 0, 0, 0, static_cast<BYTE>(count), 0, 0, 0};
}

// The names of the children that a sub-entry walk delivers, in order.
std::string Walk(CStructuredObjectEntry& entry, BOOL visibleOnly)
{
    std::string walked;
    // The position is shared by both calls: the first sets it and the next moves it on. A null
    // child ends the walk.
    EntryPosition position = 0;
    for (CObjectEntry* child = entry.GetFirstSubEntry(position, visibleOnly); child;
         child = entry.GetNextSubEntry(position, visibleOnly))
    {
        std::string name;
        child->GetParameterName(&name);
        walked += (walked.empty() ? "" : " ") + name;
    }
    return walked;
}
} // namespace

TEST(StructuredObjectEntry, ArchivesChildrenAsTaggedObjects)
{
    auto entry = Identity(2);
    CObjectEntry first = Child(0x1018, 1, "Sub1");
    CObjectEntry second = Child(0x1018, 2, "Sub2");
    // The first child brings its class along: tag 0xFFFF for a new class, schema 1, name length
    // 0x000C and the 12 letters. The second child refers back to that class with 0x8001, class
    // number 1 with the top bit set, stored as 0x01, 0x80.
    const Bytes expected = Concat({Header(1, 2), {0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00},
                                   Bytes{'C', 'O', 'b', 'j', 'e', 'c', 't', 'E', 'n', 't', 'r', 'y'}, Stored(first),
                                   {0x01, 0x80}, Stored(second)});
    EXPECT_EQ(Stored(*entry), expected);

    CStructuredObjectEntry loaded;
    const CObjectEntry stale = Child(0x2000, 0, "Stale");
    // A child present before the load must be gone afterwards; otherwise the count below would be
    // 3.
    loaded.AddChild(&stale);
    CArchive in(expected);
    loaded.Serialize(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(loaded.GetEntryCount(), 2u);
    EXPECT_EQ(Walk(loaded, FALSE), "Sub1 Sub2");
    EXPECT_EQ(EntryXml(loaded), EntryXml(*entry));
}

TEST(StructuredObjectEntry, StoresThreeChildrenAndLoadsThemWithoutValues)
{
    auto entry = Identity(3);
    // The value is set on the stored side only. The XML texts still agree, so neither form carries
    // a child's value, and the loaded child has none.
    entry->FindEntry(0x1018, 2)->SetValueFromText("0x12345678");
    CStructuredObjectEntry loaded;
    CArchive in(Stored(*entry));
    loaded.Serialize(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(EntryXml(loaded), EntryXml(*entry));
    EXPECT_FALSE(loaded.FindEntry(0x1018, 2)->HasValue());
}

TEST(StructuredObjectEntry, LoadsTheOlderLayoutOfNamedChildren)
{
    CObjectEntry first = Child(0x1018, 1, "Sub1");
    CObjectEntry second = Child(0x1018, 2, "Sub2");
    // In version 2 each child follows a length byte and its class name, without tags. The second
    // name is in small letters and must load as well, so the name is matched in any letter case.
    const Bytes older = Concat({Header(2, 2), {12}, Bytes{'C', 'O', 'b', 'j', 'e', 'c', 't', 'E', 'n', 't', 'r', 'y'},
                                Stored(first), {12}, Bytes{'c', 'o', 'b', 'j', 'e', 'c', 't', 'e', 'n', 't', 'r', 'y'},
                                Stored(second)});
    CStructuredObjectEntry loaded;
    CArchive in(older);
    loaded.Serialize(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(Walk(loaded, FALSE), "Sub1 Sub2");
}

TEST(StructuredObjectEntry, ChildrenThatDoNotFitFailTheLoad)
{
    CObjectEntry child = Child(0x1018, 1, "Sub1");
    auto inner = Identity(0);
    struct Case
    {
        const char* what;
        Bytes stored;
        CArchive::FailureCause cause;
        const char* text;
        std::string kept; // the children loaded before the failure
    };
    // Index 4120 in the texts is 0x1018 in decimal. Version 3 fails even with a count of 0, so the
    // version is judged before any child is needed. In the last case the count is 3: the null tag
    // 0x0000 takes one place without adding a child, Sub1 takes the second, and the third read
    // meets the end of the data, leaving Sub1 in the record.
    const Case cases[] = {
        // The older layout names each child's class; a child of another class would leave its
        // fields to be read as the next child.
        {"older layout, another class", Concat({Header(2, 2), {6}, Bytes{'C', 'O', 'b', 'j', 'e', 'x'}, Stored(child),
                                                {12}, Bytes{'C', 'O', 'b', 'j', 'e', 'c', 't', 'E', 'n', 't', 'r', 'y'},
                                                Stored(child)}),
         CArchive::badClass, "Object 'Identity' (Index 4120)", ""},
        {"structured child", Concat({Header(1, 1), {0xFF, 0xFF, 0x01, 0x00, 0x16, 0x00},
                                     Bytes{'C', 'S', 't', 'r', 'u', 'c', 't', 'u', 'r', 'e', 'd',
                                           'O', 'b', 'j', 'e', 'c', 't', 'E', 'n', 't', 'r', 'y'},
                                     Stored(*inner)}),
         CArchive::badClass, "", ""},
        {"unknown version", Header(3, 0), CArchive::badSchema,
         "Object 'Identity' (Index 4120)", ""},
        {"count larger than the children", Concat({Header(1, 3), {0x00, 0x00},
                                                    {0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00},
                                                    Bytes{'C', 'O', 'b', 'j', 'e', 'c', 't', 'E', 'n', 't', 'r', 'y'},
                                                    Stored(child)}),
         CArchive::endOfFile, "", "Sub1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CStructuredObjectEntry loaded;
        CArchive in(c.stored);
        loaded.Serialize(in);
        EXPECT_TRUE(in.Failed());
        EXPECT_EQ(in.GetFailureCause(), c.cause);
        EXPECT_EQ(in.GetFailureText(), c.text);
        EXPECT_EQ(Walk(loaded, FALSE), c.kept);
    }
}

TEST(StructuredObjectEntry, SubEntryWalkWithAFilter)
{
    auto owner = Identity(3);
    CStructuredObjectEntry& entry = *owner;
    CObjectFilter filter;
    entry.SetObjectFilter(&filter);
    // A filter with nothing in it hides nothing.
    EXPECT_EQ(Walk(entry, TRUE), "Sub1 Sub2 Sub3");

    // Only the structured index listed: the first step asks each child's own object test.
    EXPECT_TRUE(filter.AddStructuredIndex("0x1018"));
    EntryPosition position = 0;
    EXPECT_EQ(entry.GetFirstSubEntry(position, TRUE), nullptr);
    EXPECT_EQ(position, k_NoEntryPosition);
    // Once the position is k_NoEntryPosition, a further step gives null again and does not start
    // the walk over.
    EXPECT_EQ(entry.GetNextSubEntry(position, TRUE), nullptr);
    EXPECT_EQ(Walk(entry, FALSE), "Sub1 Sub2 Sub3");

    // From its second step the walk also accepts a child by the structured index.
    EXPECT_TRUE(filter.AddObject("0x1018", "0x02"));
    // The first step passes over Sub1 and stops at Sub2, the listed object; the next step takes
    // Sub3 because of the listed index 0x1018.
    EXPECT_EQ(Walk(entry, TRUE), "Sub2 Sub3");

    // A clone carries no filter until one is set again.
    std::unique_ptr<CObjectEntryBase> clone = entry.Clone();
    // Clone returns the base type; the cast holds because the source is a structured entry.
    auto* copy = static_cast<CStructuredObjectEntry*>(clone.get());
    EXPECT_EQ(Walk(*copy, TRUE), "Sub1 Sub2 Sub3");
    copy->SetObjectFilter(&filter);
    EXPECT_EQ(Walk(*copy, TRUE), "Sub2 Sub3");

    CStructuredObjectEntry empty;
    EXPECT_EQ(empty.GetFirstSubEntry(position, FALSE), nullptr);
    EXPECT_EQ(position, k_NoEntryPosition);
}

TEST(StructuredObjectEntry, ChildrenAreOwnedCopies)
{
    auto owner = Identity(0);
    CStructuredObjectEntry& entry = *owner;
    CObjectEntry passed = Child(0x1018, 1, "Vendor");
    EXPECT_TRUE(entry.AddChild(&passed));
    passed.SetParameterName("Changed");
    passed.SetSubIndex(9);
    EXPECT_EQ(Walk(entry, FALSE), "Vendor");
    EXPECT_FALSE(entry.AddChild(nullptr));

    // Copying an entry onto itself must keep its children, which a copy that emptied the target
    // first would lose.
    EXPECT_TRUE(entry.CopyFrom(&entry));
    EXPECT_EQ(Walk(entry, FALSE), "Vendor");
    auto otherOwner = Identity(2);
    CStructuredObjectEntry& other = *otherOwner;
    // Only the record's index changes; its children keep 0x1018. FindEntry on the copy therefore
    // still needs 0x1018, although the copy itself answers 0x1A00.
    other.SetIndex(0x1A00);
    EXPECT_TRUE(entry.CopyFrom(&other));
    EXPECT_EQ(entry.GetIndex(), 0x1A00);
    EXPECT_EQ(Walk(entry, FALSE), "Sub1 Sub2");
    EXPECT_EQ(entry.FindEntry(0x1018, 2)->GetSubIndex(), 2);
    EXPECT_EQ(entry.FindEntry(0x1018, 3), nullptr);
    // The copies are independent of the other's children.
    other.FindEntry(0x1018, 1)->SetParameterName("Other");
    EXPECT_EQ(Walk(entry, FALSE), "Sub1 Sub2");

    entry.FindEntry(0x1018, 1)->SetValueFromText("1");
    // Freeing the values keeps the children, as the lookup after it needs; Reset then drops the
    // children and the index too.
    EXPECT_TRUE(entry.FreeChildValues());
    EXPECT_FALSE(entry.FindEntry(0x1018, 1)->HasValue());
    EXPECT_TRUE(entry.Reset());
    EXPECT_EQ(entry.GetEntryCount(), 0u);
    EXPECT_EQ(entry.GetIndex(), 0);
}

TEST(StructuredObjectEntry, XmlHoldsTheChildrenInside)
{
    const std::string written = EntryXml(*Identity(2));
    EXPECT_EQ(written,
              "<R>\n<StructuredObjectEntry Index=\"0x1018\" ParameterName=\"Identity\" ObjectType=\"9\">\n"
              "\t<ObjectEntry Index=\"0x1018\" SubIndex=\"0x01\" ParameterName=\"Sub1\" ObjectType=\"7\" "
              "DataType=\"UInt32\" AccessType=\"RO\" PDOMapping=\"0\" ObjFlags=\"0\">\n\t</ObjectEntry>\n"
              "\t<ObjectEntry Index=\"0x1018\" SubIndex=\"0x02\" ParameterName=\"Sub2\" ObjectType=\"7\" "
              "DataType=\"UInt32\" AccessType=\"RO\" PDOMapping=\"0\" ObjFlags=\"0\">\n\t</ObjectEntry>\n"
              "</StructuredObjectEntry></R>\n");

    XML_PARSER document;
    ASSERT_TRUE(LoadText(document, written));
    ASSERT_TRUE(document.Move_To_Child("StructuredObjectEntry"));
    // The target starts with another name and one child too many, so equal XML afterwards proves
    // that reading replaces both.
    auto owner = Identity(3);
    CStructuredObjectEntry& read = *owner;
    read.SetParameterName("Before");
    EXPECT_TRUE(read.ReadXml(&document));
    // The cursor must be back on the record's own element after the children were read, so that a
    // caller can go on from there.
    EXPECT_TRUE(document.Tag_Equals("<StructuredObjectEntry>"));
    EXPECT_EQ(EntryXml(read), written);
    EXPECT_FALSE(read.ReadXml(nullptr));
    EXPECT_FALSE(read.WriteXml(nullptr));
}

}  // namespace
}  // namespace StructuredObjectEntryTestLocal
