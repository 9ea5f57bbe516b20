#pragma once
// The entry points and records of the Vector XL driver library ("vxlapi64.dll" in the 64-bit
// build, "vxlapi.dll" in the 32-bit one), declared from what the gateway relies on: the calls it
// makes, their arguments and the fields it reads. The records are packed and pinned by the
// static_asserts below, so the 32- and the 64-bit gateway and a driver built against this header
// agree byte for byte.

#include <cstddef>

#include "platform/Types.h"

// Every call reports success as 0.
using XlStatus = INT16;
// A channel mask: bit n stands for the channel at position n of the driver configuration.
using XlAccess = UINT64;
// Negative: no port.
using XlPortHandle = LONG;

constexpr XlStatus k_Xl_Success = 0;
constexpr XlPortHandle k_Xl_InvalidPortHandle = -1;

// Arguments of xlOpenPort and xlActivateChannel.
constexpr DWORD k_Xl_InterfaceVersion = 3;
constexpr DWORD k_Xl_BusTypeCan = 1;
constexpr DWORD k_Xl_ReceiveQueueSize = 256;

// Event tags.
constexpr BYTE k_XlTag_ReceiveMessage = 1;
constexpr BYTE k_XlTag_ChipState = 4;
constexpr BYTE k_XlTag_TransmitMessage = 10;

// Flags of a CAN message.
constexpr WORD k_XlMsgFlag_RemoteFrame = 0x10;

// Bus status of a chip-state event after which the controller is restarted.
constexpr BYTE k_XlBusStatus_BusOff = 1;
constexpr BYTE k_XlBusStatus_ErrorPassive = 2;

constexpr size_t k_Xl_MaxChannels = 64;
constexpr size_t k_Xl_ChannelNameSize = 32;

#pragma pack(push, 1)
// One channel of the driver configuration.
struct XlChannelConfig
{
    char name[k_Xl_ChannelNameSize];  // null-terminated unless it fills the field
    BYTE hwType;
    BYTE hwIndex;
    BYTE hwChannel;
    BYTE reserved1[32];
    DWORD bitrate;  // the rate the channel is configured for, bit/s
    BYTE reserved2[84];
    BYTE canPortAvailable;  // nonzero: the channel can be opened as a CAN port
    BYTE reserved3[71];
};

// What xlGetDriverConfig fills.
struct XlDriverConfig
{
    DWORD driverVersion;
    DWORD channelCount;
    DWORD reserved[10];
    XlChannelConfig channel[k_Xl_MaxChannels];
};

struct XlCanMessage
{
    DWORD id;
    WORD flags;
    WORD dlc;
    BYTE reserved[8];
    BYTE data[8];
};

struct XlChipState
{
    BYTE busStatus;
    BYTE txErrorCounter;
    BYTE rxErrorCounter;
};

// One event of the receive queue, or a message to transmit.
struct XlEvent
{
    BYTE tag;
    BYTE channelIndex;
    WORD transactionId;
    WORD portHandle;
    BYTE flags;
    BYTE reserved;
    UINT64 timeStamp;
    union
    {
        XlCanMessage message;
        XlChipState chipState;
        BYTE raw[32];
    } tagData;
};
#pragma pack(pop)

static_assert(sizeof(XlAccess) == 8 && sizeof(XlPortHandle) == 4 && sizeof(XlStatus) == 2);
static_assert(sizeof(XlChannelConfig) == 227);
static_assert(offsetof(XlChannelConfig, hwType) == 32 && offsetof(XlChannelConfig, hwIndex) == 33 &&
              offsetof(XlChannelConfig, hwChannel) == 34);
static_assert(offsetof(XlChannelConfig, bitrate) == 67);
static_assert(offsetof(XlChannelConfig, canPortAvailable) == 155);
static_assert(offsetof(XlDriverConfig, channelCount) == 4);
static_assert(offsetof(XlDriverConfig, channel) == 48);
static_assert(sizeof(XlDriverConfig) == 48 + k_Xl_MaxChannels * 227);
static_assert(sizeof(XlCanMessage) == 24 && offsetof(XlCanMessage, flags) == 4 &&
              offsetof(XlCanMessage, dlc) == 6 && offsetof(XlCanMessage, data) == 16);
static_assert(sizeof(XlEvent) == 48 && offsetof(XlEvent, timeStamp) == 8 &&
              offsetof(XlEvent, tagData) == 16);

