// The simulated IXXAT VCI V3 driver library (libvcinpl.so): the entry points of "vcinpl.dll" on
// the simulated adapters and buses of the process's CanOpenNetwork. Handles are objects of this
// library, checked on every call, so a stale or foreign handle fails like in a real driver.

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "interface/VciV3Api.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/EnvironmentNodes.h"
#include "sim/drivers/SimDriverSupport.h"

using zunasim::CanFrame;
using zunasim::CanOpenNetwork;

namespace
{
constexpr VCIHRESULT k_InvalidArgument = static_cast<VCIHRESULT>(0x80070057);
constexpr VCIHRESULT k_InjectedFailure = static_cast<VCIHRESULT>(0xE0010001);
constexpr VCIHRESULT k_NotInitialised = static_cast<VCIHRESULT>(0xE0010007);

// What a handle is, so that a call finds out without a cast whether it got the kind it takes.
enum class Kind
{
    Enumerator,
    Device,
    Channel,
    Control
};
// Base of what a handle points to. kind is set once by the constructor and lets Find and Release
// check before casting; the virtual destructor lets Objects delete through the base.
struct Object
{
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    const Kind kind;
};
struct Enumerator : Object
{
    static constexpr Kind k_Kind = Kind::Enumerator;
    Enumerator() : Object(k_Kind) {}
    int position = 0;
};
struct Device : Object
{
    static constexpr Kind k_Kind = Kind::Device;
    Device() : Object(k_Kind) {}
    int adapter = 0;
};
// A channel goes from opened through initialised to active, and only an active one sends. id is
// the network's channel number, not the handle the host holds.
struct Channel : Object
{
    static constexpr Kind k_Kind = Kind::Channel;
    Channel() : Object(k_Kind) {}
    int adapter = 0;
    int bus = 0;
    int id = 0;
    bool initialised = false;
    bool active = false;
};
// Keeps its own adapter and bus numbers, as Channel does, so it works on after the device handle
// it came from is closed.
struct Control : Object
{
    static constexpr Kind k_Kind = Kind::Control;
    Control() : Object(k_Kind) {}
    int adapter = 0;
    int bus = 0;
};

// The live handles; what a host left open goes with the library when it is unloaded.
struct Objects : std::set<Object*>
{
    ~Objects()
    {
        for(Object* pObject : *this)
            delete pObject;
    }
};
std::mutex g_mutex;
Objects g_objects;

// Takes ownership of the object. The parameter type turns the pointer into an Object* before it
// becomes a HANDLE; Find and Release cast back to that same type.
HANDLE Register(Object* pObject)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_objects.insert(pObject);
    return pObject;
}

// Looks the address up in the set before reading kind, so an unknown pointer is compared but not
// dereferenced. A device handle passed where a channel is expected gives null because the kinds
// differ.
template <class T>
T* Find(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto* pObject = static_cast<Object*>(handle);
    if(!handle || g_objects.count(pObject) == 0 || pObject->kind != T::k_Kind)
        return nullptr;
    return static_cast<T*>(pObject);
}

// Repeats Find's checks under one lock with the removal, so of two closes of the same handle one
// returns true and the other false.
template <class T>
bool Release(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto* pObject = static_cast<Object*>(handle);
    if(!handle || g_objects.count(pObject) == 0 || pObject->kind != T::k_Kind)
        return false;
    g_objects.erase(pObject);
    delete pObject;
    return true;
}

// The nodes a host names in the environment come with the first call; later calls find the
// network at once.
CanOpenNetwork& Net()
{
    // Runs once, even with several threads calling first: the others wait until the nodes are
    // added. CanFrame and CanOpenNetwork are named singly from zunasim above; a using directive
    // for the whole namespace would make calls to Net ambiguous with zunasim::Net.
    static CanOpenNetwork& network = []() -> CanOpenNetwork& {
        zunasim::AddNodesFromEnvironment();
        return CanOpenNetwork::Instance();
    }();
    return network;
}

