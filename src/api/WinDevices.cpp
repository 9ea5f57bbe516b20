/*
 * Opens, configures, names, closes and searches for drives and PLCs through the shared device
 * model. The drive and PLC entry points mostly add a virtual device name and meet in common
 * methods such as OpenVirtualDevice, SelectDeviceName and FindDeviceBeneath. An operation holds a
 * shared pointer to the model while it works, so a release elsewhere cannot destroy the model
 * under it. Opens and node id access also hold m_lock. The searches lend raw model pointers to the
 * search manager, let it try settings with a probe command, and copy the names to the caller's
 * buffers only after a find.
 */
#include "api/WinDevices.h"

#include <cstring>
#include <string>
#include <vector>

#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "api/FoundNames.h"
#include "api/WinCommunication.h"
#include "api/ZunaPCmdApp.h"
#include "commands/CommandIds.h"
#include "commands/Command_VCS_Common.h"
#include "core/ErrorInfo.h"
#include "core/ErrorTexts.h"
#include "core/LayerParameter.h"
#include "dialogs/SearchManager.h"

namespace
{
using DeviceModelPtr = std::shared_ptr<CCommunicationModelDevice>;

// Passed to the model as the virtual device name, and compared as text in FindDeviceBeneath to
// choose between the drive and the PLC searches. A caller that passes another spelling there would
// get the PLC searches.
constexpr const char* kDrive = "DRIVE 2";
constexpr const char* kPlc = "PLC 2";
constexpr const char* kNodeId = "NodeId";
// Compared exactly with the stack name the model reports; the node id range in SetDriveSettings
// applies only when the two are equal.
constexpr const char* kCanOpen = "CANopen";
constexpr BYTE kFirstCanOpenNodeId = 1;
constexpr BYTE kLastCanOpenNodeId = 127;

// The probe of every search, and the time-out it gets behind a gateway.
using CommandIds::Vcs::k_GetDeviceType;
constexpr LONG kGatewayProbeTimeoutMs = 500;
// What the drive and PLC searches read the names of their communication with.
constexpr WORD kNameQuerySize = 200;

// The names that each search copies back, from the setting it found.
std::vector<std::string> DeviceAndCommunicationNames(const CDriveCommunicationSetting& found)
{
    // The order of the returned list has to match the buffers that FindCommunicationSettings gives
    // to CFoundNames: device, protocol stack, interface, port. The names are matched by position
    // alone, so a swap would pair a name with the wrong buffer.
    std::string device, stack, interfaceName, port;
    found.GetDevice(nullptr, nullptr, &device, nullptr);
    found.GetCommunication(nullptr, &stack, &interfaceName, &port);
    return {device, stack, interfaceName, port};
}

std::vector<std::string> GatewayAndCommunicationNames(const CDriveCommunicationSetting& found)
{
    // Same positional rule as above, for FindGatewayCommunicationSettings: the gateway's stack and
    // name come first, then stack, interface and port as entries 2 to 4.
    std::string gatewayStack, gateway, stack, interfaceName, port;
    found.GetGateway(nullptr, &gatewayStack, &gateway);
    found.GetCommunication(nullptr, &stack, &interfaceName, &port);
    return {gatewayStack, gateway, stack, interfaceName, port};
}

std::vector<std::string> FoundDeviceName(const CDriveCommunicationSetting& found)
{
    // FindDeviceBeneath returns a single name, because its caller already chose the communication.
    std::string device;
    found.GetDevice(nullptr, nullptr, &device, nullptr);
    return {device};
}

// A search that found nothing, or whose found names the check refused.
BOOL FailSearch(const CFoundNames& names, DWORD* pErrorCode)
{
    // Refused tells the two failures apart: a setting that was found but whose names were turned
    // down is a bad parameter, while an empty search reports that no settings were found. It is
    // read from the names object after the search, so this must be the same object that supplied
    // the search's check.
    return Fail(pErrorCode, names.Refused() ? k_Error_BadParameter : k_Error_NoCommunicationSettingsFound);
}

// The node id of a drive or PLC, set or read by the model's parameter operation; a failure
// without a code is explained by the device name query.
template <class Operation>
BOOL NodeIdParameter(CCommunicationModelDevice& model, Operation operation, HANDLE hDevice, BYTE* pNodeId,
                     CErrorInfo* pError)
{
    // Serves both directions: with SetParameter the byte is the input, with GetParameter the
    // output. Both users pass the address of a local byte, so the model does not work on the
    // caller's memory directly.
    return DeviceLayerParameter(model, operation, hDevice, kNodeId, pNodeId, &CCommunicationModelDevice::GetDeviceName,
                                pError);
}
} // namespace

