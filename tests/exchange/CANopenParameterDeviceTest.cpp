// The parameter device's walks, saving, routing and version conversion, through the real
// device access and lower layers to the simulated ZUNA2 drive and ZUNA2 P controller; the
// converter chains also on their own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "JournalWrites.h"
#include "WrapperWorld.h"
#include "exchange/CANopenParameterDevice.h"
#include "exchange/ParameterException.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/ObjectDictionary.h"

namespace CANopenParameterDeviceTestLocal
{
namespace
{

namespace
{
using namespace wrapperworld;
using namespace journalwrites;
using A = zsim::OdAccess;

class ParameterDeviceTest : public ::testing::TestWithParam<Target>
{
protected:
    void SetUp() override
    {
        world = std::make_unique<CWrapperWorld>(GetParam());
        ASSERT_NE(world->Handle(), nullptr);
        device.SetCommunicationWrapper(&world->wrapper);
        device.SetReportHandling(&report);
        device.InitExceptions();
    }

    // An entry of the file with its value and name.
    void Add(WORD index, BYTE subIndex, INT32 dataType, const std::string& value,
             INT32 accessType = CObjectEntry::AT_RW)
    {
        CObjectEntry entry = Entry(index, subIndex, dataType, accessType);
        entry.SetParameterName("Object " + std::to_string(index) + "." + std::to_string(subIndex));
        if (!value.empty())
            entry.SetValueFromText(value, FALSE);
        dictionary.AddEntry(&entry);
    }

    std::vector<CParameterExportImportObjectError> ObjectErrors() const
    {
        std::vector<CParameterExportImportObjectError> errors;
        for (const auto& network : report.GetNetworks())
            errors.insert(errors.end(), network.GetObjectErrors().begin(), network.GetObjectErrors().end());
        return errors;
    }

