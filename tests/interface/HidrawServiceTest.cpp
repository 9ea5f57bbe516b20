// The production HID service on a sysfs tree and device folder that the test builds, whose
// nodes are pseudo-terminals with the test's devices behind them: first its entry points as the
// HID gateway calls them, then the gateway, the registry, a serial V2 exchange and the plug-in
// watch over it, loaded as a user's program loads it (from the library's own folder).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/Command_I.h"
#include "commands/Command_PS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/InterfaceManager.h"
#include "interface/InterfacePlugInWatch.h"
#include "interface/UsbDriverGateways.h"
#include "platform/DeviceChangeEvents.h"
#include "platform/DriverLibrary.h"
#include "platform/Module.h"
#include "protocol/ProtocolStackManager.h"
#include "protocol/TarloSerialV2/ProtocolStack_TarloSerialV2.h"
#include "sim/devices/ObjectDictionary.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"
#include "InterfaceTestHelpers.h"
#include "UsbHidWorld.h"

namespace HidrawServiceTestLocal
{
namespace
{

namespace
{
using Bytes = std::vector<BYTE>;
using Clock = std::chrono::steady_clock;

constexpr uint16_t k_Vendor = 0xC251;
constexpr uint16_t k_Zuna2Product = 0x2303;
const char k_Serial[] = "ZU2-000123";

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The service's entry points, resolved as the gateway resolves them.
struct SHidService
{
#define TEST_DECLARE(name, result, parameters) result(*name) parameters = nullptr;
#define TEST_IGNORE(name)
    ZUNA_HID_ENTRY_POINTS(TEST_DECLARE, TEST_IGNORE)
    ZUNA_SETUPAPI_ENTRY_POINTS(TEST_DECLARE, TEST_IGNORE)
#undef TEST_DECLARE

