/*
 * Checks the command definitions of four device classes against hand-written tables. An id holds
 * the device number in its upper 16 bits and a function code in its lower 16, and InitCommand
 * turns it into a name, a layer and two parameter lists. The table test compares those details row
 * by row, while the counting test tries every function code of a device and so also notices
 * commands that have no row. The remaining tests cover foreign ids, redefinition, creation by
 * class name and the constructor that takes an id.
 */
#include <gtest/gtest.h>

#include <memory>

#include "commands/Command_DCS.h"
#include "GoldenDefinition.h"
#include "platform/Object.h"

namespace DeviceCommandsTestLocal
{
namespace
{

using namespace golden;

namespace
{
// Device number 0, so an id equals its function code. These 12 rows cover part of the 17 commands
// ZUNA defines; the other five are checked only through the count. A row lists parameters in index
// order, and a starting value can be given only after the flags, which is why PLAIN is spelled out
// before the 1 of a node id. Return parameters need no FIXED flag, because ExpectParameter expects
// them not to be editable whatever the flags say.
const std::vector<Command> kZuna = {
    {0x0000A, "ReadODObject",
        {{"nodeId", UNSIGNED16, PLAIN, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED16},
         {"nbOfBytesToRead", UNSIGNED16, HIDDEN}},
        {{"errorCode", UNSIGNED16}, {"segmentedRead", UNSIGNED16}, {"nbOfBytesRead", UNSIGNED16},
         {"data", OCTET_STRING}}},
    {0x0000B, "ReadODObjectNextSegment",
        {{"nodeId", UNSIGNED16, HIDDEN, 1}, {"nbOfBytesToRead", UNSIGNED16, HIDDEN}},
        {{"errorCode", UNSIGNED16}, {"segmentedRead", UNSIGNED16}, {"nbOfBytesRead", UNSIGNED16},
         {"data", OCTET_STRING}}},
    {0x0000C, "WriteODObject",
        {{"nodeId", UNSIGNED16, PLAIN, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED16},
         {"nbOfBytesToWrite", UNSIGNED16}, {"segmentByteLength", UNSIGNED16}, {"data", OCTET_STRING},
         {"signedDataType", INTEGER32, HIDDEN}},
        {{"errorCode", UNSIGNED16}, {"segmentedWrite", UNSIGNED16}, {"nbOfBytesWritten", UNSIGNED16}}},
    {0x0000D, "WriteODObjectNextSegment",
        {{"nodeId", UNSIGNED16, HIDDEN, 1}, {"nbOfBytesToWrite", UNSIGNED16}, {"data", OCTET_STRING},
         {"signedDataType", INTEGER32, HIDDEN}},
        {{"errorCode", UNSIGNED16}, {"segmentedWrite", UNSIGNED16}, {"nbOfBytesWritten", UNSIGNED16}}},
    {0x0000E, "SendNMTService",
        {{"nodeIdentifier", UNSIGNED16, PLAIN, 1}, {"commandSpecifier", UNSIGNED16}},
        {}},
    {0x00010, "ReadObject",
        {{"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, PLAIN, 1},
         {"objectLength", UNSIGNED32, HIDDEN}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x00012, "InitiateSegmentedRead",
        {{"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, PLAIN, 1}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x00014, "SegmentRead",
        {{"nodeId", UNSIGNED16, HIDDEN, 1}, {"controlByte", UNSIGNED8}, {"dummyByte", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}}},
    {0x00016, "AbortSegmentedTransfer",
        {{"nodeId", UNSIGNED16, HIDDEN, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"abortCode", UNSIGNED32}},
        {}},
    {0x00020, "SendCANFrame",
        {{"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"data", OCTET_STRING}},
        {}},
    {0x00022, "ReadCANFrame",
        {{"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"timeout", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x00031, "ReadLSSFrame",
        {{"timeout", UNSIGNED16, PLAIN, 10}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
};

// Device number 1, with a row for each of its 16 commands. The leading portNumber shifts the later
// indexes: nodeId of ReadObject is parameter 3 here but parameter 2 on ZUNA and ZUNA2, so code
// that sets parameters by index cannot be shared between the devices. Login, Logout and SetState
// take no port number and return an error code of one byte instead of four. The starting value 257
// of maxReceiveSize is 0x0101, so both of its bytes are 1.
const std::vector<Command> kOrim = {
    {0x1000E, "SendNMTService",
        {{"portNumber", UNSIGNED8}, {"nodeIdentifier", UNSIGNED16, PLAIN, 1}, {"commandSpecifier", UNSIGNED16}},
        {{"errorCode", UNSIGNED32}}},
    {0x10010, "ReadObject",
        {{"portNumber", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, PLAIN, 1}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x10011, "WriteObject",
        {{"portNumber", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, PLAIN, 1},
         {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}},
    {0x10012, "InitiateSegmentedRead",
        {{"portNumber", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, PLAIN, 1}},
        {{"errorCode", UNSIGNED32}, {"objectLength", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x10013, "InitiateSegmentedWrite",
        {{"portNumber", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, PLAIN, 1},
         {"objectLength", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}}},
    {0x10014, "SegmentRead",
        {{"portNumber", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}}},
    {0x10015, "SegmentWrite",
        {{"portNumber", UNSIGNED8}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}},
    // No port number in front, unlike every other command of these function codes.
    {0x10016, "AbortSegmentedTransfer",
        {{"nodeId", UNSIGNED16, HIDDEN, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"abortCode", UNSIGNED32}},
        {}},
    {0x10020, "SendCANFrame",
        {{"portNumber", UNSIGNED8}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}},
    {0x10021, "RequestCANFrame",
        {{"portNumber", UNSIGNED8}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x10022, "ReadCANFrame",
        {{"portNumber", UNSIGNED8}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"timeout", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x10030, "SendLSSFrame",
        {{"portNumber", UNSIGNED8}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}},
    {0x10031, "ReadLSSFrame",
        {{"portNumber", UNSIGNED8}, {"timeout", UNSIGNED16, PLAIN, 10}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x10040, "Login",
        {{"maxReceiveSize", UNSIGNED16, PLAIN, 257}},
        {{"errorCode", UNSIGNED8}}},
    {0x10041, "Logout",
        {},
        {{"errorCode", UNSIGNED8}}},
    {0x10042, "SetState",
        {{"runCommand", UNSIGNED8}},
        {{"errorCode", UNSIGNED8}}},
};

// Device number 2, with rows for 9 of its 13 commands; the other four are checked only through the
// count. In WriteObject the hidden objectLength follows data, so data keeps index 3 and the hidden
// parameter takes index 4.
const std::vector<Command> kZuna2 = {
    {0x2000E, "SendNMTService",
        {{"nodeIdentifier", UNSIGNED16, PLAIN, 1}, {"commandSpecifier", UNSIGNED16}},
        {}},
    {0x20010, "ReadObject",
        {{"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, PLAIN, 1},
         {"objectLength", UNSIGNED32, HIDDEN}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x20011, "WriteObject",
        {{"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, PLAIN, 1}, {"data", OCTET_STRING},
         {"objectLength", UNSIGNED32, HIDDEN}},
        {{"errorCode", UNSIGNED32}}},
    {0x20013, "InitiateSegmentedWrite",
        {{"index", UNSIGNED16}, {"subIndex", UNSIGNED8}, {"nodeId", UNSIGNED8, PLAIN, 1},
         {"objectLength", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}}},
    {0x20015, "SegmentWrite",
        {{"nodeId", UNSIGNED16, HIDDEN, 1}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}, {"controlByte", UNSIGNED8}, {"dummyByte", UNSIGNED8}}},
    {0x20016, "AbortSegmentedTransfer",
        {{"nodeId", UNSIGNED16, HIDDEN, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"abortCode", UNSIGNED32}},
        {}},
    // Unlike ZUNA's, this one reports an error code.
    {0x20020, "SendCANFrame",
        {{"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}},
    {0x20021, "RequestCANFrame",
        {{"cobId", UNSIGNED16}, {"length", UNSIGNED16}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x20030, "SendLSSFrame",
        {{"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}},
};

// Device number 3, with a row for each of its 15 commands. Where networkId is present it comes
// first, and nodeId precedes index and subIndex, so nodeId of ReadObject is parameter 1 rather
// than ORIM's 3. The segment transfers and the history commands take no networkId.
// InitiateSegmentedRead returns only the error code and the object length, whereas ORIM's also
// returns data.
const std::vector<Command> kOrim2 = {
    {0x3000E, "SendNMTService",
        {{"networkId", UNSIGNED16}, {"nodeIdentifier", UNSIGNED8, PLAIN, 1}, {"commandSpecifier", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}}},
    {0x30010, "ReadObject",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8, PLAIN, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x30011, "WriteObject",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8, PLAIN, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}},
    {0x30012, "InitiateSegmentedRead",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8, PLAIN, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"objectLength", UNSIGNED32}}},
    {0x30013, "InitiateSegmentedWrite",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8, PLAIN, 1}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"objectLength", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}}},
    {0x30014, "SegmentRead",
        {{"controlByte", UNSIGNED8}, {"dummyByte", UNSIGNED8, HIDDEN}},
        {{"errorCode", UNSIGNED32}, {"length", UNSIGNED8}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}}},
    {0x30015, "SegmentWrite",
        {{"length", UNSIGNED8}, {"controlByte", UNSIGNED8}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}, {"lengthWritten", UNSIGNED8}, {"controlByte", UNSIGNED8}}},
    // The one ORIM2 command whose node id starts at 0.
    {0x30016, "AbortSegmentedTransfer",
        {{"networkId", UNSIGNED16}, {"nodeId", UNSIGNED8}, {"index", UNSIGNED16}, {"subIndex", UNSIGNED8},
         {"abortCode", UNSIGNED32}},
        {}},
    {0x30020, "SendCANFrame",
        {{"networkId", UNSIGNED16}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}},
    {0x30021, "RequestCANFrame",
        {{"networkId", UNSIGNED16}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x30022, "ReadCANFrame",
        {{"networkId", UNSIGNED16}, {"cobId", UNSIGNED16}, {"length", UNSIGNED16}, {"timeout", UNSIGNED32}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x30030, "SendLSSFrame",
        {{"networkId", UNSIGNED16}, {"data", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}}},
    {0x30031, "ReadLSSFrame",
        {{"networkId", UNSIGNED16}, {"timeout", UNSIGNED16, PLAIN, 10}},
        {{"errorCode", UNSIGNED32}, {"data", OCTET_STRING}}},
    {0x30040, "OpcsHistGetRange",
        {{"nbOfHistElements", UNSIGNED16}, {"elementIds", OCTET_STRING}},
        {{"errorCode", UNSIGNED32}, {"sizeOfHistData", UNSIGNED32}}},
    {0x30041, "OpcsHistGetRangeResult",
        {{"histDataOffset", UNSIGNED32}, {"sizeOfHistData", UNSIGNED16}, {"done", UNSIGNED8}},
        {{"errorCode", UNSIGNED32}, {"histData", OCTET_STRING}}},
};

// Runs one table against the class it belongs to. A failed ASSERT_TRUE skips the rest of that
// table only, because it returns from this helper and the caller carries on with the next device.
template <class Device>
void ExpectDeviceTable(const std::vector<Command>& table)
{
    for (const Command& expected : table)
    {
        SCOPED_TRACE(HexId(expected.id));
        // A new object for each row keeps a definition from passing on values left by the row
        // before it.
        Device command;
        ASSERT_TRUE(command.InitCommand(expected.id));
        ExpectDefinition(command, DEVICE_COMMAND_SET_LAYER, expected);
    }
}

// Counts the ids a class accepts among all 65536 function codes of one device number. A command
// added to or dropped from a class changes the result even when no table mentions it.
template <class Device>
int CountDefinedFunctionCodes(DWORD deviceNumber)
{
    int defined = 0;
    Device command;
    // The counter has to be wider than 16 bits: a WORD would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (DWORD functionCode = 0; functionCode <= 0xFFFF; ++functionCode)
    {
        // For device 2 and function code 0x10 this gives 0x20010, the id of ZUNA2's ReadObject.
        const DWORD id = (deviceNumber << 16) | functionCode;
        if (command.InitCommand(id))
        {
            ++defined;
            // One object is reused for the whole scan, so this also shows that each accepted id
            // replaced the one defined before it.
            EXPECT_EQ(command.GetCommandId(), id);
            EXPECT_EQ(command.GetLayerId(), DEVICE_COMMAND_SET_LAYER);
        }
    }
    return defined;
}
} // namespace

TEST(DeviceCommands, DefinitionsMatchTheCatalogue)
{
    ExpectDeviceTable<CCommand_DCS_Zuna>(kZuna);
    ExpectDeviceTable<CCommand_DCS_Orim>(kOrim);
    ExpectDeviceTable<CCommand_DCS_Zuna2>(kZuna2);
    ExpectDeviceTable<CCommand_DCS_Orim2>(kOrim2);
}

// The second template argument of the scan is the device number passed at run time, and it must
// match the class: with another device's number the ids would be foreign and the count would drop
// to 0.
TEST(DeviceCommands, EachDeviceDefinesItsOwnNumberOfCommands)
{
    EXPECT_EQ(CountDefinedFunctionCodes<CCommand_DCS_Zuna>(0), 17);
    EXPECT_EQ(CountDefinedFunctionCodes<CCommand_DCS_Orim>(1), 16);
    EXPECT_EQ(CountDefinedFunctionCodes<CCommand_DCS_Zuna2>(2), 13);
    EXPECT_EQ(CountDefinedFunctionCodes<CCommand_DCS_Orim2>(3), 15);
}

// An id is known only if both halves fit the class. The cases mix a foreign device number with a
// function code the class does define, and the class's own device number with a code it does not.
TEST(DeviceCommands, IdsOfOtherDevicesAreUnknown)
{
    ExpectUnknownId<CCommand_DCS_Zuna2>(0x10010, DEVICE_COMMAND_SET_LAYER);  // ORIM's ReadObject
    ExpectUnknownId<CCommand_DCS_Zuna2>(0x0000A, DEVICE_COMMAND_SET_LAYER);  // ZUNA's ReadODObject
    ExpectUnknownId<CCommand_DCS_Zuna2>(0x2000A, DEVICE_COMMAND_SET_LAYER);  // a ZUNA-only code on ZUNA2
    ExpectUnknownId<CCommand_DCS_Zuna>(0x20010, DEVICE_COMMAND_SET_LAYER);
    ExpectUnknownId<CCommand_DCS_Zuna>(0x00040, DEVICE_COMMAND_SET_LAYER);
    // The lower 16 bits are 0x000A, which ZUNA defines, but the upper part is 0x10 instead of 0. A
    // class that looked only at the function code would wrongly accept it.
    ExpectUnknownId<CCommand_DCS_Zuna>(0x10000A, DEVICE_COMMAND_SET_LAYER);  // no device number 0x10
    ExpectUnknownId<CCommand_DCS_Orim>(0x30040, DEVICE_COMMAND_SET_LAYER);   // ORIM2's history read-out
    ExpectUnknownId<CCommand_DCS_Orim>(0x1000A, DEVICE_COMMAND_SET_LAYER);
    ExpectUnknownId<CCommand_DCS_Orim2>(0x10040, DEVICE_COMMAND_SET_LAYER);  // ORIM's Login
    ExpectUnknownId<CCommand_DCS_Orim2>(0x30042, DEVICE_COMMAND_SET_LAYER);  // SetState is ORIM's only
}

// Goes from a large definition to a smaller one on the same object. Leftovers would show up as a
// parameter at index 2 or a return parameter at index 0, both of which ExpectDefinition requires
// to be absent.
TEST(DeviceCommands, RedefiningReplacesTheWholeDefinition)
{
    CCommand_DCS_Zuna command;
    ASSERT_TRUE(command.InitCommand(0x0C));  // seven parameters, three return parameters
    // Differs from the starting value 1, so the check after the second InitCommand fails if the
    // old bytes at index 0 survive. The size matches too, as both parameters at that index are 16
    // bits wide.
    const WORD nodeId = 5;
    ASSERT_TRUE(command.SetParameterData(0, &nodeId, sizeof(nodeId)));

    ASSERT_TRUE(command.InitCommand(0x0E));
    ExpectDefinition(command, DEVICE_COMMAND_SET_LAYER,
                     {0x0E, "SendNMTService", {{"nodeIdentifier", UNSIGNED16, PLAIN, 1}, {"commandSpecifier", UNSIGNED16}}, {}});
}

// Function code 0x40 means Login on ORIM and OpcsHistGetRange on ORIM2. Code that masks off the
// device number can no longer tell the two apart.
TEST(DeviceCommands, HistoryCommandsShareFunctionCodesWithLoginAndLogout)
{
    CCommand_DCS_Orim orim(0x10040);
    CCommand_DCS_Orim2 orim2(0x30040);
    EXPECT_EQ(orim.GetCommandName(), "Login");
    EXPECT_EQ(orim2.GetCommandName(), "OpcsHistGetRange");
    EXPECT_EQ(orim.GetCommandId() & 0xFFFF, orim2.GetCommandId() & 0xFFFF);
}

// The base class is part of the list, so it too must be creatable by name and start without a
// name, an id or parameters.
TEST(DeviceCommands, ClassesAreCreatableByNameAndStartUndefined)
{
    for (const char* name : {"CCommand_DCS", "CCommand_DCS_Zuna", "CCommand_DCS_Orim", "CCommand_DCS_Zuna2",
                             "CCommand_DCS_Orim2"})
    {
        SCOPED_TRACE(name);
        // CreateObject hands back a raw pointer, and the unique_ptr takes over its deletion.
        std::unique_ptr<CObject> object(CRuntimeClass::CreateObject(name));
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
        EXPECT_EQ(object->GetRuntimeClass()->m_wSchema, 1u);
        EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CCommand_DCS)));
        EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CCommandRoot)));
        // Layer 3 is set only by a reset or a definition.
        ExpectUndefined(*static_cast<CCommandRoot*>(object.get()), NO_LAYER);
    }

    std::unique_ptr<CObject> object(CRuntimeClass::CreateObject("CCommand_DCS_Zuna2"));
    // Casting to a reference throws std::bad_cast if the factory built another class, so the test
    // fails here instead of going on with a null pointer.
    auto& zuna2 = dynamic_cast<CCommand_DCS_Zuna2&>(*object);
    ASSERT_TRUE(zuna2.InitCommand(0x20010));
    EXPECT_EQ(zuna2.GetCommandName(), "ReadObject");
    EXPECT_EQ(zuna2.GetLayerId(), DEVICE_COMMAND_SET_LAYER);
}

// The constructor reports no failure for an unknown id. The caller has to look at the command
// itself, which then has an empty name and id 0.
TEST(DeviceCommands, ConstructorWithIdDefinesOrLeavesReset)
{
    CCommand_DCS_Orim2 known(0x30010);
    EXPECT_EQ(known.GetCommandName(), "ReadObject");
    EXPECT_EQ(known.GetCommandId(), 0x30010u);

    CCommand_DCS_Zuna unknown(0x20010);
    // The layer is already the device layer here, unlike that of an object created by name, which
    // stays at NO_LAYER until InitCommand runs or the command is reset.
    ExpectUndefined(unknown, DEVICE_COMMAND_SET_LAYER);
}

}  // namespace
}  // namespace DeviceCommandsTestLocal
