/*
 * Drives FTDI USB converters through the functions of the ftd2xx library, which are looked up by
 * name at run time. A port name leads through the device registry to a location id or serial
 * number, by which the device is opened, configured and emptied of old input; a step that fails
 * closes it again. Transfers then run in chunks on that one handle. The EEPROM, rescan and reload
 * commands share a pattern: take the transfer lock, do the work, store status and results in the
 * command, unlock.
 */
#include <cstring>
#include <functional>
#include <mutex>

#include "core/CommandRoot.h"
#include "commands/CommandIds.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/UsbDriverGateways.h"
#include "interface/UsbTransfer.h"
#include "platform/CriticalSection.h"

IMPLEMENT_DYNCREATE(CGatewayUSBToFtd2xxDrv, CGatewayUsbDriver)

namespace
{
const char k_UsbInterfaceName[] = "USB";
const char k_Ftd2xxLibrary[] = "ftd2xx.dll";
constexpr DWORD k_UsbBaudrate = 1000000;
constexpr DWORD k_UsbDefaultTimeout = 500;
constexpr int k_MaxFailuresInARow = 3;
// A short chunk is followed by the rest; three failed or empty calls in a row end a transfer.
constexpr SChunkRule k_Chunks{CGatewayUSBToFtd2xxDrv::k_MaxChunk, k_MaxFailuresInARow, false};

using CommandIds::I::k_UsbEepromRead;
using CommandIds::I::k_UsbEepromProgram;

// Every FTDI gateway of the process shares it: no two driver operations overlap.
CCriticalSection& UsbLock()
{
    // Built at the first call, so it exists by the time the constructor hands it to the base
    // class, even for a gateway created during static initialisation.
    static CCriticalSection lock;
    return lock;
}

// A text of an EEPROM buffer, never past its end, with its terminating zero.
std::vector<BYTE> EepromText(const char* pBuffer)
{
    // The search is bounded because a full buffer may hold no zero. "ABC" gives four bytes, and an
    // empty text gives a single zero byte, which tells it from the empty vector that
    // ProcessEepromRead returns after a failed read.
    const size_t length = strnlen(pBuffer, k_FtEepromTextSize);
    std::vector<BYTE> text(pBuffer, pBuffer + length);
    text.push_back(0);
    return text;
}

// A text parameter up to its first zero byte.
std::string TextParameter(CCommandRoot* pCommand, int index)
{
    const DWORD length = pCommand->GetParameterLength(index);
    // One byte more than the parameter, so the text ends in a zero even if the parameter has none.
    // A length of 0 gives an empty string.
    std::vector<char> data(length + 1, 0);
    if (length)
        pCommand->GetParameterData(index, data.data(), length);
    return std::string(data.data());
}
} // namespace

CGatewayUSBToFtd2xxDrv::CGatewayUSBToFtd2xxDrv()
    : TUsbRegistryGateway(k_UsbInterfaceName, k_Producer_GatewayUSBToFtd2xxDrv, UsbLock(),
                          k_UsbBaudrate, k_UsbDefaultTimeout,
                          {.needsOpenDevice = true,
                           .read = {k_Error_ReadingUsbData, SReadRule::k_NoLimit, true}})
{
    // The result is not needed here: without the library the object still exists, and
    // AreDriverFunctionsLoaded and GetMissingDriverLibrary report the state later.
    LoadDriver();
}

CGatewayUSBToFtd2xxDrv::~CGatewayUSBToFtd2xxDrv()
{
    UnloadDriver();
}

