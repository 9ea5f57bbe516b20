/*
 * Builds the operations that handlers use (typed values, raw data, texts, state changes, resets)
 * on the few transfers a device family implements. A typed access passes through ReadValue or
 * WriteValue, which check the width, then through ReadValueBytes or WriteValueBytes, and so by
 * default reaches ReadObject or WriteObject. The state functions stand on these typed accesses:
 * SwitchToDisableState writes the controlword, then polls the statusword. An instance keeps only
 * references to its gateway and traits, so both must outlive it.
 */
#include "virtual/DeviceObjectAccess.h"

#include <array>
#include <optional>
#include <vector>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "platform/ClockOverride.h"
#include "virtual/DeviceStateAndBitrateTables.h"
#include "virtual/LittleEndian.h"
#include "virtual/NodeServiceObjects.h"
#include "virtual/ProtocolTimeout.h"

namespace
{
constexpr WORD k_ControlwordDisableVoltage = 0x0000;
constexpr WORD k_ErrorRegisterIndex = 0x1001;
constexpr WORD k_NmtEnterPreOperational = 0x80;
constexpr WORD k_NmtResetNode = NodeServiceObjects::k_NmtResetNode;
constexpr DWORD k_SignatureTimeoutMs = 5000;
constexpr BYTE k_SaveSignature[4] = {'s', 'a', 'v', 'e'};
constexpr DWORD k_TextReadLength = 256;

// One override for the whole process: SetClock changes the clock for every access object, whatever
// its family.
CClockOverride s_clock;

// Eight is the upper bound because WriteValue serialises into an array of eight bytes; a greater
// width would let the transfer read past its end.
BOOL IsValueWidth(DWORD width)
{
    return width == 1 || width == 2 || width == 4 || width == 8;
}

} // namespace

// A call with a null manager also gives null, since dynamic_cast passes a null pointer through.
CDeviceCommandSetManagerBase* DeviceManagerOf(const SDeviceCall& call)
{
    return dynamic_cast<CDeviceCommandSetManagerBase*>(call.pManager);
}

// The names are asked for in turn, so *pStack may already be filled when the interface name fails
// and the result is FALSE.
BOOL StackAndInterfaceOf(const SDeviceCall& call, std::string* pStack,
                         std::string* pInterfaceName)
{
    CDeviceCommandSetManagerBase* pManager = DeviceManagerOf(call);
    return pManager && pManager->GetProtocolStackName(call.hDevice, pStack, nullptr) &&
           pManager->GetInterfaceName(call.hDevice, pInterfaceName, nullptr);
}

CDeviceObjectAccess::CDeviceObjectAccess(CGateway& gateway, const SObjectAccessTraits& traits)
    : m_gateway(gateway), m_traits(traits)
{
}

CDeviceObjectAccess::~CDeviceObjectAccess() = default;

// ---- Values ---------------------------------------------------------------------------------

BOOL CDeviceObjectAccess::ReadValueBytes(const SDeviceCall& call, const SObjectAddress& address,
                                         WORD index, BYTE subIndex, void* pValue, DWORD width,
                                         DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // The buffer wraps the caller's memory with the width as its limit, so a longer object cannot
    // run past pValue.
    CReadBuffer buffer(pValue, width);
    return ReadObject(call, address, index, subIndex, buffer, pCount, pErrorInfo);
}

// The unnamed parameter is isSigned. The default has no use for it, because the bytes already
// carry the sign in two's complement.
BOOL CDeviceObjectAccess::WriteValueBytes(const SDeviceCall& call, const SObjectAddress& address,
                                          WORD index, BYTE subIndex, const BYTE* pBytes,
                                          DWORD width, BOOL, DWORD* pCount,
                                          CErrorInfo* pErrorInfo)
{
    return WriteObject(call, address, index, subIndex, pBytes, width, pCount, pErrorInfo);
}

BOOL CDeviceObjectAccess::ReadValue(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, void* pValue, DWORD width,
                                    CErrorInfo* pErrorInfo)
{
    // ReadFixed passes a null pValue on when its own caller gave none, so that case also ends here
    // with an error, before the object is touched.
    if (!pValue || (m_traits.valueReadNeedsManager && !call.pManager) || !IsValueWidth(width))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    DWORD count = 0;
    if (!ReadValueBytes(call, address, index, subIndex, pValue, width, &count, pErrorInfo))
        return FALSE;
    // A shorter object must not pass as a value: of a 4-byte read that brought 2 bytes, only half
    // would come from the device. *pValue may already be partly written here; ReadFixed shields
    // its callers from that with a local array.
    if (count != width)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    return TRUE;
}

