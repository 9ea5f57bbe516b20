#pragma once
// The entry points and frame records of the NI-CAN driver library ("NiCan.dll"), declared from
// what the gateway relies on. Status values below 0 are errors.

#include <cstddef>

#include "platform/Types.h"

using NiCanStatus = INT32;
using NiCanObject = DWORD;

// Attributes of ncConfig, ncGetAttribute and ncSetAttribute.
constexpr DWORD k_NiCanAttr_BaudRate = 0x80000007;
constexpr DWORD k_NiCanAttr_StartOnOpen = 0x80000006;
constexpr DWORD k_NiCanAttr_ReadQueueLength = 0x80000013;
constexpr DWORD k_NiCanAttr_WriteQueueLength = 0x80000014;
constexpr DWORD k_NiCanAttr_ComparatorStandard = 0x80010001;
constexpr DWORD k_NiCanAttr_MaskStandard = 0x80010002;
constexpr DWORD k_NiCanAttr_ComparatorExtended = 0x80010003;
constexpr DWORD k_NiCanAttr_MaskExtended = 0x80010004;
constexpr DWORD k_NiCanAttr_ListenOnly = 0x80010010;
constexpr DWORD k_NiCanAttr_SelfReception = 0x80010016;
constexpr DWORD k_NiCanAttr_State = 0x80000009;
// Hardware information of ncGetHardwareInfo.
constexpr DWORD k_NiCanHw_CardCount = 0x80020002;
constexpr DWORD k_NiCanHw_FormFactor = 0x80020004;
constexpr DWORD k_NiCanHw_PortCount = 0x80020006;
constexpr DWORD k_NiCanHw_TransceiverType = 0x80020007;
constexpr DWORD k_NiCanHw_PortNumber = 0x80020008;
// Actions.
constexpr DWORD k_NiCanAction_Start = 0x80000001;
constexpr DWORD k_NiCanAction_Stop = 0x80000002;
// ncWaitForState: data waiting to be read.
constexpr DWORD k_NiCanState_ReadAvailable = 0x01;
// Controller states after which the controller restarts.
constexpr DWORD k_NiCanState_BusOff = 0x10;
constexpr DWORD k_NiCanState_Warning = 0x04;
// The arbitration identifier of an extended frame carries this bit.
constexpr DWORD k_NiCan_ExtendedId = 0x20000000;

#pragma pack(push, 1)
// What ncWrite takes.
struct NiCanTransmitFrame
{
    DWORD arbitrationId;
    BYTE isRemote;
    BYTE dataLength;
    BYTE data[8];
};
// What ncRead and ncReadMult give, one after the other.
struct NiCanReceivedFrame
{
    BYTE timeStamp[8];
    DWORD arbitrationId;
    BYTE frameType;  // 0 data, 1 remote
    BYTE dataLength;
    BYTE data[8];
};
#pragma pack(pop)

static_assert(sizeof(NiCanTransmitFrame) == 14 && offsetof(NiCanTransmitFrame, data) == 6);
static_assert(sizeof(NiCanReceivedFrame) == 22 && offsetof(NiCanReceivedFrame, arbitrationId) == 8 &&
              offsetof(NiCanReceivedFrame, frameType) == 12 &&
              offsetof(NiCanReceivedFrame, data) == 14);

// The entry points in the order they are fetched: name, result, parameter list.
#define ZUNA_NICAN_ENTRY_POINTS(X)                                                               \
    X(ncAction, NiCanStatus, (NiCanObject object, DWORD opcode, DWORD parameter))                \
    X(ncGetHardwareInfo, NiCanStatus, (DWORD card, DWORD port, DWORD attribute, DWORD size,      \
                                       void* pValue))                                            \
    X(ncConfig, NiCanStatus, (const char* name, DWORD count, const DWORD* pAttributes,           \
                              const DWORD* pValues))                                             \
    X(ncOpenObject, NiCanStatus, (const char* name, NiCanObject * pObject))                      \
    X(ncCloseObject, NiCanStatus, (NiCanObject object))                                          \
    X(ncGetAttribute, NiCanStatus, (NiCanObject object, DWORD attribute, DWORD size, void* pValue)) \
    X(ncSetAttribute, NiCanStatus, (NiCanObject object, DWORD attribute, DWORD size,             \
                                    void* pValue))                                               \
    X(ncRead, NiCanStatus, (NiCanObject object, DWORD size, void* pData))                        \
    X(ncReadMult, NiCanStatus, (NiCanObject object, DWORD size, void* pData, DWORD * pActual))   \
    X(ncWrite, NiCanStatus, (NiCanObject object, DWORD size, void* pData))                       \
    X(ncWriteMult, NiCanStatus, (NiCanObject object, DWORD size, void* pData))                   \
    X(ncWaitForState, NiCanStatus, (NiCanObject object, DWORD desired, DWORD timeoutMs,          \
                                    DWORD * pState))                                             \
    X(ncStatusToString, void, (NiCanStatus status, DWORD size, char* pText))

#define ZUNA_NICAN_DECLARE_TYPE(name, result, params) using NiCan_##name = result(*) params;
ZUNA_NICAN_ENTRY_POINTS(ZUNA_NICAN_DECLARE_TYPE)
#undef ZUNA_NICAN_DECLARE_TYPE
