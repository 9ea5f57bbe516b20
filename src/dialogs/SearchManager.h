#pragma once
// The search for the communication settings of a device, run in a modal dialog. Until the
// search is built, every search ends as one that found nothing.

#include <string>

#include "platform/Types.h"

class CCommandRoot;
class CCommunicationModelComm;
class CCommunicationModelDevice;
class CErrorInfo;

class CSearchManager
{
public:
    CSearchManager() = default;
    virtual ~CSearchManager() = default;

    // Stores both models; TRUE.
    BOOL Init(CCommunicationModelDevice* pDeviceModel, CCommunicationModelComm* pCommunicationModel);

    // Each returns TRUE when the search found a working setting and then writes the handles
    // and names it found.
    BOOL FindDeviceCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                 std::string* pVirtualDeviceName, std::string* pDeviceName,
                                 std::string* pProtocolStackName, std::string* pInterfaceName,
                                 std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                                 BYTE* pNodeId, HANDLE* phDevice, DWORD dialogMode, CErrorInfo* pErrorInfo);
    BOOL FindDriveCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                std::string* pVirtualDeviceName, std::string* pDeviceName,
                                std::string* pProtocolStackName, std::string* pInterfaceName,
                                std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                                BYTE* pNodeId, HANDLE* phDevice, DWORD dialogMode, CErrorInfo* pErrorInfo);
    BOOL FindPlcCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                              std::string* pVirtualDeviceName, std::string* pDeviceName,
                              std::string* pProtocolStackName, std::string* pInterfaceName,
                              std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout, BYTE* pNodeId,
                              HANDLE* phDevice, DWORD dialogMode, CErrorInfo* pErrorInfo);
    BOOL FindDriveCommunicationViaGateway(HANDLE* phCommunication, CCommandRoot* pProbe,
                                          std::string* pVirtualDeviceName, std::string* pDeviceName,
                                          std::string* pGatewayProtocolStackName,
                                          std::string* pGatewayName, HANDLE* phDevice, DWORD dialogMode,
                                          CErrorInfo* pErrorInfo);
    BOOL FindPlcCommunicationViaGateway(HANDLE* phCommunication, CCommandRoot* pProbe,
                                        std::string* pVirtualDeviceName, std::string* pDeviceName,
                                        std::string* pGatewayProtocolStackName, std::string* pGatewayName,
                                        HANDLE* phDevice, DWORD dialogMode, CErrorInfo* pErrorInfo);
    BOOL FindGatewayCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                  std::string* pVirtualDeviceName, std::string* pDeviceName,
                                  std::string* pGatewayProtocolStackName, std::string* pGatewayName,
                                  std::string* pProtocolStackName, std::string* pInterfaceName,
                                  std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                                  HANDLE* phGateway, DWORD dialogMode, CErrorInfo* pErrorInfo);

private:
    CCommunicationModelDevice* m_pDeviceModel = nullptr;
    CCommunicationModelComm* m_pCommunicationModel = nullptr;
};

// The one search manager of the library, made at load.
CSearchManager& SearchManager();
