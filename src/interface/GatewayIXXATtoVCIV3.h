#pragma once
// The driver gateway of IXXAT CAN adapters through the VCI V3 library ("vcinpl.dll"). The
// interface's gateway counts, names, opens and closes the adapter; each port's clone opens one
// CAN channel (a message channel and the controller of the same bus number) on the adapter that
// the interface's gateway opened, and moves frames through the CAN commands 0x10001-0x10003.

#include <memory>
#include <string>

#include "interface/DriverGateways.h"
#include "interface/VciV3Api.h"

class CDriverLibrary;
struct VciDeviceInfo;

class CGatewayIXXATtoVCIV3 : public CGatewayIToDrv
{
    DECLARE_DYNCREATE(CGatewayIXXATtoVCIV3)

public:
    CGatewayIXXATtoVCIV3();
    ~CGatewayIXXATtoVCIV3() override;

    // A new gateway (which loads the library for itself) working on this one's adapter.
    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;

    WORD GetDeviceCount() override;
    BOOL InitPortNameSelection(WORD boardNumber, WORD nameOffset) override;
    BOOL OpenInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo) override;
    BOOL CloseInterface(CErrorInfo* pErrorInfo) override;
    BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL ClosePort(CErrorInfo* pErrorInfo) override;
    BOOL ResetPort(CErrorInfo* pErrorInfo) override;
    // The names 1 and CAN1 both denote CAN1.
    BOOL IsPortNameValid(const std::string& portName) override;
    BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                         CErrorInfo* pErrorInfo) override;
    BOOL GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout) override;
    // A CAN channel has no framing modes: both fail with "Internal Error".
    BOOL SetPortMode(WORD portMode, CErrorInfo* pErrorInfo) override;
    BOOL GetPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo) override;
    // "IXXAT_" + the adapter's description + " %i" with board number + name offset.
    BOOL GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;
    BOOL GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;

    // The library file as the system's driver names it.
    static constexpr char k_LibraryName[] = "vcinpl.dll";

    // The polling of one receive, and how long one read waits in the driver.
    static constexpr DWORD k_ReadWaitMs = 100;

private:
    BOOL LoadVciV3Driver();
    void UnloadDriver();
    BOOL IsLoaded() const { return m_loaded; }
    BOOL RaiseNotLoaded(CErrorInfo* pErrorInfo);
    BOOL Raise(DWORD errorCode, CErrorInfo* pErrorInfo);

    // Walks the library's device list up to the device at position target (to its end when
    // target is negative); *pCount gets the number of devices seen, *pInfo the target's record.
    // TRUE when the target was found (or, for a full walk, always); *pClosed tells whether the
    // enumerator closed cleanly.
    BOOL WalkDevices(int target, VciDeviceInfo* pInfo, WORD* pCount, BOOL* pClosed);
    BOOL BuildInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset);
    BOOL ApplyBitTiming(DWORD baudrate);

    BOOL TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData, DWORD dataLength,
                       DWORD timeout, CErrorInfo* pErrorInfo);
    // filtered: only data or remote frames (per rtrFilter) of the 11-bit identifier are
    // delivered.
    BOOL ReceiveFrame(bool filtered, DWORD cobIdFilter, BOOL rtrFilter, DWORD timeout,
                      DWORD* pCobId, BOOL* pRtr, BYTE* pDlc, BYTE data[8], DWORD* pDataLength,
                      CErrorInfo* pErrorInfo);
    BOOL ProcessTransmit(CCommandRoot* pCommand);
    BOOL ProcessReceive(CCommandRoot* pCommand, bool filtered);

    HANDLE m_hDevice = nullptr;
    HANDLE m_hControl = nullptr;
    HANDLE m_hChannel = nullptr;
    WORD m_nameOffset = 0;
    std::unique_ptr<CDriverLibrary> m_pLibrary;
    BOOL m_loaded = FALSE;

#define ZUNA_VCIV3_DECLARE_MEMBER(name, result, params) VciV3_##name m_p_##name = nullptr;
    ZUNA_VCIV3_ENTRY_POINTS(ZUNA_VCIV3_DECLARE_MEMBER)
#undef ZUNA_VCIV3_DECLARE_MEMBER
};
