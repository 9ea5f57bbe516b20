#include "api/WinDevices.h"

#include "api/CommunicationModelDevice.h"
#include "api/ZunaPCmdApp.h"
#include "core/ErrorInfo.h"

std::shared_ptr<CCommunicationModelDevice> CWinDevices::CurrentModel() const
{
    std::lock_guard<std::mutex> guard(m_modelMutex);
    return m_pModel.lock();
}

BOOL CWinDevices::EnsureDeviceModel()
{
    std::lock_guard<std::mutex> ensure(m_ensureMutex);
    if (CurrentModel())
        return FALSE;
    std::shared_ptr<CCommunicationModelDevice> model = TheApp().GetDeviceModel();
    if (!model)
        return FALSE;
    // The recorder manager is bound to the model the application holds now.
    TheApp().GetDataRecorderManager();
    const BOOL initialised = model->Init();
    std::lock_guard<std::mutex> guard(m_modelMutex);
    m_pModel = model;
    return initialised;
}

void CWinDevices::ReleaseDeviceModel()
{
    std::lock_guard<std::mutex> ensure(m_ensureMutex);
    {
        std::lock_guard<std::mutex> guard(m_modelMutex);
        m_pModel.reset();
    }
    TheApp().DeleteDataRecorderManager();
    TheApp().DeleteDeviceModel();
}

std::shared_ptr<CCommunicationModelDevice> CWinDevices::GetModel()
{
    EnsureDeviceModel();
    return CurrentModel();
}

void CWinDevices::ReleaseIfAllHandlesFree(const std::shared_ptr<CCommunicationModelDevice>& model)
{
    if (model && CurrentModel() == model && model->AreAllHandlesFree())
        ReleaseDeviceModel();
}

BOOL CWinDevices::Execute(CCommunicationModelDevice& model, CCommandRoot& command, HANDLE hDevice)
{
    return model.ExecuteCommand(&command, hDevice, nullptr);
}

BOOL CWinDevices::GetDeviceCommunicationHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode)
{
    if (!pHandle)
        return Fail(pErrorCode, k_Error_NullPointer);
    const std::shared_ptr<CCommunicationModelDevice> model = GetModel();
    if (!model)
        return Fail(pErrorCode, k_Error_Internal);
    CErrorInfo error;
    const BOOL result = model->GetLowerHandle(hDevice, pHandle, &error);
    WriteErrorCode(pErrorCode, error.GetErrorCode());
    return result;
}

BOOL CWinDevices::CloseAllDrives(DWORD* pErrorCode)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    const std::shared_ptr<CCommunicationModelDevice> model = CurrentModel();
    if (!model)
        return Fail(pErrorCode, k_Error_Internal);
    CErrorInfo error;
    if (!model->CloseAllVirtualDevices(nullptr, &error))
        return Fail(pErrorCode, error.GetErrorCode());
    ReleaseIfAllHandlesFree(model);
    return TRUE;
}
