#pragma once
// The driver gateways of the interfaces "USB" (FTDI converters through the D2XX library) and
// "HID" (the controllers' HID devices through the HID and device-setup libraries). Both carry
// the USB interface commands for the serial protocol above and name their ports through the
// device registries.

#include <memory>
#include <string>
#include <vector>

#include "interface/DriverGateways.h"
#include "interface/Ftd2xxDriver.h"
#include "interface/HidDeviceRegistry.h"
#include "interface/HidDriver.h"
#include "interface/UsbDeviceRegistry.h"
#include "platform/DriverLibrary.h"

class CGatewayUSBToFtd2xxDrv : public CGatewayIToDrv
{
    DECLARE_DYNCREATE(CGatewayUSBToFtd2xxDrv)

public:
    CGatewayUSBToFtd2xxDrv();
    // An open device is not closed here: the owner closes the port first.
    ~CGatewayUSBToFtd2xxDrv() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;
    BOOL InitPortNameSelection(WORD boardNumber, WORD nameOffset) override;
    BOOL UpdatePortNameSelection(const CPortList& portsInUse) override;
    BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL ReopenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL ClosePort(CErrorInfo* pErrorInfo) override;
    BOOL ResetPort(CErrorInfo* pErrorInfo) override;
    BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                         CErrorInfo* pErrorInfo) override;
    BOOL GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout) override;
    BOOL SetPortMode(WORD portMode, CErrorInfo* pErrorInfo) override;
    BOOL GetPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo) override;
    BOOL GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;
    BOOL GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;

    // The interface's registry; shared, so that a port copy outliving its manager stays sound.
    void SetDeviceRegistry(std::shared_ptr<CUsbDeviceInfoHandling> pRegistry);

    BOOL AreDriverFunctionsLoaded() const;

    // At most this many bytes go to the driver per call.
    static constexpr DWORD k_MaxChunk = 62;
    static constexpr DWORD k_WriteTimeoutMs = 200;

private:
    BOOL LoadDriver();
    void UnloadDriver();
    BOOL EnumerateDevices(CUsbDeviceInfoList* pDevices);
    BOOL UpdatePortNames(const CPortList& portsInUse);
    BOOL Drain();
    BOOL WriteData(const BYTE* pData, DWORD size, DWORD* pWritten, CErrorInfo* pErrorInfo);
    BOOL ReadData(BYTE* pData, DWORD size, DWORD* pRead, CErrorInfo* pErrorInfo);
    BOOL ReadEeprom(FT_PROGRAM_DATA* pData, char (*pTexts)[k_FtEepromTextSize]);
    BOOL ProcessWriteData(CCommandRoot* pCommand);
    BOOL ProcessReadData(CCommandRoot* pCommand);
    BOOL ProcessEepromRead(CCommandRoot* pCommand);
    BOOL ProcessEepromProgram(CCommandRoot* pCommand);
    BOOL ProcessRescan(CCommandRoot* pCommand);
    BOOL ProcessReload(CCommandRoot* pCommand);
    BOOL ClosePortQuietly();

    CDriverLibrary m_library;
#define ZUNA_DECLARE_FT(name, required, parameters) FT_STATUS(*m_p##name) parameters = nullptr;
    ZUNA_FTD2XX_ENTRY_POINTS(ZUNA_DECLARE_FT)
#undef ZUNA_DECLARE_FT
    FT_HANDLE m_hDevice = nullptr;
    BOOL m_configured = FALSE;
    BOOL m_markOpener = TRUE;
    std::shared_ptr<CUsbDeviceInfoHandling> m_pRegistry;
};

class CGatewayUsbToHidDrv : public CGatewayIToDrv
{
    DECLARE_DYNCREATE(CGatewayUsbToHidDrv)

public:
    CGatewayUsbToHidDrv();
    ~CGatewayUsbToHidDrv() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;
    BOOL InitPortNameSelection(WORD boardNumber, WORD nameOffset) override;
    BOOL UpdatePortNameSelection(const CPortList& portsInUse) override;
    BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL ReopenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL ClosePort(CErrorInfo* pErrorInfo) override;
    BOOL ResetPort(CErrorInfo* pErrorInfo) override;
    BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                         CErrorInfo* pErrorInfo) override;
    BOOL GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout) override;
    BOOL SetPortMode(WORD portMode, CErrorInfo* pErrorInfo) override;
    BOOL GetPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo) override;
    BOOL GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;
    BOOL GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;

    BOOL SetDeviceRegistry(std::shared_ptr<CHidDeviceInfoHandling> pRegistry);

    BOOL AreDriverFunctionsLoaded() const;

    static constexpr DWORD k_OutputReportSize = 18;
    static constexpr DWORD k_InputReportSize = 54;
    // Data bytes of one output report after its id.
    static constexpr DWORD k_OutputDataSize = k_OutputReportSize - 1;

private:
    BOOL LoadDrivers();
    void UnloadDrivers();
    BOOL EnumerateDevices(CHidDeviceInfoList* pDevices);
    BOOL UpdatePortNames(const CPortList& portsInUse);
    BOOL ApplySettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged, CErrorInfo* pErrorInfo);
    BOOL WriteData(const BYTE* pData, DWORD size, DWORD* pWritten, CErrorInfo* pErrorInfo);
    BOOL ReadData(BYTE* pData, DWORD size, DWORD* pRead, CErrorInfo* pErrorInfo);
    BOOL ProcessWriteData(CCommandRoot* pCommand);
    BOOL ProcessReadData(CCommandRoot* pCommand);
    BOOL ClosePortQuietly();

    CDriverLibrary m_hidLibrary;
    CDriverLibrary m_setupLibrary;
#define ZUNA_DECLARE_CALLED(name, result, parameters) result(*m_p##name) parameters = nullptr;
#define ZUNA_DECLARE_PRESENT(name) void* m_p##name = nullptr;
    ZUNA_HID_ENTRY_POINTS(ZUNA_DECLARE_CALLED, ZUNA_DECLARE_PRESENT)
    ZUNA_SETUPAPI_ENTRY_POINTS(ZUNA_DECLARE_CALLED, ZUNA_DECLARE_PRESENT)
#undef ZUNA_DECLARE_CALLED
#undef ZUNA_DECLARE_PRESENT
    HID_GUID m_hidClass{};
    void* m_hDevice = nullptr;
    BOOL m_configured = FALSE;
    BOOL m_markLocked = TRUE;
    BYTE m_outputReport[k_OutputReportSize] = {};
    BYTE m_inputReport[k_InputReportSize] = {};
    std::shared_ptr<CHidDeviceInfoHandling> m_pRegistry;
};
