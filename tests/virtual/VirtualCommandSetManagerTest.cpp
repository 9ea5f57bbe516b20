// The virtual command set manager end to end: "DRIVE 2" opened on the simulated ZUNA2 drive
// over "CANopen" on the simulated IXXAT adapter, through the real device, protocol stack and
// interface layers; the registrations, handles, lower-layer commands, the record lock, lookups
// and closes.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "commands/Command_DCS.h"
#include "commands/Command_VCS_Common.h"
#include "core/BoundedWait.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "device/Zuna2ObjectAccess.h"
#include "interface/SimDriverPath.h"
#include "virtual/VirtualCommandSetManager.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace VirtualCommandSetManagerTestLocal
{
using zunasim::CanFrame;
using zunasim::CanOpenNetwork;
using Bytes = std::vector<BYTE>;

namespace
{
constexpr char k_Interface[] = "IXXAT_USB-to-CAN compact 0";

HANDLE AsHandle(UINT_PTR value) { return reinterpret_cast<HANDLE>(value); }
UINT_PTR AsNumber(HANDLE handle) { return reinterpret_cast<UINT_PTR>(handle); }

using zuna2::ReturnedOctets;
using zuna2::Set;

DWORD ErrorOf(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

Bytes Data(const CanFrame& frame) { return Bytes(frame.data, frame.data + frame.dlc); }

// A ZUNA2 device command on an object of node 1: 0 "index", 1 "subIndex", 2 "nodeId".
CCommand_DCS_Zuna2 Zuna2(DWORD id, WORD index = 0, BYTE subIndex = 0)
{
    CCommand_DCS_Zuna2 command(id);
    zuna2::Address(command, index, subIndex);
    command.SetTimeout(1000);
    return command;
}

CLayerParameterStack NodeIdParameters(BYTE nodeId)
{
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    set.AddParameter("NodeId", &nodeId, 1, ODT_UINT8);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    return stack;
}

class VirtualCommandSetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedDrivers();
        CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
        m_pDrive = CanOpenNetwork::Instance().AddNode(0, 0, zunasim::NodeFamily::Zuna2, 1);
    }
    void TearDown() override { manager.CloseAllVirtualDevicesAndLowerLayers(nullptr); }

    BOOL Register(const char* virtualDevice = "DRIVE 2", const char* device = "ZUNA2")
    {
        CErrorInfo error;
        const BOOL result = manager.InitVirtualDevice(virtualDevice, device, "CANopen", "IXXAT",
                                                      &error);
        EXPECT_TRUE(result) << std::hex << error.GetErrorCode();
        return result;
    }
    HANDLE Open()
    {
        CErrorInfo error;
        const HANDLE handle =
            manager.OpenVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", k_Interface, "CAN0", &error);
        EXPECT_NE(handle, nullptr) << std::hex << error.GetErrorCode();
        return handle;
    }
    HANDLE OpenOver(HANDLE hCommunicationHandle)
    {
        CErrorInfo error;
        const HANDLE handle =
            manager.OpenVirtualDevice("DRIVE 2", "ZUNA2", hCommunicationHandle, &error);
        EXPECT_NE(handle, nullptr) << std::hex << error.GetErrorCode();
        return handle;
    }
    HANDLE CommunicationOf(HANDLE handle)
    {
        HANDLE hCommunication = nullptr;
        EXPECT_TRUE(manager.GetProtocolStackHandle(handle, &hCommunication, nullptr));
        return hCommunication;
    }
    static std::vector<CanFrame> SentTo(uint32_t cobId)
    {
        std::vector<CanFrame> frames;
        for (const CanFrame& frame : CanOpenNetwork::Instance().GetSentFrames(0, 0))
            if (frame.id == cobId)
                frames.push_back(frame);
        return frames;
    }

    CVirtualCommandSet_Manager manager;
    zunasim::CanOpenNode* m_pDrive = nullptr;
};
} // namespace

