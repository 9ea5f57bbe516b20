// The FTDI and HID gateways end to end through the interface manager and the simulated driver
// libraries: chunked transfers, bounded reads with their trace, HID reports, a missing library.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "commands/Command_I.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/InterfaceManager.h"
#include "interface/UsbDriverGateways.h"
#include "InterfaceTestHelpers.h"
#include "UsbHidWorld.h"

namespace UsbHidGatewayTestLocal
{
namespace
{

namespace
{
// Each manager here is built with this value. The in-use test gives its second manager the next
// one, so the two openers do not share a key.
constexpr LONG k_HidKey = 0x1801;

// Sends the bytes as parameter 0 of command 0x20001. The caller keeps the command, because the
// count written (return parameter 0) and the error code are read from it afterwards. InitCommand
// runs on each call, so one command object can serve several writes.
BOOL Write(CInterfaceManager& manager, HANDLE handle, const std::vector<BYTE>& bytes,
           CCommand_I_USB& command)
{
    command.InitCommand(0x20001);
    command.SetParameterData(0, bytes.data(), static_cast<DWORD>(bytes.size()));
    return manager.ExecuteCommand(&command, handle, nullptr);
}

// Parameter 0 of command 0x20002 is the number of bytes wanted, passed as a DWORD. A FALSE result
// does not mean that nothing came: the command can still hold the bytes received before the read
// gave up, so tests look at both.
BOOL Read(CInterfaceManager& manager, HANDLE handle, DWORD count, CCommand_I_USB& command)
{
    command.InitCommand(0x20002);
    command.SetParameterData(0, &count, sizeof(count));
    return manager.ExecuteCommand(&command, handle, nullptr);
}

// A file that cannot be opened gives an empty string, so a search in it fails the expectation
// instead of crashing. Tests call this while tracing is still on, so a trace line has to be in the
// file by the time the traced call returns.
std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}
} // namespace

// Follows one write and one short read down to the sizes of the single driver calls, which the
// simulated device records, and then checks the trace of the failed read.
TEST(UsbGateway, WritesGoOutInChunksOf62AndShortReadsFailAfterThreeEmptyReads)
{
    CUsbHidWorld world;
    auto device = world.AddFtdi("usb-a", "FT000001", 0x1011, std::make_shared<CSilentResponder>());
    CInterfaceManager manager(k_HidKey);
    ASSERT_TRUE(manager.InitInterface("USB", nullptr));
    CStringArray names;
    ASSERT_TRUE(manager.GetPortNameSelection("USB", &names, nullptr));
    ASSERT_EQ(names, (CStringArray{"USB0"}));
    CErrorInfo error;
    const HANDLE handle = manager.OpenInterfacePort("USB", "USB0", &error);
    ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();
    ASSERT_TRUE(manager.SetPortSettings(handle, 1000000, 30, FALSE, nullptr));
    const std::string trace = world.Folder() + "/usb.trace";
    ASSERT_TRUE(manager.StartTracing(handle, trace, nullptr));

    {
        // The size lists are emptied after opening and configuring, so that the lists compared
        // below belong to this write and this read alone. The mutex guards device fields shared
        // with the simulated library, and the block releases it before the manager is used again.
        std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
        device->writeSizes.clear();
        device->readSizes.clear();
    }
    CCommand_I_USB write;
    // The values 0 to 199 are all different, so a lost, repeated or swapped chunk would show when
    // the journal is compared.
    std::vector<BYTE> bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i);
    ASSERT_TRUE(Write(manager, handle, bytes, write));
    DWORD written = 0;
    write.GetReturnParameterData(0, &written, sizeof(written));
    EXPECT_EQ(written, 200u);
    EXPECT_EQ(device->link->HostWritten(), bytes);

