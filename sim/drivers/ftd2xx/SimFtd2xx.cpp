// A simulated FTDI D2XX driver library (libftd2xx.so): the converters of zsim::UsbDevices, each
// carrying bytes over its world byte link to the device behind it.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "sim/drivers/UsbDevices.h"
#include "src/interface/Ftd2xxDriver.h"

// C linkage keeps the plain names by which a program looks the functions up, and default
// visibility exports them even when the library is built with hidden symbols.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using zsim::FtdiDevice;
using zsim::UsbDevices;

// A handle is the device record itself; the library checks that it is one of its open ones.
std::shared_ptr<FtdiDevice> Present(uint32_t index)
{
    // Counts only devices that are plugged in, so an index is not a fixed name: with three devices
    // and the second unplugged, index 1 is the third. Null means the index is past the last one,
    // which callers use to end their loops.
    uint32_t position = 0;
    for (const auto& device : UsbDevices::Get().Ftdi())
    {
        if (!device->link || !device->link->Present())
            continue;
        if (position++ == index)
            return device;
    }
    return nullptr;
}

// Finds the open device for a handle and counts the call on it. The handle is only compared, never
// followed, so a stale or foreign pointer is refused without being read. An unplugged device still
// passes, so that it can be closed; reads and writes test the link themselves. It takes the shared
// mutex, so callers lock only after it returns.
std::shared_ptr<FtdiDevice> FromHandle(FT_HANDLE handle)
{
    for (const auto& device : UsbDevices::Get().Ftdi())
    {
        if (device.get() == handle)
        {
            std::lock_guard lock(UsbDevices::Get().Mutex());
            if (!device->open)
                return nullptr;
            ++device->handleCalls;
            return device;
        }
    }
    return nullptr;
}

// Zero-fills the target and copies at most size bytes. A text of size bytes or more fills the
// buffer and leaves no end zero.
void CopyText(char* target, const std::string& text, size_t size)
{
    std::memset(target, 0, size);
    std::memcpy(target, text.data(), std::min(text.size(), size));
}

} // namespace

SIM_EXPORT FT_STATUS FT_ListDevices(void*, void*, uint32_t)
{
    return FT_OTHER_ERROR;
}

// Counts by asking Present for rising indices until one is missing. No list is kept, so
// FT_GetDeviceInfoDetail sees the devices present at its own call, which may differ from this
// count.
SIM_EXPORT FT_STATUS FT_CreateDeviceInfoList(uint32_t* pNumberOfDevices)
{
    if (!pNumberOfDevices)
        return FT_INVALID_PARAMETER;
    uint32_t count = 0;
    while (Present(count))
        ++count;
    *pNumberOfDevices = count;
    return FT_OK;
}

// Reports on a device without opening it. Each output pointer may be null when the caller does not
// want that value.
SIM_EXPORT FT_STATUS FT_GetDeviceInfoDetail(uint32_t index, uint32_t* pFlags, uint32_t* pType,
                                            uint32_t* pId, uint32_t* pLocationId,
                                            void* pSerialNumber, void* pDescription,
                                            FT_HANDLE* pHandle)
{
    const auto device = Present(index);
    if (!device)
        return FT_DEVICE_NOT_FOUND;
    std::lock_guard lock(UsbDevices::Get().Mutex());
    // Bit 0 tells that the device is open; the other bits come from the record.
    if (pFlags)
        *pFlags = device->flags | (device->open ? 1u : 0u);
    if (pType)
        *pType = 5;  // FT232R
    if (pId)
        *pId = device->deviceId;
    if (pLocationId)
        *pLocationId = device->locationId;
    // The buffers are 16 and 64 bytes long; a serial number of 16 characters fills its buffer.
    if (pSerialNumber)
        CopyText(static_cast<char*>(pSerialNumber), device->link->Serial(), 16);
    // Cut to 63 characters so that the 64-byte buffer always ends in a zero, unlike the serial
    // number above.
    if (pDescription)
        CopyText(static_cast<char*>(pDescription), device->description.substr(0, 63), 64);
    // A handle is shown only while the device is open, since FromHandle would refuse it otherwise.
    if (pHandle)
        *pHandle = device->open ? device.get() : nullptr;
    return FT_OK;
}

