#include "plc/ProgramDownloadHandler.h"

BOOL CProgramDownloadHandler::SetDeviceModel(CCommunicationModelDevice* pDeviceModel)
{
    m_pDeviceModel = pDeviceModel;
    return TRUE;
}

BOOL CProgramDownloadHandler::SetDeviceHandle(HANDLE, const CLayerParameterStack&)
{
    return FALSE;
}

BOOL CProgramDownloadHandler::DownloadProgram(const std::string&, BOOL, BOOL)
{
    return FALSE;
}

BOOL CProgramDownloadHandler::GetResult(BOOL*, DWORD*)
{
    return FALSE;
}
