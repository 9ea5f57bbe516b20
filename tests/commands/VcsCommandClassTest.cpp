// How the classes of the virtual command set define, redefine and refuse commands.

#include "VcsCommandSupport.h"
#include "platform/Archive.h"

namespace VcsCommandClassTestLocal
{
namespace
{

using namespace vcs_test;

namespace
{
// The length is asked for first and sizes the buffer. A parameter of length 0 skips the read and
// comes back as an empty vector. A failed read is reported as a test failure, but the caller still
// gets the zero-filled buffer.
std::vector<BYTE> ParameterBytes(CCommand_VCS& command, int index)
{
    std::vector<BYTE> value(command.GetParameterLength(index));
    if (!value.empty())
    {
        EXPECT_TRUE(command.GetParameterData(index, value.data(), DWORD(value.size())));
    }
    return value;
}

// The caller passes the expected layer because an undefined command can have either one: NO_LAYER
// if it was never initialised, VIRTUAL_COMMAND_SET_LAYER after a reset or a refused id. Parameters
// are numbered from 0, so finding nothing at index 0 stands for an empty list.
void ExpectUndefined(CCommand_VCS& command, LayerId layer)
{
    EXPECT_EQ(command.GetCommandName(), "");
    EXPECT_EQ(command.GetCommandId(), 0u);
    EXPECT_EQ(command.GetLayerId(), layer);
    EXPECT_EQ(command.GetParameterInfo()->FindParameter(0), nullptr);
    EXPECT_EQ(command.GetParameterInfo()->FindReturnParameter(0), nullptr);
}
} // namespace

TEST(VcsCommandClass, EveryLeafIsASerialClassCreatedUndefinedByName)
{
    for (const LeafClass& leaf : LEAF_CLASSES)
    {
        SCOPED_TRACE(leaf.name);
        const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(leaf.name);
        // Has to be an ASSERT, since the next lines dereference the pointer.
        ASSERT_NE(runtimeClass, nullptr);
        EXPECT_EQ(runtimeClass->m_wSchema, 1u);
        // Compares the direct base, so a class inserted between a leaf and CCommand_VCS would fail
        // here.
        EXPECT_EQ(runtimeClass->m_pBaseClass, RUNTIME_CLASS(CCommand_VCS));

        std::unique_ptr<CCommand_VCS> command = CreateByName(leaf.name);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->GetRuntimeClass(), runtimeClass);
        EXPECT_TRUE(command->IsKindOf(RUNTIME_CLASS(CCommandRoot)));
        // Only InitCommand gives the command its layer.
        ExpectUndefined(*command, NO_LAYER);
    }
    EXPECT_EQ(RUNTIME_CLASS(CCommand_VCS)->m_wSchema, 1u);
    EXPECT_EQ(RUNTIME_CLASS(CCommand_VCS)->m_pBaseClass, RUNTIME_CLASS(CCommandRoot));
}

TEST(VcsCommandClass, LayerBaseResetsAndNamesWithItsLayer)
{
    CCommand_VCS command;
    EXPECT_EQ(command.GetLayerId(), NO_LAYER);
    EXPECT_TRUE(command.SetCommandName("Probe", 0x1234));
    EXPECT_EQ(command.GetCommandName(), "Probe");
    EXPECT_EQ(command.GetCommandId(), 0x1234u);
    // Naming the command moved the layer on from the NO_LAYER seen just after construction.
    EXPECT_EQ(command.GetLayerId(), VIRTUAL_COMMAND_SET_LAYER);
    // Gives the reset a parameter to remove; otherwise the parameter check after it would hold
    // without any work being done.
    command.AddParameter(0, "value", ODT_UINT32);

    command.ResetCommand();
    // Name, id and parameters are gone, but the layer set by the naming stays.
    ExpectUndefined(command, VIRTUAL_COMMAND_SET_LAYER);
}

// An id foreign to the class, even one of a sibling class, fails and undefines the command,
// whatever it held before.
TEST(VcsCommandClass, ForeignIdFailsAndLeavesTheCommandUndefined)
{
    // definedId must be one the class accepts and foreignId one it refuses; each row runs both on
    // the same object, in that order.
    struct Case
    {
        const char* className;
        DWORD definedId;
        DWORD foreignId;
    };
    const Case cases[] = {
        {"CCommand_VCS_Drive2", 0x200001, 0x100001},    // a first-generation id
        {"CCommand_VCS_Drive", 0x100001, 0x200001},     // a second-generation id
        {"CCommand_VCS_Drive", 0x100010, 0x200080},     // position compare: "DRIVE 2" only
        {"CCommand_VCS_Drive", 0x100126, 0x100140},     // no interpolated position mode
        {"CCommand_VCS_Plc2", 0x400063, 0x10013},       // the CANopen id of SendNMTService
        {"CCommand_VCS_CanOpen", 0x10013, 0x400063},    // the PLC id of SendNMTService
        {"CCommand_VCS_InputsOutputs", 0x200077, 0x200080},
        {"CCommand_VCS_InputsOutputs", 0x200070, 0x100070},
        {"CCommand_VCS_Common", 0x21, 0x20},
        {"CCommand_VCS_DataRecorder", 0x20030, 0x20006},
        {"CCommand_VCS_Drive2", 0x200221, 0x0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(FormatString("%s 0x%X after 0x%X", c.className, c.foreignId, c.definedId));
        std::unique_ptr<CCommand_VCS> command = CreateByName(c.className);
        ASSERT_NE(command, nullptr);
        // Looked up with the same name that created the object, because init casts the command
        // statically to the leaf class.
        const LeafClass& leaf = Leaf(c.className);
        // Must succeed, so that the refused id that follows has a real definition to clear.
        ASSERT_TRUE(leaf.init(*command, c.definedId));
        EXPECT_FALSE(leaf.init(*command, c.foreignId));
        ExpectUndefined(*command, VIRTUAL_COMMAND_SET_LAYER);
    }
}

TEST(VcsCommandClass, ConstructorWithAForeignIdYieldsAnUndefinedCommand)
{
    // A constructor has no return value to report the refusal, so the state of the object is the
    // only sign of it. The layer is already set here, unlike in an object created by name.
    CCommand_VCS_Drive2 second(0x100006);
    ExpectUndefined(second, VIRTUAL_COMMAND_SET_LAYER);
    CCommand_VCS_Drive first(0x200011);
    ExpectUndefined(first, VIRTUAL_COMMAND_SET_LAYER);
}

TEST(VcsCommandClass, RedefiningKeepsNothingOfTheFormerDefinition)
{
    // The Hall sensor command shares its name with the encoder command but not its parameters.
    CCommand_VCS_Drive2 command(0x200040);
    ASSERT_EQ(command.GetCommandName(), "SetEncoderParameter");
    // A nonzero value, so that bytes left over from this definition would show up after the next
    // InitCommand.
    const WORD counts = 1024;
    ASSERT_TRUE(command.SetParameterData(0, &counts, sizeof counts));

    ASSERT_TRUE(command.InitCommand(0x200046));
    EXPECT_EQ(command.GetCommandName(), "SetEncoderParameter");
    // Both definitions have the same name, so only the id and the parameters tell them apart.
    EXPECT_EQ(command.GetCommandId(), 0x200046u);
    CParameter* polarity = command.GetParameterInfo()->FindParameter(0);
    ASSERT_NE(polarity, nullptr);
    EXPECT_EQ(polarity->GetName(), "invertedPolarity");
    EXPECT_EQ(polarity->GetType(), ODT_BOOLEAN);
    // The boolean takes four bytes and starts at zero; nothing of the 1024 written to index 0
    // above, bytes 00 04, is left.
    EXPECT_EQ(Hex(ParameterBytes(command, 0)), "00 00 00 00");
    EXPECT_EQ(command.GetParameterInfo()->FindParameter(1), nullptr);

    // A preset of the first definition does not survive into the second either.
    ASSERT_TRUE(command.InitCommand(0x200044));
    ASSERT_TRUE(command.InitCommand(0x200047));
    // 0x200044 has presets at parameters 0 and 1, while 0x200047 has no parameters and exactly one
    // return parameter, so a leftover would be found here.
    EXPECT_EQ(command.GetParameterInfo()->FindParameter(0), nullptr);
    ASSERT_NE(command.GetParameterInfo()->FindReturnParameter(0), nullptr);
    EXPECT_EQ(command.GetParameterInfo()->FindReturnParameter(1), nullptr);
}

TEST(VcsCommandClass, PresetsLandAsLittleEndianBytesOfTheTypeLength)
{
    CCommand_VCS_Drive2 encoder(0x200044);
    // The low byte comes first: F4 01 00 00 is 0x000001F4, which is 500.
    EXPECT_EQ(Hex(ParameterBytes(encoder, 0)), "F4 01 00 00");
    EXPECT_EQ(Hex(ParameterBytes(encoder, 1)), "00 00 00 00");

    CCommand_VCS_Drive2 masterEncoder(0x200150);
    EXPECT_EQ(Hex(ParameterBytes(masterEncoder, 0)), "01 00");
    EXPECT_EQ(Hex(ParameterBytes(masterEncoder, 1)), "01 00");
    EXPECT_EQ(Hex(ParameterBytes(masterEncoder, 2)), "00");
    // 0x61A8 is 25000. The number of bytes follows the type, so the same command also has presets
    // of two bytes and of one byte.
    EXPECT_EQ(Hex(ParameterBytes(masterEncoder, 3)), "A8 61 00 00");
    EXPECT_EQ(Hex(ParameterBytes(masterEncoder, 4)), "FF FF FF FF");

    CCommand_VCS_Drive move(0x100123);
    // 0x03E8 is 1000.
    EXPECT_EQ(Hex(ParameterBytes(move, 0)), "E8 03 00 00");
    EXPECT_EQ(Hex(ParameterBytes(move, 1)), "00 00 00 00");
    EXPECT_EQ(Hex(ParameterBytes(move, 2)), "01 00 00 00");

    CCommand_VCS_DataRecorder vectorSize(0x20020);
    DWORD size = 0;
    // Return parameters can carry presets as well; this one is read straight into a DWORD and
    // compared as a number.
    ASSERT_TRUE(vectorSize.GetReturnParameterData(0, &size, sizeof size));
    EXPECT_EQ(size, 512u);
}

TEST(VcsCommandClass, OctetStringsStartEmpty)
{
    CCommand_VCS_CanOpen setObject(0x10002);
    EXPECT_EQ(setObject.GetParameterLength(2), 0u);
    CCommand_VCS_Plc2 getVariable(0x400032);
    EXPECT_EQ(getVariable.GetParameterLength(1), 0u);
    EXPECT_EQ(getVariable.GetReturnParameterLength(1), 0u);
}

TEST(VcsCommandClass, ArchiveRestoresTheDefinitionIntoAnObjectCreatedByName)
{
    CCommand_VCS_Drive2 stored(0x200150);
    // Differs from the preset of 25000, so merely defining the command again while loading could
    // not pass the last check.
    const DWORD maxVelocity = 3000;
    ASSERT_TRUE(stored.SetParameterData(3, &maxVelocity, sizeof maxVelocity));
    CArchive out;
    stored.Serialize(out);

    std::unique_ptr<CCommand_VCS> loaded = CreateByName("CCommand_VCS_Drive2");
    ASSERT_NE(loaded, nullptr);
    // Built from the stored bytes, this archive loads, while the default-constructed one above
    // stores. Both go through the same Serialize call.
    CArchive in(out.GetBuffer());
    loaded->Serialize(in);
    EXPECT_FALSE(in.Failed());
    // Loading must consume exactly what storing wrote, neither more nor less.
    EXPECT_EQ(in.Remaining(), 0u);
    // Checked separately because DescribeDefinition leaves the id out of its text.
    EXPECT_EQ(loaded->GetCommandId(), 0x200150u);
    EXPECT_EQ(DescribeDefinition(*loaded), DescribeDefinition(stored));
    // 0x0BB8 is 3000, the value set before storing.
    EXPECT_EQ(Hex(ParameterBytes(*loaded, 3)), "B8 0B 00 00");
}

}  // namespace
}  // namespace VcsCommandClassTestLocal