// The model's deletion takes its recorder manager with it.
CWinDevices::CWinDevices() : CModelFacade(&CZunaPCmdApp::GetDeviceModel, &CZunaPCmdApp::DeleteDeviceModel)
{
}

BOOL CWinDevices::Execute(CCommunicationModelDevice& model, CCommandRoot& command, HANDLE hDevice)
{
    // Takes the model by reference and no lock, so the caller has to hold a share of the model
    // until this returns.
    return model.ExecuteCommand(&command, hDevice, nullptr);
}

// Zero stands for no answer: no model, a null name or a failed query. The reason is not passed on,
// as the query gets no error object.
DWORD CWinDevices::LargestVariableWrite(HANDLE hDevice, const char* pName)
{
    const std::shared_ptr<CCommunicationModelDevice> model = CurrentModel();
    DWORD largest = 0;
    if (!model || !pName || !model->GetLargestVariableWrite(hDevice, pName, &largest, nullptr))
        return 0;
    return largest;
}

BOOL CWinDevices::RunDeviceCommand(CCommandRoot& command, HANDLE hDevice, DWORD* pErrorCode,
                                   std::initializer_list<SCommandArgument> arguments)
{
    const std::shared_ptr<CCommunicationModelDevice> model = CurrentModel();
    // Without a model the result is FALSE and the caller's error code keeps its old value, unlike
    // the operations that go through CallModel or RequireModel.
    if (!model)
        return FALSE;
    // The lambda borrows the model by reference; the local share above keeps it alive until the
    // frame has finished with the command.
    return RunCommandFrame(
        command, arguments, [&](CCommandRoot& c) { return Execute(*model, c, hDevice); }, pErrorCode);
}

BOOL CWinDevices::GetDeviceCommunicationHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode)
{
    // Tested before the model is asked for, so a null pointer is reported as such even when there
    // is no model.
    if (!pHandle)
        return Fail(pErrorCode, k_Error_NullPointer);
    return CallModel(GetModel(), pErrorCode, [&](CCommunicationModelDevice& model, CErrorInfo* pError) {
        return model.GetLowerHandle(hDevice, pHandle, pError);
    });
}

BOOL CWinDevices::CloseAllDrives(DWORD* pErrorCode)
{
    // No virtual device name is given, so nothing here limits the close to the devices opened as
    // kDrive.
    return CloseAndRelease(pErrorCode, [](CCommunicationModelDevice& model, CErrorInfo* pError) {
        return model.CloseAllVirtualDevices(nullptr, pError);
    });
}

void CWinDevices::CloseDevicesCutOff()
{
    // No facade lock: the manager's own lock holds off the opens, and a dialog that holds the
    // facade lock for its modal run does not hold up the close of a communication.
    if (const DeviceModelPtr model = CurrentModel())
    {
        // The error object is local and dropped: this follow-up has no result, so a failure in it
        // does not change what the caller's own close reports.
        CErrorInfo error;
        model->CloseVirtualDevicesCutOff(&error);
    }
}

// ---- Drives and PLCs

HANDLE CWinDevices::OpenVirtualDevice(const char* pVirtualDeviceName, const char* pDeviceName,
                                      HANDLE hCommunication, DWORD* pErrorCode)
{
    // Held from before the model is fetched until the new handle has been through ForgetMotion, so
    // another operation under the same lock cannot come between the open and that step.
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!pDeviceName)
        return Fail(pErrorCode, k_Error_NullPointer), nullptr;
    return CallModel(GetModel(), pErrorCode, [&](CCommunicationModelDevice& model, CErrorInfo* pError) {
        HANDLE handle = nullptr;
        // A failed open releases nothing.
        model.OpenVirtualDevice(pVirtualDeviceName, pDeviceName, hCommunication, &handle, pError);
        // Runs whatever the open returned; after a failed open that leaves the handle alone, it
        // gets null. It has to come before the return, since from then on the caller can use the
        // handle.
        ForgetMotion(handle);
        return handle;
    });
}

