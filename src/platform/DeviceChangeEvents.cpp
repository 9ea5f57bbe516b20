/*
 * Fans device arrivals and removals out to registered callbacks, on whichever thread calls Post. A
 * watch thread receives kernel uevents from a netlink socket, has ParseKernelDeviceEvent filter
 * and translate each one, and hands the accepted ones to Post. The subscription list and the watch
 * thread's state have a mutex each, and every subscription has a further lock that is held around
 * its callback. A pipe carries the stop request to the watch thread.
 */
#include "platform/DeviceChangeEvents.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/Module.h"

struct CDeviceChangeSource::SSubscription
{
    DWORD id = 0;
    DeviceChangeSubscriber subscriber;
    // Held for each call, so that an unsubscribe waits for a running call; recursive so that a
    // subscriber may unsubscribe itself.
    std::recursive_mutex calling;
    // Cleared under calling by Unsubscribe. A Post that copied the list before the erase still
    // reaches this subscription, and the flag keeps it from making the call.
    bool active = true;
};

CDeviceChangeSource& CDeviceChangeSource::Instance()
{
    // Never destroyed: subscribers kept in static storage (a host's application object) end
    // after the function-local statics of this module and unsubscribe then. The kernel watch
    // ends with the module: its thread runs this module's code, which an unload takes away.
    static CDeviceChangeSource* const pSource = [] {
        auto* pNew = new CDeviceChangeSource;
        CallAtModuleExit([](void* pThis) { static_cast<CDeviceChangeSource*>(pThis)->StopKernelWatch(); },
                         pNew);
        return pNew;
    }();
    return *pSource;
}

DWORD CDeviceChangeSource::Subscribe(DeviceChangeSubscriber subscriber)
{
    auto subscription = std::make_shared<SSubscription>();
    subscription->subscriber = std::move(subscriber);
    std::lock_guard<std::mutex> lock(m_guard);
    subscription->id = m_nextId++;
    // Keeps 0 from being handed out: after id 4294967295 the counter wraps to 0 and is moved on to
    // 1.
    if (m_nextId == 0)
        m_nextId = 1;
    m_subscriptions.push_back(subscription);
    return subscription->id;
}

bool CDeviceChangeSource::Unsubscribe(DWORD id)
{
    // Keeps the subscription alive after the erase; declared before waitForCall, so that the mutex
    // is unlocked before it can be destroyed.
    std::shared_ptr<SSubscription> found;
    {
        std::lock_guard<std::mutex> lock(m_guard);
        for (auto it = m_subscriptions.begin(); it != m_subscriptions.end(); ++it)
            if ((*it)->id == id)
            {
                found = *it;
                m_subscriptions.erase(it);
                break;
            }
    }
    if (!found)
        return false;
    // Taken only after m_guard is released: a running callback may itself call Subscribe or
    // Unsubscribe, which need m_guard, and waiting for it with m_guard held would deadlock.
    std::lock_guard<std::recursive_mutex> waitForCall(found->calling);
    found->active = false;
    return true;
}

void CDeviceChangeSource::Post(const SDeviceChangeEvent& event)
{
    std::vector<std::shared_ptr<SSubscription>> subscriptions;
    {
        std::lock_guard<std::mutex> lock(m_guard);
        // Works on a copy, so that callbacks may change the list during delivery; a subscriber
        // added meanwhile gets later events only.
        subscriptions = m_subscriptions;
    }
    for (const auto& subscription : subscriptions)
    {
        // Also keeps two threads that post at once from running the same callback side by side.
        std::lock_guard<std::recursive_mutex> call(subscription->calling);
        if (subscription->active && subscription->subscriber)
            subscription->subscriber(event);
    }
}

