/*
 * These tests build small object dictionaries and compare the names their walkers report with
 * expected strings. Fill turns short descriptions into plain and structured entries, and Names and
 * CursorNames then flatten a walk into one space-separated text. The entry iterator goes down into
 * the children of structured entries and skips hidden names, while the list cursor stays on the
 * top level and shows hidden names too. The later tests use the same helpers to check filter
 * documents, lookup, copying and loading from XML.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "parameters/ObjectDictionary.h"

namespace ObjectDictionaryTestLocal
{
namespace
{

namespace
{
// A top-level entry of a small dictionary: plain, or structured with the named children.
struct Top
{
    std::string name;
    // The defaults let a table row write {"A"} for a plain entry; the children are read by Fill
    // just when this is true.
    bool structured = false;
    std::vector<std::string> children = {};
};

CObjectEntry Plain(WORD index, BYTE subIndex, const std::string& name)
{
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);
    entry.SetParameterName(name);
    return entry;
}

// Entries of consecutive indices from 0x2000; children count their sub-index from 1.
void Fill(CObjectDictionary& dictionary, const std::vector<Top>& tops)
{
    // For A, S with S1 and S2, then B, this gives A 0x2000/0, S 0x2001 with sub-indices 1 and 2,
    // and B 0x2002/0. The lookup test depends on this numbering.
    WORD index = 0x2000;
    for (const Top& top : tops)
    {
        if (!top.structured)
        {
            // The entry ends with this pass, while the dictionary is walked after Fill has
            // returned, so the tests rely on AddEntry storing a copy.
            const CObjectEntry entry = Plain(index++, 0, top.name);
            EXPECT_TRUE(dictionary.AddEntry(&entry));
            continue;
        }
        CStructuredObjectEntry entry;
        entry.SetIndex(index);
        entry.SetParameterName(top.name);
        BYTE subIndex = 1;
        for (const std::string& child : top.children)
        {
            // Children share the index of their structured entry and differ by sub-index, so the
            // index must not advance until the last child is built.
            const CObjectEntry sub = Plain(index, subIndex++, child);
            EXPECT_TRUE(entry.AddChild(&sub));
        }
        ++index;
        // The children go in before this call; a child added to the local entry afterwards would
        // not reach the stored copy.
        EXPECT_TRUE(dictionary.AddEntry(&entry));
    }
}

// Rewinds the iterator itself, so its earlier position does not matter. An entry that is null or
// gives no name ends the walk with " (null)", which fails the caller's comparison instead of
// crashing. A walk without entries gives an empty text.
std::string Names(CObjectEntryIterator& iterator)
{
    std::string names;
    for (iterator.MoveFirst(); !iterator.IsEnd(); iterator.MoveNext())
    {
        std::string name;
        if (!iterator.GetCurrent() || !iterator.GetCurrent()->GetParameterName(&name))
            return names + " (null)";
        names += (names.empty() ? "" : " ") + name;
    }
    return names;
}

std::string IteratorNames(const CObjectDictionary& dictionary)
{
    // The temporary owner returned by CreateEntryIterator lives until the end of this full
    // expression, so the reference stays valid while Names runs.
    return Names(*dictionary.CreateEntryIterator());
}

std::string CursorNames(const CObjectDictionary& dictionary)
{
    std::unique_ptr<CObjectEntryListCursor> cursor = dictionary.CreateListCursor();
    std::string names;
    for (cursor->MoveFirst(); !cursor->IsEnd(); cursor->MoveNext())
    {
        std::string name;
        cursor->GetCurrent()->GetParameterName(&name);
        names += (names.empty() ? "" : " ") + name;
    }
    return names;
}
} // namespace

TEST(ObjectDictionary, IteratorAndCursorOrders)
{
    struct Case
    {
        const char* what;
        std::vector<Top> tops;
        const char* iterated;
        const char* listed;
    };
    // In the "hidden among visible" row the iterator skips InternalA, goes into S without
    // reporting it, skips InternalB and reports C, then D. The cursor reports the three top-level
    // entries as they stand.
    const Case cases[] = {
        {"plain and structured", {{"A"}, {"S", true, {"S1", "S2"}}, {"B"}}, "A S1 S2 B", "A S B"},
        {"structured with hidden children first",
         {{"S", true, {"InternalX", "InternalY"}}, {"A"}},
         "A",
         "S A"},
        {"structured without children", {{"S", true, {}}, {"A"}}, "A", "S A"},
        {"only hidden", {{"S", true, {"Internal1"}}}, "", "S"},
        {"hidden among visible", {{"InternalA"}, {"S", true, {"InternalB", "C"}}, {"D"}}, "C D", "InternalA S D"},
        // The structured entry's own name is not asked by the iterator.
        {"structured of a hidden name", {{"Internal S", true, {"C"}}}, "C", "Internal S"},
        {"empty", {}, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs its own dictionary, because Fill adds to what is there and starts again
        // at 0x2000.
        CObjectDictionary dictionary;
        Fill(dictionary, c.tops);
        EXPECT_EQ(IteratorNames(dictionary), c.iterated);
        EXPECT_EQ(CursorNames(dictionary), c.listed);
    }

    CObjectDictionary hidden;
    Fill(hidden, {{"S", true, {"Internal1"}}});
    std::unique_ptr<CObjectEntryIterator> iterator = hidden.CreateEntryIterator();
    // With no visible entry the first step already fails and leaves the iterator at its end, which
    // is what lets the loop in Names stop before reading anything.
    EXPECT_FALSE(iterator->MoveFirst());
    EXPECT_TRUE(iterator->IsEnd());
    EXPECT_EQ(iterator->GetCurrent(), nullptr);
    EXPECT_FALSE(iterator->MoveNext());

    // Walkers without a list.
    CObjectEntryIterator loose;
    EXPECT_FALSE(loose.MoveFirst());
    EXPECT_FALSE(loose.MoveNext());
    CObjectEntryListCursor cursor;
    EXPECT_FALSE(cursor.MoveFirst());
    EXPECT_FALSE(cursor.MoveNext());
    EXPECT_EQ(cursor.GetCurrent(), nullptr);
}

TEST(ObjectDictionary, InternalNamesAreHiddenByTheirFirstEightCharacters)
{
    CObjectDictionary dictionary;
    // The comparison ignores case and needs the full prefix: "Internal" has exactly eight
    // characters and is hidden, "Interna" has seven and stays. Switching the setting brings the
    // same entries back, so hiding affects the walk and not what is stored.
    Fill(dictionary, {{"InternalSpeed"}, {"internalX12"}, {"Internal"}, {"Interna"}, {"Intern"}, {"Position"}});
    EXPECT_EQ(IteratorNames(dictionary), "Interna Intern Position");
    EXPECT_TRUE(dictionary.SetHideInternalObjects(FALSE));
    EXPECT_EQ(IteratorNames(dictionary), "InternalSpeed internalX12 Internal Interna Intern Position");
    EXPECT_TRUE(dictionary.SetHideInternalObjects(TRUE));
    EXPECT_EQ(IteratorNames(dictionary), "Interna Intern Position");
}

TEST(ObjectDictionary, FilterDocuments)
{
    // Plain entries 0x6040/0 and 0x6041/0, and the record 0x1018 with sub-indices 1 and 2.
    CObjectEntryList list;
    list.push_back(std::make_unique<CObjectEntry>(Plain(0x6040, 0, "Controlword")));
    list.push_back(std::make_unique<CObjectEntry>(Plain(0x6041, 0, "Statusword")));
    auto identity = std::make_unique<CStructuredObjectEntry>();
    identity->SetIndex(0x1018);
    identity->SetParameterName("Identity");
    for (BYTE sub = 1; sub <= 2; ++sub)
    {
        const CObjectEntry child = Plain(0x1018, sub, "Sub" + std::to_string(sub));
        identity->AddChild(&child);
    }
    // The raw pointer is taken before the move. It stays valid because the list takes over the
    // same heap object.
    CStructuredObjectEntry* record = identity.get();
    list.push_back(std::move(identity));

    struct Case
    {
        const char* what;
        const char* document;
        const char* iterated;
        const char* recordWalk; // the structured entry's own visible-only walk
    };
    // Numbers are read as hexadecimal with or without 0x, so "6041" matches 0x6041. In the
    // structured case Sub1 passes through its own pair, while Sub2 has none and appears just in
    // the record's own walk. In the last case 0x10180 exceeds 16 bits, 0x100 exceeds a byte, "x"
    // is no number and one element lacks its sub-index, so nothing gets hidden.
    const Case cases[] = {
        {"nothing read", "<Other Name=\"x\"/>", "Controlword Statusword Sub1 Sub2", "Sub1 Sub2"},
        {"a name alone hides everything", "<ObjectFilter Name=\"Service\" Description=\"d\"/>", "", ""},
        {"one pair", "<ObjectFilter><VisibleObject Index=\"0x6040\" SubIndex=\"0x00\"/></ObjectFilter>",
         "Controlword", ""},
        {"lower-case attribute names",
         "<ObjectFilter><VisibleObject index=\"6041\" subIndex=\"0\"/><VisibleObject Index=\"0x1018\" "
         "SubIndex=\"2\"/></ObjectFilter>",
         "Statusword Sub2", "Sub2"},
        {"structured index: the record's walk from its second step",
         "<ObjectFilter><VisibleStructuredObject Index=\"0x1018\"/><VisibleStructuredObject index=\"0x1A00\"/>"
         "<VisibleObject Index=\"0x1018\" SubIndex=\"0x01\"/></ObjectFilter>",
         "Sub1", "Sub1 Sub2"},
        {"texts that do not convert change nothing",
         "<ObjectFilter><VisibleStructuredObject Index=\"0x10180\"/><VisibleObject Index=\"x\" SubIndex=\"0\"/>"
         "<VisibleObject Index=\"0x6040\" SubIndex=\"0x100\"/><VisibleObject Index=\"0x6040\"/></ObjectFilter>",
         "Controlword Statusword Sub1 Sub2", "Sub1 Sub2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The filter lives for one case, so the entries must be pointed to the new one before
        // either walk. Setting it on the record is enough for its children to be judged by it.
        CObjectFilter filter;
        ASSERT_TRUE(LoadText(filter, c.document));
        for (const auto& entry : list)
            entry->SetObjectFilter(&filter);
        CObjectEntryIterator iterator;
        iterator.AttachList(&list);
        EXPECT_EQ(Names(iterator), c.iterated);
        std::string walked;
        // The position of this walk is kept in the record, since no cursor is passed, so two such
        // walks over one record cannot be nested.
        for (CObjectEntry* child = record->GetFirstSubEntry(TRUE); child; child = record->GetNextSubEntry(TRUE))
        {
            std::string name;
            child->GetParameterName(&name);
            walked += (walked.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(walked, c.recordWalk);
    }
}

TEST(ObjectDictionary, FindsEntriesAndCopiesIndependently)
{
    auto source = std::make_unique<CObjectDictionary>();
    Fill(*source, {{"A"}, {"Identity", true, {"Vendor", "Product"}}, {"B"}});
    ASSERT_NE(source->FindEntry(0x2001, 2), nullptr);
    std::string name;
    EXPECT_TRUE(source->GetParameterName(0x2001, 2, &name));
    EXPECT_EQ(name, "Product");
    // A structured entry is not found under sub-index 0 when it has no such child.
    EXPECT_EQ(source->FindEntry(0x2001, 0), nullptr);
    // The sub-index is not cut to a byte: 0x100 would otherwise become 0 and find A.
    EXPECT_EQ(source->FindEntry(0x2000, 0x100), nullptr);
    // A failed lookup also clears the text, which still held "Product".
    EXPECT_FALSE(source->GetParameterName(0x3000, 0, &name));
    EXPECT_EQ(name, "");

    CObjectDictionary copy;
    // The old entry must be gone after the copy, and the self-copy below must not empty the
    // dictionary.
    Fill(copy, {{"Old"}});
    EXPECT_TRUE(copy.CopyFrom(source.get()));
    EXPECT_TRUE(copy.CopyFrom(&copy));
    // Changing and then destroying the source shows that the copy owns its entries and does not
    // refer to the source.
    source->FindEntry(0x2002, 0)->SetParameterName("Changed");
    source.reset();
    EXPECT_EQ(CursorNames(copy), "A Identity B");
    EXPECT_EQ(IteratorNames(copy), "A Vendor Product B");
    // The copies point to the copy's own filter.
    copy.FindEntry(0x2000, 0)->SetParameterName("InternalA");
    EXPECT_EQ(IteratorNames(copy), "Vendor Product B");

    EXPECT_FALSE(copy.AddEntry(nullptr));
    // An entry of the bare base class is refused just as null is.
    const CObjectEntryBase base;
    EXPECT_FALSE(copy.AddEntry(&base));
    EXPECT_TRUE(copy.DeleteAllEntries());
    EXPECT_EQ(CursorNames(copy), "");
}

TEST(ObjectDictionary, LoadingADocumentAppendsEntries)
{
    CObjectDictionary dictionary;
    Fill(dictionary, {{"Held"}});
    // Element names compare with case, so "objectentry" is passed over and "Lower" appears in
    // neither walk. "Held" stays in front because loading does not clear the dictionary.
    ASSERT_TRUE(LoadText(dictionary, "<Dictionary>"
                                     "<StructuredObjectEntry Index=\"0x1018\" ParameterName=\"Identity\" ObjectType=\"9\">"
                                     "<ObjectEntry Index=\"0x1018\" SubIndex=\"0x01\" ParameterName=\"Vendor\"/>"
                                     "<ObjectEntry Index=\"0x1018\" SubIndex=\"0x02\" ParameterName=\"InternalProduct\"/>"
                                     "</StructuredObjectEntry>"
                                     "<objectentry Index=\"0x2000\" ParameterName=\"Lower\"/>"
                                     "<ObjectEntry Index=\"0x6040\" ParameterName=\"Controlword\"/>"
                                     "</Dictionary>"));
    // Each "ObjectEntry" inside the structured entry comes once more as a top-level entry.
    EXPECT_EQ(CursorNames(dictionary), "Held Identity Vendor InternalProduct Controlword");
    // Loaded entries have no filter, so the internal name is visible.
    EXPECT_EQ(IteratorNames(dictionary), "Held Vendor InternalProduct Vendor InternalProduct Controlword");
    EXPECT_EQ(dictionary.FindEntry(0x1018, 2)->GetIndex(), 0x1018);
}

}  // namespace
}  // namespace ObjectDictionaryTestLocal