SIM_EXPORT FT_STATUS FT_Open(int, FT_HANDLE*)
{
    return FT_OTHER_ERROR;
}

SIM_EXPORT FT_STATUS FT_GetDeviceInfo(FT_HANDLE, uint32_t*, uint32_t*, char*, char*, void*)
{
    return FT_OTHER_ERROR;
}

// Opens the first present device that matches by location or serial number. The handle is cleared
// beforehand, so it stays null on each failure after that. Other flags match nothing and end in
// FT_DEVICE_NOT_FOUND.
SIM_EXPORT FT_STATUS FT_OpenEx(void* pArg, uint32_t flags, FT_HANDLE* pHandle)
{
    if (!pHandle)
        return FT_INVALID_PARAMETER;
    *pHandle = nullptr;
    for (uint32_t index = 0;; ++index)
    {
        const auto device = Present(index);
        if (!device)
            return FT_DEVICE_NOT_FOUND;
        bool match = false;
        // For this flag pArg is the location number itself, carried in the pointer, and must not
        // be followed. A device with location 0 cannot be opened this way.
        if (flags == FT_OPEN_BY_LOCATION)
            match = device->locationId != 0 &&
                    device->locationId == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pArg));
        else if (flags == FT_OPEN_BY_SERIAL_NUMBER && pArg)
            match = device->link->Serial() == static_cast<const char*>(pArg);
        if (!match)
            continue;
        std::lock_guard lock(UsbDevices::Get().Mutex());
        // The test and the setting of open happen under one lock, so of two callers only one gets
        // the device. The search does not go on to another device with the same serial number.
        if (device->open)
            return FT_DEVICE_NOT_OPENED;
        device->open = true;
        ++device->opens;
        *pHandle = device.get();
        return FT_OK;
    }
}

// Afterwards FromHandle refuses the handle, so a second close gives FT_INVALID_HANDLE. The record
// stays, and opening the same device again yields the same handle value.
SIM_EXPORT FT_STATUS FT_Close(FT_HANDLE handle)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    std::lock_guard lock(UsbDevices::Get().Mutex());
    device->open = false;
    return FT_OK;
}

// Returns when the count has arrived or the read time-out has passed.
SIM_EXPORT FT_STATUS FT_Read(FT_HANDLE handle, void* pBuffer, uint32_t count, uint32_t* pRead)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    if (!pBuffer || !pRead)
        return FT_INVALID_PARAMETER;
    uint32_t timeoutMs = 0;
    {
        // The mutex is held only to note the size and copy the time-out, not during the wait
        // below, so other calls are not blocked by a slow read. The size is recorded even if the
        // device turns out to be unplugged.
        std::lock_guard lock(UsbDevices::Get().Mutex());
        device->readSizes.push_back(count);
        timeoutMs = device->readTimeoutMs;
    }
    if (!device->link->Present())
        return FT_IO_ERROR;
    // One deadline for the whole call, not one per piece. With 100 ms and 10 bytes wanted, if 4
    // arrive after 20 ms, the next round asks for 6 and waits about 80 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint32_t done = 0;
    auto* target = static_cast<uint8_t*>(pBuffer);
    while (done < count)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Time alone ends the loop only when something has been read. With a time-out of 0 the
        // link is thus still asked once, without waiting, and bytes already there are delivered.
        if (left.count() <= 0 && done > 0)
            break;
        const std::vector<uint8_t> bytes =
            device->link->HostRead(count - done, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (!bytes.empty())
            std::memcpy(target + done, bytes.data(), std::min<size_t>(bytes.size(), count - done));
        done += static_cast<uint32_t>(std::min<size_t>(bytes.size(), count - done));
        // An empty answer before the deadline leads to another try. A time-out is no error: the
        // call returns FT_OK with fewer bytes than asked for, or 0.
        if (bytes.empty() && std::chrono::steady_clock::now() >= deadline)
            break;
    }
    *pRead = done;
    return FT_OK;
}

