// The device access of parameter export and import, through the real device model and the
// layers below it to simulated devices: a ZUNA2 drive ("DRIVE 2") on the simulated IXXAT
// adapter over "CANopen", and a ZUNA2 P controller ("PLC 2") over "TARLO SERIAL V2" on a
// pseudo-terminal, with a node of its own behind it on CAN network 2. What reached a device is
// read from its dictionary's journal.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "core/LayerParameter.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "parameters/ObjectEntry.h"
#include "virtual/Plc2OnOrim2.h"
#include "WrapperWorld.h"

namespace CommunicationWrapperTestLocal
{
namespace
{

namespace
{
using zuna2test::Bytes;
using zuna2test::Journal;
using zuna2test::Kind;
using namespace wrapperworld;

constexpr DWORD k_Untouched = 0xC0DEC0DE;


class CommunicationWrapperTest : public ::testing::TestWithParam<Target>
{
protected:
    void SetUp() override
    {
        world = std::make_unique<CWrapperWorld>(GetParam());
        ASSERT_NE(world->Handle(), nullptr);
    }
    void TearDown() override { world.reset(); }

    std::unique_ptr<CWrapperWorld> world;
};

// Each type moves with its own width both ways; BOOLEAN with 2 bytes on the wire, whatever
// the entry stores.
TEST_P(CommunicationWrapperTest, EachDataTypeMovesWithItsWidth)
{
    struct Case
    {
        INT32 dataType;
        size_t width;   // on the device
        Bytes device;   // its value there
        Bytes entry;    // the value the entry holds after the read
        Bytes written;  // what reaches the device when the entry is written back
    };
    const Case cases[] = {
        {CObjectEntry::DT_BOOLEAN, 2, {0x00, 0x01}, {1}, {0x01, 0x00}},
        {CObjectEntry::DT_BOOLEAN, 2, {0x00, 0x00}, {0}, {0x00, 0x00}},
        {CObjectEntry::DT_INTEGER8, 1, {0x80}, {0x80}, {0x80}},
        {CObjectEntry::DT_UNSIGNED16, 2, {0x34, 0x12}, {0x34, 0x12}, {0x34, 0x12}},
        {CObjectEntry::DT_INTEGER32, 4, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {CObjectEntry::DT_REAL32, 4, {0, 0, 0x80, 0x3F}, {0, 0, 0x80, 0x3F}, {0, 0, 0x80, 0x3F}},
        {CObjectEntry::DT_UNSIGNED64, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dataType);
        world->Objects().AddBytes(0x5000, 1, zsim::OdAccess::ReadWrite, c.width, c.device);
        CObjectEntry entry = Entry(0x5000, 1, c.dataType);
        DWORD code = k_Untouched;
        ASSERT_TRUE(world->wrapper.ReadObject(&entry, &code));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(ValueOf(entry), c.entry);

        world->Objects().Set(0x5000, 1, {});
        // A shorter write would not fill the object and be refused by the device.
        ASSERT_TRUE(world->wrapper.WriteObject(&entry, &code)) << std::hex << code;
        EXPECT_EQ(world->Objects().Get(0x5000, 1), c.written);
        world->ClearJournals();
    }
}

TEST_P(CommunicationWrapperTest, AStringIsReadWithFourBytesThenWithTwoHundredFiftySix)
{
    world->Objects().AddString(0x5001, 0, zsim::OdAccess::ReadOnly, "ABCDEFGHIJ");
    CObjectEntry entry = Entry(0x5001, 0, CObjectEntry::DT_VISIBLE_STRING, CObjectEntry::AT_RO);
    DWORD code = k_Untouched;
    ASSERT_TRUE(world->wrapper.ReadObject(&entry, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ValueOf(entry), Bytes({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}));
    EXPECT_EQ(zuna2test::EntriesOf(world->DeviceJournal(), Kind::Read).size(), 2u)
        << "the 4-byte read that failed and the 256-byte read";

    // A text of 4 bytes needs one read.
    world->Objects().AddString(0x5002, 0, zsim::OdAccess::ReadOnly, "ABCD");
    CObjectEntry shortText = Entry(0x5002, 0, CObjectEntry::DT_VISIBLE_STRING, CObjectEntry::AT_RO);
    world->ClearJournals();
    ASSERT_TRUE(world->wrapper.ReadObject(&shortText, nullptr));
    EXPECT_EQ(ValueOf(shortText), Bytes({'A', 'B', 'C', 'D'}));
    EXPECT_EQ(zuna2test::EntriesOf(world->DeviceJournal(), Kind::Read).size(), 1u);
}

// What must not or cannot move reaches no device; only the first three are failures, each
// with the code of its cause.
TEST_P(CommunicationWrapperTest, EntriesThatDoNotMoveReachNoDevice)
{
    struct Case
    {
        const char* what;
        bool write;
        CObjectEntry entry;
        Bytes value; // empty: none
        BOOL result;
        DWORD code;
    };
    const Case cases[] = {
        {"an UNSIGNED32 holding 2 bytes", true, Entry(0x1003, 0, CObjectEntry::DT_UNSIGNED32), {1, 2}, FALSE,
         k_Error_BadFileContent},
        {"a string with a value", true, Entry(0x1008, 0, CObjectEntry::DT_VISIBLE_STRING), {'A'}, FALSE,
         k_Error_FunctionNotSupported},
        {"a domain", false, Entry(0x1003, 0, CObjectEntry::DT_DOMAIN), {}, FALSE, k_Error_FunctionNotSupported},
        {"an entry without value", true, Entry(0x1003, 0, CObjectEntry::DT_UNSIGNED8), {}, TRUE, k_Untouched},
        {"a read-only entry with a value", true,
         Entry(0x1003, 0, CObjectEntry::DT_UNSIGNED8, CObjectEntry::AT_RO), {1}, TRUE, k_Untouched},
        {"a write-only entry with a value", true,
         Entry(0x1003, 0, CObjectEntry::DT_UNSIGNED8, CObjectEntry::AT_WO), {1}, TRUE, k_Untouched},
        {"reading a write-only entry", false, Entry(0x1003, 0, CObjectEntry::DT_UNSIGNED8, CObjectEntry::AT_WO),
         {}, TRUE, k_Untouched},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CObjectEntry entry = c.entry;
        if (!c.value.empty())
            entry.SetValue(c.value.data(), static_cast<DWORD>(c.value.size()));
        DWORD code = k_Untouched;
        EXPECT_EQ(c.write ? world->wrapper.WriteObject(&entry, &code) : world->wrapper.ReadObject(&entry, &code),
                  c.result);
        EXPECT_EQ(code, c.code) << std::hex << code;
        EXPECT_TRUE(world->DeviceJournal().empty()) << "no command ran";
    }
    EXPECT_FALSE(world->wrapper.ReadObject(nullptr, nullptr));
    EXPECT_FALSE(world->wrapper.WriteObject(nullptr, nullptr));
}

TEST_P(CommunicationWrapperTest, AFailedAccessHandsOnTheDevicesCodeAndLeavesTheEntry)
{
    world->Objects().FailNext(0x1003, 0, zsim::SdoAbort::kGeneral, 1, Kind::Read);
    CObjectEntry entry = Entry(0x1003, 0, CObjectEntry::DT_UNSIGNED8);
    DWORD code = 0;
    EXPECT_FALSE(world->wrapper.ReadObject(&entry, &code));
    EXPECT_EQ(code, zsim::SdoAbort::kGeneral);
    EXPECT_FALSE(entry.HasValue());

    // 4 bytes of a 1-byte object.
    DWORD value = 0xAAAAAAAA;
    ASSERT_TRUE(world->wrapper.GetObjectValue(0x1003, 0, &value, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(value & 0xFF, *world->Objects().GetUnsigned(0x1003, 0)) << "the number of errors";

    value = 0xAAAAAAAA;
    EXPECT_FALSE(world->wrapper.GetObjectValue(0x5FFF, 0, &value, &code));
    EXPECT_EQ(code, zsim::SdoAbort::kNoObject);
    EXPECT_EQ(value, 0xAAAAAAAAu);
    EXPECT_FALSE(world->wrapper.GetObjectValue(0x1003, 0, nullptr, &code)) << "no buffer";
}

TEST_P(CommunicationWrapperTest, VersionAndServicesAreOneCommandEach)
{
    WORD software = 0;
    WORD hardware = 0;
    WORD number = 0;
    WORD application = 0;
    DWORD code = k_Untouched;
    ASSERT_TRUE(world->wrapper.GetVersion(&software, &hardware, &number, &application, &code));
    EXPECT_EQ(code, 0u);
    const auto expected = [&](BYTE subIndex) { return static_cast<WORD>(*world->Objects().GetUnsigned(0x2003, subIndex)); };
    EXPECT_EQ(software, expected(1));
    EXPECT_EQ(hardware, expected(2));
    EXPECT_EQ(number, expected(3));
    EXPECT_EQ(application, expected(4));

    // Without outputs the command still runs.
    world->ClearJournals();
    EXPECT_TRUE(world->wrapper.GetVersion(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(zuna2test::EntriesOf(world->DeviceJournal(), Kind::Read, 0x2003).empty());

    world->ClearJournals();
    ASSERT_TRUE(world->wrapper.Store(&code)) << std::hex << code;
    const Journal stores = zuna2test::EntriesOf(world->DeviceJournal(), Kind::Write, 0x1010);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].bytes, Bytes({'s', 'a', 'v', 'e'}));
}

TEST_P(CommunicationWrapperTest, WithoutAModelNothingIsReachedAndHandleZeroIsTheCurrentDevice)
{
    // Without a device model nothing is reached, not even the layer parameters.
    CExportImportCommunicationWrapper wrapper;
    wrapper.SetDeviceHandle(world->Handle(), LayerParameters(3, 2));
    WORD hardware = 0;
    EXPECT_FALSE(wrapper.GetHardwareVersion(&hardware, nullptr));
    std::string name = "unchanged";
    EXPECT_FALSE(wrapper.GetDeviceName(&name));
    EXPECT_EQ(name, "unchanged");
    WORD nodeId = 0x5555;
    EXPECT_FALSE(wrapper.GetNodeId(&nodeId));
    EXPECT_EQ(nodeId, 0x5555);
    EXPECT_TRUE(wrapper.GetNetworkName(&name));
    EXPECT_EQ(name, "Network 0");
    EXPECT_TRUE(world->DeviceJournal().empty());

    wrapper.SetDeviceModel(&world->Model());
    wrapper.SetDeviceHandle(nullptr, CLayerParameterStack());
    DWORD code = k_Untouched;
    EXPECT_FALSE(wrapper.GetHardwareVersion(&hardware, &code)) << "the model has no current device";
    EXPECT_NE(code, 0u);

    world->Model().SetCurrentHandle(world->Handle());
    ASSERT_TRUE(wrapper.GetHardwareVersion(&hardware, &code));
    EXPECT_EQ(hardware, *world->Objects().GetUnsigned(0x2003, 2));
    ASSERT_TRUE(wrapper.GetDeviceName(&name));
    EXPECT_EQ(name, GetParam() == Target::Drive2OverCanOpen ? "ZUNA2" : "ZUNA2 P");
    ASSERT_TRUE(wrapper.GetProtocolStackName(&name));
    EXPECT_EQ(name, GetParam() == Target::Drive2OverCanOpen ? "CANopen" : "TARLO SERIAL V2");
    DWORD baudrate = 0;
    EXPECT_TRUE(wrapper.GetBaudrate(&baudrate));
    EXPECT_NE(baudrate, 0u);
    EXPECT_TRUE(wrapper.SearchCommunication(0)) << "the device answers";
    world->Model().SetCurrentHandle(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Targets, CommunicationWrapperTest,
                         ::testing::Values(Target::Drive2OverCanOpen, Target::Plc2OverSerialV2), TargetName);

// ---- Layer parameters: exactly one source -----------------------------------------------------

class CommunicationWrapperLayerTest : public ::testing::Test
{
protected:
    CWrapperWorld world{Target::Plc2OverSerialV2};
};

TEST_F(CommunicationWrapperLayerTest, TheTemporaryParametersStandAloneWhileSet)
{
    CExportImportCommunicationWrapper& wrapper = world.wrapper;
    wrapper.SetDeviceHandle(world.Handle(), LayerParameters(7, 2));
    std::string network;
    ASSERT_TRUE(wrapper.GetNetworkName(&network));
    EXPECT_EQ(network, "Network 2");

    // A temporary stack with only a node id: the own network id is not looked for.
    ASSERT_TRUE(wrapper.SetLayerParameterStack(LayerParameters(9, std::nullopt)));
    ASSERT_TRUE(wrapper.GetNetworkName(&network));
    EXPECT_EQ(network, "Network 0");
    WORD nodeId = 0;
    ASSERT_TRUE(wrapper.GetNodeId(&nodeId));
    EXPECT_EQ(nodeId, 9);

    ASSERT_TRUE(wrapper.ResetLayerParameterStack());
    ASSERT_TRUE(wrapper.GetNetworkName(&network));
    EXPECT_EQ(network, "Network 2");
    ASSERT_TRUE(wrapper.GetNodeId(&nodeId));
    EXPECT_EQ(nodeId, 7);

    // Own parameters without a node id: a miss, not the handle's node id.
    wrapper.SetDeviceHandle(world.Handle(), LayerParameters(std::nullopt, 2));
    nodeId = 0x5555;
    EXPECT_FALSE(wrapper.GetNodeId(&nodeId));
    EXPECT_EQ(nodeId, 0x5555);

    // No layer parameters anywhere: the handle's own node id.
    wrapper.SetDeviceHandle(world.Handle(), CLayerParameterStack());
    ASSERT_TRUE(wrapper.GetNodeId(&nodeId));
    EXPECT_EQ(nodeId, CWrapperWorld::k_NodeId);
}

TEST_F(CommunicationWrapperLayerTest, CommandsCarryTheChosenParametersToTheirNode)
{
    CExportImportCommunicationWrapper& wrapper = world.wrapper;
    // The remote node behind the controller while the temporary parameters are set.
    ASSERT_TRUE(wrapper.SetLayerParameterStack(
        LayerParameters(std::nullopt, CWrapperWorld::k_RemoteNetwork, CWrapperWorld::k_RemoteNode)));
    WORD hardware = 0;
    DWORD code = k_Untouched;
    ASSERT_TRUE(wrapper.GetHardwareVersion(&hardware, &code)) << std::hex << code;
    EXPECT_EQ(hardware, 0x7072);
    EXPECT_FALSE(world.Remote().Journal().empty());
    EXPECT_TRUE(world.DeviceJournal().empty());

    // Back to the controller itself.
    world.ClearJournals();
    ASSERT_TRUE(wrapper.ResetLayerParameterStack());
    ASSERT_TRUE(wrapper.GetHardwareVersion(&hardware, &code)) << std::hex << code;
    EXPECT_EQ(hardware, *world.Objects().GetUnsigned(0x2003, 2));
    EXPECT_TRUE(world.Remote().Journal().empty());
    EXPECT_FALSE(world.DeviceJournal().empty());
}

TEST_F(CommunicationWrapperLayerTest, ASearchForADeviceThatDoesNotAnswerKeepsTheHandle)
{
    world.Objects().FailNext(0x2003, 0, zsim::SdoAbort::kGeneral, 1000);
    for (BYTE subIndex = 1; subIndex <= 4; ++subIndex)
        world.Objects().FailNext(0x2003, subIndex, zsim::SdoAbort::kGeneral, 1000);
    // Nor does it answer the search's probe (the search runs unseen here, without a display).
    world.Objects().FailNext(0x1000, 0, zsim::SdoAbort::kGeneral, 100000);
    EXPECT_FALSE(world.wrapper.SearchCommunication(0)) << "the search finds nothing here";
    world.Objects().ClearFaults();
    WORD hardware = 0;
    EXPECT_TRUE(world.wrapper.GetHardwareVersion(&hardware, nullptr)) << "still the same device";
}
} // namespace

}  // namespace
}  // namespace CommunicationWrapperTestLocal
