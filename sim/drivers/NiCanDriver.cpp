// The simulated NI-CAN driver library (libnican.so) on the adapters of kind "nican" of the
// process's CanOpenNetwork: card c (from 1) is the c-th such adapter, its ports its buses.
// Attributes a test may set: "formFactor" (adapter), "transceiver" (bus or adapter; default 0),
// "selectable" (1: the transceiver can be chosen by software), "portNumber" (bus; default the
// bus's position among all NI-CAN buses). A network object is named "CAN<port number>".

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "interface/NiCanApi.h"
#include "sim/drivers/SimDriverSupport.h"

using namespace zunasim;

namespace
{
constexpr NiCanStatus k_Ok = 0;
constexpr NiCanStatus k_Error = -1074388991;
// Differs from k_Error so that a test can tell an injected failure from a refused call.
constexpr NiCanStatus k_Injected = -1074388990;

// The handle table gives out copies, so each call that changes a field must store the object again
// with Put.
struct Object
{
    BusRef ref;
    int netChannel = 0;
    // The rate this object last set, returned by ncGetAttribute without asking the network.
    DWORD bitRate = 0;
    bool started = false;
    std::optional<CanFrame> held;  // taken from the bus by a wait, given out by the next read
};
HandleTable<Object> g_objects(1);
// Guards g_configuredRates and nothing else; the objects are reached through their handle table.
std::mutex g_mutex;
// Rates by object name, left by ncConfig for the next ncOpenObject. Closing an object does not
// erase its entry, so opening it again uses the configured rate.
std::map<std::string, DWORD> g_configuredRates;

const char* const k_Kind = "nican";

// Builds the name of each bus and compares it, so with no attributes set the first bus is "CAN0"
// and the third "CAN2". If two buses have the same port number, the first one wins.
std::optional<BusRef> BusOfName(const std::string& name)
{
    const auto buses = BusesOfKind(k_Kind);
    for(size_t i = 0; i < buses.size(); ++i)
        if("CAN" + std::to_string(Net().GetNumber(buses[i].adapter, buses[i].bus, "portNumber",
                                                  static_cast<long long>(i))) == name)
            return buses[i];
    return std::nullopt;
}

// Turns the 1-based card and port into the network's numbers: card 2, port 1 is the second
// adapter's bus 0. Zero is refused before the subtraction, where it would wrap around.
std::optional<BusRef> CardPort(DWORD card, DWORD port)
{
    const auto adapters = Net().GetAdaptersOfKind(k_Kind);
    if(card < 1 || card > adapters.size())
        return std::nullopt;
    const int adapter = adapters[card - 1];
    if(port < 1 || static_cast<int>(port) > Net().GetBusCount(adapter))
        return std::nullopt;
    return BusRef{adapter, static_cast<int>(port) - 1};
}

// Returns from the function that uses it, so it stands ahead of the checks and an injected failure
// changes nothing.
#define ZUNA_SIM_FAULT(name)                                                                     \
    if(ZUNA_SIM_CALL_FAILS(name))                                                                \
        return k_Injected;
} // namespace

