/*
 * Drives the controller through the calls a program download needs: reading the status, stopping,
 * erasing and writing the program in segments. A command object is filled by parameter index and
 * goes through Execute, which attaches the layer parameters, sends it and keeps the error code of
 * a failure; Returned then reads the answer by index. Stopping and erasing ask GetProgramStatus
 * first and send their own command only when the status calls for it. The link's time-out, names
 * and node number are asked of the device model directly, so a failure there leaves
 * m_lastErrorCode as it was.
 */
#include "plc/ProgramDownloadCommands.h"

#include <algorithm>

#include "commands/CommandIds.h"
#include "commands/Command_DCS.h"
#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_Plc2.h"
#include "core/CommandParameterAccess.h"
#include "core/ErrorCodes.h"
#include "core/LayerParameter.h"
#include "model/ObjectCommands.h"

namespace
{
using CommandIds::Vcs::k_GetVersion;
using CommandIds::Vcs::k_SetObject;
using CommandIds::Vcs::k_StopPlc;
using CommandIds::Vcs::k_GetPlcStatus;
using CommandIds::Vcs::k_ErasePlc;
using CommandIds::Dcs::Orim2::k_InitiateSegmentedWrite;
using CommandIds::Dcs::Orim2::k_SegmentWrite;
using CommandIds::Dcs::Orim2::k_AbortSegmentedTransfer;

constexpr BYTE k_ToggleBit = 0x01;
constexpr BYTE k_LastSegmentBit = 0x02;
// The segment length travels in a single BYTE parameter, so 255 is the most it can state; 256
// would be cast to 0.
constexpr DWORD k_MaxSegment = 255;

// A returned value of up to 4 bytes; bytes not returned read as 0.
template <class T>
T Returned(CCommandRoot& command, int index)
{
    // Starting from 0 matters for short answers: on a little-endian machine the two bytes 34 12
    // give 0x00001234, and an absent value gives 0. At most 4 bytes are requested, however long
    // the answer is.
    DWORD value = 0;
    const DWORD length = std::min<DWORD>(command.GetReturnParameterLength(index), sizeof(value));
    if (length > 0)
        command.GetReturnParameterData(index, &value, length);
    return static_cast<T>(value);
}

// One rule of the table below: each name that is not null must match the link exactly, and index
// is the object that then takes the time-out.
struct SDeviceTimeoutObject
{
    const char* stack;     // null: any stack
    const char* interface; // null: any interface
    WORD index;
};
// The first row that fits the handle's stack and interface.
constexpr SDeviceTimeoutObject k_DeviceTimeoutObjects[] = {
    {"CANopen", nullptr, 0x2007},
    {nullptr, "RS232", 0x2005},
    {nullptr, "USB", 0x2006},
};
} // namespace

// Starts with an empty parameter stack instead of null, because Execute and GetNodeId dereference
// it without a test, even before SetDeviceHandle has been called.
CProgramDownloadCommands::CProgramDownloadCommands() : m_pLayerParameters(std::make_unique<CLayerParameterStack>())
{
}

// Defined here, where the parameter stack and the segment command are complete types; the header
// only declares them, and unique_ptr needs the full type to delete its object.
CProgramDownloadCommands::~CProgramDownloadCommands() = default;

BOOL CProgramDownloadCommands::SetDeviceHandle(HANDLE hDevice, const CLayerParameterStack& layerParameters)
{
    m_hDevice = hDevice;
    m_pLayerParameters = std::make_unique<CLayerParameterStack>(layerParameters);
    return TRUE;
}

HANDLE CProgramDownloadCommands::Handle() const
{
    return HandleOrCurrent(m_pDeviceModel, m_hDevice);
}

// A failed send stores the command's own code, or k_Error_Internal if it has none, so the stored
// code is then nonzero. A success leaves an earlier code in place until ClearLastErrorCode is
// called, and a missing device model records nothing.
BOOL CProgramDownloadCommands::Execute(CCommandRoot& command)
{
    if (!m_pDeviceModel)
        return FALSE;
    // The command is handed the address of this copy, so it has to live until ExecuteCommand
    // returns. The reused segment command gets a fresh one at each run.
    const CLayerParameterStack copy(*m_pLayerParameters);
    command.SetLayerParameterStack(&copy);
    if (m_pDeviceModel->ExecuteCommand(&command, Handle(), nullptr))
        return TRUE;
    DWORD code = 0;
    command.GetErrorCode(&code);
    m_lastErrorCode = code ? code : k_Error_Internal;
    return FALSE;
}

