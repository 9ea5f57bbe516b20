#pragma once
// The single entry object of parameter export and import, built by the export and import entry
// points for one call.
//
// STAND-IN: the export/import issues build the manager with its factory, device access, progress
// and report dialogs. Until then every operation fails and changes nothing.

#include <string>

#include "platform/Types.h"

class CCommunicationModelDevice;
class CLayerParameterStack;
class CZunaPCmdApplicationAdjustment;

class CParameterExportImportManager
{
public:
    CParameterExportImportManager();
    virtual ~CParameterExportImportManager();
    CParameterExportImportManager(const CParameterExportImportManager&) = delete;
    CParameterExportImportManager& operator=(const CParameterExportImportManager&) = delete;

    BOOL SetDeviceModel(CCommunicationModelDevice* pDeviceModel);
    BOOL SetDeviceHandle(HANDLE hDevice, CLayerParameterStack* pLayerParameterStack);
    BOOL SelectDevice(const std::string& deviceName);
    BOOL SetApplicationAdjustment(CZunaPCmdApplicationAdjustment* pAdjustment);
    BOOL SetCreatedBy(const std::string& createdBy);
    BOOL SetDescription(const std::string& description);
    BOOL SetFirmwareFileName(const std::string& fileName);

    BOOL Import(const std::string& fileName, BOOL showProgressDialog, BOOL showMessages, BOOL askConfirmation);
    BOOL Export(const std::string& fileName, BOOL showProgressDialog, BOOL showInformationDialog,
                BOOL descriptionEditable, BOOL showMessages);
    BOOL ShowReport();
    // FALSE, both outputs untouched: there is never a finished process.
    BOOL GetResult(BOOL* pSuccess, DWORD* pErrorCode);
};
