#pragma once
// The entry points of the Kvaser CANlib driver library ("canlib32.dll") and the channel data it
// reports, declared from what the gateway relies on. Results are 0 for success and negative for
// errors; canOpenChannel returns a handle (0 or more).

#include <cstddef>

#include "platform/Types.h"

using KvaserStatus = INT32;
using KvaserHandle = INT32;

// Channel-data items of canGetChannelData.
constexpr INT32 k_Kvaser_ChannelCapabilities = 4;  // 32-bit; 1 or less: not a real channel
constexpr INT32 k_Kvaser_ChannelOnCard = 6;        // 32-bit; the channel's number on its adapter
constexpr INT32 k_Kvaser_CardSerialNumber = 7;     // 64-bit
constexpr INT32 k_Kvaser_DeviceDescription = 26;   // text of up to 64 bytes
constexpr DWORD k_Kvaser_DescriptionSize = 64;

// canOpenChannel flags the gateway passes.
constexpr INT32 k_Kvaser_OpenFlags = 8;
// Message flags.
constexpr DWORD k_KvaserMsg_Rtr = 0x01;
constexpr DWORD k_KvaserMsg_Standard = 0x02;
constexpr DWORD k_KvaserMsg_Extended = 0x04;

// The predefined bit rates of canSetBusParams.
constexpr LONG k_KvaserBitrate1M = -1;
constexpr LONG k_KvaserBitrate500K = -2;
constexpr LONG k_KvaserBitrate250K = -3;
constexpr LONG k_KvaserBitrate125K = -4;
constexpr LONG k_KvaserBitrate100K = -5;
constexpr LONG k_KvaserBitrate50K = -7;
constexpr LONG k_KvaserBitrate10K = -9;

// The items the gateway reads, at the sizes it passes.
struct KvaserCardSerial
{
    UINT64 serialNumber;
};
static_assert(sizeof(DWORD) == 4 && sizeof(KvaserCardSerial) == 8);
static_assert(sizeof(KvaserHandle) == 4 && sizeof(LONG) == 4);

// The entry points in the order they are fetched: name, result, parameter list.
#define ZUNA_KVASER_ENTRY_POINTS(X)                                                              \
    X(canInitializeLibrary, KvaserStatus, ())                                                    \
    X(canClose, KvaserStatus, (KvaserHandle handle))                                             \
    X(canOpenChannel, KvaserHandle, (INT32 channel, INT32 flags))                                \
    X(canIoCtl, KvaserStatus, (KvaserHandle handle, DWORD function, void* pBuffer, DWORD size))  \
    X(canSetBusParams, KvaserStatus, (KvaserHandle handle, LONG frequency, DWORD tseg1,          \
                                      DWORD tseg2, DWORD sjw, DWORD samples, DWORD syncMode))    \
    X(canSetBusParamsC200, KvaserStatus, (KvaserHandle handle, BYTE btr0, BYTE btr1))            \
    X(canTranslateBaud, KvaserStatus, (LONG * pFrequency, DWORD * pTseg1, DWORD * pTseg2,        \
                                       DWORD * pSjw, DWORD * pSamples, DWORD * pSyncMode))       \
    X(canBusOn, KvaserStatus, (KvaserHandle handle))                                             \
    X(canBusOff, KvaserStatus, (KvaserHandle handle))                                            \
    X(canResetBus, KvaserStatus, (KvaserHandle handle))                                          \
    X(canReadStatus, KvaserStatus, (KvaserHandle handle, DWORD * pFlags))                        \
    X(canRead, KvaserStatus, (KvaserHandle handle, LONG * pId, void* pData, DWORD * pDlc,        \
                              DWORD * pFlags, DWORD * pTime))                                    \
    X(canReadWait, KvaserStatus, (KvaserHandle handle, LONG * pId, void* pData, DWORD * pDlc,    \
                                  DWORD * pFlags, DWORD * pTime, DWORD timeoutMs))               \
    X(canWrite, KvaserStatus, (KvaserHandle handle, LONG id, const void* pData, DWORD dlc,       \
                               DWORD flags))                                                     \
    X(canWriteWait, KvaserStatus, (KvaserHandle handle, LONG id, const void* pData, DWORD dlc,   \
                                   DWORD flags, DWORD timeoutMs))                                \
    X(canWaitForEvent, KvaserStatus, (KvaserHandle handle, DWORD timeoutMs))                     \
    X(canGetNumberOfChannels, KvaserStatus, (INT32 * pCount))                                    \
    X(canGetChannelData, KvaserStatus, (INT32 channel, INT32 item, void* pBuffer, DWORD size))

#define ZUNA_KVASER_DECLARE_TYPE(name, result, params) using Kvaser_##name = result(*) params;
ZUNA_KVASER_ENTRY_POINTS(ZUNA_KVASER_DECLARE_TYPE)
#undef ZUNA_KVASER_DECLARE_TYPE
