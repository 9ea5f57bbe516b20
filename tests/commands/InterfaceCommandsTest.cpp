/*
 * Checks the commands of the RS232, USB and CAN interface classes against hand-written tables,
 * using the same helpers as the device command tests. Ids carry the interface in their upper 16
 * bits: 0 for RS232, 1 for CAN and 2 for USB. Further tests cover unknown ids, creation by class
 * name and the constructor that takes an id.
 */
#include <gtest/gtest.h>

#include <memory>

#include "commands/Command_I.h"
#include "GoldenDefinition.h"
#include "platform/Object.h"

namespace InterfaceCommandsTestLocal
{
namespace
{

using namespace golden;

namespace
{
const std::vector<Command> kRs232 = {
    {0x1, "RS232 WriteData", {{"data", OCTET_STRING}}, {{"nbOfBytesWritten", UNSIGNED32, INVISIBLE}}},
    {0x2, "RS232 ReadData", {{"nbOfBytesToRead", UNSIGNED32, INVISIBLE}}, {{"data", OCTET_STRING}}},
};

// Shared because USB_EE_Read returns exactly the fields that USB_EE_Program takes. It must stand
// before kUsb, which copies it during static initialization in order of definition.
const std::vector<Param> kUsbIdentification = {
    {"vendorId", UNSIGNED16}, {"productId", UNSIGNED16}, {"manufacturer", OCTET_STRING},
    {"description", OCTET_STRING}, {"serialNumber", OCTET_STRING}, {"useVcpDriver", BOOLEAN}};

const std::vector<Command> kUsb = {
    {0x20001, "USB WriteData", {{"data", OCTET_STRING}}, {{"nbOfBytesWritten", UNSIGNED32, INVISIBLE}}},
    {0x20002, "USB ReadData", {{"nbOfBytesToRead", UNSIGNED32, INVISIBLE}}, {{"data", OCTET_STRING}}},
    {0x20003, "USB_EE_Read", {}, kUsbIdentification},
    {0x20004, "USB_EE_Program", kUsbIdentification, {}},
    {0x20010, "USB_Rescan", {}, {}},
    {0x20011, "USB_Reload", {{"vendorId", UNSIGNED16}, {"productId", UNSIGNED16}}, {}},
};

// The 0 before the 8 is the starting value, written out only to reach the element count. Eight
// elements of one byte make data 8 bytes long.
const std::vector<Param> kFrame = {
    {"cobId", UNSIGNED32}, {"rtr", BOOLEAN}, {"dlc", UNSIGNED8}, {"data", UNSIGNED8, PLAIN, 0, 8}};
const std::vector<Param> kFilter = {{"cobIdFilter", UNSIGNED32, INVISIBLE}, {"rtrFilter", BOOLEAN, INVISIBLE}};

// Plain and filtered receive commands share a name, so only the id and the two filter parameters
// distinguish 0x10002 from 0x10003.
const std::vector<Command> kCan = {
    {0x10001, "Transmit CAN-Frame", kFrame, {}},
    {0x10002, "Receive CAN-Frame", {}, kFrame},
    {0x10003, "Receive CAN-Frame", kFilter, kFrame},
    {0x10004, "Transmit CAN-FrameEx", kFrame, {}},
    {0x10005, "Receive CAN-FrameEx", {}, kFrame},
    {0x10006, "Receive CAN-FrameEx", kFilter, kFrame},
};

template <class Interface>
void ExpectInterfaceTable(const std::vector<Command>& table)
{
    for (const Command& expected : table)
    {
        SCOPED_TRACE(HexId(expected.id));
        Interface command;
        ASSERT_TRUE(command.InitCommand(expected.id));
        ExpectDefinition(command, INTERFACE_LAYER, expected);
    }
}
} // namespace

TEST(InterfaceCommands, DefinitionsMatchTheCatalogue)
{
    ExpectInterfaceTable<CCommand_I_RS232>(kRs232);
    ExpectInterfaceTable<CCommand_I_USB>(kUsb);
    ExpectInterfaceTable<CCommand_I_CAN>(kCan);
}

// The ids tried include direct neighbours of defined ones, such as 0x10000 and 0x10007 around the
// CAN range, and ids that belong to another interface.
TEST(InterfaceCommands, UnknownIdsLeaveTheCommandResetOnLayer1)
{
    ExpectUnknownId<CCommand_I_RS232>(0x3, INTERFACE_LAYER);
    ExpectUnknownId<CCommand_I_RS232>(0x20001, INTERFACE_LAYER);  // USB's WriteData
    ExpectUnknownId<CCommand_I_USB>(0x20005, INTERFACE_LAYER);
    ExpectUnknownId<CCommand_I_USB>(0x20012, INTERFACE_LAYER);
    ExpectUnknownId<CCommand_I_USB>(0x1, INTERFACE_LAYER);
    ExpectUnknownId<CCommand_I_CAN>(0x10007, INTERFACE_LAYER);
    ExpectUnknownId<CCommand_I_CAN>(0x10000, INTERFACE_LAYER);
}

TEST(InterfaceCommands, FreshCommandsCarryLayer1BeforeAnyDefinition)
{
    for (const char* name : {"CCommand_I", "CCommand_I_RS232", "CCommand_I_CAN", "CCommand_I_USB"})
    {
        SCOPED_TRACE(name);
        std::unique_ptr<CObject> object(CRuntimeClass::CreateObject(name));
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
        EXPECT_EQ(object->GetRuntimeClass()->m_wSchema, 1u);
        EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CCommand_I)));
        // Interface commands carry their layer from construction, whereas device commands created
        // by name start at NO_LAYER.
        ExpectUndefined(*static_cast<CCommandRoot*>(object.get()), INTERFACE_LAYER);
    }
}

TEST(InterfaceCommands, ConstructorWithIdDefinesTheCommand)
{
    CCommand_I_CAN transmit(0x10001);
    EXPECT_EQ(transmit.GetCommandName(), "Transmit CAN-Frame");
    // Index 3 is data, the last parameter of a CAN frame: 8 elements of 1 byte each.
    EXPECT_EQ(transmit.GetParameterLength(3), 8u);

    CCommand_I_USB unknown(0x20012);
    ExpectUndefined(unknown, INTERFACE_LAYER);
}

}  // namespace
}  // namespace InterfaceCommandsTestLocal
