#include "dialogs/VirtualCommandSetDialogManager.h"

#include <algorithm>
#include <cstdint>

#include "core/CoreTypes.h"
#include "dialogs/DialogAnswer.h"
#include "dialogs/OpenDeviceDlg.h"
#include "dialogs/OpenDriveAndPlcDlg.h"
#include "virtual/VirtualCommandSetManager.h"

namespace
{
// A record of the tree with these names; lower levels that offer nothing are empty names.
CDeviceSettings* Append(CDeviceSettingsList* pTree, const std::string& virtualDeviceName,
                        const std::string& deviceName = "", const std::string& protocolStackName = "",
                        const std::string& interfaceName = "", const std::string& portName = "")
{
    auto record = std::make_unique<CDeviceSettings>();
    record->Init(virtualDeviceName, deviceName, protocolStackName, interfaceName, portName);
    pTree->push_back(std::move(record));
    return pTree->back().get();
}
} // namespace

DWORD CVirtualCommandSet_DialogManager::AppliedTimeout() const
{
    return static_cast<DWORD>(std::min<ULONGLONG>(m_timeout, UINT32_MAX));
}

// The selection queries get no error information and their results are not read: a failed
// query offers nothing, like an empty one.
BOOL CVirtualCommandSet_DialogManager::InitVirtualDeviceSettings(CVirtualCommandSet_Manager* pManager,
                                                                 CDeviceSettingsList* pTree,
                                                                 const std::string& virtualDeviceName) const
{
    if (!pManager || !pTree)
        return FALSE;
    CStringArray names;
    pManager->GetDeviceNameSelection(virtualDeviceName, &names, nullptr);
    if (names.empty())
        Append(pTree, virtualDeviceName);
    for (const std::string& deviceName : names)
        if (!InitDeviceSettings(pManager, pTree, virtualDeviceName, deviceName))
            return FALSE;
    return TRUE;
}

BOOL CVirtualCommandSet_DialogManager::InitDeviceSettings(CVirtualCommandSet_Manager* pManager,
                                                          CDeviceSettingsList* pTree,
                                                          const std::string& virtualDeviceName,
                                                          const std::string& deviceName) const
{
    if (!pManager || !pTree)
        return FALSE;
    CStringArray names;
    pManager->GetProtocolStackNameSelection(virtualDeviceName, deviceName, &names, nullptr);
    if (names.empty())
        Append(pTree, virtualDeviceName, deviceName);
    for (const std::string& protocolStackName : names)
        if (!InitProtocolStackSettings(pManager, pTree, virtualDeviceName, deviceName, protocolStackName))
            return FALSE;
    return TRUE;
}

BOOL CVirtualCommandSet_DialogManager::InitProtocolStackSettings(CVirtualCommandSet_Manager* pManager,
                                                                 CDeviceSettingsList* pTree,
                                                                 const std::string& virtualDeviceName,
                                                                 const std::string& deviceName,
                                                                 const std::string& protocolStackName) const
{
    if (!pManager || !pTree)
        return FALSE;
    CStringArray names;
    pManager->GetInterfaceNameSelection(virtualDeviceName, deviceName, protocolStackName, &names, nullptr);
    if (names.empty())
        Append(pTree, virtualDeviceName, deviceName, protocolStackName);
    for (const std::string& interfaceName : names)
        if (!InitInterfaceSettings(pManager, pTree, virtualDeviceName, deviceName, protocolStackName, interfaceName))
            return FALSE;
    return TRUE;
}

BOOL CVirtualCommandSet_DialogManager::InitInterfaceSettings(CVirtualCommandSet_Manager* pManager,
                                                             CDeviceSettingsList* pTree,
                                                             const std::string& virtualDeviceName,
                                                             const std::string& deviceName,
                                                             const std::string& protocolStackName,
                                                             const std::string& interfaceName) const
{
    if (!pManager || !pTree)
        return FALSE;
    CStringArray names;
    pManager->GetPortNameSelection(virtualDeviceName, deviceName, protocolStackName, interfaceName, &names, nullptr);
    if (names.empty())
        Append(pTree, virtualDeviceName, deviceName, protocolStackName, interfaceName);
    for (const std::string& portName : names)
        if (!InitPortSettings(pManager, pTree, virtualDeviceName, deviceName, protocolStackName, interfaceName,
                              portName))
            return FALSE;
    return TRUE;
}

BOOL CVirtualCommandSet_DialogManager::InitPortSettings(CVirtualCommandSet_Manager* pManager,
                                                        CDeviceSettingsList* pTree,
                                                        const std::string& virtualDeviceName,
                                                        const std::string& deviceName,
                                                        const std::string& protocolStackName,
                                                        const std::string& interfaceName,
                                                        const std::string& portName) const
{
    if (!pManager || !pTree)
        return FALSE;
    DWORD baudrate = 0, timeout = 0;
    if (!pManager->GetDefaultPortSettings(virtualDeviceName, deviceName, protocolStackName, interfaceName, &baudrate,
                                          &timeout, nullptr))
        baudrate = timeout = 0;
    CDeviceSettings* record = Append(pTree, virtualDeviceName, deviceName, protocolStackName, interfaceName, portName);
    CProtocolStackSettings defaults;
    defaults.Init(baudrate, timeout);
    record->SetDefaultProtocolStackSettings(&defaults);
    CDWordArray baudrates;
    pManager->GetBaudrateSelection(virtualDeviceName, deviceName, protocolStackName, interfaceName, portName,
                                   &baudrates, nullptr);
    for (DWORD rate : baudrates)
    {
        auto settings = std::make_unique<CProtocolStackSettings>();
        settings->Init(rate, AppliedTimeout());
        record->AddProtocolStackSettings(std::move(settings));
    }
    return TRUE;
}

HANDLE CVirtualCommandSet_DialogManager::OpenDeviceDlg(CVirtualCommandSet_Manager* pManager,
                                                       const CStringArray& virtualDeviceNames, CErrorInfo* pErrorInfo)
{
    if (!pManager)
        return nullptr;
    CDeviceSettingsList tree;
    for (const std::string& virtualDeviceName : virtualDeviceNames)
        if (!InitVirtualDeviceSettings(pManager, &tree, virtualDeviceName))
            return nullptr;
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
