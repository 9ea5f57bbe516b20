#pragma once
// The hidden receiver of the device plug-in watch: it stands in for a message-only window that
// has registered for device-change notifications of the USB-device and COM-port classes.
//
// The platform's device-change source calls in on whatever thread posts an event; the receiver
// only queues the notification. Its worker takes the queue off and dispatches it to
// OnDeviceChange, so the handler, the pending flag and the change time live on the worker alone.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "platform/Types.h"

class CInterfacePlugInWatch;

// Device-change events and the device types of their headers.
constexpr DWORD k_DeviceEvent_Arrival = 0x8000;
constexpr DWORD k_DeviceEvent_RemoveComplete = 0x8004;
constexpr DWORD k_DeviceType_Volume = 2;
constexpr DWORD k_DeviceType_Port = 3;
constexpr DWORD k_DeviceType_DeviceInterface = 5;

// The header every device-change notification starts with.
struct SDeviceNotificationHeader
{
    DWORD size = 0;
    DWORD deviceType = 0;
    DWORD reserved = 0;
};

// The device-interface classes the receiver registers for, in registration order.
constexpr const char* k_DeviceClass_UsbDevices = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
constexpr const char* k_DeviceClass_ComPorts = "{86E0D1E0-8089-11D0-9CE4-08003E301F73}";

class CInterfacePlugInWnd
{
public:
    CInterfacePlugInWnd() = default;
    ~CInterfacePlugInWnd();
    CInterfacePlugInWnd(const CInterfacePlugInWnd&) = delete;
    CInterfacePlugInWnd& operator=(const CInterfacePlugInWnd&) = delete;

    // Creates the receiver (it then holds a handle) and runs the creation handler.
    BOOL Create();
    // Ends both registrations and drops what is still queued; FALSE when there was no handle.
    BOOL Destroy();
    BOOL HasHandle() const { return m_handle.load() != 0; }

    // The creation handler: registers for both classes; 0 whatever the registration gives.
    int OnCreate();
    // One registration per class, both attempted; TRUE only when both succeed.
    BOOL RegisterForDeviceInterfaces();

    // Takes the queued notifications off and dispatches each to OnDeviceChange. They are
    // delivered the way the system's sent messages are: all that wait, at one look at the
    // queue, so that a burst is seen as a whole. TRUE when there was any.
    BOOL DispatchPendingMessages();

    // Notes the first change of a burst; always 0.
    LONG OnDeviceChange(DWORD event, const SDeviceNotificationHeader* pHeader);

    void SetPlugInWatch(CInterfacePlugInWatch* pWatch) { m_pWatch.store(pWatch); }
    // Runs the watch's refresh once the burst has settled; TRUE when it ran.
    BOOL CheckPendingUpdate();

private:
    struct SMessage
    {
        DWORD event = 0;
        SDeviceNotificationHeader header;
    };

    DWORD RegisterForDeviceNotification(const char* classId);
    void Queue(const SMessage& message);

    std::atomic<DWORD> m_handle{0};
    std::atomic<CInterfacePlugInWatch*> m_pWatch{nullptr};
    // Worker only
    DWORD m_updatePending = 0;
    DWORD m_changeTime = 0;

    std::mutex m_queueGuard;
    std::deque<SMessage> m_queue;
    // The device-change source's subscriptions, ended with the receiver: the source would
    // otherwise call into a receiver that is gone.
    DWORD m_registrations[2] = {0, 0};
};
