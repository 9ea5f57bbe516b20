#include "exchange/ParameterExportImportManager.h"

// Stand-in: see the header.

CParameterExportImportManager::CParameterExportImportManager() = default;
CParameterExportImportManager::~CParameterExportImportManager() = default;

BOOL CParameterExportImportManager::SetDeviceModel(CCommunicationModelDevice*)
{
    return FALSE;
}

BOOL CParameterExportImportManager::SetDeviceHandle(HANDLE, CLayerParameterStack*)
{
    return FALSE;
}

BOOL CParameterExportImportManager::SelectDevice(const std::string&)
{
    return FALSE;
}

BOOL CParameterExportImportManager::SetApplicationAdjustment(CZunaPCmdApplicationAdjustment*)
{
    return FALSE;
}

BOOL CParameterExportImportManager::SetCreatedBy(const std::string&)
{
    return FALSE;
}

BOOL CParameterExportImportManager::SetDescription(const std::string&)
{
    return FALSE;
}

BOOL CParameterExportImportManager::SetFirmwareFileName(const std::string&)
{
    return FALSE;
}

BOOL CParameterExportImportManager::Import(const std::string&, BOOL, BOOL, BOOL)
{
    return FALSE;
}

BOOL CParameterExportImportManager::Export(const std::string&, BOOL, BOOL, BOOL, BOOL)
{
    return FALSE;
}

BOOL CParameterExportImportManager::ShowReport()
{
    return FALSE;
}

BOOL CParameterExportImportManager::GetResult(BOOL*, DWORD*)
{
    return FALSE;
}
