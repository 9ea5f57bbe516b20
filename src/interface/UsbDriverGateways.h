#pragma once
// The driver gateways of the interfaces "USB" (FTDI converters through the D2XX library) and
// "HID" (the controllers' HID devices through the HID and device-setup libraries). Both carry
// the USB interface commands for the serial protocol above and name their ports through the
// device registries.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "interface/DriverGateways.h"
#include "interface/Ftd2xxDriver.h"
#include "interface/HidDeviceRegistry.h"
#include "interface/HidDriver.h"
#include "interface/UsbDeviceRegistry.h"
#include "interface/UsbTransfer.h"
#include "platform/DriverLibrary.h"

class CCriticalSection;

// What the two share: one device handle that a port opens through the interface's registry;
// the port names the registry gives, the close that takes the registry's mark off again, the
// reopen that keeps it and the command entry. All of it runs under a lock that every gateway of
// the leaf's kind in the process shares, so that no two driver operations overlap. Each leaf
// supplies its driver's calls.
class CGatewayUsbDriver : public CGatewayFixedInterface
{
    DECLARE_DYNAMIC(CGatewayUsbDriver)

public:
    ~CGatewayUsbDriver() override;

    // Under the lock: the stream commands through the leaf's WriteData and ReadData, by the
    // leaf's stream rule; any other id through the leaf's ProcessDriverCommand.
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitPortNameSelection(WORD boardNumber, WORD nameOffset) override;
    BOOL UpdatePortNameSelection(const CPortList& portsInUse) override;
    // The device opened and configured through the leaf; with its mark in the registry.
    BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    // Without the marks in the registry: it keeps the device marked as this port's throughout.
    BOOL ReopenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL ClosePort(CErrorInfo* pErrorInfo) override;
    // Under the lock, as ApplySettings.
    BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                         CErrorInfo* pErrorInfo) override;
    // The stored mode decides, not the one given: the devices speak only mode 0, which the leaf
    // sets up on the open device.
    BOOL SetPortMode(WORD portMode, CErrorInfo* pErrorInfo) override;

    virtual BOOL AreDriverFunctionsLoaded() const = 0;

protected:
    // How a leaf takes the stream commands "WriteData" and "ReadData".
    struct SStreamRule
    {
        // Without an open device both stay untouched.
        bool needsOpenDevice;
        SReadRule read;
    };
    // The one baud rate offered is also the default.
    CGatewayUsbDriver(const char* interfaceName, const char* producerName, CCriticalSection& lock,
                      DWORD baudrate, DWORD defaultTimeout, const SStreamRule& streamRule);

    // Closes the device, if any, without an error record.
    BOOL ClosePortQuietly();
    // "Driver Library not loaded" or "Port not open" raised when the driver or the device is
    // missing.
    BOOL RequireOpenDevice(CErrorInfo* pErrorInfo);
    // The settings changed through the leaf (all of them, or with onlyIfChanged those that
    // differ) and traced, the lock held; "Configuring Port Settings" without the driver or the
    // device, or when the leaf fails.
    BOOL ApplySettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged, CErrorInfo* pErrorInfo);
    // The checks a stream transfer starts with (BeginTransfer), with this gateway's driver and
    // device.
    BOOL BeginDeviceTransfer(const void* pData, DWORD size, DWORD* pDone, CErrorInfo* pErrorInfo)
    {
        return BeginTransfer(*this, AreDriverFunctionsLoaded(), m_hDevice != nullptr, pData, size,
                             pDone, pErrorInfo);
    }
    // A stream write in the rule's chunks through step (as TransferInChunks takes it), between
    // the checks and the end of the transfer ("Error writing USB Data" when it failed).
    template <class Step>
    BOOL WriteInChunks(const BYTE* pData, DWORD size, DWORD* pWritten, const SChunkRule& rule,
                       Step&& step, CErrorInfo* pErrorInfo)
    {
        if (!BeginDeviceTransfer(pData, size, pWritten, pErrorInfo))
            return FALSE;
        const bool succeeded = TransferInChunks(size, rule, pWritten, step);
        return EndWrite(succeeded, pData, size, pWritten, k_Error_WritingUsbData, pErrorInfo);
    }

    CCriticalSection& m_lock;
    void* m_hDevice = nullptr;
    BOOL m_configured = FALSE;