BOOL CDeviceObjectAccess::WriteValue(const SDeviceCall& call, const SObjectAddress& address,
                                     WORD index, BYTE subIndex, UINT64 value, DWORD width,
                                     BOOL isSigned, CErrorInfo* pErrorInfo)
{
    if ((m_traits.valueWriteNeedsManager && !call.pManager) || !IsValueWidth(width))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    // The low bytes come first, so sending only the first width bytes cuts the value correctly.
    // 0x1234 with width 2 goes out as 34 12; an INT16 of -2, widened to 0xFFFFFFFFFFFFFFFE, goes
    // out as FE FF.
    const std::array<BYTE, 8> bytes = LittleEndianBytes(value);
    DWORD count = 0;
    if (!WriteValueBytes(call, address, index, subIndex, bytes.data(), width, isSigned, &count,
                         pErrorInfo))
        return FALSE;
    // The transfer has already taken place here, so this failure does not mean that the object is
    // unchanged.
    if (m_traits.valueWriteChecksCount && count != width)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    return TRUE;
}

// ---- The address ----------------------------------------------------------------------------

BOOL CDeviceObjectAccess::ResolveAddress(CCommandRoot* pCommand, const SDeviceCall& call,
                                         SObjectAddress* pAddress, CErrorInfo* pErrorInfo)
{
    if (!pAddress)
        return FALSE;
    *pAddress = SObjectAddress{};
    return LookUpAddress(pCommand, call, *pAddress, pErrorInfo);
}

BOOL CDeviceObjectAccess::ResolveBus(CCommandRoot* pCommand, const SDeviceCall& call,
                                     SObjectAddress* pBus, CErrorInfo* pErrorInfo)
{
    if (!pBus)
        return FALSE;
    *pBus = SObjectAddress{};
    return LookUpBus(pCommand, call, *pBus, pErrorInfo);
}

// ---- The defaults of the families' services: no bus, nothing offered ------------------------

BOOL CDeviceObjectAccess::LookUpBus(CCommandRoot*, const SDeviceCall&, SObjectAddress&,
                                    CErrorInfo*)
{
    // TRUE with the bus left empty counts as a successful lookup, so families that route nothing
    // need no override.
    return TRUE;
}

BOOL CDeviceObjectAccess::StoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                          CErrorInfo* pErrorInfo)
{
    return SignObject(call, address, NodeServiceObjects::k_StoreIndex, k_SaveSignature,
                      pErrorInfo);
}

BOOL CDeviceObjectAccess::SignObject(const SDeviceCall& call, const SObjectAddress& address,
                                     WORD index, const BYTE (&signature)[4],
                                     CErrorInfo* pErrorInfo)
{
    if (!call.pManager)
        return FALSE;
    // The device writes its whole dictionary before it answers.
    CProtocolTimeout slow(DeviceManagerOf(call), call.hDevice, k_SignatureTimeoutMs);
    // The write has to stay within the lifetime of slow, whose time-out it runs under.
    // sizeof(signature) is 4 because the parameter is a reference to an array; a pointer parameter
    // would give the pointer's size.
    return WriteExpedited(call, address, index, NodeServiceObjects::k_AllSubIndex, signature,
                          sizeof(signature), pErrorInfo);
}

BOOL CDeviceObjectAccess::RestoreParameters(const SDeviceCall&, const SObjectAddress&,
                                            CErrorInfo*)
{
    return FALSE;
}

BOOL CDeviceObjectAccess::RestoreFactoryParameters(const SDeviceCall&, const SObjectAddress&,
                                                   CErrorInfo*)
{
    return FALSE;
}

// The output is left untouched, so after FALSE the caller's variable still holds its earlier
// value.
BOOL CDeviceObjectAccess::GetDeviceBitrate(const SDeviceCall&, const SObjectAddress&, DWORD*,
                                           CErrorInfo*)
{
    return FALSE;
}

BOOL CDeviceObjectAccess::SetDeviceBitrate(const SDeviceCall&, const SObjectAddress&, DWORD,
                                           CErrorInfo*)
{
    return FALSE;
}

// ---- Any length -----------------------------------------------------------------------------

BOOL CDeviceObjectAccess::ReadData(const SDeviceCall& call, const SObjectAddress& address,
                                   WORD index, BYTE subIndex, void* pBuffer, DWORD length,
                                   DWORD* pCount, CErrorInfo* pErrorInfo)
{
    CReadBuffer buffer(pBuffer, length);
    return ReadData(call, address, index, subIndex, buffer, pCount, pErrorInfo);
}

