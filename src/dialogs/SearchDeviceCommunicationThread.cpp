/*
 * Tries a list of device settings one after another until a device answers the probe, keeping open
 * between neighbouring candidates what they have in common. Run reads the setting the caller has
 * open, then gives TryCandidates two steps: OpenCandidate, which reopens a layer only where it
 * differs from the candidate before, and a probing step that ends in HandOver. Every held handle
 * carries a flag telling whether the search opened it, and the Close functions act on that flag.
 * Ports that were open already have their settings noted by ApplySettings and put back by
 * Conclude. A device is closed before the communication beneath it.
 */
#include "dialogs/SearchDeviceCommunicationThread.h"

#include <algorithm>

#include "commands/CommandIds.h"
#include "core/CommandRoot.h"
#include "core/CoreTypes.h"
#include "core/TextMatch.h"
#include "dialogs/SearchModels.h"

namespace
{

bool Same(const std::string& a, const std::string& b)
{
    return EqualNoCase(a, b) != FALSE;
}

// The device-type probe and the device profiles of the two families.
using CommandIds::Vcs::k_GetDeviceType;
constexpr DWORD kDriveProfile = 402;
constexpr DWORD kControllerProfile = 405;

bool IsDeviceTypeProbe(const CCommandRoot& probe)
{
    return probe.GetLayerId() == VIRTUAL_COMMAND_SET_LAYER && probe.GetCommandId() == k_GetDeviceType;
}

// Whether the device type read is that of the virtual device's family; other virtual devices
// take any.
bool IsTypeOfFamily(const std::string& virtualDevice, DWORD deviceType)
{
    // The high word carries other information and is dropped: 0x00020192 gives 0x0192, which is
    // 402, so a drive passes whatever its upper bits are.
    const DWORD profile = deviceType & 0xFFFF;
    // Unlike Same, these comparisons respect case: "drive" would match neither family and accept
    // any type.
    if (virtualDevice == "DRIVE" || virtualDevice == "DRIVE 2")
        return profile == kDriveProfile;
    if (virtualDevice == "PLC" || virtualDevice == "PLC 2")
        return profile == kControllerProfile || profile == 0;
    return true;
}

// A layer differs without a previous candidate, when the handles differ or a name differs. A
// candidate's handle of 0 means "not opened yet": then only its names tell.
bool HandleDiffers(HANDLE candidate, HANDLE previous)
{
    // A null candidate handle gives false, so the names decide; a candidate with a handle against
    // a previous one without gives true.
    return candidate && candidate != previous;
}
} // namespace

// The baud rate and time-out are left out on purpose of the result: candidates that differ only
// there share one open port, and ApplySettings switches its rate.
bool CommunicationLayerDiffers(const CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious)
{
    if (!pPrevious)
        return true;
    HANDLE a = nullptr, b = nullptr;
    std::string stackA, stackB, interfaceA, interfaceB, portA, portB;
    candidate.GetCommunication(&a, &stackA, &interfaceA, &portA);
    pPrevious->GetCommunication(&b, &stackB, &interfaceB, &portB);
    return HandleDiffers(a, b) || !Same(stackA, stackB) || !Same(interfaceA, interfaceB) || !Same(portA, portB);
}

bool GatewayLayerDiffers(const CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious)
{
    if (!pPrevious)
        return true;
    HANDLE a = nullptr, b = nullptr;
    std::string stackA, stackB, deviceA, deviceB;
    candidate.GetGateway(&a, &stackA, &deviceA);
    pPrevious->GetGateway(&b, &stackB, &deviceB);
    return HandleDiffers(a, b) || !Same(stackA, stackB) || !Same(deviceA, deviceB);
}

// The node id is not asked for (the last argument is null), so a change of node id alone does not
// reopen the device.
bool DeviceLayerDiffers(const CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious)
{
    if (!pPrevious)
        return true;
    HANDLE a = nullptr, b = nullptr;
    std::string virtualA, virtualB, deviceA, deviceB;
    candidate.GetDevice(&a, &virtualA, &deviceA, nullptr);
    pPrevious->GetDevice(&b, &virtualB, &deviceB, nullptr);
    return HandleDiffers(a, b) || !Same(virtualA, virtualB) || !Same(deviceA, deviceB);
}