bool ParseKernelDeviceEvent(const char* data, size_t size, SDeviceChangeEvent& event)
{
    if (!data)
        return false;
    std::string action, subsystem, deviceType, deviceName;
    size_t start = 0;
    while (start < size)
    {
        // A last field without its zero byte ends at size; start then becomes size + 1, which ends
        // the loop. A field without '=', such as a leading "add@/devices/...", is skipped.
        const void* zero = std::memchr(data + start, '\0', size - start);
        const size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
        const std::string field(data + start, end - start);
        start = end + 1;
        const size_t equals = field.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = field.substr(0, equals);
        const std::string value = field.substr(equals + 1);
        if (key == "ACTION")
            action = value;
        else if (key == "SUBSYSTEM")
            subsystem = value;
        else if (key == "DEVTYPE")
            deviceType = value;
        else if (key == "DEVNAME")
            deviceName = value;
    }
    // Other actions, such as "change" or "bind", are dropped. Whenever the result is false, event
    // is left as the caller passed it.
    if (action != "add" && action != "remove")
        return false;
    // A device name leads below /dev only.
    if (deviceName.find("..") != std::string::npos || (!deviceName.empty() && deviceName[0] == '/'))
        return false;
    // A HID device's node comes after its USB device: its own event is the one after which
    // the HID services list it.
    if ((subsystem == "usb" && deviceType == "usb_device") ||
        (subsystem == "hidraw" && deviceName.compare(0, 6, "hidraw") == 0))
        event.deviceClass = EDeviceClass::UsbDevice;
    else if (subsystem == "tty" && (deviceName.compare(0, 6, "ttyUSB") == 0 ||
                                    deviceName.compare(0, 6, "ttyACM") == 0 ||
                                    deviceName.compare(0, 4, "ttyS") == 0))
        event.deviceClass = EDeviceClass::ComPort;
    else
        return false;
    event.change = action == "add" ? EDeviceChange::Arrived : EDeviceChange::Removed;
    // ACTION=add, SUBSYSTEM=tty and DEVNAME=ttyUSB0 give ComPort, Arrived and /dev/ttyUSB0. Only a
    // USB device can get here without a name, as the other two classes are recognized by theirs.
    event.devicePath = deviceName.empty() ? std::string() : "/dev/" + deviceName;
    return true;
}

bool CDeviceChangeSource::StartKernelWatch()
{
    std::lock_guard<std::mutex> lock(m_watchGuard);
    if (m_watch.joinable())
        return true;
    const int socketFd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (socketFd < 0)
        return false;
    struct sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;  // the kernel's own events
    int stop[2] = {-1, -1};
    if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        pipe2(stop, O_CLOEXEC) != 0)
    {
        close(socketFd);
        return false;
    }
    m_stopWriter = stop[1];
    const int stopReader = stop[0];
    // Once the thread starts, it owns socketFd and stopReader and closes them when its loop ends.
    // If it cannot be started, nobody else will, so all three descriptors are closed here.
    try
    {
        m_watch = std::thread([this, socketFd, stopReader] { WatchKernel(socketFd, stopReader); });
        m_watchProcess = getpid();
    }
    catch (...)
    {
        close(socketFd);
        close(stopReader);
        close(m_stopWriter);
        m_stopWriter = -1;
        return false;
    }
    return true;
}

// Wakes the watch thread through the pipe, as its poll has no timeout, and waits until it has
// ended, including a callback it is running. A subscriber must not call this on the watch thread,
// which would then join itself. The watch can be started again afterwards.
void CDeviceChangeSource::StopKernelWatch()
{
    std::lock_guard<std::mutex> lock(m_watchGuard);
    // A process forked from the one that started the watch has no such thread to wait for.
    if (!m_watch.joinable() || getpid() != m_watchProcess)
        return;
    (void)!write(m_stopWriter, "x", 1);
    m_watch.join();
    close(m_stopWriter);
    m_stopWriter = -1;
}

bool CDeviceChangeSource::IsKernelWatchRunning()
{
    std::lock_guard<std::mutex> lock(m_watchGuard);
    // True from a successful start until StopKernelWatch has joined the thread.
    return m_watch.joinable();
}

void CDeviceChangeSource::WatchKernel(int socketFd, int stopReader)
{
    char buffer[8192];
    for (;;)
    {
        struct pollfd watch[2] = {{socketFd, POLLIN, 0}, {stopReader, POLLIN, 0}};
        if (poll(watch, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        // Looked at before the socket, so a stop wins over events still queued there, which are
        // dropped.
        if (watch[1].revents)
            break;
        if (!(watch[0].revents & POLLIN))
            continue;
        struct sockaddr_nl sender{};
        struct iovec part{buffer, sizeof buffer};
        struct msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = recvmsg(socketFd, &message, 0);
        // Only the kernel (sender 0) is believed; a truncated event is dropped.
        if (got <= 0 || sender.nl_pid != 0 || (message.msg_flags & MSG_TRUNC))
            continue;
        SDeviceChangeEvent event;
        if (ParseKernelDeviceEvent(buffer, static_cast<size_t>(got), event))
            Post(event);
    }
    close(socketFd);
    close(stopReader);
}
