#pragma once
// The one search manager of the library: each search operation runs a modal search dialog on
// the caller's stack and, when the dialog holds a setting that answered, writes it into the
// caller's variables. A null name pointer is read as an empty name (every name) and never
// written. A search ends with exactly the handles it reports: a caller's device handle that the
// found setting replaces is closed, and so is a caller's communication (or gateway) that it
// replaces unless a drive, a PLC or a gateway still runs over it; a found handle that an
// operation does not report is closed too. A search that found nothing, or whose setting the
// caller's check refused, leaves the caller's handles as they were.

#include <string>

#include "dialogs/CommunicationSetting.h"

#include "platform/Types.h"

class CCommandRoot;
class CErrorInfo;
class ISearchCommunicationModel;
class ISearchDeviceModel;

class CSearchManager
{
public:
    CSearchManager() = default;
    virtual ~CSearchManager() = default;

    // Stores both models; TRUE.
    BOOL Init(ISearchDeviceModel* pDeviceModel, ISearchCommunicationModel* pCommunicationModel);

    // Each returns TRUE when the search found a working setting and then writes the handles
    // and names it found.
    BOOL FindDeviceCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                 std::string* pVirtualDeviceName, std::string* pDeviceName,
                                 std::string* pProtocolStackName, std::string* pInterfaceName,
                                 std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                                 BYTE* pNodeId, HANDLE* phDevice, DWORD dialogMode, CErrorInfo* pErrorInfo,
                                 const FoundSettingCheck& check = {});
    BOOL FindDriveCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                std::string* pVirtualDeviceName, std::string* pDeviceName,
                                std::string* pProtocolStackName, std::string* pInterfaceName,
                                std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                                BYTE* pNodeId, HANDLE* phDevice, DWORD dialogMode, CErrorInfo* pErrorInfo,
                                 const FoundSettingCheck& check = {});
    BOOL FindPlcCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                              std::string* pVirtualDeviceName, std::string* pDeviceName,
                              std::string* pProtocolStackName, std::string* pInterfaceName,
                              std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout, BYTE* pNodeId,
                              HANDLE* phDevice, DWORD dialogMode, CErrorInfo* pErrorInfo,
                              const FoundSettingCheck& check = {});
    BOOL FindDriveCommunicationViaGateway(HANDLE* phCommunication, CCommandRoot* pProbe,
                                          std::string* pVirtualDeviceName, std::string* pDeviceName,
                                          std::string* pGatewayProtocolStackName,
                                          std::string* pGatewayName, HANDLE* phDevice, DWORD dialogMode,
                                          CErrorInfo* pErrorInfo, const FoundSettingCheck& check = {});
    BOOL FindPlcCommunicationViaGateway(HANDLE* phCommunication, CCommandRoot* pProbe,
                                        std::string* pVirtualDeviceName, std::string* pDeviceName,
                                        std::string* pGatewayProtocolStackName, std::string* pGatewayName,
                                        HANDLE* phDevice, DWORD dialogMode, CErrorInfo* pErrorInfo,
                                        const FoundSettingCheck& check = {});
    BOOL FindGatewayCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                  std::string* pVirtualDeviceName, std::string* pDeviceName,
                                  std::string* pGatewayProtocolStackName, std::string* pGatewayName,
                                  std::string* pProtocolStackName, std::string* pInterfaceName,
                                  std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                                  HANDLE* phGateway, DWORD dialogMode, CErrorInfo* pErrorInfo,
                                  const FoundSettingCheck& check = {});

private:
    BOOL FindDirect(const char* label, HANDLE* phCommunication, CCommandRoot* pProbe,
                    std::string* pVirtualDeviceName, std::string* pDeviceName, std::string* pProtocolStackName,
                    std::string* pInterfaceName, std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                    BYTE* pNodeId, HANDLE* phDevice, DWORD dialogMode, const FoundSettingCheck& check);
    BOOL FindViaGateway(const char* label, HANDLE* phCommunication, CCommandRoot* pProbe,
                        std::string* pVirtualDeviceName, std::string* pDeviceName,
                        std::string* pGatewayProtocolStackName, std::string* pGatewayName, HANDLE* phDevice,
                        DWORD dialogMode, const FoundSettingCheck& check);
    // Runs a search dialog over the two models: Init on the two handles, the check, the wanted
    // setting (setWanted(dialog, first handle, second handle)), the modal run. The setting handed
    // over (it lives as long as the dialog), or null: also without models, handles or probe, or
    // when Init fails.
    template <class Dialog, class SetWanted>
    const CDriveCommunicationSetting* RunDialog(Dialog& dialog, const HANDLE* phFirst, const HANDLE* phSecond,
                                                CCommandRoot* pProbe, const char* label, DWORD dialogMode,
                                                const FoundSettingCheck& check, SetWanted setWanted);
    // Closes a caller's device that the found one replaces, then the caller's communication (or
    // gateway) that the found one replaces when no device handle runs over it any more.
    void CloseReplaced(HANDLE hOldDevice, HANDLE hOldCommunication, HANDLE hNewDevice, HANDLE hNewCommunication);

    ISearchDeviceModel* m_pDeviceModel = nullptr;
    ISearchCommunicationModel* m_pCommunicationModel = nullptr;
};

// The one search manager of the library, made at load.
CSearchManager& SearchManager();
