#pragma once
// The entry points and records of the IXXAT VCI V2 driver library ("Vci11un6.dll"), declared
// from what the gateway relies on. Most calls report success as 1; VCI2_PrepareBoard returns a
// board handle (0 or more) or a negative error, VCI_ReadQueStatus the number of queued objects,
// VCI_ReadQueObj the number of objects read (negative on error).

#include <cstddef>

#include "platform/Types.h"

using VciV2Result = INT32;
constexpr VciV2Result k_VciV2_Ok = 1;

// Queue types of VCI_ConfigQueue.
constexpr BYTE k_VciV2_TransmitQueue = 0;
constexpr BYTE k_VciV2_ReceiveQueue = 1;

// Controller status bits after which the controller restarts: data overrun, bus off.
constexpr BYTE k_VciV2CanStatus_Overrun = 0x20;
constexpr BYTE k_VciV2CanStatus_BusOff = 0x80;

struct VciV2BoardInfo
{
    WORD hardwareVersion;
    WORD firmwareVersion;
    WORD driverVersion;
    WORD libraryVersion;
    BYTE canCount;  // CAN controllers of the board
    BYTE reserved[3];
    char boardType[32];
};

struct VciV2BoardStatus
{
    BYTE status;
    BYTE cpuLoad;
    WORD reserved;
    DWORD timeStamp;
};

struct VciV2CanStatus
{
    BYTE status;
    BYTE busLoad;
    WORD reserved;
    DWORD timeStamp;
};

// One received object. The information byte carries the DLC in bits 0-3, the RTR flag in bit 4.
struct VciV2CanObject
{
    DWORD timeStamp;
    DWORD identifier;
    BYTE info;
    BYTE data[8];
    BYTE reserved[3];
};
constexpr BYTE k_VciV2Info_DlcMask = 0x0F;
constexpr BYTE k_VciV2Info_Rtr = 0x10;

static_assert(sizeof(VciV2BoardInfo) == 44 && offsetof(VciV2BoardInfo, canCount) == 8);
static_assert(sizeof(VciV2BoardStatus) == 8 && sizeof(VciV2CanStatus) == 8);
static_assert(sizeof(VciV2CanObject) == 20);
static_assert(offsetof(VciV2CanObject, identifier) == 4 && offsetof(VciV2CanObject, info) == 8 &&
              offsetof(VciV2CanObject, data) == 9);

// Callbacks of VCI2_PrepareBoard; the gateway passes none.
using VciV2Callback = void (*)(void);

// The entry points in the order they are fetched: name, result, parameter list.
#define ZUNA_VCIV2_ENTRY_POINTS(X)                                                               \
    X(VCI2_PrepareBoard, VciV2Result, (WORD boardType, WORD boardIndex, char* errorText,         \
                                       WORD errorTextSize, VciV2Callback interrupt,              \
                                       VciV2Callback receive, VciV2Callback exception))          \
    X(VCI_CancelBoard, VciV2Result, (WORD board))                                                \
    X(VCI_AssignRxQueObj, VciV2Result, (WORD board, WORD queue, BYTE mode, DWORD id, DWORD mask)) \
    X(VCI_ConfigQueue, VciV2Result, (WORD board, BYTE can, BYTE type, WORD size, WORD limit,     \
                                     WORD time, WORD timeStampResolution, WORD * pQueue))        \
    X(VCI_InitCan, VciV2Result, (WORD board, BYTE can, BYTE btr0, BYTE btr1, BYTE mode))         \
    X(VCI_ReadBoardInfo, VciV2Result, (WORD board, VciV2BoardInfo * pInfo))                      \
    X(VCI_ReadBoardStatus, VciV2Result, (WORD board, VciV2BoardStatus * pStatus))                \
    X(VCI_ReadCanStatus, VciV2Result, (WORD board, BYTE can, VciV2CanStatus * pStatus))          \
    X(VCI_ReadQueObj, VciV2Result, (WORD board, WORD queue, WORD count, VciV2CanObject * pObjects)) \
    X(VCI_ReadQueStatus, VciV2Result, (WORD board, WORD queue))                                  \
    X(VCI_ResetBoard, VciV2Result, (WORD board))                                                 \
    X(VCI_ResetCan, VciV2Result, (WORD board, BYTE can))                                         \
    X(VCI_SetAccMask, VciV2Result, (WORD board, BYTE can, DWORD code, DWORD mask))               \
    X(VCI_StartCan, VciV2Result, (WORD board, BYTE can))                                         \
    X(VCI_TransmitObj, VciV2Result, (WORD board, WORD queue, DWORD id, BYTE length,              \
                                     const BYTE* pData))                                         \
    X(VCI_RequestObj, VciV2Result, (WORD board, WORD queue, DWORD id, BYTE length))

#define ZUNA_VCIV2_DECLARE_TYPE(name, result, params) using VciV2_##name = result(*) params;
ZUNA_VCIV2_ENTRY_POINTS(ZUNA_VCIV2_DECLARE_TYPE)
#undef ZUNA_VCIV2_DECLARE_TYPE