HANDLE CWinDevices::OpenDrive(const char* pDeviceName, HANDLE hCommunication, DWORD* pErrorCode)
{
    return OpenVirtualDevice(kDrive, pDeviceName, hCommunication, pErrorCode);
}

HANDLE CWinDevices::OpenPlc(const char* pDeviceName, HANDLE hCommunication, DWORD* pErrorCode)
{
    return OpenVirtualDevice(kPlc, pDeviceName, hCommunication, pErrorCode);
}

// The member pointer selects the dialog, so drives and PLCs share the locking and the handling of
// the new handle. The device name goes into a one-element array without a null test; OpenDriveDlg
// and OpenPlcDlg pass literals. The lock stays held while the dialog runs, which holds up other
// operations that need it.
HANDLE CWinDevices::OpenVirtualDeviceDlg(OpenDlg openDlg, const char* pVirtualDeviceName,
                                         const char* pDeviceName, HANDLE hCommunication,
                                         DWORD* pErrorCode)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    return CallModel(GetModel(), pErrorCode, [&](CCommunicationModelDevice& model, CErrorInfo* pError) {
        HANDLE handle = nullptr;
        (model.*openDlg)(pVirtualDeviceName, CStringArray{pDeviceName}, hCommunication, &handle, pError);
        ForgetMotion(handle);
        return handle;
    });
}

HANDLE CWinDevices::OpenDriveDlg(HANDLE hCommunication, DWORD* pErrorCode)
{
    return OpenVirtualDeviceDlg(&CCommunicationModelDevice::OpenDriveDlg, kDrive, "ZUNA2",
                                hCommunication, pErrorCode);
}

HANDLE CWinDevices::OpenPlcDlg(HANDLE hCommunication, DWORD* pErrorCode)
{
    return OpenVirtualDeviceDlg(&CCommunicationModelDevice::OpenPlcDlg, kPlc, "ZUNA2 P",
                                hCommunication, pErrorCode);
}

BOOL CWinDevices::SetDriveSettings(HANDLE hDevice, BYTE nodeId, DWORD* pErrorCode)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    return CallModel(CurrentModel(), pErrorCode, [&](CCommunicationModelDevice& model, CErrorInfo* pError) {
        // A CANopen network has the nodes 1 to 127: with another the device's requests would go
        // out on the COB-IDs of no node or of other services, and another's frames be taken as
        // its answers. A handle whose stack cannot be named fails below with its own code.
        std::string stack;
        // The range is tested first, so an id from 1 to 127 costs no name query. For example, 0 or
        // 128 on a CANopen device ends with k_Error_BadParameter before SetParameter is called,
        // while 128 on another stack goes on to the model. The name query gets no error object, so
        // its failure leaves no code behind and SetParameter supplies the one the caller sees.
        if ((nodeId < kFirstCanOpenNodeId || nodeId > kLastCanOpenNodeId) &&
            model.GetProtocolStackName(hDevice, &stack, nullptr) && stack == kCanOpen)
        {
            pError->SetErrorCode(k_Error_BadParameter);
            return FALSE;
        }
        return NodeIdParameter(model, &CCommunicationModelDevice::SetParameter, hDevice, &nodeId, pError);
    });
}

BOOL CWinDevices::GetNodeId(HANDLE hDevice, BYTE* pNodeId, bool zeroWhenUnread, DWORD* pErrorCode)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    // ReadNodeId writes through this pointer without a test, so null has to be stopped here.
    if (!pNodeId)
        return Fail(pErrorCode, k_Error_NullPointer);
    const DeviceModelPtr model = RequireModel(CurrentModel(), pErrorCode);
    if (!model)
        return FALSE;
    return ReadNodeId(*model, hDevice, pNodeId, zeroWhenUnread, pErrorCode);
}

