// The USB and HID device registries against the registry store: names handed out, kept and
// taken over, opener and lock marks, filters, and the order of the port-name lists.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "interface/HidDeviceRegistry.h"
#include "interface/UsbDeviceRegistry.h"
#include "platform/ProcessIdentity.h"
#include "platform/Registry.h"
#include "UsbHidWorld.h"
#include "platform/LogLines.h"

namespace UsbDeviceRegistryTestLocal
{
namespace
{

namespace
{
CUsbDeviceInfoList Devices(std::initializer_list<std::pair<DWORD, const char*>> devices)
{
    CUsbDeviceInfoList list;
    for (const auto& [location, serial] : devices)
        list.push_back(std::make_unique<CFtd2xxDeviceInfo>(location, serial, 0));
    return list;
}

CStringArray Names(CUsbDeviceInfoHandling& registry)
{
    CStringArray names;
    registry.GetPortNameList(&names);
    return names;
}

// A process of another program that runs while the object lives.
class CForeignProcess
{
public:
    CForeignProcess() : m_child(fork())
    {
        if (m_child == 0)
        {
            for (;;)
                pause();
        }
        if (m_child > 0)
            ReadProcessIdentity(static_cast<DWORD>(m_child), m_identity);
    }
    ~CForeignProcess()
    {
        if (m_child > 0)
        {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
    }
    CForeignProcess(const CForeignProcess&) = delete;
    CForeignProcess& operator=(const CForeignProcess&) = delete;

    const SProcessIdentity& Identity() const { return m_identity; }

private:
    pid_t m_child;
    SProcessIdentity m_identity;
};

// The opener a record names: the live foreign process itself; an earlier process that had its
// id (the record written before it started); or its id alone, as a writer that kept no start
// time left it. Only the first is still the opener.
struct SRecordedOpener
{
    const char* what;
    std::function<SProcessIdentity(const SProcessIdentity&)> recorded;
    bool hasStartTime;
    bool stillOpener;
};
const SRecordedOpener k_RecordedOpeners[] = {
    {"the live process", [](const SProcessIdentity& live) { return live; }, true, true},
    {"an earlier process with its id",
     [](const SProcessIdentity& live) { return SProcessIdentity{live.processId, live.startTime - 1}; },
     true, false},
    {"its id without a start time", [](const SProcessIdentity& live) { return live; }, false, true},
};

void RecordOpener(CRegistryKey& key, const char* processValue, const char* startTimeValue,
                  const SRecordedOpener& opener, const SProcessIdentity& live)
{
    WriteProcessIdentity(key, processValue, startTimeValue, opener.recorded(live));
    if (!opener.hasStartTime)
        key.DeleteValue(startTimeValue);
}

std::string Subkey(DWORD index)
{
    CRegistryKey key;
    std::string name;
    if (key.Open(ERegistryRoot::CurrentUser, CUsbDeviceInfoHandling::k_RegistryPath) ==
        ERegistryResult::Success)
        key.EnumerateSubkey(index, name);
    return name;
}
} // namespace

TEST(UsbDeviceRegistry, TwoDevicesInAnEmptyRegistryBecomeUsb0AndUsb1)
{
    CUsbHidWorld world;
    CUsbDeviceInfoHandling registry(7);
    ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x11, "A"}, {0x22, "B"}})));
    EXPECT_EQ(Names(registry), (CStringArray{"USB0", "USB1"}));
    EXPECT_EQ(Subkey(0), "Ftd2xxDeviceInfo 0");
    EXPECT_EQ(Subkey(1), "Ftd2xxDeviceInfo 1");
    DWORD location = 0;
    ASSERT_TRUE(registry.FindLocationId("USB1", &location));
    EXPECT_EQ(location, 0x22u);

    // Texts are stored with two zero bytes; another process's registry sees the same names.
    CRegistryKey key;
    ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser,
                       std::string(CUsbDeviceInfoHandling::k_RegistryPath) + "\\Ftd2xxDeviceInfo 0"),
              ERegistryResult::Success);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(key.QueryValue("", type, data), ERegistryResult::Success);
    EXPECT_EQ(data, (std::vector<BYTE>{'U', 'S', 'B', '0', 0, 0}));
    CUsbDeviceInfoHandling other(8);
    ASSERT_TRUE(other.UpdateDeviceList(Devices({{0x22, "B"}})));
    EXPECT_EQ(Names(other), (CStringArray{"USB0", "USB1"}));
}

