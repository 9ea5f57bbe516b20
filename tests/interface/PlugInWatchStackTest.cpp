// The plug-in watch of the serial stacks end to end: a port that appears while another one is
// open over a pseudo-terminal is listed after the watch's refresh, and the open handle keeps
// moving bytes through it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SerialWorld.h"
#include "commands/Command_I.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "interface/InterfacePlugInWatch.h"
#include "platform/DeviceChangeEvents.h"
#include "protocol/ProtocolStackFamily.h"
#include "protocol/TarloSerialV1/ProtocolStack_TarloSerialV1.h"
#include "sim/devices/EchoResponder.h"

namespace PlugInWatchStackTestLocal
{
namespace
{

namespace
{
bool ListsSerialPort(CProtocolStackBase& stack, const std::string& portName)
{
    CStringArray names;
    if (!stack.GetPortNameSelection("RS232", &names, nullptr))
        return false;
    return std::find(names.begin(), names.end(), portName) != names.end();
}

// Writes the bytes to the echoing device and reads them back.
// A read time-out far longer than a busy machine can delay the echo: a trip that timed out
// would leave its late echo to the next one.
bool PatientPort(CInterfaceManagerBase& manager, HANDLE handle)
{
    DWORD baudrate = 0;
    DWORD timeout = 0;
    return handle && manager.GetPortSettings(handle, &baudrate, &timeout, nullptr) &&
           manager.SetPortSettings(handle, baudrate, 10000, FALSE, nullptr);
}

bool RoundTrip(CInterfaceManagerBase& manager, HANDLE handle, const std::vector<BYTE>& bytes)
{
    CCommand_I_RS232 write;
    write.InitCommand(1);
    write.SetParameterData(0, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (!manager.ExecuteCommand(&write, handle, nullptr))
        return false;
    CCommand_I_RS232 read;
    read.InitCommand(2);
    DWORD count = static_cast<DWORD>(bytes.size());
    read.SetParameterData(0, &count, sizeof count);
    if (!manager.ExecuteCommand(&read, handle, nullptr))
        return false;
    std::vector<BYTE> data(read.GetReturnParameterLength(0));
    if (!data.empty())
        read.GetReturnParameterData(0, data.data(), static_cast<DWORD>(data.size()));
    return data == bytes;
}

// Kept in static storage, as a host's application object keeps its stack: made when the
// program loads, before anything has asked for the device-change events.
std::unique_ptr<CProtocolStack_TarloSerialV1> g_staticStack;

// A program of its own: a stack in static storage watching its interface, then the program's
// ordinary end, which destroys the statics.
void RunProgramWithAStaticStack()
{
    g_staticStack = std::make_unique<CProtocolStack_TarloSerialV1>();
    const bool watching = g_staticStack->InitInterface("RS232", nullptr) &&
                          g_staticStack->GetPlugInWatch()->GetPlugInThread()->IsWindowCreated();
    std::exit(watching ? 0 : 2);
}
} // namespace

TEST(PlugInWatchStackTest, AStackInStaticStorageEndsCleanlyWithTheProgram)
{
    CSerialWorld world; // the program's store, in the environment it inherits
    // A fresh process, started anew, where the test program can be: a copy of this one would
    // carry the records of threads it does not have. An emulator that cannot start it again
    // gets a copy.
    const bool emulated = !std::string(ZUNASIM_PTY_EMULATOR).empty();
    GTEST_FLAG_SET(death_test_style, emulated ? "fast" : "threadsafe");
    EXPECT_EXIT(RunProgramWithAStaticStack(), ::testing::ExitedWithCode(0), "");
}

TEST(PlugInWatchStackTest, SerialStacksOwnAWatchWithTheirDelayAndCopiesNone)
{
    struct SCase
    {
        const char* name;
        DWORD delay; // 0: no watch
    };
    const SCase cases[] = {
        {"TARLO_RS232", 500}, {"TARLO SERIAL V2", 500}, {"INFOTEAM SERIAL", 5000}, {"CANopen", 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CProtocolStackBase> pStack = CreateProtocolStack(c.name);
        auto* pFamily = dynamic_cast<CProtocolStackFamily*>(pStack.get());
        ASSERT_NE(pFamily, nullptr);
        CInterfacePlugInWatch* pWatch = pFamily->GetPlugInWatch();
        ASSERT_EQ(pWatch != nullptr, c.delay != 0);
        if (pWatch)
        {
            DWORD delay = 0;
            ASSERT_TRUE(pWatch->GetUpdateDelay(&delay));
            EXPECT_EQ(delay, c.delay);
            EXPECT_TRUE(pWatch->GetWatchedInterfaces().empty());
            EXPECT_FALSE(pWatch->GetPlugInThread()->IsRunning());
        }
        std::unique_ptr<CProtocolStackBase> pCopy(pStack->Clone());
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(dynamic_cast<CProtocolStackFamily&>(*pCopy).GetPlugInWatch(), nullptr);
    }
}

TEST(PlugInWatchStackTest, ARefreshWhileAPortIsOpenLeavesThatHandleWorking)
{
    CSerialWorld world;
    world.AddDevice("COM6", std::make_shared<zsim::EchoResponder>());
    CProtocolStack_TarloSerialV1 stack;
    ASSERT_TRUE(stack.InitInterface("RS232", nullptr));
    ASSERT_TRUE(stack.InitInterface("RS232", nullptr));
    CInterfacePlugInWatch* pWatch = stack.GetPlugInWatch();
    ASSERT_NE(pWatch, nullptr);
    EXPECT_EQ(pWatch->GetWatchedInterfaces(), (CStringArray{"RS232"}));
    ASSERT_TRUE(pWatch->GetPlugInThread()->IsWindowCreated());

    CInterfaceManagerBase* pManager = stack.GetFirstInterfaceManager();
    ASSERT_NE(pManager, nullptr);
    const HANDLE handle = pManager->OpenInterfacePort("RS232", "COM6", nullptr);
    ASSERT_TRUE(PatientPort(*pManager, handle));
    ASSERT_TRUE(RoundTrip(*pManager, handle, {0x10, 0x20, 0x30}));

    // A port comes; until the watch has refreshed, the interface does not know it.
    world.AddDevice("COM9", std::make_shared<zsim::EchoResponder>());
    EXPECT_FALSE(ListsSerialPort(stack, "COM9"));

    // The handle is used all the while the refresh runs beside it.
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<int> trips{0};
    std::thread user(
        [&]
        {
            for (BYTE b = 0; !stop.load(); ++b)
            {
                if (!RoundTrip(*pManager, handle, {b, BYTE(b + 1)}))
                    failures.fetch_add(1);
                trips.fetch_add(1);
            }
        });

    const auto posted = std::chrono::steady_clock::now();
    SDeviceChangeEvent event;
    event.deviceClass = EDeviceClass::ComPort;
    event.devicePath = "/dev/ttyUSB9";
    CDeviceChangeSource::Instance().Post(event);
    const auto deadline = posted + std::chrono::seconds(10);
    while (!ListsSerialPort(stack, "COM9") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto refreshed = std::chrono::steady_clock::now();
    stop.store(true);
    user.join();

    ASSERT_TRUE(ListsSerialPort(stack, "COM9"));
    // Not before the stack's delay of 500 ms.
    EXPECT_GE(refreshed - posted, std::chrono::milliseconds(500));
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(trips.load(), 0);
    EXPECT_TRUE(RoundTrip(*pManager, handle, {0x7E, 0x7F}));
    const HANDLE other = pManager->OpenInterfacePort("RS232", "COM9", nullptr);
    ASSERT_TRUE(PatientPort(*pManager, other));
    EXPECT_TRUE(RoundTrip(*pManager, other, {1}));
    EXPECT_TRUE(pManager->CloseInterfacePort(other, nullptr));
    EXPECT_TRUE(pManager->CloseInterfacePort(handle, nullptr));
}

TEST(PlugInWatchStackTest, ListingTheInterfacesRefreshesTheWatchedOnesFirst)
{
    CSerialWorld world;
    world.AddLink("COM3");
    CProtocolStack_TarloSerialV1 stack;
    ASSERT_TRUE(stack.InitInterface("RS232", nullptr));
    world.AddLink("COM4");
    EXPECT_FALSE(ListsSerialPort(stack, "COM4"));

    CErrorInfo error;
    EXPECT_FALSE(stack.GetInterfaceNameSelection(nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_NullPointer);
    EXPECT_FALSE(ListsSerialPort(stack, "COM4")); // no list, no refresh
    CStringArray names;
    ASSERT_TRUE(stack.GetInterfaceNameSelection(&names, nullptr));
    EXPECT_EQ(names, (CStringArray{"RS232"}));
    EXPECT_TRUE(ListsSerialPort(stack, "COM4"));
}

}  // namespace
}  // namespace PlugInWatchStackTestLocal
