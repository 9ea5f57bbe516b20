// A host program against a simulated ZUNA2 drive on a pseudo-terminal: it opens the drive
// through the device layer over "TARLO SERIAL V2" on RS-232, reads the device type object
// 0x1000/0, writes the profile velocity 0x6081/0 and reads it back, and reads the device name
// 0x1008/0 in segments. Each step prints its error code and error text.
//
// The library finds serial ports by name in its serial-port list; the program maps "COM1" to
// the terminal in a private registry folder, so the user's own list stays untouched.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/Command_DCS.h"
#include "core/ErrorInfo.h"
#include "core/ErrorTexts.h"
#include "device/DeviceCommandSetManager.h"
#include "platform/SerialPort.h"
#include "sim/core/PtyDevice.h"
#include "sim/devices/ObjectDictionary.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace
{
using Bytes = std::vector<BYTE>;

// A code of 0 gives the fixed words "no error" in place of the looked-up text, so a step that went
// well reads the same whatever GetErrorText holds for 0.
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

// The byte count handed over is sizeof(T), so callers name the type: Set<BYTE>(read, 2, 1) passes
// one byte, while a deduced int would pass four.
template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

// Asks for the length first and sizes the buffer by it. A length of 0 skips the copy and gives an
// empty vector.
Bytes Returned(CCommandRoot& command, int index)
{
    Bytes data(command.GetReturnParameterLength(index));
    if (!data.empty())
        command.GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

// Reads the bytes as little-endian, from the last one down: DC 05 00 00 gives 0x5DC, which is
// 1500. No bytes give 0, and of more than four only the lowest four survive the shifts.
DWORD AsNumber(const Bytes& bytes)
{
    DWORD value = 0;
    for (size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// Code and value are taken from the command on failure too, so *pValue is overwritten either way
// and means something only when the result is true.
bool ReadObject(CDeviceCommandSetManager& manager, HANDLE handle, WORD index, Bytes* pValue,
                DWORD* pCode)
{
    CCommand_DCS_Zuna2 read(0x20010); // "ReadObject"
    Set<WORD>(read, 0, index);
    Set<BYTE>(read, 1, 0);
    Set<BYTE>(read, 2, 1);
    const bool ok = manager.ExecuteCommand(&read, handle, nullptr);
    *pCode = CodeOf(read);
    *pValue = Returned(read, 1);
    return ok;
}

// Initiates the transfer once, then fetches segments until the drive marks the last one. The data
// is appended to *pValue, and segments fetched before a failure stay there.
bool ReadSegmented(CDeviceCommandSetManager& manager, HANDLE handle, WORD index, Bytes* pValue,
                   DWORD* pCode)
{
    CCommand_DCS_Zuna2 initiate(0x20012); // "InitiateSegmentedRead"
    Set<WORD>(initiate, 0, index);
    Set<BYTE>(initiate, 2, 1);
    if (!manager.ExecuteCommand(&initiate, handle, nullptr))
    {
        *pCode = CodeOf(initiate);
        return false;
    }
    // The first segment is asked for with 0x00, then the bit flips after each one: 0x40, 0x00,
    // 0x40 and so on.
    BYTE toggle = 0;
    for (;;)
    {
        CCommand_DCS_Zuna2 segment(0x20014); // "SegmentRead"
        Set<BYTE>(segment, 1, toggle);
        if (!manager.ExecuteCommand(&segment, handle, nullptr))
        {
            *pCode = CodeOf(segment);
            return false;
        }
        const Bytes data = Returned(segment, 2);
        pValue->insert(pValue->end(), data.begin(), data.end());
        BYTE controlByte = 0;
        segment.GetReturnParameterData(1, &controlByte, 1);
        // A set top bit means more segments follow: 0xC0 goes on, 0x40 ends the read. The test
        // comes after the append so that the last segment's bytes are kept.
        if ((controlByte & 0x80) == 0)
        {
            *pCode = 0;
            return true;
        }
        toggle ^= 0x40;
    }
}
} // namespace

int main()
{
    // A private serial-port list.
    char folderPattern[] = "/tmp/zuna2-serial-v2-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array, and
    // folder points into that same array.
    const char* folder = mkdtemp(folderPattern);
    if (!folder)
    {
        std::perror("mkdtemp");
        return 1;
    }
    // Has to come before AddSerialPortMapping, or COM1 would be entered in the list the user
    // already has.
    setenv("ZUNAPCMD_REGISTRY_DIR", folder, 1);

    // The simulated drive.
    zsim::ObjectDictionary objects;
    objects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192, "Device type");
    objects.AddString(0x1008, 0, zsim::OdAccess::Const, "ZUNA2 simulated drive",
                      "Manufacturer device name");
    objects.Add(0x6081, 0, zsim::OdAccess::ReadWrite, 4, 0, "Profile velocity");
    // The node gets the address of objects, so the dictionary is declared first and outlives it.
    auto node = std::make_shared<zsim::Zuna2SerialV2Node>(&objects);
    zsim::PtyDevice device(std::make_shared<zsim::SerialV2LineResponder>(node));
    device.Start();
    std::printf("simulated ZUNA2 on %s, mapped to port COM1\n", device.SlavePath().c_str());
    AddSerialPortMapping("COM1", device.SlavePath());

    int failures = 0;
    {
        // The manager has a block of its own, so it is destroyed before the simulated drive stops
        // and the registry folder goes.
        CDeviceCommandSetManager manager(1);
        CErrorInfo error;
        bool ok = manager.InitDevice("ZUNA2", "TARLO SERIAL V2", "RS232", &error);
        Report("InitDevice ZUNA2 / TARLO SERIAL V2 / RS232", ok, error.GetErrorCode());
        failures += !ok;

        // Cleared so that the next report cannot show a code left over from the step before.
        error.Reset();
        HANDLE handle = manager.OpenDevice("ZUNA2", "TARLO SERIAL V2", "RS232", "COM1", &error);
        Report("OpenDevice on COM1", handle != nullptr, error.GetErrorCode());
        if (!handle)
        {
            // A failed open counts once and skips the object steps, but the closing step below
            // still runs.
            ++failures;
        }
        else
        {
            // Only the low 32 bits of the handle are printed.
            std::printf("  device handle 0x%08X\n",
                        static_cast<unsigned>(reinterpret_cast<UINT_PTR>(handle)));
            DWORD code = 0;
            Bytes value;
            ok = ReadObject(manager, handle, 0x1000, &value, &code);
            Report("ReadObject 0x1000/0 (device type)", ok, code);
            failures += !ok;
            if (ok)
                std::printf("  device type 0x%08X\n", static_cast<unsigned>(AsNumber(value)));

            CCommand_DCS_Zuna2 write(0x20011); // "WriteObject"
            const DWORD velocity = 1500;
            Set<WORD>(write, 0, 0x6081);
            Set<BYTE>(write, 2, 1);
            // The data is the number's own memory, DC 05 00 00 on a little-endian host, and
            // parameter 4 carries its length, 4.
            write.SetParameterData(3, &velocity, sizeof(velocity));
            Set<DWORD>(write, 4, sizeof(velocity));
            ok = manager.ExecuteCommand(&write, handle, nullptr);
            Report("WriteObject 0x6081/0 := 1500", ok, CodeOf(write));
            failures += !ok;

            ok = ReadObject(manager, handle, 0x6081, &value, &code);
            Report("ReadObject 0x6081/0 (read back)", ok, code);
            // The comparison runs only if the read succeeded; a value other than 1500 counts as a
            // failure even though the step above was reported as ok.
            failures += !ok || AsNumber(value) != velocity;
            if (ok)
                std::printf("  profile velocity %u\n", static_cast<unsigned>(AsNumber(value)));

            // ReadSegmented appends, so without this the name would follow the four velocity bytes
            // still in value.
            value.clear();
            ok = ReadSegmented(manager, handle, 0x1008, &value, &code);
            Report("Segmented read 0x1008/0 (device name)", ok, code);
            failures += !ok;
            if (ok)
                std::printf("  device name \"%s\"\n", std::string(value.begin(), value.end()).c_str());

            // 0x5000 was never added to objects, so this read is expected to fail: the step prints
            // FAILED in a good run, and only a success is counted as a failure.
            ok = ReadObject(manager, handle, 0x5000, &value, &code);
            Report("ReadObject 0x5000/0 (no such object: fails)", ok, code);
            failures += ok;
        }
        error.Reset();
        ok = manager.CloseAllDevicesAndProtocolStacks(&error);
        Report("CloseAllDevicesAndProtocolStacks", ok, error.GetErrorCode());
        failures += !ok;
    }
    device.Stop();
    std::error_code ignored;
    // An error while removing the folder is dropped and does not change the exit code.
    std::filesystem::remove_all(folder, ignored);
    std::printf("%s\n", failures ? "some steps failed" : "all steps as expected");
    return failures ? 1 : 0;
}
