#pragma once
// The HID services as the HID gateway uses them: the HID library ("hid.dll") and the
// device-setup library ("setupapi.dll"), loaded by name, and the records they exchange.
//
// Reading and writing reports goes through entry points of the HID library of our own
// (HidL_...), in place of the system's file functions on a device path; unlike a plain file
// read, the report read takes a time-out. The serial number of a listed device is asked by its
// path, without opening the device (which another process may hold).
//
// Self-contained (fixed-width types only), so that a simulated driver can build against the
// same declarations.

#include <cstddef>
#include <cstdint>

struct HID_GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

struct SP_DEVICE_INTERFACE_DATA
{
    uint32_t cbSize;
    HID_GUID InterfaceClassGuid;
    uint32_t Flags;
    uintptr_t Reserved;
};

struct SP_DEVICE_INTERFACE_DETAIL_DATA_A
{
    uint32_t cbSize;
    char DevicePath[1];
};

static_assert(sizeof(HID_GUID) == 16);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, Flags) == 20);
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) == 4);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28);
// The size field of a detail record: its fixed part with one path character, unpadded.
constexpr uint32_t k_DeviceInterfaceDetailSize = 5;
#else
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32);
constexpr uint32_t k_DeviceInterfaceDetailSize = 8;
#endif

// The system's error number of HidL_OpenDevice for a device that another opener holds.
constexpr uint32_t k_HidErrorSharingViolation = 32;

// The interface class of HID devices, as HidD_GetHidGuid gives it.
constexpr HID_GUID k_HidInterfaceClass{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

inline bool IsHidInterfaceClass(const HID_GUID* pClass)
{
    if (!pClass || pClass->Data1 != k_HidInterfaceClass.Data1 || pClass->Data2 != k_HidInterfaceClass.Data2 ||
        pClass->Data3 != k_HidInterfaceClass.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
    {
        if (pClass->Data4[i] != k_HidInterfaceClass.Data4[i])
            return false;
    }
    return true;
}

using HID_BOOL = int32_t;
using HDEVINFO = void*;
#define ZUNA_INVALID_HDEVINFO (reinterpret_cast<HDEVINFO>(static_cast<intptr_t>(-1)))

constexpr uint32_t DIGCF_PRESENT = 0x02;
constexpr uint32_t DIGCF_DEVICEINTERFACE = 0x10;

// The HID library. CALLED(name, return type, parameter list) for the entry points with a
// signature (the gateway calls them; the feature reports serve other callers of the library),
// PRESENT(name) for those the gateway only requires to be there.
#define ZUNA_HID_ENTRY_POINTS(CALLED, PRESENT)                                                  \
    CALLED(HidD_FlushQueue, HID_BOOL, (void* device))                                           \
    PRESENT(HidD_FreePreparsedData)                                                            \
    PRESENT(HidD_GetAttributes)                                                                \
    PRESENT(HidD_GetConfiguration)                                                             \
    CALLED(HidD_GetFeature, HID_BOOL, (void* device, uint8_t* pReport, uint32_t size))        \
    CALLED(HidD_GetHidGuid, void, (HID_GUID * pGuid))                                           \
    PRESENT(HidD_GetIndexedString)                                                             \
    PRESENT(HidD_GetManufacturerString)                                                        \
    PRESENT(HidD_GetNumInputBuffers)                                                           \
    PRESENT(HidD_GetPhysicalDescriptor)                                                        \
    PRESENT(HidD_GetPreparsedData)                                                             \
    PRESENT(HidD_GetProductString)                                                             \
    PRESENT(HidD_GetSerialNumberString)                                                        \
    PRESENT(HidD_SetConfiguration)                                                             \
    CALLED(HidD_SetFeature, HID_BOOL, (void* device, const uint8_t* pReport, uint32_t size))  \
    PRESENT(HidD_SetNumInputBuffers)                                                           \
    PRESENT(HidD_SetOutputReport)                                                              \
    PRESENT(HidP_GetButtonCaps)                                                                \
    PRESENT(HidP_GetCaps)                                                                      \
    PRESENT(HidP_GetData)                                                                      \
    PRESENT(HidP_GetLinkCollectionNodes)                                                       \
    PRESENT(HidP_GetScaledUsageValue)                                                          \
    PRESENT(HidP_GetSpecificButtonCaps)                                                        \
    PRESENT(HidP_GetSpecificValueCaps)                                                         \
    PRESENT(HidP_GetUsageValue)                                                                \
    PRESENT(HidP_GetUsageValueArray)                                                           \
    PRESENT(HidP_GetUsages)                                                                    \
    PRESENT(HidP_GetUsagesEx)                                                                  \
    PRESENT(HidP_GetValueCaps)                                                                 \
    PRESENT(HidP_MaxDataListLength)                                                            \
    PRESENT(HidP_MaxUsageListLength)                                                           \
    PRESENT(HidP_SetData)                                                                      \
    PRESENT(HidP_SetScaledUsageValue)                                                          \
    PRESENT(HidP_SetUsageValue)                                                                \
    PRESENT(HidP_SetUsageValueArray)                                                           \
    PRESENT(HidP_SetUsages)                                                                    \
    PRESENT(HidP_TranslateUsagesToI8042ScanCodes)                                              \
    PRESENT(HidP_UnsetUsages)                                                                  \
    PRESENT(HidP_UsageListDifference)                                                          \
    CALLED(HidL_OpenDevice, void*, (const char* path, uint32_t* pSystemError))                  \
    CALLED(HidL_ReadReport, HID_BOOL,                                                           \
           (void* device, uint8_t* pReport, uint32_t size, uint32_t* pRead, uint32_t timeoutMs)) \
    CALLED(HidL_WriteReport, HID_BOOL,                                                          \
           (void* device, const uint8_t* pReport, uint32_t size, uint32_t* pWritten))           \
    CALLED(HidL_CloseDevice, HID_BOOL, (void* device))                                          \
    CALLED(HidL_GetSerialNumber, HID_BOOL, (const char* path, char* pText, uint32_t size))

// The device-setup library.
#define ZUNA_SETUPAPI_ENTRY_POINTS(CALLED, PRESENT)                                              \
    CALLED(SetupDiGetClassDevsA, HDEVINFO,                                                       \
           (const HID_GUID* pClass, const char* enumerator, void* window, uint32_t flags))        \
    CALLED(SetupDiEnumDeviceInterfaces, HID_BOOL,                                                \
           (HDEVINFO devices, void* pDeviceInfo, const HID_GUID* pClass, uint32_t index,         \
            SP_DEVICE_INTERFACE_DATA* pInterface))                                               \
    CALLED(SetupDiGetDeviceInterfaceDetailA, HID_BOOL,                                           \
           (HDEVINFO devices, SP_DEVICE_INTERFACE_DATA * pInterface,                             \
            SP_DEVICE_INTERFACE_DETAIL_DATA_A * pDetail, uint32_t size, uint32_t * pRequired,   \
            void* pDeviceInfo))                                                                  \
    PRESENT(SetupDiGetDeviceRegistryPropertyA)                                                   \
    CALLED(SetupDiDestroyDeviceInfoList, HID_BOOL, (HDEVINFO devices))