// Takes no lock itself: GetNodeId and GetRecorderShare call it with m_lock held. The pointer must
// not be null, and with zeroWhenUnread false it must also point to an initialized byte, because
// that value is read first.
BOOL CWinDevices::ReadNodeId(CCommunicationModelDevice& model, HANDLE hDevice, BYTE* pNodeId, bool zeroWhenUnread,
                             DWORD* pErrorCode)
{
    CErrorInfo error;
    // The starting value is what the caller gets if a failed read leaves the byte alone. With 5 in
    // the caller's byte, such a failure gives 0 when zeroWhenUnread is true and 5 when it is
    // false. The byte is written back in either case.
    BYTE nodeId = zeroWhenUnread ? 0 : *pNodeId;
    const BOOL result = NodeIdParameter(model, &CCommunicationModelDevice::GetParameter, hDevice, &nodeId, &error);
    *pNodeId = nodeId;
    // Written on success as well, so a code left from an earlier call does not survive a good
    // read.
    WriteErrorCode(pErrorCode, error.GetErrorCode());
    return result;
}

// Returns the model share itself, not only a result, so the caller can keep the model alive after
// the lock is gone. A null share means there was no model, with node id and code untouched, or
// that the node id could not be read, with both written by ReadNodeId. The caller must pass a
// valid node id pointer.
std::shared_ptr<CCommunicationModelDevice> CWinDevices::GetRecorderShare(HANDLE hDevice, BYTE* pNodeId,
                                                                         DWORD* pErrorCode)
{
    DeviceModelPtr model = CurrentModel();
    if (!model)
        return nullptr;
    std::lock_guard<CCriticalSection> lock(m_lock);
    return ReadNodeId(*model, hDevice, pNodeId, true, pErrorCode) ? model : nullptr;
}

BOOL CWinDevices::GetDriveSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode)
{
    // A drive whose node id cannot be read reports 0 in place of the caller's old value.
    return GetNodeId(hDevice, pNodeId, true, pErrorCode);
}

BOOL CWinDevices::GetPlcSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode)
{
    // A PLC keeps the caller's byte on a failed read, so the caller has to initialize it before
    // the call.
    return GetNodeId(hDevice, pNodeId, false, pErrorCode);
}

BOOL CWinDevices::CloseDrive(HANDLE hDevice, DWORD* pErrorCode)
{
    return CloseAndRelease(pErrorCode, [&](CCommunicationModelDevice& model, CErrorInfo* pError) {
        HANDLE hCommunication = nullptr;
        // The close needs the handle of the communication beneath the device, so that is looked up
        // first. If the lookup fails, the short circuit skips the close and the lookup's error
        // stays in pError.
        if (!model.GetLowerHandle(hDevice, &hCommunication, pError) ||
            !model.CloseVirtualDevice(hDevice, hCommunication, pError))
            return FALSE;
        // Unlike the other closes, this one writes its code on success as well.
        WriteErrorCode(pErrorCode, pError->GetErrorCode());
        return TRUE;
    }, k_Error_HandleNotValid);
}

// The position of an enumeration lives in the selection object between calls. Drives and PLCs each
// have their own, so stepping through one list does not disturb the other. No facade lock is taken
// here. The lambda asks the model for the names, and the local share keeps the model alive while
// SelectName may call it.
BOOL CWinDevices::SelectDeviceName(CNameSelection& selection, const char* pVirtualDeviceName, BOOL start,
                                   char* pName, WORD size, BOOL* pEnd, DWORD* pErrorCode)
{
    const DeviceModelPtr model = RequireModel(GetModel(), pErrorCode);
    if (!model)
        return FALSE;
    return SelectName(selection, start,
                      [&](CStringArray* pNames, CErrorInfo* pError) {
                          return model->GetDeviceNameSelection(pVirtualDeviceName, pNames, pError);
                      },
                      pName, size, pEnd, pErrorCode);
}

BOOL CWinDevices::GetDriveDeviceNameSelection(BOOL start, char* pName, WORD size, BOOL* pEnd, DWORD* pErrorCode)
{
    return SelectDeviceName(m_driveDeviceNames, kDrive, start, pName, size, pEnd, pErrorCode);
}

