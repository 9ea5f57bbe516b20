#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/UsbDriverGateways.h"
#include "interface/UsbTransfer.h"
#include "platform/CriticalSection.h"

IMPLEMENT_DYNCREATE(CGatewayUsbToHidDrv, CGatewayUsbDriver)

namespace
{
const char k_HidInterfaceName[] = "HID";
const char k_HidLibrary[] = "hid.dll";
const char k_SetupLibrary[] = "setupapi.dll";
// Only the controllers' own HID devices.
const char k_OwnVendorTag[] = "vid_c251";
constexpr DWORD k_HidBaudrate = 1000000;
constexpr DWORD k_HidDefaultTimeout = 500;
// A USB serial number has at most 126 characters, up to three bytes each as 8-bit text.
constexpr size_t k_SerialNumberSpace = 512;

// A read of this many bytes takes them from byte 1 of the report; any other from byte 5.
constexpr DWORD k_HeaderReadSize = 4;
constexpr DWORD k_HeaderOffset = 1;
constexpr DWORD k_DataOffset = 5;

// One report a driver call, no second try.
constexpr SChunkRule k_Reports{CGatewayUsbToHidDrv::k_OutputDataSize, 1, true};

CCriticalSection& HidLock()
{
    static CCriticalSection lock;
    return lock;
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

CGatewayUsbToHidDrv::CGatewayUsbToHidDrv()
    : TUsbRegistryGateway(k_HidInterfaceName, k_Producer_GatewayUsbToHidDrv, HidLock(),
                          k_HidBaudrate, k_HidDefaultTimeout,
                          // One report holds at most 49 bytes: anything larger is refused
                          // before the driver is asked.
                          {.needsOpenDevice = false,
                           .read = {k_Error_ReadingUsbData, k_InputReportSize, false}})
{
    LoadDrivers();
    if (AreDriverFunctionsLoaded())
        m_pHidD_GetHidGuid(&m_hidClass);
}

CGatewayUsbToHidDrv::~CGatewayUsbToHidDrv()
{
    UnloadDrivers();
}

BOOL CGatewayUsbToHidDrv::LoadDrivers()
{
#define ZUNA_RESOLVE_CALLED(name, result, parameters) \
    if (!library.GetEntryPoint(#name, m_p##name))     \
        complete = false;
#define ZUNA_RESOLVE_PRESENT(name)                          \
    if (!(m_p##name = library.GetEntryPoint(#name)))        \
        complete = false;
    // A library that lacks one of its entry points is freed again.
    auto load = [](CDriverLibrary& library, const char* libraryName, auto resolve) {
        if (library.Load(libraryName) && !resolve(library))
            library.Unload();
    };
    load(m_hidLibrary, k_HidLibrary, [this](CDriverLibrary& library) {
        bool complete = true;
        ZUNA_HID_ENTRY_POINTS(ZUNA_RESOLVE_CALLED, ZUNA_RESOLVE_PRESENT)
        return complete;
    });
    load(m_setupLibrary, k_SetupLibrary, [this](CDriverLibrary& library) {
        bool complete = true;
        ZUNA_SETUPAPI_ENTRY_POINTS(ZUNA_RESOLVE_CALLED, ZUNA_RESOLVE_PRESENT)
        return complete;
    });
#undef ZUNA_RESOLVE_CALLED
#undef ZUNA_RESOLVE_PRESENT
    return AreDriverFunctionsLoaded();
}

void CGatewayUsbToHidDrv::UnloadDrivers()
{
#define ZUNA_CLEAR(name, ...) m_p##name = nullptr;
    ZUNA_HID_ENTRY_POINTS(ZUNA_CLEAR, ZUNA_CLEAR)
    ZUNA_SETUPAPI_ENTRY_POINTS(ZUNA_CLEAR, ZUNA_CLEAR)
#undef ZUNA_CLEAR
    m_hidLibrary.Unload();
    m_setupLibrary.Unload();
}

BOOL CGatewayUsbToHidDrv::GetMissingDriverLibrary(std::string* pName) const
{
    if (AreDriverFunctionsLoaded())
        return FALSE;
    // The HID library is named while it is missing or incomplete, then the setup library.
    bool hidComplete = m_hidLibrary.IsLoaded();
#define ZUNA_CHECK(name, ...) \
    if (!m_p##name)           \
        hidComplete = false;
    ZUNA_HID_ENTRY_POINTS(ZUNA_CHECK, ZUNA_CHECK)
#undef ZUNA_CHECK
    if (pName)
        *pName = DriverSharedObjectName(hidComplete ? k_SetupLibrary : k_HidLibrary);
    return TRUE;
}

BOOL CGatewayUsbToHidDrv::AreDriverFunctionsLoaded() const
{
    if (!m_hidLibrary.IsLoaded() || !m_setupLibrary.IsLoaded())
        return FALSE;
    bool complete = true;
#define ZUNA_CHECK(name, ...) \
    if (!m_p##name)           \
        complete = false;
    ZUNA_HID_ENTRY_POINTS(ZUNA_CHECK, ZUNA_CHECK)
    ZUNA_SETUPAPI_ENTRY_POINTS(ZUNA_CHECK, ZUNA_CHECK)
#undef ZUNA_CHECK
    return complete ? TRUE : FALSE;
}

// ---- Devices and port names -----------------------------------------------------------------

BOOL CGatewayUsbToHidDrv::EnumerateDevices(CHidDeviceInfoList* pDevices)
{
    if (!AreDriverFunctionsLoaded() || !pDevices)
        return FALSE;
    pDevices->clear();
    m_pHidD_GetHidGuid(&m_hidClass);
    HDEVINFO devices = m_pSetupDiGetClassDevsA(&m_hidClass, nullptr, nullptr,
                                               DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (devices == ZUNA_INVALID_HDEVINFO)
        return FALSE;
    for (uint32_t index = 0;; ++index)
    {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof(interfaceData);
        if (!m_pSetupDiEnumDeviceInterfaces(devices, nullptr, &m_hidClass, index, &interfaceData))
            break;
        uint32_t required = 0;
        m_pSetupDiGetDeviceInterfaceDetailA(devices, &interfaceData, nullptr, 0, &required, nullptr);
        // A size the driver gives is checked before it is used: at least the record itself and
        // no more than a path can sensibly be.
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) || required > 0x10000)
            continue;
        // Aligned storage for the record, with a zero after the last byte given.
        std::vector<uint32_t> storage(required / sizeof(uint32_t) + 2, 0);
        auto* pDetail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
        pDetail->cbSize = k_DeviceInterfaceDetailSize;
        if (!m_pSetupDiGetDeviceInterfaceDetailA(devices, &interfaceData, pDetail, required,
                                                 nullptr, nullptr))
            continue;
        const size_t pathSpace = required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
        const std::string path(pDetail->DevicePath, strnlen(pDetail->DevicePath, pathSpace));
        if (path.find(k_OwnVendorTag) == std::string::npos)
            continue;
        CHidDeviceInfo device;
        device.devicePath = UpperCase(path);
        // The serial number tells a device that comes back under another path from a new one:
        // its locked record takes it again and its open port is reopened.
        char serialNumber[k_SerialNumberSpace] = {};
        if (m_pHidL_GetSerialNumber(path.c_str(), serialNumber, sizeof(serialNumber)))
            device.serialNumber.assign(serialNumber, strnlen(serialNumber, sizeof(serialNumber)));
        pDevices->push_back(device);
    }
    m_pSetupDiDestroyDeviceInfoList(devices);
    // A serial number that two devices share tells neither apart: both go without it, so that
    // one cannot take the other's locked record.
    std::vector<std::string> shared;
    for (const CHidDeviceInfo& device : *pDevices)
    {
        if (!device.serialNumber.empty() &&
            std::count_if(pDevices->begin(), pDevices->end(), [&](const CHidDeviceInfo& other) {
                return other.serialNumber == device.serialNumber;
            }) > 1)
            shared.push_back(device.serialNumber);
    }
    for (CHidDeviceInfo& device : *pDevices)
    {
        if (std::find(shared.begin(), shared.end(), device.serialNumber) != shared.end())
            device.serialNumber.clear();
    }
    return TRUE;
}

void CGatewayUsbToHidDrv::MarkInRegistry(const std::string& portName, BOOL mark)
{
    if (m_pRegistry)
        m_pRegistry->SetLocked(portName, mark);
}

// ---- The connection -------------------------------------------------------------------------

BOOL CGatewayUsbToHidDrv::OpenDevice(const std::string& portName, CErrorInfo* pErrorInfo)
{
    std::string path;
    DWORD locationId = 0;
    if (!m_pRegistry || !m_pRegistry->FindDevicePath(portName, &path, &locationId))
        return FailWith(k_Error_OpeningPort, pErrorInfo);
    if (locationId == 0)
    {
        RefreshRecord(portName);
        m_pRegistry->FindDevicePath(portName, &path, &locationId);
    }
    uint32_t systemError = 0;
    void* hDevice = m_pHidL_OpenDevice(path.c_str(), &systemError);
    if (!hDevice)
    {
        ClosePortQuietly();
        // The system's number of the failure passes on, but for a device that another opener
        // holds: that is named, since the number has no text.
        const DWORD code = systemError == k_HidErrorSharingViolation ? k_Error_PortInUse
                           : systemError                                ? systemError
                                                                        : k_Error_OpeningPort;
        RaiseGatewayError(*this, code, pErrorInfo);
        return FALSE;
    }
    m_hDevice = hDevice;
    if (!ApplySettings(m_baudrate, m_timeout, FALSE, pErrorInfo))
    {
        ClosePortQuietly();
        return FALSE;
    }
    return TRUE;
}

bool CGatewayUsbToHidDrv::CloseDevice()
{
    return m_pHidL_CloseDevice(m_hDevice) != FALSE;
}

BOOL CGatewayUsbToHidDrv::ResetPort(CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!m_hDevice)
        return FailWith(k_Error_PortNotOpen, pErrorInfo);
    if (!AreDriverFunctionsLoaded())
        return FailWith(k_Error_ResettingPort, pErrorInfo);
    m_pHidD_FlushQueue(m_hDevice);
    return TRUE;
}

bool CGatewayUsbToHidDrv::ChangeSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged)
{
    m_timeout = timeout;
    m_baudrate = baudrate;
    if (onlyIfChanged && m_configured)
        return true;
    if (!SetPortMode(m_portMode, nullptr))
        return false;
    m_pHidD_FlushQueue(m_hDevice);
    m_configured = TRUE;
    return true;
}

// ---- Transfers ------------------------------------------------------------------------------

BOOL CGatewayUsbToHidDrv::WriteData(const BYTE* pData, DWORD size, DWORD* pWritten,
                                    CErrorInfo* pErrorInfo)
{
    // One report carries 17 data bytes; longer data goes out in as many reports as it needs,
    // never copied past the report. A report the driver does not take whole ends the write.
    auto write = [&](DWORD offset, DWORD chunk, DWORD* pMoved) {
        std::memset(m_outputReport, 0, sizeof(m_outputReport));
        m_outputReport[0] = 0;
        std::memcpy(m_outputReport + 1, pData + offset, chunk);
        uint32_t written = 0;
        if (!m_pHidL_WriteReport(m_hDevice, m_outputReport, k_OutputReportSize, &written))
            return false;
        *pMoved = written == k_OutputReportSize ? chunk : written;
        return true;
    };
    return WriteInChunks(pData, size, pWritten, k_Reports, write, pErrorInfo);
}

BOOL CGatewayUsbToHidDrv::ReadData(BYTE* pData, DWORD size, DWORD* pRead, CErrorInfo* pErrorInfo)
{
    if (!BeginDeviceTransfer(pData, size, pRead, pErrorInfo))
        return FALSE;
    const DWORD offset = size == k_HeaderReadSize ? k_HeaderOffset : k_DataOffset;
    // A read never takes more than one report holds past its offset.
    if (size > k_InputReportSize - offset)
        return FailWith(k_Error_ReadingUsbData, pErrorInfo);
    uint32_t length = 0;
    // Bounded by the time-out: a silent device must not hold the HID lock for ever.
    const bool received =
        m_pHidL_ReadReport(m_hDevice, m_inputReport, k_InputReportSize, &length, m_timeout) &&
        length == k_InputReportSize;
    // Only reports without an id carry the stream; another report gives nothing.
    const bool succeeded = received && m_inputReport[0] == 0;
    if (succeeded)
    {
        std::memcpy(pData, m_inputReport + offset, size);
        *pRead = size;
    }
    return EndRead(succeeded, pData, size, pRead, k_Error_ReadingUsbData, pErrorInfo);
}

// ---- Commands -------------------------------------------------------------------------------

BOOL CGatewayUsbToHidDrv::ProcessDriverCommand(CCommandRoot* pCommand)
{
    switch (pCommand->GetCommandId())
    {
    case k_UsbRescan:
    case k_UsbReload:
    {
        if (!LockForTransfer(pCommand))
            return FALSE;
        if (pCommand->GetCommandId() == k_UsbReload)
        {
            WORD ids[2] = {};
            pCommand->GetParameterData(0, &ids[0], sizeof(ids[0]));
            pCommand->GetParameterData(1, &ids[1], sizeof(ids[1]));
        }
        CErrorInfo error;
        const DWORD code = !AreDriverFunctionsLoaded()              ? k_Error_DriverLibraryNotLoaded
                           : pCommand->GetCommandId() == k_UsbRescan ? k_Error_RescanningUsbDevices
                                                                     : k_Error_ReloadingUsbDevices;
        RaiseGatewayError(*this, code, &error);
        pCommand->SetStatus(FALSE, &error);
        Unlock();
        return FALSE;
    }
    default:
        return FALSE;
    }
}
