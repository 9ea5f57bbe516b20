// The simulated Kvaser CANlib driver library (libcanlib32.so) on the adapters of kind "kvaser" of
// the process's CanOpenNetwork. Every bus of those adapters is one channel of the library's list.
// Attributes a test may set: "serial" (adapter or bus; default 1000 + adapter), "capabilities"
// (channel data item 4; default 2), "channelOnCard" (item 6; default the bus number); item 26 is
// the adapter's description.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "interface/KvaserCanLibApi.h"
#include "sim/drivers/SimDriverSupport.h"

using namespace zunasim;

namespace
{
// The failure codes are negative because canOpenChannel returns either a handle or one of them in
// the same value.
constexpr KvaserStatus k_Ok = 0;
constexpr KvaserStatus k_ErrParam = -1;
constexpr KvaserStatus k_ErrNoMsg = -2;
constexpr KvaserStatus k_ErrNotFound = -3;
constexpr KvaserStatus k_ErrTimeout = -7;
constexpr KvaserStatus k_ErrInvalidHandle = -10;
// Used by the fault macro alone, so a test can tell an injected failure from one the driver found
// itself.
constexpr KvaserStatus k_ErrInjected = -11;

// The table's Get fills a local copy of this, so a changed field has to be written back with Put
// or the change is lost.
struct Channel
{
    BusRef ref;
    int netChannel = 0;
    // Belongs to the handle, not to the bus: reads and writes look at this flag, so two handles on
    // one bus go on and off separately.
    bool busOn = false;
};
HandleTable<Channel> g_handles(0);

const char* const k_Kind = "kvaser";

// Contains a hidden return, so it stands first in the functions that use it, before any check or
// change of state. An injected failure of canClose, for instance, leaves the channel open and its
// handle valid.
#define ZUNA_SIM_FAULT(name)                                                                     \
    if(ZUNA_SIM_CALL_FAILS(name))                                                                \
        return k_ErrInjected;
} // namespace