BOOL CWinDevices::GetPlcDeviceNameSelection(BOOL start, char* pName, WORD size, BOOL* pEnd, DWORD* pErrorCode)
{
    return SelectDeviceName(m_plcDeviceNames, kPlc, start, pName, size, pEnd, pErrorCode);
}

BOOL CWinDevices::GetVirtualDeviceHandle(const char* pVirtualDeviceName, const char* pDeviceName, BYTE nodeId,
                                         HANDLE* pHandle, DWORD* pErrorCode)
{
    // The device name and the output pointer are both required; the virtual device name is not
    // tested, as the two callers below pass constants.
    if (!pDeviceName || !pHandle)
        return Fail(pErrorCode, k_Error_NullPointer);
    return CallModel(GetModel(), pErrorCode, [&](CCommunicationModelDevice& model, CErrorInfo* pError) {
        // A name alone does not pick out a device when several of a kind share it, so the node id
        // goes along as a device layer parameter.
        return model.GetHandle(pVirtualDeviceName, pDeviceName, ByteOnDeviceLayer(kNodeId, nodeId), pHandle, pError);
    });
}

// The first argument, the caller's virtual device name, is ignored: the lookup uses kDrive
// whatever was passed, null included.
BOOL CWinDevices::GetDriveHandle(const char*, const char* pDeviceName, BYTE nodeId, HANDLE* pHandle,
                                 DWORD* pErrorCode)
{
    return GetVirtualDeviceHandle(kDrive, pDeviceName, nodeId, pHandle, pErrorCode);
}

BOOL CWinDevices::GetPlcHandle(const char*, const char* pDeviceName, BYTE nodeId, HANDLE* pHandle,
                               DWORD* pErrorCode)
{
    // As with drives, the caller's virtual device name is replaced, here by kPlc.
    return GetVirtualDeviceHandle(kPlc, pDeviceName, nodeId, pHandle, pErrorCode);
}

BOOL CWinDevices::GetDeviceName(HANDLE hDevice, char* pName, WORD size, DWORD* pErrorCode)
{
    return NameQuery(CurrentModel(), hDevice, pName, size, pErrorCode,
                     &CCommunicationModelDevice::GetDeviceName);
}

BOOL CWinDevices::GetErrorInfo(DWORD errorCode, char* pErrorInfo, WORD size)
{
    std::string text;
    // The general texts are tried first, and the device texts only when the general ones do not
    // know the code.
    const BOOL known = ::GetErrorText(errorCode, &text) || GetDeviceErrorText(errorCode, &text);
    // The copy is made for an unknown code too, so the host's buffer is handled either way. TRUE
    // needs both a known code and a successful copy.
    return CopyTextToHost(text, pErrorInfo, size) ? known : FALSE;
}

// ---- Communication search

CWinDevices::SSearchModels CWinDevices::BeginSearch(const CFoundNames& names, DWORD* pErrorCode)
{
    // On failure the code is written and an empty pair is returned. Both shares are then null, so
    // callers need to test only pDevice.
    if (!names.Valid())
        return Fail(pErrorCode, k_Error_NullPointer), SSearchModels();
    SSearchModels models{GetModel(), WinCommunication().GetModel()};
    if (!models.pDevice || !models.pCommunication)
        return Fail(pErrorCode, k_Error_Internal), SSearchModels();
    // The search manager receives raw pointers and no share. The caller must therefore keep the
    // returned pair until its search has ended, or the models could be deleted while the search
    // uses them.
    SearchManager().Init(models.pDevice.get(), models.pCommunication.get());
    return models;
}

