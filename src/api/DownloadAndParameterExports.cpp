// The program download and parameter export and import exports: each hands the handle to the
// service of its subsystem over the device model the facade holds, and creates no model.

#include <string>

#include "ZunaPCmd.h"
#include "api/ApplicationAdjustment.h"
#include "api/CommunicationModelDevice.h"
#include "api/ExportAlias.h"
#include "api/ExportSupport.h"
#include "api/WinDevices.h"
#include "api/ZunaPCmdApp.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "exchange/ParameterExportImportManager.h"
#include "plc/ProgramDownloadHandler.h"

namespace
{
bool IsParameterDevice(const std::string& name)
{
    return name == "ZUNA2" || name == "ZUNA2 P";
}

void SetCode(DWORD* pErrorCode, DWORD code)
{
    if (pErrorCode)
        *pErrorCode = code;
}

// The device model the facade holds, shared for the call; null with "Internal Error" when there
// is none.
std::shared_ptr<CCommunicationModelDevice> RequireModel(DWORD* pErrorCode)
{
    std::shared_ptr<CCommunicationModelDevice> model = WinDevices().CurrentModel();
    if (!model)
        SetCode(pErrorCode, k_Error_Internal);
    return model;
}

// The manager bound to the device model (*pModel, shared for the call) and the handle; the
// handle's device name when it is a device with parameter files, else empty (without a model
// with "Internal Error", without a parameter file name with "Null Pointer").
std::string BindParameterDevice(CParameterExportImportManager& manager,
                                std::shared_ptr<CCommunicationModelDevice>* pModel, HANDLE hDevice,
                                const char* pParameterFileName, CLayerParameterStack& stack, DWORD* pErrorCode)
{
    *pModel = RequireModel(pErrorCode);
    if (!*pModel)
        return std::string();
    if (!pParameterFileName)
        return Fail(pErrorCode, k_Error_NullPointer), std::string();
    manager.SetDeviceModel(pModel->get());
    manager.SetDeviceHandle(hDevice, &stack);
    std::string name;
    CErrorInfo error;
    (*pModel)->GetDeviceName(hDevice, &name, &error);
    return IsParameterDevice(name) ? name : std::string();
}

// The manager's own result, when its run has one; else FALSE with the code of a refused start,
// or with the code untouched (a run stopped before its end).
BOOL ParameterResult(CParameterExportImportManager& manager, DWORD* pErrorCode)
{
    BOOL success = FALSE;
    DWORD code = 0;
    if (!manager.GetResult(&success, &code))
    {
        if (manager.GetRefusal(&code) && pErrorCode)
            *pErrorCode = code;
        return FALSE;
    }
    if (pErrorCode)
        *pErrorCode = code;
    return success;
}
} // namespace

ZUNA_EXPORT_ALIAS(VCM_DownloadProgram);
BOOL ZUNAPCMD_CALL VCM_DownloadProgram(HANDLE hPlc, const char* ProjectPath, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&]() -> BOOL {
        CProgramDownloadHandler handler;
        const std::shared_ptr<CCommunicationModelDevice> model = RequireModel(pErrorCode);
        if (!model)
            return FALSE;
        if (!ProjectPath)
            return Fail(pErrorCode, k_Error_NullPointer);
        handler.SetDeviceModel(model.get());
        if (!handler.SetDeviceHandle(hPlc, CLayerParameterStack()))
            return FALSE;
        const BOOL result = handler.DownloadProgram(ProjectPath, TRUE, TRUE);
        BOOL succeeded = FALSE;
        DWORD code = 0;
        if (!handler.GetResult(&succeeded, &code))
        {
            // Only a start that found the PLC silent writes a code.
            if (handler.GetStartErrorCode(&code))
                SetCode(pErrorCode, code);
            return result;
        }
        SetCode(pErrorCode, code);
        return succeeded;
    });
}

ZUNA_EXPORT_ALIAS(VCM_ImportParameter);
BOOL ZUNAPCMD_CALL VCM_ImportParameter(HANDLE hDevice, const char* ParameterFileName, BOOL ShowDlg, BOOL ShowMsg,
                                       DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&]() -> BOOL {
        CParameterExportImportManager manager;
        CLayerParameterStack stack;
        std::shared_ptr<CCommunicationModelDevice> model;
        const std::string name = BindParameterDevice(manager, &model, hDevice, ParameterFileName, stack, pErrorCode);
        if (name.empty() || !manager.SelectDevice(name))
            return FALSE;
        if (!manager.Import(ParameterFileName, ShowDlg, ShowMsg, FALSE) && ShowMsg)
            manager.ShowReport();
        return ParameterResult(manager, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_ExportParameter);
BOOL ZUNAPCMD_CALL VCM_ExportParameter(HANDLE hDevice, const char* ParameterFileName, const char* FirmwareFileName,
                                       const char* UserName, const char* Description, BOOL ShowDlg, BOOL ShowMsg,
                                       DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&]() -> BOOL {
        CParameterExportImportManager manager;
        CZunaPCmdApplicationAdjustment adjustment;
        CLayerParameterStack stack;
        std::shared_ptr<CCommunicationModelDevice> model;
        const std::string name = BindParameterDevice(manager, &model, hDevice, ParameterFileName, stack, pErrorCode);
        if (name.empty())
            return FALSE;
        adjustment.SetDeviceName(name);
        manager.SetApplicationAdjustment(&adjustment);
        if (!manager.SelectDevice(name))
            return FALSE;
        manager.SetCreatedBy(UserName ? UserName : "");
        manager.SetDescription(Description ? Description : "");
        manager.SetFirmwareFileName(FirmwareFileName ? FirmwareFileName : "");
        if (!manager.Export(ParameterFileName, ShowDlg, FALSE, FALSE, ShowMsg) && ShowMsg)
            manager.ShowReport();
        return ParameterResult(manager, pErrorCode);
    });
}
