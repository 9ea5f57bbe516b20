// The recorder manager against a simulated ZUNA2 drive: recorder commands, the configurations
// kept per device and node, channel extraction and the export of the recorded data to a file.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RecorderWorld.h"
#include "TemporaryFolder.h"
#include "core/LayerParameter.h"
#include "parameters/ObjectEntry.h"
#include "platform/MessageService.h"
#include "recorder/DataRecorderManager.h"
#include "recorder/RecorderConfiguration.h"
#include "sim/devices/DriveRecorderAndConfigurationObjects.h"

namespace DataRecorderManagerTestLocal
{
namespace
{

namespace
{
// Wraps the node id as a one-byte parameter of the command-set layer in a stack of its own. The
// handle is the same for both nodes used here, so the stack is what tells them apart.
CLayerParameterStack NodeStack(BYTE nodeId)
{
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    set.AddParameter("NodeId", &nodeId, 1, 0);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    return stack;
}

// gtest builds a new fixture for each test, so channels and settings made in one test are gone in
// the next. The manager is handed a pointer to the world's model, so the world is declared first
// and destroyed after the manager.
class DataRecorderManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(world.Handle(), nullptr);
        ASSERT_TRUE(manager.Init(&world.Model()));
    }
    // Gives the configuration the manager keeps for the fixture's handle and node. A failed lookup
    // is noted with EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    CRecorderConfiguration* Configuration()
    {
        CRecorderConfiguration* pConfiguration = nullptr;
        EXPECT_TRUE(manager.ConfigurationMap().GetConfiguration(world.Handle(), stack, &pConfiguration));
        return pConfiguration;
    }

