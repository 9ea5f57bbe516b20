#pragma once
// The device model behind the device facade: it owns the virtual command set manager and
// decides at initialisation which virtual devices may be opened on which device and stack.
// The data recorder manager is made with the model, bound to it, and goes with it: whoever
// holds a share of the model holds its recorder manager too.

#include <memory>

#include "model/VirtualDeviceCommunicationModel.h"

class CDataRecorderManager;

class CCommunicationModelDevice : public CVirtualDeviceCommunicationModel
{
public:
    CCommunicationModelDevice();
    // Deletes the recorder manager, the dialog manager, then the manager, which closes no
    // handle: the application closes every drive and PLC before it deletes the model.
    ~CCommunicationModelDevice() override;

    CDataRecorderManager& RecorderManager() const { return *m_pRecorderManager; }

    // A new manager with the three registrations: "PLC 2" on "ZUNA2 P" over "TARLO SERIAL V2"
    // and over "CANopen", "DRIVE 2" on "ZUNA2" over "CANopen" (a drive behind a controller is
    // reached through a gateway communication). TRUE, with a new dialog manager, when at least
    // one of them holds.
    BOOL Init();

private:
    std::unique_ptr<CDataRecorderManager> m_pRecorderManager;
};
