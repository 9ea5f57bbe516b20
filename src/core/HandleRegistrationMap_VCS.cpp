#include "core/HandleRegistrationMap_VCS.h"

#include "core/CommandRoot.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"
#include "core/LayerObjectBase.h"

// ---- CHandleRegistration_VCS ----------------------------------------------------------------

CHandleRegistration_VCS::CHandleRegistration_VCS() : CHandleRegistrationBase("VCS") {}

CHandleRegistration_VCS::~CHandleRegistration_VCS() = default;

bool CHandleRegistration_VCS::HoldsRegistration() const
{
    return m_pVirtualDevice && m_pDeviceManager && m_hDeviceHandle;
}

void CHandleRegistration_VCS::ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased)
{
    if (m_pVirtualDevice)
        pReleased->push_back(std::move(m_pVirtualDevice));
    // After the copy, whose gateway may still refer to what the owner holds.
    if (m_pDeviceManagerOwner)
        pReleased->push_back(std::move(m_pDeviceManagerOwner));
    m_pVirtualDevice.reset();
    m_pDeviceManagerOwner.reset();
    m_pDeviceManager = nullptr;
    m_hDeviceHandle = nullptr;
}

void CHandleRegistration_VCS::AbortLayerObject(LONG value)
{
    if (std::shared_ptr<CVirtualDeviceBase> pVirtualDevice = GetVirtualDevice())
        pVirtualDevice->SetAbort(value);
}

BOOL CHandleRegistration_VCS::GetRegistration(CVirtualDeviceBase** ppVirtualDevice,
                                              CDeviceCommandSetManagerBase** ppDeviceManager,
                                              HANDLE* pDeviceHandle) const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    if (!HoldsRegistration())
        return FALSE;
    if (ppVirtualDevice)
        *ppVirtualDevice = m_pVirtualDevice.get();
    if (ppDeviceManager)
        *ppDeviceManager = m_pDeviceManager;
    if (pDeviceHandle)
        *pDeviceHandle = m_hDeviceHandle;
    return TRUE;
}

std::shared_ptr<CVirtualDeviceBase> CHandleRegistration_VCS::GetVirtualDevice() const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    return m_pVirtualDevice;
}

BOOL CHandleRegistration_VCS::ShareRegistration(HANDLE* pHandle,
                                                std::shared_ptr<CVirtualDeviceBase>* pVirtualDevice,
                                                CDeviceCommandSetManagerBase** ppDeviceManager,
                                                HANDLE* pDeviceHandle) const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    if (!HoldsRegistration())
        return FALSE;
    if (pHandle)
        *pHandle = GetHandle();
    if (pVirtualDevice)
        *pVirtualDevice = m_pVirtualDevice;
    if (ppDeviceManager)
        *ppDeviceManager = m_pDeviceManager;
    if (pDeviceHandle)
        *pDeviceHandle = m_hDeviceHandle;
    return TRUE;
}

// ---- CHandleRegistrationMap_VCS -------------------------------------------------------------

CHandleRegistrationMap_VCS::CHandleRegistrationMap_VCS()
    : CHandleRegistrationMapBase(k_VirtualDeviceHandleBase, VIRTUAL_COMMAND_SET_LAYER,
                                 k_Producer_HandleRegistrationMap_VCS)
{
}

CHandleRegistrationMap_VCS::~CHandleRegistrationMap_VCS() = default;

HANDLE CHandleRegistrationMap_VCS::RegisterHandle(const CVirtualDeviceBase* pVirtualDevice,
                                                  CDeviceCommandSetManagerBase* pDeviceManager,
                                                  HANDLE hDeviceHandle, std::shared_ptr<CObject> pOwner)
{
    if (!pVirtualDevice || !pDeviceManager || !hDeviceHandle)
        return nullptr;
    std::shared_ptr<CVirtualDeviceBase> pCopy(pVirtualDevice->Clone());
    return Allocate([&](CHandleRegistration_VCS& record) {
        record.m_pVirtualDevice = pCopy;
        record.m_pDeviceManager = pDeviceManager;
        record.m_hDeviceHandle = hDeviceHandle;
        record.m_pDeviceManagerOwner = std::move(pOwner);
    });
}

BOOL CHandleRegistrationMap_VCS::GetRegistration(HANDLE handle,
                                                 CVirtualDeviceBase** ppVirtualDevice,
                                                 CDeviceCommandSetManagerBase** ppDeviceManager,
                                                 HANDLE* pDeviceHandle) const
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    return pinned.record->GetRegistration(ppVirtualDevice, ppDeviceManager, pDeviceHandle);
}

BOOL CHandleRegistrationMap_VCS::ShareRegistration(
    HANDLE handle, std::shared_ptr<CVirtualDeviceBase>* pVirtualDevice,
    CDeviceCommandSetManagerBase** ppDeviceManager, HANDLE* pDeviceHandle) const
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    return pinned.record->ShareRegistration(nullptr, pVirtualDevice, ppDeviceManager,
                                            pDeviceHandle);
}

BOOL CHandleRegistrationMap_VCS::IsLowerHandleUnshared(HANDLE handle, HANDLE hDeviceHandle) const
{
    return IsLowerHandleUnsharedIn(&CHandleRegistration_VCS::m_hDeviceHandle, handle,
                                   hDeviceHandle);
}

BOOL CHandleRegistrationMap_VCS::ApplyParameter(CHandleRegistration_VCS& record,
                                                const SParameterRequest& request)
{
    std::shared_ptr<CVirtualDeviceBase> pVirtualDevice;
    CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
    HANDLE hDeviceHandle = nullptr;
    if (!record.ShareRegistration(nullptr, &pVirtualDevice, &pDeviceManager, &hDeviceHandle))
        return FALSE;
    if (request.layerId == VIRTUAL_COMMAND_SET_LAYER)
        return ApplyToGateway(*pVirtualDevice, request);
    if (request.layerId > DEVICE_COMMAND_SET_LAYER)
        return FALSE;
    return ForwardParameter(*pDeviceManager, hDeviceHandle, request);
}

BOOL CHandleRegistrationMap_VCS::ExecuteCommand(CCommandRoot* pCommand, HANDLE handle,
                                                HANDLE hTransaction)
{
    return ExecuteOnRegistration(
        handle, pCommand, [&](CHandleRegistration_VCS& record, BOOL* pKeep) -> BOOL {
            std::shared_ptr<CVirtualDeviceBase> pVirtualDevice;
            CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
            HANDLE hDeviceHandle = nullptr;
            if (!record.ShareRegistration(nullptr, &pVirtualDevice, &pDeviceManager,
                                          &hDeviceHandle))
                return FALSE;
            return RunOnLayerObjectOrBelow(VIRTUAL_COMMAND_SET_LAYER, pCommand,
                                           pVirtualDevice.get(), pDeviceManager, hDeviceHandle,
                                           hTransaction, pKeep);
        });
}

BOOL CHandleRegistrationMap_VCS::SetAbort(HANDLE handle, LONG value)
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    std::shared_ptr<CVirtualDeviceBase> pVirtualDevice;
    CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
    HANDLE hDeviceHandle = nullptr;
    if (!pinned.record->ShareRegistration(nullptr, &pVirtualDevice, &pDeviceManager,
                                          &hDeviceHandle))
        return FALSE;
    if (!pVirtualDevice->SetAbort(value))
        return FALSE;
    // A device handle that other virtual-device handles share is not aborted for one of them.
    if (IsLowerHandleUnshared(handle, hDeviceHandle) &&
        !pDeviceManager->SetAbort(hDeviceHandle, value))
        return FALSE;
    return pinned.record->SetLockAbort(value);
}
