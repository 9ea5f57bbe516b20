/*
 * Turns each search call into one run of a modal dialog and copies the setting it found into the
 * caller's variables. The public methods choose a label and go through FindDirect, FindViaGateway
 * or, for a gateway, their own body, and all of these use RunDialog. After a hit the order is
 * fixed: the old handles are remembered, the found values are written, and only then are the
 * replaced handles closed. When RunDialog gives null, the method returns FALSE before anything is
 * written. Init must have stored both models before a search can run.
 */
#include "dialogs/SearchManager.h"

#include "dialogs/SearchDeviceCommunicationDlg.h"
#include "dialogs/SearchGatewayCommunicationDlg.h"
#include "dialogs/SearchModels.h"

namespace
{
// Its model pointers are null until Init is called, and until then every search returns FALSE
// without showing a dialog.
CSearchManager g_searchManager;

// The label is all that sets the device, drive and PLC searches apart in this class; the drive and
// PLC labels also serve the searches via a gateway.
constexpr const char* kSearchingCommunication = "Searching Communication";
constexpr const char* kSearchingDrive = "Searching Drive Communication";
constexpr const char* kSearchingPlc = "Searching PLC Communication";
constexpr const char* kSearchingGateway = "Searching Gateway Communication";

// Returns a copy, so the wanted names do not change when the found names are later written into
// the same caller variables.
std::string In(const std::string* pName)
{
    return pName ? *pName : std::string();
}
} // namespace

CSearchManager& SearchManager()
{
    return g_searchManager;
}

BOOL CSearchManager::Init(ISearchDeviceModel* pDeviceModel, ISearchCommunicationModel* pCommunicationModel)
{
    // The models are only pointed to, never deleted here, so they must outlive the searches that
    // use them.
    m_pDeviceModel = pDeviceModel;
    m_pCommunicationModel = pCommunicationModel;
    return TRUE;
}

// Expects the handles from before and after the search. The device goes first because it runs over
// the communication: while it is open, the communication would still count as in use.
void CSearchManager::CloseReplaced(HANDLE hOldDevice, HANDLE hOldCommunication, HANDLE hNewDevice,
                                   HANDLE hNewCommunication)
{
    // An unchanged handle is kept. If the caller had device D over communication C and the search
    // found device E over C, D is closed and C stays open, because old and new communication are
    // equal.
    if (hOldDevice && hOldDevice != hNewDevice)
        m_pDeviceModel->CloseVirtualDevice(hOldDevice, hOldCommunication, nullptr);
    // Another drive, PLC or gateway of the host may still run over it: it then stays open.
    if (!hOldCommunication || hOldCommunication == hNewCommunication ||
        m_pDeviceModel->IsCommunicationInUse(hOldCommunication))
        return;
    // The name itself is not used. The call tells the two kinds of handle apart: one that has an
    // interface name is closed as a protocol stack, any other is tried as a gateway.
    std::string name;
    if (m_pCommunicationModel->GetInterfaceName(hOldCommunication, &name, nullptr))
        m_pCommunicationModel->CloseProtocolStack(hOldCommunication, nullptr);
    else
    {
        // Closing a gateway takes the handle of the communication beneath it. That communication
        // is only looked up here and is not closed; when the lookup fails, the gateway is not
        // closed either.
        HANDLE hBeneath = nullptr;
        if (m_pCommunicationModel->GetGatewayCommunicationHandle(hOldCommunication, &hBeneath, nullptr))
            m_pCommunicationModel->CloseGateway(hOldCommunication, hBeneath, nullptr);
    }
}

// A template, because the dialogs are of different classes and each caller passes its own lambda.
// It can be defined here since it is private and the methods that use it are all below.
template <class Dialog, class SetWanted>
const CDriveCommunicationSetting* CSearchManager::RunDialog(Dialog& dialog, const HANDLE* phFirst,
                                                            const HANDLE* phSecond, CCommandRoot* pProbe,
                                                            const char* label, DWORD dialogMode,
                                                            const FoundSettingCheck& check, SetWanted setWanted)
{
    // The pointers must be set, but the handles they point to may be null: a search can start with
    // nothing open.
    if (!m_pDeviceModel || !m_pCommunicationModel || !phFirst || !pProbe || !phSecond)
        return nullptr;
    dialog.SetModels(m_pDeviceModel, m_pCommunicationModel);
    if (!dialog.Init(*phFirst, *phSecond, pProbe, label, static_cast<int>(dialogMode)))
        return nullptr;
    dialog.SetFoundSettingCheck(check);
    // The handles are passed by value, as they were before the search, and the wanted setting is
    // complete before the modal run begins.
    setWanted(dialog, *phFirst, *phSecond);
    // The return value of the modal run is not looked at. Whether the search succeeded depends
    // only on the setting the dialog holds afterwards, not on how it was closed.
    dialog.DoModal();
    return dialog.GetFoundSetting();
}

