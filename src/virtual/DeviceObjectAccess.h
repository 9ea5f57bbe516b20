#pragma once
// The object access that the middle classes of the translation gateways share. Every handler of
// a pair gateway reaches its device through this interface, so a handler written over it serves
// every family whose middle class implements it. What the families differ in is either a hook
// below (their device commands, their addressing, their transfers) or a row of data
// (SObjectAccessTraits); what is the same for all of them is written here once.
//
// Every operation returns nonzero for success and reports the reason through the caller's
// CErrorInfo, which may be null (nothing is then reported).

#include <array>
#include <span>
#include <string>
#include <type_traits>

#include "core/CoreTypes.h"
#include "virtual/GatewayVCStoDCS.h"
#include "virtual/LittleEndian.h"
#include "virtual/ReadBuffer.h"

class CClock;
class CDeviceCommandSetManagerBase;
class CErrorInfo;

// The device side of one command, as ProcessCommand received it: every device command that a
// handler runs goes through this manager, on this device handle, under this transaction.
struct SDeviceCall
{
    CLayerManagerBase* pManager = nullptr;
    HANDLE hDevice = nullptr;
    HANDLE hTransaction = nullptr;
};

// The device manager of a call; null when the call's manager is of another layer.
CDeviceCommandSetManagerBase* DeviceManagerOf(const SDeviceCall& call);
// The names of the protocol stack and the interface that the call's device handle runs on;
// FALSE when the call has no device manager or the manager gives either name not.
BOOL StackAndInterfaceOf(const SDeviceCall& call, std::string* pStack,
                         std::string* pInterfaceName);

// Where a command's objects live: the node, and for the families that need them the CAN network
// behind a controller ("ZUNA2 P") or the controller's port ("ZUNA P"). The bus services use only
// the network and the port.
struct SObjectAddress
{
    BYTE nodeId = 0;
    WORD networkId = 0;
    BYTE portNumber = 0;
};

// What the families' waits and value transfers differ in.
struct SObjectAccessTraits
{
    // WaitForDeviceState gives up (0x1000000B) once more than this has passed.
    DWORD stateWaitLimitMs;
    // WaitForDeviceReboot polls the error register 0x1001:00 until the node answers, for at
    // most this long, ...
    DWORD rebootWaitLimitMs;
    // ... pausing this long after each unanswered poll, ...
    DWORD rebootPollPauseMs;
    // ... before which it sends the node this many NMT "enter pre-operational" (0x80).
    BYTE rebootWakeUpCount;
    // ReadValue and WriteValue refuse (0x10000001) a call without a device manager before they
    // touch the object, ...
    bool valueReadNeedsManager;
    bool valueWriteNeedsManager;
    // ... and WriteValue fails (0x10000001) when the bytes written are not the width.
    bool valueWriteChecksCount;
    // ResetNode sends its NMT under this protocol time-out and pauses this long after it (0:
    // the handle's own time-out, no pause).
    DWORD resetTimeoutMs;
    DWORD resetPauseMs;
};

class CDeviceObjectAccess
{
public:
    // The gateway's error handling carries the producer of the errors raised here.
    CDeviceObjectAccess(CGateway& gateway, const SObjectAccessTraits& traits);
    virtual ~CDeviceObjectAccess();
    CDeviceObjectAccess(const CDeviceObjectAccess&) = delete;
    CDeviceObjectAccess& operator=(const CDeviceObjectAccess&) = delete;

    const SObjectAccessTraits& AccessTraits() const { return m_traits; }

    // ---- The hooks of a family ------------------------------------------------------------