// The entry points in the order they are fetched: name, result, parameter list. All are needed
// for the library to count as loaded, though the gateway calls only some of them.
#define ZUNA_VECTOR_XL_ENTRY_POINTS(X)                                                           \
    X(xlOpenDriver, XlStatus, ())                                                                \
    X(xlCloseDriver, XlStatus, ())                                                               \
    X(xlGetApplConfig, XlStatus, (const char* appName, DWORD appChannel, DWORD* pHwType,         \
                                  DWORD* pHwIndex, DWORD* pHwChannel, DWORD busType))            \
    X(xlSetApplConfig, XlStatus, (const char* appName, DWORD appChannel, DWORD hwType,           \
                                  DWORD hwIndex, DWORD hwChannel, DWORD busType))                \
    X(xlGetDriverConfig, XlStatus, (XlDriverConfig * pConfig))                                   \
    X(xlGetChannelIndex, INT32, (INT32 hwType, INT32 hwIndex, INT32 hwChannel))                  \
    X(xlGetChannelMask, XlAccess, (INT32 hwType, INT32 hwIndex, INT32 hwChannel))                \
    X(xlOpenPort, XlStatus, (XlPortHandle * pPortHandle, const char* userName,                   \
                             XlAccess accessMask, XlAccess* pPermissionMask,                     \
                             DWORD rxQueueSize, DWORD interfaceVersion, DWORD busType))          \
    X(xlSetTimerRate, XlStatus, (XlPortHandle portHandle, DWORD timerRate))                      \
    X(xlResetClock, XlStatus, (XlPortHandle portHandle))                                         \
    X(xlSetNotification, XlStatus, (XlPortHandle portHandle, HANDLE * pHandle, INT32 queueLevel)) \
    X(xlFlushReceiveQueue, XlStatus, (XlPortHandle portHandle))                                  \
    X(xlGetReceiveQueueLevel, XlStatus, (XlPortHandle portHandle, INT32 * pLevel))               \
    X(xlActivateChannel, XlStatus, (XlPortHandle portHandle, XlAccess accessMask, DWORD busType, \
                                    DWORD flags))                                                \
    X(xlReceive, XlStatus, (XlPortHandle portHandle, DWORD * pEventCount, XlEvent * pEvents))    \
    X(xlGetEventString, const char*, (const XlEvent* pEvent))                                    \
    X(xlGetErrorString, const char*, (XlStatus status))                                          \
    X(xlGenerateSyncPulse, XlStatus, (XlPortHandle portHandle, XlAccess accessMask))             \
    X(xlPopupHwConfig, XlStatus, (const char* callSign, DWORD waitForFinish))                    \
    X(xlDeactivateChannel, XlStatus, (XlPortHandle portHandle, XlAccess accessMask))             \
    X(xlClosePort, XlStatus, (XlPortHandle portHandle))                                          \
    X(xlCanSetChannelOutput, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,            \
                                        INT32 mode))                                             \
    X(xlCanSetChannelMode, XlStatus, (XlPortHandle portHandle, XlAccess accessMask, INT32 tx,    \
                                      INT32 txRequest))                                          \
    X(xlCanSetReceiveMode, XlStatus, (XlPortHandle portHandle, BYTE errorFrame, BYTE chipState)) \
    X(xlCanSetChannelTransceiver, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,       \
                                             INT32 type, INT32 lineMode, INT32 resistorNetwork)) \
    X(xlCanSetChannelParams, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,            \
                                        const void* pChipParams))                                \
    X(xlCanSetChannelParamsC200, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,        \
                                            BYTE btr0, BYTE btr1))                               \
    X(xlCanSetChannelBitrate, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,           \
                                         DWORD bitrate))                                         \
    X(xlCanSetChannelAcceptance, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,        \
                                            DWORD code, DWORD mask, DWORD idRange))              \
    X(xlCanAddAcceptanceRange, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,          \
                                          DWORD firstId, DWORD lastId))                          \
    X(xlCanRemoveAcceptanceRange, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,       \
                                             DWORD firstId, DWORD lastId))                       \
    X(xlCanResetAcceptance, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,             \
                                       DWORD idRange))                                           \
    X(xlCanRequestChipState, XlStatus, (XlPortHandle portHandle, XlAccess accessMask))           \
    X(xlCanFlushTransmitQueue, XlStatus, (XlPortHandle portHandle, XlAccess accessMask))         \
    X(xlCanTransmit, XlStatus, (XlPortHandle portHandle, XlAccess accessMask,                    \
                                DWORD * pMessageCount, XlEvent * pMessages))

// Function pointer types, VectorXl_<name>, for the gateway's table and the driver's definitions.
#define ZUNA_VECTOR_XL_DECLARE_TYPE(name, result, params) using VectorXl_##name = result(*) params;
ZUNA_VECTOR_XL_ENTRY_POINTS(ZUNA_VECTOR_XL_DECLARE_TYPE)
#undef ZUNA_VECTOR_XL_DECLARE_TYPE

#define ZUNA_VECTOR_XL_COUNT(name, result, params) +1
static_assert(0 ZUNA_VECTOR_XL_ENTRY_POINTS(ZUNA_VECTOR_XL_COUNT) == 35);
#undef ZUNA_VECTOR_XL_COUNT