TEST(UsbDeviceRegistry, UsbTenSortsBeforeUsbTwo)
{
    CUsbHidWorld world;
    CUsbDeviceInfoHandling registry(7);
    CUsbDeviceInfoList devices;
    for (DWORD i = 0; i < 11; ++i)
        devices.push_back(std::make_unique<CFtd2xxDeviceInfo>(0x100 + i, "S" + std::to_string(i), 0));
    ASSERT_TRUE(registry.UpdateDeviceList(devices));
    const CStringArray names = Names(registry);
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[0], "USB0");
    EXPECT_EQ(names[1], "USB1");
    EXPECT_EQ(names[2], "USB10");
    EXPECT_EQ(names[3], "USB2");
}

TEST(UsbDeviceRegistry, AnAwayDeviceKeepsItsNameOnlyWhileItsPortIsOpen)
{
    for (const bool usb0Opened : {true, false})
    {
        SCOPED_TRACE(usb0Opened ? "USB0 opened" : "USB0 free");
        CUsbHidWorld world;
        CUsbDeviceInfoHandling registry(7);
        ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x11, "A"}, {0x22, "B"}})));
        // Opened by another communication of this process.
        CUsbDeviceInfoHandling other(8);
        if (usb0Opened)
        {
            ASSERT_TRUE(other.SetOpenedBy("USB0", TRUE));
        }
        // A away, C new.
        ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x22, "B"}, {0x33, "C"}})));
        const std::string expected = usb0Opened ? "USB2" : "USB0";
        DWORD location = 0;
        ASSERT_TRUE(registry.FindLocationId(expected, &location));
        EXPECT_EQ(location, 0x33u);
    }
}

TEST(UsbDeviceRegistry, AnOpenerThatEndedIsFreedAndLocationZeroMatchesBySerial)
{
    CUsbHidWorld world;
    CUsbDeviceInfoHandling registry(7);
    ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0, "A"}})));
    // An opener process that has ended: a child that is gone.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    {
        CRegistryKey key;
        ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser,
                           std::string(CUsbDeviceInfoHandling::k_RegistryPath) + "\\Ftd2xxDeviceInfo 0"),
                  ERegistryResult::Success);
        key.SetDword("OpenedByProcess", static_cast<DWORD>(child));
        key.SetDword("OpenedByInstance", 99);
    }
    // The device now shows a location id; its serial number still finds its record.
    ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x44, "A"}})));
    ASSERT_EQ(registry.GetRecords().size(), 1u);
    EXPECT_FALSE(registry.GetRecords()[0]->IsOpened());
    EXPECT_EQ(registry.GetRecords()[0]->pluggedIn, 1u);
    DWORD location = 0;
    EXPECT_TRUE(registry.FindLocationId("USB0", &location));
    EXPECT_EQ(location, 0x44u);
}

TEST(UsbDeviceRegistry, AnOpenerIsItsProcessIdWithTheProcessesStartTime)
{
    CForeignProcess foreign;
    ASSERT_NE(foreign.Identity().processId, 0u);
    for (const SRecordedOpener& opener : k_RecordedOpeners)
    {
        SCOPED_TRACE(opener.what);
        CUsbHidWorld world;
        CUsbDeviceInfoHandling registry(7);
        ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x11, "A"}})));
        {
            CRegistryKey key;
            ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser,
                               std::string(CUsbDeviceInfoHandling::k_RegistryPath) +
                                   "\\Ftd2xxDeviceInfo 0"),
                      ERegistryResult::Success);
            RecordOpener(key, "OpenedByProcess", "OpenedByProcessStartTime", opener,
                         foreign.Identity());
            key.SetDword("OpenedByInstance", 99);
        }
        // A is away and B is new: B takes USB0 unless USB0's opener still has it.
        ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x22, "B"}})));
        DWORD location = 0;
        ASSERT_TRUE(registry.FindLocationId(opener.stillOpener ? "USB1" : "USB0", &location));
        EXPECT_EQ(location, 0x22u);
        ASSERT_TRUE(registry.FindLocationId("USB0", nullptr));
        EXPECT_EQ(registry.GetRecords()[0]->IsOpened(), opener.stillOpener ? TRUE : FALSE);
    }
}

