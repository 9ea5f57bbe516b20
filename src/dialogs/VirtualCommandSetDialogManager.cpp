#include "dialogs/VirtualCommandSetDialogManager.h"

HANDLE CVirtualCommandSet_DialogManager::OpenDeviceDlg(CVirtualCommandSet_Manager*, const CStringArray&,
                                                       CErrorInfo*)
{
    return nullptr;
}

HANDLE CVirtualCommandSet_DialogManager::OpenDriveDlg(CVirtualCommandSet_Manager*, const std::string&,
                                                      const CStringArray&, HANDLE, CErrorInfo*)
{
    return nullptr;
}

HANDLE CVirtualCommandSet_DialogManager::OpenPlcDlg(CVirtualCommandSet_Manager*, const std::string&,
                                                    const CStringArray&, HANDLE, CErrorInfo*)
{
    return nullptr;
}