ZUNA_SIM_EXPORT NiCanStatus ncGetHardwareInfo(DWORD card, DWORD port, DWORD attribute, DWORD size,
                                              void* pValue)
{
    ZUNA_SIM_FAULT(ncGetHardwareInfo)
    if(!pValue || size < 4)
        return k_Error;
    long long value = 0;
    // The card count concerns the whole system, so card and port are ignored for it; the other
    // attributes need a valid pair, even those that describe the card as a whole.
    if(attribute == k_NiCanHw_CardCount)
        value = static_cast<long long>(Net().GetAdaptersOfKind(k_Kind).size());
    else
    {
        const auto ref = CardPort(card, port);
        if(!ref)
            return k_Error;
        switch(attribute)
        {
        case k_NiCanHw_FormFactor:
            // Bus -1 asks for the adapter's own attribute rather than one of a bus.
            value = Net().GetNumber(ref->adapter, -1, "formFactor", 0);
            break;
        case k_NiCanHw_PortCount:
            value = Net().GetBusCount(ref->adapter);
            break;
        case k_NiCanHw_TransceiverType:
            value = Net().GetNumber(ref->adapter, ref->bus, "transceiver", 0);
            break;
        case k_NiCanHw_PortNumber:
        {
            const auto buses = BusesOfKind(k_Kind);
            const auto it = std::find_if(buses.begin(), buses.end(), [&](const BusRef& b) {
                return b.adapter == ref->adapter && b.bus == ref->bus;
            });
            // The default has to be the same position that BusOfName uses, so that "CAN" plus this
            // number is a name ncOpenObject accepts: the third bus of the list reports 2 and opens
            // as "CAN2".
            value = Net().GetNumber(ref->adapter, ref->bus, "portNumber", it - buses.begin());
            break;
        }
        default:
            return k_Error;
        }
    }
    const DWORD v = static_cast<DWORD>(value);
    std::memcpy(pValue, &v, 4);
    return k_Ok;
}

ZUNA_SIM_EXPORT NiCanStatus ncConfig(const char* name, DWORD count, const DWORD* pAttributes,
                                     const DWORD* pValues)
{
    ZUNA_SIM_FAULT(ncConfig)
    if(!name || !BusOfName(name) || (count && (!pAttributes || !pValues)))
        return k_Error;
    // Attributes other than the baud rate are accepted and ignored. If the rate is given twice,
    // the last one stays. An object that is already open is not affected.
    for(DWORD i = 0; i < count; ++i)
        if(pAttributes[i] == k_NiCanAttr_BaudRate)
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_configuredRates[name] = pValues[i];
        }
    return k_Ok;
}

ZUNA_SIM_EXPORT NiCanStatus ncOpenObject(const char* name, NiCanObject* pObject)
{
    ZUNA_SIM_FAULT(ncOpenObject)
    const auto ref = name ? BusOfName(name) : std::nullopt;
    if(!ref || !pObject)
        return k_Error;
    Object object;
    object.ref = *ref;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // For a name that was never configured, operator[] adds an entry of 0, and the object
        // opens with rate 0.
        object.bitRate = g_configuredRates[name];
    }
    // The rate is set before the channel is opened, so the bus already has it when the channel
    // goes online. The attribute keeps the same number where a test can look it up.
    Net().SetAttribute(ref->adapter, ref->bus, "bitRate", std::to_string(object.bitRate));
    Net().SetBitRate(ref->adapter, ref->bus, object.bitRate);
    object.netChannel = OpenOnlineChannel(*ref);
    // An object is running from the start, so its baud rate can be changed only after a stop
    // through ncAction.
    object.started = true;
    *pObject = static_cast<NiCanObject>(g_objects.Add(object));
    return k_Ok;
}

ZUNA_SIM_EXPORT NiCanStatus ncCloseObject(NiCanObject handle)
{
    ZUNA_SIM_FAULT(ncCloseObject)
    Object object;
    if(!g_objects.Get(handle, &object))
        return k_Error;
    // Frees the network's channel, whose number is known from the copy taken above; a frame still
    // held by a wait is dropped with the object.
    Net().CloseChannel(object.netChannel);
    g_objects.Remove(handle);
    return k_Ok;
}

ZUNA_SIM_EXPORT NiCanStatus ncAction(NiCanObject handle, DWORD opcode, DWORD)
{
    ZUNA_SIM_FAULT(ncAction)
    Object object;
    if(!g_objects.Get(handle, &object) ||
       (opcode != k_NiCanAction_Start && opcode != k_NiCanAction_Stop))
        return k_Error;
    // Only start and stop get here. The flag is the object's own, but the controller belongs to
    // the bus, so stopping it reaches other objects on that bus too.
    object.started = opcode == k_NiCanAction_Start;
    Net().StartController(object.ref.adapter, object.ref.bus, object.started);
    g_objects.Put(handle, object);
    return k_Ok;
}