TEST(UsbDeviceRegistry, OpenerMarksAreWrittenAndCleared)
{
    CUsbHidWorld world;
    CUsbDeviceInfoHandling registry(7);
    ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x11, "A"}})));
    ASSERT_TRUE(registry.SetOpenedBy("USB0", TRUE));
    ASSERT_EQ(registry.GetRecords().size(), 1u);
    EXPECT_TRUE(registry.GetRecords()[0]->IsOpenedBy(CurrentProcessId(), 7));
    EXPECT_FALSE(registry.GetRecords()[0]->openedBy.empty());
    // The start time beside the id, as a 64-bit number, little-endian.
    {
        CRegistryKey key;
        ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser,
                           std::string(CUsbDeviceInfoHandling::k_RegistryPath) +
                               "\\Ftd2xxDeviceInfo 0"),
                  ERegistryResult::Success);
        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_EQ(key.QueryValue("OpenedByProcessStartTime", type, data), ERegistryResult::Success);
        EXPECT_EQ(type, kRegistryQword);
        const UINT64 startTime = CurrentProcessIdentity().startTime;
        std::vector<BYTE> expected;
        for (int i = 0; i < 8; ++i)
            expected.push_back(static_cast<BYTE>(startTime >> (8 * i)));
        EXPECT_EQ(data, expected);
    }
    EXPECT_TRUE(registry.SetOpenedBy("USB9", TRUE));
    ASSERT_TRUE(registry.SetOpenedBy("USB0", FALSE));
    EXPECT_FALSE(registry.GetRecords()[0]->IsOpened());
    EXPECT_TRUE(registry.GetRecords()[0]->openedBy.empty());
}

TEST(UsbDeviceRegistry, ForeignRecordsSurviveARewrite)
{
    CUsbHidWorld world;
    {
        CRegistryKey key;
        ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser,
                             std::string(CUsbDeviceInfoHandling::k_RegistryPath) + "\\OtherInfo 0"),
                  ERegistryResult::Success);
        key.SetString("", "USB0");
        key.SetDword("PluggedIn", 1);
        key.SetDword("OpenedByProcess", 0);
        key.SetDword("OpenedByInstance", 0);
        key.SetString("OpenedBy", "");
        key.SetString("Colour", "blue");
    }
    CUsbDeviceInfoHandling registry(7);
    ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x11, "A"}})));
    // The foreign record keeps USB0; the FTDI device gets the next name, and only FTDI records
    // are ports.
    EXPECT_EQ(Names(registry), (CStringArray{"USB1"}));
    CRegistryKey key;
    std::string colour;
    ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser,
                       std::string(CUsbDeviceInfoHandling::k_RegistryPath) + "\\OtherInfo 0"),
              ERegistryResult::Success);
    EXPECT_EQ(key.QueryString("Colour", colour), ERegistryResult::Success);
    EXPECT_EQ(colour, "blue");
}

// A name is taken whatever its case: a record named "usb0" keeps the new device from USB0.
TEST(UsbDeviceRegistry, ANewNameSkipsOneTakenInAnotherCase)
{
    CUsbHidWorld world;
    {
        CRegistryKey key;
        ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser,
                             std::string(CUsbDeviceInfoHandling::k_RegistryPath) + "\\OtherInfo 0"),
                  ERegistryResult::Success);
        key.SetString("", "usb0");
        key.SetDword("PluggedIn", 1);
        key.SetDword("OpenedByProcess", 0);
        key.SetDword("OpenedByInstance", 0);
        key.SetString("OpenedBy", "");
    }
    CUsbDeviceInfoHandling registry(7);
    ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x11, "A"}})));
    EXPECT_EQ(Names(registry), (CStringArray{"USB1"}));
}

