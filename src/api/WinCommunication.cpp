/*
 * Opens, sets up, queries and closes communications and gateways on the model that the application
 * object owns, and sends CAN frames and NMT services through it. Opens, name selections and handle
 * lookups may make the model; the other calls that use it take it as it is and fail without one.
 * Opens, closes and the gateway settings run under the facade lock. A close is followed, still
 * under that lock, by closing the devices that rested on what was closed. A failed communication
 * open and a successful communication close may let the model go; the gateway calls leave it in
 * place.
 */
#include "api/WinCommunication.h"

#include <type_traits>

#include "ZunaPCmdVersion.h"
#include "commands/CommandIds.h"
#include "core/CommandFrame.h"
#include "api/CommunicationModelComm.h"
#include "api/WinDevices.h"
#include "api/ZunaPCmdApp.h"
#include "commands/Command_PS.h"
#include "core/ErrorInfo.h"
#include "core/ErrorTexts.h"
#include "core/FileVersionInformation.h"
#include "core/LayerParameter.h"

namespace
{
using Model = CCommunicationModelComm;
using CommModelPtr = std::shared_ptr<CCommunicationModelComm>;

// The timeout that both gateway opens set on a new gateway.
constexpr DWORD kGatewayTimeoutMs = 500;

// The CANopen stack's commands behind the CAN and NMT exports.
constexpr DWORD kSendNmtService = 16;
constexpr DWORD kSendCanFrame = 32;
constexpr DWORD kRequestCanFrame = 33;
using CommandIds::Ps::k_ReadCanFrame;
// The stack that carries CAN frames and NMT services.
const char kCanOpenStack[] = "CANopen";
// The node id that a service for one node carries to a gateway below the communication.
constexpr BYTE kNmtRemoteNodeId = 127;
// What a standard CAN frame and an NMT service carry.
constexpr DWORD kLargestStandardCobId = 0x7FF;
// A classic CAN frame holds at most 8 data bytes. The send and the request are bound by this, the
// read is not.
constexpr DWORD kLargestFrameLength = 8;
// The command specifier is one byte of the NMT message, while the interface takes a WORD: 0x100
// would no longer fit.
constexpr DWORD kLargestCommandSpecifier = 0xFF;
// CANopen node ids end at 127. Just the upper end is bounded, so 0, which addresses all nodes in
// an NMT message, stays within the limit.
constexpr DWORD kLargestNodeId = 127;

// The stacks that the open-communication dialog offers, in this order.
const CStringArray kDialogProtocolStacks = {"CANopen", "TARLO SERIAL V2"};

// A model's name selection: one text argument for each name of the export (a const char*
// each), then the list and the error info.
template <class... Names>
using SelectionQuery = BOOL (Model::*)(const std::conditional_t<true, std::string, Names>&...,
                                       CStringArray*, CErrorInfo*);

// Refuses a null name (0x10000002), needs the model and gives the next name of the selection,
// refilled by the query of the names when it starts.
template <class... Names>
BOOL SelectCommunicationName(CWinCommunication& communication, CNameSelection& selection,
                             SelectionQuery<Names...> query, BOOL start, char* pName, WORD size,
                             BOOL* pEnd, DWORD* pErrorCode, Names... pNames)
{
    // Without names the list is empty and the loop passes. The names are tested even when start is
    // FALSE, although only a start hands them to the query.
    for (const char* pText : std::initializer_list<const char*>{pNames...})
        if (!pText)
            return Fail(pErrorCode, k_Error_NullPointer);
    // The share is held until the return, so that a release on another thread cannot end the model
    // while the query runs.
    const CommModelPtr model = RequireModel(communication.GetModel(), pErrorCode);
    if (!model)
        return FALSE;
    // The query runs only on a start, inside the selection's lock. Later calls step through the
    // list kept from the last start, whatever names they pass: after a start for one stack, a step
    // that names another still gives the first one's entries.
    return SelectName(
        selection, start,
        [&](CStringArray* pList, CErrorInfo* pError) { return ((*model).*query)(pNames..., pList, pError); },
        pName, size, pEnd, pErrorCode);
}

// The gateway's two layer-3 settings, "NodeId" then "RemoteNetworkId", each set or read by the
// model's parameter operation; a failure without a code is explained by the stack name query.
template <class Operation>
BOOL GatewayParameters(Model& model, HANDLE hGateway, Operation operation, BYTE* pNodeId,
                       WORD* pRemoteNetworkId, CErrorInfo* pError)
{
    // The && keeps the order: when "NodeId" fails, "RemoteNetworkId" is not tried, and a set that
    // fails at the second has already set the first. The size passed on comes from the pointer's
    // type, 1 byte for the node id and 2 for the network id, so a changed type changes what the
    // model is given.
    return DeviceLayerParameter(model, operation, hGateway, "NodeId", pNodeId, &Model::GetProtocolStackName,
                                pError) &&
           DeviceLayerParameter(model, operation, hGateway, "RemoteNetworkId", pRemoteNetworkId,
                                &Model::GetProtocolStackName, pError);
}

} // namespace

