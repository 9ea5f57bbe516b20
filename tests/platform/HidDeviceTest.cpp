/*
 * Tests CHidDevice and the free functions that parse and list HID nodes, with no HID hardware
 * needed. For report traffic a test gives one end of a socket pair to Attach and plays the device
 * on the other end, so what it sends comes back through ReadReport and what WriteReport sends can
 * be read raw. Opening by path is tried on /dev/null, a plain file, missing nodes and a pseudo
 * terminal, because Open compares device numbers and excludes a second opener. The descriptor,
 * uevent and interface path parsers work on literal input, and enumeration runs on a folder tree
 * built under /tmp.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/HidDevice.h"
#include "sim/core/PtyLink.h"

namespace HidDeviceTestLocal
{
namespace
{

namespace
{
using Clock = std::chrono::steady_clock;

// A message-preserving link that behaves like a hidraw node: one report per read.
struct SReportLink
{
    // SOCK_SEQPACKET keeps message boundaries: one write is one report, and whatever a read has no
    // room for is dropped with that report. A stream socket would join the reports and break the
    // tests of cutting and of lengths.
    SReportLink() { valid = socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0; }
    ~SReportLink()
    {
        // Only the test's end is closed here, because fds[0] is handed to the CHidDevice through
        // Attach. The check for -1 covers a failed socketpair and a test that has closed this end
        // itself.
        if (fds[1] >= 0)
            close(fds[1]);
    }
    void Send(const std::vector<BYTE>& report) const
    {
        // ASSERT_EQ needs a function returning void, which is why Send gives no result. A failure
        // leaves only Send; the calling test runs on.
        ASSERT_EQ(write(fds[1], report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }
    std::vector<BYTE> Receive() const
    {
        // Blocks until the device has written something, so call it only after a WriteReport that
        // succeeded. An end of file or an error gives an empty vector, and a report over 256 bytes
        // would be cut.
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
    // Both passes send the same bytes through a fresh link, so the differences in what is read
    // come from the numbered flag alone.
    for (const bool numbered : {false, true})
    {
        SCOPED_TRACE(numbered);
        SReportLink link;
        ASSERT_TRUE(link.valid);
        CHidDevice device;
        ASSERT_TRUE(device.Attach(link.fds[0], {.numbered = numbered}));

        link.Send({0x05, 0x11, 0x22});
        link.Send({0x05, 0x33});
        BYTE buffer[8] = {};
        DWORD length = 0;
        ASSERT_TRUE(device.ReadReport(buffer, sizeof buffer, length, 1000));
        // length counts the id byte too: 05 11 22 gives 3 for a numbered device and 4 for one
        // without ids, where the 0 is put in front.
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
        // Four bytes come back in both modes: 01 02 03 04 with ids, 00 01 02 03 without, since the
        // added id takes up room in the buffer. The rest of the ten bytes must not turn up in the
        // next read.
        ASSERT_TRUE(device.ReadReport(buffer, 4, length, 1000));
        EXPECT_EQ(length, 4u);
        ASSERT_TRUE(device.ReadReport(buffer, sizeof buffer, length, 1000));
        // The single byte 0x42 is the id itself for a numbered device and stands at index 0;
        // otherwise it is data behind the added 0, at index 1.
        EXPECT_EQ(buffer[numbered ? 0 : 1], 0x42);

        DWORD written = 0;
        // Writing is not the mirror of reading: hidraw expects the report number as the first byte
        // of a write even for a device without ids, so the leading 0 goes out on the wire in both
        // passes.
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
    ASSERT_TRUE(device.Attach(link.fds[0], {.numbered = true}));
    BYTE buffer[8];
    DWORD length = 0;
    const auto start = Clock::now();
    // Nothing has been sent, so this must wait out its 150 ms and then fail. The lower bound of
    // 140 leaves 10 ms for timer rounding, and the wide upper bound keeps a loaded machine from
    // failing the test.
    EXPECT_FALSE(device.ReadReport(buffer, sizeof buffer, length, 150));
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(device.GetLastError(), ETIMEDOUT);
    EXPECT_GE(spent, 140);
    EXPECT_LT(spent, 2000);

    link.Send({1});
    link.Send({2});
    // Two reports are waiting, so a flush that took only one would leave {2} for the next read.
    // That read has a timeout of 0 and therefore only looks at what is already there.
    EXPECT_TRUE(device.FlushInput());
    EXPECT_FALSE(device.ReadReport(buffer, sizeof buffer, length, 0));

    // The device goes away.
    close(link.fds[1]);
    // Stops the destructor of SReportLink from closing the number a second time, when it might
    // already belong to another descriptor.
    link.fds[1] = -1;
    // With the peer closed, the read must end with ENODEV and not with ETIMEDOUT, so a caller can
    // tell an unplugged device from a silent one.
    EXPECT_FALSE(device.ReadReport(buffer, sizeof buffer, length, 1000));
    EXPECT_EQ(device.GetLastError(), ENODEV);
}

TEST(HidDevice, BadCallsAndNodesThatAreNotTheListedDeviceAreRefused)
{
    CHidDevice device;
    BYTE byte = 0;
    DWORD count = 0;
    // The device has been neither opened nor attached here, so each call has to fail, Close
    // included.
    EXPECT_FALSE(device.ReadReport(&byte, 1, count, 0));
    EXPECT_FALSE(device.WriteReport(&byte, 1, count));
    EXPECT_FALSE(device.GetFeature(&byte, 1, count));
    EXPECT_FALSE(device.Close());
    char pattern[] = "/tmp/zuna-hidnode-XXXXXX";
    // mkstemp makes a regular file, which is no character device. Open must refuse it with ENODEV
    // whatever numbers the list gives for it.
    const int file = mkstemp(pattern);
    ASSERT_GE(file, 0);
    close(file);
    const std::string plainFile = pattern;
    // /dev/null is the character device 1:3.
    const struct
    {
        std::string path;
        bool hasNumber;
        DWORD major;
        DWORD minor;
        int error;
    } nodes[] = {
        {"/dev/null", true, 1, 5, ENODEV},  // another device than the one listed
        {"/dev/null", false, 0, 0, ENODEV}, // no device number listed
        {plainFile, true, 1, 3, ENODEV},
        {"hidraw0", true, 1, 3, ENOENT},
        {"/dev/hidraw-none", true, 1, 3, ENOENT},
    };
    // One device object serves all rows, so a refused Open must leave it ready for the next try,
    // with the error of the latest attempt.
    for (const auto& node : nodes)
    {
        SHidDeviceInfo info;
        info.devicePath = node.path;
        info.hasDeviceNumber = node.hasNumber;
        info.deviceMajor = node.major;
        info.deviceMinor = node.minor;
        EXPECT_FALSE(device.Open(info)) << node.path;
        EXPECT_EQ(device.GetLastError(), node.error) << node.path;
    }
    std::remove(plainFile.c_str());
    EXPECT_FALSE(device.Attach(-1, {}));

    // With a descriptor attached, the refusals that follow come from the arguments: a null buffer
    // with a length, or a length of 0, which has no room even for the id byte.
    SReportLink link;
    ASSERT_TRUE(device.Attach(link.fds[0], {}));
    EXPECT_FALSE(device.WriteReport(nullptr, 3, count));
    EXPECT_FALSE(device.WriteReport(&byte, 0, count));
    EXPECT_FALSE(device.ReadReport(nullptr, 8, count, 0));
    // A node without feature reports (not a hidraw node at all) refuses them.
    BYTE feature[4] = {0x02};
    // The arguments are valid here. The failure comes from the socket, which does not know the
    // hidraw feature requests.
    EXPECT_FALSE(device.GetFeature(feature, sizeof feature, count));
    EXPECT_FALSE(device.SetFeature(feature, sizeof feature));
    EXPECT_FALSE(device.SetFeature(nullptr, 4));
}

TEST(HidDevice, TheListedNodeOpensOnceAtATime)
{
    // The slave side of a pseudo terminal is a real character device that can be made without
    // special rights, so Open can succeed on it when it is listed with its own numbers.
    zsim::PtyLink pty;
    struct stat node{};
    ASSERT_EQ(stat(pty.SlavePath().c_str(), &node), 0);
    SHidDeviceInfo info;
    info.devicePath = pty.SlavePath();
    info.hasDeviceNumber = true;
    // st_rdev is the number of the device the node stands for; st_dev would be that of the file
    // system holding the node.
    info.deviceMajor = major(node.st_rdev);
    info.deviceMinor = minor(node.st_rdev);
    CHidDevice first;
    ASSERT_TRUE(first.Open(info)) << first.GetLastError();
    CHidDevice second;
    // The second opener is turned away with EBUSY while the first holds the node. Close has to
    // give up that claim, or the last Open would fail as well.
    EXPECT_FALSE(second.Open(info));
    EXPECT_EQ(second.GetLastError(), EBUSY);
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Open(info)) << second.GetLastError();
}

TEST(HidDevice, ReportLengthsComeFromTheDescriptor)
{
    // Expected lengths are whole bytes plus one for the id, taken from the longest report of each
    // kind. For "controller", 53 items of 8 bits make 53 + 1 = 54 and 17 make 18. For "numbered",
    // report 1 has 3 + 5 bits, so 1 + 1 = 2, and report 2 has 16 bits, so 2 + 1 = 3; the input
    // length is 3. A kind that does not occur stays 0, without the id byte.
    const struct
    {
        const char* what;
        // For "stack and long items" the output is counted with 7, so 7 + 1 = 8, and after the pop
        // the input is counted with 2 again, so 2 + 1 = 3. The item 0x96 in "cut short item"
        // announces two data bytes where one is left.
        std::vector<BYTE> descriptor;
        bool valid;
        SHidReportLengths lengths;
    } cases[] = {
        // Usage page (vendor), usage, collection, report size 8, count 53 input, count 17 output.
        {"controller",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x35, 0x81, 0x02, 0x95, 0x11, 0x91, 0x02,
          0xC0},
         true,
         {54, 18, 0, false}},
        // Report 1: 3 bits and 5 bits input; report 2: 16 bits input, 4 feature bytes.
        {"numbered",
         {0x85, 0x01, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x01, 0x85, 0x02, 0x75,
          0x10, 0x81, 0x02, 0x75, 0x08, 0x95, 0x04, 0xB1, 0x02},
         true,
         {3, 0, 5, true}},
        // Push keeps size 8 and count 2 across a pop; a long item and a 4-byte item carry 0x85
        // and 0x81 bytes as data only.
        {"stack and long items",
         {0xFE, 0x02, 0x10, 0x85, 0x81, 0x27, 0x81, 0x85, 0x81, 0x85, 0x75, 0x08, 0x95, 0x02, 0xA4, 0x95,
          0x07, 0x91, 0x02, 0xB4, 0x81, 0x02},
         true,
         {3, 8, 0, false}},
        // A report of 2^32-1 items of 2^32-1 bits is capped at hidraw's limit.
        {"huge", {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}, true, {4096, 0, 0, false}},
        {"cut short item", {0x75, 0x08, 0x96, 0x01}, false, {}},
        {"cut long item", {0xFE}, false, {}},
        {"pop without push", {0xB4}, false, {}},
        {"empty", {}, true, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from wrong values, so that a parser that leaves its result untouched is noticed,
        // also for the refused descriptors.
        SHidReportLengths lengths{9, 9, 9, true};
        EXPECT_EQ(ParseHidReportDescriptor(c.descriptor.data(), c.descriptor.size(), lengths), c.valid);
        EXPECT_EQ(lengths.input, c.lengths.input);
        EXPECT_EQ(lengths.output, c.lengths.output);
        EXPECT_EQ(lengths.feature, c.lengths.feature);
        EXPECT_EQ(lengths.numbered, c.lengths.numbered);
    }
    SHidReportLengths lengths;
    EXPECT_FALSE(ParseHidReportDescriptor(nullptr, 4, lengths));
}

TEST(HidDevice, ReportsTakeTheirDescriptorLengths)
{
    SReportLink link;
    ASSERT_TRUE(link.valid);
    CHidDevice device;
    // The lengths include the id byte, as the descriptor parser counts them: output 5 is the id
    // and 4 data bytes.
    ASSERT_TRUE(device.Attach(link.fds[0], {.input = 6, .output = 5, .feature = 0, .numbered = false}));
    DWORD count = 0;
    const BYTE shortReport[] = {0x00, 0x11, 0x22};
    ASSERT_TRUE(device.WriteReport(shortReport, sizeof shortReport, count));
    // The count is that of the caller's 3 bytes, although 5 go out after filling with zeros. A
    // caller comparing it with its own length sees a complete write.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(link.Receive(), (std::vector<BYTE>{0x00, 0x11, 0x22, 0x00, 0x00}));
    // Six bytes do not fit an output length of 5. Too long a report is refused and not cut, unlike
    // on the input side.
    const BYTE longReport[] = {0x00, 1, 2, 3, 4, 5};
    EXPECT_FALSE(device.WriteReport(longReport, sizeof longReport, count));
    EXPECT_EQ(device.GetLastError(), EMSGSIZE);

    // A short input report is filled to its length; a buffer shorter than that cuts it.
    link.Send({0xA1, 0xA2});
    BYTE buffer[8];
    // The 0xEE pattern shows that the three trailing zeros were written by ReadReport and were not
    // left over in the buffer.
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_TRUE(device.ReadReport(buffer, sizeof buffer, count, 1000));
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + count), (std::vector<BYTE>{0x00, 0xA1, 0xA2, 0x00, 0x00, 0x00}));
    link.Send({0xB1, 0xB2, 0xB3, 0xB4, 0xB5});
    // The report would be 6 bytes with its id. The buffer takes 3, so the id and two data bytes
    // remain.
    ASSERT_TRUE(device.ReadReport(buffer, 3, count, 1000));
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + count), (std::vector<BYTE>{0x00, 0xB1, 0xB2}));
}

TEST(HidDevice, EnumerationReadsIdsFromTheClassFolder)
{
    SHidDeviceInfo info;
    EXPECT_TRUE(ParseHidDeviceUevent("DRIVER=hid-generic\nHID_ID=0003:0000C251:00002303\n"
                                     "HID_NAME=Maker ZUNA2\nHID_UNIQ=0123\n",
                                     info));
    // HID_ID holds bus, vendor and product in hexadecimal, so 0003:0000C251:00002303 gives 3,
    // 0xC251 and 0x2303.
    EXPECT_EQ(info.busType, 3);
    EXPECT_EQ(info.vendorId, 0xC251);
    EXPECT_EQ(info.productId, 0x2303);
    EXPECT_EQ(info.name, "Maker ZUNA2");
    EXPECT_EQ(info.serialNumber, "0123");
    // A missing HID_ID line, too few fields, digits that are not hexadecimal and empty fields each
    // make the whole text invalid.
    for (const char* bad : {"HID_NAME=x\n", "HID_ID=0003:C251\n", "HID_ID=0003:zz:0001\n", "HID_ID=::\n"})
    {
        SHidDeviceInfo ignored;
        EXPECT_FALSE(ParseHidDeviceUevent(bad, ignored)) << bad;
    }

    char pattern[] = "/tmp/zuna-hidraw-XXXXXX";
    const std::string root = mkdtemp(pattern) ? pattern : "";
    ASSERT_FALSE(root.empty());
    // Builds the part of the hidraw class folder that enumeration reads: a folder for each node,
    // with device/uevent inside when text is given.
    auto makeNode = [&](const std::string& name, const char* uevent) {
        std::filesystem::create_directories(root + "/" + name + "/device");
        if (uevent)
            std::ofstream(root + "/" + name + "/device/uevent") << uevent;
    };
    makeNode("hidraw10", "HID_ID=0003:0000C251:00000002\n");
    makeNode("hidraw2", "HID_ID=0003:0000046D:0000C077\n");
    makeNode("hidraw3", nullptr);  // no uevent: skipped
    // The uevent is good, so it is the name that keeps this one out: what follows "hidraw" must be
    // a number.
    makeNode("hidrawX", "HID_ID=0003:0000C251:00000002\n");
    std::ofstream(root + "/hidraw10/dev") << "240:10\n";
    // A device number that cannot be parsed does not drop the node. It is listed with
    // hasDeviceNumber false.
    std::ofstream(root + "/hidraw2/dev") << "240:x\n";
    const BYTE descriptor[] = {0x75, 0x08, 0x95, 0x35, 0x81, 0x02, 0x95, 0x11, 0x91, 0x02};
    std::ofstream(root + "/hidraw10/device/report_descriptor", std::ios::binary)
        .write(reinterpret_cast<const char*>(descriptor), sizeof descriptor);
    // The first argument is where the nodes are looked up, the second only the folder put in front
    // of their names in devicePath.
    const auto devices = EnumerateHidDevices(root, "/dev");
    ASSERT_EQ(devices.size(), 2u);
    // Order goes by number: as plain text "hidraw10" would come before "hidraw2".
    EXPECT_EQ(devices[0].devicePath, "/dev/hidraw2");
    EXPECT_EQ(devices[0].vendorId, 0x046D);
    EXPECT_FALSE(devices[0].hasDeviceNumber);
    EXPECT_EQ(devices[0].reports.input, 0u);
    EXPECT_EQ(devices[1].nodeName, "hidraw10");
    EXPECT_EQ(devices[1].devicePath, "/dev/hidraw10");
    EXPECT_EQ(devices[1].productId, 0x0002);
    EXPECT_TRUE(devices[1].hasDeviceNumber);
    EXPECT_EQ(devices[1].deviceMajor, 240u);
    EXPECT_EQ(devices[1].deviceMinor, 10u);
    // 0x35 is 53 input bytes and 0x11 is 17 output bytes, each plus the id byte: 54 and 18.
    // hidraw2 has no descriptor file and keeps 0.
    EXPECT_EQ(devices[1].reports.input, 54u);
    EXPECT_EQ(devices[1].reports.output, 18u);

    // One device by its node name, which never leads out of the class folder.
    const SHidFolders folders{root, "/dev"};
    EXPECT_TRUE(FindHidDevice(folders, "hidraw10", info));
    EXPECT_EQ(info.deviceMinor, 10u);
    for (const char* name : {"hidraw3", "hidraw4", "hidrawX", "../hidraw10", "hidraw10/..", ""})
        EXPECT_FALSE(FindHidDevice(folders, name, info)) << name;
    std::filesystem::remove_all(root);

    EXPECT_TRUE(EnumerateHidDevices("/nonexistent/hidraw").empty());
}

TEST(HidDevice, InterfacePathsNameTheNodeAndItsIds)
{
    SHidDeviceInfo device;
    device.nodeName = "hidraw3";
    device.vendorId = 0xC251;
    device.productId = 0x2303;
    // The ids are written as four lower-case hexadecimal digits each; the parser below insists on
    // four.
    EXPECT_EQ(HidInterfacePath(device), "hid#vid_c251&pid_2303#hidraw3");

    const struct
    {
        const char* path;
        bool valid;
        const char* node;
    } cases[] = {
        {"hid#vid_c251&pid_2303#hidraw3", true, "hidraw3"},
        {"HID#VID_C251&PID_2303#HIDRAW3", true, "hidraw3"},  // as the registry keeps it
        {"hid#vid_c251&pid_2303#hidraw", false, ""},
        {"hid#vid_c251&pid_2303#hidraw3/..", false, ""},
        {"hid#vid_c251&pid_2303#../hidraw3", false, ""},
        {"hid#vid_c25&pid_2303#hidraw3", false, ""},
        {"hid#vid_c251&pid_23g3#hidraw3", false, ""},
        {"/dev/hidraw3", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases)
    {
        // Fresh variables for each row keep an earlier result from standing in for one the parser
        // did not set.
        std::string node;
        WORD vendorId = 0;
        WORD productId = 0;
        EXPECT_EQ(ParseHidInterfacePath(c.path, node, vendorId, productId), c.valid) << c.path;
        // The outputs are checked for accepted paths only; what a refused path leaves in them is
        // not laid down here.
        if (c.valid)
        {
            EXPECT_EQ(node, c.node);
            EXPECT_EQ(vendorId, 0xC251);
            EXPECT_EQ(productId, 0x2303);
        }
    }
}

}  // namespace
}  // namespace HidDeviceTestLocal
