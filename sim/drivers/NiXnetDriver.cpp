// The simulated NI-XNET driver library (libnixnet.so) on the adapters of kind "nixnet" of the
// process's CanOpenNetwork: each such adapter is a device of the system (its description the
// product name), each of its buses an interface. Attributes a test may set: "interfaceName" (bus;
// default "CAN<n>", n counting all NI-XNET buses from 1) and "bitRate" (bus: the rate the
// interface runs at, which sessions set; default 1000000), "refusedMode" (bus: sessions of that
// mode cannot be created on it).
//
// An interface takes one session of each mode: a second receive or transmit session on it is
// refused, as by hardware in use. Both sessions of an interface share one channel of the network,
// so a port does not receive its own frames. Sessions start when they are created. The calls that
// matter to tests are noted in the network's call log, sessions by their mode ("nxStop(6)").

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "interface/NiXnetApi.h"
#include "sim/drivers/SimDriverSupport.h"

using namespace zunasim;

namespace
{
constexpr NiXnetStatus k_Ok = 0;
constexpr NiXnetStatus k_Error = -1074384895;
constexpr NiXnetStatus k_Injected = -1074384894;
constexpr NiXnetStatus k_InUse = -1074384893;

// References of the objects the system lists: the kind in the high byte, the position below.
constexpr DWORD k_DeviceRefBase = 0x02000000;
constexpr DWORD k_InterfaceRefBase = 0x03000000;
constexpr DWORD k_RefIndexMask = 0x00FFFFFF;

const char* const k_Kind = "nixnet";

struct Session
{
    BusRef ref;
    DWORD mode = 0;
    bool started = false;
};
// Systems and sessions are handed out from distinct ranges, apart from the listed objects.
HandleTable<int> g_systems(0x01000001);
HandleTable<Session> g_sessions(0x04000001);

// What an interface is used by (its channel of the network and its session of each mode) is
// kept in the network's attributes of its bus, so that a reset of the network frees it.
std::mutex g_mutex;
const char* const k_ChannelKey = "nixnet.channel";
std::string SessionKey(DWORD mode) { return "nixnet.session." + std::to_string(mode); }
long long UseOf(const BusRef& ref, const std::string& key)
{
    return Net().GetNumber(ref.adapter, ref.bus, key, 0);
}
void SetUse(const BusRef& ref, const std::string& key, long long value)
{
    Net().SetAttribute(ref.adapter, ref.bus, key, std::to_string(value));
}

std::string InterfaceName(const std::vector<BusRef>& buses, size_t position)
{
    return Net().GetAttribute(buses[position].adapter, buses[position].bus, "interfaceName",
                              "CAN" + std::to_string(position + 1));
}

std::optional<size_t> InterfaceOfName(const std::string& name)
{
    const auto buses = BusesOfKind(k_Kind);
    for(size_t i = 0; i < buses.size(); ++i)
        if(InterfaceName(buses, i) == name)
            return i;
    return std::nullopt;
}

std::vector<BYTE> Text(const std::string& text)
{
    std::vector<BYTE> value(text.begin(), text.end());
    value.push_back(0);
    return value;
}

std::vector<BYTE> References(DWORD base, size_t count)
{
    std::vector<BYTE> value(count * sizeof(DWORD));
    for(size_t i = 0; i < count; ++i)
    {
        const DWORD ref = base + static_cast<DWORD>(i);
        std::memcpy(value.data() + i * sizeof(DWORD), &ref, sizeof(ref));
    }
    return value;
}

// The value of a property of any reference; none for an unknown reference or property.
std::optional<std::vector<BYTE>> PropertyValue(NiXnetRef ref, DWORD property)
{
    int system = 0;
    Session session;
    if(g_systems.Get(ref, &system))
    {
        if(property == k_NiXnetProp_SystemDevices)
            return References(k_DeviceRefBase, Net().GetAdaptersOfKind(k_Kind).size());
        if(property == k_NiXnetProp_SystemInterfaces)
            return References(k_InterfaceRefBase, BusesOfKind(k_Kind).size());
        return std::nullopt;
    }
    if(g_sessions.Get(ref, &session))
    {
        if(property != k_NiXnetProp_SessionBitRate)
            return std::nullopt;
        const DWORD rate = static_cast<DWORD>(
            Net().GetNumber(session.ref.adapter, session.ref.bus, "bitRate", 1000000));
        std::vector<BYTE> value(sizeof(rate));
        std::memcpy(value.data(), &rate, sizeof(rate));
        return value;
    }
    const size_t index = ref & k_RefIndexMask;
    if((ref & ~k_RefIndexMask) == k_DeviceRefBase && property == k_NiXnetProp_DeviceProductName)
    {
        const auto adapters = Net().GetAdaptersOfKind(k_Kind);
        if(index < adapters.size())
            return Text(Net().GetAdapterDescription(adapters[index]));
    }
    if((ref & ~k_RefIndexMask) == k_InterfaceRefBase && property == k_NiXnetProp_InterfaceName)
    {
        const auto buses = BusesOfKind(k_Kind);
        if(index < buses.size())
            return Text(InterfaceName(buses, index));
    }
    return std::nullopt;
}

void Log(const std::string& call) { Net().LogCall(call); }

// The controller runs while any session of its interface runs.
void ApplyStarted(const Session& session)
{
    bool anyStarted = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for(const DWORD mode : {k_NiXnetMode_Receive, k_NiXnetMode_Transmit})
        {
            Session other;
            if(g_sessions.Get(UseOf(session.ref, SessionKey(mode)), &other) && other.started)
                anyStarted = true;
        }
    }
    Net().StartController(session.ref.adapter, session.ref.bus, anyStarted);
}

