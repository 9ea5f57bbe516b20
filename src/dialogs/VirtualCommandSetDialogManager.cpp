#include "dialogs/VirtualCommandSetDialogManager.h"

#include "core/CoreTypes.h"
#include "dialogs/DialogAnswer.h"
#include "dialogs/OpenDeviceDlg.h"
#include "dialogs/OpenDriveAndPlcDlg.h"
#include "virtual/VirtualCommandSetManager.h"

namespace
{
// The levels of the tree below the virtual device, down to the port: each the level of one of
// the tree builders, which InitSettings carries out.
enum ETreeLevel
{
    treeVirtualDevice, // InitVirtualDeviceSettings: the devices of the virtual device
    treeDevice,        // InitDeviceSettings: the protocol stacks of the device
    treeProtocolStack, // InitProtocolStackSettings: the interfaces of the stack
    treeInterface,     // InitInterfaceSettings: the ports of the interface
    treePort,          // InitPortSettings: the port's record with its baud rates
    treeLevelCount
};
using TreeNames = std::string[treeLevelCount];

// The names the manager offers one level below the names down to this level.
CStringArray NamesBelow(CVirtualCommandSet_Manager& manager, const TreeNames& names, int level)
{
    CStringArray below;
    switch (level)
    {
    case treeVirtualDevice:
        manager.GetDeviceNameSelection(names[0], &below, nullptr);
        break;
    case treeDevice:
        manager.GetProtocolStackNameSelection(names[0], names[1], &below, nullptr);
        break;
    case treeProtocolStack:
        manager.GetInterfaceNameSelection(names[0], names[1], names[2], &below, nullptr);
        break;
    default:
        manager.GetPortNameSelection(names[0], names[1], names[2], names[3], &below, nullptr);
        break;
    }
    return below;
}
} // namespace

// The selection queries get no error information and their results are not read: a failed
// query offers nothing, like an empty one.
void CVirtualCommandSet_DialogManager::InitVirtualDeviceSettings(CVirtualCommandSet_Manager& manager,
                                                                 CDeviceSettingsList& tree,
                                                                 const std::string& virtualDeviceName) const
{
    TreeNames names = {virtualDeviceName};
    InitSettings(manager, tree, names, treeVirtualDevice);
}

void CVirtualCommandSet_DialogManager::InitSettings(CVirtualCommandSet_Manager& manager, CDeviceSettingsList& tree,
                                                    TreeNames& names, int level) const
{
    if (level == treePort)
    {
        DWORD baudrate = 0, timeout = 0;
        if (!manager.GetDefaultPortSettings(names[0], names[1], names[2], names[3], &baudrate, &timeout, nullptr))
            baudrate = timeout = 0;
        CDWordArray baudrates;
        manager.GetBaudrateSelection(names[0], names[1], names[2], names[3], names[4], &baudrates, nullptr);
        SetPortBaudrates(*AppendDeviceSettings(tree, names[0], names[1], names[2], names[3], names[4]), baudrate,
                         timeout, baudrates, AppliedTimeout());
        return;
    }
    const CStringArray below = NamesBelow(manager, names, level);
    for (int lower = level + 1; lower < treeLevelCount; ++lower)
        names[lower].clear();
    if (below.empty())
        AppendDeviceSettings(tree, names[0], names[1], names[2], names[3], names[4]);
    for (const std::string& name : below)
    {
        names[level + 1] = name;
        InitSettings(manager, tree, names, level + 1);
    }
}

HANDLE CVirtualCommandSet_DialogManager::OpenDeviceDlg(CVirtualCommandSet_Manager* pManager,
                                                       const CStringArray& virtualDeviceNames, CErrorInfo* pErrorInfo)
{
    if (!pManager)
        return nullptr;
    CDeviceSettingsList tree;
    for (const std::string& virtualDeviceName : virtualDeviceNames)
        InitVirtualDeviceSettings(*pManager, tree, virtualDeviceName);
    std::string virtualDeviceName, deviceName, protocolStackName, interfaceName, portName;
    ULONGLONG baudrate = 0, timeout = m_timeout;
    {
        COpenDeviceDlg dialog;
        dialog.SetSettings(&tree, &virtualDeviceNames, "", "", "", "", 0, m_timeout);
        if (dialog.DoModal() != IDOK)
            return NoDialogAnswer(dialog, pErrorInfo);
        dialog.GetSettings(&virtualDeviceName, &deviceName, &protocolStackName, &interfaceName, &portName, &baudrate,
                           &timeout);
    }
    m_timeout = timeout;
    HANDLE handle = pManager->OpenVirtualDevice(virtualDeviceName, deviceName, protocolStackName, interfaceName,
                                                portName, pErrorInfo);
    if (!handle)
        return nullptr;
    if (!pManager->SetVirtualDeviceSettings(handle, static_cast<DWORD>(baudrate), AppliedTimeout(), TRUE, nullptr))
    {
        // The layers below were opened for this device alone: they go with it, or the port
        // would stay held with nothing on it.
        pManager->CloseVirtualDeviceAndLowerLayers(handle, nullptr);
        return nullptr;
    }
    return handle;
}

HANDLE CVirtualCommandSet_DialogManager::OpenNodeDevice(COpenNodeDeviceDlg& dialog,
                                                        CVirtualCommandSet_Manager* pManager,
                                                        const std::string& virtualDeviceName,
                                                        const CStringArray& deviceNames, HANDLE hCommunication,
                                                        CErrorInfo* pErrorInfo)
{
    if (!pManager)
        return nullptr;
    dialog.SetDeviceNames(deviceNames);
    if (dialog.DoModal() != IDOK)
        return NoDialogAnswer(dialog, pErrorInfo);
    std::string deviceName;
    BYTE nodeId = 0;
    dialog.GetSettings(&deviceName, &nodeId);
    HANDLE handle = pManager->OpenVirtualDevice(virtualDeviceName, deviceName, hCommunication, pErrorInfo);
    if (!handle)
        return nullptr;
    // A refused node id leaves its error in the record; the device is still returned.
    pManager->SetParameter(DEVICE_COMMAND_SET_LAYER, handle, "NodeId", &nodeId, sizeof(nodeId), pErrorInfo);
    return handle;
}

HANDLE CVirtualCommandSet_DialogManager::OpenDriveDlg(CVirtualCommandSet_Manager* pManager,
                                                      const std::string& virtualDeviceName,
                                                      const CStringArray& deviceNames, HANDLE hCommunication,
                                                      CErrorInfo* pErrorInfo)
{
    COpenDriveDlg dialog;
    return OpenNodeDevice(dialog, pManager, virtualDeviceName, deviceNames, hCommunication, pErrorInfo);
}

HANDLE CVirtualCommandSet_DialogManager::OpenPlcDlg(CVirtualCommandSet_Manager* pManager,
                                                    const std::string& virtualDeviceName,
                                                    const CStringArray& deviceNames, HANDLE hCommunication,
                                                    CErrorInfo* pErrorInfo)
{
    COpenPlcDlg dialog;
    return OpenNodeDevice(dialog, pManager, virtualDeviceName, deviceNames, hCommunication, pErrorInfo);
}