    // Only 4 of the 10 bytes asked for below are queued, which forces the read to run short.
    device->link->DevicePush({1, 2, 3, 4});
    CCommand_I_USB read;
    EXPECT_FALSE(Read(manager, handle, 10, read));
    EXPECT_EQ(CommandCode(read), k_Error_ReadingUsbData);
    // The bytes that did arrive are handed over although the command failed.
    EXPECT_EQ(ReturnedData(read), (std::vector<BYTE>{1, 2, 3, 4}));
    {
        std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
        // 200 bytes make three full chunks of 62 (186 bytes) and a rest of 14.
        EXPECT_EQ(device->writeSizes, (std::vector<uint32_t>{62, 62, 62, 14}));
        // The first read gets the 4 bytes, then three reads come back empty.
        EXPECT_EQ(device->readSizes, (std::vector<uint32_t>{10, 6, 6, 6}));
        EXPECT_EQ(device->latencyTimer, 1);
        // This is the time-out given to SetPortSettings above, in milliseconds.
        EXPECT_EQ(device->readTimeoutMs, 30u);
    }
    // The trace line holds the count asked for, the count received and the received bytes in
    // two-digit hex.
    EXPECT_NE(FileText(trace).find("ReadData Failed: ToDo 10, Done 4:01 02 03 04"), std::string::npos)
        << FileText(trace);
    EXPECT_TRUE(manager.CloseInterfacePort(handle, nullptr));
}

// Takes the first bytes it is sent, then goes away.
class CUnpluggedAfterFirstBytes final : public zsim::ByteResponder
{
public:
    // Neither the data nor the sink is used: the arrival of bytes is itself the trigger, so
    // whatever is sent after the first transfer meets an absent device.
    void OnBytes(const uint8_t*, size_t, zsim::ByteSink&) override
    {
        // Until the test has filled in the link, lock() gives null and the device simply stays
        // present.
        if (auto pLink = m_pLink.lock())
            pLink->SetPresent(false);
    }
    // Filled in after the device is created, because the responder has to exist first to be passed
    // to it. A weak pointer keeps the responder from prolonging the life of the link, or from
    // forming a cycle if the link owns the responder.
    std::weak_ptr<zsim::ByteLink> m_pLink;
};

// Runs the same failure on both gateways. The 100 bytes exceed one transfer on either: FTDI needs
// 62 + 38, and HID, with 17 data bytes to a report, needs six reports.
TEST(UsbGateway, AWriteThatFailsPartWayReportsNoneWritten)
{
    struct SCase
    {
        const char* interfaceName;
        const char* portName;
    };
    for (const SCase& c : {SCase{"USB", "USB0"}, SCase{"HID", "HID0"}})
    {
        SCOPED_TRACE(c.interfaceName);
        CUsbHidWorld world;
        auto pResponder = std::make_shared<CUnpluggedAfterFirstBytes>();
        std::shared_ptr<zsim::ByteLink> pLink;
        if (std::string(c.interfaceName) == "USB")
            pLink = world.AddFtdi("usb-a", "FT000001", 0x1011, pResponder)->link;
        else
            pLink = world.AddHid("hid-a", CUsbHidWorld::HidPath(1), pResponder)->link;
        // This has to come before the write, or the responder would have no link to take away and
        // the write would not fail.
        pResponder->m_pLink = pLink;
        CInterfaceManager manager(k_HidKey);
        ASSERT_TRUE(manager.InitInterface(c.interfaceName, nullptr));
        CErrorInfo error;
        const HANDLE handle = manager.OpenInterfacePort(c.interfaceName, c.portName, &error);
        ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();

        // The first chunk or report goes out, the rest finds the device gone.
        CCommand_I_USB write;
        EXPECT_FALSE(Write(manager, handle, std::vector<BYTE>(100, 0x5A), write));
        EXPECT_EQ(CommandCode(write), k_Error_WritingUsbData);
        // Shows that the failure came part way: some bytes had already reached the device.
        EXPECT_FALSE(pLink->HostWritten().empty());
        // Starts from a value that cannot be mistaken for the expected one, so the zero checked
        // below must come from the command.
        DWORD written = 0xFFFFFFFF;
        ASSERT_TRUE(write.GetReturnParameterData(0, &written, sizeof(written)));
        // The count is all or nothing. On FTDI a full first chunk may have gone out, yet the
        // command reports 0 and not 62.
        EXPECT_EQ(written, 0u);
        pLink->SetPresent(true);
        manager.CloseInterfacePort(handle, nullptr);
    }
}