// Returned value 1 tells whether there is a program and is tested first; value 0 tells whether it
// runs. Values 0 and 1 of (1, 1) give PROGRAM_RUNNING, (0, 1) gives PROGRAM_STOPPED, and a value 1
// of 0 gives NO_PROGRAM whatever value 0 holds.
BYTE CProgramDownloadCommands::GetProgramStatus()
{
    CCommand_VCS_Plc2 command(k_GetPlcStatus);
    if (!Execute(command))
        return STATUS_UNKNOWN;
    if (!Returned<BOOL>(command, 1))
        return NO_PROGRAM;
    return Returned<BOOL>(command, 0) ? PROGRAM_RUNNING : PROGRAM_STOPPED;
}

BOOL CProgramDownloadCommands::StopProgram()
{
    // STATUS_UNKNOWN falls to the default, so an unreadable status fails instead of passing as
    // stopped. The status is not read again after the command: TRUE then means that the stop
    // command succeeded.
    switch (GetProgramStatus())
    {
    case PROGRAM_RUNNING:
    {
        CCommand_VCS_Plc2 command(k_StopPlc);
        return Execute(command);
    }
    case PROGRAM_STOPPED:
    case NO_PROGRAM: return TRUE;
    default: return FALSE;
    }
}

BOOL CProgramDownloadCommands::EraseProgram()
{
    // PROGRAM_RUNNING falls to the default and fails without sending the erase, so StopProgram has
    // to come first.
    switch (GetProgramStatus())
    {
    case PROGRAM_STOPPED:
    {
        CCommand_VCS_Plc2 command(k_ErasePlc);
        return Execute(command);
    }
    case NO_PROGRAM: return TRUE;
    default: return FALSE;
    }
}

BOOL CProgramDownloadCommands::GetVersion(WORD* pHardwareVersion, WORD* pSoftwareVersion,
                                          WORD* pApplicationNumber, WORD* pApplicationVersion)
{
    CCommand_VCS_Common command(k_GetVersion);
    if (!Execute(command))
        return FALSE;
    // The order here matches the indices 0 to 3 of the returned values. A null output is skipped,
    // and a failed command leaves all four untouched.
    WORD* const outputs[] = {pHardwareVersion, pSoftwareVersion, pApplicationNumber, pApplicationVersion};
    for (int i = 0; i < 4; ++i)
        if (outputs[i])
            *outputs[i] = Returned<WORD>(command, i);
    return TRUE;
}

BOOL CProgramDownloadCommands::WriteObject(WORD index, BYTE subIndex, const void* pData, DWORD length)
{
    if (!pData && length > 0)
        return FALSE;
    CCommand_VCS_CanOpen command(k_SetObject);
    SetSetObjectParameters(command, index, subIndex, pData, length);
    return Execute(command);
}

BOOL CProgramDownloadCommands::ExecuteOnProgramObject(DWORD commandId, DWORD value)
{
    // "networkId" 0 (the controller itself), "nodeId", "index", "subIndex", then the value.
    CCommand_DCS_Orim2 command(commandId);
    // Parameters go by position, and the explicit template types fix the width of each. The last
    // one carries the object length for an initiate and the abort code for an abort.
    WriteParameter<WORD>(command, 0, 0);
    WriteParameter<BYTE>(command, 1, GetNodeId());
    WriteParameter<WORD>(command, 2, k_ProgramIndex);
    WriteParameter<BYTE>(command, 3, k_ProgramSubIndex);
    WriteParameter<DWORD>(command, 4, value);
    return Execute(command);
}

BOOL CProgramDownloadCommands::InitiateSegmentedWrite(DWORD objectLength)
{
    return ExecuteOnProgramObject(k_InitiateSegmentedWrite, objectLength);
}

