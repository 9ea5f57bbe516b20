#pragma once
// The application object: owner of the communication model and the device model, which holds the
// data recorder manager (made, bound and deleted with it). It makes each model on first request
// and deletes each on request; at unload it closes what the host left open and deletes them.
// The facades hold no model of their own: a call that uses one takes a share of it for the
// call's duration, so a model deleted on one thread lives on, with its recorder manager, until
// the calls still running on others are done with it.

#include <memory>
#include <mutex>

#include "core/NonCopyable.h"
#include "platform/Types.h"

class CCommunicationModelComm;
class CCommunicationModelDevice;

class CZunaPCmdApp : private CNonCopyable
{
public:
    CZunaPCmdApp();
    ~CZunaPCmdApp();

    // Nothing of the layers is made at load.
    BOOL InitInstance();
    // The unload sequence: close all drives, then all PLCs, then the communications opened over
    // an interface; delete the device model (its recorder manager first) and the communication
    // model; let the driver libraries kept loaded for this sequence go.
    // Makes nothing when nothing was made; a second run finds nothing to do.
    int ExitInstance();

    // The model, constructed when there is none; not initialised (the facade does that).
    std::shared_ptr<CCommunicationModelComm> GetCommunicationModel();
    BOOL DeleteCommunicationModel();
    std::shared_ptr<CCommunicationModelDevice> GetDeviceModel();
    BOOL DeleteDeviceModel();

private:
    // Makes sure the unload sequence runs before the library's static objects go at process
    // exit, which happens before the library's own unload hook would run, and before the exit
    // handlers of the driver libraries it loads.
    void RunAtExit();
    // The model of the slot, made when there is none.
    template <class TModel>
    std::shared_ptr<TModel> GetModel(std::shared_ptr<TModel>& pModel);
    // Empties the slot; the model goes with the last call that still shares it.
    template <class TModel>
    BOOL DeleteModel(std::shared_ptr<TModel>& pModel);

    std::mutex m_mutex;
    std::shared_ptr<CCommunicationModelComm> m_pCommunicationModel;
    std::shared_ptr<CCommunicationModelDevice> m_pDeviceModel;
    std::once_flag m_atExit;
};

// The one application object of the library, and the two facades. All three are made at load.
CZunaPCmdApp& TheApp();
class CWinCommunication;
CWinCommunication& WinCommunication();
class CWinDevices;
CWinDevices& WinDevices();
