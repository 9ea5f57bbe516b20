#pragma once
// The dialogs through which a user opens a drive, a PLC or any virtual device instead of naming
// it. The drive and PLC dialogs open over a communication that is already open and then set
// the chosen node id; the device dialog works on a tree of every setting that the virtual
// command set manager offers, built before it opens, and opens all layers of the chosen path.
// It runs on the caller's thread, inside the caller's lock; the manager is handed in each time.

#include <string>

#include "dialogs/CommunicationSettings.h"
#include "dialogs/OpenDialogTimeout.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CErrorInfo;
class COpenNodeDeviceDlg;
class CVirtualCommandSet_Manager;

class CVirtualCommandSet_DialogManager : public COpenDialogTimeout
{
public:
    CVirtualCommandSet_DialogManager() = default;
    virtual ~CVirtualCommandSet_DialogManager() = default;

    // The handle opened through the manager; 0 when cancelled (the error information left as
    // it was) or failed. The device dialog's handle is closed again when its baud rate and
    // time-out are refused.
    HANDLE OpenDeviceDlg(CVirtualCommandSet_Manager* pManager, const CStringArray& virtualDeviceNames,
                         CErrorInfo* pErrorInfo);
    // The new handle is returned even when its "NodeId" is refused; that error stays in the
    // error information.
    HANDLE OpenDriveDlg(CVirtualCommandSet_Manager* pManager, const std::string& virtualDeviceName,
                        const CStringArray& deviceNames, HANDLE hCommunication, CErrorInfo* pErrorInfo);
    HANDLE OpenPlcDlg(CVirtualCommandSet_Manager* pManager, const std::string& virtualDeviceName,
                      const CStringArray& deviceNames, HANDLE hCommunication, CErrorInfo* pErrorInfo);

private:
    HANDLE OpenNodeDevice(COpenNodeDeviceDlg& dialog, CVirtualCommandSet_Manager* pManager,
                          const std::string& virtualDeviceName, const CStringArray& deviceNames,
                          HANDLE hCommunication, CErrorInfo* pErrorInfo);

    // The records of the virtual device and everything the manager offers below it.
    void InitVirtualDeviceSettings(CVirtualCommandSet_Manager& manager, CDeviceSettingsList& tree,
                                   const std::string& virtualDeviceName) const;
    // The tree builder: appends the records below the names down to this level (the virtual
    // device first), or one of these names alone where the level offers nothing below it; a
    // port's record gets its baud rates. The names below the level are overwritten.
    void InitSettings(CVirtualCommandSet_Manager& manager, CDeviceSettingsList& tree, std::string (&names)[5],
                      int level) const;
};
