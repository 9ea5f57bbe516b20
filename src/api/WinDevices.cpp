#include "api/WinDevices.h"

#include "api/CommunicationModelDevice.h"
#include "api/ZunaPCmdApp.h"
#include "core/ErrorInfo.h"

namespace
{
// The recorder manager goes first: it is bound to the device model.
void EraseDeviceModel()
{
    TheApp().DeleteDataRecorderManager();
    TheApp().DeleteDeviceModel();
}
} // namespace

std::shared_ptr<CCommunicationModelDevice> CWinDevices::CurrentModel() const
{
    return m_model.Current();
}

BOOL CWinDevices::EnsureDeviceModel()
{
    return m_model.Ensure([] {
        std::shared_ptr<CCommunicationModelDevice> model = TheApp().GetDeviceModel();
        // The recorder manager is bound to the model the application holds now.
        TheApp().GetDataRecorderManager();
        return model;
    });
}

void CWinDevices::ReleaseDeviceModel()
{
    m_model.Release(EraseDeviceModel);
}

std::shared_ptr<CCommunicationModelDevice> CWinDevices::GetModel()
{
    EnsureDeviceModel();
    return CurrentModel();
}

void CWinDevices::ReleaseIfAllHandlesFree(const std::shared_ptr<CCommunicationModelDevice>& model)
{
    m_model.ReleaseIfAllHandlesFree(model, EraseDeviceModel);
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