ZUNA_SIM_EXPORT KvaserStatus canInitializeLibrary()
{
    ZUNA_SIM_FAULT(canInitializeLibrary)
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canGetNumberOfChannels(INT32* pCount)
{
    ZUNA_SIM_FAULT(canGetNumberOfChannels)
    if(!pCount)
        return k_ErrParam;
    *pCount = static_cast<INT32>(BusesOfKind(k_Kind).size());
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canGetChannelData(INT32 channel, INT32 item, void* pBuffer, DWORD size)
{
    ZUNA_SIM_FAULT(canGetChannelData)
    const auto buses = BusesOfKind(k_Kind);
    if(channel < 0 || channel >= static_cast<INT32>(buses.size()) || !pBuffer)
        return k_ErrParam;
    // A channel number is a position in the flat list of all Kvaser buses, from 0 to one less than
    // canGetNumberOfChannels reports.
    const BusRef ref = buses[static_cast<size_t>(channel)];
    // Shared by the 32-bit items. It refuses a buffer under 4 bytes and copies with memcpy, as a
    // void pointer promises no alignment.
    auto putDword = [&](long long value) {
        if(size < 4)
            return k_ErrParam;
        const DWORD v = static_cast<DWORD>(value);
        std::memcpy(pBuffer, &v, 4);
        return k_Ok;
    };
    switch(item)
    {
    case k_Kvaser_ChannelCapabilities:
        return putDword(Net().GetNumber(ref.adapter, ref.bus, "capabilities", 2));
    case k_Kvaser_ChannelOnCard:
        return putDword(Net().GetNumber(ref.adapter, ref.bus, "channelOnCard", ref.bus));
    case k_Kvaser_CardSerialNumber:
    {
        // The serial number is a 64-bit item, so the 4 bytes that do for the other numbers are too
        // few here.
        if(size < 8)
            return k_ErrParam;
        // With no attribute set, adapter 2 reports 1002 on all its buses, which lets a caller see
        // that the channels share a card.
        const UINT64 serial =
            static_cast<UINT64>(Net().GetNumber(ref.adapter, ref.bus, "serial", 1000 + ref.adapter));
        std::memcpy(pBuffer, &serial, 8);
        return k_Ok;
    }
    case k_Kvaser_DeviceDescription:
    {
        const std::string text = Net().GetAdapterDescription(ref.adapter);
        if(size == 0)
            return k_ErrParam;
        // Keeps one byte for the terminator and cuts longer text: 11 characters into an 8-byte
        // buffer give 7 and the zero. Size 0 must be refused before this, because size - 1 would
        // wrap to a huge value.
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(pBuffer, text.data(), n);
        static_cast<char*>(pBuffer)[n] = '\0';
        return k_Ok;
    }
    default:
        return k_ErrNotFound;
    }
}

ZUNA_SIM_EXPORT KvaserHandle canOpenChannel(INT32 channel, INT32 flags)
{
    ZUNA_SIM_FAULT(canOpenChannel)
    const auto buses = BusesOfKind(k_Kind);
    if(channel < 0 || channel >= static_cast<INT32>(buses.size()))
        return k_ErrNotFound;
    // Logged after the range check, so a call with an unknown channel leaves no entry.
    Net().LogCall("canOpenChannel(" + std::to_string(channel) + "," + std::to_string(flags) + ")");
    Channel object;
    object.ref = buses[static_cast<size_t>(channel)];
    // The handle owns this network channel until canClose. It starts off the bus: until canBusOn,
    // reads find no message and writes are refused.
    object.netChannel = Net().OpenChannel(object.ref.adapter, object.ref.bus);
    return static_cast<KvaserHandle>(g_handles.Add(object));
}

ZUNA_SIM_EXPORT KvaserStatus canClose(KvaserHandle handle)
{
    ZUNA_SIM_FAULT(canClose)
    Channel object;
    if(!g_handles.Get(handle, &object))
        return k_ErrInvalidHandle;
    // The local copy still holds the network's channel number, which is needed to release the
    // channel; once the entry is removed, the handle is refused as invalid.
    Net().CloseChannel(object.netChannel);
    g_handles.Remove(handle);
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canIoCtl(KvaserHandle handle, DWORD, void*, DWORD)
{
    // Any request on a valid handle succeeds without effect, and the arguments are not looked at.
    Channel object;
    return g_handles.Get(handle, &object) ? k_Ok : k_ErrInvalidHandle;
}

ZUNA_SIM_EXPORT KvaserStatus canSetBusParams(KvaserHandle handle, LONG frequency, DWORD tseg1,
                                             DWORD tseg2, DWORD sjw, DWORD samples, DWORD syncMode)
{
    ZUNA_SIM_FAULT(canSetBusParams)
    Channel object;
    if(!g_handles.Get(handle, &object))
        return k_ErrInvalidHandle;
    char text[96];
    std::snprintf(text, sizeof(text), "canSetBusParams(%ld,%u,%u,%u,%u,%u)",
                  static_cast<long>(frequency), tseg1, tseg2, sjw, samples, syncMode);
    // Logged before the rate is checked, so a test also sees calls that are refused. The segment,
    // jump width and sample arguments go no further than this log.
    Net().LogCall(text);
    // The predefined rates canBITRATE_1M (-1) to canBITRATE_10K (-9).
    static constexpr uint32_t k_Rates[] = {1000000, 500000, 250000, 125000, 100000,
                                           62500,   50000,  83333,  10000};
    // Keeps the index below within the table: -1 gives entry 0 (1000000), -4 entry 3 (125000) and
    // -9 entry 8 (10000). A rate given in bit/s is positive and is refused. The limit and the
    // table have to change together.
    if(frequency >= 0 || frequency < -9)
        return k_ErrParam;
    Net().SetBitRate(object.ref.adapter, object.ref.bus, k_Rates[-frequency - 1]);
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canSetBusParamsC200(KvaserHandle handle, BYTE btr0, BYTE btr1)
{
    ZUNA_SIM_FAULT(canSetBusParamsC200)
    Channel object;
    if(!g_handles.Get(handle, &object))
        return k_ErrInvalidHandle;
    char text[64];
    std::snprintf(text, sizeof(text), "canSetBusParamsC200(0x%02X,0x%02X)", btr0, btr1);
    Net().LogCall(text);
    // The rate is set on the bus, so it applies to other handles open on the same bus as well.
    Net().SetBitRate(object.ref.adapter, object.ref.bus, BitRateOfBtr(btr0, btr1));
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canTranslateBaud(LONG*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*)
{
    // Refuses every call and leaves the output arguments untouched.
    return k_ErrParam;
}

ZUNA_SIM_EXPORT KvaserStatus canBusOn(KvaserHandle handle)
{
    ZUNA_SIM_FAULT(canBusOn)
    Channel object;
    if(!g_handles.Get(handle, &object))
        return k_ErrInvalidHandle;
    Net().OpenController(object.ref.adapter, object.ref.bus);
    // The controller is shared by the bus while busOn is the handle's own, so both must be set
    // before this handle can exchange frames.
    Net().StartController(object.ref.adapter, object.ref.bus, true);
    object.busOn = true;
    g_handles.Put(handle, object);
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canBusOff(KvaserHandle handle)
{
    ZUNA_SIM_FAULT(canBusOff)
    Channel object;
    if(!g_handles.Get(handle, &object))
        return k_ErrInvalidHandle;
    // Takes just this handle off the bus. The controller keeps running, so other handles on the
    // same bus are not disturbed.
    object.busOn = false;
    g_handles.Put(handle, object);
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canResetBus(KvaserHandle handle)
{
    ZUNA_SIM_FAULT(canResetBus)
    Channel object;
    if(!g_handles.Get(handle, &object))
        return k_ErrInvalidHandle;
    // The call is noted for tests; busOn and frames still waiting stay as they were.
    Net().LogCall("canResetBus");
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canReadStatus(KvaserHandle handle, DWORD* pFlags)
{
    Channel object;
    // A null pointer is answered with the same code as an unknown handle.
    if(!g_handles.Get(handle, &object) || !pFlags)
        return k_ErrInvalidHandle;
    *pFlags = 0;
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canReadWait(KvaserHandle handle, LONG* pId, void* pData, DWORD* pDlc,
                                         DWORD* pFlags, DWORD* pTime, DWORD timeoutMs)
{
    ZUNA_SIM_FAULT(canReadWait)
    Channel object;
    if(!g_handles.Get(handle, &object))
        return k_ErrInvalidHandle;
    // A handle that is off the bus answers at once, without waiting out the time-out.
    if(!object.busOn)
        return k_ErrNoMsg;
    // The cap keeps an endless wait (0xFFFFFFFF) from hanging a test: it ends after 5 s.
    const auto frame = Net().Receive(object.netChannel, std::min<DWORD>(timeoutMs, 5000));
    if(!frame)
        return k_ErrNoMsg;
    if(pId)
        *pId = static_cast<LONG>(frame->id);
    // Copies only the bytes the frame has: with a length of 3, bytes 3 to 7 of the caller's buffer
    // keep their old content. Each output pointer may be null.
    if(pData)
        std::memcpy(pData, frame->data, std::min<uint8_t>(frame->dlc, 8));
    if(pDlc)
        *pDlc = frame->dlc;
    if(pFlags)
        *pFlags = (frame->rtr ? k_KvaserMsg_Rtr : 0) |
                  (frame->extended ? k_KvaserMsg_Extended : k_KvaserMsg_Standard);
    if(pTime)
        *pTime = 0;
    return k_Ok;
}

ZUNA_SIM_EXPORT KvaserStatus canRead(KvaserHandle handle, LONG* pId, void* pData, DWORD* pDlc,
                                     DWORD* pFlags, DWORD* pTime)
{
    // Goes through canReadWait, so a fault set for that name also makes this call fail.
    return canReadWait(handle, pId, pData, pDlc, pFlags, pTime, 0);
}

ZUNA_SIM_EXPORT KvaserStatus canWriteWait(KvaserHandle handle, LONG id, const void* pData,
                                          DWORD dlc, DWORD flags, DWORD timeoutMs)
{
    ZUNA_SIM_FAULT(canWriteWait)
    Channel object;
    if(!g_handles.Get(handle, &object))
        return k_ErrInvalidHandle;
    // Data may be null only for a remote frame or a length of 0. A handle that is off the bus gets
    // the parameter error too, not a time-out.
    if(!object.busOn || dlc > 8 || (!pData && dlc && !(flags & k_KvaserMsg_Rtr)) ||
       !IdentifierFits(static_cast<uint32_t>(id), (flags & k_KvaserMsg_Extended) != 0))
        return k_ErrParam;
    CanFrame frame;
    frame.id = static_cast<uint32_t>(id);
    frame.rtr = (flags & k_KvaserMsg_Rtr) != 0;
    frame.extended = (flags & k_KvaserMsg_Extended) != 0;
    frame.dlc = static_cast<uint8_t>(dlc);
    // A remote frame keeps its length but carries no data, so pData is not read for it.
    if(!frame.rtr && dlc)
        std::memcpy(frame.data, pData, dlc);
    return Net().Transmit(object.netChannel, frame, std::min<DWORD>(timeoutMs, 5000)) ? k_Ok
                                                                                       : k_ErrTimeout;
}

ZUNA_SIM_EXPORT KvaserStatus canWrite(KvaserHandle handle, LONG id, const void* pData, DWORD dlc,
                                      DWORD flags)
{
    return canWriteWait(handle, id, pData, dlc, flags, 0);
}

ZUNA_SIM_EXPORT KvaserStatus canWaitForEvent(KvaserHandle handle, DWORD)
{
    // Does not wait: a valid handle gets a time-out at once, so frames have to be fetched with the
    // read calls.
    Channel object;
    return g_handles.Get(handle, &object) ? k_ErrTimeout : k_ErrInvalidHandle;
}

// Every entry point the gateway fetches is defined above with the declared signature.
#define ZUNA_SIM_CHECK(name, result, params)                                                     \
    static_assert(std::is_same_v<decltype(&name), Kvaser_##name>);
ZUNA_KVASER_ENTRY_POINTS(ZUNA_SIM_CHECK)
#undef ZUNA_SIM_CHECK
