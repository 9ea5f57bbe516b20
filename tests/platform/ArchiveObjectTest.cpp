/*
 * Checks how CArchive stores and loads CObject instances, byte for byte, against streams built by
 * hand. Three small serializable classes and one that can only be created dynamically supply the
 * objects, while NewClass and Concat assemble the expected bytes. Classes and objects draw their
 * indices from one shared counter, so the position of each object in a stream decides the tags
 * that follow it. The tests go from a small round trip through indices too large for the short tag
 * to streams that must fail, and end with the rule that the first failure is the one reported.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/Object.h"

namespace ArchiveObjectTestLocal
{
namespace
{

using Bytes = std::vector<BYTE>;

namespace
{
class CArchivedPoint : public CObject
{
    DECLARE_SERIAL(CArchivedPoint)

public:
    void Serialize(CArchive& ar) override
    {
        // Both directions must move the same two bytes; a field stored but not loaded would shift
        // each tag behind it.
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    WORD value = 0;
};
IMPLEMENT_SERIAL(CArchivedPoint, CObject, 1)

class CArchivedPoint3 : public CArchivedPoint
{
    DECLARE_SERIAL(CArchivedPoint3)
};
IMPLEMENT_SERIAL(CArchivedPoint3, CArchivedPoint, 1)

class CArchivedLabel : public CObject
{
    DECLARE_SERIAL(CArchivedLabel)
};
// Schema 2 is the number the "class of another kind" case stores, so that load gets past the
// schema and fails on the kind of class.
IMPLEMENT_SERIAL(CArchivedLabel, CObject, 2)

class CNotArchived : public CObject
{
    // Declared for dynamic creation without serialization, so the archive must refuse it when
    // storing as well as when loading.
    DECLARE_DYNCREATE(CNotArchived)
};
IMPLEMENT_DYNCREATE(CNotArchived, CObject)

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes NewClass(WORD schema, const std::string& name)
{
    // Layout of a class seen for the first time: the marker 0xFFFF, the schema and the name length
    // as little-endian 16-bit values, then the name without a closing zero. NewClass(1,
    // "CArchivedPoint") gives FF FF 01 00 0E 00 and the 14 letters, 20 bytes in all.
    Bytes tag = {0xFF, 0xFF, static_cast<BYTE>(schema), static_cast<BYTE>(schema >> 8),
                 static_cast<BYTE>(name.size()), static_cast<BYTE>(name.size() >> 8)};
    tag.insert(tag.end(), name.begin(), name.end());
    return tag;
}
} // namespace

TEST(ArchiveObjects, TagsCountClassesAndObjectsTogether)
{
    CArchivedPoint first;
    first.value = 0x1234;
    CArchivedPoint second;
    second.value = 0x5678;
    CArchivedPoint3 third;
    third.value = 0x9ABC;

    CArchive ar;
    ar.WriteObject(&first);
    ar.WriteObject(nullptr);
    ar.WriteObject(&second);
    ar.WriteObject(&third);
    // Storing the same object again writes it out in full rather than as a reference: only its
    // class is referred to, by 0x8004, and the value 0x9ABC follows a second time.
    ar.WriteObject(&third);
    // Index 1 is the class of the first point, 2 and 3 are the points, 4 the second class.
    const Bytes expected = Concat({NewClass(1, "CArchivedPoint"), {0x34, 0x12}, {0x00, 0x00}, {0x01, 0x80, 0x78, 0x56},
                                   NewClass(1, "CArchivedPoint3"), {0xBC, 0x9A}, {0x04, 0x80, 0xBC, 0x9A}});
    EXPECT_EQ(ar.GetBuffer(), expected);

    CArchive in(expected);
    std::vector<WORD> values;
    std::vector<const CRuntimeClass*> classes;
    for (int i = 0; i < 5; ++i)
    {
        // The object dies at the end of each round, so its value and class are copied out first. A
        // null result is a valid load here, which is why Failed() is asked before the pointer is
        // looked at.
        std::unique_ptr<CObject> object = in.ReadObject(RUNTIME_CLASS(CArchivedPoint));
        ASSERT_FALSE(in.Failed()) << i;
        if (!object)
        {
            values.push_back(0);
            classes.push_back(nullptr);
            continue;
        }
        // The cast holds because ReadObject was given CArchivedPoint as the expected class and
        // refuses objects of another kind; the derived CArchivedPoint3 is accepted.
        values.push_back(static_cast<CArchivedPoint*>(object.get())->value);
        classes.push_back(object->GetRuntimeClass());
    }
    EXPECT_EQ(values, (std::vector<WORD>{0x1234, 0, 0x5678, 0x9ABC, 0x9ABC}));
    EXPECT_EQ(classes, (std::vector<const CRuntimeClass*>{RUNTIME_CLASS(CArchivedPoint), nullptr,
                                                          RUNTIME_CLASS(CArchivedPoint), RUNTIME_CLASS(CArchivedPoint3),
                                                          RUNTIME_CLASS(CArchivedPoint3)}));
    EXPECT_EQ(in.Remaining(), 0u);
}

// Past index 0x7FFE a class reference takes the tag 0x7FFF and a 32-bit index.
TEST(ArchiveObjects, BigIndicesTakeTheLongTag)
{
    CArchivedPoint point;
    CArchivedPoint3 late;
    CArchive ar;
    // The class takes index 1, the points 2 to 0x7FFE: the next class gets 0x7FFF.
    for (int i = 0; i < 0x7FFD; ++i)
        ar.WriteObject(&point);
    ar.WriteObject(&late);
    // Only this second store needs the long tag: the first one introduces the class by name, and
    // the class then has index 0x7FFF.
    ar.WriteObject(&late);
    const Bytes& stored = ar.GetBuffer();
    // The last eight bytes are the tag 0x7FFF, the 32-bit value 0x80007FFF, which is the class
    // index with its top bit set, and the point's value 0.
    const Bytes tail(stored.end() - 8, stored.end());
    EXPECT_EQ(tail, (Bytes{0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}));

    CArchive in(stored);
    // 0x7FFD early points and two late ones. The loader has to count indices exactly as the writer
    // did, or the long reference at the end would name the wrong entry.
    for (int i = 0; i < 0x7FFD + 2; ++i)
        ASSERT_NE(in.ReadObject(nullptr), nullptr) << i;
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ArchiveObjects, LoadsThatDoNotFitFailWithTheirCause)
{
    struct Case
    {
        const char* what;
        Bytes stored;
        // Null accepts objects of whatever class the stream names.
        const CRuntimeClass* expected;
        CArchive::FailureCause cause;
    };
    // Each stream is sound up to one fault. In the index cases the class takes 1 and the object 2,
    // so 0x0002 refers back to an object and 0x8002 uses that object's index as a class. In "name
    // cut short" the length promises 14 letters and two follow.
    const Case cases[] = {
        {"schema of another version", Concat({NewClass(2, "CArchivedPoint"), {0, 0}}), nullptr, CArchive::badSchema},
        {"unknown class", Concat({NewClass(1, "CNoSuchClass"), {0, 0}}), nullptr, CArchive::badClass},
        {"class that cannot be made", Concat({NewClass(0xFFFF, "CNotArchived")}), nullptr, CArchive::badClass},
        {"class of another kind", Concat({NewClass(2, "CArchivedLabel")}), RUNTIME_CLASS(CArchivedPoint),
         CArchive::badClass},
        {"name longer than the class library reads", Concat({NewClass(1, std::string(64, 'C'))}), nullptr,
         CArchive::badClass},
        {"class index never given", {0x01, 0x80, 0, 0}, nullptr, CArchive::badIndex},
        {"reference to an object loaded before", Concat({NewClass(1, "CArchivedPoint"), {0, 0}, {0x02, 0x00}}),
         nullptr, CArchive::badIndex},
        {"class index of an object", Concat({NewClass(1, "CArchivedPoint"), {0, 0}, {0x02, 0x80, 0, 0}}), nullptr,
         CArchive::badIndex},
        {"object cut short", Concat({NewClass(1, "CArchivedPoint"), {0x01}}), nullptr, CArchive::endOfFile},
        {"name cut short", {0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00, 'C', 'A'}, nullptr, CArchive::endOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CArchive in(c.stored);
        // The first object of some cases loads well; the case's fault is in the last.
        while (!in.Failed() && in.Remaining() > 0)
            in.ReadObject(c.expected);
        EXPECT_TRUE(in.Failed());
        EXPECT_EQ(in.GetFailureCause(), c.cause);
    }
}

TEST(ArchiveObjects, FirstFailureKeepsItsCauseAndText)
{
    // One byte is too short for the DWORD read below, so that read could report endOfFile if the
    // earlier failure did not take precedence.
    CArchive in(Bytes{0x01});
    in.Fail(CArchive::badSchema, "Object 'Speed' (Index 4096)");
    DWORD value = 0;
    in >> value;
    in.Fail(CArchive::badClass, "later");
    EXPECT_EQ(in.GetFailureCause(), CArchive::badSchema);
    EXPECT_EQ(in.GetFailureText(), "Object 'Speed' (Index 4096)");

    CArchive store;
    CNotArchived plain;
    store.WriteObject(&plain);
    EXPECT_TRUE(store.Failed());
    EXPECT_EQ(store.GetFailureCause(), CArchive::badClass);
    // The refusal comes before the first byte is written, so no half tag is left in the buffer.
    EXPECT_TRUE(store.GetBuffer().empty());
}

}  // namespace
}  // namespace ArchiveObjectTestLocal
