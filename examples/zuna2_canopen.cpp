// A host program against a simulated ZUNA2 drive on a CAN bus: it opens the drive through the
// device layer over "CANopen" on a simulated IXXAT adapter, reads the device type 0x1000/0,
// writes the profile velocity 0x6081/0 and reads it back, reads the device name 0x1008/0 in
// segments, and reads an object the drive does not have. Each step prints its error code and
// error text.
//
// The library loads the IXXAT driver by name, exactly as it would the vendor's; the simulated
// driver sits in "drivers" next to this program, and ZUNAPCMD_DRIVER_PATH points there.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/Command_DCS.h"
#include "core/ErrorInfo.h"
#include "core/ErrorTexts.h"
#include "device/DeviceCommandSetManager.h"
#include "sim/devices/CanOpenNetwork.h"

namespace
{
using Bytes = std::vector<BYTE>;

std::string TextOf(DWORD code)
{
    std::string text;
    GetErrorText(code, &text);
    return code == 0 ? "no error" : text;
}

void Report(const char* step, bool ok, DWORD code)
{
    std::printf("%-44s %s  error 0x%08X %s\n", step, ok ? "ok    " : "FAILED",
                static_cast<unsigned>(code), TextOf(code).c_str());
}

DWORD CodeOf(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

Bytes Returned(CCommandRoot& command, int index)
{
    Bytes data(command.GetReturnParameterLength(index));
    if(!data.empty())
        command.GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

DWORD AsNumber(const Bytes& bytes)
{
    DWORD value = 0;
    for(size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

bool ReadObject(CDeviceCommandSetManager& manager, HANDLE handle, WORD index, Bytes* pValue,
                DWORD* pCode)
{
    CCommand_DCS_Zuna2 read(0x20010);  // "ReadObject"
    Set<WORD>(read, 0, index);
    Set<BYTE>(read, 1, 0);
    Set<BYTE>(read, 2, 1);
    const bool ok = manager.ExecuteCommand(&read, handle, nullptr);
    *pCode = CodeOf(read);
    *pValue = Returned(read, 1);
    return ok;
}

bool ReadSegmented(CDeviceCommandSetManager& manager, HANDLE handle, WORD index, Bytes* pValue,
                   DWORD* pCode)
{
    CCommand_DCS_Zuna2 initiate(0x20012);  // "InitiateSegmentedRead"
    Set<WORD>(initiate, 0, index);
    Set<BYTE>(initiate, 2, 1);
    if(!manager.ExecuteCommand(&initiate, handle, nullptr))
    {
        *pCode = CodeOf(initiate);
        return false;
    }
    BYTE toggle = 0;
    for(int segments = 0; segments < 1000; ++segments)
    {
        CCommand_DCS_Zuna2 segment(0x20014);  // "SegmentRead"
        Set<WORD>(segment, 0, 1);
        Set<BYTE>(segment, 1, toggle);
        if(!manager.ExecuteCommand(&segment, handle, nullptr))
        {
            *pCode = CodeOf(segment);
            return false;
        }
        const Bytes data = Returned(segment, 2);
        pValue->insert(pValue->end(), data.begin(), data.end());
        BYTE controlByte = 0;
        segment.GetReturnParameterData(1, &controlByte, 1);
        if((controlByte & 0x80) == 0)
        {
            *pCode = 0;
            return true;
        }
        toggle ^= 0x40;
    }
    *pCode = 0;
    return false;
}

std::string DriverFolder()
{
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string folder = length > 0 ? std::string(path, static_cast<size_t>(length)) : ".";
    folder.resize(folder.rfind('/'));
    return folder + "/drivers";
}
} // namespace

int main()
{
    setenv("ZUNAPCMD_DRIVER_PATH", DriverFolder().c_str(), 1);
    auto& network = zunasim::CanOpenNetwork::Instance();
    network.AddAdapter("USB-to-CAN compact", 1);
    network.AddNode(0, 0, zunasim::NodeFamily::Zuna2, 1);

    CDeviceCommandSetManager manager(0x5A21);
    CErrorInfo error;
    bool ok = manager.InitDevice("ZUNA2", "CANopen", "IXXAT", &error) != FALSE;
    Report("InitDevice ZUNA2 / CANopen / IXXAT", ok, error.GetErrorCode());
    const HANDLE handle =
        manager.OpenDevice("ZUNA2", "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &error);
    Report("OpenDevice IXXAT_USB-to-CAN compact 0 CAN0", handle != nullptr, error.GetErrorCode());
    if(!handle)
        return 1;

    int failures = 0;
    Bytes value;
    DWORD code = 0;
    ok = ReadObject(manager, handle, 0x1000, &value, &code);
    Report("ReadObject 0x1000/0 (device type)", ok, code);
    if(ok)
        std::printf("  device type 0x%08X\n", static_cast<unsigned>(AsNumber(value)));
    failures += ok ? 0 : 1;

    CCommand_DCS_Zuna2 write(0x20011);  // "WriteObject"
    Set<WORD>(write, 0, 0x6081);
    Set<BYTE>(write, 1, 0);
    Set<BYTE>(write, 2, 1);
    const Bytes velocity = {0xB8, 0x0B, 0x00, 0x00};  // 3000
    write.SetParameterData(3, velocity.data(), 4);
    Set<DWORD>(write, 4, 4);
    ok = manager.ExecuteCommand(&write, handle, nullptr) != FALSE;
    Report("WriteObject 0x6081/0 = 3000", ok, CodeOf(write));
    failures += ok ? 0 : 1;
    ok = ReadObject(manager, handle, 0x6081, &value, &code);
    Report("ReadObject 0x6081/0", ok, code);
    if(ok)
        std::printf("  profile velocity %u\n", static_cast<unsigned>(AsNumber(value)));
    failures += ok && AsNumber(value) == 3000 ? 0 : 1;

    value.clear();
    ok = ReadSegmented(manager, handle, 0x1008, &value, &code);
    Report("segmented read 0x1008/0 (device name)", ok, code);
    if(ok)
        std::printf("  device name \"%s\"\n", std::string(value.begin(), value.end()).c_str());
    failures += ok ? 0 : 1;

    // The drive answers with an SDO abort: its code is the device error.
    ok = ReadObject(manager, handle, 0x2FFF, &value, &code);
    Report("ReadObject 0x2FFF/0 (not in the dictionary)", ok, code);
    failures += !ok && code == 0x06020000 ? 0 : 1;

    manager.CloseAllDevicesAndProtocolStacks(nullptr);
    std::printf("%s\n", failures == 0 ? "all steps as expected" : "unexpected results");
    return failures == 0 ? 0 : 1;
}
