/*
 * Moves objects between the caller's memory and a node through the shared object transfer, and
 * builds the parameter restore on top of it. Whole objects pass straight through, while single
 * values take one of two ways by their width. Both restores run through Restore, which lengthens
 * the time-outs on the host and on the device before it sends the signature. The device's time-out
 * is reached through an object chosen from the protocol stack and interface of the call, so on
 * other connections that step drops out.
 */
#include "virtual/zuna2/GatewayVCStoZuna2.h"

#include <algorithm>
#include <string>

#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "device/DeviceCommandCalls.h"
#include "virtual/DeviceSettingAccess.h"
#include "virtual/FamilyRows.h"
#include "virtual/NodeServiceObjects.h"
#include "virtual/ProtocolTimeout.h"

namespace
{
constexpr DWORD k_ExpeditedLimit = 4;

// The first is the host's wait, the second the value written to the device; that one is a WORD
// because the object takes 16 bits.
constexpr DWORD k_StoreTimeoutMs = 5000;
constexpr WORD k_RestoreSerialTimeoutMs = 5000;

// The signature "load" as the devices read it, little-endian.
constexpr DWORD k_LoadSignature = 0x64616F6C;

// The device's serial time-out objects by the interface the serial stack runs on.
struct SSerialTimeoutObject
{
    const char* interfaceName;
    WORD index;
};
constexpr SSerialTimeoutObject k_SerialTimeoutObjects[] = {{"RS232", 0x2005}, {"USB", 0x2006}};
constexpr const char* k_SerialStacks[] = {"TARLO_RS232", "TARLO SERIAL V2"};
} // namespace

CGatewayVCStoZuna2::CGatewayVCStoZuna2()
    : CGatewayVCStoDrive(k_Zuna2Row,
                         CKeptCommands::Make<CCommand_DCS_Zuna2>(k_Zuna2Row.keptCommandPrefix))
{
}

CGatewayVCStoZuna2::~CGatewayVCStoZuna2() = default;

// ---- Whole objects --------------------------------------------------------------------------

BOOL CGatewayVCStoZuna2::ReadObject(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, CReadBuffer& buffer,
                                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    return ObjectTransfer().ReadObject(call, address.nodeId, index, subIndex, buffer, pCount,
                                       pErrorInfo);
}

BOOL CGatewayVCStoZuna2::WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                     WORD index, BYTE subIndex, const void* pData, DWORD length,
                                     DWORD* pCount, CErrorInfo* pErrorInfo)
{
    return ObjectTransfer().WriteObject(call, address.nodeId, index, subIndex, pData, length, pCount,
                                  pErrorInfo);
}

BOOL CGatewayVCStoZuna2::ReadValueBytes(const SDeviceCall& call, const SObjectAddress& address,
                                        WORD index, BYTE subIndex, void* pValue, DWORD width,
                                        DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // A width of exactly 4 still goes as one command; 8 takes the way through a read buffer laid
    // over the caller's memory.
    if (width > k_ExpeditedLimit)
    {
        CReadBuffer buffer(pValue, width);
        return ReadObject(call, address, index, subIndex, buffer, pCount, pErrorInfo);
    }
    // The count is the width asked for, not one the device reported. It is set only on success,
    // and pCount must not be null.
    if (!ObjectTransfer().DCS_ReadObject(call, address.nodeId, index, subIndex, pValue, width,
                                         nullptr, pErrorInfo))
        return FALSE;
    *pCount = width;
    return TRUE;
}

// ---- Device services ------------------------------------------------------------------------

BOOL CGatewayVCStoZuna2::RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                           CErrorInfo* pErrorInfo)
{
    return Restore(call, address, NodeServiceObjects::k_AllSubIndex, TRUE, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::RestoreFactoryParameters(const SDeviceCall& call,
                                                  const SObjectAddress& address,
                                                  CErrorInfo* pErrorInfo)
{
    return Restore(call, address, NodeServiceObjects::k_FactorySubIndex, FALSE, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::Restore(const SDeviceCall& call, const SObjectAddress& address,
                                 BYTE subIndex, BOOL writeSerialTimeoutBack,
                                 CErrorInfo* pErrorInfo)
{
    // Returns before any access to the device and leaves pErrorInfo as it was.
    if (!call.pManager)
        return FALSE;
    // Has to be read before the block below overwrites it: a device at 500 is read as 500, set to
    // 5000 for the restore and then set to 500 again.
    DWORD savedSerialTimeout = 0;
    // A time-out that could not be read is not written back: 0 would be no time-out at all.
    const BOOL serialTimeoutRead = ReadSerialTimeout(call, address.nodeId, &savedSerialTimeout);
    // Declared outside the block because the block bounds the life of the protocol time-out: it
    // ends before the serial time-out is written back.
    BOOL result = FALSE;
    {
        CProtocolTimeout slow(DeviceManagerOf(call), call.hDevice, k_StoreTimeoutMs);
        // The result is ignored on purpose of the flow: with no serial object there is nothing to
        // set, and the restore goes on.
        WriteSerialTimeout(call, address.nodeId, k_RestoreSerialTimeoutMs);
        result = WriteUInt32(call, address, NodeServiceObjects::k_RestoreIndex, subIndex,
                             k_LoadSignature, pErrorInfo);
    }
    // Runs after a failed restore too, and its own failure does not change the result. The cast
    // loses nothing, as the value was read as a WORD.
    if (writeSerialTimeoutBack && serialTimeoutRead)
        WriteSerialTimeout(call, address.nodeId, static_cast<WORD>(savedSerialTimeout));
    return result;
}

WORD CGatewayVCStoZuna2::SerialTimeoutObjectOf(const SDeviceCall& call) const
{
    std::string stack;
    std::string interfaceName;
    if (!StackAndInterfaceOf(call, &stack, &interfaceName))
        return 0;
    // The left side is a std::string, so this compares text and not addresses. The match is exact,
    // including case.
    if (std::find_if(std::begin(k_SerialStacks), std::end(k_SerialStacks),
                     [&](const char* name) { return stack == name; }) == std::end(k_SerialStacks))
        return 0;
    // Either stack goes with either interface: "TARLO SERIAL V2" on "USB" gives 0x2006.
    for (const SSerialTimeoutObject& object : k_SerialTimeoutObjects)
    {
        if (interfaceName == object.interfaceName)
            return object.index;
    }
    return 0;
}

BOOL CGatewayVCStoZuna2::ReadSerialTimeout(const SDeviceCall& call, BYTE nodeId, DWORD* pValue)
{
    const WORD index = SerialTimeoutObjectOf(call);
    WORD value = 0;
    // The index is tested first, so without a serial object nothing is sent. On failure *pValue
    // keeps its old value.
    if (index == 0 || !pValue ||
        !ReadUInt16(call, SObjectAddress{.nodeId = nodeId}, index, 0, &value, nullptr))
        return FALSE;
    *pValue = value;
    return TRUE;
}

BOOL CGatewayVCStoZuna2::WriteSerialTimeout(const SDeviceCall& call, BYTE nodeId, WORD value)
{
    // FALSE means either that the connection has no such object or that the write failed; the
    // caller cannot tell which.
    const WORD index = SerialTimeoutObjectOf(call);
    return index != 0 &&
           WriteUInt16(call, SObjectAddress{.nodeId = nodeId}, index, 0, value, nullptr);
}