// A foreign record written by another program under the name of an FTDI port: the port is
// still found by its name, and opening it marks the FTDI record, not the foreign one.
TEST(UsbDeviceRegistry, AListedPortIsFoundBesideAForeignRecordOfItsName)
{
    CUsbHidWorld world;
    const std::string path = CUsbDeviceInfoHandling::k_RegistryPath;
    for (const char* name : {"AOtherInfo 0", "Ftd2xxDeviceInfo 1"})
    {
        CRegistryKey key;
        ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser, path + "\\" + name), ERegistryResult::Success);
        key.SetString("", "USB0");
        key.SetDword("PluggedIn", 0);
        key.SetDword("OpenedByProcess", 0);
        key.SetDword("OpenedByInstance", 0);
        key.SetString("OpenedBy", "");
        if (name[0] == 'F')
        {
            key.SetString("SerialNumber", "A");
            key.SetDword("LocationId", 0x11);
        }
    }
    CUsbDeviceInfoHandling registry(7);
    ASSERT_TRUE(registry.UpdateDeviceList(Devices({{0x22, "A"}})));
    ASSERT_EQ(Names(registry), (CStringArray{"USB0"}));
    DWORD location = 0;
    std::string serial;
    EXPECT_TRUE(registry.FindLocationId("USB0", &location));
    EXPECT_EQ(location, 0x22u);
    EXPECT_TRUE(registry.FindSerialNumber("USB0", &serial));
    EXPECT_EQ(serial, "A");
    EXPECT_TRUE(registry.RefreshRecordFromDevices(Devices({{0x33, "A"}}), "USB0"));
    EXPECT_TRUE(registry.FindLocationId("USB0", &location));
    EXPECT_EQ(location, 0x33u);

    ASSERT_TRUE(registry.SetOpenedBy("USB0", TRUE));
    ASSERT_EQ(registry.GetRecords().size(), 2u);
    for (const auto& pRecord : registry.GetRecords())
        EXPECT_EQ(pRecord->IsOpenedBy(CurrentProcessId(), 7), pRecord->IsKindOf("CFtd2xxDeviceInfo") ? TRUE : FALSE)
            << pRecord->typePath;
}

TEST(UsbDeviceRegistry, FiltersFromText)
{
    CUsbHidWorld world;
    CUsbDeviceInfoHandling registry(7);
    registry.ClearFilter();
    EXPECT_TRUE(registry.AddFiltersFromText("  USB\\VID_0403&PID_6001 VID_0403&PID_6015  "));
    EXPECT_TRUE(registry.IsInFilter(0x04036001));
    EXPECT_TRUE(registry.IsInFilter(0x04036015));
    EXPECT_FALSE(registry.IsInFilter(0x04037A30));
    CUsbFilter filter;
    registry.CopyFilter(&filter);
    EXPECT_EQ(filter.size(), 2u);
    registry.ClearFilter();
    EXPECT_TRUE(registry.AddFiltersFromText("PID_6001 nothing here"));
    filter.clear();
    registry.CopyFilter(&filter);
    EXPECT_TRUE(filter.empty());
}

// ---- HID ------------------------------------------------------------------------------------

namespace
{
CHidDeviceInfoList HidDevices(std::initializer_list<const char*> paths)
{
    CHidDeviceInfoList list;
    for (const char* path : paths)
    {
        CHidDeviceInfo device;
        device.devicePath = path;
        list.push_back(device);
    }
    return list;
}

CStringArray Names(CHidDeviceInfoHandling& registry)
{
    CStringArray names;
    registry.GetPortNameList(&names);
    return names;
}
} // namespace

TEST(HidDeviceRegistry, EachDeviceGetsItsOwnNameByPath)
{
    CUsbHidWorld world;
    CHidDeviceInfoHandling registry;
    ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({"P1"})));
    EXPECT_EQ(Names(registry), (CStringArray{"HID0"}));
    {
        CRegistryKey key;
        DWORD locked = 7;
        ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser,
                           std::string(CHidDeviceInfoHandling::k_RegistryPath) + "\\HidDeviceInfo0"),
                  ERegistryResult::Success);
        EXPECT_EQ(key.QueryDword("Locked", locked), ERegistryResult::Success);
        EXPECT_EQ(locked, 0u);
    }
    // A second device is a device of its own, whatever serial numbers the two lack.
    ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({"P1", "P2"})));
    EXPECT_EQ(Names(registry), (CStringArray{"HID0", "HID1"}));
    std::string path;
    ASSERT_TRUE(registry.FindDevicePath("HID1", &path, nullptr));
    EXPECT_EQ(path, "P2");
    // Refreshing a record keeps it on its own device.
    ASSERT_TRUE(registry.RefreshRecordFromDevices(HidDevices({"P1", "P2"}), "HID1"));
    ASSERT_TRUE(registry.FindDevicePath("HID1", &path, nullptr));
    EXPECT_EQ(path, "P2");
}

TEST(HidDeviceRegistry, LockedNamesStayWhileFreeOnesOfGoneDevicesGo)
{
    CUsbHidWorld world;
    CHidDeviceInfoHandling registry;
    ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({"P1", "P2"})));
    ASSERT_TRUE(registry.SetLocked("HID1", TRUE));
    EXPECT_EQ(registry.GetLockedRecords().size(), 1u);
    ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({})));
    // Listed together and sorted, whatever the lock.
    EXPECT_EQ(Names(registry), (CStringArray{"HID1"}));
    // The locked device comes back at its path: it takes its name again.
    ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({"P2", "P3"})));
    EXPECT_EQ(Names(registry), (CStringArray{"HID0", "HID1"}));
    std::string path;
    ASSERT_TRUE(registry.FindDevicePath("HID0", &path, nullptr));
    EXPECT_EQ(path, "P3");
    ASSERT_TRUE(registry.SetLocked("HID1", FALSE));
    EXPECT_TRUE(registry.GetLockedRecords().empty());
}

