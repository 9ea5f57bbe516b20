/*
 * Pins the command definitions of the protocol stack layer: four hand-written tables list ids,
 * names, parameters and return parameters, and the tests compare the stack classes with them.
 * ExpectStackTable builds one object per table row, lets InitCommand fill it and hands it to
 * ExpectDefinition. The other tests cover ids a stack must reject, objects created by class name
 * that have no definition yet, construction with an id, and a second InitCommand on a used object.
 * A definition changed in a stack class has to be changed in its table too.
 */
#include <gtest/gtest.h>

#include <memory>

#include "commands/Command_PS.h"
#include "GoldenDefinition.h"
#include "platform/Object.h"

namespace ProtocolCommandsTestLocal
{
namespace
{

using namespace golden;

namespace
{
// Rows are initialised by position, so PLAIN is spelled out just to reach the values after it, as
// in timeout with its 100. The spelling "cob-Id Server->Client" in row 0x04 is the expected text,
// although the other rows write cobId.
const std::vector<Command> kCanOpen = {
    {0x01, "Initiate SDO Download",
        {{"cobId Client->Server", UNSIGNED32}, {"cobId Server->Client", UNSIGNED32, INVISIBLE},
         {"expeditedTransfer", BOOLEAN, PLAIN, 1}, {"sizeIndicated", BOOLEAN}, {"nonValidNbOfBytes", UNSIGNED8},
         {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"data", UNSIGNED8, PLAIN, 0, 4}},
        {{"cobId Server->Client", UNSIGNED32}, {"index", UNSIGNED16, INVISIBLE}, {"subIndex", UNSIGNED8, INVISIBLE},
         {"abortCode", UNSIGNED32}}},
    {0x02, "Download SDO Segment",
        {{"cobId Client->Server", UNSIGNED32}, {"cobId Server->Client", UNSIGNED32, INVISIBLE},
         {"toggle", BOOLEAN, PLAIN, 1}, {"nonValidNbOfBytes", UNSIGNED8}, {"noMoreSegments", BOOLEAN},
         {"segData", UNSIGNED8, PLAIN, 0, 7}},
        {{"cobId Server->Client", UNSIGNED32}, {"toggle", BOOLEAN, PLAIN, 1}, {"abortCode", UNSIGNED32}}},
    {0x03, "Initiate SDO Upload",
        {{"cobId Client->Server", UNSIGNED32}, {"cobId Server->Client", UNSIGNED32, INVISIBLE},
         {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}},
        {{"cobId Server->Client", UNSIGNED32}, {"expeditedTransfer", BOOLEAN, PLAIN, 1}, {"sizeIndicated", BOOLEAN},
         {"nonValidNbOfBytes", UNSIGNED8}, {"index", UNSIGNED16, INVISIBLE}, {"subIndex", UNSIGNED8, INVISIBLE},
         {"data", UNSIGNED8, PLAIN, 0, 4}, {"abortCode", UNSIGNED32}}},
    {0x04, "Upload SDO Segment",
        {{"cobId Client->Server", UNSIGNED32}, {"cobId Server->Client", UNSIGNED32, INVISIBLE},
         {"toggle", BOOLEAN, PLAIN, 1}},
        {{"cob-Id Server->Client", UNSIGNED32}, {"toggle", BOOLEAN, PLAIN, 1}, {"nonValidNbOfBytes", UNSIGNED8},
         {"noMoreSegments", BOOLEAN}, {"segData", UNSIGNED8, PLAIN, 0, 7}, {"abortCode", UNSIGNED32}}},
    {0x05, "Abort SDO Transfer",
        {{"cobId Client->Server", UNSIGNED32}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"abortCode", UNSIGNED32}},
        {}},
    {0x06, "Network Indication",
        {{"cobId Client->Server", UNSIGNED32}, {"cobId Server->Client", UNSIGNED32, INVISIBLE},
         {"targetNetworkId", UNSIGNED16}, {"targetNodeId", UNSIGNED8}},
        {{"cobId Server->Client", UNSIGNED32}, {"targetNetworkId", UNSIGNED16}, {"targetNodeId", UNSIGNED8},
         {"abortCode", UNSIGNED32}}},
    {0x10, "Send NMT Service",
        {{"commandSpecifier", UNSIGNED8}, {"nodeId", UNSIGNED8}},
        {}},
    {0x20, "Send CAN Frame",
        {{"cobId", UNSIGNED32}, {"length", UNSIGNED8}, {"data", OCTET_STRING}},
        {}},
    {0x21, "Request CAN Frame",
        {{"cobId", UNSIGNED32}, {"length", UNSIGNED8}},
        {{"data", OCTET_STRING}}},
    {0x22, "Read CAN Frame",
        {{"cobId", UNSIGNED32}, {"length", UNSIGNED8}, {"timeout", UNSIGNED32}},
        {{"data", OCTET_STRING}}},
    {0x30, "Send LSS Frame",
        {{"data", OCTET_STRING}},
        {}},
    {0x31, "Read LSS Frame",
        {{"timeout", UNSIGNED16, PLAIN, 100}},
        {{"data", OCTET_STRING}}},
};

// 0x10002 takes the inputs of 0x10001 without KeepLock and expects no return parameters. Crc is
// marked FIXED among the inputs but not among the return parameters.
const std::vector<Command> kTarloSerialV1 = {
    {0x10001, "Tarlo Serial V1 Protocol",
        {{"OpCode", UNSIGNED8}, {"Len-1", UNSIGNED8}, {"Data", OCTET_STRING}, {"Crc", UNSIGNED16, FIXED},
         {"KeepLock", UNSIGNED8, HIDDEN}},
        {{"OpCode", UNSIGNED8}, {"Len-1", UNSIGNED8}, {"Data", OCTET_STRING}, {"Crc", UNSIGNED16}}},
    {0x10002, "Tarlo Serial V1 SendFrame",
        {{"OpCode", UNSIGNED8}, {"Len-1", UNSIGNED8}, {"Data", OCTET_STRING}, {"Crc", UNSIGNED16, FIXED}},
        {}},
    {0x10003, "Tarlo Serial V1 Abort Protocol", {}, {}},
};

// 0x20001 and 0x20002 carry the same name, so the id has to tell them apart. 0x20004 has the
// inputs of 0x20001, and 0x20005 has its return parameters.
const std::vector<Command> kInfoteamSerial = {
    {0x20001, "Infoteam Serial Protocol",
        {{"PackageSize", UNSIGNED32}, {"ChunkSize", UNSIGNED16}, {"LastChunkFlag", UNSIGNED8},
         {"Checksum", UNSIGNED32}, {"Data", OCTET_STRING}},
        {{"PackageSize", UNSIGNED32}, {"Checksum", UNSIGNED32}, {"Data", OCTET_STRING}}},
    {0x20002, "Infoteam Serial Protocol",
        {{"PackageSize", UNSIGNED32}, {"ChunkSize", UNSIGNED16}, {"LastChunkFlag", UNSIGNED8},
         {"Checksum", UNSIGNED32}, {"PackageType", UNSIGNED8}, {"OpCode", UNSIGNED8}, {"Data", OCTET_STRING},
         {"KeepLock", UNSIGNED8, HIDDEN}},
        {{"PackageSize", UNSIGNED32}, {"Checksum", UNSIGNED32}, {"PackageType", UNSIGNED8}, {"Data", OCTET_STRING}}},
    {0x20003, "Infoteam Serial Abort Protocol", {}, {}},
    {0x20004, "Infoteam Serial Protocol SendChunk",
        {{"PackageSize", UNSIGNED32}, {"ChunkSize", UNSIGNED16}, {"LastChunkFlag", UNSIGNED8},
         {"Checksum", UNSIGNED32}, {"Data", OCTET_STRING}},
        {}},
    {0x20005, "Infoteam Serial Protocol ReceiveData",
        {},
        {{"PackageSize", UNSIGNED32}, {"Checksum", UNSIGNED32}, {"Data", OCTET_STRING}}},
};

// Positions do not carry over from V1: the abort command is the second row here, 0x30002, but the
// third there, 0x10003. The length field is Len instead of Len-1.
const std::vector<Command> kTarloSerialV2 = {
    {0x30001, "Tarlo Serial V2 Protocol",
        {{"OpCode", UNSIGNED8}, {"Len", UNSIGNED8}, {"Data", OCTET_STRING}, {"Crc", UNSIGNED16, FIXED},
         {"KeepLock", UNSIGNED8, HIDDEN}},
        {{"OpCode", UNSIGNED8}, {"Len", UNSIGNED8}, {"Data", OCTET_STRING}, {"Crc", UNSIGNED16}}},
    {0x30002, "Tarlo Serial V2 Abort Protocol", {}, {}},
};

template <class Stack>
void ExpectStackTable(const std::vector<Command>& table)
{
    for (const Command& expected : table)
    {
        SCOPED_TRACE(HexId(expected.id));
        // A new object per row keeps leftovers of one definition from affecting the next; reuse of
        // an object has its own test below.
        Stack command;
        // A refused id ends the check of this table, but the calling test goes on with the next
        // table, as ASSERT leaves just this function.
        ASSERT_TRUE(command.InitCommand(expected.id));
        ExpectDefinition(command, PROTOCOL_STACK_LAYER, expected);
    }
}
} // namespace

TEST(ProtocolCommands, DefinitionsMatchTheCatalogue)
{
    ExpectStackTable<CCommand_PS_CANopen>(kCanOpen);
    ExpectStackTable<CCommand_PS_TarloSerialV1>(kTarloSerialV1);
    ExpectStackTable<CCommand_PS_InfoteamSerial>(kInfoteamSerial);
    ExpectStackTable<CCommand_PS_TarloSerialV2>(kTarloSerialV2);
}

TEST(ProtocolCommands, UnknownIdsLeaveTheCommandResetOnLayer2)
{
    // 0x07, 0x11 and 0x23 each follow the last id of a run in kCanOpen, so a class that accepts
    // whole ranges instead of exact ids fails here.
    ExpectUnknownId<CCommand_PS_CANopen>(0x07, PROTOCOL_STACK_LAYER);
    ExpectUnknownId<CCommand_PS_CANopen>(0x11, PROTOCOL_STACK_LAYER);
    ExpectUnknownId<CCommand_PS_CANopen>(0x23, PROTOCOL_STACK_LAYER);
    ExpectUnknownId<CCommand_PS_CANopen>(0x10001, PROTOCOL_STACK_LAYER);  // another stack's id
    // 0x10004 is one past the last V1 id; 0x30001 on the next line is a valid id, but of V2.
    ExpectUnknownId<CCommand_PS_TarloSerialV1>(0x10004, PROTOCOL_STACK_LAYER);
    ExpectUnknownId<CCommand_PS_TarloSerialV1>(0x30001, PROTOCOL_STACK_LAYER);
    ExpectUnknownId<CCommand_PS_InfoteamSerial>(0x20006, PROTOCOL_STACK_LAYER);
    ExpectUnknownId<CCommand_PS_TarloSerialV2>(0x30003, PROTOCOL_STACK_LAYER);
    ExpectUnknownId<CCommand_PS_TarloSerialV2>(0x01, PROTOCOL_STACK_LAYER);
}

TEST(ProtocolCommands, FreshCommandsCarryLayer2BeforeAnyDefinition)
{
    // The base class is in the list too: the layer has to be set before a stack class adds
    // anything.
    for (const char* name : {"CCommand_PS", "CCommand_PS_CANopen", "CCommand_PS_TarloSerialV1",
                             "CCommand_PS_TarloSerialV2", "CCommand_PS_InfoteamSerial"})
    {
        SCOPED_TRACE(name);
        std::unique_ptr<CObject> object(CRuntimeClass::CreateObject(name));
        // Ends the whole test, since the lines below call through the pointer.
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
        EXPECT_EQ(object->GetRuntimeClass()->m_wSchema, 1u);
        EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CCommand_PS)));
        // static_cast checks nothing at run time, so a name added to the list must belong to a
        // class derived from CCommandRoot.
        ExpectUndefined(*static_cast<CCommandRoot*>(object.get()), PROTOCOL_STACK_LAYER);
    }
}

TEST(ProtocolCommands, ConstructorWithIdDefinesTheCommand)
{
    CCommand_PS_CANopen nmt(0x10);
    EXPECT_EQ(nmt.GetCommandName(), "Send NMT Service");
    EXPECT_EQ(nmt.GetLayerId(), PROTOCOL_STACK_LAYER);

    // A constructor has no return value, so an unknown id shows just in the undefined state of the
    // object.
    CCommand_PS_CANopen unknown(0x11);
    ExpectUndefined(unknown, PROTOCOL_STACK_LAYER);
}

TEST(ProtocolCommands, RedefiningDropsArraysAndPresetsOfTheFirstDefinition)
{
    // 0x01 has eight inputs and four return parameters, while 0x31 has one of each, so anything
    // left over from the first definition would stand out.
    CCommand_PS_CANopen command(0x01);
    ASSERT_TRUE(command.InitCommand(0x31));
    // Repeats the 0x31 row of kCanOpen, so the two must change together.
    ExpectDefinition(command, PROTOCOL_STACK_LAYER,
                     {0x31, "Read LSS Frame", {{"timeout", UNSIGNED16, PLAIN, 100}}, {{"data", OCTET_STRING}}});
}

}  // namespace
}  // namespace ProtocolCommandsTestLocal