    bool Load()
    {
        bool complete = hid.Load("hid.dll") && setup.Load("setupapi.dll");
#define TEST_RESOLVE(name, result, parameters)   \
    if (!(hid.GetEntryPoint(#name, name) || setup.GetEntryPoint(#name, name))) \
        complete = false;
        ZUNA_HID_ENTRY_POINTS(TEST_RESOLVE, TEST_IGNORE)
        ZUNA_SETUPAPI_ENTRY_POINTS(TEST_RESOLVE, TEST_IGNORE)
#undef TEST_RESOLVE
        return complete;
    }

    // The device interface paths, as the gateway walks the list.
    std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        HID_GUID hidClass{};
        HidD_GetHidGuid(&hidClass);
        HDEVINFO devices = SetupDiGetClassDevsA(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (devices == ZUNA_INVALID_HDEVINFO)
            return paths;
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof(interfaceData);
        for (uint32_t index = 0; SetupDiEnumDeviceInterfaces(devices, nullptr, &hidClass, index, &interfaceData); ++index)
        {
            uint32_t required = 0;
            SetupDiGetDeviceInterfaceDetailA(devices, &interfaceData, nullptr, 0, &required, nullptr);
            std::vector<uint32_t> storage(required / 4 + 2, 0);
            auto* pDetail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
            pDetail->cbSize = k_DeviceInterfaceDetailSize;
            if (SetupDiGetDeviceInterfaceDetailA(devices, &interfaceData, pDetail, required, nullptr, nullptr))
                paths.push_back(pDetail->DevicePath);
        }
        SetupDiDestroyDeviceInfoList(devices);
        return paths;
    }

    CDriverLibrary hid;
    CDriverLibrary setup;
};
#undef TEST_IGNORE

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

BOOL Write(CInterfaceManager& manager, HANDLE handle, const Bytes& bytes)
{
    CCommand_I_USB command(0x20001);
    command.SetParameterData(0, bytes.data(), static_cast<DWORD>(bytes.size()));
    return manager.ExecuteCommand(&command, handle, nullptr);
}

BOOL Read(CInterfaceManager& manager, HANDLE handle, DWORD count, Bytes* pData, DWORD* pCode)
{
    CCommand_I_USB command(0x20002);
    command.SetParameterData(0, &count, sizeof(count));
    const BOOL result = manager.ExecuteCommand(&command, handle, nullptr);
    command.GetErrorCode(pCode);
    pData->assign(command.GetReturnParameterLength(0), 0);
    if (!pData->empty())
        command.GetReturnParameterData(0, pData->data(), static_cast<DWORD>(pData->size()));
    return result;
}

bool ListsHidPort(CProtocolStackBase& stack, const std::string& portName)
{
    CStringArray names;
    return stack.GetPortNameSelection("HID", &names, nullptr) &&
           std::find(names.begin(), names.end(), portName) != names.end();
}
} // namespace

TEST(HidrawService, ListsTheTreesDevicesAndMovesReportsWithTheirIds)
{
    CUsbHidWorld world(EHidDrivers::Production);
    world.AddHidNode("hidraw0", 0x046D, 0xC077, "");
    zsim::PtyHidNode& device = world.AddHidNode("hidraw3", k_Vendor, k_Zuna2Product, k_Serial);
    SHidService service;
    ASSERT_TRUE(service.Load()) << service.hid.GetLastError() << service.setup.GetLastError();
    // Not from the driver path (an empty folder here) but from beside the library.
    const auto ownFolder = std::filesystem::path(GetOwnModulePath()).parent_path();
    EXPECT_EQ(std::filesystem::path(service.hid.GetLoadedPath()), ownFolder / "libhid.so");
    EXPECT_EQ(std::filesystem::path(service.setup.GetLoadedPath()), ownFolder / "libsetupapi.so");

    // Every node; the gateway keeps the controllers' own.
    const auto paths = service.Paths();
    ASSERT_EQ(paths, (std::vector<std::string>{"hid#vid_046d&pid_c077#hidraw0", "hid#vid_c251&pid_2303#hidraw3"}));
    // The gateway keeps paths in upper case.
    const std::string path = Upper(paths[1]);
    char serial[64] = {};
    ASSERT_TRUE(service.HidL_GetSerialNumber(path.c_str(), serial, sizeof serial));
    EXPECT_STREQ(serial, k_Serial);
    EXPECT_FALSE(service.HidL_GetSerialNumber(path.c_str(), serial, 4)) << "a buffer too short";

    uint32_t error = 0;
    void* handle = service.HidL_OpenDevice(path.c_str(), &error);
    ASSERT_TRUE(handle) << error;
    // The node is held: a second opener, in this or another process, is refused.
    struct
    {
        std::string path;
        uint32_t error;
    } refused[] = {
        {path, 32},                              // sharing violation
        {"HID#VID_C251&PID_2303#HIDRAW7", 2},    // no such node
        {"HID#VID_C251&PID_2304#HIDRAW3", 2},    // the node is another device now
        {"HID#VID_C251&PID_2303#../HIDRAW3", 123}, // not a path of the service
    };
    for (const auto& c : refused)
    {
        error = 0;
        EXPECT_EQ(service.HidL_OpenDevice(c.path.c_str(), &error), nullptr) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }

    // An output report as the gateway writes it: id 0 and data; the node gets it whole, at the
    // descriptor's length.
    uint32_t written = 0;
    const uint8_t report[] = {0x00, 0x02, 0x10, 0x05};
    ASSERT_TRUE(service.HidL_WriteReport(handle, report, sizeof report, &written));
    EXPECT_EQ(written, 4u);
    Bytes expected(18, 0);
    std::copy(std::begin(report), std::end(report), expected.begin());
    EXPECT_EQ(device.ReceiveOutputReport(1000), expected);
    const std::vector<uint8_t> tooLong(19, 0);
    EXPECT_FALSE(service.HidL_WriteReport(handle, tooLong.data(), 19, &written));

    // An input report as the node gives it (no id byte): id 0 in front, filled to 54 bytes.
    ASSERT_TRUE(device.SendInputReport({0x90, 0x02, 0x10, 0x04, 0xAA}));
    uint8_t input[64];
    std::memset(input, 0xEE, sizeof input);
    uint32_t read = 0;
    ASSERT_TRUE(service.HidL_ReadReport(handle, input, 54, &read, 1000));
    ASSERT_EQ(read, 54u);
    Bytes expectedInput(54, 0);
    expectedInput[1] = 0x90, expectedInput[2] = 0x02, expectedInput[3] = 0x10, expectedInput[4] = 0x04;
    expectedInput[5] = 0xAA;
    EXPECT_EQ(Bytes(input, input + read), expectedInput);

    // Nothing comes: the read ends at its time-out.
    auto start = Clock::now();
    EXPECT_FALSE(service.HidL_ReadReport(handle, input, 54, &read, 150));
    EXPECT_GE(MillisecondsSince(start), 140);
    EXPECT_LT(MillisecondsSince(start), 2000);

    // The device goes away during a read: the read fails at once, not at its time-out.
    auto pending = std::async(std::launch::async, [&] { return service.HidL_ReadReport(handle, input, 54, &read, 10000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    start = Clock::now();
    world.UnplugHidNode("hidraw3");
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(pending.get());
    EXPECT_LT(MillisecondsSince(start), 2000);
    EXPECT_FALSE(service.HidL_WriteReport(handle, report, sizeof report, &written));
    EXPECT_TRUE(service.HidL_CloseDevice(handle));
    EXPECT_FALSE(service.HidL_CloseDevice(handle)) << "a closed handle";
    EXPECT_FALSE(service.HidD_FlushQueue(handle));
    EXPECT_EQ(service.Paths(), (std::vector<std::string>{"hid#vid_046d&pid_c077#hidraw0"}));
}

TEST(HidrawService, TheGatewayListsTheControllerWithItsSerialNumberAndReadsWithinItsTimeOut)
{
    CUsbHidWorld world(EHidDrivers::Production);
    world.AddHidNode("hidraw0", 0x046D, 0xC077, "MOUSE1");
    zsim::PtyHidNode& device = world.AddHidNode("hidraw1", k_Vendor, k_Zuna2Product, k_Serial);

    // The gateway and its registry as the HID interface holds them.
    auto registry = std::make_shared<CHidDeviceInfoHandling>();
    {
        CGatewayUsbToHidDrv gateway;
        ASSERT_TRUE(gateway.AreDriverFunctionsLoaded());
        gateway.SetDeviceRegistry(registry);
        ASSERT_TRUE(gateway.InitPortNameSelection(0, 0));
        CStringArray names;
        ASSERT_TRUE(gateway.GetPortNameSelection(&names, nullptr));
        EXPECT_EQ(names, (CStringArray{"HID0"}));
        ASSERT_EQ(registry->GetFreeRecords().size(), 1u);
        EXPECT_EQ(registry->GetFreeRecords()[0].identifier, "HID0");
        EXPECT_EQ(registry->GetFreeRecords()[0].serialNumber, k_Serial);
        EXPECT_EQ(registry->GetFreeRecords()[0].devicePath, "HID#VID_C251&PID_2303#HIDRAW1");
    }

    CInterfaceManager manager(0x2901);
    ASSERT_TRUE(manager.InitInterface("HID", nullptr));
    CErrorInfo error;
    const HANDLE handle = manager.OpenInterfacePort("HID", "HID0", &error);
    ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();
    ASSERT_TRUE(manager.SetPortSettings(handle, 1000000, 1000, FALSE, nullptr));

    ASSERT_TRUE(Write(manager, handle, {1, 2, 3, 4, 5}));
    Bytes expected(18, 0);
    for (BYTE i = 1; i <= 5; ++i)
        expected[i] = i;
    EXPECT_EQ(device.ReceiveOutputReport(1000), expected);

    Bytes answer(53);
    for (size_t i = 0; i < answer.size(); ++i)
        answer[i] = static_cast<BYTE>(0xA0 + i);
    ASSERT_TRUE(device.SendInputReport(answer));
    Bytes data;
    DWORD code = 0;
    ASSERT_TRUE(Read(manager, handle, 4, &data, &code));
    EXPECT_EQ(data, (Bytes{0xA0, 0xA1, 0xA2, 0xA3}));

    // The device end closes during a read: it fails with the gateway's code at once, not at the
    // end of a time-out far longer than a busy machine can delay it.
    ASSERT_TRUE(manager.SetPortSettings(handle, 1000000, 30000, FALSE, nullptr));
    auto pending = std::async(std::launch::async, [&] { return Read(manager, handle, 4, &data, &code); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    world.UnplugHidNode("hidraw1");
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(pending.get());
    EXPECT_LT(MillisecondsSince(start), 10000);
    EXPECT_EQ(code, k_Error_ReadingUsbData);
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(manager.CloseInterfacePort(handle, nullptr));
}

// A controller whose node another program holds open is refused as in use: the system's
// sharing violation has no text of its own.
TEST(HidrawService, AControllerThatAnotherOpenerHoldsIsRefusedAsInUse)
{
    CUsbHidWorld world(EHidDrivers::Production);
    world.AddHidNode("hidraw1", k_Vendor, k_Zuna2Product, k_Serial);
    CInterfaceManager holder(0x2901);
    CInterfaceManager other(0x2902);
    const HANDLE handle = OpenAndExpectRefusedElsewhereAsInUse(holder, other, "HID", "HID0");
    ASSERT_TRUE(handle);
    EXPECT_TRUE(holder.CloseInterfacePort(handle, nullptr));
    EXPECT_TRUE(other.OpenInterfacePort("HID", "HID0", nullptr)) << "free once closed";
    EXPECT_TRUE(other.CloseAllInterfacePorts(nullptr));
}

TEST(HidrawService, ASerialV2ObjectReadReachesTheDriveThroughOutputAndInputReports)
{
    CUsbHidWorld world(EHidDrivers::Production);
    world.AddHidNode("hidraw0", 0x046D, 0xC077, "");
    zsim::PtyHidNode& device = world.AddHidNode("hidraw2", k_Vendor, k_Zuna2Product, k_Serial);
    zsim::ObjectDictionary objects;
    objects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192, "Device type");
    auto line = std::make_shared<zsim::SerialV2LineResponder>(std::make_shared<zsim::Zuna2SerialV2Node>(&objects));
    device.Serve(line);

    CProtocolStackManager manager(0x2902);
    CErrorInfo error;
    ASSERT_TRUE(manager.InitProtocolStack(k_V2, "HID", &error)) << std::hex << error.GetErrorCode();
    const HANDLE handle = manager.OpenProtocolStack(k_V2, "HID", "HID0", &error);
    ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();

    // ReadObject of 0x1000/0 on node 1.
    CCommand_PS_TarloSerialV2 command(0x30001);
    const BYTE opCode = 0x10;
    const Bytes request = {0x00, 0x10, 0x00, 0x01};
    const BYTE keepLock = 0;
    command.SetParameterData(0, &opCode, 1);
    command.SetParameterData(2, request.data(), static_cast<DWORD>(request.size()));
    command.SetParameterData(4, &keepLock, 1);
    const Bytes expectedSize(8, 0);
    command.SetReturnParameterData(2, expectedSize.data(), static_cast<DWORD>(expectedSize.size()));
    ASSERT_TRUE(manager.ExecuteCommand(&command, handle, nullptr));
    Bytes answer(command.GetReturnParameterLength(2));
    ASSERT_EQ(answer.size(), 8u);
    command.GetReturnParameterData(2, answer.data(), static_cast<DWORD>(answer.size()));
    EXPECT_EQ(answer, (Bytes{0, 0, 0, 0, 0x92, 0x01, 0x02, 0x00}));

    // The request went out in whole output reports with id 0 and reached the drive.
    const auto reports = device.OutputReports();
    ASSERT_FALSE(reports.empty());
    for (const auto& report : reports)
    {
        EXPECT_EQ(report.size(), 18u);
        EXPECT_EQ(report[0], 0);
    }
    ASSERT_EQ(line->Requests().size(), 1u);
    EXPECT_EQ(line->Requests()[0].first, 0x10);
    EXPECT_TRUE(manager.CloseProtocolStack(handle, nullptr));
    device.Stop();
}

TEST(HidrawService, ThePlugInWatchListsAControllerOnceItsNodeArrives)
{
    CUsbHidWorld world(EHidDrivers::Production);
    world.AddHidNode("hidraw0", k_Vendor, k_Zuna2Product, "ZU2-000001");
    CProtocolStack_TarloSerialV2 stack;
    ASSERT_TRUE(stack.InitInterface("HID", nullptr));
    CInterfacePlugInWatch* pWatch = stack.GetPlugInWatch();
    ASSERT_NE(pWatch, nullptr);
    ASSERT_TRUE(pWatch->GetPlugInThread()->WaitForWindow(true, 5000));
    EXPECT_TRUE(ListsHidPort(stack, "HID0"));

    world.AddHidNode("hidraw4", k_Vendor, k_Zuna2Product, "ZU2-000002");
    EXPECT_FALSE(ListsHidPort(stack, "HID1"));
    // The kernel's event for the new node, as the watch thread would post it.
    const char uevent[] = "add@/devices/x/0003:C251:2303.0004/hidraw/hidraw4\0ACTION=add\0SUBSYSTEM=hidraw\0"
                          "DEVNAME=hidraw4";
    SDeviceChangeEvent event;
    ASSERT_TRUE(ParseKernelDeviceEvent(uevent, sizeof uevent, event));
    CDeviceChangeSource::Instance().Post(event);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!ListsHidPort(stack, "HID1") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ListsHidPort(stack, "HID1"));
    EXPECT_TRUE(ListsHidPort(stack, "HID0"));
}

TEST(HidrawService, AnOpenControllerBackUnderAnotherNodeKeepsItsPortByItsSerialNumber)
{
    CUsbHidWorld world(EHidDrivers::Production);
    world.AddHidNode("hidraw1", k_Vendor, k_Zuna2Product, k_Serial);
    CInterfaceManager manager(0x2903);
    ASSERT_TRUE(manager.InitInterface("HID", nullptr));
    CErrorInfo error;
    const HANDLE handle = manager.OpenInterfacePort("HID", "HID0", &error);
    ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();

    // Unplugged: the locked name stays. Back under another node: the locked record takes it by
    // its serial number and the open port is reopened on it, so the handle reaches the device.
    world.UnplugHidNode("hidraw1");
    ASSERT_TRUE(manager.UpdateInterface("HID"));
    zsim::PtyHidNode& device = world.AddHidNode("hidraw5", k_Vendor, k_Zuna2Product, k_Serial);
    ASSERT_TRUE(manager.UpdateInterface("HID"));
    CStringArray names;
    ASSERT_TRUE(manager.GetPortNameSelection("HID", &names, nullptr));
    EXPECT_EQ(names, (CStringArray{"HID0"}));
    ASSERT_TRUE(Write(manager, handle, {0x42}));
    auto report = device.ReceiveOutputReport(1000);
    ASSERT_EQ(report.size(), 18u);
    EXPECT_EQ(report[1], 0x42);

    // A second device with the same serial number tells neither apart: it gets a name of its
    // own and leaves the open port where it is.
    world.AddHidNode("hidraw6", k_Vendor, k_Zuna2Product, k_Serial);
    ASSERT_TRUE(manager.UpdateInterface("HID"));
    ASSERT_TRUE(manager.GetPortNameSelection("HID", &names, nullptr));
    EXPECT_EQ(names, (CStringArray{"HID0", "HID1"}));
    ASSERT_TRUE(Write(manager, handle, {0x43}));
    report = device.ReceiveOutputReport(1000);
    ASSERT_EQ(report.size(), 18u);
    EXPECT_EQ(report[1], 0x43);
    EXPECT_TRUE(manager.CloseInterfacePort(handle, nullptr));
}

}  // namespace
}  // namespace HidrawServiceTestLocal