int ChannelOf(const Session& session)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<int>(UseOf(session.ref, k_ChannelKey));
}

uint32_t Milliseconds(double seconds)
{
    // The simulation never waits longer than 5 s in one call.
    return seconds <= 0 ? 0 : static_cast<uint32_t>(std::min(seconds, 5.0) * 1000);
}

#define ZUNA_SIM_FAULT(name)                                                                     \
    if(ZUNA_SIM_CALL_FAILS(name))                                                                \
        return k_Injected;
} // namespace

ZUNA_SIM_EXPORT NiXnetStatus nxSystemOpen(NiXnetRef* pSystem)
{
    ZUNA_SIM_FAULT(nxSystemOpen)
    if(!pSystem)
        return k_Error;
    *pSystem = static_cast<NiXnetRef>(g_systems.Add(0));
    Log("nxSystemOpen");
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxSystemClose(NiXnetRef system)
{
    ZUNA_SIM_FAULT(nxSystemClose)
    if(!g_systems.Remove(system))
        return k_Error;
    Log("nxSystemClose");
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxCreateSession(const char* database, const char* cluster,
                                             const char* frameList, const char* interfaceName,
                                             DWORD mode, NiXnetRef* pSession)
{
    ZUNA_SIM_FAULT(nxCreateSession)
    if(!database || std::strcmp(database, k_NiXnet_MemoryDatabase) != 0 || !cluster ||
       !interfaceName || !pSession ||
       (mode != k_NiXnetMode_Receive && mode != k_NiXnetMode_Transmit))
        return k_Error;
    // A stream of frames to send names its (empty) list of frames; a received stream none.
    if(mode == k_NiXnetMode_Transmit && !frameList)
        return k_Error;
    const auto position = InterfaceOfName(interfaceName);
    if(!position)
        return k_Error;
    const auto buses = BusesOfKind(k_Kind);
    if(Net().GetNumber(buses[*position].adapter, buses[*position].bus, "refusedMode", -1) ==
       static_cast<long long>(mode))
        return k_InUse;
    Session session;
    session.ref = buses[*position];
    session.mode = mode;
    session.started = true;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if(UseOf(session.ref, SessionKey(mode)))
            return k_InUse;
        if(!UseOf(session.ref, k_ChannelKey))
            SetUse(session.ref, k_ChannelKey, OpenOnlineChannel(session.ref));
        const long long handle = g_sessions.Add(session);
        SetUse(session.ref, SessionKey(mode), handle);
        *pSession = static_cast<NiXnetRef>(handle);
    }
    ApplyStarted(session);
    Log("nxCreateSession(" + std::string(interfaceName) + "," + std::to_string(mode) + ")");
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxClear(NiXnetRef handle)
{
    Session session;
    if(!g_sessions.Get(handle, &session))
        return k_Error;
    g_sessions.Remove(handle);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        SetUse(session.ref, SessionKey(session.mode), 0);
        if(!UseOf(session.ref, SessionKey(k_NiXnetMode_Receive)) &&
           !UseOf(session.ref, SessionKey(k_NiXnetMode_Transmit)))
        {
            Net().CloseChannel(static_cast<int>(UseOf(session.ref, k_ChannelKey)));
            SetUse(session.ref, k_ChannelKey, 0);
        }
    }
    ApplyStarted(session);
    Log("nxClear(" + std::to_string(session.mode) + ")");
    // An injected failure reports an error although the session is gone, so that a test
    // leaves nothing behind.
    return ZUNA_SIM_CALL_FAILS(nxClear) ? k_Injected : k_Ok;
}

static NiXnetStatus StartOrStop(NiXnetRef handle, bool start)
{
    Session session;
    if(!g_sessions.Get(handle, &session))
        return k_Error;
    session.started = start;
    g_sessions.Put(handle, session);
    ApplyStarted(session);
    Log(std::string(start ? "nxStart(" : "nxStop(") + std::to_string(session.mode) + ")");
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxStart(NiXnetRef session, DWORD)
{
    ZUNA_SIM_FAULT(nxStart)
    return StartOrStop(session, true);
}

ZUNA_SIM_EXPORT NiXnetStatus nxStop(NiXnetRef session, DWORD)
{
    ZUNA_SIM_FAULT(nxStop)
    return StartOrStop(session, false);
}

ZUNA_SIM_EXPORT NiXnetStatus nxGetPropertySize(NiXnetRef ref, DWORD property, DWORD* pSize)
{
    ZUNA_SIM_FAULT(nxGetPropertySize)
    const auto value = PropertyValue(ref, property);
    if(!value || !pSize)
        return k_Error;
    *pSize = static_cast<DWORD>(value->size());
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxGetProperty(NiXnetRef ref, DWORD property, DWORD size, void* pValue)
{
    ZUNA_SIM_FAULT(nxGetProperty)
    const auto value = PropertyValue(ref, property);
    if(!value || !pValue || size < value->size())
        return k_Error;
    std::memcpy(pValue, value->data(), value->size());
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxSetProperty(NiXnetRef handle, DWORD property, DWORD size, void* pValue)
{
    ZUNA_SIM_FAULT(nxSetProperty)
    Session session;
    if(!g_sessions.Get(handle, &session) || property != k_NiXnetProp_SessionBitRate || !pValue ||
       size != sizeof(DWORD))
        return k_Error;
    // The interface's rate changes only while the session is stopped.
    if(session.started)
        return k_Error;
    DWORD rate = 0;
    std::memcpy(&rate, pValue, sizeof(rate));
    Net().SetAttribute(session.ref.adapter, session.ref.bus, "bitRate", std::to_string(rate));
    Log("nxSetProperty(" + std::to_string(session.mode) + "," + std::to_string(rate) + ")");
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxGetSubPropertySize(NiXnetRef, DWORD, DWORD, DWORD*) { return k_Error; }
ZUNA_SIM_EXPORT NiXnetStatus nxGetSubProperty(NiXnetRef, DWORD, DWORD, DWORD, void*) { return k_Error; }
ZUNA_SIM_EXPORT NiXnetStatus nxSetSubProperty(NiXnetRef, DWORD, DWORD, DWORD, void*) { return k_Error; }

static void ToRecord(const CanFrame& frame, NiXnetFrame* pOut)
{
    NiXnetFrame record{};
    record.identifier = frame.extended ? (frame.id | k_NiXnet_ExtendedId) : frame.id;
    record.type = frame.rtr ? k_NiXnetFrame_Remote : k_NiXnetFrame_Data;
    record.payloadLength = frame.dlc;
    std::memcpy(record.payload, frame.data, sizeof(record.payload));
    std::memcpy(pOut, &record, sizeof(record));
}

// Gives as many whole frames as the buffer holds; waits up to the time-out for the first.
ZUNA_SIM_EXPORT NiXnetStatus nxReadFrame(NiXnetRef handle, void* pBuffer, DWORD size,
                                         double timeout, DWORD* pBytesReturned)
{
    ZUNA_SIM_FAULT(nxReadFrame)
    Session session;
    if(!g_sessions.Get(handle, &session) || session.mode != k_NiXnetMode_Receive || !pBuffer ||
       !pBytesReturned || !session.started)
        return k_Error;
    const int channel = ChannelOf(session);
    auto* pRecords = static_cast<BYTE*>(pBuffer);
    DWORD count = 0;
    while((count + 1) * sizeof(NiXnetFrame) <= size)
    {
        const std::optional<CanFrame> frame =
            count == 0 ? Net().Receive(channel, Milliseconds(timeout)) : Net().Peek(channel);
        if(!frame)
            break;
        ToRecord(*frame, reinterpret_cast<NiXnetFrame*>(pRecords + count * sizeof(NiXnetFrame)));
        ++count;
    }
    *pBytesReturned = count * static_cast<DWORD>(sizeof(NiXnetFrame));
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxWriteFrame(NiXnetRef handle, void* pBuffer, DWORD size, double timeout)
{
    ZUNA_SIM_FAULT(nxWriteFrame)
    Session session;
    if(!g_sessions.Get(handle, &session) || session.mode != k_NiXnetMode_Transmit || !pBuffer ||
       size == 0 || size % sizeof(NiXnetFrame) != 0 || !session.started)
        return k_Error;
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%g", timeout);
    Log("nxWriteFrame(" + std::to_string(size) + "," + seconds + ")");
    const int channel = ChannelOf(session);
    for(DWORD offset = 0; offset < size; offset += sizeof(NiXnetFrame))
    {
        NiXnetFrame record;
        std::memcpy(&record, static_cast<const BYTE*>(pBuffer) + offset, sizeof(record));
        if(record.payloadLength > 8 || (record.type != k_NiXnetFrame_Data &&
                                        record.type != k_NiXnetFrame_Remote))
            return k_Error;
        CanFrame frame;
        frame.extended = (record.identifier & k_NiXnet_ExtendedId) != 0;
        if(!IdentifierFits(record.identifier & ~k_NiXnet_ExtendedId, frame.extended))
            return k_Error;
        frame.id = record.identifier & (frame.extended ? 0x1FFFFFFFu : 0x7FFu);
        frame.rtr = record.type == k_NiXnetFrame_Remote;
        frame.dlc = record.payloadLength;
        if(!frame.rtr)
            std::memcpy(frame.data, record.payload, record.payloadLength);
        if(!Net().Transmit(channel, frame, Milliseconds(timeout)))
            return k_Error;
    }
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxWait(NiXnetRef, DWORD, DWORD, double, DWORD*) { return k_Error; }

ZUNA_SIM_EXPORT NiXnetStatus nxFlush(NiXnetRef handle)
{
    ZUNA_SIM_FAULT(nxFlush)
    Session session;
    if(!g_sessions.Get(handle, &session))
        return k_Error;
    // Frames to send leave at once here: only a received stream holds frames to discard.
    if(session.mode == k_NiXnetMode_Receive)
    {
        const int channel = ChannelOf(session);
        while(Net().Peek(channel))
        {
        }
    }
    Log("nxFlush(" + std::to_string(session.mode) + ")");
    return k_Ok;
}

ZUNA_SIM_EXPORT NiXnetStatus nxReadState(NiXnetRef handle, DWORD stateId, DWORD size, void* pState,
                                         NiXnetStatus* pFault)
{
    ZUNA_SIM_FAULT(nxReadState)
    Session session;
    if(!g_sessions.Get(handle, &session) || stateId != k_NiXnetState_Controller || !pState ||
       size != sizeof(DWORD) || !pFault)
        return k_Error;
    const DWORD state = Net().GetController(session.ref.adapter, session.ref.bus).status;
    std::memcpy(pState, &state, sizeof(state));
    *pFault = k_Ok;
    return k_Ok;
}

ZUNA_SIM_EXPORT void nxStatusToString(NiXnetStatus status, DWORD size, char* pText)
{
    if(pText && size)
        std::snprintf(pText, size, "NI-XNET status %d", static_cast<int>(status));
}

#define ZUNA_SIM_CHECK(name, result, params)                                                     \
    static_assert(std::is_same_v<decltype(&name), NiXnet_##name>);
ZUNA_NIXNET_ENTRY_POINTS(ZUNA_SIM_CHECK)
#undef ZUNA_SIM_CHECK