// All queries run into locals and the setting is written only after the last one succeeded, which
// is what keeps it untouched on failure.
EOpenCommunication ReadOpenCommunication(ISearchCommunicationModel& model, HANDLE hCommunication, bool gatewayAllowed,
                                         CDriveCommunicationSetting& setting)
{
    std::string stack, interfaceName, port, gateway;
    // This query decides the kind. Once an interface name was read, a later failure gives unread
    // and the gateway branch is not tried.
    if (model.GetInterfaceName(hCommunication, &interfaceName, nullptr))
    {
        DWORD baudrate = 0, timeout = 0;
        if (!model.GetProtocolStackName(hCommunication, &stack, nullptr) ||
            !model.GetPortName(hCommunication, &port, nullptr) ||
            !model.GetProtocolStackSettings(hCommunication, &baudrate, &timeout, nullptr))
            return EOpenCommunication::unread;
        setting.SetCommunication(hCommunication, stack, interfaceName, port);
        setting.SetBaudrateAndTimeout(baudrate, timeout);
        return EOpenCommunication::port;
    }
    if (!gatewayAllowed || !model.GetProtocolStackName(hCommunication, &stack, nullptr) ||
        !model.GetGatewayName(hCommunication, &gateway, nullptr))
        return EOpenCommunication::unread;
    setting.SetGateway(hCommunication, stack, gateway);
    return EOpenCommunication::gateway;
}

CSearchDeviceCommunicationThread::~CSearchDeviceCommunicationThread()
{
    // The body reads the members below: it ends before they go.
    StopSearchThread();
}

void CSearchDeviceCommunicationThread::SetModels(ISearchDeviceModel* pDeviceModel,
                                                 ISearchCommunicationModel* pCommunicationModel)
{
    // Both models are borrowed: they are not deleted here and must outlive the worker, which calls
    // them throughout Run.
    m_pDeviceModel = pDeviceModel;
    m_pCommunicationModel = pCommunicationModel;
}

void CSearchDeviceCommunicationThread::SetProbe(const CCommandRoot* pProbe)
{
    // Running the probe changes its status and return data, so the worker needs an object of its
    // own; the smart pointer owns the clone and frees an earlier one.
    m_pProbe.reset(pProbe ? pProbe->Clone() : nullptr);
}

void CSearchDeviceCommunicationThread::SetStartingHandles(HANDLE hCommunication, HANDLE hDevice)
{
    m_hStartCommunication = hCommunication;
    m_hStartDevice = hDevice;
}

bool CSearchDeviceCommunicationThread::IsCallers(HANDLE handle) const
{
    // The null test comes first because an unset starting handle is null too, and a null handle
    // would otherwise count as the caller's.
    return handle && (handle == m_hStartCommunication || handle == m_hStartDevice || handle == m_hStartGateway);
}

void CSearchDeviceCommunicationThread::CaptureStartingSetting(bool gatewayAllowed)
{
    // Cleared before the early returns, so that a failed read leaves no setting, and no borrowed
    // entries, from an earlier run.
    m_pStart.reset();
    m_borrowedSettings.clear();
    m_callersSettingsKnown = false;
    if (!m_pDeviceModel || !m_pCommunicationModel || !m_hStartCommunication)
        return;
    auto pStart = std::make_unique<CDriveCommunicationSetting>();
    std::string virtualDevice, device;
    // A starting device is optional: without one its names stay empty and the communication is
    // still read. With one, both names must be readable.
    if (m_hStartDevice && (!m_pDeviceModel->GetVirtualDeviceName(m_hStartDevice, &virtualDevice, nullptr) ||
                           !m_pDeviceModel->GetDeviceName(m_hStartDevice, &device, nullptr)))
        return;
    pStart->SetDevice(m_hStartDevice, virtualDevice, device, 0);
    const EOpenCommunication read =
        ReadOpenCommunication(*m_pCommunicationModel, m_hStartCommunication, gatewayAllowed, *pStart);
    if (read == EOpenCommunication::unread)
        return;
    // Stays false for a gateway, which has no interface and port names for CallersCommunicationFor
    // to compare.
    m_callersSettingsKnown = read == EOpenCommunication::port;
    m_pStart = std::move(pStart);
}