void FillInfo(int adapter, VciDeviceInfo* pInfo)
{
    std::memset(pInfo, 0, sizeof(*pInfo));
    // Ids are the adapter index plus one, and vciDeviceOpen subtracts it again: adapter 0 gets id
    // 1, and id 0 opens nothing.
    pInfo->vciObjectId.lowPart = static_cast<DWORD>(adapter + 1);
    const std::string description = Net().GetAdapterDescription(adapter);
    std::strncpy(pInfo->description, description.c_str(), sizeof(pInfo->description) - 1);
    std::strncpy(pInfo->manufacturer, "IXXAT (simulated)", sizeof(pInfo->manufacturer) - 1);
    pInfo->driverMajorVersion = 3;
}
} // namespace

// The first call of any entry point brings the environment's nodes.
#define ZUNA_SIM_FAULT(name)                                                                     \
    Net();                                                                                       \
    if(ZUNA_SIM_CALL_FAILS(name))                                                                \
        return k_InjectedFailure;

ZUNA_SIM_EXPORT VCIHRESULT vciEnumDeviceOpen(HANDLE* pEnumerator)
{
    ZUNA_SIM_FAULT(vciEnumDeviceOpen)
    if(!pEnumerator)
        return k_InvalidArgument;
    *pEnumerator = Register(new Enumerator);
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT vciEnumDeviceNext(HANDLE enumerator, VciDeviceInfo* pInfo)
{
    ZUNA_SIM_FAULT(vciEnumDeviceNext)
    auto* p = Find<Enumerator>(enumerator);
    if(!p || !pInfo)
        return k_InvalidArgument;
    if(p->position >= Net().GetAdapterCount())
        return k_Vci_NoMoreItems;
    // Takes the current index, then advances. An injected failure or the end of the list returns
    // earlier and leaves the position alone, so a repeated call asks for the same adapter.
    FillInfo(p->position++, pInfo);
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT vciEnumDeviceReset(HANDLE enumerator)
{
    auto* p = Find<Enumerator>(enumerator);
    if(!p)
        return k_InvalidArgument;
    p->position = 0;
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT vciEnumDeviceClose(HANDLE enumerator)
{
    ZUNA_SIM_FAULT(vciEnumDeviceClose)
    return Release<Enumerator>(enumerator) ? k_Vci_Ok : k_InvalidArgument;
}

ZUNA_SIM_EXPORT VCIHRESULT vciDeviceOpen(const VciId* pObjectId, HANDLE* pDevice)
{
    ZUNA_SIM_FAULT(vciDeviceOpen)
    if(!pObjectId || !pDevice)
        return k_InvalidArgument;
    const int adapter = static_cast<int>(pObjectId->lowPart) - 1;
    if(adapter < 0 || adapter >= Net().GetAdapterCount())
        return k_InvalidArgument;
    auto* p = new Device;
    p->adapter = adapter;
    *pDevice = Register(p);
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT vciDeviceOpenDlg(HANDLE, HANDLE*) { return k_InvalidArgument; }

ZUNA_SIM_EXPORT VCIHRESULT vciDeviceClose(HANDLE device)
{
    ZUNA_SIM_FAULT(vciDeviceClose)
    return Release<Device>(device) ? k_Vci_Ok : k_InvalidArgument;
}

ZUNA_SIM_EXPORT VCIHRESULT vciDeviceGetInfo(HANDLE device, VciDeviceInfo* pInfo)
{
    auto* p = Find<Device>(device);
    if(!p || !pInfo)
        return k_InvalidArgument;
    FillInfo(p->adapter, pInfo);
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT vciDeviceGetCaps(HANDLE device, VciDeviceCaps* pCaps)
{
    ZUNA_SIM_FAULT(vciDeviceGetCaps)
    auto* p = Find<Device>(device);
    if(!p || !pCaps)
        return k_InvalidArgument;
    std::memset(pCaps, 0, sizeof(*pCaps));
    pCaps->busCtrlCount = static_cast<WORD>(Net().GetBusCount(p->adapter));
    // The count is reported in full, but only the first 32 types are written: with 2 buses,
    // entries 0 and 1 are set and the rest stay zero.
    for(WORD i = 0; i < pCaps->busCtrlCount && i < 32; ++i)
        pCaps->busCtrlTypes[i] = 0x0100;  // CAN
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT void vciDisplayError(HANDLE, const char*, VCIHRESULT) {}

// snprintf cuts the text to size and ends it with a zero; the full text, such as VCI error
// 0x80070057, takes 21 bytes with its terminator. A null or empty buffer is left alone.
ZUNA_SIM_EXPORT void vciFormatError(VCIHRESULT error, char* text, DWORD size)
{
    if(text && size)
        std::snprintf(text, size, "VCI error 0x%08X", static_cast<unsigned>(error));
}

ZUNA_SIM_EXPORT VCIHRESULT canChannelOpen(HANDLE device, DWORD busNumber, BOOL, HANDLE* pChannel)
{
    ZUNA_SIM_FAULT(canChannelOpen)
    auto* pDevice = Find<Device>(device);
    if(!pDevice || !pChannel || static_cast<int>(busNumber) >= Net().GetBusCount(pDevice->adapter))
        return k_InvalidArgument;
    // The network's channel is opened before the handle exists, so a failure, reported as 0,
    // leaves nothing to release.
    const int id = Net().OpenChannel(pDevice->adapter, static_cast<int>(busNumber));
    if(!id)
        return k_InvalidArgument;
    auto* p = new Channel;
    p->adapter = pDevice->adapter;
    p->bus = static_cast<int>(busNumber);
    p->id = id;
    *pChannel = Register(p);
    return k_Vci_Ok;
}

// Only tests that both sizes are above zero and does not keep them. Without this step
// canChannelActivate answers k_NotInitialised.
ZUNA_SIM_EXPORT VCIHRESULT canChannelInitialize(HANDLE channel, WORD rxSize, WORD, WORD txSize, WORD)
{
    ZUNA_SIM_FAULT(canChannelInitialize)
    auto* p = Find<Channel>(channel);
    if(!p || rxSize == 0 || txSize == 0)
        return k_InvalidArgument;
    p->initialised = true;
    return k_Vci_Ok;
}

// A channel not yet initialised is refused even when enable is 0. Deactivating keeps initialised
// set, so the channel can be activated again directly.
ZUNA_SIM_EXPORT VCIHRESULT canChannelActivate(HANDLE channel, BOOL enable)
{
    ZUNA_SIM_FAULT(canChannelActivate)
    auto* p = Find<Channel>(channel);
    if(!p)
        return k_InvalidArgument;
    if(!p->initialised)
        return k_NotInitialised;
    p->active = enable != 0;
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT canChannelClose(HANDLE channel)
{
    ZUNA_SIM_FAULT(canChannelClose)
    auto* p = Find<Channel>(channel);
    if(!p)
        return k_InvalidArgument;
    // Must come before Release, which deletes the object that p points to and with it the id.
    Net().CloseChannel(p->id);
    Release<Channel>(channel);
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT canChannelGetStatus(HANDLE channel, VciCanChannelStatus* pStatus)
{
    auto* p = Find<Channel>(channel);
    if(!p || !pStatus)
        return k_InvalidArgument;
    std::memset(pStatus, 0, sizeof(*pStatus));
    pStatus->activated = p->active;
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT canChannelSendMessage(HANDLE channel, DWORD timeoutMs, VciCanMessage* pMessage)
{
    ZUNA_SIM_FAULT(canChannelSendMessage)
    auto* p = Find<Channel>(channel);
    if(!p || !pMessage)
        return k_InvalidArgument;
    if(!p->active)
        return k_NotInitialised;
    // A standard frame carries 11 identifier bits; the driver refuses more, as VCI does.
    if(pMessage->identifier > 0x7FF)
        return k_InvalidArgument;
    CanFrame frame;
    frame.id = pMessage->identifier;
    frame.rtr = (pMessage->info & k_VciMsgInfo_Rtr) != 0;
    // The length is a bit field inside info: masked out first, then shifted down. ToMessage does
    // the reverse.
    frame.dlc = static_cast<uint8_t>((pMessage->info & k_VciMsgInfo_DlcMask) >> k_VciMsgInfo_DlcShift);
    std::memcpy(frame.data, pMessage->data, 8);
    // An unbounded wait is capped here only to keep a faulty test from hanging for ever.
    return Net().Transmit(p->id, frame, timeoutMs == k_Vci_Infinite ? 60000 : timeoutMs)
               ? k_Vci_Ok
               : k_Vci_Timeout;
}

// Sends with no waiting time and goes through the other entry point, so a failure set for
// canChannelSendMessage also hits posted messages, and a post that cannot go out returns
// k_Vci_Timeout.
ZUNA_SIM_EXPORT VCIHRESULT canChannelPostMessage(HANDLE channel, VciCanMessage* pMessage)
{
    return canChannelSendMessage(channel, 0, pMessage);
}

// Zeroes the whole message first, so fields the frame has no value for do not keep leftovers from
// the host's buffer. The length is cut to 4 bits before shifting, so it cannot spill into further
// bits of info.
static void ToMessage(const CanFrame& frame, VciCanMessage* pMessage)
{
    std::memset(pMessage, 0, sizeof(*pMessage));
    pMessage->identifier = frame.id;
    pMessage->info = (static_cast<DWORD>(frame.dlc & 0x0F) << k_VciMsgInfo_DlcShift) |
                     (frame.rtr ? k_VciMsgInfo_Rtr : 0);
    std::memcpy(pMessage->data, frame.data, 8);
}

ZUNA_SIM_EXPORT VCIHRESULT canChannelReadMessage(HANDLE channel, DWORD timeoutMs, VciCanMessage* pMessage)
{
    ZUNA_SIM_FAULT(canChannelReadMessage)
    auto* p = Find<Channel>(channel);
    if(!p || !pMessage)
        return k_InvalidArgument;
    // A caller's infinite wait ends after 60000 ms, one minute, and then looks like an ordinary
    // timeout.
    const auto frame = Net().Receive(p->id, timeoutMs == k_Vci_Infinite ? 60000 : timeoutMs);
    if(!frame)
        return k_Vci_Timeout;
    ToMessage(*frame, pMessage);
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT canChannelPeekMessage(HANDLE channel, VciCanMessage* pMessage)
{
    auto* p = Find<Channel>(channel);
    if(!p || !pMessage)
        return k_InvalidArgument;
    const auto frame = Net().Peek(p->id);
    if(!frame)
        return k_Vci_RxQueueEmpty;
    ToMessage(*frame, pMessage);
    return k_Vci_Ok;
}

// Answers at once without waiting or looking at the handle, so a host that wants to wait for a
// frame does so in canChannelReadMessage.
ZUNA_SIM_EXPORT VCIHRESULT canChannelWaitRxEvent(HANDLE, DWORD) { return k_Vci_Timeout; }
ZUNA_SIM_EXPORT VCIHRESULT canChannelWaitTxEvent(HANDLE, DWORD) { return k_Vci_Ok; }

ZUNA_SIM_EXPORT VCIHRESULT canControlOpen(HANDLE device, DWORD busNumber, HANDLE* pControl)
{
    ZUNA_SIM_FAULT(canControlOpen)
    auto* pDevice = Find<Device>(device);
    // OpenController stands last in the condition, so a bad handle or null pointer is refused
    // before the controller is touched.
    if(!pDevice || !pControl || !Net().OpenController(pDevice->adapter, static_cast<int>(busNumber)))
        return k_InvalidArgument;
    auto* p = new Control;
    p->adapter = pDevice->adapter;
    p->bus = static_cast<int>(busNumber);
    *pControl = Register(p);
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT canControlClose(HANDLE control)
{
    ZUNA_SIM_FAULT(canControlClose)
    auto* p = Find<Control>(control);
    if(!p)
        return k_InvalidArgument;
    // Uses the object's numbers, so it has to run before Release deletes it.
    Net().CloseController(p->adapter, p->bus);
    Release<Control>(control);
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT canControlInitialize(HANDLE control, BYTE mode, BYTE btr0, BYTE btr1)
{
    ZUNA_SIM_FAULT(canControlInitialize)
    auto* p = Find<Control>(control);
    // Only the exact standard mode is taken; a mode with further bits set is refused, and the
    // network does not see the timing bytes.
    if(!p || mode != k_VciCanOpMode_Standard)
        return k_InvalidArgument;
    return Net().InitializeController(p->adapter, p->bus, btr0, btr1) ? k_Vci_Ok : k_InvalidArgument;
}

// Checks the handle and stores nothing, like the two filter list calls below: no frames are
// filtered because of them.
ZUNA_SIM_EXPORT VCIHRESULT canControlSetAccFilter(HANDLE control, BOOL, DWORD, DWORD)
{
    ZUNA_SIM_FAULT(canControlSetAccFilter)
    return Find<Control>(control) ? k_Vci_Ok : k_InvalidArgument;
}

ZUNA_SIM_EXPORT VCIHRESULT canControlAddFilterIds(HANDLE control, BOOL, DWORD, DWORD)
{
    return Find<Control>(control) ? k_Vci_Ok : k_InvalidArgument;
}

ZUNA_SIM_EXPORT VCIHRESULT canControlRemFilterIds(HANDLE control, BOOL, DWORD, DWORD)
{
    return Find<Control>(control) ? k_Vci_Ok : k_InvalidArgument;
}

ZUNA_SIM_EXPORT VCIHRESULT canControlStart(HANDLE control, BOOL start)
{
    ZUNA_SIM_FAULT(canControlStart)
    auto* p = Find<Control>(control);
    if(!p)
        return k_InvalidArgument;
    return Net().StartController(p->adapter, p->bus, start != 0) ? k_Vci_Ok : k_InvalidArgument;
}

ZUNA_SIM_EXPORT VCIHRESULT canControlReset(HANDLE control)
{
    ZUNA_SIM_FAULT(canControlReset)
    auto* p = Find<Control>(control);
    if(!p)
        return k_InvalidArgument;
    return Net().ResetController(p->adapter, p->bus) ? k_Vci_Ok : k_InvalidArgument;
}

ZUNA_SIM_EXPORT VCIHRESULT canControlGetStatus(HANDLE control, VciCanLineStatus* pStatus)
{
    auto* p = Find<Control>(control);
    if(!p || !pStatus)
        return k_InvalidArgument;
    const auto state = Net().GetController(p->adapter, p->bus);
    std::memset(pStatus, 0, sizeof(*pStatus));
    pStatus->operatingMode = k_VciCanOpMode_Standard;
    pStatus->bitTiming0 = state.btr0;
    pStatus->bitTiming1 = state.btr1;
    pStatus->status = state.status;
    return k_Vci_Ok;
}

ZUNA_SIM_EXPORT VCIHRESULT canControlGetCaps(HANDLE control, VciCanCapabilities* pCaps)
{
    if(!Find<Control>(control) || !pCaps)
        return k_InvalidArgument;
    std::memset(pCaps, 0, sizeof(*pCaps));
    pCaps->clockFrequency = 16000000;
    return k_Vci_Ok;
}

// With a valid handle, detection reports a timeout and leaves the output pointers unwritten, so a
// host must not read results from them.
ZUNA_SIM_EXPORT VCIHRESULT canControlDetectBitrate(HANDLE control, WORD, DWORD, BYTE*, BYTE*, LONG*)
{
    return Find<Control>(control) ? k_Vci_Timeout : k_InvalidArgument;
}

// Every entry point the gateway fetches is defined above with the declared signature.
#define ZUNA_SIM_CHECK(name, result, params) static_assert(std::is_same_v<decltype(&name), VciV3_##name>);
// Expands to one static_assert per listed entry point, so a mismatch breaks the build rather than
// a host's call at run time.
ZUNA_VCIV3_ENTRY_POINTS(ZUNA_SIM_CHECK)
#undef ZUNA_SIM_CHECK
