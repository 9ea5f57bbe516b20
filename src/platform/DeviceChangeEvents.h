#pragma once
// Device-change events: a USB device or a serial port arrived or was removed. They take the
// place of the system notifications that the plug-in watch of the serial stacks waits for.
//
// One process-wide source delivers every posted event to all subscribers, on the thread that
// posts it; a subscriber only notes the event (it queues it for its own worker) and returns.
// Tests post events directly. Where the kernel's device events can be read (a netlink uevent
// socket), a watch thread posts them as they come.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Types.h"

enum class EDeviceClass
{
    UsbDevice,  // a USB device as a whole, or the hidraw node of a HID device
    ComPort,    // a serial port (tty)
};

enum class EDeviceChange
{
    Arrived,
    Removed,
};

struct SDeviceChangeEvent
{
    EDeviceClass deviceClass = EDeviceClass::UsbDevice;
    EDeviceChange change = EDeviceChange::Arrived;
    std::string devicePath;  // the device node, such as /dev/ttyUSB0; may be empty
};

using DeviceChangeSubscriber = std::function<void(const SDeviceChangeEvent& event)>;

class CDeviceChangeSource
{
public:
    static CDeviceChangeSource& Instance();

    // Returns the subscription's id (never 0).
    DWORD Subscribe(DeviceChangeSubscriber subscriber);
    // After this returns, the subscriber is not called again and no call of it still runs
    // (unless the subscriber itself unsubscribes from within its call). False for an unknown id.
    bool Unsubscribe(DWORD id);

    // Delivers the event to every subscriber, in the order they subscribed.
    void Post(const SDeviceChangeEvent& event);

    // Starts the thread that posts the kernel's events; false where they cannot be read.
    bool StartKernelWatch();
    void StopKernelWatch();
    bool IsKernelWatchRunning();

private:
    CDeviceChangeSource() = default;
    // The one source lives as long as the process.
    ~CDeviceChangeSource() = delete;
    struct SSubscription;
    void WatchKernel(int socket, int stopReader);

    std::mutex m_guard;
    std::vector<std::shared_ptr<SSubscription>> m_subscriptions;
    DWORD m_nextId = 1;

    std::mutex m_watchGuard;
    std::thread m_watch;
    pid_t m_watchProcess = 0; // the process whose thread m_watch is
    int m_stopWriter = -1;
};

// Reads one kernel device event (the uevent text: "ACTION=add", "SUBSYSTEM=tty",
// "DEVNAME=ttyUSB0", ..., separated by zero bytes). True when it is an arrival or removal of a
// USB device, of a HID device's hidraw node or of a serial port; the path is then /dev/
// followed by the device name.
bool ParseKernelDeviceEvent(const char* data, size_t size, SDeviceChangeEvent& event);