    std::unique_ptr<CWrapperWorld> world;
    CParameterExportImportReportHandling report;
    CCANopenParameterDevice device;
    CParameterImport process;
    CObjectDictionary dictionary;
    std::atomic<LONG> running{1};
};

class ParameterDeviceOnDrive : public ParameterDeviceTest
{
};

// The mapping objects come after every ordinary object, each switched off, filled and switched
// on again; a refused entry leaves its mapping off, and the next mapping is still written.
TEST_P(ParameterDeviceOnDrive, MappingObjectsFollowTheOrdinaryOnesAndARefusalLeavesThemOff)
{
    zsim::ObjectDictionary& od = world->Objects();
    for (BYTE sub = 0; sub <= 3; ++sub)
        od.Add(0x1600, sub, A::ReadWrite, sub == 0 ? 1 : 4, 0);
    for (BYTE sub = 0; sub <= 1; ++sub)
        od.Add(0x1A01, sub, A::ReadWrite, sub == 0 ? 1 : 4, 0);
    od.Add(0x3000, 0, A::ReadWrite, 2, 0);
    od.Add(0x3001, 0, A::ReadWrite, 4, 0);
    od.FailNext(0x1600, 2, zsim::SdoAbort::kGeneral, 1, Kind::Write);

    Add(0x3000, 0, CObjectEntry::DT_UNSIGNED16, "0x1234");
    Add(0x1600, 0, CObjectEntry::DT_UNSIGNED8, "3");
    Add(0x1600, 1, CObjectEntry::DT_UNSIGNED32, "0x60400010");
    Add(0x1600, 2, CObjectEntry::DT_UNSIGNED32, "0x60600008");
    Add(0x1600, 3, CObjectEntry::DT_UNSIGNED32, "0x607A0020");
    Add(0x1A01, 0, CObjectEntry::DT_UNSIGNED8, "1");
    Add(0x1A01, 1, CObjectEntry::DT_UNSIGNED32, "0x60410010");
    Add(0x3001, 0, CObjectEntry::DT_UNSIGNED32, "0x11223344");
    Add(0x3002, 0, CObjectEntry::DT_DOMAIN, "");
    world->ClearJournals();

    EXPECT_FALSE(device.WriteObjectDictionaryToDevice(&process, &dictionary, &running));

    const std::vector<Written> expected = {
        {0x3000, 0, 0x1234, false},     {0x3001, 0, 0x11223344, false}, {0x1600, 0, 0, false},
        {0x1600, 1, 0x60400010, false}, {0x1600, 2, 0x60600008, true},  {0x1A01, 0, 0, false},
        {0x1A01, 1, 0x60410010, false}, {0x1A01, 0, 1, false},
    };
    EXPECT_EQ(WritesOf(world->DeviceJournal()), expected);
    const auto errors = ObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, 1);
    EXPECT_EQ(errors[0].index, 0x1600);
    EXPECT_EQ(errors[0].subIndex, 2);
    EXPECT_FALSE(errors[0].value.empty());
    EXPECT_EQ(errors[0].errorCode, zsim::SdoAbort::kGeneral);
    EXPECT_FALSE(errors[0].errorDescription.empty());
    // The handler forgot this dictionary's entries.
    auto* pPdo = dynamic_cast<CPdoParameterException*>(device.GetExceptions().front().get());
    ASSERT_NE(pPdo, nullptr);
    EXPECT_EQ(pPdo->GetMappingCount(), 0u);
}

// A stop before the walk writes nothing, not even the held mapping objects, and still resets
// the handlers.
TEST_P(ParameterDeviceOnDrive, AStoppedWriteLeavesTheDeviceAloneAndResetsTheHandlers)
{
    world->Objects().Add(0x1600, 0, A::ReadWrite, 1, 0);
    Add(0x1600, 0, CObjectEntry::DT_UNSIGNED8, "1");
    Add(0x3000, 0, CObjectEntry::DT_UNSIGNED16, "1");
    world->ClearJournals();
    running = 0;

    EXPECT_FALSE(device.WriteObjectDictionaryToDevice(&process, &dictionary, &running));
    EXPECT_TRUE(WritesOf(world->DeviceJournal()).empty());
    auto* pPdo = dynamic_cast<CPdoParameterException*>(device.GetExceptions().front().get());
    EXPECT_EQ(pPdo->GetMappingCount(), 0u);
}

// Saving writes "save" to 0x1010:01 and restarts the device; a refused save is a device error
// of kind 1 and nothing restarts.
TEST_P(ParameterDeviceOnDrive, StoreSavesThenRestartsAndReportsARefusal)
{
    world->ClearJournals();
    EXPECT_TRUE(device.StoreParameters());
    const auto stores = zuna2test::EntriesOf(world->DeviceJournal(), Kind::Write, 0x1010);
    ASSERT_FALSE(stores.empty());
    EXPECT_EQ(stores.front().bytes, (Bytes{'s', 'a', 'v', 'e'}));
    EXPECT_EQ(report.GetDeviceError(), nullptr);

    world->Objects().FailNext(0x1010, 1, zsim::SdoAbort::kGeneral, 1, Kind::Write);
    EXPECT_FALSE(device.StoreParameters());
    ASSERT_NE(report.GetDeviceError(), nullptr);
    EXPECT_EQ(report.GetDeviceError()->kind, 1);
}

// The per-mille values a process's progress goes through.
class CProgressSink : public IParameterProcessSink
{
public:
    bool OnStarted() override { return true; }
    bool OnFinished(bool, bool) override { return true; }
    bool OnProgress(DWORD perMille) override
    {
        values.push_back(perMille);
        return true;
    }
    bool OnStatusText(DWORD) override { return true; }