BOOL CWinDevices::FindCommunicationSettings(HANDLE* phDevice, char* pDeviceName, char* pProtocolStackName,
                                            char* pInterfaceName, char* pPortName, WORD sizeName,
                                            HANDLE* phCommunication, DWORD dialogMode, DWORD* pErrorCode)
{
    // The order fixes the indexes used below: 0 device, 1 protocol stack, 2 interface, 3 port.
    // DeviceAndCommunicationNames follows the same order.
    CFoundNames names(sizeName, {pDeviceName, pProtocolStackName, pInterfaceName, pPortName});
    const SSearchModels models = BeginSearch(names, pErrorCode);
    if (!models.pDevice)
        return FALSE;
    CCommand_VCS_Common probe(k_GetDeviceType);
    std::string virtualDevice;
    DWORD baudrate = 0;
    DWORD timeout = 0;
    BYTE nodeId = 0;
    CErrorInfo error;
    // The two handles go straight to the caller's pointers. The virtual device name, baud rate,
    // time-out and node id are required by the search but end here. The check lets the names be
    // refused while the search still runs, so that a refusal comes back as a failed search and not
    // as a success with unusable names.
    if (!SearchManager().FindDeviceCommunication(phCommunication, &probe, &virtualDevice, &names[0], &names[1],
                                                 &names[2], &names[3], &baudrate, &timeout, &nodeId, phDevice,
                                                 dialogMode, &error, names.FitCheck(DeviceAndCommunicationNames)))
        return FailSearch(names, pErrorCode);
    // The device handle is optional; when the caller asked for it, it gets the same treatment as a
    // handle from an open.
    if (phDevice)
        ForgetMotion(*phDevice);
    return names.CopyBack(pErrorCode);
}

BOOL CWinDevices::FindGatewayCommunicationSettings(HANDLE* phGateway, char* pGatewayProtocolStackName,
                                                   char* pGatewayName, char* pProtocolStackName,
                                                   char* pInterfaceName, char* pPortName, WORD sizeName,
                                                   HANDLE* phCommunication, DWORD dialogMode, DWORD* pErrorCode)
{
    CFoundNames names(sizeName,
                      {pGatewayProtocolStackName, pGatewayName, pProtocolStackName, pInterfaceName, pPortName});
    // Does the checks of BeginSearch itself, because this search also needs phCommunication and
    // fills in starting names before the manager is set up.
    if (!names.Valid())
        return Fail(pErrorCode, k_Error_NullPointer);
    CCommand_VCS_Common probe(k_GetDeviceType);
    // Set before the search starts, since the search sends this same probe object.
    probe.SetTimeout(kGatewayProbeTimeoutMs);
    const DeviceModelPtr model = GetModel();
    const std::shared_ptr<CCommunicationModelComm> communication = WinCommunication().GetModel();
    // A null phCommunication is reported with the same code as a missing model. It has to be
    // tested here because the next step reads through it.
    if (!model || !communication || !phCommunication)
        return Fail(pErrorCode, k_Error_Internal);
    if (*phCommunication)
    {
        // The search starts from the communication given; a name it cannot tell stays as given.
        CErrorInfo error;
        std::string name;
        // Entries 2 to 4 are the stack, interface and port. Each is replaced only if its own query
        // succeeds, so one failed query does not cost the other two. The error object is local,
        // and its codes do not reach the caller.
        if (communication->GetProtocolStackName(*phCommunication, &name, &error))
            names[2] = name;
        if (communication->GetInterfaceName(*phCommunication, &name, &error))
            names[3] = name;
        if (communication->GetPortName(*phCommunication, &name, &error))
            names[4] = name;
    }
    SearchManager().Init(model.get(), communication.get());
    // The search starts with a drive of this name. Both strings are handed over by pointer, but
    // neither is copied back to the caller.
    std::string virtualDevice = kDrive;
    std::string device = "ZUNA2";
    DWORD baudrate = 0;
    DWORD timeout = 0;
    CErrorInfo error;
    if (!SearchManager().FindGatewayCommunication(phCommunication, &probe, &virtualDevice, &device, &names[0],
                                                  &names[1], &names[2], &names[3], &names[4], &baudrate,
                                                  &timeout, phGateway, dialogMode, &error,
                                                  names.FitCheck(GatewayAndCommunicationNames)))
        return FailSearch(names, pErrorCode);
    // There is no ForgetMotion here, as this search returns a gateway and a communication but no
    // device handle.
    return names.CopyBack(pErrorCode);
}