TEST(HidDeviceRegistry, ALockIsFreedWhenItsProcessIsNoLongerTheOneThatLocked)
{
    CForeignProcess foreign;
    ASSERT_NE(foreign.Identity().processId, 0u);
    for (const SRecordedOpener& locker : k_RecordedOpeners)
    {
        SCOPED_TRACE(locker.what);
        CUsbHidWorld world;
        CHidDeviceInfoHandling registry;
        ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({"P1"})));
        ASSERT_TRUE(registry.SetLocked("HID0", TRUE));
        {
            CRegistryKey key;
            ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser,
                               std::string(CHidDeviceInfoHandling::k_RegistryPath) +
                                   "\\HidDeviceInfo0"),
                      ERegistryResult::Success);
            RecordOpener(key, "LockedByProcess", "LockedByProcessStartTime", locker,
                         foreign.Identity());
        }
        // The device is away: a locked name stays, a free one goes.
        ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({})));
        EXPECT_EQ(registry.GetLockedRecords().size(), locker.stillOpener ? 1u : 0u);
        EXPECT_EQ(Names(registry), locker.stillOpener ? CStringArray{"HID0"} : CStringArray{});
    }
    // A lock that names no process is kept, as its writer left it.
    CUsbHidWorld world;
    CHidDeviceInfoHandling registry;
    ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({"P1"})));
    ASSERT_TRUE(registry.SetLocked("HID0", TRUE));
    {
        CRegistryKey key;
        ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser,
                           std::string(CHidDeviceInfoHandling::k_RegistryPath) + "\\HidDeviceInfo0"),
                  ERegistryResult::Success);
        key.DeleteValue("LockedByProcess");
        key.DeleteValue("LockedByProcessStartTime");
    }
    ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({})));
    EXPECT_EQ(Names(registry), (CStringArray{"HID0"}));
}

// A name is taken whatever its case, by a free or a locked record.
TEST(HidDeviceRegistry, ANewNameSkipsThoseTakenInAnotherCase)
{
    CUsbHidWorld world;
    const char* const records[][2] = {{"hid0", "0"}, {"Hid1", "1"}};
    int number = 0;
    for (const auto& [identifier, locked] : records)
    {
        CRegistryKey key;
        ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser,
                             std::string(CHidDeviceInfoHandling::k_RegistryPath) +
                                 "\\HidDeviceInfo" + std::to_string(number)),
                  ERegistryResult::Success);
        WriteRegistryText(key, "", identifier);
        WriteRegistryText(key, "DevicePath", "P" + std::to_string(number++));
        WriteRegistryText(key, "SerialNumber", "");
        key.SetDword("LocationId", 0);
        key.SetDword("Locked", locked[0] == '1' ? 1 : 0);
    }
    CHidDeviceInfoHandling registry;
    ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({"P0", "P5"})));
    EXPECT_EQ(Names(registry), (CStringArray{"HID2", "Hid1", "hid0"}));
    std::string path;
    ASSERT_TRUE(registry.FindDevicePath("HID2", &path, nullptr));
    EXPECT_EQ(path, "P5");
}

TEST(HidDeviceRegistry, AFreeRecordOfAGoneDeviceStaysWhileALockedTwinStandsForIt)
{
    CUsbHidWorld world;
    // HID0 and HID1 free, their devices gone; HID2 locked for HID0's device (same serial
    // number, another path).
    struct SRecord
    {
        const char* identifier;
        const char* path;
        const char* serialNumber;
        DWORD locked;
    };
    const SRecord records[] = {
        {"HID0", "P1", "S1", 0}, {"HID1", "P2", "S2", 0}, {"HID2", "P9", "S1", 1}};
    int number = 0;
    for (const SRecord& record : records)
    {
        CRegistryKey key;
        ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser,
                             std::string(CHidDeviceInfoHandling::k_RegistryPath) +
                                 "\\HidDeviceInfo" + std::to_string(number++)),
                  ERegistryResult::Success);
        WriteRegistryText(key, "", record.identifier);
        WriteRegistryText(key, "DevicePath", record.path);
        WriteRegistryText(key, "SerialNumber", record.serialNumber);
        key.SetDword("LocationId", 0);
        key.SetDword("Locked", record.locked);
    }
    CHidDeviceInfoHandling registry;
    ASSERT_TRUE(registry.UpdateDeviceList(HidDevices({})));
    EXPECT_EQ(Names(registry), (CStringArray{"HID0", "HID2"}));
    ASSERT_EQ(registry.GetFreeRecords().size(), 1u);
    EXPECT_EQ(registry.GetFreeRecords()[0].identifier, "HID0");
}


