/*
 * Turns bursts of device arrivals and removals into one refresh of the watched interfaces.
 * Subscriptions queue each matching event under a lock; the worker swaps the queue out, notes when
 * the first change was handled and, once the watch's delay has passed, calls the watch. The
 * pending flag and change time have no lock, so dispatching and checking belong on one thread. A
 * handle must exist before registration.
 */
#include "interface/InterfacePlugInWnd.h"

#include <cstring>

#include "interface/InterfacePlugInWatch.h"
#include "platform/Clock.h"
#include "platform/DeviceChangeEvents.h"

namespace
{
struct SDeviceClassRow
{
    const char* classId;
    EDeviceClass deviceClass;
};

// The row order picks the slot in m_registrations, which holds two entries; a third row needs a
// third slot, since the loop indexes without a check.
constexpr SDeviceClassRow k_DeviceClasses[] = {
    {k_DeviceClass_UsbDevices, EDeviceClass::UsbDevice},
    {k_DeviceClass_ComPorts, EDeviceClass::ComPort},
};

std::atomic<DWORD> g_nextHandle{1};
} // namespace

CInterfacePlugInWnd::~CInterfacePlugInWnd()
{
    Destroy();
}

BOOL CInterfacePlugInWnd::Create()
{
    if (HasHandle())
        return FALSE;
    DWORD handle = g_nextHandle.fetch_add(1);
    // Zero means no handle, so when the counter wraps past 0xFFFFFFFF the next value is taken.
    if (handle == 0)
        handle = g_nextHandle.fetch_add(1);
    // Stored before OnCreate, because RegisterForDeviceNotification returns 0 while there is no
    // handle.
    m_handle.store(handle);
    OnCreate();
    return TRUE;
}

BOOL CInterfacePlugInWnd::Destroy()
{
    for (DWORD& registration : m_registrations)
    {
        if (registration)
            CDeviceChangeSource::Instance().Unsubscribe(registration);
        registration = 0;
    }
    {
        // Cleared after the subscriptions end; in the other order a new event could be queued
        // behind the clearing.
        std::lock_guard<std::mutex> lock(m_queueGuard);
        m_queue.clear();
    }
    return m_handle.exchange(0) != 0 ? TRUE : FALSE;
}

int CInterfacePlugInWnd::OnCreate()
{
    RegisterForDeviceInterfaces();
    return 0;
}

BOOL CInterfacePlugInWnd::RegisterForDeviceInterfaces()
{
    // The kernel's own events where this machine offers them; tests post theirs directly.
    CDeviceChangeSource::Instance().StartKernelWatch();
    BOOL result = TRUE;
    size_t slot = 0;
    for (const SDeviceClassRow& row : k_DeviceClasses)
    {
        // Registering again replaces the subscription; otherwise the old one would stay and queue
        // each change twice.
        if (m_registrations[slot])
            CDeviceChangeSource::Instance().Unsubscribe(m_registrations[slot]);
        m_registrations[slot] = RegisterForDeviceNotification(row.classId);
        if (!m_registrations[slot])
            result = FALSE;
        ++slot;
    }
    return result;
}

DWORD CInterfacePlugInWnd::RegisterForDeviceNotification(const char* classId)
{
    const SDeviceClassRow* pRow = nullptr;
    for (const SDeviceClassRow& row : k_DeviceClasses)
        if (std::strcmp(row.classId, classId) == 0)
            pRow = &row;
    if (!pRow || !HasHandle())
        return 0;
    const EDeviceClass deviceClass = pRow->deviceClass;
    return CDeviceChangeSource::Instance().Subscribe(
        [this, deviceClass](const SDeviceChangeEvent& event)
        {
            // Both subscriptions run this same code, so the class check keeps one event from being
            // queued by both.
            if (event.deviceClass != deviceClass)
                return;
            SMessage message;
            message.event = event.change == EDeviceChange::Arrived ? k_DeviceEvent_Arrival
                                                                   : k_DeviceEvent_RemoveComplete;
            message.header.size = sizeof(SDeviceNotificationHeader);
            message.header.deviceType = k_DeviceType_DeviceInterface;
            Queue(message);
        });
}

void CInterfacePlugInWnd::Queue(const SMessage& message)
{
    std::lock_guard<std::mutex> lock(m_queueGuard);
    m_queue.push_back(message);
}

BOOL CInterfacePlugInWnd::DispatchPendingMessages()
{
    std::deque<SMessage> messages;
    {
        // Held for the swap only, so posting threads do not wait for the handlers.
        std::lock_guard<std::mutex> lock(m_queueGuard);
        messages.swap(m_queue);
    }
    for (const SMessage& message : messages)
        OnDeviceChange(message.event, &message.header);
    return messages.empty() ? FALSE : TRUE;
}

LONG CInterfacePlugInWnd::OnDeviceChange(DWORD event, const SDeviceNotificationHeader* pHeader)
{
    if (event != k_DeviceEvent_Arrival && event != k_DeviceEvent_RemoveComplete)
        return 0;
    if (!pHeader || (pHeader->deviceType != k_DeviceType_DeviceInterface &&
                     pHeader->deviceType != k_DeviceType_Port))
        return 0;
    CInterfacePlugInWatch* pWatch = m_pWatch.load();
    // Later changes of a burst do not move its start.
    if (pWatch && !m_updatePending)
    {
        m_updatePending = 1;
        m_changeTime = pWatch->GetClock().TickCount();
    }
    return 0;
}

BOOL CInterfacePlugInWnd::CheckPendingUpdate()
{
    CInterfacePlugInWatch* pWatch = m_pWatch.load();
    if (!pWatch || !m_updatePending)
        return FALSE;
    DWORD delay = 0;
    pWatch->GetUpdateDelay(&delay);
    // Tick counts wrap; their 32-bit difference stays right across one wrap.
    const DWORD elapsed = pWatch->GetClock().TickCount() - m_changeTime;
    // With a delay of 100, a change at 0xFFFFFFF0 and a count of 0x60 give 112, which passes;
    // exactly 100 still waits.
    if (elapsed <= delay)
        return FALSE;
    // The burst is taken before the refresh runs: the receiver is not touched after it.
    m_updatePending = 0;
    m_changeTime = 0;
    // Changes queued while this runs are dispatched on a later pass and start a new burst.
    pWatch->UpdateInterfaces();
    return TRUE;
}
