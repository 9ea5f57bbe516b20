/*
 * These tests pin down the value semantics of the settings records that the open and search
 * dialogs work on. Records are filled through Init and the Add and Set calls, then copied, and the
 * originals are changed to see whether the copies hold. Null is passed as an argument and as a
 * list element: null outputs are refused, null elements are dropped. Rate builds the entries and
 * Rates reads a record's list back as plain numbers for comparison.
 */
#include "dialogs/CommunicationSettings.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<CProtocolStackSettings> Rate(DWORD baudrate, DWORD timeout)
{
    auto settings = std::make_unique<CProtocolStackSettings>();
    settings->Init(baudrate, timeout);
    return settings;
}

// Keeps list order, so a comparison with an expected vector checks the order of the entries as
// well as their values.
std::vector<DWORD> Rates(const CDeviceSettings& record)
{
    const CProtocolStackSettingsList* list = nullptr;
    EXPECT_TRUE(record.GetProtocolStackSettingsList(&list));
    std::vector<DWORD> rates;
    for (const auto& element : *list)
        rates.push_back(element->GetBaudrate());
    return rates;
}
} // namespace

TEST(CommunicationSettings, FreshRecordsHoldABlankInEveryName)
{
    const CDeviceSettings device;
    for (const std::string& name : {device.GetVirtualDeviceName(), device.GetDeviceName(),
                                    device.GetProtocolStackName(), device.GetInterfaceName(), device.GetPortName()})
        EXPECT_EQ(name, " ");
    const CGatewaySettings gateway;
    EXPECT_EQ(gateway.GetGatewayName(), " ");
    EXPECT_EQ(gateway.GetProtocolStackName(), " ");

    CProtocolStackSettings defaults;
    // Starts from 7 so that the zeros expected below prove the call wrote both fields.
    defaults.Init(7, 7);
    ASSERT_TRUE(device.GetDefaultProtocolStackSettings(&defaults));
    EXPECT_EQ(defaults.GetBaudrate(), 0u);
    EXPECT_EQ(defaults.GetTimeout(), 0u);
    EXPECT_TRUE(Rates(device).empty());
    EXPECT_FALSE(device.GetDefaultProtocolStackSettings(nullptr));
    EXPECT_FALSE(device.GetProtocolStackSettingsList(nullptr));
}

TEST(CommunicationSettings, CopiesAreDeepAndSelfAssignmentKeepsTheList)
{
    CDeviceSettings record;
    record.Init("", "", "CANopen", "IXXAT", "CAN1");
    record.AddProtocolStackSettings(Rate(250000, 500));
    record.AddProtocolStackSettings(Rate(500000, 500));
    // A null entry adds nothing: the list read back below has two rates, not three.
    record.AddProtocolStackSettings(nullptr);
    CProtocolStackSettings defaults;
    defaults.Init(1000000, 500);
    EXPECT_TRUE(record.SetDefaultProtocolStackSettings(&defaults));
    EXPECT_FALSE(record.SetDefaultProtocolStackSettings(nullptr));

    CDeviceSettings& self = record;
    // An assignment that cleared the target's list before reading the source would leave no rates
    // here.
    record = self;
    EXPECT_EQ(Rates(record), (std::vector<DWORD>{250000, 500000}));

    auto copy = std::make_unique<CDeviceSettings>(record);
    // The original is altered after the copy is taken, so anything the two still shared would show
    // in the copy.
    record.SetProtocolStackSettingsList(nullptr);
    record.Init("a", "b", "c", "d", "e");
    EXPECT_EQ(copy->GetPortName(), "CAN1");
    EXPECT_EQ(Rates(*copy), (std::vector<DWORD>{250000, 500000}));
    CProtocolStackSettings read;
    copy->GetDefaultProtocolStackSettings(&read);
    EXPECT_EQ(read.GetBaudrate(), 1000000u);
}

TEST(CommunicationSettings, ListCopiesSkipNullElements)
{
    CProtocolStackSettingsList source;
    source.push_back(Rate(125000, 0));
    source.push_back(nullptr);
    source.push_back(Rate(1000000, 0));
    CDeviceSettings record;
    record.AddProtocolStackSettings(Rate(9600, 0));
    // Setting a list replaces the old one: 9600 goes, and of the three source elements the two
    // that are not null remain.
    record.SetProtocolStackSettingsList(&source);
    EXPECT_EQ(Rates(record), (std::vector<DWORD>{125000, 1000000}));

    CDeviceSettingsList tree;
    tree.push_back(std::make_unique<CDeviceSettings>(record));
    tree.push_back(nullptr);
    const CDeviceSettingsList copy = CopySettingsList(&tree);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_NE(copy[0].get(), tree[0].get());
    EXPECT_TRUE(CopySettingsList(static_cast<const CDeviceSettingsList*>(nullptr)).empty());

    std::string text = "old";
    // The text is both returned and written to the argument. Index 2 still holds 1000000 because
    // the source list keeps its own null at index 1.
    EXPECT_EQ(source[2]->GetBaudrateText(text), "1000000");
    EXPECT_EQ(text, "1000000");
}