// Hands the base class the application's make and delete operations. No model is made here; the
// first call that needs one does that through GetModel.
CWinCommunication::CWinCommunication()
    : CModelFacade(&CZunaPCmdApp::GetCommunicationModel, &CZunaPCmdApp::DeleteCommunicationModel)
{
}

// Runs open(Model&, HANDLE*, CErrorInfo*) under the facade lock, on a model made first when there
// is none. Once there is a model, the code is written after a success as well as after a failure,
// and the handle is null unless the open sets it.
template <class Open>
HANDLE CWinCommunication::OpenAndRelease(DWORD* pErrorCode, Open&& open)
{
    CommModelPtr model; // before the lock (see m_lock)
    std::lock_guard<CCriticalSection> lock(m_lock);
    model = RequireModel(GetModel(), pErrorCode);
    if (!model)
        return nullptr;
    CErrorInfo error;
    HANDLE handle = nullptr;
    // A model made just for this open holds no handle after the failure and goes again; one that
    // still holds other handles stays. The local share keeps it alive until the lock is let go.
    if (!open(*model, &handle, &error))
        ReleaseIfAllHandlesFree(model);
    WriteErrorCode(pErrorCode, error.GetErrorCode());
    return handle;
}

// Gives a newly opened gateway its timeout. The model takes both settings in one call, so the baud
// rate is read first and written back: 1000000 with a timeout of 200 becomes 1000000 with 500. The
// timeout that was read is dropped. Nothing is returned, so a failure shows only in the error
// info.
void CWinCommunication::SetGatewayTimeout(Model& model, HANDLE hGateway, CErrorInfo* pErrorInfo)
{
    DWORD baudrate = 0;
    DWORD timeout = 0;
    // Without the baud rate there is nothing to keep it at.
    if (model.GetProtocolStackSettings(hGateway, &baudrate, &timeout, pErrorInfo))
        model.SetProtocolStackSettings(hGateway, baudrate, kGatewayTimeoutMs, TRUE, pErrorInfo);
}

// ---- Opening, closing and settings

HANDLE CWinCommunication::OpenCommunication(const char* pProtocolStackName, const char* pInterfaceName,
                                            const char* pPortName, DWORD* pErrorCode)
{
    // Fail gives a BOOL, so the comma drops it and returns a null handle once the code is written.
    if (!pProtocolStackName || !pInterfaceName || !pPortName)
        return Fail(pErrorCode, k_Error_NullPointer), nullptr;
    // Without a model, names that no interface or port of the stack bears fail before one is
    // made: making it sets up every stack and interface (threads, device lists, the registry
    // store) only to take it all down again.
    if (!CurrentModel())
    {
        // The check runs outside the facade lock and settles nothing for the open: another thread
        // may make or release the model in between, and OpenAndRelease ensures one for itself
        // under the lock.
        CErrorInfo error;
        if (!Model::CheckOpenNames(pProtocolStackName, pInterfaceName, pPortName, &error))
            return Fail(pErrorCode, error.GetErrorCode()), nullptr;
    }
    return OpenAndRelease(pErrorCode, [&](Model& model, HANDLE* pHandle, CErrorInfo* pError) {
        return model.OpenProtocolStack(pProtocolStackName, pInterfaceName, pPortName, pHandle, pError);
    });
}

