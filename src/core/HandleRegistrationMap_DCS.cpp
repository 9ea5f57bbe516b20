/*
 * Sets up the device handle map on top of the shared record and map templates, which do the
 * storing, parameter routing and aborting. What is added here is the handle range, the layer, the
 * refusal of commands on unknown handles, and a hook that ties the device's gateway to the record
 * a command runs on.
 */
#include "core/HandleRegistrationMap_DCS.h"

#include "core/CommandRoot.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"

CHandleRegistration_DCS::CHandleRegistration_DCS() : THandleRegistrationOfObject("DCS") {}

CHandleRegistration_DCS::~CHandleRegistration_DCS() = default;

CHandleRegistrationMap_DCS::CHandleRegistrationMap_DCS()
    : THandleRegistrationMapOfObject(k_DeviceHandleBase, DEVICE_COMMAND_SET_LAYER,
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
    // With no owner passed, the record keeps just the raw manager pointer, so the protocol stack
    // manager must outlive the registration.
    return RegisterCopy(pDevice, pProtocolStackManager, hProtocolStackHandle, nullptr);
}

BOOL CHandleRegistrationMap_DCS::ExecuteCommand(CCommandRoot* pCommand, HANDLE handle,
                                                HANDLE hTransaction)
{
    return ExecuteOnLayerObject<CDeviceBase, CProtocolStackManagerBase>(
        DEVICE_COMMAND_SET_LAYER, handle, pCommand, hTransaction,
        [](CDeviceBase& device, CHandleRegistration_DCS& record) {
            if (CGateway* pGateway = device.GetCommandGateway())
                pGateway->SetCoveringRecord(&record);
        });
}
