#pragma once
// The dialogs through which a user opens a communication or a gateway. Until the connection
// dialogs are built, both end as a cancel: no handle and no error.

#include "platform/Collections.h"
#include "platform/Types.h"

class CErrorInfo;
class CProtocolStackManager;

class CProtocolStackDialogManager
{
public:
    CProtocolStackDialogManager() = default;
    virtual ~CProtocolStackDialogManager() = default;

    // The open-communication dialog offering the given stacks; the handle opened, 0 when
    // cancelled or failed.
    HANDLE OpenCommunicationDlg(CProtocolStackManager* pManager, const CStringArray& protocolStackNames,
                                CErrorInfo* pErrorInfo);
    // The open-gateway dialog over an open communication; it also stores the chosen "NodeId"
    // and "RemoteNetworkId" on the new handle. 0 when cancelled or failed.
    HANDLE OpenGatewayDlg(CProtocolStackManager* pManager, HANDLE hCommunication, CErrorInfo* pErrorInfo);
};