    std::vector<DWORD> values;
};

// Each walk counts the entries it may move: a domain passed over takes its step as a moved entry
// does, and so does a failed read; a refused write takes none, and a held mapping object takes
// its step when its handler writes it after the walk.
TEST_P(ParameterDeviceOnDrive, EveryWalkedEntryTakesOneProgressStep)
{
    zsim::ObjectDictionary& od = world->Objects();
    od.Add(0x1600, 0, A::ReadWrite, 1, 0);
    od.Add(0x3000, 0, A::ReadWrite, 2, 0);
    od.Add(0x3001, 0, A::ReadWrite, 4, 0);
    od.Add(0x3004, 0, A::ReadOnly, 1, 0);
    Add(0x1600, 0, CObjectEntry::DT_UNSIGNED8, "0");
    Add(0x3000, 0, CObjectEntry::DT_UNSIGNED16, "0x1234");
    Add(0x3001, 0, CObjectEntry::DT_UNSIGNED32, "0x11223344");
    Add(0x3002, 0, CObjectEntry::DT_DOMAIN, "");
    Add(0x3004, 0, CObjectEntry::DT_UNSIGNED8, "1", CObjectEntry::AT_RO);
    auto sink = std::make_shared<CProgressSink>();
    process.AttachSink(sink);

    od.FailNext(0x3001, 0, zsim::SdoAbort::kGeneral, 1, Kind::Read);
    EXPECT_FALSE(device.ReadObjectDictionaryFromDevice(&process, &dictionary, &running));
    EXPECT_EQ(sink->values, (std::vector<DWORD>{200, 400, 600, 800, 1000}));

    sink->values.clear();
    od.FailNext(0x3001, 0, zsim::SdoAbort::kGeneral, 1, Kind::Write);
    EXPECT_FALSE(device.WriteObjectDictionaryToDevice(&process, &dictionary, &running));
    // The handler posts the position once more as it ends.
    EXPECT_EQ(sink->values, (std::vector<DWORD>{250, 500, 750, 750}));
}

INSTANTIATE_TEST_SUITE_P(Zuna2, ParameterDeviceOnDrive, ::testing::Values(Target::Drive2OverCanOpen), TargetName);

// The read walk reads every readable entry but domains, goes on past a failure and records it
// as kind 2 with an empty value.
TEST_P(ParameterDeviceTest, ReadWalkReadsEveryReadableEntryAndGoesOnPastAFailure)
{
    zsim::ObjectDictionary& od = world->Objects();
    od.Add(0x3000, 0, A::ReadWrite, 2, 0x0102);
    od.Add(0x3001, 0, A::ReadOnly, 4, 0x0A0B0C0D);
    od.Add(0x3003, 0, A::ReadWrite, 1, 7);
    od.FailNext(0x3001, 0, zsim::SdoAbort::kGeneral, 1, Kind::Read);
    Add(0x3000, 0, CObjectEntry::DT_UNSIGNED16, "");
    Add(0x3001, 0, CObjectEntry::DT_UNSIGNED32, "", CObjectEntry::AT_RO);
    Add(0x3002, 0, CObjectEntry::DT_DOMAIN, "");
    Add(0x3003, 0, CObjectEntry::DT_UNSIGNED8, "");
    Add(0x3004, 0, CObjectEntry::DT_UNSIGNED8, "", CObjectEntry::AT_WO);
    world->ClearJournals();

    EXPECT_FALSE(device.ReadObjectDictionaryFromDevice(&process, &dictionary, &running));

    std::vector<WORD> read;
    for (const auto& entry : zuna2test::EntriesOf(world->DeviceJournal(), Kind::Read))
        if (read.empty() || read.back() != entry.index)
            read.push_back(entry.index);
    EXPECT_EQ(read, (std::vector<WORD>{0x3000, 0x3001, 0x3003}));
    EXPECT_EQ(ValueOf(*dictionary.FindEntry(0x3000, 0)), (Bytes{0x02, 0x01}));
    EXPECT_EQ(ValueOf(*dictionary.FindEntry(0x3003, 0)), (Bytes{0x07}));
    const auto errors = ObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, 2);
    EXPECT_EQ(errors[0].index, 0x3001);
    EXPECT_TRUE(errors[0].value.empty());
}

TEST_P(ParameterDeviceTest, WithoutReadableEntriesTheReadSucceeds)
{
    Add(0x3004, 0, CObjectEntry::DT_UNSIGNED8, "", CObjectEntry::AT_WO);
    world->ClearJournals();
    EXPECT_TRUE(device.ReadObjectDictionaryFromDevice(&process, &dictionary, &running));
    EXPECT_TRUE(world->DeviceJournal().empty());
}

// This class knows no version object and no converter: any dictionary with an entry converts
// to nothing, with both versions read.
TEST_P(ParameterDeviceTest, ConversionWithoutConvertersSucceedsAndNeedsAWrapper)
{
    Add(0x3000, 0, CObjectEntry::DT_UNSIGNED16, "1");
    EXPECT_TRUE(device.ConvertParameters(&process, &dictionary));
    EXPECT_TRUE(ObjectErrors().empty());

    CCANopenParameterDevice unwired;
    unwired.SetReportHandling(&report);
    EXPECT_FALSE(unwired.ConvertParameters(&process, &dictionary));
    const auto errors = ObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, 4);
    EXPECT_EQ(errors[0].index, 0xFFFF);
    EXPECT_EQ(errors[0].errorDescription, "Failed Converting  Parameters!");
}

