// The interface manager end to end: interfaces made by name, handles for opened ports, and the
// RS-232 commands moving bytes to and from simulated devices on pseudo-terminals.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "commands/Command_I.h"
#include "commands/Command_PS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/DriverGateways.h"
#include "interface/InterfaceManager.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "InterfaceTestHelpers.h"
#include "sim/devices/EchoResponder.h"
#include "SerialWorld.h"

namespace InterfaceManagerTestLocal
{
namespace
{

namespace
{
constexpr LONG k_ManagerKey = 0x1401;

HANDLE Handle(UINT_PTR value) { return reinterpret_cast<HANDLE>(value); }
UINT_PTR Value(HANDLE handle) { return reinterpret_cast<UINT_PTR>(handle); }

DWORD CodeOf(const CErrorInfo& error) { return error.GetErrorCode(); }

BOOL Write(CInterfaceManager& manager, HANDLE handle, const std::vector<BYTE>& bytes,
           CCommand_I_RS232& command)
{
    command.InitCommand(1);
    command.SetParameterData(0, bytes.data(), static_cast<DWORD>(bytes.size()));
    return manager.ExecuteCommand(&command, handle, nullptr);
}

BOOL Read(CInterfaceManager& manager, HANDLE handle, DWORD count, CCommand_I_RS232& command)
{
    command.InitCommand(2);
    command.SetParameterData(0, &count, sizeof(count));
    return manager.ExecuteCommand(&command, handle, nullptr);
}

// Answers every request byte b with b + 1.
class IncrementResponder final : public zsim::ByteResponder
{
public:
    void OnBytes(const uint8_t* data, size_t size, zsim::ByteSink& out) override
    {
        std::vector<uint8_t> answer(data, data + size);
        for (uint8_t& b : answer)
            ++b;
        out.Answer(answer);
    }
};

class InterfaceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { CGatewayIToDrv::SetTraceClock([]() -> DWORD { return 5000; }); }
    void TearDown() override { CGatewayIToDrv::SetTraceClock(nullptr); }

    // A manager with the RS-232 interface, once the world's ports are mapped.
    std::unique_ptr<CInterfaceManager> MakeManager(LONG key = k_ManagerKey)
    {
        auto pManager = std::make_unique<CInterfaceManager>(key);
        EXPECT_TRUE(pManager->InitInterface("RS232", nullptr));
        return pManager;
    }