BOOL CSearchManager::FindDirect(const char* label, HANDLE* phCommunication, CCommandRoot* pProbe,
                                std::string* pVirtualDeviceName, std::string* pDeviceName,
                                std::string* pProtocolStackName, std::string* pInterfaceName, std::string* pPortName,
                                DWORD* pBaudrate, DWORD* pTimeout, BYTE* pNodeId, HANDLE* phDevice, DWORD dialogMode,
                                const FoundSettingCheck& check)
{
    // Declared here and not in RunDialog because pFound points to a setting of the dialog, which
    // must last until the values are copied out.
    CSearchDeviceCommunicationDlg dialog;
    // The result is whether a setting was handed over: then it is also what is copied out.
    const CDriveCommunicationSetting* pFound = RunDialog(
        dialog, phCommunication, phDevice, pProbe, label, dialogMode, check,
        [&](CSearchDeviceCommunicationDlg& d, HANDLE hCommunication, HANDLE hDevice) {
            d.SetSearchSetting(hCommunication, hDevice, In(pVirtualDeviceName), In(pDeviceName),
                               In(pProtocolStackName), In(pInterfaceName), In(pPortName));
        });
    if (!pFound)
        return FALSE;
    // Both handles are saved first, since the next calls overwrite the caller's variables and
    // CloseReplaced needs old and new side by side. Neither pointer can be null at this point:
    // RunDialog would have returned null.
    const HANDLE hCommunication = *phCommunication;
    const HANDLE hDevice = *phDevice;
    pFound->GetDevice(phDevice, pVirtualDeviceName, pDeviceName, pNodeId);
    pFound->GetCommunication(phCommunication, pProtocolStackName, pInterfaceName, pPortName);
    // Baud rate, timeout and node id are results only. Their values on entry are not passed to the
    // dialog, so they do not narrow the search.
    pFound->GetBaudrateAndTimeout(pBaudrate, pTimeout);
    CloseReplaced(hDevice, hCommunication, *phDevice, *phCommunication);
    return TRUE;
}

// Uses the same dialog class as FindDirect, but with a gateway in the place of the communication:
// phCommunication holds a gateway handle on entry and again on return.
BOOL CSearchManager::FindViaGateway(const char* label, HANDLE* phCommunication, CCommandRoot* pProbe,
                                    std::string* pVirtualDeviceName, std::string* pDeviceName,
                                    std::string* pGatewayProtocolStackName, std::string* pGatewayName,
                                    HANDLE* phDevice, DWORD dialogMode, const FoundSettingCheck& check)
{
    CSearchDeviceCommunicationDlg dialog;
    const CDriveCommunicationSetting* pFound =
        RunDialog(dialog, phCommunication, phDevice, pProbe, label, dialogMode, check,
                  [&](CSearchDeviceCommunicationDlg& d, HANDLE hGateway, HANDLE hDevice) {
                      d.SetGatewaySearchSetting(hGateway, hDevice, In(pVirtualDeviceName), In(pDeviceName),
                                                In(pGatewayProtocolStackName), In(pGatewayName));
                  });
    if (!pFound)
        return FALSE;
    const HANDLE hGateway = *phCommunication;
    const HANDLE hDevice = *phDevice;
    // The node id is not asked for, as this search has no parameter to report it in.
    pFound->GetDevice(phDevice, pVirtualDeviceName, pDeviceName, nullptr);
    pFound->GetGateway(phCommunication, pGatewayProtocolStackName, pGatewayName);
    // The old gateway takes the communication's place here, so it too stays open while the model
    // reports it in use.
    CloseReplaced(hDevice, hGateway, *phDevice, *phCommunication);
    return TRUE;
}

BOOL CSearchManager::FindDeviceCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                             std::string* pVirtualDeviceName, std::string* pDeviceName,
                                             std::string* pProtocolStackName, std::string* pInterfaceName,
                                             std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                                             BYTE* pNodeId, HANDLE* phDevice, DWORD dialogMode, CErrorInfo*,
                                             const FoundSettingCheck& check)
{
    // The names are both input and output: FindDirect reads them as the wanted setting and
    // overwrites them with the found one.
    return FindDirect(kSearchingCommunication, phCommunication, pProbe, pVirtualDeviceName, pDeviceName,
                      pProtocolStackName, pInterfaceName, pPortName, pBaudrate, pTimeout, pNodeId, phDevice,
                      dialogMode, check);
}

BOOL CSearchManager::FindDriveCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                            std::string* pVirtualDeviceName, std::string* pDeviceName,
                                            std::string* pProtocolStackName, std::string* pInterfaceName,
                                            std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                                            BYTE* pNodeId, HANDLE* phDevice, DWORD dialogMode, CErrorInfo*,
                                            const FoundSettingCheck& check)
{
    return FindDirect(kSearchingDrive, phCommunication, pProbe, pVirtualDeviceName, pDeviceName, pProtocolStackName,
                      pInterfaceName, pPortName, pBaudrate, pTimeout, pNodeId, phDevice, dialogMode, check);
}