    // The address of the command's objects, from the command's own layer-3 parameters, else from
    // the device handle's: *pAddress cleared, then filled by the family (LookUpAddress). A
    // failure touches no object.
    BOOL ResolveAddress(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress* pAddress,
                        CErrorInfo* pErrorInfo);
    // The bus of a command's CAN frames, NMT and LSS services: the network or port for the
    // families that route them (LookUpBus); none (an empty address) by default.
    BOOL ResolveBus(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress* pBus,
                    CErrorInfo* pErrorInfo);
    // The whole object, expedited or segmented by the buffer's limit. *pCount (may be null)
    // receives the bytes stored in the buffer, never more than its limit. A buffer of its own
    // that cannot grow fails the read with 0x10000001 (a segmented transfer concluded first).
    virtual BOOL ReadObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                            BYTE subIndex, CReadBuffer& buffer, DWORD* pCount,
                            CErrorInfo* pErrorInfo) = 0;
    virtual BOOL WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                             BYTE subIndex, const void* pData, DWORD length, DWORD* pCount,
                             CErrorInfo* pErrorInfo) = 0;
    // How a family moves the bytes of a value whose width ReadValue or WriteValue has checked:
    // by default the whole object. *pCount receives the bytes moved. A family whose devices are
    // told the sign of a written value passes isSigned on.
    virtual BOOL ReadValueBytes(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                                BYTE subIndex, void* pValue, DWORD width, DWORD* pCount,
                                CErrorInfo* pErrorInfo);
    virtual BOOL WriteValueBytes(const SDeviceCall& call, const SObjectAddress& address,
                                 WORD index, BYTE subIndex, const BYTE* pBytes, DWORD width,
                                 BOOL isSigned, DWORD* pCount, CErrorInfo* pErrorInfo);
    // The family's one expedited write of up to 4 bytes, as its device command takes them.
    virtual BOOL WriteExpedited(const SDeviceCall& call, const SObjectAddress& address,
                                WORD index, BYTE subIndex, const void* pData, DWORD length,
                                CErrorInfo* pErrorInfo) = 0;

    // ---- Device services of a family; not offered: FALSE without an error -----------------

    // "save" to 0x1010:01 in one expedited write (SignObject) by default.
    virtual BOOL StoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                 CErrorInfo* pErrorInfo);
    virtual BOOL RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                   CErrorInfo* pErrorInfo);
    virtual BOOL RestoreFactoryParameters(const SDeviceCall& call, const SObjectAddress& address,
                                          CErrorInfo* pErrorInfo);
    // The device's own bit rate (CAN) or baud rate (RS-232), in bits per second.
    virtual BOOL GetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                  DWORD* pBitrate, CErrorInfo* pErrorInfo);
    virtual BOOL SetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                  DWORD bitrate, CErrorInfo* pErrorInfo);

    // ---- Bus services of a family ---------------------------------------------------------

    // Raw CAN frames, NMT and LSS on the bus of the address (its network or port; the node is
    // not used). Data buffers hold length bytes. Every family runs them over its kept device
    // commands (CGatewayVCStoFamily).
    virtual BOOL SendCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId,
                              WORD length, const void* pData, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL RequestCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId,
                                 WORD length, void* pData, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL ReadCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId,
                              WORD length, void* pData, DWORD timeout,
                              CErrorInfo* pErrorInfo) = 0;
    virtual BOOL SendNMTService(const SDeviceCall& call, const SObjectAddress& bus,
                                WORD nodeIdentifier, WORD commandSpecifier,
                                CErrorInfo* pErrorInfo) = 0;
    virtual BOOL SendLSSFrame(const SDeviceCall& call, const SObjectAddress& bus,
                              const void* pData, DWORD length, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL ReadLSSFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD timeout,
                              void* pData, DWORD length, CErrorInfo* pErrorInfo) = 0;

    // ---- Written once over the hooks ------------------------------------------------------

    // A value of 1, 2, 4 or 8 bytes as raw little-endian bytes (another width: 0x10000001); the
    // handler gives the sign. A read of fewer bytes than the width fails (0x10000001).
    BOOL ReadValue(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                   BYTE subIndex, void* pValue, DWORD width, CErrorInfo* pErrorInfo);
    BOOL WriteValue(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, UINT64 value, DWORD width, BOOL isSigned,
                    CErrorInfo* pErrorInfo);

    // A fixed-width value of the type's own width: the body of the accesses of fixed widths
    // below. A read leaves *pValue alone on failure, a signed write hands the value's own bytes
    // on (two's complement, cut to the width). ReadUInt64 and the signed writes WriteInt8,
    // WriteInt16 and WriteInt32 are ReadFixed<UINT64> and WriteFixed of INT8, INT16 and INT32,
    // which nothing calls by name: the handlers make such accesses as steps of their course
    // (CHandlerCourse::Read and Write, over ReadValue and WriteValue).
    template <class T>
    BOOL ReadFixed(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                   BYTE subIndex, T* pValue, CErrorInfo* pErrorInfo)
    {
        std::array<BYTE, sizeof(T)> bytes{};
        const BOOL result = ReadValue(call, address, index, subIndex,
                                      pValue ? bytes.data() : nullptr, sizeof(T), pErrorInfo);
        if (result && pValue)
            *pValue = static_cast<T>(LittleEndian::ValueOf(bytes.data(), sizeof(T)));
        return result;
    }
    template <class T>
    BOOL WriteFixed(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, T value, CErrorInfo* pErrorInfo)
    {
        return WriteValue(call, address, index, subIndex, static_cast<UINT64>(value), sizeof(T),
                          std::is_signed_v<T> ? TRUE : FALSE, pErrorInfo);
    }
    BOOL ReadUInt8(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                   BYTE subIndex, BYTE* pValue, CErrorInfo* pErrorInfo)
    {
        return ReadFixed(call, address, index, subIndex, pValue, pErrorInfo);
    }
    BOOL ReadUInt16(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, WORD* pValue, CErrorInfo* pErrorInfo)
    {
        return ReadFixed(call, address, index, subIndex, pValue, pErrorInfo);
    }
    BOOL ReadUInt32(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, DWORD* pValue, CErrorInfo* pErrorInfo)
    {
        return ReadFixed(call, address, index, subIndex, pValue, pErrorInfo);
    }
    BOOL WriteUInt8(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, BYTE value, CErrorInfo* pErrorInfo)
    {
        return WriteFixed(call, address, index, subIndex, value, pErrorInfo);
    }
    BOOL WriteUInt16(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, WORD value, CErrorInfo* pErrorInfo)
    {
        return WriteFixed(call, address, index, subIndex, value, pErrorInfo);
    }
    BOOL WriteUInt32(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, DWORD value, CErrorInfo* pErrorInfo)
    {
        return WriteFixed(call, address, index, subIndex, value, pErrorInfo);
    }
    BOOL WriteUInt64(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, UINT64 value, CErrorInfo* pErrorInfo)
    {
        return WriteFixed(call, address, index, subIndex, value, pErrorInfo);
    }

    // ReadObject into the caller's buffer (0x10000001 without one); the count is stored also
    // after a failure.
    BOOL ReadData(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                  BYTE subIndex, void* pBuffer, DWORD length, DWORD* pCount,
                  CErrorInfo* pErrorInfo);
    BOOL ReadData(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                  BYTE subIndex, CReadBuffer& buffer, DWORD* pCount, CErrorInfo* pErrorInfo);
    // WriteObject of the caller's data (FALSE without an error when there is none).
    BOOL WriteData(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                   BYTE subIndex, const void* pData, DWORD length, DWORD* pCount,
                   CErrorInfo* pErrorInfo);
    // A text object: up to 256 bytes, up to its first zero byte; an object that cannot be read so
    // is read once more as 4 bytes. A family that reads texts otherwise gives its own.
    virtual BOOL ReadString(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, std::string* pText, CErrorInfo* pErrorInfo);

    // The statusword 0x6041:00 reduced to its device state code.
    BOOL ReadDeviceState(const SDeviceCall& call, const SObjectAddress& address, WORD* pState,
                         CErrorInfo* pErrorInfo);
    // Polls the state, without pause, until it is the wanted one; 0x1000000B once more than the
    // family's limit has passed. A wanted state of 0 is reached at once, without a read.
    BOOL WaitForDeviceState(const SDeviceCall& call, const SObjectAddress& address, WORD wanted,
                            CErrorInfo* pErrorInfo);
    // To switch on disabled: from quick stop active, ready to switch on, switched on or operation
    // enabled the controlword 0x0000 and the wait for the state; in fault or switch on disabled
    // nothing; in any other state FALSE without an error.
    BOOL SwitchToDisableState(const SDeviceCall& call, const SObjectAddress& address,
                              CErrorInfo* pErrorInfo);
    // NMT 0x81 to the node on the bus of its address (SendNMTService), under the family's reset
    // time-out and followed by its pause, then the reboot wait when asked (its outcome is not
    // looked at); the result is the NMT's. FALSE without an error without a device manager.
    BOOL ResetNode(const SDeviceCall& call, const SObjectAddress& address, BOOL waitForReboot,
                   CErrorInfo* pErrorInfo);
    // Polls 0x1001:00 until the node answers, within the family's limit; the error info keeps
    // the last poll's error.
    BOOL WaitForDeviceReboot(const SDeviceCall& call, const SObjectAddress& address,
                             CErrorInfo* pErrorInfo);

    // The clock that the waits read and sleep on: the system's unless a test sets its own (null
    // gives the system's back).
    static void SetClock(CClock* pClock);
    static CClock& Clock();

    // Fills the error info with the code and the gateway's producer (layer 4, its name).
    void RaiseError(DWORD code, CErrorInfo* pErrorInfo) const;

