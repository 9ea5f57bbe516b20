/*
 * Gives a loader and a simulated driver one shared description of the driver library's binary
 * interface. The X list at the end is the centre: a user defines X and expands the list, for
 * instance into function pointer members or a table of names, so a new entry point is added in one
 * place. Each parameter list is wrapped in parentheses so that its commas do not split the macro
 * argument. The EEPROM record travels through FT_EE_Read and FT_EE_Program, and the static
 * assertions hold its memory layout for both pointer widths.
 */
#pragma once
// The FTDI D2XX driver library as the USB gateway uses it: its entry points, in the order they
// are fetched, and the records it exchanges. Declared here from what the gateway relies on; the
// library's other records and codes are not needed.
//
// Self-contained (fixed-width types only), so that a simulated driver can build against the
// same declarations.

#include <cstddef>
#include <cstdint>

using FT_STATUS = uint32_t;
using FT_HANDLE = void*;

// Success is the value 0 alone, so a status has to be compared with FT_OK; used as a condition it
// would read the wrong way round.
constexpr FT_STATUS FT_OK = 0;
constexpr FT_STATUS FT_INVALID_HANDLE = 1;
constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
constexpr FT_STATUS FT_IO_ERROR = 4;
constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
constexpr FT_STATUS FT_OTHER_ERROR = 18;

// Passed as the flags of FT_OpenEx, where they decide how pArg is read: as a pointer to the serial
// number text, or as the location number itself carried in the pointer.
constexpr uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr uint32_t FT_OPEN_BY_LOCATION = 4;

// The EEPROM contents of a converter. Texts are the caller's buffers of 64 bytes each.
struct FT_PROGRAM_DATA
{
    // The caller fills these three fields before reading as well as before programming; the
    // library recognises the record by them, and the version tells it which of the later fields
    // exist.
    uint32_t Signature1;  // 0
    uint32_t Signature2;  // 0xFFFFFFFF
    uint32_t Version;     // 2
    uint16_t VendorId;
    uint16_t ProductId;
    // These must point to buffers before FT_EE_Read is called, because the library writes the
    // texts through them. They are also the one part of the record whose size depends on the
    // platform: 16 bytes in a 32-bit build, 32 bytes in a 64-bit build.
    char* Manufacturer;
    char* ManufacturerId;
    char* Description;
    char* SerialNumber;
    uint16_t MaxPower;
    uint16_t PnP;
    uint16_t SelfPowered;
    uint16_t RemoteWakeup;
    // FT232R settings
    uint8_t UseExtOsc;
    uint8_t HighDriveIOs;
    uint8_t EndpointSize;
    uint8_t PullDownEnableR;
    uint8_t SerNumEnableR;
    uint8_t InvertTXD;
    uint8_t InvertRXD;
    uint8_t InvertRTS;
    uint8_t InvertCTS;
    uint8_t InvertDTR;
    uint8_t InvertDSR;
    uint8_t InvertDCD;
    uint8_t InvertRI;
    uint8_t Cbus0;
    uint8_t Cbus1;
    uint8_t Cbus2;
    uint8_t Cbus3;
    uint8_t Cbus4;
    uint8_t RIsD2XX;  // the device uses the D2XX driver rather than the virtual COM port
};

// The size includes the terminating zero, which leaves 63 characters for the text.
constexpr size_t k_FtEepromTextSize = 64;

// Three 4-byte fields end at 12 and the two 16-bit identifiers at 16. As 16 is a multiple of 8,
// the pointers follow without padding at either width.
static_assert(offsetof(FT_PROGRAM_DATA, VendorId) == 12);
static_assert(offsetof(FT_PROGRAM_DATA, Manufacturer) == 16);
#if UINTPTR_MAX == 0xFFFFFFFFu
// With 4-byte pointers: 16 + 4 * 4 = 32, four 16-bit fields reach 40, and the last of the 19
// single bytes lies at 58. The end at 59 is padded to 60 for 4-byte alignment.
static_assert(offsetof(FT_PROGRAM_DATA, MaxPower) == 32);
static_assert(offsetof(FT_PROGRAM_DATA, RIsD2XX) == 58);
static_assert(sizeof(FT_PROGRAM_DATA) == 60);
#else
// With 8-byte pointers: 16 + 4 * 8 = 48, the byte fields start at 56 and the last one lies at 74.
// The end at 75 is padded to 80 for 8-byte alignment.
static_assert(offsetof(FT_PROGRAM_DATA, MaxPower) == 48);
static_assert(offsetof(FT_PROGRAM_DATA, RIsD2XX) == 74);
static_assert(sizeof(FT_PROGRAM_DATA) == 80);
#endif

