#pragma once
// The entry points and records of the IXXAT VCI V3 driver library, declared from what the
// gateway relies on: the calls it makes, their arguments, and the fields it reads. The record
// layouts are ours; the static_asserts pin them in both builds, so a driver built against this
// header and the gateway always agree.

#include <cstddef>

#include "platform/Types.h"

using VCIHRESULT = LONG;

// Results the gateway tests; every other nonzero result is a plain failure.
constexpr VCIHRESULT k_Vci_Ok = 0;
constexpr VCIHRESULT k_Vci_Timeout = static_cast<VCIHRESULT>(0xE001000B);
constexpr VCIHRESULT k_Vci_NoMoreItems = static_cast<VCIHRESULT>(0xE001000F);
constexpr VCIHRESULT k_Vci_RxQueueEmpty = static_cast<VCIHRESULT>(0xE0010012);

// Waits without limit; the gateway never passes it.
constexpr DWORD k_Vci_Infinite = 0xFFFFFFFF;

// The library's id of a device object.
struct VciId
{
    DWORD lowPart;
    LONG highPart;
};

// One device of the enumeration.
struct VciDeviceInfo
{
    VciId vciObjectId;
    BYTE deviceClass[16];
    BYTE driverMajorVersion;
    BYTE driverMinorVersion;
    WORD driverBuildVersion;
    BYTE hardwareBranchVersion;
    BYTE hardwareMajorVersion;
    BYTE hardwareMinorVersion;
    BYTE hardwareBuildVersion;
    BYTE uniqueHardwareId[16];
    char description[128];  // null-terminated
    char manufacturer[126];
    WORD driverReleaseVersion;
};

// What a device offers: its bus controllers, numbered from 0.
struct VciDeviceCaps
{
    WORD busCtrlCount;
    WORD busCtrlTypes[32];
};

// One CAN message. The information word carries the type in bits 0-7, the DLC in bits 16-19 and
// the remote-request flag in bit 22.
struct VciCanMessage
{
    DWORD timeStamp;
    DWORD identifier;
    DWORD info;
    BYTE data[8];
};

constexpr DWORD k_VciMsgInfo_DlcShift = 16;
constexpr DWORD k_VciMsgInfo_DlcMask = 0x000F0000;
constexpr DWORD k_VciMsgInfo_Rtr = 0x00400000;

struct VciCanLineStatus
{
    BYTE operatingMode;
    BYTE bitTiming0;
    BYTE bitTiming1;
    BYTE busLoad;
    DWORD status;  // the controller's status flags
};

// Controller status flags after which the controller needs a restart.
constexpr DWORD k_VciCanStatus_Overrun = 0x02;
constexpr DWORD k_VciCanStatus_ErrorWarning = 0x04;
constexpr DWORD k_VciCanStatus_BusOff = 0x08;

struct VciCanChannelStatus
{
    VciCanLineStatus lineStatus;
    BOOL activated;
    BOOL rxOverrun;
    BYTE rxFifoLoad;
    BYTE txFifoLoad;
};

struct VciCanCapabilities
{
    WORD controllerType;
    WORD busCoupling;
    DWORD features;
    DWORD clockFrequency;
    DWORD timeStampDivisor;
    DWORD delayedTxDivisor;
    DWORD delayedTxMaxTicks;
};

// Controller modes of canControlInitialize.
constexpr BYTE k_VciCanOpMode_Standard = 0x01;

static_assert(sizeof(VciId) == 8);
static_assert(sizeof(VciDeviceInfo) == 304);
static_assert(offsetof(VciDeviceInfo, description) == 48);
static_assert(offsetof(VciDeviceInfo, manufacturer) == 176);
static_assert(sizeof(VciDeviceCaps) == 66);
static_assert(sizeof(VciCanMessage) == 20);
static_assert(offsetof(VciCanMessage, info) == 8 && offsetof(VciCanMessage, data) == 12);
static_assert(sizeof(VciCanLineStatus) == 8 && offsetof(VciCanLineStatus, status) == 4);
static_assert(sizeof(VciCanChannelStatus) == 20);
static_assert(sizeof(VciCanCapabilities) == 24);
// Handles are pointer-sized: 4 bytes in the 32-bit library, 8 in the 64-bit one.
static_assert(sizeof(HANDLE) == sizeof(void*));