protected:
    // The family's lookups behind ResolveAddress and ResolveBus, into an address that is empty
    // when they begin. The bus is none unless a family looks one up.
    virtual BOOL LookUpAddress(CCommandRoot* pCommand, const SDeviceCall& call,
                               SObjectAddress& address, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL LookUpBus(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress& bus,
                           CErrorInfo* pErrorInfo);

    // The signature to sub-index 1 of the object in one expedited write, under a 5000 ms protocol
    // time-out; FALSE without an error without a device manager.
    BOOL SignObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    const BYTE (&signature)[4], CErrorInfo* pErrorInfo);

    // The value's eight bytes as a device takes them, least significant first.
    static std::array<BYTE, 8> LittleEndianBytes(UINT64 value);

private:
    CGateway& m_gateway;
    const SObjectAccessTraits& m_traits;
};

// A handler written once over the shared object access: the command and its device side.
using SharedCommandHandler = BOOL (*)(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                      const SDeviceCall& call);

// The row function of a shared handler in a pair gateway's table:
//   {0x21, &RunShared<CGatewayDrive2ToZuna2, &GetVersion>}
template <class TGateway, SharedCommandHandler Handler>
BOOL RunShared(TGateway& gateway, CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
               HANDLE hLowerHandle, HANDLE hTransaction)
{
    return Handler(gateway, pCommand, SDeviceCall{pLowerManager, hLowerHandle, hTransaction});
}

// The shared handler that runs a handler function of a row with that row, so that a table names
// the function and its row, and no handler is written again for each row type:
//   {0x60, &RunShared<CGatewayDrive2ToZuna2, &WithRow<&RunFindHome, k_Zuna2Homing>>}
template <auto Run, const auto& Row>
BOOL WithRow(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    // A list of rows goes as its span, made here: g++ decays the array in a call through a
    // function pointer before it looks for the conversion.
    if constexpr (std::is_array_v<std::remove_cvref_t<decltype(Row)>>)
        return Run(std::span(Row), access, pCommand, call);
    else
        return Run(Row, access, pCommand, call);
}