BOOL CSearchManager::FindPlcCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                          std::string* pVirtualDeviceName, std::string* pDeviceName,
                                          std::string* pProtocolStackName, std::string* pInterfaceName,
                                          std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout, BYTE* pNodeId,
                                          HANDLE* phDevice, DWORD dialogMode, CErrorInfo*,
                                          const FoundSettingCheck& check)
{
    return FindDirect(kSearchingPlc, phCommunication, pProbe, pVirtualDeviceName, pDeviceName, pProtocolStackName,
                      pInterfaceName, pPortName, pBaudrate, pTimeout, pNodeId, phDevice, dialogMode, check);
}

BOOL CSearchManager::FindDriveCommunicationViaGateway(HANDLE* phCommunication, CCommandRoot* pProbe,
                                                      std::string* pVirtualDeviceName, std::string* pDeviceName,
                                                      std::string* pGatewayProtocolStackName,
                                                      std::string* pGatewayName, HANDLE* phDevice, DWORD dialogMode,
                                                      CErrorInfo*, const FoundSettingCheck& check)
{
    // The protocol stack, interface and port beneath the gateway are neither asked for nor
    // reported; the caller gets the gateway's names and handle instead.
    return FindViaGateway(kSearchingDrive, phCommunication, pProbe, pVirtualDeviceName, pDeviceName,
                          pGatewayProtocolStackName, pGatewayName, phDevice, dialogMode, check);
}

BOOL CSearchManager::FindPlcCommunicationViaGateway(HANDLE* phCommunication, CCommandRoot* pProbe,
                                                    std::string* pVirtualDeviceName, std::string* pDeviceName,
                                                    std::string* pGatewayProtocolStackName, std::string* pGatewayName,
                                                    HANDLE* phDevice, DWORD dialogMode, CErrorInfo*,
                                                    const FoundSettingCheck& check)
{
    return FindViaGateway(kSearchingPlc, phCommunication, pProbe, pVirtualDeviceName, pDeviceName,
                          pGatewayProtocolStackName, pGatewayName, phDevice, dialogMode, check);
}

// Searches all three layers but reports two: the communication and the gateway. The device serves
// only to prove that the gateway passes the probe on.
BOOL CSearchManager::FindGatewayCommunication(HANDLE* phCommunication, CCommandRoot* pProbe,
                                              std::string* pVirtualDeviceName, std::string* pDeviceName,
                                              std::string* pGatewayProtocolStackName, std::string* pGatewayName,
                                              std::string* pProtocolStackName, std::string* pInterfaceName,
                                              std::string* pPortName, DWORD* pBaudrate, DWORD* pTimeout,
                                              HANDLE* phGateway, DWORD dialogMode, CErrorInfo*,
                                              const FoundSettingCheck& check)
{
    CSearchGatewayCommunicationDlg dialog;
    const CDriveCommunicationSetting* pFound =
        RunDialog(dialog, phCommunication, phGateway, pProbe, kSearchingGateway, dialogMode, check,
                  [&](CSearchGatewayCommunicationDlg& d, HANDLE, HANDLE) {
                      // The two handles are left out: unlike the other searches, this one
                      // describes the wanted setting by names alone.
                      d.SetSearchSetting(In(pVirtualDeviceName), In(pDeviceName), In(pGatewayProtocolStackName),
                                         In(pGatewayName), In(pProtocolStackName), In(pInterfaceName),
                                         In(pPortName));
                  });
    if (!pFound)
        return FALSE;
    const HANDLE hCommunication = *phCommunication;
    const HANDLE hGateway = *phGateway;
    HANDLE hFoundDevice = nullptr;
    // The device handle goes into a local variable and its names are not fetched, so the caller's
    // two device names are read as search input but never written.
    pFound->GetDevice(&hFoundDevice, nullptr, nullptr, nullptr);
    // Must come before the device is closed below, because that call needs the found gateway's
    // handle, which is written to phGateway here.
    pFound->GetGateway(phGateway, pGatewayProtocolStackName, pGatewayName);
    pFound->GetCommunication(phCommunication, pProtocolStackName, pInterfaceName, pPortName);
    pFound->GetBaudrateAndTimeout(pBaudrate, pTimeout);
    // The device that answered behind the gateway is not reported: it is not left open.
    if (hFoundDevice)
        m_pDeviceModel->CloseVirtualDevice(hFoundDevice, *phGateway, nullptr);
    // With null devices only the communication part of CloseReplaced runs, once per layer. The
    // gateway goes first because it runs over the communication, which would otherwise still be in
    // use. If gateway G over C is replaced by H over C, the first call closes G when nothing uses
    // it, and the second leaves C open as unchanged.
    CloseReplaced(nullptr, hGateway, nullptr, *phGateway);
    CloseReplaced(nullptr, hCommunication, nullptr, *phCommunication);
    return TRUE;
}