HANDLE CWinCommunication::OpenCommunicationDlg(DWORD* pErrorCode)
{
    // The facade lock is held while the dialog call runs, so opens, closes and gateway settings on
    // other threads wait until it returns.
    return OpenAndRelease(pErrorCode, [](Model& model, HANDLE* pHandle, CErrorInfo* pError) {
        return model.OpenCommunicationDlg(kDialogProtocolStacks, pHandle, pError);
    });
}

BOOL CWinCommunication::SetProtocolStackSettings(HANDLE hCommunication, DWORD baudrate, DWORD timeout,
                                                 DWORD* pErrorCode)
{
    // No facade lock is taken. The temporary share lives to the end of the whole expression, so
    // the model outlasts the call even when another thread releases it. Without a model there is
    // no open handle to set, and the call gives 0x10000001.
    return CallModel(CurrentModel(), pErrorCode, [&](Model& model, CErrorInfo* pError) {
        return model.SetProtocolStackSettings(hCommunication, baudrate, timeout, FALSE, pError);
    });
}

BOOL CWinCommunication::GetProtocolStackSettings(HANDLE hCommunication, DWORD* pBaudrate,
                                                 DWORD* pTimeout, DWORD* pErrorCode)
{
    // Tested before the model, so a null pointer gives 0x10000002 even when nothing is open.
    if (!pBaudrate || !pTimeout)
        return Fail(pErrorCode, k_Error_NullPointer);
    return CallModel(CurrentModel(), pErrorCode, [&](Model& model, CErrorInfo* pError) {
        return model.GetProtocolStackSettings(hCommunication, pBaudrate, pTimeout, pError);
    });
}

BOOL CWinCommunication::CloseCommunication(HANDLE hCommunication, DWORD* pErrorCode)
{
    return CloseAndRelease(
        pErrorCode,
        [&](Model& model, CErrorInfo* pError) {
            // The argument is evaluated first, so the communication is closed before the walk over
            // the devices begins. The close's result passes through and decides whether
            // CloseAndRelease goes on to its release step.
            return CutOffDevicesAfter(model.CloseProtocolStack(hCommunication, pError));
        },
        k_Error_HandleNotValid);
}

BOOL CWinCommunication::CloseAllCommunication(DWORD* pErrorCode)
{
    // Gateways stay open, and with them the model; the devices behind them are closed.
    return CloseAndRelease(pErrorCode, [](Model& model, CErrorInfo* pError) {
        // Only a success reaches the release step: after a failure the model stays, even if some
        // communications did close.
        return CutOffDevicesAfter(model.CloseAllProtocolStacks(pError));
    });
}

// Takes the result of a close that has already run and gives it back unchanged, so that a caller
// can wrap the close in its return statement. The caller must hold the facade lock.
BOOL CWinCommunication::CutOffDevicesAfter(BOOL closed)
{
    // Under the facade lock still: no open gives the closed number out again before the drives
    // and PLCs that rested on it are closed. Also after a failed close: one of all may have
    // closed some before it failed, and the walk closes only what no longer rests on a port.
    WinDevices().CloseDevicesCutOff();
    return closed;
}

HANDLE CWinCommunication::OpenGateway(const char* pProtocolStackName, const char* pDeviceName,
                                      HANDLE hCommunication, DWORD* pErrorCode)
{
    // The lock covers the timeout step too, so no close through this facade can take the gateway
    // away between its opening and its settings.
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!pProtocolStackName || !pDeviceName)
        return Fail(pErrorCode, k_Error_NullPointer), nullptr;
    return CallModel(GetModel(), pErrorCode, [&](Model& model, CErrorInfo* pError) {
        HANDLE hGateway = nullptr;
        // The handle is returned even when the timeout step fails, and the code written is then
        // whatever that step left in the error info. A failed open releases nothing, unlike in
        // OpenAndRelease.
        if (model.OpenGateway(pProtocolStackName, pDeviceName, hCommunication, &hGateway, pError))
            SetGatewayTimeout(model, hGateway, pError);
        return hGateway;
    });
}

