#pragma once
// The download of a compiled PLC program to the programmable controller, with its progress
// dialog. Until the download is built, the handler has no PLC command object: binding a handle
// fails and no download runs.

#include <string>

#include "platform/Types.h"

class CCommunicationModelDevice;
class CLayerParameterStack;

class CProgramDownloadHandler
{
public:
    CProgramDownloadHandler() = default;
    virtual ~CProgramDownloadHandler() = default;
    CProgramDownloadHandler(const CProgramDownloadHandler&) = delete;
    CProgramDownloadHandler& operator=(const CProgramDownloadHandler&) = delete;

    // Always TRUE.
    BOOL SetDeviceModel(CCommunicationModelDevice* pDeviceModel);
    // FALSE without the PLC command object.
    BOOL SetDeviceHandle(HANDLE hPlc, const CLayerParameterStack& layerParameters);
    // With the dialog: runs it modally, TRUE when it closed with OK.
    BOOL DownloadProgram(const std::string& projectPath, BOOL withProgressDialog, BOOL showMessages);
    // When the download thread has finished: its success and code 0, TRUE; FALSE before.
    BOOL GetResult(BOOL* pSucceeded, DWORD* pErrorCode);

private:
    CCommunicationModelDevice* m_pDeviceModel = nullptr;
};
