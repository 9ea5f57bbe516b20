/*
 * Sets up what the device side of the library can open and fixes the order in which its helpers
 * come and go. The constructor makes the recorder manager and binds it to the model; Init, a
 * separate step, makes the command set manager, feeds it the table's rows and adds the dialog
 * manager if a row held. The destructor takes them down in the reverse direction, users before
 * what they use.
 */
#include "api/CommunicationModelDevice.h"

#include "core/ErrorInfo.h"
#include "dialogs/VirtualCommandSetDialogManager.h"
#include "recorder/DataRecorderManager.h"
#include "virtual/VirtualCommandSetManager.h"

namespace
{
struct SRegistration
{
    const char* virtualDevice;
    const char* device;
    const char* protocolStack;
};

// In this order, each on any interface.
const SRegistration kDeviceRegistrations[] = {
    {"PLC 2", "ZUNA2 P", "TARLO SERIAL V2"},
    {"PLC 2", "ZUNA2 P", "CANopen"},
    {"DRIVE 2", "ZUNA2", "CANopen"},
};
} // namespace

CCommunicationModelDevice::CCommunicationModelDevice() : m_pRecorderManager(std::make_unique<CDataRecorderManager>())
{
    // Runs before Init below has made the command set manager, so the recorder manager gets the
    // model's address here but cannot yet count on that manager.
    m_pRecorderManager->Init(this);
}

CCommunicationModelDevice::~CCommunicationModelDevice()
{
    // The recorder manager sends through the model: it goes first.
    m_pRecorderManager.reset();
    // These two are inherited, so without the resets they would go only with the base class, after
    // this destructor has ended.
    m_pDialogManager.reset();
    m_pManager.reset();
}

BOOL CCommunicationModelDevice::Init()
{
    CErrorInfo error;
    m_pManager = std::make_unique<CVirtualCommandSet_Manager>();
    BOOL anyRegistered = FALSE;
    // The call stands left of ||, so each row is tried even after one has held; with the operands
    // exchanged, a success in the first row would skip the other two.
    for (const SRegistration& r : kDeviceRegistrations)
        anyRegistered = m_pManager->InitVirtualDevice(r.virtualDevice, r.device, r.protocolStack, "", &error) ||
                        anyRegistered;
    // The new manager stays in m_pManager after this FALSE, and the details in the local error are
    // dropped: the caller learns only that no row held.
    if (!anyRegistered)
        return FALSE;
    m_pDialogManager = std::make_unique<CVirtualCommandSet_DialogManager>();
    return TRUE;
}
