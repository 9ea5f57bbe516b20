/*
 * Runs the two modal dialogs and turns a confirmed answer into an open handle. Both entry points
 * follow one path: a list is built from the manager's name selections, a dialog in an inner scope
 * shows it, the answer is copied out before the dialog goes, and the same manager then opens what
 * was chosen. A cancelled dialog therefore opens nothing. The confirmed time-out stays in the
 * object and is given to the communication dialog when it opens next; the gateway path does not
 * touch it.
 */
#include "dialogs/ProtocolStackDialogManager.h"

#include "dialogs/DialogAnswer.h"
#include "dialogs/OpenCommunicationDlg.h"
#include "dialogs/OpenGatewayDlg.h"
#include "core/CoreTypes.h"
#include "protocol/ProtocolStackManager.h"

namespace
{
// Used both for the device query and for the records, so the gateway list holds devices of this
// one stack only.
constexpr const char* gatewayProtocolStackName = "CANopen";
} // namespace

// Writes one record per branch of the name tree. A stack with two interfaces, one with three ports
// and one with none, gives 3 + 1 = 4 records.
BOOL CProtocolStackDialogManager::BuildCommunicationTree(CProtocolStackManager* pManager,
                                                         const CStringArray& protocolStackNames,
                                                         CDeviceSettingsList* pTree) const
{
    if (!pManager || !pTree)
        return FALSE;
    // The two device names stay empty because this tree starts at the protocol stack. The record
    // just added is returned so that the port level can still fill in its baud rates.
    auto append = [pTree](const std::string& stack, const std::string& interfaceName, const std::string& port) {
        return AppendDeviceSettings(*pTree, "", "", stack, interfaceName, port);
    };
    // The results of the queries are not read: a level that yields no names ends its record.
    for (const std::string& stack : protocolStackNames)
    {
        CStringArray interfaceNames;
        pManager->GetInterfaceNameSelection(stack, &interfaceNames, nullptr);
        if (interfaceNames.empty())
            append(stack, "", "");
        for (const std::string& interfaceName : interfaceNames)
        {
            CStringArray portNames;
            pManager->GetPortNameSelection(stack, interfaceName, &portNames, nullptr);
            if (portNames.empty())
                append(stack, interfaceName, "");
            for (const std::string& port : portNames)
            {
                DWORD baudrate = 0, timeout = 0;
                // A failed query puts both values back to 0, so a half-written pair is not used as
                // the default.
                if (!pManager->GetDefaultPortSettings(stack, interfaceName, &baudrate, &timeout, nullptr))
                    baudrate = timeout = 0;
                CDWordArray baudrates;
                pManager->GetBaudrateSelection(stack, interfaceName, port, &baudrates, nullptr);
                SetPortBaudrates(*append(stack, interfaceName, port), baudrate, timeout, baudrates, AppliedTimeout());
            }
        }
    }
    return TRUE;
}

HANDLE CProtocolStackDialogManager::OpenCommunicationDlg(CProtocolStackManager* pManager,
                                                         const CStringArray& protocolStackNames,
                                                         CErrorInfo* pErrorInfo)
{
    CDeviceSettingsList tree;
    // This also catches a null manager, which the calls below use without a further test.
    if (!BuildCommunicationTree(pManager, protocolStackNames, &tree))
        return nullptr;
    std::string protocolStackName, interfaceName, portName;
    ULONGLONG baudrate = 0, timeout = m_timeout;
    {
        COpenCommunicationDlg dialog;
        dialog.SetSettings(&tree, &protocolStackNames, "", "", "", 0, m_timeout);
        if (dialog.DoModal() != IDOK)
            return NoDialogAnswer(dialog, pErrorInfo);
        dialog.GetSettings(&protocolStackName, &interfaceName, &portName, &baudrate, &timeout);
    }
    // Kept before the open, so a confirmed time-out survives even when the open fails; a cancelled
    // dialog leaves the former one.
    m_timeout = timeout;
    HANDLE handle = pManager->OpenProtocolStack(protocolStackName, interfaceName, portName, pErrorInfo);
    if (!handle)
        return nullptr;
    // A stack that refuses its settings is closed again, since the caller gets 0 and would have no
    // handle to close it with.
    if (!pManager->SetProtocolStackSettings(handle, static_cast<DWORD>(baudrate), AppliedTimeout(), TRUE, nullptr))
    {
        pManager->CloseProtocolStack(handle, nullptr);
        return nullptr;
    }
    return handle;
}

// A query without names leaves the list empty and still returns TRUE, so the dialog then opens
// with nothing to choose.
BOOL CProtocolStackDialogManager::BuildGatewayList(CProtocolStackManager* pManager, CGatewaySettingsList* pList)
{
    if (!pManager || !pList)
        return FALSE;
    CStringArray deviceNames;
    pManager->GetDeviceNameSelection(gatewayProtocolStackName, &deviceNames, nullptr);
    for (const std::string& device : deviceNames)
    {
        auto record = std::make_unique<CGatewaySettings>();
        record->Init(device, gatewayProtocolStackName);
        pList->push_back(std::move(record));
    }
    return TRUE;
}

HANDLE CProtocolStackDialogManager::OpenGatewayDlg(CProtocolStackManager* pManager, HANDLE hCommunication,
                                                   CErrorInfo* pErrorInfo)
{
    CGatewaySettingsList gateways;
    if (!BuildGatewayList(pManager, &gateways))
        return nullptr;
    std::string gatewayName, protocolStackName;
    BYTE nodeId = 0;
    WORD remoteNetworkId = 0;
    {
        COpenGatewayDlg dialog;
        dialog.SetGatewaySettingsList(&gateways);
        if (dialog.DoModal() != IDOK)
            return NoDialogAnswer(dialog, pErrorInfo);
        dialog.GetSettings(&gatewayName, &protocolStackName, &nodeId, &remoteNetworkId);
    }
    // The dialog gives the gateway name first, while this call takes the protocol stack first.
    HANDLE handle = pManager->OpenGateway(protocolStackName, gatewayName, hCommunication, pErrorInfo);
    if (!handle)
        return nullptr;
    // A refused parameter leaves its error in the record; the gateway is still returned.
    pManager->SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &nodeId, sizeof(nodeId), pErrorInfo);
    // The value goes as raw bytes with its size, two here and one for the node id. This call is
    // made even when the node id was refused.
    pManager->SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "RemoteNetworkId", &remoteNetworkId,
                           sizeof(remoteNetworkId), pErrorInfo);
    return handle;
}