private:
    // Opens and configures the device of the port, under the lock, the driver there and no
    // device open; a failure leaves none open.
    virtual BOOL OpenDevice(const std::string& portName, CErrorInfo* pErrorInfo) = 0;
    // The registry's port names after the devices present were brought into it.
    virtual BOOL ListPortNames(const CPortList& portsInUse, CStringArray* pNames) = 0;
    virtual bool CloseDevice() = 0;
    // The leaf's part of ApplySettings, with the driver and the device there.
    virtual bool ChangeSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged) = 0;
    // The leaf's part of SetPortMode, under the lock; nothing to set up here.
    virtual BOOL ApplyPortMode(CErrorInfo* pErrorInfo);
    // Marks a port in the registry as opened by this process (or takes the mark off).
    virtual void MarkInRegistry(const std::string& portName, BOOL mark) = 0;
    // A second try after an open of the reopen failed; none here.
    virtual BOOL OpenAgain(const std::string& portName, CErrorInfo* pErrorInfo);
    // The stream transfers of the stream commands.
    virtual BOOL WriteData(const BYTE* pData, DWORD size, DWORD* pWritten,
                           CErrorInfo* pErrorInfo) = 0;
    virtual BOOL ReadData(BYTE* pData, DWORD size, DWORD* pRead, CErrorInfo* pErrorInfo) = 0;
    // The leaf's other commands, the lock held and the command taken; FALSE for an id it does
    // not serve.
    virtual BOOL ProcessDriverCommand(CCommandRoot* pCommand) = 0;
    BOOL UpdatePortNames(const CPortList& portsInUse);

    const SStreamRule m_streamRule;
    BOOL m_markRegistry = TRUE;
};

// A leaf of its driver (Leaf) that names its ports through a device registry of the interface
// (Registry, which takes the devices found as a DeviceList): the registry, which every clone
// shares, and the port names it gives once the devices present were brought into it. The leaf
// lists the devices its driver sees.
template <class Leaf, class Registry, class DeviceList>
class TUsbRegistryGateway : public CGatewayUsbDriver
{
public:
    // A copy that works through the same registry.
    CGateway* Clone() override
    {
        auto* pClone = NewCopy<Leaf>();
        pClone->m_pRegistry = m_pRegistry;
        return pClone;
    }
    // The interface's registry; shared, so that a port copy outliving its manager stays sound.
    BOOL SetDeviceRegistry(std::shared_ptr<Registry> pRegistry)
    {
        m_pRegistry = std::move(pRegistry);
        return TRUE;
    }

protected:
    using CGatewayUsbDriver::CGatewayUsbDriver;
    using TDeviceList = DeviceList;

    // The devices the driver sees now; FALSE when they cannot be listed.
    virtual BOOL EnumerateDevices(DeviceList* pDevices) = 0;
    // Brings the port's record up to date with the devices present, when they can be listed;
    // only with a registry.
    void RefreshRecord(const std::string& portName)
    {
        DeviceList devices;
        if (EnumerateDevices(&devices))
            m_pRegistry->RefreshRecordFromDevices(devices, portName);
    }

    std::shared_ptr<Registry> m_pRegistry;

private:
    BOOL ListPortNames(const CPortList& portsInUse, CStringArray* pNames) override
    {
        DeviceList devices;
        if (!m_pRegistry || !EnumerateDevices(&devices) ||
            !m_pRegistry->UpdateDeviceList(devices, portsInUse))
            return FALSE;
        m_pRegistry->GetPortNameList(pNames);
        return TRUE;
    }
};

// The steps every leaf of TUsbRegistryGateway implements for its driver: the reset, whether its
// library is there, and (private) listing, opening, closing and setting up its devices, marking
// one in the registry, the stream transfers and its further commands. A leaf puts what its
// driver does differently in a comment above the line.
#define ZUNA_USB_DRIVER_OVERRIDES                                                                \
public:                                                                                          \
    BOOL ResetPort(CErrorInfo* pErrorInfo) override;                                             \
    BOOL AreDriverFunctionsLoaded() const override;                                              \
    BOOL GetMissingDriverLibrary(std::string* pName) const override;                             \
                                                                                                 \
private:                                                                                         \
    BOOL EnumerateDevices(TDeviceList* pDevices) override;                                       \
    BOOL OpenDevice(const std::string& portName, CErrorInfo* pErrorInfo) override;               \
    bool CloseDevice() override;                                                                 \
    bool ChangeSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged) override;             \
    void MarkInRegistry(const std::string& portName, BOOL mark) override;                        \
    BOOL WriteData(const BYTE* pData, DWORD size, DWORD* pWritten, CErrorInfo* pErrorInfo)       \
        override;                                                                                \
    BOOL ReadData(BYTE* pData, DWORD size, DWORD* pRead, CErrorInfo* pErrorInfo) override;       \
    BOOL ProcessDriverCommand(CCommandRoot* pCommand) override;