// Programs the EEPROM with command 0x20004, checks the simulated device directly, then reads it
// back with command 0x20003. This is repeated for descriptions on both sides of the length limit.
TEST(UsbGateway, TheEepromIsReadAndProgrammedWithinItsTextBound)
{
    // Gives the characters without a terminator, which is how the program command receives its
    // texts. The read command returns them with one, hence the second helper.
    auto text = [](const std::string& value) { return std::vector<BYTE>(value.begin(), value.end()); };
    auto terminated = [&](const std::string& value) {
        std::vector<BYTE> bytes = text(value);
        bytes.push_back(0);
        return bytes;
    };
    // A description that fits its 64-byte buffer with its terminator replaces the EEPROM's; a
    // longer one leaves the EEPROM's.
    struct SCase
    {
        size_t length;
        bool replaces;
    };
    // With the terminator, 63 characters take exactly 64 bytes and fit, while 64 characters take
    // 65 and do not. The case of 70 lies clearly beyond the limit.
    for (const SCase& c : {SCase{63, true}, SCase{64, false}, SCase{70, false}})
    {
        SCOPED_TRACE(c.length);
        CUsbHidWorld world;
        auto device = world.AddFtdi("usb-a", "FT000001", 0x1011, std::make_shared<CSilentResponder>());
        CInterfaceManager manager(k_HidKey);
        ASSERT_TRUE(manager.InitInterface("USB", nullptr));
        const HANDLE handle = manager.OpenInterfacePort("USB", "USB0", nullptr);
        ASSERT_TRUE(handle);

        // The parameter indexes are shared with the read command: 0 vendor id, 1 product id, 2
        // manufacturer, 3 description, 4 serial number, 5 the driver choice. Changing the order on
        // one side breaks the read-back below.
        CCommand_I_USB program(0x20004);
        const WORD vendorId = 0x0403;
        const WORD productId = 0x6001;
        const BOOL useVcpDriver = TRUE;
        const std::string description(c.length, 'd');
        program.SetParameterData(0, &vendorId, sizeof vendorId);
        program.SetParameterData(1, &productId, sizeof productId);
        // The temporary vector lives until the end of the full statement, so its data pointer is
        // valid during the call. The length 5 leaves out a terminator.
        program.SetParameterData(2, text("maker").data(), 5);
        program.SetParameterData(3, text(description).data(), static_cast<DWORD>(c.length));
        program.SetParameterData(4, text("SN42").data(), 4);
        program.SetParameterData(5, &useVcpDriver, sizeof useVcpDriver);
        // An over-long description is no error: the command succeeds and the other fields are
        // still programmed.
        ASSERT_TRUE(manager.ExecuteCommand(&program, handle, nullptr)) << std::hex << CommandCode(program);
        {
            std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
            EXPECT_EQ(device->eepromProductId, 0x6001);
            EXPECT_EQ(device->eepromManufacturer, "maker");
            // "ZUNA2 USB" is what the simulated device holds before programming, so finding it
            // again means the long text was dropped whole and not cut to size.
            EXPECT_EQ(device->eepromDescription, c.replaces ? description : "ZUNA2 USB");
            EXPECT_EQ(device->eepromSerialNumber, "SN42");
            // The flag is stored inverted: choosing the VCP driver (TRUE) leaves the D2XX flag at
            // 0.
            EXPECT_EQ(device->eepromD2xx, 0);
        }

        // Read back: each text with its terminating zero.
        CCommand_I_USB read(0x20003);
        ASSERT_TRUE(manager.ExecuteCommand(&read, handle, nullptr));
        WORD readVendorId = 0;
        WORD readProductId = 0;
        BOOL readUseVcp = FALSE;
        read.GetReturnParameterData(0, &readVendorId, sizeof readVendorId);
        read.GetReturnParameterData(1, &readProductId, sizeof readProductId);
        read.GetReturnParameterData(5, &readUseVcp, sizeof readUseVcp);
        EXPECT_EQ(readVendorId, 0x0403);
        EXPECT_EQ(readProductId, 0x6001);
        EXPECT_TRUE(readUseVcp);
        // Asks for the length first and sizes the buffer from it. An empty parameter is not
        // fetched, since an empty vector has no storage to copy into.
        auto returned = [&](int index) {
            std::vector<BYTE> bytes(read.GetReturnParameterLength(index));
            if (!bytes.empty())
                read.GetReturnParameterData(index, bytes.data(), static_cast<DWORD>(bytes.size()));
            return bytes;
        };
        EXPECT_EQ(returned(2), terminated("maker"));
        // For the 63-character case this is 64 bytes, the full buffer including the zero.
        EXPECT_EQ(returned(3), terminated(c.replaces ? description : "ZUNA2 USB"));
        EXPECT_EQ(returned(4), terminated("SN42"));
        EXPECT_TRUE(manager.CloseInterfacePort(handle, nullptr));

        // Without an open device neither command runs.
        EXPECT_FALSE(manager.ExecuteCommand(&read, handle, nullptr));
    }
}