ZUNA_SIM_EXPORT NiCanStatus ncGetAttribute(NiCanObject handle, DWORD attribute, DWORD size, void* pValue)
{
    ZUNA_SIM_FAULT(ncGetAttribute)
    Object object;
    if(!g_objects.Get(handle, &object) || !pValue || size < 4)
        return k_Error;
    DWORD value = 0;
    if(attribute == k_NiCanAttr_BaudRate)
        value = object.bitRate;
    else if(attribute == k_NiCanAttr_State)
        value = Net().GetController(object.ref.adapter, object.ref.bus).status;
    else
        return k_Error;
    std::memcpy(pValue, &value, 4);
    return k_Ok;
}

ZUNA_SIM_EXPORT NiCanStatus ncSetAttribute(NiCanObject handle, DWORD attribute, DWORD size, void* pValue)
{
    ZUNA_SIM_FAULT(ncSetAttribute)
    Object object;
    if(!g_objects.Get(handle, &object) || !pValue || size < 4)
        return k_Error;
    DWORD value = 0;
    std::memcpy(&value, pValue, 4);
    if(attribute == k_NiCanAttr_BaudRate)
    {
        if(object.started)
            return k_Error;  // the object must be stopped first
        // Changes this object and its bus but not g_configuredRates: after closing and reopening,
        // the rate from ncConfig applies again.
        object.bitRate = value;
        Net().SetAttribute(object.ref.adapter, object.ref.bus, "bitRate", std::to_string(value));
        Net().SetBitRate(object.ref.adapter, object.ref.bus, value);
        g_objects.Put(handle, object);
        return k_Ok;
    }
    // Answers only whether the transceiver can be chosen; the value passed in is not stored.
    if(attribute == k_NiCanHw_TransceiverType)
        return Net().GetNumber(object.ref.adapter, object.ref.bus, "selectable", 0) ? k_Ok : k_Error;
    return k_Error;
}

static void ToReceived(const CanFrame& frame, NiCanReceivedFrame* pOut)
{
    // Clears the fields that are not filled below, so the caller gets no stale bytes.
    std::memset(pOut, 0, sizeof(*pOut));
    pOut->arbitrationId = frame.extended ? (frame.id | k_NiCan_ExtendedId) : frame.id;
    pOut->frameType = frame.rtr ? 1 : 0;
    pOut->dataLength = frame.dlc;
    std::memcpy(pOut->data, frame.data, 8);
}

ZUNA_SIM_EXPORT NiCanStatus ncWaitForState(NiCanObject handle, DWORD desired, DWORD timeoutMs,
                                           DWORD* pState)
{
    ZUNA_SIM_FAULT(ncWaitForState)
    Object object;
    // The one state that can be waited for, and it must be asked for alone: combined with another
    // bit it is refused.
    if(!g_objects.Get(handle, &object) || !pState || desired != k_NiCanState_ReadAvailable)
        return k_Error;
    // Receiving takes the frame off the channel, so it is kept in the object for the next read;
    // without the Put it would be lost. A second wait before a read finds the frame still held and
    // returns at once.
    if(!object.held)
    {
        object.held = Net().Receive(object.netChannel, std::min<DWORD>(timeoutMs, 5000));
        g_objects.Put(handle, object);
    }
    *pState = object.held ? k_NiCanState_ReadAvailable : 0;
    // A time-out is reported as an error, with the state set to 0.
    return object.held ? k_Ok : k_Error;
}