class CGatewayUSBToFtd2xxDrv
    : public TUsbRegistryGateway<CGatewayUSBToFtd2xxDrv, CUsbDeviceInfoHandling, CUsbDeviceInfoList>
{
    DECLARE_DYNCREATE(CGatewayUSBToFtd2xxDrv)
    // Here:
    // - the devices listed are those in the registry's filter;
    // - the further commands are the EEPROM commands, Rescan and Reload.
    ZUNA_USB_DRIVER_OVERRIDES

public:
    CGatewayUSBToFtd2xxDrv();
    // An open device is not closed here: the owner closes the port first.
    ~CGatewayUSBToFtd2xxDrv() override;

    // At most this many bytes go to the driver per call.
    static constexpr DWORD k_MaxChunk = 62;
    static constexpr DWORD k_WriteTimeoutMs = 200;

private:
    BOOL LoadDriver();
    void UnloadDriver();
    // 8 data bits, no flow control, the shortest latency and 4096-byte transfers.
    BOOL ApplyPortMode(CErrorInfo* pErrorInfo) override;
    // The driver reloaded before the second open.
    BOOL OpenAgain(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL Drain();
    // The EEPROM as it is, for both EEPROM commands; FALSE, with the error raised, when the
    // driver or the read fails.
    BOOL ReadEeprom(FT_PROGRAM_DATA* pData, char (*pTexts)[k_FtEepromTextSize],
                    CErrorInfo* pErrorInfo);
    BOOL ProcessEepromRead(CCommandRoot* pCommand);
    BOOL ProcessEepromProgram(CCommandRoot* pCommand);
    // Rescan and Reload: one driver call, refused unless the library has both.
    BOOL ProcessDriverCall(CCommandRoot* pCommand, DWORD failure,
                           const std::function<FT_STATUS()>& call);
    BOOL ProcessRescan(CCommandRoot* pCommand);
    BOOL ProcessReload(CCommandRoot* pCommand);

    CDriverLibrary m_library;
#define ZUNA_DECLARE_FT(name, required, parameters) FT_STATUS(*m_p##name) parameters = nullptr;
    ZUNA_FTD2XX_ENTRY_POINTS(ZUNA_DECLARE_FT)
#undef ZUNA_DECLARE_FT
};

class CGatewayUsbToHidDrv
    : public TUsbRegistryGateway<CGatewayUsbToHidDrv, CHidDeviceInfoHandling, CHidDeviceInfoList>
{
    DECLARE_DYNCREATE(CGatewayUsbToHidDrv)
    // Here:
    // - the devices listed are the controllers' own HID devices; a serial number that two share
    //   is dropped from both;
    // - the device has neither setting: both are only kept (the time-out bounds the reads);
    // - the further commands are Rescan and Reload, which this driver does not serve.
    ZUNA_USB_DRIVER_OVERRIDES

public:
    CGatewayUsbToHidDrv();
    ~CGatewayUsbToHidDrv() override;

    static constexpr DWORD k_OutputReportSize = 18;
    static constexpr DWORD k_InputReportSize = 54;
    // Data bytes of one output report after its id.
    static constexpr DWORD k_OutputDataSize = k_OutputReportSize - 1;

private:
    BOOL LoadDrivers();
    void UnloadDrivers();

    CDriverLibrary m_hidLibrary;
    CDriverLibrary m_setupLibrary;
#define ZUNA_DECLARE_CALLED(name, result, parameters) result(*m_p##name) parameters = nullptr;
#define ZUNA_DECLARE_PRESENT(name) void* m_p##name = nullptr;
    ZUNA_HID_ENTRY_POINTS(ZUNA_DECLARE_CALLED, ZUNA_DECLARE_PRESENT)
    ZUNA_SETUPAPI_ENTRY_POINTS(ZUNA_DECLARE_CALLED, ZUNA_DECLARE_PRESENT)
#undef ZUNA_DECLARE_CALLED
#undef ZUNA_DECLARE_PRESENT
    HID_GUID m_hidClass{};
    BYTE m_outputReport[k_OutputReportSize] = {};
    BYTE m_inputReport[k_InputReportSize] = {};
};
