#include "core/HandleRegistrationMap_DCS.h"

#include "core/CommandRoot.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"
#include "core/LayerObjectBase.h"

// ---- CHandleRegistration_DCS ----------------------------------------------------------------

CHandleRegistration_DCS::CHandleRegistration_DCS() : CHandleRegistrationBase("DCS") {}

CHandleRegistration_DCS::~CHandleRegistration_DCS() = default;

bool CHandleRegistration_DCS::HoldsRegistration() const
{
    return m_pDevice && m_pProtocolStackManager && m_hProtocolStackHandle;
}

void CHandleRegistration_DCS::ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased)
{
    if (m_pDevice)
        pReleased->push_back(std::move(m_pDevice));
    m_pDevice.reset();
    m_pProtocolStackManager = nullptr;
    m_hProtocolStackHandle = nullptr;
}

BOOL CHandleRegistration_DCS::GetRegistration(CDeviceBase** ppDevice,
                                              CProtocolStackManagerBase** ppProtocolStackManager,
                                              HANDLE* pProtocolStackHandle) const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    if (!HoldsRegistration())
        return FALSE;
    if (ppDevice)
        *ppDevice = m_pDevice.get();
    if (ppProtocolStackManager)
        *ppProtocolStackManager = m_pProtocolStackManager;
    if (pProtocolStackHandle)
        *pProtocolStackHandle = m_hProtocolStackHandle;
    return TRUE;
}

void CHandleRegistration_DCS::AbortLayerObject(LONG value)
{
    if (std::shared_ptr<CDeviceBase> pDevice = GetDevice())
        pDevice->SetLockTimeout(value);
}

std::shared_ptr<CDeviceBase> CHandleRegistration_DCS::GetDevice() const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    return m_pDevice;
}

// ---- CHandleRegistrationMap_DCS -------------------------------------------------------------

CHandleRegistrationMap_DCS::CHandleRegistrationMap_DCS()
    : CHandleRegistrationMapBase(k_DeviceHandleBase, DEVICE_COMMAND_SET_LAYER,
                                 k_Producer_HandleRegistrationMap_DCS)
{
    // A command on a handle of no record is refused and left as it was.
    SetMarksCommandsOfUnknownHandles(false);
}

CHandleRegistrationMap_DCS::~CHandleRegistrationMap_DCS() = default;

HANDLE CHandleRegistrationMap_DCS::RegisterHandle(const CDeviceBase* pDevice,
                                                  CProtocolStackManagerBase* pProtocolStackManager,
                                                  HANDLE hProtocolStackHandle)
{
    if (!pDevice || !pProtocolStackManager || !hProtocolStackHandle)
        return nullptr;
    std::shared_ptr<CDeviceBase> pCopy(pDevice->Clone());
    return Allocate([&](CHandleRegistration_DCS& record) {
        record.m_pDevice = pCopy;
        record.m_pProtocolStackManager = pProtocolStackManager;
        record.m_hProtocolStackHandle = hProtocolStackHandle;
    });
}

BOOL CHandleRegistrationMap_DCS::GetRegistration(HANDLE handle, CDeviceBase** ppDevice,
                                                 CProtocolStackManagerBase** ppProtocolStackManager,
                                                 HANDLE* pProtocolStackHandle) const
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    return pinned.record->GetRegistration(ppDevice, ppProtocolStackManager, pProtocolStackHandle);
}

BOOL CHandleRegistrationMap_DCS::IsLowerHandleUnshared(HANDLE handle,
                                                       HANDLE hProtocolStackHandle) const
{
    return IsLowerHandleUnsharedIn(&CHandleRegistration_DCS::m_hProtocolStackHandle, handle,
                                   hProtocolStackHandle);
}

BOOL CHandleRegistrationMap_DCS::ApplyParameter(CHandleRegistration_DCS& record,
                                                const SParameterRequest& request)
{
    std::shared_ptr<CDeviceBase> pDevice = record.GetDevice();
    CProtocolStackManagerBase* pProtocolStackManager = nullptr;
    HANDLE hProtocolStackHandle = nullptr;
    if (!pDevice || !record.GetRegistration(nullptr, &pProtocolStackManager, &hProtocolStackHandle))
        return FALSE;
    if (request.layerId == DEVICE_COMMAND_SET_LAYER)
        return ApplyToGateway(*pDevice, request);
    if (request.layerId > DEVICE_COMMAND_SET_LAYER)
        return FALSE;
    return ForwardParameter(*pProtocolStackManager, hProtocolStackHandle, request);
}

BOOL CHandleRegistrationMap_DCS::ExecuteCommand(CCommandRoot* pCommand, HANDLE handle,
                                                HANDLE hTransaction)
{
    return ExecuteOnRegistration(
        handle, pCommand, [&](CHandleRegistration_DCS& record, BOOL* pKeep) -> BOOL {
            // The command holds the record, which keeps its device copy.
            CDeviceBase* pDevice = nullptr;
            CProtocolStackManagerBase* pProtocolStackManager = nullptr;
            HANDLE hProtocolStackHandle = nullptr;
            if (!record.GetRegistration(&pDevice, &pProtocolStackManager, &hProtocolStackHandle) ||
                !pDevice)
                return FALSE;
            if (pCommand->GetLayerId() == DEVICE_COMMAND_SET_LAYER)
            {
                // The device's gateway runs under this record's lock.
                if (CGateway* pGateway = pDevice->GetCommandGateway())
                    pGateway->SetCoveringRecord(&record);
            }
            return RunOnLayerObjectOrBelow(DEVICE_COMMAND_SET_LAYER, pCommand, pDevice,
                                           pProtocolStackManager, hProtocolStackHandle,
                                           hTransaction, pKeep);
        });
}

BOOL CHandleRegistrationMap_DCS::SetAbort(HANDLE handle, LONG value)
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    std::shared_ptr<CDeviceBase> pDevice = pinned.record->GetDevice();
    CProtocolStackManagerBase* pProtocolStackManager = nullptr;
    HANDLE hProtocolStackHandle = nullptr;
    if (!pDevice ||
        !pinned.record->GetRegistration(nullptr, &pProtocolStackManager, &hProtocolStackHandle))
        return FALSE;
    if (!pDevice->SetLockTimeout(value))
        return FALSE;
    // A protocol stack handle that other device handles share is not aborted for one of them.
    if (IsLowerHandleUnshared(handle, hProtocolStackHandle) &&
        !pProtocolStackManager->SetAbort(hProtocolStackHandle, value))
        return FALSE;
    return pinned.record->SetLockAbort(value);
}