// Loads all or nothing as far as the required functions go: if one is missing, the library is
// unloaded again and FALSE returned. A missing optional function only leaves its pointer null, so
// its callers must test it.
BOOL CGatewayUSBToFtd2xxDrv::LoadDriver()
{
    if (!m_library.Load(k_Ftd2xxLibrary))
        return FALSE;
    bool complete = true;
// Expanded once per function of the list. The lookup stands before the test of "required", so
// optional functions are looked up too, and a missing one does not stop the rest from being
// resolved.
#define ZUNA_RESOLVE_FT(name, required, parameters)                   \
    if (!m_library.GetEntryPoint(#name, m_p##name) && (required))      \
        complete = false;
    ZUNA_FTD2XX_ENTRY_POINTS(ZUNA_RESOLVE_FT)
#undef ZUNA_RESOLVE_FT
    if (!complete)
        UnloadDriver();
    return complete ? TRUE : FALSE;
}

void CGatewayUSBToFtd2xxDrv::UnloadDriver()
{
// The pointers are cleared before the library goes, so that none is left pointing into unloaded
// code.
#define ZUNA_CLEAR_FT(name, required, parameters) m_p##name = nullptr;
    ZUNA_FTD2XX_ENTRY_POINTS(ZUNA_CLEAR_FT)
#undef ZUNA_CLEAR_FT
    m_library.Unload();
}

// TRUE means that the driver cannot be used, which includes a library that is present but lacks a
// required function. The name is optional and is given in the platform's form of a shared library
// name.
BOOL CGatewayUSBToFtd2xxDrv::GetMissingDriverLibrary(std::string* pName) const
{
    if (AreDriverFunctionsLoaded())
        return FALSE;
    if (pName)
        *pName = DriverSharedObjectName(k_Ftd2xxLibrary);
    return TRUE;
}

BOOL CGatewayUSBToFtd2xxDrv::AreDriverFunctionsLoaded() const
{
    if (!m_library.IsLoaded())
        return FALSE;
    bool complete = true;
#define ZUNA_CHECK_FT(name, required, parameters) \
    if ((required) && !m_p##name)                 \
        complete = false;
    ZUNA_FTD2XX_ENTRY_POINTS(ZUNA_CHECK_FT)
#undef ZUNA_CHECK_FT
    return complete ? TRUE : FALSE;
}

// ---- Devices and port names -----------------------------------------------------------------

BOOL CGatewayUSBToFtd2xxDrv::EnumerateDevices(CUsbDeviceInfoList* pDevices)
{
    if (!m_pRegistry || !AreDriverFunctionsLoaded())
        return FALSE;
    uint32_t count = 0;
    // This call builds the driver's device list, which FT_GetDeviceInfoDetail then reads by index,
    // so it has to come first.
    if (m_pFT_CreateDeviceInfoList(&count) != FT_OK)
        return FALSE;
    for (uint32_t index = 0; index < count; ++index)
    {
        uint32_t flags = 0;
        uint32_t type = 0;
        uint32_t id = 0;
        uint32_t locationId = 0;
        char serialNumber[16] = {};
        char description[64] = {};
        FT_HANDLE handle = nullptr;
        // A device whose details cannot be read, or whose id the registry's filter does not pass,
        // is left out; the enumeration goes on with the next one and still succeeds.
        if (m_pFT_GetDeviceInfoDetail(index, &flags, &type, &id, &locationId, serialNumber,
                                      description, &handle) != FT_OK ||
            !m_pRegistry->IsInFilter(id))
            continue;
        // The driver fills the whole buffer for a 16-character serial number.
        const std::string serial(serialNumber, strnlen(serialNumber, sizeof(serialNumber)));
        pDevices->push_back(std::make_unique<CFtd2xxDeviceInfo>(locationId, serial, flags));
    }
    return TRUE;
}

void CGatewayUSBToFtd2xxDrv::MarkInRegistry(const std::string& portName, BOOL mark)
{
    if (m_pRegistry)
        m_pRegistry->SetOpenedBy(portName, mark);
}

// ---- The connection -------------------------------------------------------------------------

BOOL CGatewayUSBToFtd2xxDrv::OpenDevice(const std::string& portName, CErrorInfo* pErrorInfo)
{
    DWORD locationId = 0;
    std::string serialNumber;
    if (m_pRegistry)
    {
        // A location id of 0 stands for "not known". For a port that the registry knows without a
        // location, the record is refreshed once and asked again.
        if (m_pRegistry->FindLocationId(portName, &locationId) && locationId == 0)
        {
            RefreshRecord(portName);
            m_pRegistry->FindLocationId(portName, &locationId);
        }
        m_pRegistry->FindSerialNumber(portName, &serialNumber);
    }
    FT_HANDLE handle = nullptr;
    // The status that remains if neither a location nor a serial number is known; it is then
    // reported as k_Error_OpeningPort.
    FT_STATUS status = FT_DEVICE_NOT_FOUND;
    // The location is preferred, and the serial number is used only without one. FT_OpenEx takes
    // the location as a number in its pointer argument, hence the casts.
    if (locationId != 0)
        status = m_pFT_OpenEx(reinterpret_cast<void*>(static_cast<uintptr_t>(locationId)),
                              FT_OPEN_BY_LOCATION, &handle);
    else if (!serialNumber.empty())
        status = m_pFT_OpenEx(const_cast<char*>(serialNumber.c_str()), FT_OPEN_BY_SERIAL_NUMBER,
                              &handle);
    if (status != FT_OK || !handle)
    {
        ClosePortQuietly();
        // The driver says "not opened" for a device it found that another opener holds.
        RaiseGatewayError(*this, status == FT_DEVICE_NOT_OPENED ? k_Error_PortInUse : k_Error_OpeningPort,
                          pErrorInfo);
        return FALSE;
    }
    // Set before the configuration because SetPortMode and Drain work on the member, not on the
    // local handle.
    m_hDevice = handle;

    // The time-outs come first since Drain reads from the device and relies on the read time-out
    // to return. After the first failure the remaining steps are skipped.
    bool configured = m_pFT_SetTimeouts(m_hDevice, m_timeout, k_WriteTimeoutMs) == FT_OK;
    if (configured && !SetPortMode(m_portMode, pErrorInfo))
        configured = false;
    configured = configured && m_pFT_SetBaudRate(m_hDevice, m_baudrate) == FT_OK && Drain();
    TraceSettings(m_baudrate, m_timeout);
    if (!configured)
    {
        RaiseGatewayError(*this, k_Error_ConfiguringPortSettings, pErrorInfo);
        ClosePortQuietly();
        return FALSE;
    }
    m_configured = TRUE;
    return TRUE;
}

bool CGatewayUSBToFtd2xxDrv::CloseDevice()
{
    return m_pFT_Close(m_hDevice) == FT_OK;
}

// Zero for both ids names no particular device, so the reload reaches the other USB devices as
// well. Its result is ignored: whether the port can be opened afterwards decides. Without
// FT_Reload this is just another open.
BOOL CGatewayUSBToFtd2xxDrv::OpenAgain(const std::string& portName, CErrorInfo* pErrorInfo)
{
    if (m_pFT_Reload)
        m_pFT_Reload(0, 0);
    return OpenPort(portName, pErrorInfo);
}

// Discards the input that was waiting when FT_GetStatus was called. With 3 bytes announced it
// makes three one-byte reads and stops; bytes that arrive meanwhile are not chased, so a device
// that keeps sending cannot hold the loop.
BOOL CGatewayUSBToFtd2xxDrv::Drain()
{
    uint32_t receive = 0;
    uint32_t transmit = 0;
    uint32_t events = 0;
    if (m_pFT_GetStatus(m_hDevice, &receive, &transmit, &events) != FT_OK)
        return FALSE;
    uint32_t drained = 0;
    while (drained < receive)
    {
        BYTE discarded = 0;
        uint32_t read = 0;
        if (m_pFT_Read(m_hDevice, &discarded, 1, &read) != FT_OK)
            return FALSE;
        // An empty read has waited the read time-out: the bytes announced are gone.
        if (read == 0)
            break;
        drained += read;
    }
    return TRUE;
}

// Only drops waiting input, under the lock; time-outs, rate and port mode stay as they are.
BOOL CGatewayUSBToFtd2xxDrv::ResetPort(CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!RequireOpenDevice(pErrorInfo))
        return FALSE;
    if (!Drain())
        return FailWith(k_Error_ResettingPort, pErrorInfo);
    return TRUE;
}

// With onlyIfChanged FALSE each step is applied anew. With TRUE, a configured port gets only what
// differs: for the same time-out and a new rate, only FT_SetBaudRate is called, with no mode
// change and no drain. The first failure ends the sequence, but steps already applied stay
// applied.
bool CGatewayUSBToFtd2xxDrv::ChangeSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged)
{
    bool succeeded = true;
    if (!onlyIfChanged || timeout != m_timeout)
    {
        succeeded = m_pFT_SetTimeouts(m_hDevice, timeout, k_WriteTimeoutMs) == FT_OK;
        // Here and for the rate below, the member changes only once the driver has accepted the
        // value, so later comparisons are made against what was really applied.
        if (succeeded)
            m_timeout = timeout;
    }
    if (succeeded && !(onlyIfChanged && m_configured))
        succeeded = SetPortMode(m_portMode, nullptr) != FALSE;
    if (succeeded && (!onlyIfChanged || baudrate != m_baudrate))
    {
        succeeded = m_pFT_SetBaudRate(m_hDevice, baudrate) == FT_OK;
        if (succeeded)
            m_baudrate = baudrate;
    }
    if (succeeded && (!onlyIfChanged || !m_configured))
    {
        succeeded = Drain() != FALSE;
        if (succeeded)
            m_configured = TRUE;
    }
    return succeeded;
}

BOOL CGatewayUSBToFtd2xxDrv::ApplyPortMode(CErrorInfo* pErrorInfo)
{
    // The four settings are tried one after the other even if one fails; a single failure is
    // enough for FALSE.
    BOOL result = TRUE;
    auto apply = [&](FT_STATUS status) {
        if (status != FT_OK)
        {
            RaiseGatewayError(*this, k_Error_ConfiguringPortMode, pErrorInfo);
            result = FALSE;
        }
    };
    // 8 data bits, one stop bit, no parity; the next call turns flow control off, which leaves its
    // XON and XOFF characters unused.
    apply(m_pFT_SetDataCharacteristics(m_hDevice, 8, 0, 0));
    apply(m_pFT_SetFlowControl(m_hDevice, 0, 0, 0));
    // Short frames must not wait for the converter's buffer to fill.
    apply(m_pFT_SetLatencyTimer(m_hDevice, 1));
    // USB transfer sizes in bytes, for input and output; the driver expects multiples of 64.
    apply(m_pFT_SetUSBParameters(m_hDevice, 4096, 4096));
    return result;
}

// ---- Transfers ------------------------------------------------------------------------------

BOOL CGatewayUSBToFtd2xxDrv::WriteData(const BYTE* pData, DWORD size, DWORD* pWritten,
                                       CErrorInfo* pErrorInfo)
{
    // The count is passed on even when the call fails, so that bytes moved before a failure are
    // not lost from the total. The cast is needed because FT_Write takes a pointer to non-const
    // data, though it only reads from it.
    auto write = [&](DWORD offset, DWORD chunk, DWORD* pMoved) {
        uint32_t written = 0;
        const FT_STATUS status =
            m_pFT_Write(m_hDevice, const_cast<BYTE*>(pData + offset), chunk, &written);
        *pMoved = written;
        return status == FT_OK;
    };
    return WriteInChunks(pData, size, pWritten, k_Chunks, write, pErrorInfo);
}

BOOL CGatewayUSBToFtd2xxDrv::ReadData(BYTE* pData, DWORD size, DWORD* pRead, CErrorInfo* pErrorInfo)
{
    if (!BeginDeviceTransfer(pData, size, pRead, pErrorInfo))
        return FALSE;
    // Each empty read has waited the read time-out.
    const bool succeeded = TransferInChunks(
        size, k_Chunks, pRead, [&](DWORD offset, DWORD chunk, DWORD* pMoved) {
            uint32_t read = 0;
            const FT_STATUS status = m_pFT_Read(m_hDevice, pData + offset, chunk, &read);
            *pMoved = read;
            return status == FT_OK;
        });
    // EndRead gets the outcome together with the count, because a transfer can end early with part
    // of the data already in the buffer.
    return EndRead(succeeded, pData, size, pRead, k_Error_ReadingUsbData, pErrorInfo);
}

BOOL CGatewayUSBToFtd2xxDrv::ReadEeprom(FT_PROGRAM_DATA* pData, char (*pTexts)[k_FtEepromTextSize],
                                        CErrorInfo* pErrorInfo)
{
    // The handle is not tested here: both callers have checked it and hold the lock.
    if (!AreDriverFunctionsLoaded())
        return FailWith(k_Error_DriverLibraryNotLoaded, pErrorInfo);
    std::memset(pData, 0, sizeof(*pData));
    for (int i = 0; i < 4; ++i)
        std::memset(pTexts[i], 0, k_FtEepromTextSize);
    // The driver checks the signatures and the version to learn which layout of the structure it
    // was given, so they must be set after the clearing and before the call.
    pData->Signature1 = 0;
    pData->Signature2 = 0xFFFFFFFF;
    pData->Version = 2;
    // The driver writes the texts into the caller's buffers through these pointers, so pTexts must
    // live as long as pData is used. The callers rely on this order: 0 manufacturer, 2
    // description, 3 serial number.
    pData->Manufacturer = pTexts[0];
    pData->ManufacturerId = pTexts[1];
    pData->Description = pTexts[2];
    pData->SerialNumber = pTexts[3];
    if (m_pFT_EE_Read(m_hDevice, pData) != FT_OK)
        return FailWith(k_Error_ReadingUsbData, pErrorInfo);
    return TRUE;
}

// ---- Commands -------------------------------------------------------------------------------

BOOL CGatewayUSBToFtd2xxDrv::ProcessDriverCommand(CCommandRoot* pCommand)
{
    // The EEPROM commands need an open device, while rescan and reload also run without one. FALSE
    // stands both for a command not handled here and for one that failed.
    switch (pCommand->GetCommandId())
    {
    case k_UsbEepromRead:
        return ProcessEepromRead(pCommand);
    case k_UsbEepromProgram:
        return ProcessEepromProgram(pCommand);
    case k_UsbRescan:
        return ProcessRescan(pCommand);
    case k_UsbReload:
        return ProcessReload(pCommand);
    default:
        return FALSE;
    }
}

BOOL CGatewayUSBToFtd2xxDrv::ProcessEepromRead(CCommandRoot* pCommand)
{
    // The handle is tested first, so the lock is not taken without a device. From here on the
    // single way out leads through Unlock.
    if (!m_hDevice || !LockForTransfer(pCommand))
        return FALSE;
    CErrorInfo error;
    FT_PROGRAM_DATA data;
    char texts[4][k_FtEepromTextSize];
    const BOOL result = ReadEeprom(&data, texts, &error);
    // After a failed read the command still gets its six return parameters: zero ids, empty texts
    // and FALSE.
    WORD vendorId = result ? data.VendorId : 0;
    WORD productId = result ? data.ProductId : 0;
    const std::vector<BYTE> empty;
    const std::vector<BYTE> manufacturer = result ? EepromText(texts[0]) : empty;
    const std::vector<BYTE> description = result ? EepromText(texts[2]) : empty;
    const std::vector<BYTE> serialNumber = result ? EepromText(texts[3]) : empty;
    // The EEPROM flag has the opposite sense: RIsD2XX 0 gives TRUE, any other value FALSE.
    // ProcessEepromProgram turns it round in the same way.
    BOOL useVcpDriver = result ? (data.RIsD2XX ? FALSE : TRUE) : FALSE;
    pCommand->SetStatus(result, &error);
    pCommand->SetReturnParameterData(0, &vendorId, sizeof(vendorId));
    pCommand->SetReturnParameterData(1, &productId, sizeof(productId));
    pCommand->SetReturnParameterData(2, manufacturer.data(), static_cast<DWORD>(manufacturer.size()));
    pCommand->SetReturnParameterData(3, description.data(), static_cast<DWORD>(description.size()));
    pCommand->SetReturnParameterData(4, serialNumber.data(), static_cast<DWORD>(serialNumber.size()));
    pCommand->SetReturnParameterData(5, &useVcpDriver, sizeof(useVcpDriver));
    Unlock();
    return result;
}

BOOL CGatewayUSBToFtd2xxDrv::ProcessEepromProgram(CCommandRoot* pCommand)
{
    if (!m_hDevice || !LockForTransfer(pCommand))
        return FALSE;
    WORD vendorId = 0;
    WORD productId = 0;
    BOOL useVcpDriver = FALSE;
    pCommand->GetParameterData(0, &vendorId, sizeof(vendorId));
    pCommand->GetParameterData(1, &productId, sizeof(productId));
    const std::string manufacturer = TextParameter(pCommand, 2);
    const std::string description = TextParameter(pCommand, 3);
    const std::string serialNumber = TextParameter(pCommand, 4);
    pCommand->GetParameterData(5, &useVcpDriver, sizeof(useVcpDriver));

    CErrorInfo error;
    FT_PROGRAM_DATA data;
    char texts[4][k_FtEepromTextSize];
    // The whole structure is written back, so the present contents are read first; fields that the
    // command does not carry, such as the manufacturer id text, keep their values. If this read
    // fails, nothing is programmed.
    BOOL result = ReadEeprom(&data, texts, &error);
    if (result)
    {
        data.VendorId = vendorId;
        data.ProductId = productId;
        // A text that does not fit its buffer with its terminator keeps the EEPROM's.
        auto replace = [](char* pBuffer, const std::string& text) {
            if (text.size() < k_FtEepromTextSize)
            {
                // Clearing first removes the rest of a longer old text and supplies the
                // terminating zero. No pointer needs to change, since data already points to these
                // buffers.
                std::memset(pBuffer, 0, k_FtEepromTextSize);
                std::memcpy(pBuffer, text.data(), text.size());
            }
        };
        replace(texts[0], manufacturer);
        replace(texts[2], description);
        replace(texts[3], serialNumber);
        data.RIsD2XX = useVcpDriver ? 0 : 1;
        result = m_pFT_EE_Program(m_hDevice, &data) == FT_OK;
        if (!result)
            RaiseGatewayError(*this, k_Error_WritingUsbData, &error);
    }
    pCommand->SetStatus(result, &error);
    Unlock();
    return result;
}

// The common frame of rescan and reload. The call runs under the lock and only after both function
// pointers were tested, so the functions passed in need no test of their own. "failure" is the
// error reported when the driver refuses.
BOOL CGatewayUSBToFtd2xxDrv::ProcessDriverCall(CCommandRoot* pCommand, DWORD failure,
                                               const std::function<FT_STATUS()>& call)
{
    if (!LockForTransfer(pCommand))
        return FALSE;
    CErrorInfo error;
    BOOL result = FALSE;
    // Both functions must be present for either command: a library with only FT_Rescan refuses a
    // rescan too.
    if (!m_library.IsLoaded() || !m_pFT_Rescan || !m_pFT_Reload)
        RaiseGatewayError(*this, k_Error_DriverLibraryNotLoaded, &error);
    else if (call() != FT_OK)
        RaiseGatewayError(*this, failure, &error);
    else
        result = TRUE;
    pCommand->SetStatus(result, &error);
    Unlock();
    return result;
}

BOOL CGatewayUSBToFtd2xxDrv::ProcessRescan(CCommandRoot* pCommand)
{
    return ProcessDriverCall(pCommand, k_Error_RescanningUsbDevices,
                             [this] { return m_pFT_Rescan(); });
}

BOOL CGatewayUSBToFtd2xxDrv::ProcessReload(CCommandRoot* pCommand)
{
    return ProcessDriverCall(pCommand, k_Error_ReloadingUsbDevices, [this, pCommand] {
        // Read inside the call, so only once the lock is held and the functions are known to be
        // there. Zero for both ids has the wide effect used in OpenAgain.
        WORD vendorId = 0;
        WORD productId = 0;
        pCommand->GetParameterData(0, &vendorId, sizeof(vendorId));
        pCommand->GetParameterData(1, &productId, sizeof(productId));
        return m_pFT_Reload(vendorId, productId);
    });
}
