#include "dialogs/ProtocolStackDialogManager.h"

HANDLE CProtocolStackDialogManager::OpenCommunicationDlg(CProtocolStackManager*, const CStringArray&,
                                                         CErrorInfo*)
{
    return nullptr;
}

HANDLE CProtocolStackDialogManager::OpenGatewayDlg(CProtocolStackManager*, HANDLE, CErrorInfo*)
{
    return nullptr;
}