HANDLE CSearchDeviceCommunicationThread::CallersCommunicationFor(const std::string& stack,
                                                                 const std::string& interfaceName,
                                                                 const std::string& port) const
{
    if (!m_pStart || !m_callersSettingsKnown)
        return nullptr;
    // A setting with a null handle makes HandleDiffers silent, so only the names count: "usb0"
    // finds the caller's port "USB0".
    CDriveCommunicationSetting names;
    names.SetCommunication(nullptr, stack, interfaceName, port);
    return CommunicationLayerDiffers(names, m_pStart.get()) ? nullptr : m_hStartCommunication;
}

CSearchDeviceCommunicationThread::SHeld CSearchDeviceCommunicationThread::Held(HANDLE handle) const
{
    // A handle the caller held at the start is not ours even if an open call returned it again, so
    // the Close functions leave it open.
    return SHeld{handle, handle && !IsCallers(handle)};
}

void CSearchDeviceCommunicationThread::CloseDevice(SHeld& device, HANDLE hCommunication)
{
    if (device.ours && m_pDeviceModel)
        m_pDeviceModel->CloseVirtualDevice(device.handle, hCommunication, nullptr);
    // The slot is emptied whether or not the device was closed, so a second call does nothing.
    device = SHeld{};
}

void CSearchDeviceCommunicationThread::CloseCommunication(SHeld& communication)
{
    if (communication.ours && m_pCommunicationModel)
        m_pCommunicationModel->CloseProtocolStack(communication.handle, nullptr);
    communication = SHeld{};
}

void CSearchDeviceCommunicationThread::CloseGateway(SHeld& gateway, HANDLE hCommunication)
{
    if (gateway.ours && m_pCommunicationModel)
        m_pCommunicationModel->CloseGateway(gateway.handle, hCommunication, nullptr);
    gateway = SHeld{};
}

BOOL CSearchDeviceCommunicationThread::ApplySettings(const SHeld& communication, DWORD baudrate, DWORD timeout)
{
    if (!communication.ours)
    {
        // A communication the search did not open gets its settings back at the end.
        const auto known = std::find_if(m_borrowedSettings.begin(), m_borrowedSettings.end(),
                                        [&](const SBorrowed& b) { return b.handle == communication.handle; });
        // Noted only at the first use of a handle, since later the port already runs at a
        // candidate's rate. With the caller at 1000000 and candidates at 500000 and 250000, the
        // entry stays 1000000.
        if (known == m_borrowedSettings.end())
        {
            SBorrowed borrowed{communication.handle};
            // If the settings cannot be read they could not be put back, so the port is left
            // unchanged and the candidate fails.
            if (!m_pCommunicationModel->GetProtocolStackSettings(communication.handle, &borrowed.baudrate,
                                                                 &borrowed.timeout, nullptr))
                return FALSE;
            m_borrowedSettings.push_back(borrowed);
        }
    }
    return m_pCommunicationModel->SetProtocolStackSettings(communication.handle, baudrate, timeout, TRUE, nullptr);
}

void CSearchDeviceCommunicationThread::RestoreBorrowedSettings(HANDLE hHandedOver)
{
    // Entries exist only after ApplySettings used the model, so with no communication model the
    // loop is empty. A null hHandedOver matches no entry and restores them all.
    for (const SBorrowed& borrowed : m_borrowedSettings)
        if (borrowed.handle != hHandedOver)
            m_pCommunicationModel->SetProtocolStackSettings(borrowed.handle, borrowed.baudrate, borrowed.timeout,
                                                            TRUE, nullptr);
    m_borrowedSettings.clear();
}

HANDLE CSearchDeviceCommunicationThread::OpenCommunication(const std::string& stack, const std::string& interfaceName,
                                                           const std::string& port, bool* pOurs)
{
    // A port open already (the caller's or another one of the host's) is used, never closed: the
    // manager would hand out that very handle again.
    HANDLE handle = CallersCommunicationFor(stack, interfaceName, port);
    // The result is ignored: a handle that is still null simply means that the port has to be
    // opened.
    if (!handle)
        m_pCommunicationModel->GetHandle(stack, interfaceName, port, &handle, nullptr);
    *pOurs = false;
    if (handle)
        return handle;
    // The new handle is checked against the caller's as well, because CallersCommunicationFor
    // finds nothing when the starting setting could not be read.
    m_pCommunicationModel->OpenProtocolStack(stack, interfaceName, port, &handle, nullptr);
    *pOurs = handle && !IsCallers(handle);
    return handle;
}