BOOL CWinDevices::FindDeviceBeneath(const char* pVirtualDeviceName, HANDLE* phDevice, HANDLE hCommunication,
                                    char* pDeviceName, WORD sizeName, DWORD dialogMode, DWORD* pErrorCode)
{
    CFoundNames names(sizeName, {pDeviceName});
    const SSearchModels models = BeginSearch(names, pErrorCode);
    if (!models.pDevice)
        return FALSE;
    CCommand_VCS_Common probe(k_GetDeviceType);

    // The names of the communication, each in a buffer of its own; one that cannot be read
    // stays empty. Their codes are not the caller's: the gateway name of a plain communication
    // is none, and a search that succeeds writes no error.
    using Query = BOOL (CWinCommunication::*)(HANDLE, char*, WORD, DWORD*);
    // Takes the query as a member pointer, so the five reads below share one buffer size and one
    // rule for failure. The result is copied into a string before the buffer goes out of scope.
    const auto nameOf = [&](Query query) {
        char buffer[kNameQuerySize] = {};
        DWORD queryCode = 0;
        return (WinCommunication().*query)(hCommunication, buffer, kNameQuerySize, &queryCode) ? std::string(buffer)
                                                                                                : std::string();
    };
    std::string protocolStack = nameOf(&CWinCommunication::GetProtocolStackName);
    std::string interfaceName = nameOf(&CWinCommunication::GetInterfaceName);
    std::string port = nameOf(&CWinCommunication::GetPortName);
    // The same query as for protocolStack above, because the communication facade answers for a
    // gateway's stack through it too. What separates a gateway from a plain communication is thus
    // the gateway name read next.
    std::string gatewayProtocolStack = nameOf(&CWinCommunication::GetProtocolStackName);
    std::string gateway = nameOf(&CWinCommunication::GetGatewayName);

    std::string virtualDevice = pVirtualDeviceName;
    // A drive and a PLC are searched alike, each by its own pair of searches.
    const bool drive = virtualDevice == kDrive;
    // Both pointers are chosen from the one flag, so the later choice between direct and gateway
    // search cannot mix a drive search with a PLC search.
    const auto findDirect =
        drive ? &CSearchManager::FindDriveCommunication : &CSearchManager::FindPlcCommunication;
    const auto findViaGateway = drive ? &CSearchManager::FindDriveCommunicationViaGateway
                                      : &CSearchManager::FindPlcCommunicationViaGateway;
    // The search may replace the communication it starts from; the caller's stays.
    HANDLE hStart = hCommunication;
    CErrorInfo error;
    const FoundSettingCheck check = names.FitCheck(FoundDeviceName);
    BOOL found = FALSE;
    // Both names are needed to search behind a gateway. If the gateway name came back empty, as
    // for a plain communication, the search uses protocol stack, interface and port instead.
    if (!gatewayProtocolStack.empty() && !gateway.empty())
        found = (SearchManager().*findViaGateway)(&hStart, &probe, &virtualDevice, &names[0], &gatewayProtocolStack,
                                                  &gateway, phDevice, dialogMode, &error, check);
    else
    {
        // Outputs that only the direct search has; they are not passed on to the caller.
        DWORD baudrate = 0;
        DWORD timeout = 0;
        BYTE nodeId = 0;
        found = (SearchManager().*findDirect)(&hStart, &probe, &virtualDevice, &names[0], &protocolStack,
                                              &interfaceName, &port, &baudrate, &timeout, &nodeId, phDevice,
                                              dialogMode, &error, check);
    }
    if (!found)
        return FailSearch(names, pErrorCode);
    // Done only after a successful search, and before the names are copied back, so the handle has
    // been through this step even if CopyBack then reports a failure.
    if (phDevice)
        ForgetMotion(*phDevice);
    return names.CopyBack(pErrorCode);
}

BOOL CWinDevices::FindDriveCommunicationSettings(HANDLE* phDrive, HANDLE hCommunication, char* pDeviceName,
                                                 WORD sizeName, DWORD dialogMode, DWORD* pErrorCode)
{
    return FindDeviceBeneath(kDrive, phDrive, hCommunication, pDeviceName, sizeName, dialogMode, pErrorCode);
}

BOOL CWinDevices::FindPlcCommunicationSettings(HANDLE* phPlc, HANDLE hCommunication, char* pDeviceName,
                                               WORD sizeName, DWORD dialogMode, DWORD* pErrorCode)
{
    return FindDeviceBeneath(kPlc, phPlc, hCommunication, pDeviceName, sizeName, dialogMode, pErrorCode);
}