TEST_P(ParameterDeviceTest, DescriptionNamesTheDeviceAndItsNode)
{
    std::string description;
    ASSERT_TRUE(device.GetDeviceDescription(&description));
    std::string name;
    world->wrapper.GetDeviceName(&name);
    EXPECT_EQ(description, name + " [Node 1]");
    BYTE nodeId = 0;
    EXPECT_TRUE(device.GetNodeId(&nodeId));
    EXPECT_EQ(nodeId, 1);
    EXPECT_FALSE(CCANopenParameterDevice().GetDeviceDescription(&description));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, ParameterDeviceTest,
                         ::testing::Values(Target::Drive2OverCanOpen, Target::Plc2OverSerialV2), TargetName);

class ParameterDeviceOnController : public ParameterDeviceTest
{
};

// Bits 16-31 of the list entry name the network, bits 8-15 the node; bits 0-7 do not count.
TEST_P(ParameterDeviceOnController, SelectRemoteNodeRoutesToTheListedNode)
{
    world->Objects().Add(0x1F2C, 0, A::ReadOnly, 1, 1);
    world->Objects().Add(0x1F2C, 1, A::ReadOnly, 4, 0x0002'05'77);
    world->Remote().Add(0x3000, 0, A::ReadWrite, 2, 0x4321);
    Add(0x3000, 0, CObjectEntry::DT_UNSIGNED16, "");

    ASSERT_TRUE(device.SelectRemoteNode(0));
    DWORD network = 0;
    EXPECT_TRUE(device.GetNetworkNumber(&network));
    EXPECT_EQ(network, 2u);
    world->ClearJournals();
    EXPECT_TRUE(device.ReadObjectDictionaryFromDevice(&process, &dictionary, &running));
    EXPECT_EQ(ValueOf(*dictionary.FindEntry(0x3000, 0)), (Bytes{0x21, 0x43}));
    EXPECT_FALSE(zuna2test::EntriesOf(world->Remote().Journal(), Kind::Read, 0x3000).empty());

    EXPECT_TRUE(device.ResetLayerParameters());
    EXPECT_TRUE(device.GetNetworkNumber(&network));
    EXPECT_EQ(network, 0u);
    // A node the list does not hold selects nothing; nor does 255, whose sub-index would wrap
    // to the list's count.
    EXPECT_FALSE(device.SelectRemoteNode(5));
    EXPECT_FALSE(device.SelectRemoteNode(255));
}

INSTANTIATE_TEST_SUITE_P(Zuna2P, ParameterDeviceOnController, ::testing::Values(Target::Plc2OverSerialV2),
                         TargetName);

// A converter that records that it ran.
class CRecordingConverter : public CParameterDataConverter
{
public:
    CRecordingConverter(WORD a, WORD b, std::vector<std::string>* pRuns)
        : CParameterDataConverter(a, b), m_pRuns(pRuns)
    {
    }
    BOOL Convert(CObjectDictionary*, LONG direction) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%04X-%04X%s", m_versionA[0], m_versionB[0],
                      direction == k_ConvertUpward ? "up" : "down");
        m_pRuns->push_back(text);
        return TRUE;
    }

private:
    std::vector<std::string>* m_pRuns;
};

TEST(ConverterChainTest, ShortestChainBetweenFileAndDeviceVersions)
{
    std::vector<std::string> runs;
    ParameterDataConverterList converters;
    converters.push_back(std::make_unique<CRecordingConverter>(0x2033, 0x2100, &runs));
    converters.push_back(std::make_unique<CRecordingConverter>(0x2101, 0x2110, &runs));
    converters.push_back(std::make_unique<CRecordingConverter>(0x2120, 0x2121, &runs));
    struct Case
    {
        WORD file;
        WORD device;
        std::vector<std::string> expected; // empty: no chain
    };
    const Case cases[] = {
        {0x2033, 0x2121, {"2033-2100up", "2101-2110up", "2120-2121up"}},
        {0x2121, 0x2033, {"2120-2121down", "2101-2110down", "2033-2100down"}},
        {0x2100, 0x2110, {"2101-2110up"}},
        {0x2100, 0x2033, {"2033-2100down"}},
        {0x2102, 0x2110, {}},
        {0x2020, 0x2030, {}},
        {0x2100, 0x2100, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.file << " to " << c.device);
        runs.clear();
        CParameterDataConverterQueue chain;
        const BOOL found = FindShortestConverterChain(converters, {c.file}, {c.device}, &chain);
        EXPECT_EQ(found != FALSE, !c.expected.empty());
        if (found)
        {
            EXPECT_TRUE(ApplyConverterChain(nullptr, chain));
        }
        EXPECT_EQ(runs, c.expected);
    }
}