// X(name, required, parameter list). All return FT_STATUS. The last two are optional: only
// rescan and reload need them.
#define ZUNA_FTD2XX_ENTRY_POINTS(X)                                                                  \
    X(FT_ListDevices, true, (void* arg1, void* arg2, uint32_t flags))                               \
    X(FT_CreateDeviceInfoList, true, (uint32_t* pNumberOfDevices))                                  \
    X(FT_GetDeviceInfoDetail, true,                                                                 \
      (uint32_t index, uint32_t* pFlags, uint32_t* pType, uint32_t* pId, uint32_t* pLocationId,     \
       void* pSerialNumber, void* pDescription, FT_HANDLE* pHandle))                                \
    X(FT_Open, true, (int deviceNumber, FT_HANDLE* pHandle))                                        \
    X(FT_GetDeviceInfo, true,                                                                       \
      (FT_HANDLE handle, uint32_t* pType, uint32_t* pId, char* pSerialNumber, char* pDescription,   \
       void* pReserved))                                                                            \
    X(FT_OpenEx, true, (void* pArg, uint32_t flags, FT_HANDLE* pHandle))                            \
    X(FT_Close, true, (FT_HANDLE handle))                                                           \
    X(FT_Read, true, (FT_HANDLE handle, void* pBuffer, uint32_t count, uint32_t* pRead))            \
    X(FT_Write, true, (FT_HANDLE handle, void* pBuffer, uint32_t count, uint32_t* pWritten))        \
    X(FT_ResetDevice, true, (FT_HANDLE handle))                                                     \
    X(FT_SetBaudRate, true, (FT_HANDLE handle, uint32_t baudRate))                                  \
    X(FT_SetDivisor, true, (FT_HANDLE handle, uint16_t divisor))                                    \
    X(FT_Purge, true, (FT_HANDLE handle, uint32_t mask))                                            \
    X(FT_SetTimeouts, true, (FT_HANDLE handle, uint32_t readTimeout, uint32_t writeTimeout))        \
    X(FT_SetDataCharacteristics, true,                                                              \
      (FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity))                     \
    X(FT_SetFlowControl, true, (FT_HANDLE handle, uint16_t flowControl, uint8_t xon, uint8_t xoff)) \
    X(FT_SetChars, true,                                                                            \
      (FT_HANDLE handle, uint8_t eventChar, uint8_t eventEnable, uint8_t errorChar,                 \
       uint8_t errorEnable))                                                                        \
    X(FT_SetEventNotification, true, (FT_HANDLE handle, uint32_t mask, void* pParameter))           \
    X(FT_GetQueueStatus, true, (FT_HANDLE handle, uint32_t* pReceiveCount))                         \
    X(FT_GetStatus, true,                                                                           \
      (FT_HANDLE handle, uint32_t* pReceiveCount, uint32_t* pTransmitCount, uint32_t* pEvents))     \
    X(FT_GetLatencyTimer, true, (FT_HANDLE handle, uint8_t* pTimer))                                \
    X(FT_SetLatencyTimer, true, (FT_HANDLE handle, uint8_t timer))                                  \
    X(FT_SetUSBParameters, true, (FT_HANDLE handle, uint32_t inSize, uint32_t outSize))            \
    X(FT_EE_Read, true, (FT_HANDLE handle, FT_PROGRAM_DATA* pData))                                 \
    X(FT_EE_Program, true, (FT_HANDLE handle, FT_PROGRAM_DATA* pData))                              \
    X(FT_Rescan, false, ())                                                                         \
    X(FT_Reload, false, (uint16_t vendorId, uint16_t productId))
