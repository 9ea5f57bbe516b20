// Where each family finds its firmware version in a file, how the ZUNA2 P names its networks,
// and a conversion that fails for a file without the version, through the real device access
// to the simulated ZUNA2 and ZUNA2 P.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WrapperWorld.h"
#include "exchange/FamilyParameterDevices.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/ObjectDictionary.h"

namespace FamilyParameterDevicesTestLocal
{
namespace
{

namespace
{
using namespace wrapperworld;

CObjectEntry VersionEntry(WORD index, BYTE subIndex, INT32 dataType, const std::string& value)
{
    CObjectEntry entry = Entry(index, subIndex, dataType, CObjectEntry::AT_RO);
    entry.SetValueFromText(value, FALSE);
    return entry;
}

TEST(FamilyParameterDeviceTest, EachFamilyReadsItsOwnVersionObject)
{
    struct Case
    {
        const char* family;
        std::unique_ptr<CCANopenParameterDevice> device;
        WORD versionObject;
    };
    Case cases[] = {
        {"ZUNA2 P", std::make_unique<COrim2ParameterDevice>(), 0x2003},
        {"ZUNA2", std::make_unique<CZuna2ParameterDevice>(), 0x2003},
        {"ZUNA P", std::make_unique<COrimParameterDevice>(), 0x5003},
        {"ZUNA", std::make_unique<CZunaParameterDevice>(), 0x2003},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.family);
        CObjectDictionary dictionary;
        for (WORD index : {WORD(0x2003), WORD(0x5003)})
            for (BYTE sub = 1; sub <= 4; ++sub)
            {
                // Each object carries its own index in its words, so the one read shows.
                const CObjectEntry entry = VersionEntry(index, sub, CObjectEntry::DT_UNSIGNED16,
                                                        std::to_string(index + sub));
                dictionary.AddEntry(&entry);
            }
        FirmwareVersion version{};
        ASSERT_TRUE(c.device->GetDictionaryVersion(&dictionary, &version));
        EXPECT_EQ(version, (FirmwareVersion{WORD(c.versionObject + 1), WORD(c.versionObject + 2),
                                            WORD(c.versionObject + 3), WORD(c.versionObject + 4)}));

        // A value of another width than 2 bytes is not a version word.
        CObjectDictionary wide;
        const CObjectEntry entry = VersionEntry(c.versionObject, 1, CObjectEntry::DT_UNSIGNED32, "0x2100");
        wide.AddEntry(&entry);
        FirmwareVersion untouched{7, 7, 7, 7};
        EXPECT_FALSE(c.device->GetDictionaryVersion(&wide, &untouched));
        EXPECT_EQ(untouched, (FirmwareVersion{7, 7, 7, 7}));
    }
}

TEST(FamilyParameterDeviceTest, CloneIsOfTheFamilyWithoutWrapper)
{
    CZuna2ParameterDevice zuna2;
    CExportImportCommunicationWrapper wrapper;
    zuna2.SetCommunicationWrapper(&wrapper);
    const auto clone = zuna2.Clone();
    EXPECT_NE(dynamic_cast<CZuna2ParameterDevice*>(clone.get()), nullptr);
    std::string description;
    EXPECT_FALSE(clone->GetDeviceDescription(&description));
    EXPECT_EQ(clone->GetExceptions().size(), zuna2.GetExceptions().size());
    EXPECT_NE(dynamic_cast<COrimParameterDevice*>(COrimParameterDevice().Clone().get()), nullptr);
    EXPECT_NE(dynamic_cast<CZunaParameterDevice*>(CZunaParameterDevice().Clone().get()), nullptr);
}

class OnController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = std::make_unique<CWrapperWorld>(Target::Plc2OverSerialV2);
        ASSERT_NE(world->Handle(), nullptr);
        device.SetCommunicationWrapper(&world->wrapper);
    }
    std::unique_ptr<CWrapperWorld> world;
    COrim2ParameterDevice device;
};

TEST_F(OnController, NetworksAreNamedByTheirNumber)
{
    const std::vector<std::pair<WORD, std::string>> cases = {
        {0, "Master Network"}, {1, "Internal Network"}, {2, "Slave Network"},
        {3, "Slave Network 2"}, {4, "Slave Network 3"},
    };
    for (const auto& [network, expected] : cases)
    {
        world->wrapper.SetLayerParameterStack(LayerParameters(1, network, 5));
        std::string name;
        EXPECT_TRUE(device.GetNetworkName(&name));
        EXPECT_EQ(name, expected);
    }
    EXPECT_FALSE(COrim2ParameterDevice().GetNetworkName(nullptr));
}

// The device's version is read, the file has none: the conversion fails with the report's text.
TEST(FamilyConversionTest, AFileWithoutTheVersionObjectFailsTheConversion)
{
    CWrapperWorld world(Target::Drive2OverCanOpen);
    ASSERT_NE(world.Handle(), nullptr);
    CParameterExportImportReportHandling report;
    CZuna2ParameterDevice device;
    device.SetCommunicationWrapper(&world.wrapper);
    device.SetReportHandling(&report);
    CParameterImport process;

    CObjectDictionary dictionary;
    const CObjectEntry entry = VersionEntry(0x5003, 1, CObjectEntry::DT_UNSIGNED16, "0x2120");
    dictionary.AddEntry(&entry);
    world.ClearJournals();
    EXPECT_FALSE(device.ConvertParameters(&process, &dictionary));
    EXPECT_TRUE(zuna2test::EntriesOf(world.DeviceJournal(), Kind::Write).empty());
    ASSERT_FALSE(report.GetNetworks().empty());
    const auto& errors = report.GetNetworks().front().GetObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, 4);
    EXPECT_EQ(errors[0].errorDescription, "Failed Converting  Parameters!");
    EXPECT_EQ(errors[0].errorCode, 0xFFFFFFFFu) << "the file has no code to give";

    // With the version object the device's own version is met: nothing to convert.
    CObjectDictionary versioned;
    const CObjectEntry own = VersionEntry(0x2003, 1, CObjectEntry::DT_UNSIGNED16, "0x2120");
    versioned.AddEntry(&own);
    EXPECT_TRUE(device.ConvertParameters(&process, &versioned));

    // A device whose version cannot be read fails the conversion with the device's code.
    CParameterExportImportReportHandling refused;
    device.SetReportHandling(&refused);
    world.Objects().FailNext(0x2003, 1, 0x06020000);
    EXPECT_FALSE(device.ConvertParameters(&process, &versioned));
    ASSERT_FALSE(refused.GetNetworks().empty());
    ASSERT_EQ(refused.GetNetworks().front().GetObjectErrors().size(), 1u);
    EXPECT_EQ(refused.GetNetworks().front().GetObjectErrors()[0].errorCode, 0x06020000u);
}
} // namespace

}  // namespace
}  // namespace FamilyParameterDevicesTestLocal