// Of two ways the one with fewer steps wins, and a one-way converter is not crossed backwards.
TEST(ConverterChainTest, FewerStepsWinAndOneWayConvertersStayOneWay)
{
    std::vector<std::string> runs;
    ParameterDataConverterList converters;
    converters.push_back(std::make_unique<CRecordingConverter>(0x1000, 0x1500, &runs));
    converters.push_back(std::make_unique<CRecordingConverter>(0x1500, 0x2000, &runs));
    converters.push_back(std::make_unique<CRecordingConverter>(0x1000, 0x2000, &runs));
    CParameterDataConverterQueue chain;
    ASSERT_TRUE(FindShortestConverterChain(converters, {0x1000}, {0x2000}, &chain));
    ASSERT_EQ(chain.GetCount(), 1u);
    ApplyConverterChain(nullptr, chain);
    EXPECT_EQ(runs, (std::vector<std::string>{"1000-2000up"}));

    CParameterDataConverter oneWay(0x1000, 0x2000, CParameterDataConverter::k_OneWay);
    FirmwareVersion source{};
    EXPECT_TRUE(oneWay.Match({0x1000}, {0x2000}, &source, nullptr));
    EXPECT_FALSE(oneWay.Match({0x2000}, {0x1000}, &source, nullptr));
}

// Handler and converter that show what the device handed them.
class CLinkedException : public CParameterException
{
public:
    CExportImportCommunicationWrapperBase* Wrapper() const { return m_pWrapper; }
    CParameterExportImportReportHandling* Report() const { return m_pReportHandling; }
};

class CLinkedConverter : public CParameterDataConverter
{
public:
    CLinkedConverter() : CParameterDataConverter(0x2100, 0x2110) {}
    CExportImportCommunicationWrapperBase* Wrapper() const { return m_pWrapper; }
    CParameterExportImportReportHandling* Report() const { return m_pReportHandling; }
};

class CLinkingDevice : public CCANopenParameterDevice
{
public:
    void AddHelpers()
    {
        AddException(std::make_unique<CLinkedException>());
        AddDataConverter(std::make_unique<CLinkedConverter>());
    }
    const CLinkedException& Exception() const { return static_cast<const CLinkedException&>(*GetExceptions().back()); }
    const CLinkedConverter& Converter() const
    {
        return static_cast<const CLinkedConverter&>(*GetDataConverters().back());
    }
};

// A handler or converter added later gets the device's wrapper and report; one set later reaches
// every handler and converter already there, each pointer on its own.
TEST(ParameterDeviceLinkTest, HandlersAndConvertersShareTheDevicesWrapperAndReport)
{
    CExportImportCommunicationWrapperBase firstWrapper, secondWrapper;
    CParameterExportImportReportHandling firstReport, secondReport;
    CLinkingDevice device;
    device.SetCommunicationWrapper(&firstWrapper);
    device.SetReportHandling(&firstReport);
    device.AddHelpers();
    EXPECT_EQ(device.Exception().Wrapper(), &firstWrapper);
    EXPECT_EQ(device.Exception().Report(), &firstReport);
    EXPECT_EQ(device.Converter().Wrapper(), &firstWrapper);
    EXPECT_EQ(device.Converter().Report(), &firstReport);

    EXPECT_TRUE(device.SetCommunicationWrapper(&secondWrapper));
    EXPECT_EQ(device.Exception().Wrapper(), &secondWrapper);
    EXPECT_EQ(device.Converter().Wrapper(), &secondWrapper);
    EXPECT_EQ(device.Exception().Report(), &firstReport);
    EXPECT_EQ(device.Converter().Report(), &firstReport);

    EXPECT_TRUE(device.SetReportHandling(&secondReport));
    EXPECT_EQ(device.Exception().Report(), &secondReport);
    EXPECT_EQ(device.Converter().Report(), &secondReport);
    EXPECT_EQ(device.Exception().Wrapper(), &secondWrapper);
}
} // namespace

}  // namespace
}  // namespace CANopenParameterDeviceTestLocal