void CSearchDeviceCommunicationThread::SetNodeId(HANDLE hDevice, BYTE nodeId)
{
    m_pDeviceModel->SetParameter(DEVICE_COMMAND_SET_LAYER, hDevice, k_SearchNodeIdParameter, &nodeId, sizeof nodeId, nullptr);
}

bool CSearchDeviceCommunicationThread::Probe(const CDriveCommunicationSetting& candidate, HANDLE hDevice)
{
    // One probe object serves all attempts, so the status left by the previous one is cleared
    // before it runs again.
    m_pProbe->ResetStatus();
    if (!m_pDeviceModel->ExecuteCommand(m_pProbe.get(), hDevice, nullptr))
        return false;
    // For another probe, successful execution is already the answer; only the device type can be
    // held against the family.
    if (!IsDeviceTypeProbe(*m_pProbe))
        return true;
    DWORD deviceType = 0;
    std::string virtualDevice;
    candidate.GetDevice(nullptr, &virtualDevice, nullptr, nullptr);
    return m_pProbe->GetReturnParameterData(0, &deviceType, sizeof deviceType) &&
           IsTypeOfFamily(virtualDevice, deviceType);
}

BOOL CSearchDeviceCommunicationThread::HandOver(const CDriveCommunicationSetting& candidate, HANDLE hDevice,
                                                HANDLE hCommunication, BYTE nodeId, HANDLE hGateway)
{
    // The dialog reads its candidates while the worker runs: the handles go into a copy.
    CDriveCommunicationSetting found = candidate;
    std::string virtualDevice, device, stack, interfaceName, port, gatewayStack, gatewayDevice;
    // The setters take the handle together with the names, so the names are read out first and
    // written back unchanged.
    found.GetDevice(nullptr, &virtualDevice, &device, nullptr);
    found.SetDevice(hDevice, virtualDevice, device, nodeId);
    found.GetCommunication(nullptr, &stack, &interfaceName, &port);
    found.SetCommunication(hCommunication, stack, interfaceName, port);
    if (hGateway)
    {
        found.GetGateway(nullptr, &gatewayStack, &gatewayDevice);
        found.SetGateway(hGateway, gatewayStack, gatewayDevice);
    }
    // The check sees the finished copy, handles included. A refusal returns FALSE, yet the probing
    // step in Run still reports an answer, so the search ends there and Conclude closes what it
    // opened.
    if (m_check && !m_check(found))
        return FALSE;
    return m_pTarget ? m_pTarget->SetFoundSetting(&found) : FALSE;
}

bool CSearchDeviceCommunicationThread::OpenCommunicationLayer(CDriveCommunicationSetting& candidate,
                                                              const CDriveCommunicationSetting* pPrevious,
                                                              SHeld& communication,
                                                              const std::function<void()>& closeAbove,
                                                              bool* pReopened)
{
    std::string stack, interfaceName, port;
    candidate.GetCommunication(nullptr, &stack, &interfaceName, &port);
    // The test for a held handle matters for the first candidate: its predecessor is the starting
    // setting, so on the caller's own port no name differs although nothing is held yet.
    if (!communication.handle || CommunicationLayerDiffers(candidate, pPrevious))
    {
        closeAbove();
        CloseCommunication(communication);
        bool ours = false;
        const HANDLE handle = OpenCommunication(stack, interfaceName, port, &ours);
        if (!handle)
            return false;
        communication = SHeld{handle, ours};
        *pReopened = true;
    }
    // Applied to every candidate, also when the port stayed open, as this is where a candidate
    // that differs only in baud rate takes effect.
    DWORD baudrate = 0, timeout = 0;
    candidate.GetBaudrateAndTimeout(&baudrate, &timeout);
    return ApplySettings(communication, baudrate, timeout) != FALSE;
}

