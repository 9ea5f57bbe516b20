#pragma once
// The entry points, property identifiers and frame record of the NI-XNET driver library
// ("nixnet.dll"), declared from what the gateway relies on. Status results are 0 for success.
// Sessions, the system and the objects it lists (devices, interfaces) are 32-bit references in
// both builds.

#include <cstddef>

#include "platform/Types.h"

using NiXnetStatus = INT32;
using NiXnetRef = DWORD;

// Properties of the system.
constexpr DWORD k_NiXnetProp_SystemDevices = 0x06110002;     // array of device references
constexpr DWORD k_NiXnetProp_SystemInterfaces = 0x06110004;  // array of interface references
// Of a device: its product name (text).
constexpr DWORD k_NiXnetProp_DeviceProductName = 0x03120003;
// Of an interface: its name (text), which is also the port name sessions are created on.
constexpr DWORD k_NiXnetProp_InterfaceName = 0x03130002;
// Of a session: the interface's bit rate (32-bit, bit/s).
constexpr DWORD k_NiXnetProp_SessionBitRate = 0x00100016;
// The state read with nxReadState (32-bit).
constexpr DWORD k_NiXnetState_Controller = 0x00130010;

// The session modes of a port: one stream of received frames, one of frames to send.
constexpr DWORD k_NiXnetMode_Receive = 6;
constexpr DWORD k_NiXnetMode_Transmit = 9;
// nxStart and nxStop act on the session with its interface.
constexpr DWORD k_NiXnetScope_Normal = 0;

// Controller state bits the recovery tells apart.
constexpr DWORD k_NiXnetStateBit_Flush = 0x1;    // frames to discard
constexpr DWORD k_NiXnetStateBit_Stopped = 0x2;  // communication to start again

// The identifier of an extended frame carries this bit.
constexpr DWORD k_NiXnet_ExtendedId = 0x20000000;
// Frame types.
constexpr BYTE k_NiXnetFrame_Data = 0;
constexpr BYTE k_NiXnetFrame_Remote = 1;

// The database of sessions that carry raw frames.
constexpr char k_NiXnet_MemoryDatabase[] = ":memory:";

// One frame as nxWriteFrame takes and nxReadFrame gives them, one after the other.
struct NiXnetFrame
{
    UINT64 timeStamp;
    DWORD identifier;  // bit 29 set for an extended identifier
    BYTE type;         // 1 for a remote frame, 0 for data
    BYTE flags;
    BYTE information;
    BYTE payloadLength;
    BYTE payload[8];
};
// The same layout in the 32-bit build, where a 64-bit member aligns to 4 bytes only.
static_assert(sizeof(NiXnetFrame) == 24 && offsetof(NiXnetFrame, identifier) == 8 &&
              offsetof(NiXnetFrame, type) == 12 && offsetof(NiXnetFrame, flags) == 13 &&
              offsetof(NiXnetFrame, information) == 14 &&
              offsetof(NiXnetFrame, payloadLength) == 15 && offsetof(NiXnetFrame, payload) == 16);
static_assert(sizeof(NiXnetRef) == 4 && sizeof(NiXnetStatus) == 4);

// The entry points in the order they are fetched: name, result, parameter list. Time-outs are
// seconds.
#define ZUNA_NIXNET_ENTRY_POINTS(X)                                                              \
    X(nxSystemOpen, NiXnetStatus, (NiXnetRef * pSystem))                                         \
    X(nxSystemClose, NiXnetStatus, (NiXnetRef system))                                           \
    X(nxCreateSession, NiXnetStatus, (const char* database, const char* cluster,                 \
                                      const char* frameList, const char* interfaceName,          \
                                      DWORD mode, NiXnetRef* pSession))                          \
    X(nxClear, NiXnetStatus, (NiXnetRef session))                                                \
    X(nxStart, NiXnetStatus, (NiXnetRef session, DWORD scope))                                   \
    X(nxStop, NiXnetStatus, (NiXnetRef session, DWORD scope))                                    \
    X(nxGetPropertySize, NiXnetStatus, (NiXnetRef ref, DWORD property, DWORD * pSize))           \
    X(nxGetProperty, NiXnetStatus, (NiXnetRef ref, DWORD property, DWORD size, void* pValue))    \
    X(nxSetProperty, NiXnetStatus, (NiXnetRef ref, DWORD property, DWORD size, void* pValue))    \
    X(nxGetSubPropertySize, NiXnetStatus, (NiXnetRef ref, DWORD index, DWORD property,           \
                                           DWORD * pSize))                                       \
    X(nxGetSubProperty, NiXnetStatus, (NiXnetRef ref, DWORD index, DWORD property, DWORD size,   \
                                       void* pValue))                                            \
    X(nxSetSubProperty, NiXnetStatus, (NiXnetRef ref, DWORD index, DWORD property, DWORD size,   \
                                       void* pValue))                                            \
    X(nxReadFrame, NiXnetStatus, (NiXnetRef session, void* pBuffer, DWORD size, double timeout,  \
                                  DWORD * pBytesReturned))                                       \
    X(nxWriteFrame, NiXnetStatus, (NiXnetRef session, void* pBuffer, DWORD size, double timeout)) \
    X(nxWait, NiXnetStatus, (NiXnetRef session, DWORD condition, DWORD parameter,                \
                             double timeout, DWORD * pResult))                                   \
    X(nxFlush, NiXnetStatus, (NiXnetRef session))                                                \
    X(nxReadState, NiXnetStatus, (NiXnetRef session, DWORD stateId, DWORD size, void* pState,    \
                                  NiXnetStatus * pFault))                                        \
    X(nxStatusToString, void, (NiXnetStatus status, DWORD size, char* pText))

#define ZUNA_NIXNET_DECLARE_TYPE(name, result, params) using NiXnet_##name = result(*) params;
ZUNA_NIXNET_ENTRY_POINTS(ZUNA_NIXNET_DECLARE_TYPE)
#undef ZUNA_NIXNET_DECLARE_TYPE