// Hands the bytes to the link in one call and reports how many it took; the caller must compare
// that with count, as the status is FT_OK either way.
SIM_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, void* pBuffer, uint32_t count, uint32_t* pWritten)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    if (!pBuffer || !pWritten)
        return FT_INVALID_PARAMETER;
    {
        std::lock_guard lock(UsbDevices::Get().Mutex());
        // Recorded before the link is tested, so attempts on an unplugged device are noted too.
        device->writeSizes.push_back(count);
    }
    if (!device->link->Present())
        return FT_IO_ERROR;
    *pWritten = static_cast<uint32_t>(device->link->HostWrite(static_cast<const uint8_t*>(pBuffer), count));
    return FT_OK;
}

// Only checks the handle and changes nothing else, but FromHandle still counts the call. The other
// settings without an effect here work the same way.
SIM_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE handle)
{
    return FromHandle(handle) ? FT_OK : FT_INVALID_HANDLE;
}

SIM_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baudRate)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    std::lock_guard lock(UsbDevices::Get().Mutex());
    device->baudRate = baudRate;
    return FT_OK;
}

SIM_EXPORT FT_STATUS FT_SetDivisor(FT_HANDLE handle, uint16_t)
{
    return FromHandle(handle) ? FT_OK : FT_INVALID_HANDLE;
}

// The mask that selects receive or transmit data is ignored; the link is purged in one call for
// any value.
SIM_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    device->link->HostPurge();
    return FT_OK;
}

// Takes effect with the next FT_Read, since a running one has already copied its time-out. The
// write time-out is dropped.
SIM_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t readTimeout, uint32_t)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    std::lock_guard lock(UsbDevices::Get().Mutex());
    device->readTimeoutMs = readTimeout;
    return FT_OK;
}

SIM_EXPORT FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                               uint8_t parity)
{
    if (!FromHandle(handle))
        return FT_INVALID_HANDLE;
    // Accepts only 8 data bits, one stop bit (code 0) and no parity (code 0). The values are not
    // stored, so a host that asks for anything else learns it from the status alone.
    return wordLength == 8 && stopBits == 0 && parity == 0 ? FT_OK : FT_INVALID_PARAMETER;
}

SIM_EXPORT FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t, uint8_t, uint8_t)
{
    return FromHandle(handle) ? FT_OK : FT_INVALID_HANDLE;
}

SIM_EXPORT FT_STATUS FT_SetChars(FT_HANDLE handle, uint8_t, uint8_t, uint8_t, uint8_t)
{
    return FromHandle(handle) ? FT_OK : FT_INVALID_HANDLE;
}

SIM_EXPORT FT_STATUS FT_SetEventNotification(FT_HANDLE handle, uint32_t, void*)
{
    return FromHandle(handle) ? FT_OK : FT_INVALID_HANDLE;
}

SIM_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, uint32_t* pReceiveCount)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    if (pReceiveCount)
        *pReceiveCount = static_cast<uint32_t>(device->link->HostPending());
    return FT_OK;
}

SIM_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE handle, uint32_t* pReceiveCount, uint32_t* pTransmitCount,
                                  uint32_t* pEvents)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    if (pReceiveCount)
        *pReceiveCount = static_cast<uint32_t>(device->link->HostPending());
    // Always 0, as FT_Write passes its bytes straight to the link and keeps none back.
    if (pTransmitCount)
        *pTransmitCount = 0;
    if (pEvents)
        *pEvents = 0;
    return FT_OK;
}