BOOL CDeviceObjectAccess::ReadData(const SDeviceCall& call, const SObjectAddress& address,
                                   WORD index, BYTE subIndex, CReadBuffer& buffer, DWORD* pCount,
                                   CErrorInfo* pErrorInfo)
{
    // Checked before the transfer, so a missing buffer is reported without any traffic to the
    // device.
    if (!buffer.IsPresent())
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    // Starting from 0 makes a transfer that fails before it counts anything report 0 bytes, not
    // whatever the caller's variable held.
    DWORD count = 0;
    const BOOL result = ReadObject(call, address, index, subIndex, buffer, &count, pErrorInfo);
    if (pCount)
        *pCount = count;
    return result;
}

BOOL CDeviceObjectAccess::WriteData(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, const void* pData, DWORD length,
                                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // A null pointer fails even with a length of 0, so writing an empty object still needs a
    // pointer that is not null.
    if (!pData)
        return FALSE;
    DWORD count = 0;
    const BOOL result =
        WriteObject(call, address, index, subIndex, pData, length, &count, pErrorInfo);
    if (pCount)
        *pCount = count;
    return result;
}

BOOL CDeviceObjectAccess::ReadString(const SDeviceCall& call, const SObjectAddress& address,
                                     WORD index, BYTE subIndex, std::string* pText,
                                     CErrorInfo* pErrorInfo)
{
    if (!pText)
        return FALSE;
    // One byte more than is read, so the text always ends within the buffer.
    std::vector<BYTE> buffer(k_TextReadLength + 1, 0);
    DWORD count = 0;
    CReadBuffer text(buffer.data(), k_TextReadLength);
    if (!ReadObject(call, address, index, subIndex, text, &count, pErrorInfo))
    {
        // The second attempt is made only with a manager; without one the call ends here with an
        // internal error.
        if (!call.pManager)
        {
            RaiseError(k_Error_Internal, pErrorInfo);
            return FALSE;
        }
        // A short text that the device gives only expedited, of up to 4 bytes: a family that
        // refuses a typed read of a shorter object must still give it.
        buffer.assign(8, 0);
        // The limit of 4 in a zeroed buffer of 8 keeps at least four zero bytes behind the text,
        // so even a full "ABCD" ends properly. The refill also removes whatever the failed first
        // read left.
        CReadBuffer shortText(buffer.data(), 4);
        if (!ReadObject(call, address, index, subIndex, shortText, &count, pErrorInfo))
            return FALSE;
    }
    // The text is taken as a C string: the bytes 'A', 'B', 0, 'C' give "AB", and a leading zero
    // byte gives an empty text.
    pText->assign(reinterpret_cast<const char*>(buffer.data()));
    return TRUE;
}

// ---- The device state -----------------------------------------------------------------------

BOOL CDeviceObjectAccess::ReadDeviceState(const SDeviceCall& call, const SObjectAddress& address,
                                          WORD* pState, CErrorInfo* pErrorInfo)
{
    WORD statusword = 0;
    if (!ReadUInt16(call, address, k_StatuswordIndex, 0, &statusword, pErrorInfo))
        return FALSE;
    // A null pState turns the call into a plain check that the statusword can be read.
    if (pState)
        *pState = DeviceStateCode(statusword);
    return TRUE;
}

BOOL CDeviceObjectAccess::WaitForDeviceState(const SDeviceCall& call,
                                             const SObjectAddress& address, WORD wanted,
                                             CErrorInfo* pErrorInfo)
{
    // The wait compares with the state of the last read, which is 0 before the first one.
    if (wanted == 0)
        return TRUE;
    CClock& clock = Clock();
    // The time starts before the first read, so slow transfers count against the limit as well.
    const DWORD start = clock.TickCount();
    for (;;)
    {
        WORD state = 0;
        // A failed read ends the wait at once with that read's error, unlike in
        // WaitForDeviceReboot, where a failed read only means that the node is not back yet.
        if (!ReadDeviceState(call, address, &state, pErrorInfo))
            return FALSE;
        // The state just read counts even when the limit has passed meanwhile.
        if (state == wanted)
            return TRUE;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x00000010 it is 0x20, or 32 ms. With a limit of 1000, an elapsed 1000 still polls again
        // and 1001 gives up.
        if (static_cast<DWORD>(clock.TickCount() - start) > m_traits.stateWaitLimitMs)
        {
            RaiseError(k_Error_TimeoutExecutingCommand, pErrorInfo);
            return FALSE;
        }
    }
}

