#pragma once
// The dialogs through which a user opens a drive, a PLC or any device. Until the connection
// dialogs are built, every one ends as a cancel: no handle and no error.

#include <string>

#include "platform/Collections.h"
#include "platform/Types.h"

class CErrorInfo;
class CVirtualCommandSet_Manager;

class CVirtualCommandSet_DialogManager
{
public:
    CVirtualCommandSet_DialogManager() = default;
    virtual ~CVirtualCommandSet_DialogManager() = default;

    // The handle opened through the manager; 0 when cancelled or failed.
    HANDLE OpenDeviceDlg(CVirtualCommandSet_Manager* pManager, const CStringArray& virtualDeviceNames,
                         CErrorInfo* pErrorInfo);
    HANDLE OpenDriveDlg(CVirtualCommandSet_Manager* pManager, const std::string& virtualDeviceName,
                        const CStringArray& deviceNames, HANDLE hCommunication, CErrorInfo* pErrorInfo);
    HANDLE OpenPlcDlg(CVirtualCommandSet_Manager* pManager, const std::string& virtualDeviceName,
                      const CStringArray& deviceNames, HANDLE hCommunication, CErrorInfo* pErrorInfo);
};
