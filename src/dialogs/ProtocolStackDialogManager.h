#pragma once
// The dialogs through which a user opens a communication or a gateway instead of naming it.
// Before a dialog opens, the manager asks the protocol stack manager for every name selection
// once and hands the dialog the answers; on confirmation it opens and configures what the user
// chose through the same manager. It runs on the caller's thread, inside the caller's lock.

#include <string>

#include "dialogs/CommunicationSettings.h"
#include "dialogs/OpenDialogTimeout.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CErrorInfo;
class CProtocolStackManager;

class CProtocolStackDialogManager : public COpenDialogTimeout
{
public:
    CProtocolStackDialogManager() = default;
    virtual ~CProtocolStackDialogManager() = default;

    // The open-communication dialog offering the given stacks; the handle opened, 0 when
    // cancelled or failed. The error information reaches only the open call.
    HANDLE OpenCommunicationDlg(CProtocolStackManager* pManager, const CStringArray& protocolStackNames,
                                CErrorInfo* pErrorInfo);
    // The open-gateway dialog over an open communication; it also sets the chosen "NodeId" and
    // "RemoteNetworkId" on the new handle, which is returned even when they are refused.
    HANDLE OpenGatewayDlg(CProtocolStackManager* pManager, HANDLE hCommunication, CErrorInfo* pErrorInfo);

private:
    BOOL BuildCommunicationTree(CProtocolStackManager* pManager, const CStringArray& protocolStackNames,
                                CDeviceSettingsList* pTree) const;
    static BOOL BuildGatewayList(CProtocolStackManager* pManager, CGatewaySettingsList* pList);
};