BOOL CDeviceObjectAccess::SwitchToDisableState(const SDeviceCall& call,
                                               const SObjectAddress& address,
                                               CErrorInfo* pErrorInfo)
{
    WORD state = 0;
    if (!ReadDeviceState(call, address, &state, pErrorInfo))
        return FALSE;
    switch (state)
    {
    case k_DeviceState_QuickStopActive:
    case k_DeviceState_ReadyToSwitchOn:
    case k_DeviceState_SwitchedOn:
    case k_DeviceState_OperationEnabled:
        // A successful write only shows that the controlword arrived; the wait after it confirms
        // that the device has really changed state.
        if (!WriteUInt16(call, address, k_ControlwordIndex, 0, k_ControlwordDisableVoltage,
                         pErrorInfo))
            return FALSE;
        return WaitForDeviceState(call, address, k_DeviceState_SwitchOnDisabled, pErrorInfo);
    // Success does not promise switch on disabled: a device in fault stays in fault, and nothing
    // is written to clear it.
    case k_DeviceState_Fault:
    case k_DeviceState_SwitchOnDisabled:
        return TRUE;
    // Any other state code gets no controlword, so the device is left as it is.
    default:
        return FALSE;
    }
}

BOOL CDeviceObjectAccess::ResetNode(const SDeviceCall& call, const SObjectAddress& address,
                                    BOOL waitForReboot, CErrorInfo* pErrorInfo)
{
    if (!call.pManager)
        return FALSE;
    BOOL result = FALSE;
    {
        // A resetting node does not answer: where the NMT command waits for an answer, it is not
        // to be waited for long.
        std::optional<CProtocolTimeout> quick;
        // The optional lets the time-out be set conditionally and still last to the end of the
        // enclosing block; a local inside the if would be gone before the NMT command is sent.
        if (m_traits.resetTimeoutMs != 0)
            quick.emplace(DeviceManagerOf(call), call.hDevice, m_traits.resetTimeoutMs);
        result = SendNMTService(call, address, address.nodeId, k_NmtResetNode, pErrorInfo);
        // The pause is taken whether or not the NMT command succeeded.
        if (m_traits.resetPauseMs != 0)
            Clock().Sleep(m_traits.resetPauseMs);
    }
    // This stands outside the block so that the polls no longer run under the short reset
    // time-out. They carry no transaction and no error info, so polls that fail while the node
    // boots leave the caller's error info alone.
    if (result && waitForReboot)
        WaitForDeviceReboot(SDeviceCall{call.pManager, call.hDevice, nullptr}, address, nullptr);
    return result;
}

BOOL CDeviceObjectAccess::WaitForDeviceReboot(const SDeviceCall& call,
                                              const SObjectAddress& address,
                                              CErrorInfo* pErrorInfo)
{
    CClock& clock = Clock();
    const DWORD start = clock.TickCount();
    DWORD now = start;
    do
    {
        // Cleared before each poll, so that a success after several failed polls does not leave an
        // old error behind.
        if (pErrorInfo)
            pErrorInfo->Reset();
        BYTE errorRegister = 0;
        // Any complete answer ends the wait: the register's content is not looked at, so a node
        // that comes back reporting an error counts as rebooted.
        if (ReadValue(call, address, k_ErrorRegisterIndex, 0, &errorRegister, 1, pErrorInfo))
            return TRUE;
        // The outcome is ignored and no error info is passed, so that pErrorInfo keeps the error
        // of the poll.
        for (BYTE i = 0; i < m_traits.rebootWakeUpCount; ++i)
            SendNMTService(call, address, address.nodeId, k_NmtEnterPreOperational, nullptr);
        // The time is taken before the pause, so the pause just made is not counted. With a limit
        // of 1000 and a pause of 100, a round that reaches this line at 950 is followed by another
        // poll at about 1050. The first poll is made whatever the limit.
        now = clock.TickCount();
        clock.Sleep(m_traits.rebootPollPauseMs);
    } while (static_cast<DWORD>(now - start) < m_traits.rebootWaitLimitMs);
    return FALSE;
}

// ---- Support --------------------------------------------------------------------------------

void CDeviceObjectAccess::SetClock(CClock* pClock)
{
    // A wait keeps the clock it fetched at its start, so a clock set here has to outlive the waits
    // begun on it.
    s_clock.Set(pClock);
}

CClock& CDeviceObjectAccess::Clock()
{
    return s_clock.Get();
}

std::array<BYTE, 8> CDeviceObjectAccess::LittleEndianBytes(UINT64 value)
{
    return LittleEndian::BytesOf(value);
}

void CDeviceObjectAccess::RaiseError(DWORD code, CErrorInfo* pErrorInfo) const
{
    if (!pErrorInfo)
        return;
    // The gateway is asked each time, not once in the constructor. Without error handling the code
    // is still stored, but no producer is added here.
    if (const CErrorHandling* pHandling = m_gateway.GetErrorHandling())
        pHandling->SetError(code, pErrorInfo);
    else
        pErrorInfo->SetErrorCode(code);
}