TEST_F(VirtualCommandSetManagerTest, RegistrationsMakeAPrototypeOnlyWhenTheyNameOneThatWorks)
{
    struct Case
    {
        const char* virtualDevice;
        const char* device;
        DWORD error;
    };
    const Case failing[] = {
        {"DRIVE 3", "ZUNA2", k_Error_BadVirtualDeviceName},
        {"drive 2", "ZUNA2", k_Error_BadVirtualDeviceName},
        {"", "ZUNA2", 0},
        {"DRIVE 2", "ZUNA P", 0}, // a device the virtual device does not accept
        {"PLC", "ZUNA P", 0},     // no registration with a port
    };
    for (const Case& c : failing)
    {
        SCOPED_TRACE(std::string(c.virtualDevice) + " on " + c.device);
        CErrorInfo error;
        EXPECT_FALSE(manager.InitVirtualDevice(c.virtualDevice, c.device, "CANopen", "IXXAT",
                                               "CAN0", &error));
        EXPECT_EQ(error.GetErrorCode(), c.error);
        CStringArray names;
        ASSERT_TRUE(manager.GetVirtualDeviceNameSelection(&names, nullptr));
        EXPECT_TRUE(names.empty());
    }

    // The registrations of the library's start, in its order.
    CErrorInfo error;
    EXPECT_TRUE(manager.InitVirtualDevice("PLC 2", "ZUNA2 P", "TARLO SERIAL V2", "", &error))
        << std::hex << error.GetErrorCode();
    EXPECT_TRUE(manager.InitVirtualDevice("PLC 2", "ZUNA2 P", "CANopen", "", &error))
        << std::hex << error.GetErrorCode();
    EXPECT_TRUE(manager.InitVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", "", &error))
        << std::hex << error.GetErrorCode();
    // A failed registration leaves an existing prototype as it was.
    EXPECT_FALSE(manager.InitVirtualDevice("DRIVE 2", "ZUNA P", "CANopen", "", nullptr));
    CStringArray names;
    ASSERT_TRUE(manager.GetVirtualDeviceNameSelection(&names, nullptr));
    EXPECT_EQ(names, (CStringArray{"PLC 2", "DRIVE 2"}));
    EXPECT_FALSE(manager.GetVirtualDeviceNameSelection(nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_NullPointer);
}

TEST_F(VirtualCommandSetManagerTest, DeviceNamesMatchExactlyBeforeAnythingBelowIsOpened)
{
    ASSERT_TRUE(Register("DRIVE 2", "ZUNA2"));
    // The device layer finds "zuna2" too; the virtual device holds only "ZUNA2".
    CErrorInfo error;
    CStringArray stacks;
    EXPECT_FALSE(manager.GetProtocolStackNameSelection("DRIVE 2", "zuna2", &stacks, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
    CDeviceCommandSetManagerBase* pManager = nullptr;
    EXPECT_FALSE(manager.GetDeviceCommandSetManager("DRIVE 2", "zuna2", &pManager));

    const int opensBefore = CanOpenNetwork::Instance().GetCallCount("vciDeviceOpen");
    EXPECT_EQ(manager.OpenVirtualDevice("DRIVE 2", "zuna2", "CANopen", k_Interface, "CAN0", &error),
              nullptr);
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadDeviceName);
    EXPECT_EQ(CanOpenNetwork::Instance().GetCallCount("vciDeviceOpen"), opensBefore);

    // Over an open communication, the same.
    const HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    error.Reset();
    EXPECT_EQ(manager.OpenVirtualDevice("DRIVE 2", "Zuna2", CommunicationOf(handle), &error), nullptr);
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadDeviceName);
}

TEST_F(VirtualCommandSetManagerTest, OneDeviceManagerHoldsEveryDeviceOfAVirtualDevice)
{
    ASSERT_TRUE(Register("DRIVE 2", "ZUNA2"));
    ASSERT_TRUE(Register("DRIVE 2", "ZUNA"));
    CDeviceCommandSetManagerBase* pForZuna2 = nullptr;
    CDeviceCommandSetManagerBase* pForZuna = nullptr;
    ASSERT_TRUE(manager.GetDeviceCommandSetManager("DRIVE 2", "ZUNA2", &pForZuna2));
    ASSERT_TRUE(manager.GetDeviceCommandSetManager("DRIVE 2", "ZUNA", &pForZuna));
    EXPECT_EQ(pForZuna2, pForZuna);
    CStringArray names;
    ASSERT_TRUE(manager.GetDeviceNameSelection("DRIVE 2", &names, nullptr));
    EXPECT_EQ(names, (CStringArray{"ZUNA2", "ZUNA"}));
    CStringArray stacks;
    ASSERT_TRUE(manager.GetProtocolStackNameSelection("DRIVE 2", "ZUNA", &stacks, nullptr));
    EXPECT_EQ(stacks, CStringArray{"CANopen"});

    CErrorInfo error;
    EXPECT_FALSE(manager.GetDeviceNameSelection("PLC 2", &names, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
    EXPECT_FALSE(manager.GetProtocolStackNameSelection("DRIVE 2", "ZUNA P", &stacks, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
    ASSERT_NE(error.GetErrorProducer(), nullptr);
    EXPECT_EQ(error.GetErrorProducer()->GetName(), "DRIVE 2");
    // Settings defaults go to the device manager of the prototype.
    DWORD baudrate = 0;
    DWORD timeout = 0;
    EXPECT_TRUE(manager.GetDefaultPortSettings("DRIVE 2", "ZUNA2", "CANopen", k_Interface,
                                               &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 1000000u);
    EXPECT_TRUE(
        manager.InitDefaultPortSettings("PLC", "ZUNA P", "CANopen", "IXXAT", 1, 2, nullptr));
}

TEST_F(VirtualCommandSetManagerTest, SelectionsBelowAVirtualDeviceNameReachThePrototypeOrReportIt)
{
    ASSERT_TRUE(Register("DRIVE 2", "ZUNA2"));
    CStringArray names;
    CDWordArray baudrates;
    struct Case
    {
        const char* what;
        std::function<BOOL(const std::string&, CErrorInfo*)> select;
    };
    const Case cases[] = {
        {"devices",
         [&](const std::string& virtualDevice, CErrorInfo* pError) {
             return manager.GetDeviceNameSelection(virtualDevice, &names, pError);
         }},
        {"stacks",
         [&](const std::string& virtualDevice, CErrorInfo* pError) {
             return manager.GetProtocolStackNameSelection(virtualDevice, "ZUNA2", &names, pError);
         }},
        {"interfaces",
         [&](const std::string& virtualDevice, CErrorInfo* pError) {
             return manager.GetInterfaceNameSelection(virtualDevice, "ZUNA2", "CANopen", &names,
                                                      pError);
         }},
        {"ports",
         [&](const std::string& virtualDevice, CErrorInfo* pError) {
             return manager.GetPortNameSelection(virtualDevice, "ZUNA2", "CANopen", k_Interface,
                                                 &names, pError);
         }},
        {"baudrates",
         [&](const std::string& virtualDevice, CErrorInfo* pError) {
             return manager.GetBaudrateSelection(virtualDevice, "ZUNA2", "CANopen", k_Interface,
                                                 "CAN0", &baudrates, pError);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CErrorInfo error;
        EXPECT_FALSE(c.select("PLC 2", &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
        ASSERT_NE(error.GetErrorProducer(), nullptr);
        EXPECT_EQ(error.GetErrorProducer()->GetName(), "VirtualCommandSetManager");
        CErrorInfo reached;
        EXPECT_TRUE(c.select("DRIVE 2", &reached)) << std::hex << reached.GetErrorCode();
    }
}

TEST_F(VirtualCommandSetManagerTest, ALowerLayerCommandReachesTheDriveOnceAndUnchanged)
{
    ASSERT_TRUE(Register());
    const HANDLE handle = Open();
    ASSERT_EQ(AsNumber(handle), 0x40001u);
    CanOpenNetwork::Instance().ClearSentFrames(0, 0);

    CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x6041, 0);
    ASSERT_TRUE(manager.ExecuteCommand(&read, handle, nullptr)) << std::hex << ErrorOf(read);
    EXPECT_EQ(read.GetStatus(), COMMAND_SUCCESSFUL);
    EXPECT_EQ(ReturnedOctets(read, 1), (Bytes{0x37, 0x02}));
    const std::vector<CanFrame> requests = SentTo(0x601);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Data(requests[0]), (Bytes{0x40, 0x41, 0x60, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(CanOpenNetwork::Instance().GetSentFrames(0, 0).size(), 1u);

    // A write goes down as given, too.
    CCommand_DCS_Zuna2 write = Zuna2(0x20011, 0x607A, 0);
    const Bytes target = {0x10, 0x27, 0x00, 0x00};
    write.SetParameterData(3, target.data(), 4);
    Set<DWORD>(write, 4, 4);
    ASSERT_TRUE(manager.ExecuteCommand(&write, handle, nullptr)) << std::hex << ErrorOf(write);
    EXPECT_EQ(CanOpenNetwork::Instance().GetDictionary(0, 0, 1)->Peek(0x607A, 0), target);
    ASSERT_EQ(SentTo(0x601).size(), 2u);
    EXPECT_EQ(Data(SentTo(0x601)[1]), (Bytes{0x22, 0x7A, 0x60, 0x00, 0x10, 0x27, 0x00, 0x00}));

    // The drive's abort comes up unchanged.
    CCommand_DCS_Zuna2 missing = Zuna2(0x20010, 0x1234, 0);
    EXPECT_FALSE(manager.ExecuteCommand(&missing, handle, nullptr));
    EXPECT_EQ(ErrorOf(missing), 0x06020000u);
}

TEST_F(VirtualCommandSetManagerTest, TheRecordStaysWithItsThreadWhileATransferIsOpen)
{
    ASSERT_TRUE(Register());
    const HANDLE handle = Open();
    CCommand_DCS_Zuna2 initiate = Zuna2(0x20012, 0x1008, 0);
    ASSERT_TRUE(manager.ExecuteCommand(&initiate, handle, nullptr))
        << std::hex << ErrorOf(initiate);

    // Another thread waits for the record, which it would do for ever, until the abort ends its
    // wait (within the lock's wait step, which the lock's own tests count; here within seconds,
    // however busy the machine).
    auto other = std::async(std::launch::async, [&] {
        CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x6041, 0);
        const BOOL result = manager.ExecuteCommand(&read, handle, nullptr);
        return std::make_tuple(result, read.GetStatus(), ErrorOf(read));
    });
    EXPECT_TRUE(StillBusyAfter(other, std::chrono::milliseconds(300)));
    const auto aborted = std::chrono::steady_clock::now();
    ASSERT_TRUE(manager.SetAbort(handle, 1));
    const auto [result, status, code] = Await(other, "the waiting command");
    const auto waited = std::chrono::steady_clock::now() - aborted;
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_FALSE(result);
    EXPECT_EQ(status, COMMAND_IDLE);
    EXPECT_EQ(code, 0u);
    ASSERT_TRUE(manager.SetAbort(handle, 0));

    // The transfer goes on in the thread that holds the record, and ends with it.
    std::string text;
    BYTE toggle = 0;
    for (int segment = 0; segment < 10; ++segment)
    {
        CCommand_DCS_Zuna2 read(0x20014);
        Set<WORD>(read, 0, 1);
        Set<BYTE>(read, 1, toggle);
        ASSERT_TRUE(manager.ExecuteCommand(&read, handle, nullptr)) << std::hex << ErrorOf(read);
        BYTE control = 0;
        read.GetReturnParameterData(1, &control, 1);
        const Bytes data = ReturnedOctets(read, 2);
        text.append(data.begin(), data.end());
        if (!(control & 0x80))
            break;
        toggle ^= 0x40;
    }
    EXPECT_EQ(text, "ZUNA2 simulated CANopen node");
    auto after = std::async(std::launch::async, [&] {
        CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x6041, 0);
        return manager.ExecuteCommand(&read, handle, nullptr);
    });
    EXPECT_TRUE(Await(after, "a command after the transfer"));
}

TEST_F(VirtualCommandSetManagerTest, QueriesByHandleReachTheLayersBelow)
{
    ASSERT_TRUE(Register());
    const HANDLE handle = Open();
    struct Query
    {
        BOOL (CVirtualCommandSet_Manager::*get)(HANDLE, std::string*, CErrorInfo*);
        const char* expected;
    };
    const Query queries[] = {
        {&CVirtualCommandSet_Manager::GetVirtualDeviceName, "DRIVE 2"},
        {&CVirtualCommandSet_Manager::GetDeviceName, "ZUNA2"},
        {&CVirtualCommandSet_Manager::GetProtocolStackName, "CANopen"},
        {&CVirtualCommandSet_Manager::GetInterfaceName, k_Interface},
        {&CVirtualCommandSet_Manager::GetPortName, "CAN0"},
    };
    for (const Query& query : queries)
    {
        SCOPED_TRACE(query.expected);
        std::string name;
        CErrorInfo error;
        EXPECT_TRUE((manager.*query.get)(handle, &name, &error))
            << std::hex << error.GetErrorCode();
        EXPECT_EQ(name, query.expected);
        EXPECT_FALSE((manager.*query.get)(AsHandle(0x40009), &name, &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_HandleNotValid);
    }
    CErrorInfo error;
    EXPECT_FALSE(manager.GetVirtualDeviceName(handle, nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);

    DWORD baudrate = 0;
    DWORD timeout = 0;
    ASSERT_TRUE(manager.GetVirtualDeviceSettings(handle, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 1000000u);
    EXPECT_TRUE(manager.SetVirtualDeviceSettings(handle, 500000, 300, FALSE, nullptr));
    ASSERT_TRUE(manager.GetVirtualDeviceSettings(handle, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 500000u);
    EXPECT_EQ(timeout, 300u);

    // Layer parameters: layer 4 has none; layer 3 is the device handle's.
    BYTE nodeId = 0;
    EXPECT_TRUE(manager.GetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &nodeId, 1,
                                     nullptr));
    EXPECT_EQ(nodeId, 1);
    EXPECT_FALSE(manager.SetParameter(VIRTUAL_COMMAND_SET_LAYER, handle, "NodeId", &nodeId, 1,
                                      &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadParameter);
    // Read as a text, a value gives its bytes as they are, as a text set stores them.
    std::string text;
    EXPECT_TRUE(manager.GetParameterString(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &text,
                                           nullptr));
    EXPECT_EQ(text, std::string("\x01", 1));
    EXPECT_TRUE(manager.SetParameterString(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", "\x07",
                                           nullptr));
    EXPECT_TRUE(manager.GetParameterString(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &text,
                                           nullptr));
    EXPECT_EQ(text, "\x07");
    EXPECT_TRUE(manager.GetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &nodeId, 1,
                                     nullptr));
    EXPECT_EQ(nodeId, 7);
    // The translation gateways and the stack's gateway hold no such name; no record, no text.
    for (const LayerId layer : {VIRTUAL_COMMAND_SET_LAYER, PROTOCOL_STACK_LAYER})
    {
        SCOPED_TRACE(layer);
        error.Reset();
        text = "kept";
        EXPECT_FALSE(manager.GetParameterString(layer, handle, "NodeId", &text, &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_BadParameter);
        EXPECT_EQ(text, "kept");
    }
    error.Reset();
    EXPECT_FALSE(manager.GetParameterString(DEVICE_COMMAND_SET_LAYER, handle, "Unknown", &text,
                                            &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadParameter);
    EXPECT_FALSE(manager.GetParameterString(DEVICE_COMMAND_SET_LAYER, AsHandle(0x40009), "NodeId",
                                            &text, nullptr));
    EXPECT_FALSE(manager.GetParameterString(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", nullptr,
                                            nullptr));
    nodeId = 1;
    ASSERT_TRUE(manager.SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &nodeId, 1,
                                     nullptr));

    CLayerManagerBase* pLayer = nullptr;
    EXPECT_TRUE(manager.GetLayerManager(AsHandle(0x49999), VIRTUAL_COMMAND_SET_LAYER, &pLayer));
    EXPECT_EQ(pLayer, &manager);
    EXPECT_FALSE(manager.GetLayerManager(AsHandle(0x49999), DEVICE_COMMAND_SET_LAYER, &pLayer));
    ASSERT_TRUE(manager.GetLayerManager(handle, DEVICE_COMMAND_SET_LAYER, &pLayer));
    CDeviceCommandSetManagerBase* pDevices = nullptr;
    ASSERT_TRUE(manager.GetDeviceCommandSetManager("DRIVE 2", "ZUNA2", &pDevices));
    EXPECT_EQ(pLayer, pDevices);

    std::string info;
    ASSERT_TRUE(manager.GetCommandInfo(handle, VIRTUAL_COMMAND_SET_LAYER, &info));
    EXPECT_NE(info.find("<CommandGroup Name=\"Standard\""), std::string::npos);
    EXPECT_FALSE(manager.GetCommandInfo(AsHandle(0x40009), VIRTUAL_COMMAND_SET_LAYER, &info));

    // A command on a handle of no record fails on the command itself.
    CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x6041, 0);
    EXPECT_FALSE(manager.ExecuteCommand(&read, AsHandle(0x40009), nullptr));
    EXPECT_EQ(read.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorOf(read), k_Error_HandleNotValid);
    EXPECT_FALSE(manager.SetAbort(AsHandle(0x40009), 1));
}

TEST_F(VirtualCommandSetManagerTest, GetHandleFindsTheLastMatchingRecord)
{
    CErrorInfo error;
    HANDLE found = AsHandle(1);
    EXPECT_FALSE(manager.GetHandle("DRIVE 2", "ZUNA2", NodeIdParameters(1), &found, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadVirtualDeviceName);
    EXPECT_EQ(found, nullptr);

    ASSERT_TRUE(Register());
    const HANDLE first = Open();
    const HANDLE second = OpenOver(CommunicationOf(first));
    const HANDLE third = OpenOver(CommunicationOf(first));
    ASSERT_EQ(AsNumber(third), 0x40003u);
    ASSERT_TRUE(manager.CloseVirtualDevice(second, CommunicationOf(first), &error))
        << std::hex << error.GetErrorCode();

    ASSERT_TRUE(manager.GetHandle("DRIVE 2", "ZUNA2", NodeIdParameters(1), &found, &error));
    EXPECT_EQ(found, third);
    ASSERT_TRUE(manager.GetHandle("DRIVE 2", "ZUNA2", "CANopen", k_Interface, "CAN0", &found,
                                  &error));
    EXPECT_EQ(found, third);

    struct Miss
    {
        const char* virtualDevice;
        const char* device;
        BYTE nodeId;
        DWORD error;
    };
    const Miss byNodeId[] = {
        {"DRIVE", "ZUNA2", 1, k_Error_BadVirtualDeviceName},
        {"DRIVE 2", "ZUNA", 1, k_Error_BadDeviceName},
        {"DRIVE 2", "ZUNA2", 2, k_Error_AddressParametersNotCorrect},
    };
    for (const Miss& miss : byNodeId)
    {
        SCOPED_TRACE(miss.error);
        EXPECT_FALSE(manager.GetHandle(miss.virtualDevice, miss.device,
                                       NodeIdParameters(miss.nodeId), &found, &error));
        EXPECT_EQ(error.GetErrorCode(), miss.error);
        EXPECT_EQ(found, nullptr);
    }
    EXPECT_FALSE(manager.GetHandle("DRIVE 2", "ZUNA2", CLayerParameterStack(), &found, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_AddressParametersNotCorrect);

    struct NameMiss
    {
        const char* names[5];
        DWORD error;
    };
    const NameMiss byNames[] = {
        {{"PLC 2", "ZUNA2", "CANopen", k_Interface, "CAN0"}, k_Error_BadVirtualDeviceName},
        {{"DRIVE 2", "ZUNA2 P", "CANopen", k_Interface, "CAN0"}, k_Error_BadDeviceName},
        {{"DRIVE 2", "ZUNA2", "TARLO SERIAL V2", k_Interface, "CAN0"},
         k_Error_BadProtocolStackName},
        {{"DRIVE 2", "ZUNA2", "CANopen", "RS232", "CAN0"}, k_Error_BadInterfaceName},
        {{"DRIVE 2", "ZUNA2", "CANopen", k_Interface, "CAN1"}, k_Error_BadPortName},
    };
    for (const NameMiss& miss : byNames)
    {
        SCOPED_TRACE(miss.error);
        EXPECT_FALSE(manager.GetHandle(miss.names[0], miss.names[1], miss.names[2],
                                       miss.names[3], miss.names[4], &found, &error));
        EXPECT_EQ(error.GetErrorCode(), miss.error);
    }
}

TEST_F(VirtualCommandSetManagerTest, ClosesFreeHandlesAndTheLayersBelowOnlyWhenUnused)
{
    ASSERT_TRUE(Register());
    const HANDLE first = Open();
    const HANDLE hCommunication = CommunicationOf(first);
    const HANDLE second = OpenOver(hCommunication);
    EXPECT_EQ(AsNumber(second), 0x40002u);

    // Closing one keeps the communication; the freed number comes back first.
    CErrorInfo error;
    ASSERT_TRUE(manager.CloseVirtualDevice(first, hCommunication, &error));
    EXPECT_FALSE(manager.CloseVirtualDevice(first, hCommunication, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_HandleNotValid);
    EXPECT_EQ(AsNumber(OpenOver(hCommunication)), 0x40001u);

    // The port is closed with the last handle on it.
    ASSERT_TRUE(manager.CloseVirtualDeviceAndLowerLayers(second, &error));
    EXPECT_EQ(CanOpenNetwork::Instance().GetOpenChannelCount(), 1);
    ASSERT_TRUE(manager.CloseAllVirtualDevicesAndLowerLayers(&error));
    EXPECT_TRUE(manager.AreAllHandlesFree());
    EXPECT_EQ(CanOpenNetwork::Instance().GetOpenChannelCount(), 0);
    EXPECT_EQ(AsNumber(Open()), 0x40001u);
}

TEST_F(VirtualCommandSetManagerTest, AFailedCloseAllLeavesNoHandleNumberToBeGivenTwice)
{
    ASSERT_TRUE(Register());
    const HANDLE first = Open();
    const HANDLE hCommunication = CommunicationOf(first);
    const HANDLE second = OpenOver(hCommunication);
    const HANDLE third = OpenOver(hCommunication);
    // The second one's device handle is closed below it, so its close fails.
    CLayerManagerBase* pDevices = nullptr;
    ASSERT_TRUE(manager.GetLayerManager(second, DEVICE_COMMAND_SET_LAYER, &pDevices));
    ASSERT_TRUE(static_cast<CDeviceCommandSetManagerBase*>(pDevices)->CloseDevice(
        AsHandle(0x30002), nullptr, nullptr));

    CErrorInfo error;
    EXPECT_FALSE(manager.CloseAllVirtualDevices(hCommunication, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_HandleNotValid);
    EXPECT_FALSE(manager.AreAllHandlesFree());

    // The number of the closed first record is free; those of the ones still open are not.
    const HANDLE reopened = OpenOver(hCommunication);
    EXPECT_EQ(reopened, first);
    CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x6041, 0);
    EXPECT_TRUE(manager.ExecuteCommand(&read, third, nullptr)) << std::hex << ErrorOf(read);
    std::string name;
    EXPECT_TRUE(manager.GetVirtualDeviceName(second, &name, nullptr));

    // The port goes with the last device handle on it.
    EXPECT_TRUE(manager.CloseVirtualDeviceAndLowerLayers(third, nullptr));
    EXPECT_TRUE(manager.CloseVirtualDeviceAndLowerLayers(reopened, nullptr));
    EXPECT_EQ(CanOpenNetwork::Instance().GetOpenChannelCount(), 0);
}

TEST_F(VirtualCommandSetManagerTest, ARecordOutlivesTheManagerThatOpenedItWhileAnotherUsesTheMap)
{
    // The first manager goes while a second one made from it still uses the shared map.
    std::unique_ptr<CVirtualCommandSet_ManagerBase> pFirst(manager.CreateInstance());
    auto* pOpener = static_cast<CVirtualCommandSet_Manager*>(pFirst.get());
    CErrorInfo error;
    ASSERT_TRUE(pOpener->InitVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", "IXXAT", &error))
        << std::hex << error.GetErrorCode();
    const HANDLE handle =
        pOpener->OpenVirtualDevice("DRIVE 2", "ZUNA2", "CANopen", k_Interface, "CAN0", &error);
    ASSERT_NE(handle, nullptr) << std::hex << error.GetErrorCode();
    std::unique_ptr<CVirtualCommandSet_ManagerBase> pSecond(pOpener->CreateInstance());
    auto* pOther = static_cast<CVirtualCommandSet_Manager*>(pSecond.get());
    pFirst.reset();

    // The record still runs on what it was opened with, through the manager that is left.
    CCommand_DCS_Zuna2 read = Zuna2(0x20010, 0x6041, 0);
    EXPECT_TRUE(pOther->ExecuteCommand(&read, handle, nullptr)) << std::hex << ErrorOf(read);
    std::string name;
    EXPECT_TRUE(pOther->GetDeviceName(handle, &name, nullptr));
    EXPECT_EQ(name, "ZUNA2");
    ASSERT_TRUE(pOther->CloseVirtualDeviceAndLowerLayers(handle, &error))
        << std::hex << error.GetErrorCode();
    EXPECT_EQ(CanOpenNetwork::Instance().GetOpenChannelCount(), 0);
    EXPECT_TRUE(pOther->AreAllHandlesFree());
}
} // namespace VirtualCommandSetManagerTestLocal
} // namespace