// Sends a report under id 5 and then one under id 0, and checks that only the second yields data.
TEST(HidGateway, AReportWithAnotherIdCarriesNoStreamBytes)
{
    CUsbHidWorld world;
    auto device = world.AddHid("hid-a", CUsbHidWorld::HidPath(1), std::make_shared<CSilentResponder>());
    CInterfaceManager manager(k_HidKey);
    ASSERT_TRUE(manager.InitInterface("HID", nullptr));
    const HANDLE handle = manager.OpenInterfacePort("HID", "HID0", nullptr);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(manager.SetPortSettings(handle, 1000000, 30, FALSE, nullptr));

    // Sets the id under which the simulated device delivers, then pushes 53 bytes counting up from
    // the given start value, so the bytes read tell which report they came from.
    auto send = [&](uint8_t reportId, uint8_t first) {
        {
            std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
            device->reportId = reportId;
        }
        std::vector<uint8_t> report(53);
        for (size_t i = 0; i < report.size(); ++i)
            report[i] = static_cast<uint8_t>(first + i);
        device->link->DevicePush(report);
    };
    // Another report id: nothing of it is taken for stream bytes, and the read says so.
    send(5, 0x10);
    CCommand_I_USB read;
    EXPECT_FALSE(Read(manager, handle, 4, read));
    EXPECT_EQ(CommandCode(read), k_Error_ReadingUsbData);
    // Unlike a short FTDI read, which keeps its partial data, this failure returns no bytes at
    // all.
    EXPECT_TRUE(ReturnedData(read).empty());
    // The next report without an id is read as usual.
    ASSERT_TRUE(manager.ResetPort(handle, nullptr));
    send(0, 0x40);
    ASSERT_TRUE(Read(manager, handle, 4, read));
    EXPECT_EQ(ReturnedData(read), (std::vector<BYTE>{0x40, 0x41, 0x42, 0x43}));
    EXPECT_TRUE(manager.CloseInterfacePort(handle, nullptr));
}

// Counts the driver calls made on the device handle around a repeated and a changed setting, and
// looks for both in the trace.
TEST(UsbGateway, SettingsThatDoNotChangeCallNoDriverFunctionButAreTraced)
{
    CUsbHidWorld world;
    auto device = world.AddFtdi("usb-a", "FT000001", 0x1011, std::make_shared<CSilentResponder>());
    CInterfaceManager manager(k_HidKey);
    ASSERT_TRUE(manager.InitInterface("USB", nullptr));
    const HANDLE handle = manager.OpenInterfacePort("USB", "USB0", nullptr);
    ASSERT_TRUE(handle);
    // Sets the baseline of 1000000 and 40 with the only-if-changed flag off. The calls below pass
    // TRUE and are compared against these values.
    ASSERT_TRUE(manager.SetPortSettings(handle, 1000000, 40, FALSE, nullptr));
    const std::string trace = world.Folder() + "/settings.trace";
    ASSERT_TRUE(manager.StartTracing(handle, trace, nullptr));
    // Copies the counter out under the lock, so the lock is released before the next manager call.
    auto calls = [&] {
        std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
        return device->handleCalls;
    };

    const int before = calls();
    ASSERT_TRUE(manager.SetPortSettings(handle, 1000000, 40, TRUE, nullptr));
    // Baud rate and time-out both equal the baseline, so the count must stand still, while the
    // request still appears in the trace.
    EXPECT_EQ(calls(), before);
    EXPECT_NE(FileText(trace).find("Baudrate=1000000, Timeout=40"), std::string::npos);
    // A changed time-out reaches the driver, and only the time-out does.
    ASSERT_TRUE(manager.SetPortSettings(handle, 1000000, 60, TRUE, nullptr));
    EXPECT_GT(calls(), before);
    {
        std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
        EXPECT_EQ(device->readTimeoutMs, 60u);
    }
    EXPECT_NE(FileText(trace).find("Baudrate=1000000, Timeout=60"), std::string::npos);
    EXPECT_TRUE(manager.CloseInterfacePort(handle, nullptr));
}