// The entry points in the order they are fetched: name, result, parameter list. The gateway calls
// all up to "vciEnumDeviceReset"; "vciFormatError", the last, is fetched but not needed.
#define ZUNA_VCIV3_ENTRY_POINTS(X)                                                               \
    X(canChannelActivate, VCIHRESULT, (HANDLE channel, BOOL enable))                             \
    X(canChannelClose, VCIHRESULT, (HANDLE channel))                                             \
    X(canChannelGetStatus, VCIHRESULT, (HANDLE channel, VciCanChannelStatus * status))           \
    X(canChannelInitialize, VCIHRESULT,                                                          \
      (HANDLE channel, WORD rxFifoSize, WORD rxThreshold, WORD txFifoSize, WORD txThreshold))    \
    X(canChannelOpen, VCIHRESULT, (HANDLE device, DWORD busNumber, BOOL exclusive,               \
                                   HANDLE * channel))                                            \
    X(canChannelPeekMessage, VCIHRESULT, (HANDLE channel, VciCanMessage * message))              \
    X(canChannelPostMessage, VCIHRESULT, (HANDLE channel, VciCanMessage * message))              \
    X(canChannelReadMessage, VCIHRESULT, (HANDLE channel, DWORD timeoutMs,                       \
                                          VciCanMessage * message))                              \
    X(canChannelSendMessage, VCIHRESULT, (HANDLE channel, DWORD timeoutMs,                       \
                                          VciCanMessage * message))                              \
    X(canChannelWaitRxEvent, VCIHRESULT, (HANDLE channel, DWORD timeoutMs))                      \
    X(canChannelWaitTxEvent, VCIHRESULT, (HANDLE channel, DWORD timeoutMs))                      \
    X(canControlAddFilterIds, VCIHRESULT, (HANDLE control, BOOL extended, DWORD code, DWORD mask)) \
    X(canControlClose, VCIHRESULT, (HANDLE control))                                             \
    X(canControlDetectBitrate, VCIHRESULT, (HANDLE control, WORD timeoutMs, DWORD count,         \
                                            BYTE * btr0, BYTE * btr1, LONG * index))             \
    X(canControlGetCaps, VCIHRESULT, (HANDLE control, VciCanCapabilities * capabilities))        \
    X(canControlGetStatus, VCIHRESULT, (HANDLE control, VciCanLineStatus * status))              \
    X(canControlInitialize, VCIHRESULT, (HANDLE control, BYTE mode, BYTE btr0, BYTE btr1))       \
    X(canControlOpen, VCIHRESULT, (HANDLE device, DWORD busNumber, HANDLE * control))            \
    X(canControlRemFilterIds, VCIHRESULT, (HANDLE control, BOOL extended, DWORD code, DWORD mask)) \
    X(canControlReset, VCIHRESULT, (HANDLE control))                                             \
    X(canControlSetAccFilter, VCIHRESULT, (HANDLE control, BOOL extended, DWORD code, DWORD mask)) \
    X(canControlStart, VCIHRESULT, (HANDLE control, BOOL start))                                 \
    X(vciDeviceClose, VCIHRESULT, (HANDLE device))                                               \
    X(vciDeviceGetCaps, VCIHRESULT, (HANDLE device, VciDeviceCaps * capabilities))               \
    X(vciDeviceGetInfo, VCIHRESULT, (HANDLE device, VciDeviceInfo * info))                       \
    X(vciDeviceOpen, VCIHRESULT, (const VciId* objectId, HANDLE* device))                        \
    X(vciDeviceOpenDlg, VCIHRESULT, (HANDLE parentWindow, HANDLE * device))                      \
    X(vciDisplayError, void, (HANDLE parentWindow, const char* caption, VCIHRESULT error))       \
    X(vciEnumDeviceClose, VCIHRESULT, (HANDLE enumerator))                                       \
    X(vciEnumDeviceOpen, VCIHRESULT, (HANDLE * enumerator))                                      \
    X(vciEnumDeviceNext, VCIHRESULT, (HANDLE enumerator, VciDeviceInfo * info))                  \
    X(vciEnumDeviceReset, VCIHRESULT, (HANDLE enumerator))                                       \
    X(vciFormatError, void, (VCIHRESULT error, char* text, DWORD size))

// Function pointer types, VciV3_<name>, for the gateway's table and the driver's definitions.
#define ZUNA_VCIV3_DECLARE_TYPE(name, result, params) using VciV3_##name = result(*) params;
ZUNA_VCIV3_ENTRY_POINTS(ZUNA_VCIV3_DECLARE_TYPE)
#undef ZUNA_VCIV3_DECLARE_TYPE
