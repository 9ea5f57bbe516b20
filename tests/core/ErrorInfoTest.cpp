/*
 * Checks an error record made of two optional parts, an error with its code and text and a
 * producer naming where the error arose, and the handling object that fills such records. Small
 * helpers build producers and filled records and turn a record into archive bytes. The archive
 * tests load those bytes back, often over a filled record, so that anything left from before shows
 * up as a difference. The remaining tests follow ownership: records, copies and the handling
 * object must each hold their own parts, whatever later happens to the source.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CoreTypes.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "platform/Archive.h"

namespace ErrorInfoTestLocal
{
namespace
{

using Bytes = std::vector<BYTE>;

namespace
{
// SetCommandName has to come after Init, because Init starts a producer afresh and would drop a
// name stamped earlier.
CErrorProducer Producer(LayerId kind, const char* name, const char* commandName = "")
{
    CErrorProducer producer;
    producer.Init(kind, name);
    producer.SetCommandName(commandName);
    return producer;
}

// Equality of two records, part by part.
void ExpectSameRecord(const CErrorInfo& actual, const CErrorInfo& expected)
{
    // Presence is compared before content, since either part may be null. A failed ASSERT leaves
    // this helper before the pointers are used, but the calling test carries on.
    ASSERT_EQ(actual.GetError() != nullptr, expected.GetError() != nullptr);
    if (expected.GetError())
    {
        EXPECT_EQ(actual.GetError()->GetErrorCode(), expected.GetError()->GetErrorCode());
        EXPECT_EQ(actual.GetError()->GetErrorText(), expected.GetError()->GetErrorText());
    }
    ASSERT_EQ(actual.GetErrorProducer() != nullptr, expected.GetErrorProducer() != nullptr);
    if (expected.GetErrorProducer())
    {
        EXPECT_EQ(actual.GetErrorProducer()->GetKind(), expected.GetErrorProducer()->GetKind());
        EXPECT_EQ(actual.GetErrorProducer()->GetName(), expected.GetErrorProducer()->GetName());
        EXPECT_EQ(actual.GetErrorProducer()->GetCommandName(),
                  expected.GetErrorProducer()->GetCommandName());
    }
}

// Both pointers are checked as well as the code, because a record set with code 0 also reports 0
// while still holding an error part.
void ExpectEmpty(const CErrorInfo& info)
{
    EXPECT_EQ(info.GetErrorCode(), 0u);
    EXPECT_EQ(info.GetError(), nullptr);
    EXPECT_EQ(info.GetErrorProducer(), nullptr);
}

// A default-constructed archive stores, while one built on bytes loads. The record is taken by
// non-const reference because one Serialize serves both directions.
Bytes Store(CErrorInfo& info)
{
    CArchive ar;
    info.Serialize(ar);
    return ar.GetBuffer();
}

// Fills both parts and the command name. Used as the target of a load, it makes any field that the
// load fails to replace or clear visible.
CErrorInfo FilledRecord()
{
    CErrorInfo info;
    const CErrorProducer producer = Producer(DEVICE_COMMAND_SET_LAYER, "DeviceZuna", "GetObject");
    info.SetError(k_Error_Internal, &producer);
    return info;
}

// "Bad Parameter" raised by the protocol stack handle map, with no command name stamped yet.
const Bytes k_BadParameterFromPsMap = {
    0x01, 0x00, 0x00, 0x00,                                     // error part present
    0x0C, 0x00, 0x00, 0x10,                                     // code 0x1000000C
    0x0D, 'B', 'a', 'd', ' ', 'P', 'a', 'r', 'a', 'm', 'e', 't', 'e', 'r',
    0x01, 0x00, 0x00, 0x00,                                     // producer present
    0x02, 0x00, 0x00, 0x00,                                     // kind 2
    0x18, 'H', 'a', 'n', 'd', 'l', 'e', 'R', 'e', 'g', 'i', 's', 't', 'r', 'a', 't', 'i', 'o', 'n',
    'M', 'a', 'p', '_', 'P', 'S',
    0x00,                                                       // empty command name
};
} // namespace

TEST(ErrorInfo, ClassesAreCreatedByNameWithSchemaOne)
{
    for (const char* name : {"CError", "CErrorProducer", "CErrorInfo"})
    {
        SCOPED_TRACE(name);
        const CRuntimeClass* pClass = CRuntimeClass::FromName(name);
        ASSERT_NE(pClass, nullptr);
        EXPECT_EQ(pClass->m_wSchema, 1u);
        // CreateObject hands over ownership, so the unique_ptr deletes the object through its
        // CObject base.
        std::unique_ptr<CObject> object(pClass->CreateObject());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetRuntimeClass(), pClass);
        EXPECT_TRUE(object->IsSerializable());
    }
    std::unique_ptr<CObject> info(CRuntimeClass::CreateObject("CErrorInfo"));
    ExpectEmpty(*static_cast<CErrorInfo*>(info.get()));
}

TEST(ErrorInfo, ArchiveLayoutIsExact)
{
    CErrorInfo info;
    const CErrorProducer producer = Producer(PROTOCOL_STACK_LAYER, k_Producer_HandleRegistrationMap_PS);
    info.SetError(k_Error_BadParameter, &producer);
    EXPECT_EQ(Store(info), k_BadParameterFromPsMap);

    // The target starts with the command name "GetObject", which the bytes do not contain, so the
    // load must overwrite it too. Remaining at 0 shows that reading stops exactly where storing
    // did.
    CErrorInfo loaded = FilledRecord();
    CArchive in(k_BadParameterFromPsMap);
    loaded.Serialize(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
    ExpectSameRecord(loaded, info);
}

TEST(ErrorInfo, PartialRecordsRoundTrip)
{
    CErrorInfo empty;
    // Each absent part is stored as one four-byte zero flag and nothing more, hence eight bytes
    // for two parts.
    EXPECT_EQ(Store(empty), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));

    CErrorInfo errorOnly;
    errorOnly.SetErrorCode(k_Error_Device_WrongPassword);
    CErrorInfo producerOnly;
    {
        // A record with a producer and no error part is only reachable through an archive.
        CErrorProducer producer = Producer(INTERFACE_LAYER, "Port_RS232", "ReadData");
        CArchive ar;
        // Writes the record layout by hand: flag 0 for the missing error, flag 1 for the producer,
        // then the producer's own fields.
        ar << DWORD{0} << DWORD{1};
        producer.Serialize(ar);
        CArchive in(ar.GetBuffer());
        producerOnly.Serialize(in);
        ASSERT_FALSE(in.Failed());
        EXPECT_EQ(producerOnly.GetError(), nullptr);
        ASSERT_NE(producerOnly.GetErrorProducer(), nullptr);
        EXPECT_EQ(producerOnly.GetErrorProducer()->GetCommandName(), "ReadData");
    }

    // Loading over a filled record proves that a zero flag removes the part already there and does
    // not merely skip it.
    for (CErrorInfo* original : {&empty, &errorOnly, &producerOnly})
    {
        CErrorInfo loaded = FilledRecord();
        CArchive in(Store(*original));
        loaded.Serialize(in);
        EXPECT_FALSE(in.Failed());
        EXPECT_EQ(in.Remaining(), 0u);
        ExpectSameRecord(loaded, *original);
    }
}

TEST(ErrorInfo, AnyNonzeroPresenceFlagCounts)
{
    // The producer flag starts at offset 22: 4 bytes of error flag, 4 of code, 1 of text length
    // and 13 of text. Clearing byte 22 and setting byte 25 to 0x80 gives 0x80000000 in
    // little-endian order, which a test for 1 or for a positive signed value would miss.
    Bytes bytes = k_BadParameterFromPsMap;
    bytes[0] = 0x02;
    bytes[22] = 0x00;
    bytes[25] = 0x80; // 0x80000000
    CErrorInfo loaded;
    CArchive in(bytes);
    loaded.Serialize(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(loaded.GetErrorCode(), k_Error_BadParameter);
    ASSERT_NE(loaded.GetErrorProducer(), nullptr);
    EXPECT_EQ(loaded.GetErrorProducer()->GetName(), "HandleRegistrationMap_PS");
}

TEST(ErrorInfo, TruncatedArchiveFailsAndLeavesRecordEmpty)
{
    // Tries each proper prefix of the 56 bytes. From length 22 on the error part is complete and
    // only the producer is cut, yet the record must end up empty, so a failed load also discards
    // what it had already read.
    for (size_t length = 0; length < k_BadParameterFromPsMap.size(); ++length)
    {
        SCOPED_TRACE(length);
        CErrorInfo loaded = FilledRecord();
        CArchive in(k_BadParameterFromPsMap.data(), length);
        loaded.Serialize(in);
        EXPECT_TRUE(in.Failed());
        ExpectEmpty(loaded);
    }

    // A text length far beyond the bytes that follow.
    const Bytes hugeText = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x10,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
    CErrorInfo loaded = FilledRecord();
    CArchive in(hugeText);
    loaded.Serialize(in);
    EXPECT_TRUE(in.Failed());
    ExpectEmpty(loaded);
}

TEST(ErrorInfo, SetErrorLooksUpTheTextAndCopiesTheProducer)
{
    CErrorProducer producer = Producer(INTERFACE_LAYER, k_Producer_Port_USB);
    CErrorInfo info;
    // Code 0 still creates an error part, so GetErrorCode alone cannot tell this record from an
    // empty one.
    info.SetError(0, &producer);
    EXPECT_EQ(info.GetErrorCode(), 0u);
    ASSERT_NE(info.GetError(), nullptr);
    EXPECT_EQ(info.GetError()->GetErrorText(), "");
    ASSERT_NE(info.GetErrorProducer(), nullptr);
    EXPECT_NE(info.GetErrorProducer(), &producer);
    // Changing the caller's producer after the call must not reach the record, which holds its own
    // copy.
    producer.Init(VIRTUAL_COMMAND_SET_LAYER, "changed");
    EXPECT_EQ(info.GetErrorProducer()->GetKind(), INTERFACE_LAYER);
    EXPECT_EQ(info.GetErrorProducer()->GetName(), "Port_USB");

    info.SetError(0x1000001A, &producer);
    EXPECT_EQ(info.GetErrorCode(), 0x1000001Au);
    EXPECT_EQ(info.GetError()->GetErrorText(), "Unknown Error");
    EXPECT_EQ(info.GetErrorProducer()->GetName(), "changed");

    // A further call replaces both parts; without a producer none is kept.
    info.SetErrorCode(k_Error_PortNotOpen);
    EXPECT_EQ(info.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_EQ(info.GetError()->GetErrorText(), "Port is not open");
    EXPECT_EQ(info.GetErrorProducer(), nullptr);

    // The record's own producer may be handed back in.
    info = FilledRecord();
    // The argument points into the record being changed, so SetError must copy the producer before
    // it releases the old one.
    info.SetError(k_Error_BadParameter, info.GetErrorProducer());
    ASSERT_NE(info.GetErrorProducer(), nullptr);
    EXPECT_EQ(info.GetErrorProducer()->GetName(), "DeviceZuna");

    info.Reset();
    ExpectEmpty(info);
}

TEST(ErrorInfo, CommandNameIsStampedOnlyOnAProducer)
{
    CErrorInfo info;
    info.SetErrorCode(k_Error_Internal);
    // Without a producer there is nowhere to keep the name. The call is ignored and does not
    // create a producer.
    info.SetCommandName("GetObject");
    EXPECT_FALSE(info.HasCommandName());
    EXPECT_EQ(info.GetErrorProducer(), nullptr);

    const CErrorProducer producer = Producer(PROTOCOL_STACK_LAYER, k_Producer_ProtocolStack_CANopen);
    info.SetError(k_Error_Internal, &producer);
    EXPECT_FALSE(info.HasCommandName());
    info.SetCommandName("SendCANFrame");
    EXPECT_TRUE(info.HasCommandName());
    EXPECT_EQ(info.GetErrorProducer()->GetCommandName(), "SendCANFrame");

    // Init starts a producer afresh.
    CErrorProducer stamped = Producer(DEVICE_COMMAND_SET_LAYER, "DeviceOrim", "ReadObject");
    stamped.Init(DEVICE_COMMAND_SET_LAYER, "DeviceOrim2");
    EXPECT_EQ(stamped.GetCommandName(), "");
}

TEST(ErrorInfo, CopiesAreDeepAndIndependent)
{
    CErrorInfo emptyCopy{CErrorInfo()};
    ExpectEmpty(emptyCopy);

    auto source = std::make_unique<CErrorInfo>(FilledRecord());
    CErrorInfo copied(*source);
    CErrorInfo assigned;
    // The target already has an error part and no producer, so the assignment must replace one
    // part and add the other.
    assigned.SetErrorCode(k_Error_BadPortName);
    assigned = *source;
    EXPECT_NE(copied.GetError(), source->GetError());
    EXPECT_NE(assigned.GetErrorProducer(), source->GetErrorProducer());
    const CErrorInfo expected(*source);
    // Destroying the source first means that a copy sharing its parts would be left with dangling
    // pointers in the comparisons below.
    source.reset();
    ExpectSameRecord(copied, expected);
    ExpectSameRecord(assigned, expected);

    copied.SetCommandName("other");
    EXPECT_EQ(assigned.GetErrorProducer()->GetCommandName(), "GetObject");

    const CError* pErrorBefore = assigned.GetError();
    // Assigning through this reference is a self-assignment. The unchanged error pointer shows
    // that the part is kept, not freed and rebuilt.
    CErrorInfo& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetError(), pErrorBefore);
    ExpectSameRecord(assigned, expected);

    assigned = CErrorInfo();
    ExpectEmpty(assigned);

    // Clone returns a new object that the caller owns.
    std::unique_ptr<CError> clone(expected.GetError()->Clone());
    EXPECT_EQ(clone->GetErrorCode(), k_Error_Internal);
    EXPECT_EQ(clone->GetErrorText(), "Internal Error");
}

TEST(ErrorHandling, FillsRecordsWithItsProducer)
{
    CErrorHandling handling;
    CErrorInfo info = FilledRecord();

    // Without a producer the record gets code and text only.
    LayerId kind = 7;
    std::string name = "untouched";
    // With no producer set, the call returns false and leaves the outputs alone, which the seeded
    // values reveal. Null is accepted for an output the caller does not want.
    EXPECT_FALSE(handling.GetErrorProducer(&kind, &name, nullptr));
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(name, "untouched");
    handling.SetError(k_Error_NullPointer, &info);
    EXPECT_EQ(info.GetErrorCode(), k_Error_NullPointer);
    EXPECT_EQ(info.GetError()->GetErrorText(), "Null Pointer");
    EXPECT_EQ(info.GetErrorProducer(), nullptr);
    // A null record is allowed and the call simply does nothing visible.
    handling.SetError(k_Error_Internal, nullptr);

    CErrorProducer producer = Producer(VIRTUAL_COMMAND_SET_LAYER, k_Producer_Drive2);
    // The handling object copies the producer, so the Init that follows on the caller's object
    // must not change what later records receive.
    EXPECT_TRUE(handling.SetErrorProducer(&producer));
    producer.Init(NO_LAYER, "caller's own");
    handling.SetError(k_Error_HandleNotValid, &info);
    ASSERT_NE(info.GetErrorProducer(), nullptr);
    EXPECT_EQ(info.GetErrorProducer()->GetKind(), VIRTUAL_COMMAND_SET_LAYER);
    EXPECT_EQ(info.GetErrorProducer()->GetName(), "DRIVE 2");
    EXPECT_FALSE(info.HasCommandName());

    std::string commandName = "stale";
    EXPECT_TRUE(handling.GetErrorProducer(&kind, &name, &commandName));
    EXPECT_EQ(kind, VIRTUAL_COMMAND_SET_LAYER);
    EXPECT_EQ(name, "DRIVE 2");
    EXPECT_EQ(commandName, "");

    // Stamping the record leaves the handling's producer as it was.
    info.SetCommandName("MoveToPosition");
    EXPECT_TRUE(handling.GetErrorProducer(nullptr, nullptr, &commandName));
    EXPECT_EQ(commandName, "");

    // The copy has a producer of its own. Passing null then clears the original's producer and
    // returns false, while the copy still answers with "DRIVE 2".
    const CErrorHandling copy(handling);
    EXPECT_FALSE(handling.SetErrorProducer(nullptr));
    EXPECT_FALSE(handling.GetErrorProducer(&kind, &name, &commandName));
    EXPECT_TRUE(copy.GetErrorProducer(&kind, &name, &commandName));
    EXPECT_EQ(name, "DRIVE 2");
}

}  // namespace
}  // namespace ErrorInfoTestLocal