// The driver refuses a device that another opener (here a second manager, as another program
// would be) holds: the port is named in use, and the holder's port goes on working.
TEST(UsbGateway, ADeviceThatAnotherOpenerHoldsIsRefusedAsInUse)
{
    CUsbHidWorld world;
    auto device = world.AddFtdi("usb-a", "FT000001", 0x1011, std::make_shared<CSilentResponder>());
    CInterfaceManager holder(k_HidKey);
    // A different key makes this a separate opener and not a second user of the holder's manager.
    CInterfaceManager other(k_HidKey + 1);
    // The returned handle belongs to the first manager, so it is written to and closed through
    // that one.
    const HANDLE handle = OpenAndExpectRefusedElsewhereAsInUse(holder, other, "USB", "USB0");
    ASSERT_TRUE(handle);
    CCommand_I_USB write;
    EXPECT_TRUE(Write(holder, handle, {1, 2}, write));
    // The journal is compared whole, so it may hold nothing besides these two bytes.
    EXPECT_EQ(device->link->HostWritten(), (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(holder.CloseInterfacePort(handle, nullptr));
}

// Takes the device away and brings it back under an open port, calling UpdateInterface after each
// change, and uses the number of opens to see when the gateway reopens it.
TEST(UsbGateway, ADeviceThatComesBackWhileItsPortIsOpenIsReopenedUnderItsName)
{
    for (const bool usb : {true, false})
    {
        SCOPED_TRACE(usb ? "USB" : "HID");
        const char* interfaceName = usb ? "USB" : "HID";
        CUsbHidWorld world;
        std::shared_ptr<zsim::ByteLink> pLink;
        // AddFtdi and AddHid return different device types. Wrapping the counter in a function
        // lets the rest of the loop treat both alike, and capturing the device by value keeps it
        // available after the branch ends.
        std::function<int()> opens;
        if (usb)
        {
            auto device = world.AddFtdi("usb-a", "FT000001", 0x1011, std::make_shared<CSilentResponder>());
            pLink = device->link;
            opens = [device] {
                std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
                return device->opens;
            };
        }
        else
        {
            auto device = world.AddHid("hid-a", CUsbHidWorld::HidPath(1), std::make_shared<CSilentResponder>());
            pLink = device->link;
            opens = [device] {
                std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
                return device->opens;
            };
        }
        CInterfaceManager manager(k_HidKey);
        ASSERT_TRUE(manager.InitInterface(interfaceName, nullptr));
        const std::string portName = usb ? "USB0" : "HID0";
        const HANDLE handle = manager.OpenInterfacePort(interfaceName, portName, nullptr);
        ASSERT_TRUE(handle);
        EXPECT_EQ(opens(), 1);

        // Away: the name stays with the open port.
        pLink->SetPresent(false);
        ASSERT_TRUE(manager.UpdateInterface(interfaceName));
        CStringArray names;
        ASSERT_TRUE(manager.GetPortNameSelection(interfaceName, &names, nullptr));
        EXPECT_EQ(names, (CStringArray{portName}));
        // While the device is away the update leaves the count of opens as it was.
        EXPECT_EQ(opens(), 1);

        // Back: the open port opens it again and carries bytes to it.
        pLink->SetPresent(true);
        // Clears what was recorded earlier, so the check after the write can only be met by bytes
        // sent since the return.
        pLink->ClearJournal();
        ASSERT_TRUE(manager.UpdateInterface(interfaceName));
        // The reopening happens inside UpdateInterface, before any command is sent. The caller
        // goes on with its old handle.
        EXPECT_EQ(opens(), 2);
        CCommand_I_USB write;
        ASSERT_TRUE(Write(manager, handle, {1, 2, 3}, write)) << std::hex << CommandCode(write);
        EXPECT_FALSE(pLink->HostWritten().empty());
        EXPECT_TRUE(manager.CloseInterfacePort(handle, nullptr));
    }
}

// Uses the gateways directly, without a manager, to see what each answers when its driver library
// cannot be loaded.
TEST(UsbGateway, WithoutTheDriverLibraryNothingOpensAndNoPortIsListed)
{
    // Devices are added all the same, so the empty port list is due to the missing library and not
    // to a lack of devices.
    CUsbHidWorld world(EHidDrivers::Missing);
    world.AddFtdi("usb-a", "FT000001", 0x1011, std::make_shared<CSilentResponder>());
    world.AddHid("hid-a", CUsbHidWorld::HidPath(1), std::make_shared<CSilentResponder>());
    for (const bool usb : {true, false})
    {
        // The cast gives both branches of the conditional a common type. Pointers to two different
        // derived classes would not convert to each other.
        std::unique_ptr<CGatewayIToDrv> gateway(usb ? static_cast<CGatewayIToDrv*>(new CGatewayUSBToFtd2xxDrv)
                                                    : new CGatewayUsbToHidDrv);
        // A missing library does not fail the listing: both calls succeed with no names, and the
        // cause is reported only by OpenPort.
        EXPECT_TRUE(gateway->InitPortNameSelection(0, 0));
        CStringArray names;
        EXPECT_TRUE(gateway->GetPortNameSelection(&names, nullptr));
        EXPECT_TRUE(names.empty());
        CErrorInfo error;
        EXPECT_FALSE(gateway->OpenPort(usb ? "USB0" : "HID0", &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
    }
}

// Settings without a device fail, are traced and change nothing; the mode cannot be set either.
TEST(UsbGateway, WithoutAnOpenDeviceSettingsAndTheModeFail)
{
    CUsbHidWorld world;
    for (const bool usb : {true, false})
    {
        SCOPED_TRACE(usb ? "USB" : "HID");
        std::unique_ptr<CGatewayIToDrv> gateway(usb ? static_cast<CGatewayIToDrv*>(new CGatewayUSBToFtd2xxDrv)
                                                    : new CGatewayUsbToHidDrv);
        const std::string trace = world.Folder() + (usb ? "/usb.trace" : "/hid.trace");
        ASSERT_TRUE(gateway->StartTracing(trace, nullptr));
        // The order matters. If the failed first call had stored the time-out of 70, the second,
        // with only-if-changed set, would see no change and could succeed.
        for (const BOOL onlyIfChanged : {FALSE, TRUE})
        {
            CErrorInfo error;
            EXPECT_FALSE(gateway->SetPortSettings(1000000, 70, onlyIfChanged, &error));
            EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
        }
        // The trace shows the values asked for, although they were not applied.
        EXPECT_NE(FileText(trace).find("Baudrate=1000000, Timeout=70"), std::string::npos);
        DWORD baudrate = 0;
        DWORD timeout = 0;
        ASSERT_TRUE(gateway->GetPortSettings(&baudrate, &timeout));
        EXPECT_EQ(baudrate, 1000000u);
        // The time-out is the telling value: it is still 500 and not the requested 70, whereas the
        // baud rate asked for equals the one already stored.
        EXPECT_EQ(timeout, 500u);
        EXPECT_TRUE(gateway->StopTracing(nullptr));
        CErrorInfo error;
        EXPECT_FALSE(gateway->SetPortMode(0, &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    }
}

// Without an open device the FTDI gateway leaves the stream commands untouched; the HID gateway
// takes them and fails them with "Port not open".
TEST(UsbGateway, WithoutAnOpenDeviceTheStreamCommandsFail)
{
    CUsbHidWorld world;
    for (const bool usb : {true, false})
    {
        SCOPED_TRACE(usb ? "USB" : "HID");
        std::unique_ptr<CGatewayIToDrv> gateway(usb ? static_cast<CGatewayIToDrv*>(new CGatewayUSBToFtd2xxDrv)
                                                    : new CGatewayUsbToHidDrv);
        // 0 is the code of a command that the gateway has not touched.
        const DWORD expected = usb ? 0 : k_Error_PortNotOpen;
        CCommand_I_USB write;
        write.InitCommand(0x20001);
        const std::vector<BYTE> bytes(5, 0x11);
        write.SetParameterData(0, bytes.data(), static_cast<DWORD>(bytes.size()));
        EXPECT_FALSE(gateway->ProcessCommand(&write, nullptr, nullptr, nullptr));
        EXPECT_EQ(CommandCode(write), expected);
        CCommand_I_USB read;
        read.InitCommand(0x20002);
        const DWORD count = 4;
        read.SetParameterData(0, &count, sizeof(count));
        EXPECT_FALSE(gateway->ProcessCommand(&read, nullptr, nullptr, nullptr));
        EXPECT_EQ(CommandCode(read), expected);
        EXPECT_TRUE(ReturnedData(read).empty());
    }
}

// Covers the HID path from listing to rescan: port names, the layout of output and input reports,
// the limit on a read, and the time-out.
TEST(HidGateway, ReportsCarryTheBytesAndEachPortOpensItsOwnDevice)
{
    CUsbHidWorld world;
    auto first = world.AddHid("hid-a", CUsbHidWorld::HidPath(1), std::make_shared<CSilentResponder>());
    auto second = world.AddHid("hid-b", CUsbHidWorld::HidPath(2), std::make_shared<CSilentResponder>());
    // Not one of ours: not listed.
    world.AddHid("mouse", CUsbHidWorld::HidPath(3, "vid_046d"), std::make_shared<CSilentResponder>());
    CInterfaceManager manager(k_HidKey);
    ASSERT_TRUE(manager.InitInterface("HID", nullptr));
    CStringArray names;
    ASSERT_TRUE(manager.GetPortNameSelection("HID", &names, nullptr));
    // The foreign device takes no number, so the two matching ones are HID0 and HID1.
    ASSERT_EQ(names, (CStringArray{"HID0", "HID1"}));
    CErrorInfo error;
    const HANDLE handle = manager.OpenInterfacePort("HID", "HID1", &error);
    ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();
    ASSERT_TRUE(manager.SetPortSettings(handle, 1000000, 30, FALSE, nullptr));
    // Opening HID1 must reach the second device and leave the first one unopened.
    EXPECT_EQ(first->opens, 0);
    EXPECT_EQ(second->opens, 1);

    CCommand_I_USB write;
    ASSERT_TRUE(Write(manager, handle, {1, 2, 3, 4, 5}, write));
    DWORD written = 0;
    write.GetReturnParameterData(0, &written, sizeof(written));
    EXPECT_EQ(written, 5u);
    {
        std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
        ASSERT_EQ(second->outputReports.size(), 1u);
        // An output report has 18 bytes: byte 0 is zero, the data starts at byte 1 and the rest is
        // filled with zeros. Five bytes give 0, 1, 2, 3, 4, 5 and twelve zeros.
        std::vector<uint8_t> expected(18, 0);
        for (int i = 1; i <= 5; ++i)
            expected[i] = static_cast<uint8_t>(i);
        EXPECT_EQ(second->outputReports[0], expected);
        // Emptied so that the next write is counted from zero.
        second->outputReports.clear();
    }
    // Longer data is split into whole reports, never copied past one.
    std::vector<BYTE> longer(20, 0x55);
    ASSERT_TRUE(Write(manager, handle, longer, write));
    {
        std::lock_guard lock(zsim::UsbDevices::Get().Mutex());
        ASSERT_EQ(second->outputReports.size(), 2u);
        EXPECT_EQ(second->outputReports[1][3], 0x55);
        EXPECT_EQ(second->outputReports[1][4], 0);
    }

    // One input report of 53 data bytes, with values rising from 0xA0 so that each value shows its
    // position.
    std::vector<uint8_t> answer(53);
    for (size_t i = 0; i < answer.size(); ++i)
        answer[i] = static_cast<uint8_t>(0xA0 + i);
    second->link->DevicePush(answer);
    CCommand_I_USB read;
    ASSERT_TRUE(Read(manager, handle, 4, read));
    // Bytes 1 to 4 of the report.
    EXPECT_EQ(ReturnedData(read), (std::vector<BYTE>{0xA0, 0xA1, 0xA2, 0xA3}));
    // No second report was pushed, so this read is served from the one that the 4-byte read
    // already used.
    ASSERT_TRUE(Read(manager, handle, 10, read));
    // Any other count from byte 5 of the report.
    EXPECT_EQ(ReturnedData(read)[0], 0xA4);
    EXPECT_EQ(ReturnedData(read).size(), 10u);
    // More than a report holds is refused.
    EXPECT_FALSE(Read(manager, handle, 50, read));
    EXPECT_EQ(CommandCode(read), k_Error_ReadingUsbData);
    EXPECT_TRUE(ReturnedData(read).empty());

    // A silent device ends the read at the time-out.
    ASSERT_TRUE(manager.ResetPort(handle, nullptr));
    EXPECT_FALSE(Read(manager, handle, 4, read));
    EXPECT_EQ(CommandCode(read), k_Error_ReadingUsbData);

    // The HID port fails the rescan command with a code of its own.
    CCommand_I_USB rescan(0x20010);
    EXPECT_FALSE(manager.ExecuteCommand(&rescan, handle, nullptr));
    EXPECT_EQ(CommandCode(rescan), k_Error_RescanningUsbDevices);
    EXPECT_TRUE(manager.CloseInterfacePort(handle, nullptr));
}

}  // namespace
}  // namespace UsbHidGatewayTestLocal