bool CSearchDeviceCommunicationThread::OpenCandidate(CDriveCommunicationSetting& candidate,
                                                     const CDriveCommunicationSetting* pPrevious, SHeld& communication,
                                                     SHeld& device)
{
    if (!m_pCommunicationModel)
        return false;
    bool reopenDevice = false;
    if (candidate.IsGateway())
    {
        // A gateway candidate stands for the caller's gateway: it is used, never reopened.
        HANDLE hGateway = nullptr;
        candidate.GetGateway(&hGateway, nullptr, nullptr);
        // Successive candidates behind the same gateway skip this, and then the device names alone
        // decide whether the device is reopened.
        if (communication.handle != hGateway)
        {
            CloseDevice(device, communication.handle);
            CloseCommunication(communication);
            communication = Held(hGateway);
            reopenDevice = true;
        }
        if (!hGateway)
            return false;
    }
    else
    {
        // The device goes first: it runs over the communication.
        if (!OpenCommunicationLayer(candidate, pPrevious, communication, [&] { CloseDevice(device, communication.handle); },
                                    &reopenDevice))
            return false;
    }
    return OpenDeviceLayer(candidate, pPrevious, reopenDevice, device, communication.handle);
}

bool CSearchDeviceCommunicationThread::OpenDeviceLayer(const CDriveCommunicationSetting& candidate,
                                                       const CDriveCommunicationSetting* pPrevious, bool reopen,
                                                       SHeld& device, HANDLE hBeneath)
{
    if (!reopen && device.handle && !DeviceLayerDiffers(candidate, pPrevious))
        return true;
    // After a change of communication the device was already closed over the old handle, so this
    // call finds an empty slot; otherwise hBeneath is still the handle it was opened over.
    CloseDevice(device, hBeneath);
    std::string virtualDevice, deviceName;
    candidate.GetDevice(nullptr, &virtualDevice, &deviceName, nullptr);
    HANDLE handle = nullptr;
    if (!m_pDeviceModel->OpenVirtualDevice(virtualDevice, deviceName, hBeneath, &handle, nullptr) || !handle)
        return false;
    device = Held(handle);
    return true;
}

DWORD CSearchDeviceCommunicationThread::Run()
{
    // The communication model is not tested here; without it OpenCandidate refuses each candidate
    // and the run ends as not found.
    if (!m_pCandidates || !m_pDeviceModel || !m_pProbe)
    {
        Finish(FALSE, 0);
        return 0xFFFFFFFF;
    }
    CaptureStartingSetting(true);
    // These two slots live through the whole run and are what neighbouring candidates share.
    SHeld communication, device;
    BYTE nodeId = 0;
    BOOL found = FALSE;
    TryCandidates(
        [&](CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious) {
            return OpenCandidate(candidate, pPrevious, communication, device);
        },
        [&](CDriveCommunicationSetting& candidate, WPARAM& attempt) {
            // Drops the id left by the candidate before, which is 127 after a full CANopen scan
            // without an answer.
            nodeId = 0;
            std::string stack, gatewayStack;
            candidate.GetCommunication(nullptr, &stack, nullptr, nullptr);
            candidate.GetGateway(nullptr, &gatewayStack, nullptr);
            if (stack == k_SearchCanOpenStack || gatewayStack == k_SearchCanOpenStack)
            {
                // The id is raised before use, so the scan covers 1 to 127. Each id adds a step
                // and TryCandidates one more: a candidate starting at attempt 0 posts 1 to 127,
                // and the next starts at 128.
                while (KeepRunning() && nodeId < lastNodeId)
                {
                    ++nodeId;
                    ++attempt;
                    Post(WM_SEARCH_STEP, attempt, 0);
                    SetNodeId(device.handle, nodeId);
                    if (Probe(candidate, device.handle))
                    {
                        found = HandOver(candidate, device.handle, communication.handle, nodeId);
                        return true;
                    }
                }
                return false;
            }
            SetNodeId(device.handle, 0);
            if (!Probe(candidate, device.handle))
                return false;
            BYTE read = 0;
            // If the id cannot be read the device still counts as found, with node id 0.
            if (ReadNodeId(m_pDeviceModel, device.handle, &read))
            {
                nodeId = read;
                SetNodeId(device.handle, nodeId);
            }
            found = HandOver(candidate, device.handle, communication.handle, nodeId);
            return true;
        });
    // The slots have no destructor that closes handles: after a find, closeAll is not called and
    // the handles stay open for the receiver of the setting.
    Conclude(found, nodeId, communication.handle, [&] {
        CloseDevice(device, communication.handle);
        CloseCommunication(communication);
    });
    // The same value is returned with or without a find; the outcome travels through Finish.
    return 0xFFFFFFFF;
}