BOOL CProgramDownloadCommands::SegmentWrite(BYTE toggle, BOOL moreFollows, const void* pData, DWORD length,
                                            DWORD* pWritten)
{
    // Refused before anything is sent; *pWritten then keeps its old value.
    if ((!pData && length > 0) || length > k_MaxSegment)
        return FALSE;
    if (!m_pSegmentWrite)
        m_pSegmentWrite = std::make_unique<CCommand_DCS_Orim2>(k_SegmentWrite);
    CCommand_DCS_Orim2& command = *m_pSegmentWrite;
    // Each segment starts as a new command would: no status, every returned value 0.
    command.ResetStatus();
    // The command is reused, so without these zeros a segment that fails before any answer could
    // report the count of the segment before it.
    const DWORD zero = 0;
    command.SetReturnParameterData(0, &zero, sizeof(DWORD));
    command.SetReturnParameterData(1, &zero, sizeof(BYTE));
    command.SetReturnParameterData(2, &zero, sizeof(BYTE));
    WriteParameter<BYTE>(command, 0, static_cast<BYTE>(length));
    // Bit 0 carries the toggle and bit 1 marks the last segment: toggle 1 gives 0x01 while more
    // follows and 0x03 at the end. Higher bits of toggle are masked off.
    WriteParameter<BYTE>(command, 1,
                         static_cast<BYTE>((toggle & k_ToggleBit) | (moreFollows ? 0 : k_LastSegmentBit)));
    command.SetParameterData(2, pData, length);
    const BOOL result = Execute(command);
    // Written after a failure too. Only the low byte is replaced: 0x1234 with 0x20 bytes taken
    // becomes 0x1220, which is why the caller starts from 0.
    if (pWritten)
        *pWritten = (*pWritten & ~0xFFu) | Returned<BYTE>(command, 1);
    return result;
}

BOOL CProgramDownloadCommands::AbortSegmentedTransfer(DWORD abortCode)
{
    return ExecuteOnProgramObject(k_AbortSegmentedTransfer, abortCode);
}

BYTE CProgramDownloadCommands::GetNodeId()
{
    BYTE nodeId = 0;
    // A stack of its own that is not empty decides alone: if "NodeId" cannot be read from it the
    // result is 0, without a second look at the device model.
    if (!m_pLayerParameters->IsEmpty())
    {
        if (!m_pLayerParameters->GetParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &nodeId, 1))
            nodeId = 0;
    }
    else if (!m_pDeviceModel ||
             !m_pDeviceModel->GetParameter(DEVICE_COMMAND_SET_LAYER, Handle(), "NodeId", &nodeId, 1, nullptr))
    {
        nodeId = 0;
    }
    return nodeId;
}

BOOL CProgramDownloadCommands::GetTimeout(DWORD* pTimeout)
{
    DWORD baudrate = 0;
    DWORD timeout = 0;
    if (!pTimeout || !m_pDeviceModel || !m_pDeviceModel->GetProtocolStackSettings(Handle(), &baudrate, &timeout, nullptr))
        return FALSE;
    *pTimeout = timeout;
    return TRUE;
}

BOOL CProgramDownloadCommands::SetTimeout(DWORD timeout)
{
    DWORD baudrate = 0;
    DWORD current = 0;
    // Baud rate and time-out are written together, so the current baud rate is read first and
    // passed back unchanged.
    if (!m_pDeviceModel || !m_pDeviceModel->GetProtocolStackSettings(Handle(), &baudrate, &current, nullptr))
        return FALSE;
    if (current == timeout)
        return TRUE;
    return m_pDeviceModel->SetProtocolStackSettings(Handle(), baudrate, timeout, TRUE, nullptr);
}

BOOL CProgramDownloadCommands::SetDeviceTimeoutObject(DWORD value)
{
    std::string stack;
    std::string interfaceName;
    if (!m_pDeviceModel || !m_pDeviceModel->GetProtocolStackName(Handle(), &stack, nullptr) ||
        !m_pDeviceModel->GetInterfaceName(Handle(), &interfaceName, nullptr))
        return FALSE;
    // The CANopen row comes first and names no interface, so CANopen over USB takes 0x2007.
    // Another stack over USB fails the first two rows and takes 0x2006.
    for (const SDeviceTimeoutObject& row : k_DeviceTimeoutObjects)
    {
        if ((row.stack && stack != row.stack) || (row.interface && interfaceName != row.interface))
            continue;
        // Higher bits are dropped, not clamped: 70000 is written as 4464.
        const WORD timeout = static_cast<WORD>(value & 0xFFFF);
        return WriteObject(row.index, 0, &timeout, sizeof(timeout));
    }
    return FALSE;
}