SIM_EXPORT FT_STATUS FT_GetLatencyTimer(FT_HANDLE handle, uint8_t* pTimer)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    std::lock_guard lock(UsbDevices::Get().Mutex());
    if (pTimer)
        *pTimer = device->latencyTimer;
    return FT_OK;
}

// Stored for FT_GetLatencyTimer to return; FT_Read does not take it into account.
SIM_EXPORT FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t timer)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    std::lock_guard lock(UsbDevices::Get().Mutex());
    device->latencyTimer = timer;
    return FT_OK;
}

SIM_EXPORT FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, uint32_t inSize, uint32_t outSize)
{
    if (!FromHandle(handle))
        return FT_INVALID_HANDLE;
    // Any size other than 4096 in either direction is refused.
    return inSize == 4096 && outSize == 4096 ? FT_OK : FT_INVALID_PARAMETER;
}

// The caller prepares the structure: both signatures, version 2 and four text buffers of
// k_FtEepromTextSize bytes each. If one of these is missing, nothing is written. The values come
// from the record's EEPROM fields, where FT_EE_Program puts them.
SIM_EXPORT FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* pData)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    if (!pData || pData->Signature1 != 0 || pData->Signature2 != 0xFFFFFFFF || pData->Version != 2 ||
        !pData->Manufacturer || !pData->ManufacturerId || !pData->Description || !pData->SerialNumber)
        return FT_INVALID_PARAMETER;
    std::lock_guard lock(UsbDevices::Get().Mutex());
    pData->VendorId = device->eepromVendorId;
    pData->ProductId = device->eepromProductId;
    CopyText(pData->Manufacturer, device->eepromManufacturer, k_FtEepromTextSize);
    CopyText(pData->ManufacturerId, "TS", k_FtEepromTextSize);
    CopyText(pData->Description, device->eepromDescription, k_FtEepromTextSize);
    CopyText(pData->SerialNumber, device->eepromSerialNumber, k_FtEepromTextSize);
    pData->MaxPower = 90;
    pData->RIsD2XX = device->eepromD2xx;
    return FT_OK;
}

SIM_EXPORT FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* pData)
{
    const auto device = FromHandle(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    if (!pData || !pData->Manufacturer || !pData->Description || !pData->SerialNumber)
        return FT_INVALID_PARAMETER;
    // Reads at most k_FtEepromTextSize characters, so a buffer filled to the end without a zero is
    // not read past its end. CopyText can produce such a buffer in FT_EE_Read.
    auto text = [](const char* pBuffer) { return std::string(pBuffer, strnlen(pBuffer, k_FtEepromTextSize)); };
    std::lock_guard lock(UsbDevices::Get().Mutex());
    // Only the EEPROM fields change. FT_GetDeviceInfoDetail and FT_OpenEx take description and
    // serial number from elsewhere, so here they go on using the former ones.
    device->eepromVendorId = pData->VendorId;
    device->eepromProductId = pData->ProductId;
    device->eepromManufacturer = text(pData->Manufacturer);
    device->eepromDescription = text(pData->Description);
    device->eepromSerialNumber = text(pData->SerialNumber);
    device->eepromD2xx = pData->RIsD2XX;
    return FT_OK;
}

// Changes no device; it counts the call on each record, plugged in or not, and succeeds even when
// there are none.
SIM_EXPORT FT_STATUS FT_Rescan()
{
    const auto devices = UsbDevices::Get().Ftdi();
    std::lock_guard lock(UsbDevices::Get().Mutex());
    for (const auto& device : devices)
        ++device->rescans;
    return FT_OK;
}

// The vendor and product numbers are ignored, so the call is counted on every record and not just
// on matching ones.
SIM_EXPORT FT_STATUS FT_Reload(uint16_t, uint16_t)
{
    const auto devices = UsbDevices::Get().Ftdi();
    std::lock_guard lock(UsbDevices::Get().Mutex());
    for (const auto& device : devices)
        ++device->reloads;
    return FT_OK;
}
