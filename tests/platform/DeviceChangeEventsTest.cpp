/*
 * Exercises the process-wide source of device change events: subscribing, posting, parsing kernel
 * messages and running the kernel watch. Posted events go to the subscribers in the order they
 * subscribed, and a subscription ends through the number that Subscribe returned. The parser turns
 * a block of zero-terminated KEY=value fields into an event, or refuses it. Because the source is
 * a single shared instance, each test must remove its subscribers and stop the watch before it
 * ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/DeviceChangeEvents.h"

namespace DeviceChangeEventsTestLocal
{
namespace
{

namespace
{
// Ends each field with a zero byte, the last one too, as kernel messages do. The result therefore
// holds embedded zeros and has to be passed on with its size.
std::string Uevent(std::initializer_list<const char*> fields)
{
    std::string text;
    for (const char* field : fields)
    {
        text += field;
        text += '\0';
    }
    return text;
}
} // namespace

TEST(DeviceChangeEvents, PostedEventsReachEverySubscriberInOrder)
{
    auto& source = CDeviceChangeSource::Instance();
    std::vector<std::string> seen;
    const DWORD first = source.Subscribe([&](const SDeviceChangeEvent& e) { seen.push_back("1 " + e.devicePath); });
    const DWORD second = source.Subscribe([&](const SDeviceChangeEvent& e) {
        seen.push_back(std::string("2 ") + (e.change == EDeviceChange::Arrived ? "arrived" : "removed"));
    });
    // Zero is never a valid subscription here, so callers can use it for "none".
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);

    source.Post({EDeviceClass::ComPort, EDeviceChange::Arrived, "/dev/ttyUSB0"});
    EXPECT_TRUE(source.Unsubscribe(first));
    // A number works once; the second attempt reports that nothing was removed.
    EXPECT_FALSE(source.Unsubscribe(first));
    source.Post({EDeviceClass::UsbDevice, EDeviceChange::Removed, ""});
    // The callbacks capture local variables by reference, so leaving one subscribed would let a
    // later test's event write to a dead stack frame.
    EXPECT_TRUE(source.Unsubscribe(second));
    source.Post({EDeviceClass::UsbDevice, EDeviceChange::Arrived, ""});
    EXPECT_EQ(seen, (std::vector<std::string>{"1 /dev/ttyUSB0", "2 arrived", "2 removed"}));
}

TEST(DeviceChangeEvents, UnsubscribeWaitsForARunningCallAndMayComeFromWithin)
{
    auto& source = CDeviceChangeSource::Instance();
    std::atomic<bool> inCall{false};
    std::atomic<bool> callDone{false};
    const DWORD slow = source.Subscribe([&](const SDeviceChangeEvent&) {
        inCall = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        callDone = true;
    });
    std::thread poster([&] { source.Post({}); });
    // Waits until the callback is running, so that the Unsubscribe below really meets a call in
    // progress.
    while (!inCall)
        std::this_thread::yield();
    EXPECT_TRUE(source.Unsubscribe(slow));
    EXPECT_TRUE(callDone);  // the unsubscribe returned only after the call ended
    poster.join();

    int calls = 0;
    DWORD self = 0;
    // Unsubscribing from inside the callback must not wait for the running call to end, since that
    // call is itself waiting for Unsubscribe. The number is captured by reference because it is
    // assigned only after the lambda has been made.
    self = source.Subscribe([&](const SDeviceChangeEvent&) {
        ++calls;
        EXPECT_TRUE(source.Unsubscribe(self));
    });
    source.Post({});
    source.Post({});
    // The second event finds the subscription gone, so the count stays at one.
    EXPECT_EQ(calls, 1);
}

TEST(DeviceChangeEvents, KernelEventsOfUsbDevicesAndSerialPorts)
{
    // Where taken is false the remaining members are placeholders and go unchecked. The DEVNAME
    // value gets "/dev/" in front, so "bus/usb/001/002" becomes "/dev/bus/usb/001/002". The name
    // "ttyS../../etc" begins like a serial port but is refused, as it would lead out of that
    // folder. The message cut short is 11 + 14 + 15 = 40 bytes long, which leaves out the last
    // zero.
    const struct
    {
        std::string text;
        bool taken;
        EDeviceClass deviceClass;
        EDeviceChange change;
        const char* path;
    } cases[] = {
        {Uevent({"add@/devices/pci0000:00/usb1/1-1", "ACTION=add", "SUBSYSTEM=usb", "DEVTYPE=usb_device",
                 "DEVNAME=bus/usb/001/002"}),
         true, EDeviceClass::UsbDevice, EDeviceChange::Arrived, "/dev/bus/usb/001/002"},
        {Uevent({"remove@/devices/x/ttyUSB0", "ACTION=remove", "SUBSYSTEM=tty", "DEVNAME=ttyUSB0"}), true,
         EDeviceClass::ComPort, EDeviceChange::Removed, "/dev/ttyUSB0"},
        {Uevent({"ACTION=add", "SUBSYSTEM=tty", "DEVNAME=ttyACM3"}), true, EDeviceClass::ComPort,
         EDeviceChange::Arrived, "/dev/ttyACM3"},
        // The node of a HID device, which the HID services list once it is there.
        {Uevent({"add@/devices/x/0003:C251:2303.0001/hidraw/hidraw2", "ACTION=add", "SUBSYSTEM=hidraw",
                 "DEVNAME=hidraw2"}),
         true, EDeviceClass::UsbDevice, EDeviceChange::Arrived, "/dev/hidraw2"},
        {Uevent({"ACTION=remove", "SUBSYSTEM=hidraw", "DEVNAME=hidraw2"}), true, EDeviceClass::UsbDevice,
         EDeviceChange::Removed, "/dev/hidraw2"},
        // An interface of a USB device, a terminal, a volume, another action: not ours.
        {Uevent({"ACTION=add", "SUBSYSTEM=usb", "DEVTYPE=usb_interface"}), false, {}, {}, ""},
        {Uevent({"ACTION=add", "SUBSYSTEM=tty", "DEVNAME=tty5"}), false, {}, {}, ""},
        {Uevent({"ACTION=add", "SUBSYSTEM=block", "DEVNAME=sdb1"}), false, {}, {}, ""},
        {Uevent({"ACTION=change", "SUBSYSTEM=tty", "DEVNAME=ttyUSB0"}), false, {}, {}, ""},
        {Uevent({"ACTION=add", "SUBSYSTEM=tty", "DEVNAME=ttyS../../etc"}), false, {}, {}, ""},
        // Cut short, without a closing zero.
        {std::string("ACTION=add\0SUBSYSTEM=tty\0DEVNAME=ttyUSB1", 40), true, EDeviceClass::ComPort,
         EDeviceChange::Arrived, "/dev/ttyUSB1"},
        {"", false, {}, {}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        SDeviceChangeEvent event;
        // Stops at a wrong verdict, because the fields of the event mean something only after a
        // successful parse.
        ASSERT_EQ(ParseKernelDeviceEvent(c.text.data(), c.text.size(), event), c.taken);
        if (!c.taken)
            continue;
        EXPECT_EQ(event.deviceClass, c.deviceClass);
        EXPECT_EQ(event.change, c.change);
        EXPECT_EQ(event.devicePath, c.path);
    }
    SDeviceChangeEvent event;
    // A null buffer is refused even though the length claims ten bytes.
    EXPECT_FALSE(ParseKernelDeviceEvent(nullptr, 10, event));
}

TEST(DeviceChangeEvents, KernelWatchStartsWhereAvailableAndStops)
{
    auto& source = CDeviceChangeSource::Instance();
    // Kernel events may be unavailable where the tests run, for instance in a restricted
    // environment; that is a skip and not a failure.
    if (!source.StartKernelWatch())
        GTEST_SKIP() << "no kernel device events here";
    EXPECT_TRUE(source.IsKernelWatchRunning());
    // Starting a running watch succeeds without being counted: the single stop below ends it
    // despite two starts.
    EXPECT_TRUE(source.StartKernelWatch());
    source.StopKernelWatch();
    EXPECT_FALSE(source.IsKernelWatchRunning());
    // Stopping a watch that is not running must simply return.
    source.StopKernelWatch();
}

}  // namespace
}  // namespace DeviceChangeEventsTestLocal