ZUNA_SIM_EXPORT NiCanStatus ncRead(NiCanObject handle, DWORD size, void* pData)
{
    ZUNA_SIM_FAULT(ncRead)
    Object object;
    if(!g_objects.Get(handle, &object) || !pData || size < sizeof(NiCanReceivedFrame))
        return k_Error;
    // A held frame is older than those still queued, so it goes first to keep the order. Despite
    // its name, Peek takes the frame out; the loop in ncReadMult would otherwise repeat one frame.
    std::optional<CanFrame> frame = object.held ? object.held : Net().Peek(object.netChannel);
    object.held.reset();
    // Stored even when there is no frame to give, and needed so that a held frame is not delivered
    // twice.
    g_objects.Put(handle, object);
    if(!frame)
        return k_Error;
    ToReceived(*frame, static_cast<NiCanReceivedFrame*>(pData));
    return k_Ok;
}

ZUNA_SIM_EXPORT NiCanStatus ncReadMult(NiCanObject handle, DWORD size, void* pData, DWORD* pActual)
{
    ZUNA_SIM_FAULT(ncReadMult)
    Object object;
    if(!g_objects.Get(handle, &object) || !pData || !pActual)
        return k_Error;
    auto* pFrames = static_cast<NiCanReceivedFrame*>(pData);
    DWORD count = 0;
    // Only whole records are written: a buffer with room for two and a half takes two, and further
    // frames stay queued.
    while((count + 1) * sizeof(NiCanReceivedFrame) <= size)
    {
        std::optional<CanFrame> frame = object.held ? object.held : Net().Peek(object.netChannel);
        object.held.reset();
        if(!frame)
            break;
        ToReceived(*frame, &pFrames[count++]);
    }
    // Finding no frame is no error here, unlike in ncRead: the call succeeds with 0 bytes.
    g_objects.Put(handle, object);
    *pActual = count * static_cast<DWORD>(sizeof(NiCanReceivedFrame));
    return k_Ok;
}

ZUNA_SIM_EXPORT NiCanStatus ncWrite(NiCanObject handle, DWORD size, void* pData)
{
    ZUNA_SIM_FAULT(ncWrite)
    Object object;
    // The size must match exactly, while the read calls also accept a larger buffer.
    if(!g_objects.Get(handle, &object) || !pData || size != sizeof(NiCanTransmitFrame))
        return k_Error;
    NiCanTransmitFrame in;
    std::memcpy(&in, pData, sizeof(in));
    if(in.dataLength > 8)
        return k_Error;
    CanFrame frame;
    frame.extended = (in.arbitrationId & k_NiCan_ExtendedId) != 0;
    // Checked before the mask below, which would otherwise turn the standard identifier 0x800 into
    // 0 and send it as a different one.
    if(!IdentifierFits(in.arbitrationId & ~k_NiCan_ExtendedId, frame.extended))
        return k_Error;
    frame.id = in.arbitrationId & (frame.extended ? 0x1FFFFFFF : 0x7FF);
    frame.rtr = in.isRemote != 0;
    frame.dlc = in.dataLength;
    if(!frame.rtr)
        std::memcpy(frame.data, in.data, in.dataLength);
    // A stopped object fails here without sending; a running one waits up to 100 ms for the frame
    // to go out.
    return object.started && Net().Transmit(object.netChannel, frame, 100) ? k_Ok : k_Error;
}

// Always refused, so several frames have to be sent one by one with ncWrite.
ZUNA_SIM_EXPORT NiCanStatus ncWriteMult(NiCanObject, DWORD, void*) { return k_Error; }

ZUNA_SIM_EXPORT void ncStatusToString(NiCanStatus status, DWORD size, char* pText)
{
    // snprintf cuts the text to the buffer and ends it with a zero; with size 0 nothing is
    // written.
    if(pText && size)
        std::snprintf(pText, size, "NI-CAN status %d", static_cast<int>(status));
}

#define ZUNA_SIM_CHECK(name, result, params)                                                     \
    static_assert(std::is_same_v<decltype(&name), NiCan_##name>);
// Compares each listed function with its declared pointer type, so a changed signature stops the
// build.
ZUNA_NICAN_ENTRY_POINTS(ZUNA_SIM_CHECK)
#undef ZUNA_SIM_CHECK
