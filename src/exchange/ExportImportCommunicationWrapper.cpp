/*
 * Reaches one device through a device model so that its objects and services can be used by an
 * export or import. The base class refuses the device requests, and the wrapper answers them with
 * calls on the model. Object reads and writes take their byte form from one table of data types
 * and go through GetObject or SetObject to Execute, the one place where a command is handed to the
 * model. The model must be set before any command can run. The handle and the layer parameters may
 * be left unset, and temporary layer parameters take precedence while they are set.
 */
#include "exchange/ExportImportCommunicationWrapper.h"

#include <algorithm>
#include <array>

#include "commands/CommandIds.h"
#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "core/CommandParameterAccess.h"
#include "core/ErrorCodes.h"
#include "core/LayerParameter.h"
#include "core/ReusedCommand.h"
#include "model/ObjectCommands.h"
#include "parameters/ObjectEntry.h"
#include "platform/StringFormat.h"

namespace
{
using CommandIds::Vcs::k_ResetDevice;
using CommandIds::Vcs::k_ClearDeviceErrors;
using CommandIds::Vcs::k_GotoSafeState;
using CommandIds::Vcs::k_GetVersion;
using CommandIds::Vcs::k_GetObject;
using CommandIds::Vcs::k_SetObject;
using CommandIds::Vcs::k_Restore;
using CommandIds::Vcs::k_Store;

// Names looked up in the set-layer parameters; the node id is fetched as a BYTE and the network id
// as a WORD, then widened for the caller.
const char* const k_NodeId = "NodeId";
const char* const k_RemoteNetworkId = "RemoteNetworkId";

// How an entry's data type moves as bytes.
enum class Wire
{
    Fixed,   // the type's own width, both ways
    Boolean, // 2 bytes on the wire, 0 or not 0; the entry stores its own width
    Text,    // read only: 4 bytes, then 256 when that fails; never written
};

// Ties an entry's data type to the form and width of its value in a command. That width can differ
// from the entry's own, which is why WriteObject compares the two.
struct SWireType
{
    INT32 dataType;
    Wire wire;
    DWORD bytes; // on the wire; for Text the first attempt
};

// A type without a row is refused by ReadObject and WriteObject. A Fixed or Boolean row must not
// exceed k_LongestFixed bytes, as WriteObject's buffer has that size and ReadObject's buffer for
// Fixed values too.
constexpr SWireType k_WireTypes[] = {
    {CObjectEntry::DT_BOOLEAN, Wire::Boolean, 2},
    {CObjectEntry::DT_INTEGER8, Wire::Fixed, 1},
    {CObjectEntry::DT_UNSIGNED8, Wire::Fixed, 1},
    {CObjectEntry::DT_INTEGER16, Wire::Fixed, 2},
    {CObjectEntry::DT_UNSIGNED16, Wire::Fixed, 2},
    {CObjectEntry::DT_INTEGER32, Wire::Fixed, 4},
    {CObjectEntry::DT_UNSIGNED32, Wire::Fixed, 4},
    {CObjectEntry::DT_REAL32, Wire::Fixed, 4},
    {CObjectEntry::DT_INTEGER64, Wire::Fixed, 8},
    {CObjectEntry::DT_UNSIGNED64, Wire::Fixed, 8},
    {CObjectEntry::DT_VISIBLE_STRING, Wire::Text, 4},
};

// The second attempt at a text, and the longest text that is read at all.
constexpr DWORD k_LongTextBytes = 256;
constexpr DWORD k_LongestFixed = 8;

// A request the wrapper refuses itself, before any command: FALSE with the code of its cause.
BOOL Refuse(DWORD code, DWORD* pErrorCode)
{
    if (pErrorCode)
        *pErrorCode = code;
    return FALSE;
}

// The result points into the constant table, so it stays valid; nullptr means that the type has no
// row.
const SWireType* FindWireType(INT32 dataType)
{
    const auto* row = std::find_if(std::begin(k_WireTypes), std::end(k_WireTypes),
                                   [&](const SWireType& type) { return type.dataType == dataType; });
    return row == std::end(k_WireTypes) ? nullptr : row;
}
} // namespace

