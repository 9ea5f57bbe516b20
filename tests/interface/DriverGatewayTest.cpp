// The driver gateway base: port-name order, copies, selections and the trace file, whose lines
// are checked byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/DriverGateways.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "SerialWorld.h"

namespace DriverGatewayTestLocal
{
namespace
{

namespace
{
DWORD g_now = 0;
DWORD TestClock() { return g_now; }

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 1000;
        CGatewayIToDrv::SetTraceClock(TestClock);
        m_dir = std::filesystem::temp_directory_path() /
                ("zuna_trace_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        m_file = (m_dir / "trace.txt").string();
    }
    void TearDown() override
    {
        CGatewayIToDrv::SetTraceClock(nullptr);
        std::filesystem::remove_all(m_dir);
    }

    std::filesystem::path m_dir;
    std::string m_file;
    CGatewayRS232ToWin32 m_gateway;
};
} // namespace

TEST(DriverGateway, PortNamesAreOrderedWithoutRegardToCase)
{
    CGatewayRS232ToWin32 gateway;
    for (const char* name : {"COM10", "com2", "COM1"})
        gateway.AddPortName(name);
    CStringArray names;
    ASSERT_TRUE(gateway.GetPortNameSelection(&names, nullptr));
    EXPECT_EQ(names, (CStringArray{"COM1", "COM10", "com2"}));

    // Equal names are kept, the newer after the older.
    gateway.AddPortName("Com1");
    gateway.GetPortNameSelection(&names, nullptr);
    EXPECT_EQ(names, (CStringArray{"COM1", "Com1", "COM10", "com2"}));

    EXPECT_TRUE(gateway.IsPortNameValid("cOm10"));
    EXPECT_FALSE(gateway.IsPortNameValid("COM3"));
    EXPECT_FALSE(gateway.IsPortNameValid(""));
}

TEST(DriverGateway, NullSelectionListsFailWithTheirCodes)
{
    CGatewayRS232ToWin32 gateway;
    CErrorInfo error;
    EXPECT_FALSE(gateway.GetPortNameSelection(nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
    EXPECT_FALSE(gateway.GetBaudrateSelection(nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_NullPointer);
    EXPECT_FALSE(gateway.GetPortMode(nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_NullPointer);
    EXPECT_FALSE(gateway.UnsupportedOperation(7, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
}

TEST(DriverGateway, RS232DefaultsAndSelection)
{
    CGatewayRS232ToWin32 gateway;
    CDWordArray rates;
    ASSERT_TRUE(gateway.GetBaudrateSelection(&rates, nullptr));
    EXPECT_EQ(rates, (CDWordArray{9600, 14400, 19200, 38400, 57600, 115200}));
    DWORD baudrate = 0;
    DWORD timeout = 0;
    gateway.GetDefaultPortSettings(&baudrate, &timeout);
    EXPECT_EQ(baudrate, 115200u);
    EXPECT_EQ(timeout, 500u);
    gateway.GetPortSettings(&baudrate, &timeout);
    EXPECT_EQ(baudrate, 115200u);
    EXPECT_EQ(timeout, 500u);

    // Defaults alone leave the current settings; an initialisation sets both.
    gateway.SetDefaultPortSettings(9600, 100);
    gateway.GetPortSettings(&baudrate, &timeout);
    EXPECT_EQ(baudrate, 115200u);
    gateway.InitDefaultPortSettings(19200, 250);
    gateway.GetPortSettings(&baudrate, &timeout);
    EXPECT_EQ(baudrate, 19200u);
    EXPECT_EQ(timeout, 250u);

    std::string name;
    EXPECT_TRUE(gateway.GetInterfaceName(&name, 0, 0));
    EXPECT_EQ(name, "RS232");
}

TEST_F(TraceTest, CloneKeepsSettingsButNotPortNamesOrTracing)
{
    m_gateway.AddPortName("COM1");
    m_gateway.InitBaudrateSelection({9600, 19200});
    m_gateway.InitDefaultPortSettings(19200, 300);
    ASSERT_TRUE(m_gateway.StartTracing(m_file, nullptr));

    std::unique_ptr<CGatewayIToDrv> pClone(static_cast<CGatewayIToDrv*>(m_gateway.Clone()));
    ASSERT_TRUE(pClone);
    EXPECT_TRUE(dynamic_cast<CGatewayRS232ToWin32*>(pClone.get()));
    CStringArray names;
    pClone->GetPortNameSelection(&names, nullptr);
    EXPECT_TRUE(names.empty());
    CDWordArray rates;
    pClone->GetBaudrateSelection(&rates, nullptr);
    EXPECT_EQ(rates, (CDWordArray{9600, 19200}));
    DWORD baudrate = 0;
    DWORD timeout = 0;
    pClone->GetPortSettings(&baudrate, &timeout);
    EXPECT_EQ(baudrate, 19200u);
    EXPECT_EQ(timeout, 300u);
    // Tracing off in the clone: it writes nothing, and stopping finds no file.
    pClone->TraceSettings(1, 2);
    EXPECT_FALSE(pClone->StopTracing(nullptr));
    EXPECT_TRUE(m_gateway.StopTracing(nullptr));
    EXPECT_EQ(ReadFile(m_file), "");
}

TEST_F(TraceTest, LinesAreNumberedAndStampedByteForByte)
{
    ASSERT_TRUE(m_gateway.StartTracing(m_file, nullptr));
    m_gateway.TraceSettings(115200, 500);
    g_now += 15;
    const BYTE written[] = {0x90, 0x02, 0x10};
    DWORD done = 3;
    m_gateway.TraceWriteData(TRUE, written, 3, &done, "");
    g_now += 5;
    const BYTE read[] = {0xAB, 0x01, 0x02, 0x03};
    done = 1;
    m_gateway.TraceReadData(FALSE, read, 4, &done, "");
    g_now += 1;
    done = 0;
    m_gateway.TraceWriteData(FALSE, read, 4, &done, "time-out");
    // No line without data or without a count done; the numbering does not move either.
    m_gateway.TraceWriteData(TRUE, nullptr, 4, &done, "");
    m_gateway.TraceReadData(TRUE, read, 4, nullptr, "");
    m_gateway.TraceSettings(9600, 0xFFFFFFFF);
    ASSERT_TRUE(m_gateway.StopTracing(nullptr));

    EXPECT_EQ(ReadFile(m_file),
              "Line 00000000:Time: 00000000ms, 00000000ms; Baudrate=115200, Timeout=500\r\n"
              "Line 00000001:Time: 00000015ms, 00000015ms; WriteData Succeeded: ToDo 3, Done "
              "3:90 02 10 \r\n"
              "Line 00000002:Time: 00000020ms, 00000005ms; ReadData Failed: ToDo 4, Done 1:AB \r\n"
              "Line 00000003:Time: 00000021ms, 00000001ms; WriteData Failed (time-out): ToDo 4, "
              "Done 0:AB 01 02 03 \r\n"
              "Line 00000004:Time: 00000021ms, 00000000ms; Baudrate=9600, Timeout=-1\r\n");
}

TEST_F(TraceTest, StartFailuresLeaveTracingOff)
{
    CErrorInfo error;
    EXPECT_FALSE(m_gateway.StartTracing("", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
    EXPECT_FALSE(m_gateway.StopTracing(nullptr));

    error.Reset();
    EXPECT_FALSE(m_gateway.StartTracing((m_dir / "missing" / "trace.txt").string(), &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);

    // A second start while the file is open fails and disables tracing, keeping the file open:
    // lines are not produced until tracing is started again.
    ASSERT_TRUE(m_gateway.StartTracing(m_file, nullptr));
    m_gateway.TraceSettings(1, 1);
    EXPECT_FALSE(m_gateway.StartTracing(m_file, &error));
    m_gateway.TraceSettings(2, 2);
    EXPECT_TRUE(m_gateway.StopTracing(nullptr));
    EXPECT_EQ(ReadFile(m_file),
              "Line 00000000:Time: 00000000ms, 00000000ms; Baudrate=1, Timeout=1\r\n");
}

TEST_F(TraceTest, AClosedFileCountsLinesUntilANewStartRestartsTheNumbering)
{
    ASSERT_TRUE(m_gateway.StartTracing(m_file, nullptr));
    m_gateway.TraceSettings(1, 1);
    EXPECT_TRUE(m_gateway.CloseTraceFile());
    EXPECT_FALSE(m_gateway.CloseTraceFile());
    m_gateway.TraceSettings(2, 2); // counted, not written
    EXPECT_EQ(ReadFile(m_file),
              "Line 00000000:Time: 00000000ms, 00000000ms; Baudrate=1, Timeout=1\r\n");

    // A new start truncates the file and numbers from 0 again.
    g_now += 100;
    ASSERT_TRUE(m_gateway.StartTracing(m_file, nullptr));
    m_gateway.TraceSettings(3, 3);
    m_gateway.StopTracing(nullptr);
    EXPECT_EQ(ReadFile(m_file),
              "Line 00000000:Time: 00000000ms, 00000000ms; Baudrate=3, Timeout=3\r\n");
}

TEST(DriverGateway, RS232TimeoutsFollowTheSettingsTimeout)
{
    struct SCase
    {
        DWORD timeout;
        DWORD interval;
    };
    // The interval is the time-out up to 200 ms, then a tenth of it but at least 200 ms.
    for (const SCase& c : {SCase{150, 150}, SCase{200, 200}, SCase{1000, 200}, SCase{2500, 250},
                           SCase{5000, 500}})
    {
        SCOPED_TRACE(c.timeout);
        const SSerialTimeouts timeouts = CGatewayRS232ToWin32::TimeoutsFor(c.timeout);
        EXPECT_EQ(timeouts.readIntervalMs, c.interval);
        EXPECT_EQ(timeouts.readTotalConstantMs, c.timeout);
        EXPECT_EQ(timeouts.readTotalMultiplierMs, 0u);
        // Writes never time out.
        EXPECT_EQ(timeouts.writeTotalConstantMs, 0u);
        EXPECT_EQ(timeouts.writeTotalMultiplierMs, 0u);
    }
}

// The port list is taken from one reading of the store, whatever its length: the refresh and
// the walk of 10,000 port lines read the file once, and a listing again once more. The list lost
// while it is being taken (the key deleted, or a store that cannot be read any more) leaves that
// listing whole; a listing that finds it gone fails and lists nothing new.
TEST(DriverGateway, TheSerialPortListIsTakenFromOneReadingOfTheStore)
{
    auto listParent = [] {
        CRegistryKey parent;
        EXPECT_EQ(parent.Open(ERegistryRoot::LocalMachine, "HARDWARE\\DEVICEMAP"),
                  ERegistryResult::Success);
        return parent;
    };
    struct SCase
    {
        const char* what;
        std::function<void(CSerialWorld&)> lose;
        BOOL laterListed; // the key deleted is made anew, empty
    };
    const SCase cases[] = {
        {"key deleted", [&](CSerialWorld&) { listParent().DeleteTree("SERIALCOMM"); }, TRUE},
        {"store unreadable",
         [](CSerialWorld& world) {
             std::filesystem::rename(world.File("registry"), world.File("registry.away"));
             std::filesystem::create_directory(world.File("registry"));
         },
         FALSE},
    };
    constexpr int k_Values = 10000;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSerialWorld world;
        {
            // Written as a file: 10,000 values set one by one would rewrite the store as often.
            std::ofstream store(world.File("registry"), std::ios::binary);
            store << "[HKEY_LOCAL_MACHINE\\" << kSerialPortListKey << "]\n";
            for (int i = 0; i < k_Values; ++i)
            {
                char line[64];
                std::snprintf(line, sizeof line, "\"/a/zuna/port%05d\"=sz:P%05d%%00\n", i, i);
                store << line;
            }
        }
        int walks = 0;
        SetRegistryValueEnumerationHook([&](const std::string& path, DWORD) {
            // On a thread of its own, as another process would: the thread's own changes would
            // be seen by its walk.
            if (path == kSerialPortListKey && ++walks == 2)
                std::thread([&] { c.lose(world); }).join();
        });
        CGatewayRS232ToWin32 gateway;
        const unsigned long readsBefore = GetRegistryStoreReads();
        const BOOL listed = gateway.InitPortNameSelection(0, 0);
        const unsigned long reads = GetRegistryStoreReads() - readsBefore;
        // The refresh walks the list, then the gateway: the list went during the second walk.
        EXPECT_EQ(walks, 2);
        EXPECT_TRUE(listed);
        EXPECT_EQ(reads, 1u);
        CStringArray names;
        gateway.GetPortNameSelection(&names, nullptr);
        // The machine's own serial ports stand beside them.
        names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& name) { return name[0] != 'P'; }),
                    names.end());
        ASSERT_EQ(names.size(), static_cast<size_t>(k_Values));
        EXPECT_EQ(names.front(), "P00000");
        EXPECT_EQ(names.back(), "P09999");

        CGatewayRS232ToWin32 later;
        EXPECT_EQ(later.InitPortNameSelection(0, 0), c.laterListed);
        SetRegistryValueEnumerationHook({});
        CStringArray found;
        later.GetPortNameSelection(&found, nullptr);
        EXPECT_TRUE(std::none_of(found.begin(), found.end(), [](const std::string& name) { return name[0] == 'P'; }));
    }
}

}  // namespace
}  // namespace DriverGatewayTestLocal
