// The firmware data converters on dictionaries alone, and the conversion step of a family
// device against the version of the simulated ZUNA and ZUNA2 drives.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FamilyImport.h"
#include "ReportTestSupport.h"
#include "exchange/FirmwareDataConverters.h"

namespace FirmwareDataConvertersTestLocal
{
namespace
{

namespace
{
using namespace familyimport;

struct SValue
{
    WORD index;
    BYTE subIndex;
    WORD value;
};

// UNSIGNED16 entries, except 0x6410:03 (UNSIGNED8) and where a case says otherwise.
void AddValues(CObjectDictionary* pDictionary, const std::vector<SValue>& values)
{
    for (const SValue& v : values)
    {
        const bool narrow = v.index == 0x6410 && v.subIndex == 3;
        CObjectEntry entry = Entry(v.index, v.subIndex, narrow ? CObjectEntry::DT_UNSIGNED8 : CObjectEntry::DT_UNSIGNED16);
        entry.SetParameterName("Object");
        entry.SetValueFromText(std::to_string(v.value), FALSE);
        pDictionary->AddEntry(&entry);
    }
}

WORD ValueIn(const CObjectDictionary& dictionary, WORD index, BYTE subIndex)
{
    const Bytes bytes = ValueOf(*dictionary.FindEntry(index, subIndex));
    return bytes.size() == 2 ? WORD(bytes[0] | (bytes[1] << 8)) : WORD(bytes.empty() ? 0xFFFF : bytes[0]);
}

struct SConversionCase
{
    const char* name;
    std::vector<SValue> file;
    LONG direction;
    std::vector<SValue> expected; // objects not named keep their value
};

void RunCases(CParameterDataConverter& converter, const std::vector<SConversionCase>& cases)
{
    for (const SConversionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CObjectDictionary dictionary;
        AddValues(&dictionary, c.file);
        ASSERT_TRUE(converter.Convert(&dictionary, c.direction));
        for (const SValue& file : c.file)
        {
            WORD expected = file.value;
            for (const SValue& e : c.expected)
                if (e.index == file.index && e.subIndex == file.subIndex)
                    expected = e.value;
            EXPECT_EQ(ValueIn(dictionary, file.index, file.subIndex), expected)
                << std::hex << file.index << ":" << int(file.subIndex);
        }
    }
}

const std::vector<SValue> k_All2033 = {
    {0x2001, 0, 5},    {0x60F6, 1, 1000}, {0x60F6, 2, 40},  {0x60FB, 1, 100}, {0x60FB, 2, 100},
    {0x60FB, 3, 7},    {0x60FB, 4, 640},  {0x60FB, 5, 33},  {0x60F9, 1, 40000}, {0x60F9, 2, 100},
};

TEST(FirmwareConverter2033To2100, ScalesEachGroupRoundingHalfUpAndLimited)
{
    CParameterDataConverter_2033hTo2100h converter;
    RunCases(converter,
             {
                 {"upward",
                  k_All2033,
                  k_ConvertUpward,
                  {{0x2001, 0, 6}, {0x60F6, 1, 275}, {0x60F6, 2, 11}, {0x60FB, 1, 200}, {0x60FB, 2, 3200},
                   {0x60FB, 3, 14}, {0x60FB, 4, 10}, {0x60FB, 5, 1}, {0x60F9, 1, 32767}, {0x60F9, 2, 400}}},
                 {"downward",
                  {{0x2001, 0, 7}, {0x60F6, 1, 1000}, {0x60F6, 2, 1}, {0x60FB, 1, 3}, {0x60FB, 2, 100},
                   {0x60FB, 3, 8}, {0x60FB, 4, 10}, {0x60FB, 5, 1000}, {0x60F9, 1, 5}, {0x60F9, 2, 10}},
                  k_ConvertDownward,
                  // 1 / 0.275 = 3.64 rounds to 4; 3 x 0.5 = 1.5 rounds up; 10 x 0.25 = 2.5 rounds up.
                  {{0x2001, 0, 6}, {0x60F6, 1, 3636}, {0x60F6, 2, 4}, {0x60FB, 1, 2}, {0x60FB, 2, 3},
                   {0x60FB, 3, 4}, {0x60FB, 4, 640}, {0x60FB, 5, 32767}, {0x60F9, 2, 3}}},
                 {"limit and other settings",
                  {{0x2001, 0, 3}, {0x60FB, 1, 1}, {0x60FB, 2, 2000}, {0x60FB, 3, 1}},
                  k_ConvertUpward,
                  {{0x60FB, 1, 2}, {0x60FB, 2, 32767}, {0x60FB, 3, 2}}},
                 // 0x60FB:03 is missing: its group stays as it is, the others convert.
                 {"incomplete group",
                  {{0x60FB, 1, 10}, {0x60FB, 2, 10}, {0x60FB, 4, 640}, {0x60FB, 5, 64}},
                  k_ConvertUpward,
                  {{0x60FB, 4, 10}, {0x60FB, 5, 1}}},
             });
    CObjectDictionary unrelated;
    AddValues(&unrelated, {{0x3000, 0, 1}});
    EXPECT_FALSE(converter.Convert(&unrelated, k_ConvertUpward));
    CObjectDictionary any;
    AddValues(&any, k_All2033);
    EXPECT_FALSE(converter.Convert(&any, 3));
}

// Only changed values are recorded, each under the versions in the order crossed.
TEST(FirmwareConverter2033To2100, RecordsChangedValuesOnly)
{
    CParameterExportImportReportHandling report;
    CParameterDataConverter_2033hTo2100h converter;
    converter.SetReportHandling(&report);
    CObjectDictionary dictionary;
    AddValues(&dictionary, {{0x2001, 0, 3}, {0x60F9, 1, 100}, {0x60F9, 2, 100}});
    ASSERT_TRUE(converter.Convert(&dictionary, k_ConvertDownward));
    ASSERT_FALSE(report.GetNetworks().empty());
    const auto& conversions = report.GetNetworks().front().GetObjectConversions();
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].index, 0x60F9);
    EXPECT_EQ(conversions[0].subIndex, 2);
    EXPECT_EQ(conversions[0].oldVersion, 0x2100);
    EXPECT_EQ(conversions[0].newVersion, 0x2033);
    EXPECT_NE(conversions[0].oldValue, conversions[0].newValue);
}

// The scaling number comes from the sensor type: 4 x resolution for types 0 to 2, 6 x the pole
// pair count for type 3; it picks the factor u of the gains.
TEST(FirmwareConverter2101To2110, ScalesByTheSensorsScalingNumber)
{
    CParameterDataConverter_2101hTo2110h converter;
    RunCases(converter,
             {
                 // N = 24, u = 1: gains x 24 / 1000, limits x 24 / 2000.
                 {"pole pairs",
                  {{0x2210, 1, 0}, {0x2210, 2, 3}, {0x6410, 3, 4}, {0x60FB, 1, 1000}, {0x60FB, 2, 1000},
                   {0x60FB, 3, 1000}, {0x60F9, 1, 1000}, {0x60F9, 2, 1000}},
                  k_ConvertUpward,
                  {{0x60FB, 1, 24}, {0x60FB, 2, 24}, {0x60FB, 3, 24}, {0x60F9, 1, 12}, {0x60F9, 2, 12}}},
                 {"pole pairs downward",
                  {{0x2210, 1, 0}, {0x2210, 2, 3}, {0x6410, 3, 4}, {0x60FB, 1, 10}, {0x60FB, 2, 10},
                   {0x60FB, 3, 10}},
                  k_ConvertDownward,
                  {{0x60FB, 1, 417}, {0x60FB, 2, 417}, {0x60FB, 3, 417}}},
                 // N = 2000, u = 2: the values stay (u = 1 would double the gains).
                 {"encoder 500",
                  {{0x2210, 1, 500}, {0x2210, 2, 1}, {0x6410, 3, 1}, {0x60FB, 1, 1000}, {0x60FB, 2, 1000},
                   {0x60FB, 3, 1000}, {0x60F9, 1, 100}, {0x60F9, 2, 100}},
                  k_ConvertUpward,
                  {}},
                 // N = 4000, still u = 2: the gains double.
                 {"encoder 1000",
                  {{0x2210, 1, 1000}, {0x2210, 2, 1}, {0x6410, 3, 1}, {0x60FB, 1, 1000}, {0x60FB, 2, 1000},
                   {0x60FB, 3, 1000}},
                  k_ConvertUpward,
                  {{0x60FB, 1, 2000}, {0x60FB, 2, 2000}, {0x60FB, 3, 2000}}},
                 // N = 20000, u = 4.
                 {"encoder 5000",
                  {{0x2210, 1, 5000}, {0x2210, 2, 0}, {0x6410, 3, 1}, {0x60FB, 1, 1000}, {0x60FB, 2, 1000},
                   {0x60FB, 3, 1000}},
                  k_ConvertUpward,
                  {{0x60FB, 1, 5000}, {0x60FB, 2, 5000}, {0x60FB, 3, 5000}}},
             });
    // Without the sensor objects, or with a type only the device could name (and no device),
    // there is no scaling number.
    for (const std::vector<SValue>& file : {std::vector<SValue>{{0x60FB, 1, 1}, {0x6410, 3, 1}},
                                            std::vector<SValue>{{0x2210, 1, 1}, {0x2210, 2, 7}, {0x6410, 3, 1}}})
    {
        CObjectDictionary dictionary;
        AddValues(&dictionary, file);
        EXPECT_FALSE(converter.Convert(&dictionary, k_ConvertUpward));
    }
}

// The first gains change only with 0x2220 not 0; the second group always; the remark follows
// any successful conversion, changed values or not. Any direction but upward is downward.
TEST(FirmwareConverter2120To2121, ConvertsTheGainsAndAddsTheRemark)
{
    CParameterExportImportReportHandling report;
    CParameterDataConverter_2120hTo2121h converter;
    converter.SetReportHandling(&report);
    const std::vector<SValue> gains = {{0x60FB, 1, 300}, {0x60FB, 2, 30}, {0x60FB, 3, 4}, {0x60FB, 4, 10},
                                       {0x60FB, 5, 1}, {0x60F9, 4, 2}, {0x60F9, 5, 640}};
    auto with = [&](WORD regulation) {
        std::vector<SValue> file = gains;
        file.push_back({0x2220, 0, regulation});
        return file;
    };
    RunCases(converter,
             {
                 {"regulation 0", with(0), k_ConvertUpward,
                  {{0x60FB, 4, 640}, {0x60FB, 5, 64}, {0x60F9, 4, 128}, {0x60F9, 5, 32767}}},
                 {"regulation 1", with(1), k_ConvertUpward,
                  {{0x60FB, 1, 100}, {0x60FB, 2, 10}, {0x60FB, 3, 1}, {0x60FB, 4, 640}, {0x60FB, 5, 64},
                   {0x60F9, 4, 128}, {0x60F9, 5, 32767}}},
                 {"downward as 3", with(1), 3,
                  {{0x60FB, 1, 900}, {0x60FB, 2, 90}, {0x60FB, 3, 12}, {0x60FB, 4, 0}, {0x60FB, 5, 0},
                   {0x60F9, 4, 0}, {0x60F9, 5, 10}}},
             });
    ASSERT_FALSE(report.GetNetworks().empty());
    EXPECT_EQ(report.GetNetworks().front().GetRemarks(),
              std::vector<std::string>(3, CParameterDataConverter_2120hTo2121h::k_Remark));
}

// ---- the conversion step of a family device ---------------------------------------------------

class FamilyConversion : public FamilyImport
{
protected:
    void SetDeviceSoftwareVersion(WORD version) { pObjects->Add(0x2003, 1, A::ReadOnly, 2, version); }
    void AddFileVersion(WORD version)
    {
        for (BYTE sub = 1; sub <= 4; ++sub)
        {
            CObjectEntry entry = Entry(0x2003, sub, CObjectEntry::DT_UNSIGNED16, CObjectEntry::AT_RO);
            entry.SetValueFromText(std::to_string(sub == 1 ? version : 0), FALSE);
            dictionary.AddEntry(&entry);
        }
    }
};

// A file of 0x2100 into a drive of 0x2033: the one converter between them, downward, with
// every record under the two versions.
TEST_P(FamilyConversion, AnOlderDriveGetsTheFilesValuesConvertedDownward)
{
    SetDeviceSoftwareVersion(0x2033);
    AddFileVersion(0x2100);
    AddValues(&dictionary, {{0x2001, 0, 7}, {0x60FB, 1, 300}, {0x60FB, 2, 64}, {0x60FB, 3, 8}, {0x60FB, 4, 10},
                            {0x60FB, 5, 2}});
    pObjects->ClearJournal();
    ASSERT_TRUE(device->ConvertParameters(&process, &dictionary));
    EXPECT_EQ(ValueIn(dictionary, 0x2001, 0), 6);
    EXPECT_EQ(ValueIn(dictionary, 0x60FB, 1), 150);
    EXPECT_EQ(ValueIn(dictionary, 0x60FB, 4), 640);
    EXPECT_TRUE(WritesOf(pObjects->Journal()).empty());
    ASSERT_FALSE(report.GetNetworks().empty());
    const auto& conversions = report.GetNetworks().front().GetObjectConversions();
    EXPECT_EQ(conversions.size(), 6u);
    for (const auto& conversion : conversions)
    {
        EXPECT_EQ(conversion.oldVersion, 0x2100);
        EXPECT_EQ(conversion.newVersion, 0x2033);
    }
    EXPECT_NE(ReportText(report).find("Object Values Converted (Software Version 0x2100 to 0x2033)"),
              std::string::npos);
}

// The ZUNA has no converter between 0x2120 and 0x2121; the ZUNA2 converts the gains there.
TEST_P(FamilyConversion, OnlyTheZuna2ConvertsBetween2120And2121)
{
    SetDeviceSoftwareVersion(0x2121);
    AddFileVersion(0x2120);
    AddValues(&dictionary, {{0x60FB, 4, 10}, {0x60FB, 5, 1}, {0x60F9, 4, 1}, {0x60F9, 5, 1}});
    ASSERT_TRUE(device->ConvertParameters(&process, &dictionary));
    const bool zuna2 = GetParam() == Link::Zuna2OverCanOpen;
    EXPECT_EQ(ValueIn(dictionary, 0x60FB, 4), zuna2 ? 640 : 10);
    EXPECT_EQ(report.GetNetworks().empty() ? 0u : report.GetNetworks().front().GetRemarks().size(), zuna2 ? 1u : 0u);
}

// A file without the version object converts nothing and fails the step.
TEST_P(FamilyConversion, AFileWithoutTheVersionObjectFails)
{
    AddValues(&dictionary, {{0x60FB, 4, 10}});
    EXPECT_FALSE(device->ConvertParameters(&process, &dictionary));
    EXPECT_EQ(ValueIn(dictionary, 0x60FB, 4), 10);
    const auto errors = ObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, 4);
    EXPECT_EQ(errors[0].errorDescription, "Failed Converting  Parameters!");
}

INSTANTIATE_TEST_SUITE_P(Drives, FamilyConversion, ::testing::Values(Link::Zuna2OverCanOpen, Link::ZunaOverCanOpen),
                         LinkName);
} // namespace

}  // namespace
}  // namespace FirmwareDataConvertersTestLocal