    CSerialWorld m_world;
};
} // namespace

TEST_F(InterfaceManagerTest, PortNamesAreListedInCaseInsensitiveOrder)
{
    for (const char* name : {"COM10", "com2", "COM1"})
        m_world.AddLink(name);
    auto pManager = MakeManager();
    CStringArray names;
    ASSERT_TRUE(pManager->GetPortNameSelection("RS232", &names, nullptr));
    // The machine's own serial ports may be listed too; ours keep their order among them.
    CStringArray ours;
    std::copy_if(names.begin(), names.end(), std::back_inserter(ours), [](const std::string& n) {
        return n == "COM10" || n == "com2" || n == "COM1";
    });
    EXPECT_EQ(ours, (CStringArray{"COM1", "COM10", "com2"}));

    CDWordArray rates;
    ASSERT_TRUE(pManager->GetBaudrateSelection("RS232", "com10", &rates, nullptr));
    EXPECT_EQ(rates, (CDWordArray{9600, 14400, 19200, 38400, 57600, 115200}));
    CErrorInfo error;
    EXPECT_FALSE(pManager->GetBaudrateSelection("RS232", "COM99", &rates, &error));
    EXPECT_EQ(CodeOf(error), k_Error_BadPortName);
    EXPECT_FALSE(pManager->GetPortNameSelection("rs232", &names, &error));
    EXPECT_EQ(CodeOf(error), k_Error_BadInterfaceName);
}

TEST_F(InterfaceManagerTest, UnsupportedBaudrateAppliesTheHighestTracesItAndFails)
{
    m_world.AddLink("COM3");
    auto pManager = MakeManager();
    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM3", nullptr);
    ASSERT_TRUE(handle);
    const std::string traceFile = m_world.File("com3.trc");
    ASSERT_TRUE(pManager->StartTracing(handle, traceFile, nullptr));

    CErrorInfo error;
    EXPECT_FALSE(pManager->SetPortSettings(handle, 250000, 500, FALSE, &error));
    EXPECT_EQ(CodeOf(error), k_Error_ConfiguringPortSettings);
    DWORD baudrate = 0;
    DWORD timeout = 0;
    ASSERT_TRUE(pManager->GetPortSettings(handle, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 115200u);
    EXPECT_EQ(timeout, 500u);

    // Unchanged settings touch nothing and are traced all the same.
    EXPECT_TRUE(pManager->SetPortSettings(handle, 115200, 500, TRUE, nullptr));
    EXPECT_TRUE(pManager->SetPortSettings(handle, 9600, 150, TRUE, nullptr));
    ASSERT_TRUE(pManager->StopTracing(handle, nullptr));
    EXPECT_EQ(CSerialWorld::ReadFile(traceFile),
              "Line 00000000:Time: 00000000ms, 00000000ms; Baudrate=115200, Timeout=500\r\n"
              "Line 00000001:Time: 00000000ms, 00000000ms; Baudrate=115200, Timeout=500\r\n"
              "Line 00000002:Time: 00000000ms, 00000000ms; Baudrate=9600, Timeout=150\r\n");
    EXPECT_TRUE(pManager->CloseInterfacePort(handle, nullptr));
}

TEST_F(InterfaceManagerTest, ShortReadFailsWithNoDataAndEmptyWriteFails)
{
    zsim::PtyLink& link = m_world.AddLink("COM4");
    auto pManager = MakeManager();
    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM4", nullptr);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(pManager->SetPortSettings(handle, 115200, 100, FALSE, nullptr));
    const std::string traceFile = m_world.File("com4.trc");
    ASSERT_TRUE(pManager->StartTracing(handle, traceFile, nullptr));

    ASSERT_TRUE(link.Write({1, 2, 3, 4, 5, 6}));
    CCommand_I_RS232 read;
    EXPECT_FALSE(Read(*pManager, handle, 10, read));
    EXPECT_EQ(read.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(CommandCode(read), k_Error_ReadingRS232Data);
    EXPECT_TRUE(ReturnedData(read).empty());

    CCommand_I_RS232 write;
    EXPECT_FALSE(Write(*pManager, handle, {}, write));
    EXPECT_EQ(CommandCode(write), k_Error_NullPointer);
    DWORD written = 0xFFFF;
    write.GetReturnParameterData(0, &written, sizeof(written));
    EXPECT_EQ(written, 0u);

    // A read of nothing is refused like a write of nothing.
    EXPECT_FALSE(Read(*pManager, handle, 0, read));
    EXPECT_EQ(CommandCode(read), k_Error_NullPointer);

    // The failed read dumps the six bytes that came; the refusals leave no line.
    pManager->StopTracing(handle, nullptr);
    EXPECT_EQ(CSerialWorld::ReadFile(traceFile),
              "Line 00000000:Time: 00000000ms, 00000000ms; ReadData Failed: ToDo 10, Done 6:01 "
              "02 03 04 05 06 \r\n");
}

TEST_F(InterfaceManagerTest, PortNamesLongerThanFourteenCharactersDoNotOpen)
{
    m_world.AddLink("COM12345678901");  // 14 characters
    m_world.AddLink("COM123456789012"); // 15 characters
    auto pManager = MakeManager();
    CErrorInfo error;
    EXPECT_FALSE(pManager->OpenInterfacePort("RS232", "COM123456789012", &error));
    EXPECT_EQ(CodeOf(error), k_Error_OpeningPort);
    EXPECT_TRUE(pManager->AreAllHandlesFree());
    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM12345678901", nullptr);
    EXPECT_EQ(Value(handle), 0x10001u);
}

TEST_F(InterfaceManagerTest, HandlesAreNumberedFromTheFirstFreeRecord)
{
    for (const char* name : {"COM1", "COM2", "COM3", "COM4"})
        m_world.AddLink(name);
    auto pManager = MakeManager();
    EXPECT_EQ(Value(pManager->OpenInterfacePort("RS232", "COM1", nullptr)), 0x10001u);
    EXPECT_EQ(Value(pManager->OpenInterfacePort("RS232", "COM2", nullptr)), 0x10002u);
    EXPECT_EQ(Value(pManager->OpenInterfacePort("RS232", "COM3", nullptr)), 0x10003u);
    ASSERT_TRUE(pManager->CloseInterfacePort(Handle(0x10002), nullptr));
    EXPECT_EQ(Value(pManager->OpenInterfacePort("RS232", "COM4", nullptr)), 0x10002u);

    HANDLE found = nullptr;
    EXPECT_TRUE(pManager->GetHandle("RS232", "COM4", &found, nullptr));
    EXPECT_EQ(Value(found), 0x10002u);

    ASSERT_TRUE(pManager->CloseAllInterfacePorts(nullptr));
    EXPECT_TRUE(pManager->AreAllHandlesFree());
    CErrorInfo error;
    EXPECT_FALSE(pManager->GetHandle("RS232", "COM4", &found, &error));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(Value(pManager->OpenInterfacePort("RS232", "COM3", nullptr)), 0x10001u);
}

TEST_F(InterfaceManagerTest, WriteAndReadMoveBytesThroughASimulatedDevice)
{
    zsim::PtyDevice& device = m_world.AddDevice("COM7", std::make_shared<IncrementResponder>());
    auto pManager = MakeManager();
    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM7", nullptr);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(pManager->SetPortSettings(handle, 115200, 1000, FALSE, nullptr));

    const std::vector<BYTE> request = {0x90, 0x02, 0x10, 0x00, 0xFF};
    CCommand_I_RS232 write;
    ASSERT_TRUE(Write(*pManager, handle, request, write));
    EXPECT_EQ(write.GetStatus(), COMMAND_SUCCESSFUL);
    DWORD written = 0;
    write.GetReturnParameterData(0, &written, sizeof(written));
    EXPECT_EQ(written, request.size());
    ASSERT_TRUE(device.WaitReceived(request.size(), 2000));
    EXPECT_EQ(device.Received(), request);

    CCommand_I_RS232 read;
    ASSERT_TRUE(Read(*pManager, handle, 5, read));
    EXPECT_EQ(read.GetStatus(), COMMAND_SUCCESSFUL);
    EXPECT_EQ(ReturnedData(read), (std::vector<BYTE>{0x91, 0x03, 0x11, 0x01, 0x00}));

    // A reset drops what the device sent and nobody read.
    ASSERT_TRUE(Write(*pManager, handle, {0x41}, write));
    ASSERT_TRUE(device.WaitAnswers(2, 2000));
    ASSERT_TRUE(pManager->SetPortSettings(handle, 115200, 100, TRUE, nullptr));
    ASSERT_TRUE(device.Link().WaitSlaveInput(1, 5000)) << "the answer never reached the port";
    ASSERT_TRUE(pManager->ResetPort(handle, nullptr));
    EXPECT_FALSE(Read(*pManager, handle, 1, read));
    EXPECT_EQ(CommandCode(read), k_Error_ReadingRS232Data);

    // A closed handle runs nothing.
    ASSERT_TRUE(pManager->CloseInterfacePort(handle, nullptr));
    EXPECT_FALSE(Read(*pManager, handle, 1, read));
}

// The reset before an exchange drops stale input only: a byte already written (say the last
// acknowledge of the exchange before) still reaches the device, however soon the reset follows.
// The line may not have carried it yet, so a purge of the output would lose it now and then.
TEST_F(InterfaceManagerTest, AResetKeepsBytesAlreadyWritten)
{
    zsim::PtyLink& link = m_world.AddLink("COM8");
    auto pManager = MakeManager();
    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM8", nullptr);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(pManager->SetPortSettings(handle, 115200, 100, FALSE, nullptr));
    CCommand_I_RS232 write;
    std::vector<BYTE> lost;
    for (int i = 0; i < 400 && lost.size() < 5; ++i)
    {
        const BYTE byte = static_cast<BYTE>(i);
        ASSERT_TRUE(Write(*pManager, handle, {byte}, write));
        ASSERT_TRUE(pManager->ResetPort(handle, nullptr));
        if (link.Read(1, 2000) != std::vector<uint8_t>{byte})
            lost.push_back(byte);
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " written bytes lost by a reset";
    ASSERT_TRUE(pManager->CloseInterfacePort(handle, nullptr));
}

TEST_F(InterfaceManagerTest, ASharedHandleIsClosedWithItsLastUser)
{
    m_world.AddDevice("COM5", std::make_shared<zsim::EchoResponder>());
    auto pManager = MakeManager();
    const HANDLE first = pManager->OpenInterfacePort("RS232", "COM5", nullptr);
    const HANDLE second = pManager->OpenInterfacePort("RS232", "COM5", nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);

    // One user's close leaves the handle working for the other.
    ASSERT_TRUE(pManager->CloseInterfacePort(first, nullptr));
    CCommand_I_RS232 write;
    EXPECT_TRUE(Write(*pManager, second, {0x55}, write));
    std::string name;
    EXPECT_TRUE(pManager->GetPortName(second, &name, nullptr));
    EXPECT_EQ(name, "COM5");

    ASSERT_TRUE(pManager->CloseInterfacePort(second, nullptr));
    CErrorInfo error;
    EXPECT_FALSE(pManager->CloseInterfacePort(second, &error));
    EXPECT_EQ(CodeOf(error), k_Error_HandleNotValid);
    EXPECT_TRUE(pManager->AreAllHandlesFree());
}

TEST_F(InterfaceManagerTest, OpeningChecksNamesExactlyButPortsWithoutRegardToCase)
{
    m_world.AddLink("COM3");
    auto pManager = MakeManager();
    CErrorInfo error;
    EXPECT_FALSE(pManager->OpenInterfacePort("rs232", "COM3", &error));
    EXPECT_EQ(CodeOf(error), k_Error_BadInterfaceName);
    EXPECT_FALSE(pManager->OpenInterfacePort("RS232", "COM9", &error));
    EXPECT_EQ(CodeOf(error), k_Error_BadPortName);

    // com3 is a port of the interface, but not the pair COM3: the device is asked again, and
    // refuses a second open: the port is in use.
    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM3", nullptr);
    ASSERT_TRUE(handle);
    error.Reset();
    EXPECT_FALSE(pManager->OpenInterfacePort("RS232", "com3", &error));
    EXPECT_EQ(CodeOf(error), k_Error_PortInUse);

    std::string interfaceName;
    EXPECT_TRUE(pManager->GetInterfaceName(handle, &interfaceName, nullptr));
    EXPECT_EQ(interfaceName, "RS232");
    EXPECT_FALSE(pManager->GetInterfaceName(handle, nullptr, &error));
    EXPECT_EQ(CodeOf(error), k_Error_Internal);
    EXPECT_FALSE(pManager->GetInterfaceName(Handle(0x10009), &interfaceName, &error));
    EXPECT_EQ(CodeOf(error), k_Error_HandleNotValid);
    HANDLE found = nullptr;
    EXPECT_FALSE(pManager->GetHandle("RS232", "com3", &found, &error));
    EXPECT_EQ(CodeOf(error), k_Error_BadPortName);
    EXPECT_FALSE(pManager->GetHandle("USB", "COM3", &found, &error));
    EXPECT_EQ(CodeOf(error), k_Error_BadInterfaceName);
}

TEST_F(InterfaceManagerTest, TheCheckBeforeAnOpenAnswersFromOneReadingOfTheStore)
{
    m_world.AddLink("COM3");
    // The list as the devices present make it, so that the check itself has nothing to write.
    ASSERT_TRUE(RefreshSerialPortList());
    // Another writer maps COM4 while the check walks the port list; the thread stands in for
    // another process (the check holds the list's lock, a plain value write does not take it).
    zsim::PtyLink late;
    std::atomic<int> mapped{0};
    SetRegistryValueEnumerationHook([&](const std::string& keyPath, DWORD) {
        int unmapped = 0;
        if (keyPath != kSerialPortListKey || !mapped.compare_exchange_strong(unmapped, 1))
            return;
        std::thread([&] {
            CRegistryKey key;
            if (key.Open(ERegistryRoot::LocalMachine, kSerialPortListKey) == ERegistryResult::Success &&
                key.SetString(late.SlavePath(), "COM4") == ERegistryResult::Success)
                mapped = 2;
        }).join();
    });
    CErrorInfo error;
    const BOOL seenAtOnce = CInterfaceManager::CheckInterfacePort("RS232", "", "RS232", "COM4", &error);
    SetRegistryValueEnumerationHook({});
    ASSERT_EQ(mapped, 2);
    // The check read the store before the mapping came, and only then.
    EXPECT_FALSE(seenAtOnce);
    EXPECT_EQ(CodeOf(error), k_Error_BadPortName);
    EXPECT_TRUE(CInterfaceManager::CheckInterfacePort("RS232", "", "RS232", "COM4", nullptr));
    EXPECT_TRUE(CInterfaceManager::CheckInterfacePort("RS232", "", "RS232", "COM3", nullptr));
}

TEST_F(InterfaceManagerTest, ManagersOfOneKeyShareTheirHandles)
{
    m_world.AddLink("COM1");
    m_world.AddLink("COM2");
    auto pFirst = MakeManager();
    auto pSecond = MakeManager();
    const HANDLE one = pFirst->OpenInterfacePort("RS232", "COM1", nullptr);
    const HANDLE two = pSecond->OpenInterfacePort("RS232", "COM2", nullptr);
    EXPECT_EQ(Value(one), 0x10001u);
    EXPECT_EQ(Value(two), 0x10002u);
    std::string name;
    EXPECT_TRUE(pFirst->GetPortName(two, &name, nullptr));
    EXPECT_EQ(name, "COM2");

    ASSERT_TRUE(pSecond->CloseAllInterfacePorts(nullptr));
    EXPECT_TRUE(pFirst->AreAllHandlesFree());

    // Another key has a map of its own.
    auto pOther = MakeManager(k_ManagerKey + 1);
    EXPECT_EQ(Value(pOther->OpenInterfacePort("RS232", "COM1", nullptr)), 0x10001u);
    EXPECT_FALSE(pFirst->GetPortName(Handle(0x10001), &name, nullptr));
}

TEST_F(InterfaceManagerTest, InterfacesWithoutABuiltInDriverAreNamedAndOfferNoPort)
{
    CInterfaceManager manager(k_ManagerKey);
    // CAN kinds without boards make no objects: with only them, the list stays empty.
    EXPECT_FALSE(manager.InitInterface("Vector", nullptr));
    EXPECT_FALSE(manager.InitInterface("Nothing", nullptr));
    EXPECT_TRUE(manager.InitAllInterfaces(nullptr));
    EXPECT_TRUE(manager.InitInterface("USB", nullptr));
    CStringArray names;
    ASSERT_TRUE(manager.GetInterfaceNameSelection(&names, nullptr));
    EXPECT_EQ(names, (CStringArray{"RS232", "USB", "HID"}));
    CErrorInfo error;
    EXPECT_FALSE(manager.GetInterfaceNameSelection(nullptr, &error));
    EXPECT_EQ(CodeOf(error), k_Error_NullPointer);

    for (const char* kind : {"USB", "HID"})
    {
        EXPECT_TRUE(manager.HasInterface(kind));
        ASSERT_TRUE(manager.GetPortNameSelection(kind, &names, nullptr));
        EXPECT_TRUE(names.empty());
    }
    // Here the FTDI library is missing (the HID module beside the program is there, without a
    // device): USB offers no port for want of it, and the open names the library, not the port,
    // as what is wrong.
    EXPECT_FALSE(manager.OpenInterfacePort("USB", "USB0", &error));
    EXPECT_EQ(CodeOf(error), k_Error_DriverLibraryNotLoaded);
    ASSERT_TRUE(error.GetError());
    EXPECT_EQ(error.GetError()->GetErrorText(), "Driver Library is not loaded: libftd2xx.so");
    EXPECT_FALSE(manager.HasInterface("IXXAT"));
}

TEST_F(InterfaceManagerTest, DefaultsAndUpdateKeepOpenHandlesWorking)
{
    m_world.AddDevice("COM6", std::make_shared<zsim::EchoResponder>());
    auto pManager = MakeManager();
    // A time-out far longer than a busy machine can delay the echo: the read below waits for it.
    ASSERT_TRUE(pManager->InitDefaultPortSettings("RS232", 38400, 5000, nullptr));
    ASSERT_TRUE(pManager->InitBaudrateSelection("RS232", {9600, 38400}, nullptr));
    // Interfaces the manager does not hold are no failure here.
    EXPECT_TRUE(pManager->InitDefaultPortSettings("USB", 1, 1, nullptr));

    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM6", nullptr);
    ASSERT_TRUE(handle);
    DWORD baudrate = 0;
    DWORD timeout = 0;
    pManager->GetPortSettings(handle, &baudrate, &timeout, nullptr);
    EXPECT_EQ(baudrate, 38400u);
    EXPECT_EQ(timeout, 5000u);

    ASSERT_TRUE(pManager->UpdateInterface("RS232"));
    ASSERT_TRUE(pManager->GetDefaultPortSettings("RS232", &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 38400u);
    EXPECT_EQ(timeout, 5000u);
    CCommand_I_RS232 write;
    EXPECT_TRUE(Write(*pManager, handle, {1, 2}, write));
    CCommand_I_RS232 read;
    EXPECT_TRUE(Read(*pManager, handle, 2, read));
    EXPECT_EQ(ReturnedData(read), (std::vector<BYTE>{1, 2}));

    CErrorInfo error;
    EXPECT_FALSE(pManager->SetDefaultPortSettings("Kvaser", 1, 1, &error));
    EXPECT_EQ(CodeOf(error), k_Error_BadInterfaceName);
    EXPECT_FALSE(pManager->UpdateInterface("Other"));
}

TEST_F(InterfaceManagerTest, CommonManagerOperations)
{
    m_world.AddLink("COM8");
    auto pManager = MakeManager();
    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM8", nullptr);
    ASSERT_TRUE(handle);

    CLayerManagerBase* pFound = nullptr;
    EXPECT_TRUE(pManager->GetLayerManager(Handle(0x12345), INTERFACE_LAYER, &pFound));
    EXPECT_EQ(pFound, pManager.get());
    EXPECT_FALSE(pManager->GetLayerManager(handle, PROTOCOL_STACK_LAYER, &pFound));

    // A command of another layer is not run, and nothing is raised.
    CCommand_PS_TarloSerialV2 other;
    other.InitCommand(0x30001);
    EXPECT_FALSE(pManager->ExecuteCommand(&other, handle, nullptr));
    EXPECT_EQ(other.GetStatus(), COMMAND_IDLE);

    // The interface layer has no named parameters.
    CErrorInfo error;
    DWORD value = 1;
    EXPECT_FALSE(pManager->SetParameter(INTERFACE_LAYER, handle, "NodeId", &value, 4, &error));
    EXPECT_EQ(CodeOf(error), k_Error_BadParameter);
    error.Reset();
    EXPECT_FALSE(pManager->GetParameter(PROTOCOL_STACK_LAYER, handle, "NodeId", &value, 4, &error));
    EXPECT_EQ(CodeOf(error), 0u);

    // The port describes its read command before its write command.
    std::string info;
    ASSERT_TRUE(pManager->GetCommandInfo(handle, INTERFACE_LAYER, &info));
    EXPECT_NE(info.find("<CommandInfo>"), std::string::npos) << info;
    EXPECT_NE(info.find("Name=\"COM8\""), std::string::npos) << info;
    const size_t readAt = info.find("RS232 ReadData");
    const size_t writeAt = info.find("RS232 WriteData");
    ASSERT_NE(readAt, std::string::npos);
    ASSERT_NE(writeAt, std::string::npos);
    EXPECT_LT(readAt, writeAt);
    EXPECT_FALSE(pManager->GetCommandInfo(handle, PROTOCOL_STACK_LAYER, &info));

    EXPECT_TRUE(pManager->SetLockTimeout(handle, 0));
    EXPECT_FALSE(pManager->SetLockTimeout(Handle(0x10005), 0));
}

TEST_F(InterfaceManagerTest, CommandsOfSeveralThreadsOnOneHandleAreSerialised)
{
    m_world.AddDevice("COM9", std::make_shared<IncrementResponder>());
    auto pManager = MakeManager();
    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM9", nullptr);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(pManager->SetPortSettings(handle, 115200, 1000, FALSE, nullptr));

    // The record lock runs one command of the handle at a time: every write goes out whole, and
    // as many bytes come back as were sent, so every read gets its two bytes.
    std::atomic<int> answered{0};
    auto exchange = [&](BYTE first) {
        for (int i = 0; i < 10; ++i)
        {
            CCommand_I_RS232 write;
            CCommand_I_RS232 read;
            const BYTE value = static_cast<BYTE>(first + i);
            if (Write(*pManager, handle, {value, value}, write) &&
                Read(*pManager, handle, 2, read) && ReturnedData(read).size() == 2)
                ++answered;
        }
    };
    std::thread a(exchange, 0x10);
    std::thread b(exchange, 0x40);
    a.join();
    b.join();
    EXPECT_EQ(answered.load(), 20);
    EXPECT_TRUE(pManager->CloseInterfacePort(handle, nullptr));
}

TEST_F(InterfaceManagerTest, AnAbortBesideOpensAndClosesReachesOnlyLiveGateways)
{
    m_world.AddDevice("COM9", std::make_shared<zsim::EchoResponder>());
    auto pManager = MakeManager();
    // Every cycle opens the same pair again, so the handle number stays the one aborted; the
    // open puts new gateways in, the close deletes them, while the abort comes without a lock.
    std::atomic<bool> done{false};
    std::atomic<int> aborts{0};
    std::thread aborter([&] {
        while (!done.load())
        {
            pManager->SetLockTimeout(Handle(0x10001), 0);
            aborts.fetch_add(1);
        }
    });
    int cycles = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM9", nullptr);
        if (handle && pManager->CloseInterfacePort(handle, nullptr))
            ++cycles;
    }
    done.store(true);
    aborter.join();
    EXPECT_EQ(cycles, 1000);
    EXPECT_GT(aborts.load(), 0);
}

}  // namespace
}  // namespace InterfaceManagerTestLocal
