/*
 * Binds the generic object-handle map to the virtual command set layer: the constructor hands the
 * base the first handle value, the layer id and the producer name, and registering and executing
 * go through the base's RegisterCopy and ExecuteOnLayerObject.
 */
#include "core/HandleRegistrationMap_VCS.h"

#include "core/CommandRoot.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"

CHandleRegistration_VCS::CHandleRegistration_VCS() : THandleRegistrationOfObject("VCS") {}

CHandleRegistration_VCS::~CHandleRegistration_VCS() = default;

CHandleRegistrationMap_VCS::CHandleRegistrationMap_VCS()
    : THandleRegistrationMapOfObject(k_VirtualDeviceHandleBase, VIRTUAL_COMMAND_SET_LAYER,
                                     k_Producer_HandleRegistrationMap_VCS)
{
}

CHandleRegistrationMap_VCS::~CHandleRegistrationMap_VCS() = default;

HANDLE CHandleRegistrationMap_VCS::RegisterHandle(const CVirtualDeviceBase* pVirtualDevice,
                                                  CDeviceCommandSetManagerBase* pDeviceManager,
                                                  HANDLE hDeviceHandle, std::shared_ptr<CObject> pOwner)
{
    // The by-value share of the owner is moved on, so passing it along takes no further reference.
    return RegisterCopy(pVirtualDevice, pDeviceManager, hDeviceHandle, std::move(pOwner));
}

BOOL CHandleRegistrationMap_VCS::ExecuteCommand(CCommandRoot* pCommand, HANDLE handle,
                                                HANDLE hTransaction)
{
    // A command of the virtual device runs on a share of the copy, which outlives a close of the
    // handle from inside the command.
    std::shared_ptr<CVirtualDeviceBase> pKept;
    return ExecuteOnLayerObject<CVirtualDeviceBase, CDeviceCommandSetManagerBase>(
        VIRTUAL_COMMAND_SET_LAYER, handle, pCommand, hTransaction,
        [&](CVirtualDeviceBase&, CHandleRegistration_VCS& record) {
            // The share goes into a variable outside the lambda, so it lasts until
            // ExecuteOnLayerObject has returned; a local of the lambda would give it up when the
            // lambda ends.
            pKept = record.GetVirtualDevice();
        });
}