HANDLE CWinCommunication::OpenGatewayDlg(HANDLE hCommunication, DWORD* pErrorCode)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    // A null communication does not make a model, and gives the same code as a model that cannot
    // be made.
    const CommModelPtr model = hCommunication ? GetModel() : nullptr;
    if (!model)
        return Fail(pErrorCode, k_Error_NoCommunicationSettingsFound), nullptr;
    CErrorInfo error;
    HANDLE hGateway = nullptr;
    if (model->OpenGatewayDlg(hCommunication, &hGateway, &error))
        SetGatewayTimeout(*model, hGateway, &error);
    WriteErrorCode(pErrorCode, error.GetErrorCode());
    return hGateway;
}

BOOL CWinCommunication::SetGatewaySettings(HANDLE hGateway, BYTE nodeId, WORD remoteNetworkId,
                                           DWORD* pErrorCode)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    return CallModel(CurrentModel(), pErrorCode, [&](Model& model, CErrorInfo* pError) {
        // The two values are this call's own copies. The helper takes pointers because it serves
        // the read as well.
        return GatewayParameters(model, hGateway, &Model::SetParameter, &nodeId, &remoteNetworkId, pError);
    });
}

BOOL CWinCommunication::GetGatewaySettings(HANDLE hGateway, BYTE* pNodeId, WORD* pRemoteNetworkId,
                                           DWORD* pErrorCode)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!pNodeId || !pRemoteNetworkId)
        return Fail(pErrorCode, k_Error_NullPointer);
    return CallModel(CurrentModel(), pErrorCode, [&](Model& model, CErrorInfo* pError) {
        // The values are read into locals that start at 0 and are copied out whatever the result:
        // when "NodeId" fails, the network id is never read and the caller gets 0 for it. Without
        // a model the caller's variables are not touched.
        BYTE nodeId = 0;
        WORD remoteNetworkId = 0;
        const BOOL result =
            GatewayParameters(model, hGateway, &Model::GetParameter, &nodeId, &remoteNetworkId, pError);
        *pNodeId = nodeId;
        *pRemoteNetworkId = remoteNetworkId;
        return result;
    });
}

BOOL CWinCommunication::CloseGateway(HANDLE hGateway, DWORD* pErrorCode)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    const CommModelPtr model = CurrentModel();
    // Nothing is open: no gateway either.
    if (!model)
        return Fail(pErrorCode, k_Error_HandleNotValid);
    return CallModel(model, pErrorCode, [&](Model& m, CErrorInfo* pError) {
        HANDLE hCommunication = nullptr;
        // The model's close needs the communication beneath the gateway, so that is looked up
        // first. When the lookup fails, the && skips the close, but the walk over the devices runs
        // all the same.
        return CutOffDevicesAfter(m.GetGatewayCommunicationHandle(hGateway, &hCommunication, pError) &&
                                  m.CloseGateway(hGateway, hCommunication, pError));
    });
}

BOOL CWinCommunication::CloseAllGateways(HANDLE hCommunication, DWORD* pErrorCode)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    return CallModel(CurrentModel(), pErrorCode, [&](Model& model, CErrorInfo* pError) {
        // No release step follows, as it does after the communication closes, so the model stays
        // when its last gateway goes.
        return CutOffDevicesAfter(model.CloseAllGateways(hCommunication, pError));
    });
}

// ---- Names, selections and handles

BOOL CWinCommunication::GetProtocolStackNameSelection(BOOL start, char* pName, WORD size, BOOL* pEnd,
                                                      DWORD* pErrorCode)
{
    // Each selection has a member of its own, with its own list and cursor, so stepping through
    // the stacks does not disturb a walk through the ports.
    return SelectCommunicationName(*this, m_protocolStackNames, &Model::GetProtocolStackNameSelection, start,
                                   pName, size, pEnd, pErrorCode);
}