    rectest::CRecorderWorld world;
    CDataRecorderManager manager;
    const CLayerParameterStack stack = NodeStack(rectest::CRecorderWorld::k_NodeId);
};

TEST_F(DataRecorderManagerTest, ConfigurationsAreKeptPerHandleAndNode)
{
    CRecorderConfiguration* pFirst = Configuration();
    CRecorderConfiguration* pOtherNode = nullptr;
    ASSERT_TRUE(manager.ConfigurationMap().GetConfiguration(world.Handle(), NodeStack(2), &pOtherNode));
    EXPECT_NE(pFirst, pOtherNode);
    // Asked for again after node 2, the first node must still give the same object; otherwise
    // settings made in one call would be lost to the next.
    EXPECT_EQ(Configuration(), pFirst);
    EXPECT_EQ(pFirst->GetDeviceModel(), &world.Model());
    EXPECT_EQ(pFirst->GetDeviceHandle(), world.Handle());
}

TEST_F(DataRecorderManagerTest, ActivatedChannelsAreStoredWithTheTypeOfTheirSize)
{
    DWORD code = 0xC0DE;
    ASSERT_TRUE(manager.ActivateChannel(world.Handle(), stack, 1, 0x6064, 0, 4, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    ASSERT_TRUE(manager.ActivateChannel(world.Handle(), stack, 2, 0x6077, 0, 2, &code)) << std::hex << code;
    CRecorderConfiguration* pConfiguration = Configuration();
    // The manager's calls count channels from 1, GetChannel() from 0. The type follows the size
    // argument: 4 bytes give 4, 2 bytes give 2.
    EXPECT_EQ(pConfiguration->GetChannel(0)->GetRecorderDataType(), 4);
    EXPECT_EQ(pConfiguration->GetChannel(0)->GetDisplayName(), "0x6064-00");
    EXPECT_EQ(pConfiguration->GetChannel(1)->GetRecorderDataType(), 2);
    EXPECT_EQ(world.Objects().GetUnsigned(0x2015, 1), 0x6064u);
    EXPECT_EQ(world.Objects().GetUnsigned(0x2015, 2), 0x6077u);

    WORD period = 0;
    WORD preceding = 0;
    ASSERT_TRUE(manager.SetRecorderParameter(world.Handle(), stack, 7, 3, &code)) << std::hex << code;
    ASSERT_TRUE(manager.GetRecorderParameter(world.Handle(), stack, &period, &preceding, &code));
    EXPECT_EQ(period, 7);
    EXPECT_EQ(preceding, 3);
}

TEST_F(DataRecorderManagerTest, WithoutDeviceModelNothingIsSentAndTheCodeIsKept)
{
    CDataRecorderManager detached;
    DWORD code = 0xC0DE;
    // Neither TRUE nor FALSE, so writing either would show.
    BOOL running = 7;
    EXPECT_FALSE(detached.StartRecorder(world.Handle(), stack, &code));
    EXPECT_FALSE(detached.IsRecorderRunning(world.Handle(), stack, &running, &code));
    EXPECT_FALSE(detached.ActivateChannel(world.Handle(), stack, 1, 0x6064, 0, 4, &code));
    EXPECT_EQ(code, 0xC0DEu);
    EXPECT_EQ(running, 7);
    EXPECT_TRUE(world.Objects().Journal().empty());
}

TEST_F(DataRecorderManagerTest, ExtractionRotatesTheRingAndRefusesVectorsPastTheirSource)
{
    CRecorderConfiguration* pConfiguration = Configuration();
    // The types are set directly, as extraction works on the caller's buffer. Channel 3 is left
    // without a type for the refusal below.
    pConfiguration->SetChannelDataType(0, CObjectEntry::DT_INTEGER32);
    pConfiguration->SetChannelDataType(1, CObjectEntry::DT_INTEGER16);
    std::array<BYTE, 1024> buffer{};
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = BYTE(i);

    // Channel 2 behind channel 1's 4 two-word samples (16 bytes): words 8 to 11, oldest at 1.
    std::array<BYTE, 16> vector;
    vector.fill(0xEE);
    // Channel 2's samples lie at bytes 16, 18, 20 and 22. Starting with sample 1, the copy takes
    // bytes 18 to 23 and then wraps to 16 and 17. That fills the 8 bytes allowed, and the 0xEE
    // after them must survive.
    ASSERT_TRUE(manager.ExtractChannelDataVector(world.Handle(), stack, 2, buffer.data(), 1024, vector.data(), 8, 1,
                                                 4, 4, nullptr));
    EXPECT_EQ(std::vector<BYTE>(vector.begin(), vector.begin() + 10),
              (std::vector<BYTE>{18, 19, 20, 21, 22, 23, 16, 17, 0xEE, 0xEE}));

    // Sizes are in bytes. Channel 1 takes 4 bytes a sample, so 200 samples need 800 where the
    // buffer has 600, and 4 samples need 16 where 15 fit. Offset 5 lies outside a ring of 4
    // samples.
    const struct
    {
        const char* what;
        BYTE channel;
        DWORD bufferSize;
        DWORD vectorSize;
        WORD startOffset;
        WORD maxSamples;
    } refusals[] = {
        {"vector past the buffer", 1, 600, 1024, 0, 200},
        {"destination too small", 1, 1024, 15, 0, 4},
        {"start offset past the vector", 1, 1024, 1024, 5, 4},
        {"untyped channel", 3, 1024, 1024, 0, 4},
        {"no such channel", 5, 1024, 1024, 0, 4},
    };
    for (const auto& r : refusals)
    {
        // Holds 1024 bytes whatever size the case reports, so a copy made by mistake stays inside
        // it and is found by the comparison.
        std::vector<BYTE> destination(1024, 0xEE);
        EXPECT_FALSE(manager.ExtractChannelDataVector(world.Handle(), stack, r.channel, buffer.data(), r.bufferSize,
                                                      destination.data(), r.vectorSize, r.startOffset, r.maxSamples,
                                                      0, nullptr))
            << r.what;
        EXPECT_EQ(destination, std::vector<BYTE>(1024, 0xEE)) << r.what;
    }
}

TEST_F(DataRecorderManagerTest, ExportWritesWhatTheDriveRecorded)
{
    DWORD code = 0;
    ASSERT_TRUE(manager.ActivateChannel(world.Handle(), stack, 1, 0x6064, 0, 4, &code)) << std::hex << code;
    zsim::ObjectDictionary& od = world.Objects();
    od.SetUnsigned(0x2014, 0, 1);
    od.SetUnsigned(0x2018, 0, 4);
    od.SetUnsigned(0x2019, 0, 4);
    od.SetUnsigned(0x201A, 0, 3);
    od.SetUnsigned(0x2012, 0, 5);
    std::vector<uint8_t> recorded(1024);
    const std::array<LONG, 4> samples{1, 2, -3, 4};
    // The four samples fill the first 16 bytes and the rest stays zero. The expected rows start
    // with the fourth sample, 4, and wrap to 1, 2 and -3, with 0.0005 between their times.
    std::memcpy(recorded.data(), samples.data(), sizeof(samples));
    zsim::SetRecordedData(od, recorded);

    CTemporaryFolder folder;
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("rec")));
    ASSERT_TRUE(manager.ExportChannelDataToFile(world.Handle(), stack, folder.File("rec/a.txt"), &code));
    EXPECT_EQ(CTemporaryFolder::ReadText(folder.File("rec/a.txt")),
              "Time\t0x6064-00\t\r\n"
              "0.000000e+00\t4.000000e+00\t\r\n"
              "5.000000e-04\t1.000000e+00\t\r\n"
              "1.000000e-03\t2.000000e+00\t\r\n"
              "1.500000e-03\t-3.000000e+00\t\r\n");
    // Reset, so the code below must come from the failed export: the folder "none" was not
    // created.
    code = 0;
    EXPECT_FALSE(manager.ExportChannelDataToFile(world.Handle(), stack, folder.File("none/a.txt"), &code));
    EXPECT_EQ(code, 0x10000022u);

    // The same recording through the recorder command: channel 1's vector, oldest sample first.
    std::array<LONG, 4> vector{};
    ASSERT_TRUE(manager.ReadChannelDataVector(world.Handle(), stack, 1, reinterpret_cast<BYTE*>(vector.data()),
                                              sizeof(vector), &code))
        << std::hex << code;
    EXPECT_EQ(vector, (std::array<LONG, 4>{4, 1, 2, -3}));
}

TEST_F(DataRecorderManagerTest, TheDialogNeedsChannelOneTyped)
{
    std::vector<std::string> messages;
    // The handler writes into the local messages, so the previous one has to be back before the
    // test ends. The checks in between use EXPECT, which lets the test run on to that line.
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const std::string& text, const std::string&, UINT) {
        messages.push_back(text);
        return IDOK;
    });
    DWORD code = 0xC0DE;
    // No channel was activated, so channel 1 has no type. The refusal is told by the message and
    // the result, and the error code stays as passed in.
    EXPECT_FALSE(manager.ShowChannelDataDlg(world.Handle(), stack, &code));
    EXPECT_EQ(messages, std::vector<std::string>{"No channel activated!"});
    EXPECT_EQ(code, 0xC0DEu);
    SetMessageBoxHandler(previous);
}
} // namespace

}  // namespace
}  // namespace DataRecorderManagerTestLocal