// ---- The base: nothing is reached ------------------------------------------------------------

BOOL CExportImportCommunicationWrapperBase::GetName(std::string* pName) const
{
    // An empty name counts as a failure and leaves the caller's string as it was.
    if (!pName || m_name.empty())
        return FALSE;
    *pName = m_name;
    return TRUE;
}

// These defaults write neither outputs nor error code, so after FALSE the caller's variables still
// hold what they held before the call.
BOOL CExportImportCommunicationWrapperBase::GetDeviceName(std::string*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetProtocolStackName(std::string*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetInterfaceName(std::string*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetNodeId(WORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetRemoteNetworkId(DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetNetworkName(std::string*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetBaudrate(DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::SetLayerParameterStack(const CLayerParameterStack&) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::ResetLayerParameterStack() { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::ReadObject(CObjectEntry*, DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::WriteObject(CObjectEntry*, DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::Restore(DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::Store(DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::ResetDevice(DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::ClearDeviceErrors(DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GotoSafeState(DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetVersion(WORD*, WORD*, WORD*, WORD*, DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetHardwareVersion(WORD*, DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetObjectValue(WORD, BYTE, DWORD*, DWORD*) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::SearchCommunication(DWORD) { return FALSE; }
BOOL CExportImportCommunicationWrapperBase::GetErrorText(DWORD, std::string*) { return FALSE; }

// ---- Set-up ------------------------------------------------------------------------------------

CExportImportCommunicationWrapper::CExportImportCommunicationWrapper()
    : m_pLayerParameters(std::make_unique<CLayerParameterStack>())
{
}

// Defined here because destroying the owned stacks needs the complete CLayerParameterStack type.
CExportImportCommunicationWrapper::~CExportImportCommunicationWrapper() = default;

// Keeps the pointer without taking ownership, so the model must outlive its use here. Null is
// accepted; Execute then refuses every command.
BOOL CExportImportCommunicationWrapper::SetDeviceModel(CVirtualDeviceCommunicationModel* pDeviceModel)
{
    m_pDeviceModel = pDeviceModel;
    return TRUE;
}

BOOL CExportImportCommunicationWrapper::SetDeviceHandle(HANDLE hDevice, const CLayerParameterStack& layerParameters)
{
    if (!m_pLayerParameters)
        return FALSE;
    // Handle and parameters are replaced together, as a pair that addresses one device. The stack
    // is assigned by value into the one made by the constructor, and temporary parameters that are
    // set stay in force.
    m_hDevice = hDevice;
    *m_pLayerParameters = layerParameters;
    return TRUE;
}

BOOL CExportImportCommunicationWrapper::SetLayerParameterStack(const CLayerParameterStack& layerParameters)
{
    // The stack is made at the first call and overwritten by later ones; the own parameters from
    // SetDeviceHandle are kept for the time after the reset.
    if (!m_pTemporaryLayerParameters)
        m_pTemporaryLayerParameters = std::make_unique<CLayerParameterStack>();
    *m_pTemporaryLayerParameters = layerParameters;
    return TRUE;
}

BOOL CExportImportCommunicationWrapper::ResetLayerParameterStack()
{
    // The object is dropped, not just emptied: an empty temporary stack would still displace the
    // own parameters in Execute.
    m_pTemporaryLayerParameters.reset();
    return TRUE;
}

// ---- The handle, the layer parameters and one command -------------------------------------------

HANDLE CExportImportCommunicationWrapper::Handle() const
{
    // Worked out anew at each call, so a handle replaced by SearchCommunication takes effect with
    // the next command.
    return HandleOrCurrent(m_pDeviceModel, m_hDevice);
}

const CLayerParameterStack* CExportImportCommunicationWrapper::LayerParameterSource() const
{
    // The first stack with content wins: temporary, then own, then the model's current one. With
    // an empty temporary stack and a filled own one the result is the own one, whereas Execute
    // would take the empty one.
    if (m_pTemporaryLayerParameters && !m_pTemporaryLayerParameters->IsEmpty())
        return m_pTemporaryLayerParameters.get();
    if (m_pLayerParameters && !m_pLayerParameters->IsEmpty())
        return m_pLayerParameters.get();
    return m_pDeviceModel ? m_pDeviceModel->GetParameterStackHook() : nullptr;
}

BOOL CExportImportCommunicationWrapper::Execute(CCommandRoot& command, DWORD* pErrorCode, bool onlyOnFailure)
{
    if (!m_pDeviceModel)
        return FALSE;
    // Temporary layer parameters replace the own ones even when they are empty: a command then
    // addresses the device of the handle itself.
    const CLayerParameterStack* pSource = m_pTemporaryLayerParameters ? m_pTemporaryLayerParameters.get()
                                                                      : LayerParameterSource();
    // Lives until the end of the function because the command is given its address and runs below.
    const CLayerParameterStack none;
    // Set even when there is no source, so that the command does not depend on parameters it held
    // before, which matters for reused commands.
    command.SetLayerParameterStack(pSource ? pSource : &none);
    const BOOL result = m_pDeviceModel->ExecuteCommand(&command, Handle(), nullptr);
    if (pErrorCode && !(onlyOnFailure && result))
    {
        // With onlyOnFailure a successful command leaves the caller's code untouched. The code
        // starts at 0 so that the caller gets a defined value even if GetErrorCode delivers none.
        DWORD code = 0;
        command.GetErrorCode(&code);
        *pErrorCode = code;
    }
    return result;
}

BOOL CExportImportCommunicationWrapper::GetObject(WORD index, BYTE subIndex, void* pData, DWORD size,
                                                  DWORD* pBytesRead, DWORD* pErrorCode)
{
    // size is both the number of bytes asked for and the room that pData must have. If the command
    // fails, neither pData nor pBytesRead is written.
    if (!pData || !m_pDeviceModel)
        return FALSE;
    CReusedCommand<CCommand_VCS_CanOpen> lease(k_GetObject);
    CCommand_VCS_CanOpen& command = lease.Get();
    SetGetObjectParameters(command, index, subIndex, size);
    const BOOL result = Execute(command, pErrorCode);
    if (result)
    {
        // Copies what was delivered, at most size bytes; the rest of the buffer keeps its content.
        command.GetReturnParameterData(0, pData, size);
        // Return parameter 0 is the data and 1 the number of bytes; both are fetched while the
        // command is still leased.
        if (pBytesRead)
            command.GetReturnParameterData(1, pBytesRead, sizeof(DWORD));
    }
    return result;
}

BOOL CExportImportCommunicationWrapper::SetObject(WORD index, BYTE subIndex, const void* pData, DWORD size,
                                                  DWORD* pErrorCode)
{
    // pData must hold at least size bytes. A refusal here leaves the error code unwritten, as no
    // command was run.
    if (!pData || !m_pDeviceModel)
        return FALSE;
    CReusedCommand<CCommand_VCS_CanOpen> lease(k_SetObject);
    CCommand_VCS_CanOpen& command = lease.Get();
    SetSetObjectParameters(command, index, subIndex, pData, size);
    return Execute(command, pErrorCode);
}

// For services that take no parameters. Execute checks for the model, so callers such as
// ClearDeviceErrors need no check of their own.
BOOL CExportImportCommunicationWrapper::RunCommon(DWORD commandId, DWORD* pErrorCode)
{
    CCommand_VCS_Common command(commandId);
    return Execute(command, pErrorCode);
}

BOOL CExportImportCommunicationWrapper::RunCanOpen(DWORD commandId, DWORD* pErrorCode)
{
    CCommand_VCS_CanOpen command(commandId);
    return Execute(command, pErrorCode);
}

// ---- Names and settings of the handle -----------------------------------------------------------

BOOL CExportImportCommunicationWrapper::GetDeviceName(std::string* pName)
{
    return m_pDeviceModel ? m_pDeviceModel->GetDeviceName(Handle(), pName, nullptr) : FALSE;
}

BOOL CExportImportCommunicationWrapper::GetProtocolStackName(std::string* pName)
{
    return m_pDeviceModel ? m_pDeviceModel->GetProtocolStackName(Handle(), pName, nullptr) : FALSE;
}

BOOL CExportImportCommunicationWrapper::GetInterfaceName(std::string* pName)
{
    return m_pDeviceModel ? m_pDeviceModel->GetInterfaceName(Handle(), pName, nullptr) : FALSE;
}

BOOL CExportImportCommunicationWrapper::GetBaudrate(DWORD* pBaudrate)
{
    if (!m_pDeviceModel || !pBaudrate)
        return FALSE;
    DWORD timeout = 0; // not asked for
    return m_pDeviceModel->GetProtocolStackSettings(Handle(), pBaudrate, &timeout, nullptr);
}

BOOL CExportImportCommunicationWrapper::GetErrorText(DWORD errorCode, std::string* pText)
{
    return m_pDeviceModel ? m_pDeviceModel->GetErrorText(errorCode, pText) : FALSE;
}

BOOL CExportImportCommunicationWrapper::GetNodeId(WORD* pNodeId)
{
    // Without a device model the layer parameters address nothing.
    if (!pNodeId || !m_pDeviceModel)
        return FALSE;
    BYTE nodeId = 0;
    BOOL found = FALSE;
    // A source that is found decides alone: if it holds no node id the result is FALSE, and the
    // model is not asked for the handle's own.
    if (const CLayerParameterStack* pSource = LayerParameterSource())
        found = pSource->GetParameter(DEVICE_COMMAND_SET_LAYER, k_NodeId, &nodeId, sizeof(nodeId));
    else if (m_pDeviceModel)
        found = m_pDeviceModel->GetParameter(DEVICE_COMMAND_SET_LAYER, Handle(), k_NodeId, &nodeId,
                                             sizeof(nodeId), nullptr);
    // On failure the caller's value stays as it was.
    if (found)
        *pNodeId = nodeId;
    return found;
}

BOOL CExportImportCommunicationWrapper::GetRemoteNetworkId(DWORD* pNetworkId)
{
    if (!pNetworkId)
        return FALSE;
    WORD networkId = 0;
    const CLayerParameterStack* pSource = m_pDeviceModel ? LayerParameterSource() : nullptr;
    // A missing source or parameter is not an error: the id becomes 0 and the result TRUE. So
    // FALSE is returned only for a null pointer.
    if (!pSource || !pSource->GetParameter(DEVICE_COMMAND_SET_LAYER, k_RemoteNetworkId, &networkId, sizeof(networkId)))
        networkId = 0;
    *pNetworkId = networkId;
    return TRUE;
}

BOOL CExportImportCommunicationWrapper::GetNetworkName(std::string* pName)
{
    if (!pName)
        return FALSE;
    DWORD networkId = 0;
    // The result needs no check, since the pointer is not null; without a remote network the name
    // becomes "Network 0".
    GetRemoteNetworkId(&networkId);
    *pName = FormatString("Network %i", static_cast<int>(networkId));
    return TRUE;
}

// ---- Objects -------------------------------------------------------------------------------------

BOOL CExportImportCommunicationWrapper::ReadObject(CObjectEntry* pEntry, DWORD* pErrorCode)
{
    if (!pEntry)
        return FALSE;
    // An entry that cannot be read is skipped as a success and keeps its value, so a caller that
    // stops at the first FALSE goes on past it.
    if (!pEntry->IsReadable())
        return TRUE;
    const SWireType* pType = FindWireType(pEntry->GetDataType());
    if (!pType)
        return Refuse(k_Error_FunctionNotSupported, pErrorCode); // a type that is not moved
    const WORD index = pEntry->GetIndex();
    const BYTE subIndex = pEntry->GetSubIndex();
    switch (pType->wire)
    {
    case Wire::Boolean:
    {
        // Either byte may carry the truth: 00 01 and 01 00 both give TRUE, 00 00 gives FALSE. The
        // value is set as text, so the entry can store it in its own width.
        std::array<BYTE, 2> wire{};
        if (!GetObject(index, subIndex, wire.data(), pType->bytes, nullptr, pErrorCode))
            return FALSE;
        pEntry->SetValueFromText(wire[0] || wire[1] ? "TRUE" : "FALSE", FALSE);
        return TRUE;
    }
    case Wire::Fixed:
    {
        // Starts as zeros, so the bytes that a command does not deliver are stored as 0. An
        // UNSIGNED16 uses the first 2 of the 8 bytes.
        std::array<BYTE, k_LongestFixed> value{};
        if (!GetObject(index, subIndex, value.data(), pType->bytes, nullptr, pErrorCode))
            return FALSE;
        return pEntry->SetValue(value.data(), pType->bytes);
    }
    case Wire::Text:
    {
        // The buffer has room for the long attempt from the start, so both attempts can share it.
        std::array<BYTE, k_LongTextBytes> text{};
        DWORD attempt = pType->bytes;
        DWORD count = 0;
        BOOL result = GetObject(index, subIndex, text.data(), attempt, &count, pErrorCode);
        if (!result)
        {
            // Any failure of the short attempt leads here, not just one caused by the length. If
            // this attempt fails too, the reported code is its own and no longer that of the
            // first.
            attempt = k_LongTextBytes;
            result = GetObject(index, subIndex, text.data(), attempt, &count, pErrorCode);
        }
        if (!result)
            return FALSE;
        // The reported count may exceed what was asked for: 300 after a 256-byte attempt is cut to
        // 256, which keeps SetValue within the buffer. A count of 0 is refused as a bad size and
        // the entry is not changed.
        count = std::min(count, attempt);
        return count > 0 ? pEntry->SetValue(text.data(), count) : Refuse(k_Error_DeviceLayer_BadDataSizeReceived, pErrorCode);
    }
    }
    return FALSE;
}

BOOL CExportImportCommunicationWrapper::WriteObject(CObjectEntry* pEntry, DWORD* pErrorCode)
{
    if (!pEntry)
        return FALSE;
    // Nothing to write is a success, so read-only entries and entries without a value do not stop
    // a caller.
    if (!pEntry->IsWritable() || !pEntry->HasValue())
        return TRUE;
    const SWireType* pType = FindWireType(pEntry->GetDataType());
    // Texts are readable but never written, so a writable text entry with a value ends here with
    // the same code as an unknown type.
    if (!pType || pType->wire == Wire::Text)
        return Refuse(k_Error_FunctionNotSupported, pErrorCode);
    // Compared before anything is sent: an UNSIGNED16 entry holding 4 bytes is refused, since
    // sending 2 of them would cut the value.
    const DWORD stored = pEntry->GetValueSize();
    // A BOOLEAN entry may store its own width or the wire's; either goes out as 2 bytes.
    const bool fits = stored == pType->bytes || (pType->wire == Wire::Boolean && stored == pEntry->GetDataTypeSize());
    if (!fits)
        return Refuse(k_Error_BadFileContent, pErrorCode); // a value of another width than its type
    // The zeros fill up a BOOLEAN stored in fewer bytes than are sent: a single stored byte 01
    // goes out as 01 00. The stored width is read, the width from the table is sent.
    std::array<BYTE, k_LongestFixed> value{};
    if (!pEntry->GetValue(value.data(), stored))
        return FALSE;
    return SetObject(pEntry->GetIndex(), pEntry->GetSubIndex(), value.data(), pType->bytes, pErrorCode);
}

BOOL CExportImportCommunicationWrapper::GetObjectValue(WORD index, BYTE subIndex, DWORD* pValue, DWORD* pErrorCode)
{
    // Asks for 4 bytes whatever the object's type. If fewer arrive, the other bytes of *pValue
    // keep their content, so set it to 0 before the call. A null pValue is refused by GetObject.
    return GetObject(index, subIndex, pValue, sizeof(DWORD), nullptr, pErrorCode);
}

// ---- Services ------------------------------------------------------------------------------------

BOOL CExportImportCommunicationWrapper::Restore(DWORD* pErrorCode)
{
    return RunCanOpen(k_Restore, pErrorCode);
}

BOOL CExportImportCommunicationWrapper::Store(DWORD* pErrorCode)
{
    return RunCanOpen(k_Store, pErrorCode);
}

BOOL CExportImportCommunicationWrapper::ResetDevice(DWORD* pErrorCode)
{
    if (!m_pDeviceModel)
        return FALSE;
    CCommand_VCS_Common command(k_ResetDevice);
    WriteParameter<BOOL>(command, 0, TRUE); // wait for the reboot
    // The last argument keeps the caller's error code unchanged when the reset succeeds.
    return Execute(command, pErrorCode, true);
}

BOOL CExportImportCommunicationWrapper::ClearDeviceErrors(DWORD* pErrorCode)
{
    return RunCommon(k_ClearDeviceErrors, pErrorCode);
}

BOOL CExportImportCommunicationWrapper::GotoSafeState(DWORD* pErrorCode)
{
    return RunCommon(k_GotoSafeState, pErrorCode);
}

BOOL CExportImportCommunicationWrapper::GetVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion,
                                                   WORD* pApplicationNumber, WORD* pApplicationVersion,
                                                   DWORD* pErrorCode)
{
    if (!m_pDeviceModel)
        return FALSE;
    CCommand_VCS_Common command(k_GetVersion);
    const BOOL result = Execute(command, pErrorCode);
    if (result)
    {
        // The return parameters in their order: hardware, software, application number and version.
        WORD* const outputs[] = {pHardwareVersion, pSoftwareVersion, pApplicationNumber, pApplicationVersion};
        // A null pointer means that the caller does not want that value. The array order must
        // follow the return parameters, not this method's arguments, where software comes before
        // hardware.
        for (int i = 0; i < 4; ++i)
            if (outputs[i])
                command.GetReturnParameterData(i, outputs[i], sizeof(WORD));
    }
    return result;
}

BOOL CExportImportCommunicationWrapper::GetHardwareVersion(WORD* pHardwareVersion, DWORD* pErrorCode)
{
    // The hardware version is the second argument of GetVersion, though it is the first return
    // parameter.
    return GetVersion(nullptr, pHardwareVersion, nullptr, nullptr, pErrorCode);
}

BOOL CExportImportCommunicationWrapper::SearchCommunication(DWORD)
{
    if (!m_pDeviceModel)
        return FALSE;
    WORD hardwareVersion = 0;
    // Reading a version serves as the test whether the device answers with the present settings; a
    // search starts only when that fails. The null pointer drops the error code of this attempt.
    if (GetHardwareVersion(&hardwareVersion, nullptr))
        return TRUE;
    // The device model's search takes the names of the handle; any interface will do. Its
    // follow-up operations take nothing and do nothing, so none is called afterwards.
    std::string virtualDeviceName;
    std::string deviceName;
    std::string protocolStackName;
    // Without an own handle the model's current device is searched for, and no handle or layer
    // parameters are passed.
    if (!m_hDevice)
    {
        m_pDeviceModel->GetCurrentVirtualDeviceName(&virtualDeviceName, nullptr);
        m_pDeviceModel->GetCurrentDeviceName(&deviceName, nullptr);
        m_pDeviceModel->GetCurrentProtocolStackName(&protocolStackName, nullptr);
        return m_pDeviceModel->SearchCurrentVirtualDevice(virtualDeviceName, deviceName, protocolStackName, "", TRUE);
    }
    const CLayerParameterStack* pCurrent = m_pDeviceModel->GetParameterStackHook();
    // Taken from the model, not from the wrapper's own or temporary parameters. The copy is
    // independent of the model's stack, and an empty one stands in when the model has none.
    const CLayerParameterStack layerParameters = pCurrent ? *pCurrent : CLayerParameterStack();
    m_pDeviceModel->GetVirtualDeviceName(m_hDevice, &virtualDeviceName, nullptr);
    m_pDeviceModel->GetDeviceName(m_hDevice, &deviceName, nullptr);
    m_pDeviceModel->GetProtocolStackName(m_hDevice, &protocolStackName, nullptr);
    // The handle is passed by address, so the search can replace it; later commands of this
    // wrapper then use the new one.
    return m_pDeviceModel->SearchVirtualDevice(&m_hDevice, layerParameters, virtualDeviceName, deviceName,
                                               protocolStackName, "", TRUE);
}