BOOL CWinCommunication::GetInterfaceNameSelection(const char* pProtocolStackName, BOOL start,
                                                  char* pName, WORD size, BOOL* pEnd, DWORD* pErrorCode)
{
    return SelectCommunicationName(*this, m_interfaceNames, &Model::GetInterfaceNameSelection, start, pName,
                                   size, pEnd, pErrorCode, pProtocolStackName);
}

BOOL CWinCommunication::GetPortNameSelection(const char* pProtocolStackName, const char* pInterfaceName,
                                             BOOL start, char* pName, WORD size, BOOL* pEnd,
                                             DWORD* pErrorCode)
{
    // The trailing names reach the model's query in the order given here, stack then interface.
    // Both are plain texts, so a swap would still compile.
    return SelectCommunicationName(*this, m_portNames, &Model::GetPortNameSelection, start, pName, size, pEnd,
                                   pErrorCode, pProtocolStackName, pInterfaceName);
}

BOOL CWinCommunication::GetBaudrateSelection(const char* pProtocolStackName, const char* pInterfaceName,
                                             const char* pPortName, BOOL start, DWORD* pBaudrate,
                                             BOOL* pEnd, DWORD* pErrorCode)
{
    // The entries are numbers, so SelectCommunicationName, which copies texts into a sized buffer,
    // does not serve here. The steps are the same: null names, model, next entry.
    if (!pProtocolStackName || !pInterfaceName || !pPortName)
        return Fail(pErrorCode, k_Error_NullPointer);
    const CommModelPtr model = RequireModel(GetModel(), pErrorCode);
    if (!model)
        return FALSE;
    DWORD baudrate = 0;
    bool atEnd = false;
    // Without a place for the entry the cursor stays: the call only tells whether one is left.
    if (!m_baudrates.Next(start,
                          [&](CDWordArray* pBaudrates, CErrorInfo* pError) {
                              return model->GetBaudrateSelection(pProtocolStackName, pInterfaceName,
                                                                 pPortName, pBaudrates, pError);
                          },
                          &baudrate, pBaudrate != nullptr, &atEnd, pErrorCode))
        return FALSE;
    if (pBaudrate)
        *pBaudrate = baudrate;
    // With three rates and the cursor on the last, a call with pBaudrate takes it, moves the
    // cursor from 2 to 3 and gives TRUE here. Without pBaudrate the cursor stays at 2 and the flag
    // is FALSE. Past the last rate Next has already failed, and neither output is written.
    if (pEnd)
        *pEnd = atEnd ? TRUE : FALSE;
    return TRUE;
}

BOOL CWinCommunication::GetGatewayProtocolStackNameSelection(BOOL start, char* pName, WORD size,
                                                             BOOL* pEnd, DWORD* pErrorCode)
{
    return SelectCommunicationName(*this, m_gatewayProtocolStackNames,
                                   &Model::GetGatewayProtocolStackNameSelection, start, pName, size, pEnd,
                                   pErrorCode);
}

BOOL CWinCommunication::GetGatewayNameSelection(const char* pProtocolStackName, BOOL start, char* pName,
                                                WORD size, BOOL* pEnd, DWORD* pErrorCode)
{
    // Gateway names come from the model's device name query, asked with the name of the stack.
    return SelectCommunicationName(*this, m_gatewayNames, &Model::GetDeviceNameSelection, start, pName, size,
                                   pEnd, pErrorCode, pProtocolStackName);
}

BOOL CWinCommunication::GetCommunicationHandle(const char* pProtocolStackName, const char* pInterfaceName,
                                               const char* pPortName, HANDLE* pHandle, DWORD* pErrorCode)
{
    if (!pProtocolStackName || !pInterfaceName || !pPortName || !pHandle)
        return Fail(pErrorCode, k_Error_NullPointer);
    // This lookup by names may make the model, where the name queries by handle do not.
    return CallModel(GetModel(), pErrorCode, [&](Model& model, CErrorInfo* pError) {
        return model.GetHandle(pProtocolStackName, pInterfaceName, pPortName, pHandle, pError);
    });
}

