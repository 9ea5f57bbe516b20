#include "api/ZunaPCmdApp.h"

#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "api/WinCommunication.h"
#include "api/WinDevices.h"
#include "platform/DriverLibrary.h"

namespace
{
// Defined before the application object, so that they outlive it.
CWinCommunication g_winCommunication;
CWinDevices g_winDevices;
CZunaPCmdApp g_app;
// Constant-initialised, so it can be read at any time of the unload.
bool g_appAlive = false;

// The unload sequence, when the application object is still there; nothing escapes it.
void RunUnload() noexcept
{
    if (!g_appAlive)
        return;
    try
    {
        g_app.ExitInstance();
    }
    catch (...)
    {
        // An unload cannot report; what it did not close goes with the process.
    }
}
} // namespace

CZunaPCmdApp& TheApp()
{
    return g_app;
}

CWinCommunication& WinCommunication()
{
    return g_winCommunication;
}

CWinDevices& WinDevices()
{
    return g_winDevices;
}

CZunaPCmdApp::CZunaPCmdApp()
{
    g_appAlive = true;
    InitInstance();
}

CZunaPCmdApp::~CZunaPCmdApp()
{
    g_appAlive = false;
}

BOOL CZunaPCmdApp::InitInstance()
{
    return TRUE;
}

int CZunaPCmdApp::ExitInstance()
{
    // One code for the whole sequence; nobody reads it.
    DWORD errorCode = 0;
    // Drives and PLCs share one close-all: the second call finds nothing left.
    g_winDevices.CloseAllDrives(&errorCode);
    g_winDevices.CloseAllDrives(&errorCode);
    // The communications opened over an interface; gateways are not closed here.
    g_winCommunication.CloseAllCommunication(&errorCode);
    // The recorder manager goes with the device model, before it.
    DeleteDeviceModel();
    DeleteCommunicationModel();
    // Nothing calls into a driver library any more.
    ReleaseLibrariesKeptForExit();
    return 0;
}

template <class TModel>
std::shared_ptr<TModel> CZunaPCmdApp::GetModel(std::shared_ptr<TModel>& pModel)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!pModel)
    {
        pModel = std::make_shared<TModel>();
        RunAtExit();
    }
    return pModel;
}

template <class TModel>
BOOL CZunaPCmdApp::DeleteModel(std::shared_ptr<TModel>& pModel)
{
    std::shared_ptr<TModel> model;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        model.swap(pModel);
    }
    // Deleted here unless a call on another thread still uses it; outside the lock, since the
    // communication model's destruction joins the device plug-in watch.
    model.reset();
    return TRUE;
}

std::shared_ptr<CCommunicationModelComm> CZunaPCmdApp::GetCommunicationModel()
{
    return GetModel(m_pCommunicationModel);
}

BOOL CZunaPCmdApp::DeleteCommunicationModel()
{
    return DeleteModel(m_pCommunicationModel);
}

std::shared_ptr<CCommunicationModelDevice> CZunaPCmdApp::GetDeviceModel()
{
    return GetModel(m_pDeviceModel);
}

BOOL CZunaPCmdApp::DeleteDeviceModel()
{
    return DeleteModel(m_pDeviceModel);
}

void CZunaPCmdApp::RunAtExit()
{
    // At process exit the static objects of the layers go before the library's unload hook runs;
    // a handler registered now runs before the objects that were made until now, and before the
    // driver libraries loaded later, which the unload still closes communications through.
    std::call_once(m_atExit, [] {
        CallAtExitBeforeDriverLibraries([](void*) { RunUnload(); }, nullptr);
    });
}

// Unloading the library (dlclose) runs this before the static objects go. At process exit the
// exit handler above has done the work already, or nothing was ever made.
__attribute__((destructor)) static void UnloadLibrary()
{
    RunUnload();
}