// Three updates over the devices list the same ports, each with its location id and serial
// number; the first lists the one given. The first store written names the store's damaged lines
// in the log, and no later one does.
void ExpectSettled(const CUsbDeviceInfoList& devices, const std::string& port)
{
    CLogLines log;
    std::vector<std::vector<std::string>> listed;
    for (int update = 0; update < 3; ++update)
    {
        CUsbDeviceInfoHandling registry;
        ASSERT_TRUE(registry.UpdateDeviceList(devices));
        std::vector<std::string> ports;
        for (const std::string& name : Names(registry))
        {
            DWORD location = 0;
            std::string serial;
            EXPECT_TRUE(registry.FindLocationId(name, &location));
            EXPECT_TRUE(registry.FindSerialNumber(name, &serial));
            ports.push_back(name + " " + std::to_string(location) + " " + serial);
        }
        listed.push_back(ports);
    }
    EXPECT_EQ(listed[0], std::vector<std::string>{port});
    EXPECT_EQ(listed[1], listed[0]);
    EXPECT_EQ(listed[2], listed[0]);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("3 line(s) that could not be read left out, the first: %22OpenedByInstance%22Qi%17"),
              std::string::npos)
        << lines[0];
}

// A damaged store, as the registry fuzz target found it: a HID record's key line cut into a value
// line of an FTDI record, so that the HID record's values land in the FTDI record (location id 0,
// no serial number). The first update takes the record as it reads it and writes it so that it
// reads back, location id 0 and no serial number too: every later update lists the same ports
// with the same devices.
TEST(UsbDeviceRegistry, ADamagedStoreSettlesAtItsFirstUpdate)
{
    CUsbHidWorld world;
    const char store[] =
        "; ZunaPCmd registry\n"
        "[HKEY_CURRENT_USER\\Software\\tarlo systems\\UsbDeviceInfoHandling\\Ftd2xxDeviceInfo 0]\n"
        "\"\"=sz:USB0%00%00\n"
        "\"LocationId\"=dword:00000101\n"
        "\"OpenedBy\"=sz:%00%20\n"
        "\"OpenedByInstance\"Qi\x17\x01\x80`\x00\x00"
        "0000000\n"
        "\"OpenedByProcess\"=dword:00000000000\n"
        "\"OpenedByProcess\"=dword:00000000\n"
        "\"PluggedIn\"=dword:00000001\n"
        "\"SerialNumber\"=sz:FT01%00o systems\\UsDbeviceInfoHandling\\OtherDeviceInfo 1]\n"
        "\"\"=sz:USB1%00%00\n"
        "\"Kind\"=sz:other%00%00\n"
        "\"OpenedBy\"=sz:%00%00\n"
        "\"OpenedByInstance\"=dword:00000000\n"
        "\"OpenedByProces[HKEY_CURRENT_USER\\Software\\tarlo systems\\HidDeviceInfoHandling\\HidDeviceInfo0]\n"
        "\"\"=sz:HID0%00%00\n"
        "\"DevicePath\"=sz:/DEV/HIDRAW0-1%00%00\n"
        "\"LocationId\"=dword:00000000\n"
        "\"Locked\"=dword:00000001\n"
        "\"SerialNumber\"=sz:%00%00\n";
    // With the device the fuzz target had, which takes the record over, and with no device: the
    // record then stays as it was read.
    for (const bool present : {true, false})
    {
        SCOPED_TRACE(present ? "device present" : "no device");
        std::ofstream(world.Folder() + "/registry", std::ios::binary).write(store, sizeof store - 1);
        ExpectSettled(present ? Devices({{0x101, "FT01"}}) : Devices({}),
                      present ? "HID0 257 FT01" : "HID0 0 ");
    }
}

}  // namespace
}  // namespace UsbDeviceRegistryTestLocal