BOOL CWinCommunication::GetGatewayHandle(const char* pProtocolStackName, const char* pDeviceName,
                                         BYTE nodeId, HANDLE* pHandle, DWORD* pErrorCode)
{
    if (!pProtocolStackName || !pDeviceName || !pHandle)
        return Fail(pErrorCode, k_Error_NullPointer);
    return CallModel(GetModel(), pErrorCode, [&](Model& model, CErrorInfo* pError) {
        // The node id travels as a stack with the single parameter "NodeId", the same name under
        // which SetGatewaySettings sets it, so the query can name one gateway among several of the
        // same stack and device name.
        return model.GetGatewayHandle(pProtocolStackName, pDeviceName, ByteOnDeviceLayer("NodeId", nodeId),
                                      pHandle, pError);
    });
}

BOOL CWinCommunication::GetProtocolStackName(HANDLE hCommunication, char* pName, WORD size,
                                             DWORD* pErrorCode)
{
    // The name queries by handle differ only in the model's member function that NameQuery
    // invokes. None of them makes a model, as without one there is no handle to ask about.
    return NameQuery(CurrentModel(), hCommunication, pName, size, pErrorCode, &Model::GetProtocolStackName);
}

BOOL CWinCommunication::GetInterfaceName(HANDLE hCommunication, char* pName, WORD size, DWORD* pErrorCode)
{
    return NameQuery(CurrentModel(), hCommunication, pName, size, pErrorCode, &Model::GetInterfaceName);
}

BOOL CWinCommunication::GetPortName(HANDLE hCommunication, char* pName, WORD size, DWORD* pErrorCode)
{
    return NameQuery(CurrentModel(), hCommunication, pName, size, pErrorCode, &Model::GetPortName);
}

BOOL CWinCommunication::GetGatewayName(HANDLE hGateway, char* pName, WORD size, DWORD* pErrorCode)
{
    return NameQuery(CurrentModel(), hGateway, pName, size, pErrorCode, &Model::GetGatewayName);
}

// ---- Library information

BOOL CWinCommunication::GetDriverInfo(char* pLibraryName, WORD nameSize, char* pLibraryVersion,
                                      WORD versionSize, DWORD* pErrorCode)
{
    if (!pLibraryName || !pLibraryVersion)
        return Fail(pErrorCode, k_Error_NullPointer);
    // The version record of the library's own file, by the name hosts know it under.
    const CFileVersionInformation version(ZUNA_MODULE_FILE_NAME);
    const std::string name = version.GetProductName();
    // An empty text counts as missing and is refused with the same code as one that does not fit.
    if (name.empty() || !CopyTextToHost(name, pLibraryName, nameSize))
        return Fail(pErrorCode, k_Error_BadParameter);
    const std::string number = version.GetProductVersion();
    // The product name is already in its buffer here, so a FALSE for the version still leaves the
    // name written. A success writes no code.
    if (number.empty() || !CopyTextToHost(number, pLibraryVersion, versionSize))
        return Fail(pErrorCode, k_Error_BadParameter);
    return TRUE;
}

BOOL CWinCommunication::GetDriverErrorInfo(DWORD errorCode, char* pErrorInfo, WORD size)
{
    std::string text;
    // No model is needed. The text is copied whether or not the code is known, so the host gets
    // whatever GetErrorText gave, and the result tells the two apart. A known code also gives
    // FALSE when its text does not fit or the buffer is null.
    const BOOL known = GetErrorText(errorCode, &text);
    return CopyTextToHost(text, pErrorInfo, size) ? known : FALSE;
}

// ---- CAN frames and NMT services: the device-command frame on the communication model

