#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/HidDevice.h"

namespace
{
using Clock = std::chrono::steady_clock;

// A message-preserving link that behaves like a hidraw node: one report per read.
struct SReportLink
{
    SReportLink() { valid = socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0; }
    ~SReportLink()
    {
        if (fds[1] >= 0)
            close(fds[1]);
    }
    void Send(const std::vector<BYTE>& report) const
    {
        ASSERT_EQ(write(fds[1], report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }
    std::vector<BYTE> Receive() const
    {
        BYTE buffer[256];
        const ssize_t got = read(fds[1], buffer, sizeof buffer);
        return got > 0 ? std::vector<BYTE>(buffer, buffer + got) : std::vector<BYTE>{};
    }
    int fds[2] = {-1, -1};
    bool valid = false;
};
} // namespace

TEST(HidDevice, ReportsCarryTheirIdInByteZero)
{
    for (const bool numbered : {false, true})
    {
        SCOPED_TRACE(numbered);
        SReportLink link;
        ASSERT_TRUE(link.valid);
        CHidDevice device;
        ASSERT_TRUE(device.Attach(link.fds[0], numbered));

        link.Send({0x05, 0x11, 0x22});
        link.Send({0x05, 0x33});
        BYTE buffer[8] = {};
        DWORD length = 0;
        ASSERT_TRUE(device.ReadReport(buffer, sizeof buffer, length, 1000));
        const std::vector<BYTE> first(buffer, buffer + length);
        ASSERT_TRUE(device.ReadReport(buffer, sizeof buffer, length, 1000));
        const std::vector<BYTE> second(buffer, buffer + length);
        if (numbered)
        {
            EXPECT_EQ(first, (std::vector<BYTE>{0x05, 0x11, 0x22}));
            EXPECT_EQ(second, (std::vector<BYTE>{0x05, 0x33}));
        }
        else
        {
            // Reports without ids arrive as data alone; id 0 goes in front.
            EXPECT_EQ(first, (std::vector<BYTE>{0x00, 0x05, 0x11, 0x22}));
            EXPECT_EQ(second, (std::vector<BYTE>{0x00, 0x05, 0x33}));
        }

        // A report longer than the buffer is cut to it; the next read starts a new report.
        link.Send({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        link.Send({0x42});
        ASSERT_TRUE(device.ReadReport(buffer, 4, length, 1000));
        EXPECT_EQ(length, 4u);
        ASSERT_TRUE(device.ReadReport(buffer, sizeof buffer, length, 1000));
        EXPECT_EQ(buffer[numbered ? 0 : 1], 0x42);

        DWORD written = 0;
        const BYTE report[] = {0x00, 0xA1, 0xA2};
        EXPECT_TRUE(device.WriteReport(report, sizeof report, written));
        EXPECT_EQ(written, 3u);
        EXPECT_EQ(link.Receive(), (std::vector<BYTE>{0x00, 0xA1, 0xA2}));
        EXPECT_TRUE(device.Close());
    }
}

TEST(HidDevice, ReadsAreBoundedAndFlushDropsWaitingReports)
{
    SReportLink link;
    ASSERT_TRUE(link.valid);
    CHidDevice device;
    ASSERT_TRUE(device.Attach(link.fds[0], true));
    BYTE buffer[8];
    DWORD length = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(device.ReadReport(buffer, sizeof buffer, length, 150));
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(device.GetLastError(), ETIMEDOUT);
    EXPECT_GE(spent, 140);
    EXPECT_LT(spent, 2000);

    link.Send({1});
    link.Send({2});
    EXPECT_TRUE(device.FlushInput());
    EXPECT_FALSE(device.ReadReport(buffer, sizeof buffer, length, 0));

    // The device goes away.
    close(link.fds[1]);
    link.fds[1] = -1;
    EXPECT_FALSE(device.ReadReport(buffer, sizeof buffer, length, 1000));
    EXPECT_EQ(device.GetLastError(), ENODEV);
}

TEST(HidDevice, BadCallsAndNodesThatAreNotHidAreRefused)
{
    CHidDevice device;
    BYTE byte = 0;
    DWORD count = 0;
    EXPECT_FALSE(device.ReadReport(&byte, 1, count, 0));
    EXPECT_FALSE(device.WriteReport(&byte, 1, count));
    EXPECT_FALSE(device.Close());
    EXPECT_FALSE(device.Open("/dev/null"));
    EXPECT_FALSE(device.Open("hidraw0"));
    EXPECT_FALSE(device.Open("/dev/hidraw-none"));
    EXPECT_FALSE(device.Attach(-1, false));

    SReportLink link;
    ASSERT_TRUE(device.Attach(link.fds[0], false));
    EXPECT_FALSE(device.WriteReport(nullptr, 3, count));
    EXPECT_FALSE(device.WriteReport(&byte, 0, count));
    EXPECT_FALSE(device.ReadReport(nullptr, 8, count, 0));
}

TEST(HidDevice, ReportIdsAreFoundInTheDescriptor)
{
    // Usage page (vendor), usage, collection, report size 8, count 17, output, end collection.
    const BYTE withoutIds[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,
                               0x95, 0x11, 0x91, 0x02, 0xC0};
    // The same with a report id 5, and a long item and a 4-byte item before it.
    const BYTE withIds[] = {0xFE, 0x02, 0x10, 0x85, 0x85, 0x27, 0x01, 0x02, 0x03, 0x04,
                            0xA1, 0x01, 0x85, 0x05, 0x75, 0x08, 0xC0};
    EXPECT_FALSE(HidDescriptorUsesReportIds(withoutIds, sizeof withoutIds));
    EXPECT_TRUE(HidDescriptorUsesReportIds(withIds, sizeof withIds));
    // 0x85 bytes inside item data are not items.
    const BYTE idByteAsData[] = {0x26, 0x85, 0x85, 0xC0};
    EXPECT_FALSE(HidDescriptorUsesReportIds(idByteAsData, sizeof idByteAsData));
    const BYTE cutLongItem[] = {0xFE};
    EXPECT_FALSE(HidDescriptorUsesReportIds(cutLongItem, sizeof cutLongItem));
    EXPECT_FALSE(HidDescriptorUsesReportIds(nullptr, 4));
}

TEST(HidDevice, EnumerationReadsIdsFromTheClassFolder)
{
    SHidDeviceInfo info;
    EXPECT_TRUE(ParseHidDeviceUevent("DRIVER=hid-generic\nHID_ID=0003:0000C251:00002303\n"
                                     "HID_NAME=Maker ZUNA2\nHID_UNIQ=0123\n",
                                     info));
    EXPECT_EQ(info.busType, 3);
    EXPECT_EQ(info.vendorId, 0xC251);
    EXPECT_EQ(info.productId, 0x2303);
    EXPECT_EQ(info.name, "Maker ZUNA2");
    EXPECT_EQ(info.serialNumber, "0123");
    for (const char* bad : {"HID_NAME=x\n", "HID_ID=0003:C251\n", "HID_ID=0003:zz:0001\n", "HID_ID=::\n"})
    {
        SHidDeviceInfo ignored;
        EXPECT_FALSE(ParseHidDeviceUevent(bad, ignored)) << bad;
    }

    char pattern[] = "/tmp/zuna-hidraw-XXXXXX";
    const std::string root = mkdtemp(pattern) ? pattern : "";
    ASSERT_FALSE(root.empty());
    auto makeNode = [&](const std::string& name, const char* uevent) {
        std::filesystem::create_directories(root + "/" + name + "/device");
        if (uevent)
            std::ofstream(root + "/" + name + "/device/uevent") << uevent;
    };
    makeNode("hidraw10", "HID_ID=0003:0000C251:00000002\n");
    makeNode("hidraw2", "HID_ID=0003:0000046D:0000C077\n");
    makeNode("hidraw3", nullptr);  // no uevent: skipped
    makeNode("hidrawX", "HID_ID=0003:0000C251:00000002\n");
    const auto devices = EnumerateHidDevices(root, "/dev");
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].devicePath, "/dev/hidraw2");
    EXPECT_EQ(devices[0].vendorId, 0x046D);
    EXPECT_EQ(devices[1].devicePath, "/dev/hidraw10");
    EXPECT_EQ(devices[1].productId, 0x0002);
    std::filesystem::remove_all(root);

    EXPECT_TRUE(EnumerateHidDevices("/nonexistent/hidraw").empty());
}
