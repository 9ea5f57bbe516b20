#include "dialogs/SearchManager.h"

namespace
{
CSearchManager g_searchManager;
} // namespace

CSearchManager& SearchManager()
{
    return g_searchManager;
}

BOOL CSearchManager::Init(CCommunicationModelDevice* pDeviceModel, CCommunicationModelComm* pCommunicationModel)
{
    m_pDeviceModel = pDeviceModel;
    m_pCommunicationModel = pCommunicationModel;
    return TRUE;
}

BOOL CSearchManager::FindDeviceCommunication(HANDLE*, CCommandRoot*, std::string*, std::string*, std::string*,
                                             std::string*, std::string*, DWORD*, DWORD*, BYTE*, HANDLE*, DWORD,
                                             CErrorInfo*)
{
    return FALSE;
}

BOOL CSearchManager::FindDriveCommunication(HANDLE*, CCommandRoot*, std::string*, std::string*, std::string*,
                                            std::string*, std::string*, DWORD*, DWORD*, BYTE*, HANDLE*, DWORD,
                                            CErrorInfo*)
{
    return FALSE;
}

BOOL CSearchManager::FindPlcCommunication(HANDLE*, CCommandRoot*, std::string*, std::string*, std::string*,
                                          std::string*, std::string*, DWORD*, DWORD*, BYTE*, HANDLE*, DWORD,
                                          CErrorInfo*)
{
    return FALSE;
}

BOOL CSearchManager::FindDriveCommunicationViaGateway(HANDLE*, CCommandRoot*, std::string*, std::string*,
                                                      std::string*, std::string*, HANDLE*, DWORD, CErrorInfo*)
{
    return FALSE;
}

BOOL CSearchManager::FindPlcCommunicationViaGateway(HANDLE*, CCommandRoot*, std::string*, std::string*,
                                                    std::string*, std::string*, HANDLE*, DWORD, CErrorInfo*)
{
    return FALSE;
}

BOOL CSearchManager::FindGatewayCommunication(HANDLE*, CCommandRoot*, std::string*, std::string*, std::string*,
                                              std::string*, std::string*, std::string*, std::string*, DWORD*,
                                              DWORD*, HANDLE*, DWORD, CErrorInfo*)
{
    return FALSE;
}