BOOL CWinCommunication::ExecuteCanOpenCommand(DWORD commandId, HANDLE hCommunication, DWORD* pErrorCode,
                                              std::initializer_list<SCommandArgument> arguments,
                                              const CLayerParameterStack* pLayerParameters)
{
    // Without a model the answer is FALSE and the caller's code is not written.
    const CommModelPtr model = CurrentModel();
    if (!model)
        return FALSE;
    // Each call builds a command of its own, so calls on several threads share neither arguments
    // nor status.
    CCommand_PS_CANopen command(commandId);
    return RunCommandFrame(
        command, arguments,
        [&](CCommandRoot& c) {
            BOOL result = FALSE;
            if (!pLayerParameters)
                result = model->ExecuteCommand(&c, hCommunication, nullptr);
            else
            {
                // The layer parameters of this one execution.
                CLayerParameterStack previous;
                // The command's own stack is put back whatever the execution gives, so that the
                // steps after it see the command as it was built.
                c.GetLayerParameterStack(&previous);
                c.SetLayerParameterStack(pLayerParameters);
                result = model->ExecuteCommand(&c, hCommunication, nullptr);
                c.SetLayerParameterStack(&previous);
            }
            // A stack of another kind passes the command over without a word.
            std::string stack;
            // The stack's name is asked for only after a failure that left the command idle. A
            // command that got further keeps its own status, and a handle without a stack name is
            // not reported as an unsupported function.
            if (!result && c.GetStatus() == COMMAND_IDLE &&
                model->GetProtocolStackName(hCommunication, &stack, nullptr) && stack != kCanOpenStack)
            {
                CErrorInfo notSupported;
                notSupported.SetErrorCode(k_Error_FunctionNotSupported);
                // The code goes into the command's status, not straight to the caller, and the
                // result stays FALSE.
                c.SetStatus(FALSE, &notSupported);
            }
            return result;
        },
        pErrorCode);
}

// A standard identifier has 11 bits, so 0x7FF is the last one within the limit and 0x800 the first
// beyond it.
BOOL CWinCommunication::SendCANFrame(HANDLE hCommunication, WORD cobId, WORD length, const void* pData,
                                     DWORD* pErrorCode)
{
    // A frame of no data (a SYNC) needs no buffer.
    return ExecuteCanOpenCommand(kSendCanFrame, hCommunication, pErrorCode,
                                 {InAtMost(cobId, kLargestStandardCobId), InAtMost(length, kLargestFrameLength),
                                  InBytesOrNone(pData, length)});
}

BOOL CWinCommunication::RequestCANFrame(HANDLE hCommunication, WORD cobId, WORD length, void* pData,
                                        DWORD* pErrorCode)
{
    return ExecuteCanOpenCommand(kRequestCanFrame, hCommunication, pErrorCode,
                                 {InAtMost(cobId, kLargestStandardCobId), InAtMost(length, kLargestFrameLength),
                                  OutBytesRequired(pData, length)});
}

BOOL CWinCommunication::ReadCANFrame(HANDLE hCommunication, WORD cobId, WORD length, void* pData,
                                     DWORD timeout, DWORD* pErrorCode)
{
    // No frame of a longer identifier can come; the length only bounds the copy.
    return ExecuteCanOpenCommand(k_ReadCanFrame, hCommunication, pErrorCode,
                                 {InAtMost(cobId, kLargestStandardCobId), In(length), In(timeout),
                                  OutBytesRequired(pData, length)});
}

// Uses the same command as SendNMTServiceEx, which also fills the second argument and adds a layer
// parameter.
BOOL CWinCommunication::SendNMTService(HANDLE hCommunication, WORD commandSpecifier, DWORD* pErrorCode)
{
    // "nodeId" keeps the value of the command's definition.
    return ExecuteCanOpenCommand(kSendNmtService, hCommunication, pErrorCode,
                                 {InAtMost(commandSpecifier, kLargestCommandSpecifier)});
}

BOOL CWinCommunication::SendNMTServiceEx(HANDLE hCommunication, WORD nodeId, WORD commandSpecifier,
                                         DWORD* pErrorCode)
{
    // A named variable, since its address is passed on and must stay valid until the command has
    // run. The two node ids are separate: for node 5 the command's argument is 5, while
    // "RemoteNodeId" is still 127.
    const CLayerParameterStack remote = ByteOnDeviceLayer("RemoteNodeId", kNmtRemoteNodeId);
    return ExecuteCanOpenCommand(kSendNmtService, hCommunication, pErrorCode,
                                 {InAtMost(commandSpecifier, kLargestCommandSpecifier), InAtMost(nodeId, kLargestNodeId)},
                                 &remote);
}
