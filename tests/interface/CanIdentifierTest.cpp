// The identifiers of the standard CAN commands on every adapter: a transmit sends an 11-bit
// COB-ID as a standard frame and refuses a longer one, and a receive reports
// an extended frame's identifier cut to 11 bits, except on NI-XNET, which reports its 29 bits,
// and Kvaser, which reports it as the driver gives it.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "core/ErrorCodes.h"
#include "interface/CanAdapterTestSupport.h"
#include "interface/GatewayIXXATtoVCIV2.h"
#include "interface/GatewayIXXATtoVCIV3.h"
#include "interface/GatewayKvaserToKvaserCanLib.h"
#include "interface/GatewayNItoNiCanLib.h"
#include "interface/GatewayNItoNiXnetLib.h"
#include "interface/GatewayVectorToXLDrvLib.h"
#include "platform/Registry.h"

namespace CanIdentifierTestLocal
{
namespace
{

using namespace cantest;

namespace
{
// An open port of one adapter, with the interface's gateway it was cloned from.
struct SOpenPort
{
    std::unique_ptr<CGatewayCanDriver> pInterface;
    std::unique_ptr<CGatewayCanDriver> pPort;
    int adapter = -1;
};

template <class Gateway>
SOpenPort OpenOn(int adapter, const std::string& interfaceName, const std::string& portName)
{
    SOpenPort open;
    open.adapter = adapter;
    open.pInterface = std::make_unique<Gateway>();
    CErrorInfo error;
    if (!interfaceName.empty())
    {
        EXPECT_TRUE(open.pInterface->OpenInterface(interfaceName, &error));
    }
    open.pPort.reset(static_cast<CGatewayCanDriver*>(open.pInterface->Clone()));
    // Vector opens the channel its port's interface name carries.
    open.pPort->GetPortInterfaceName(nullptr, 0, 0);
    EXPECT_TRUE(open.pPort->OpenPort(portName, &error)) << std::hex << error.GetErrorCode();
    return open;
}

struct SAdapter
{
    const char* name;
    std::function<SOpenPort()> open;
    DWORD receivedExtended;  // what the standard receive reports for frame 0x12345681
};

class CanIdentifier : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/zuna-canid-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        setenv("ZUNAPCMD_REGISTRY_DIR", folder, 1);
        UseSimulatedDrivers();
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        unsetenv("ZUNAPCMD_REGISTRY_DIR");
        Net().Reset();
    }

public:
    // The board list of VCI V2 is the registry's.
    static SOpenPort OpenVciV2()
    {
        const int adapter = Net().AddAdapter("USB-to-CAN II", 1, "ixxatv2");
        Net().SetAttribute(adapter, -1, "boardType", std::to_string(0x21));
        CRegistryKey key;
        EXPECT_EQ(key.Create(ERegistryRoot::LocalMachine, "SOFTWARE\\IXXAT\\HW\\0"),
                  ERegistryResult::Success);
        key.SetString("", "00000021");
        key.SetString("ENABLED", "1");
        key.SetString("DEVICE_NUMBER", "3");
        return OpenOn<CGatewayIXXATtoVCIV2>(adapter, "IXXAT_00000021 3", "CAN0");
    }

private:
    std::string m_folder;
};

const SAdapter k_Adapters[] = {
    {"VCI V3",
     [] {
         return OpenOn<CGatewayIXXATtoVCIV3>(Net().AddAdapter("USB-to-CAN compact", 1),
                                             "IXXAT_USB-to-CAN compact 0", "CAN0");
     },
     0x681},
    {"VCI V2", &CanIdentifier::OpenVciV2, 0x681},
    {"Vector XL",
     [] { return OpenOn<CGatewayVectorToXLDrvLib>(Net().AddAdapter("VN1610", 1, "vector"), "", "CAN0"); },
     0x681},
    {"NI-XNET",
     [] { return OpenOn<CGatewayNItoNiXnetLib>(Net().AddAdapter("NI PCI-8512", 1, "nixnet"), "", "CAN1"); },
     0x12345681},
    {"NI-CAN",
     [] { return OpenOn<CGatewayNItoNiCanLib>(Net().AddAdapter("PCI-CAN/2", 1, "nican"), "", "CAN0"); },
     0x681},
    {"Kvaser CANlib",
     [] {
         const int adapter = Net().AddAdapter("Kvaser Leaf Pro HS v2", 1, "kvaser");
         Net().SetAttribute(adapter, -1, "serial", "11");
         return OpenOn<CGatewayKvaserToKvaserCanLib>(adapter, "Kvaser_Leaf Pro HS v2 0", "CAN0");
     },
     0x12345681},
};

// What a transmit needs before its driver is asked: an open port (each adapter raises its own
// error for one that is not), then data to send, except on NI-XNET and Vector XL, which send
// the frame without data bytes. In the order of k_Adapters.
struct STransmitChecks
{
    const char* name;
    std::function<std::unique_ptr<CGatewayCanDriver>()> make;
    DWORD notOpenError;
    bool needsData;
};
template <class Gateway>
std::unique_ptr<CGatewayCanDriver> Make()
{
    return std::make_unique<Gateway>();
}
const STransmitChecks k_TransmitChecks[] = {
    {"VCI V3", Make<CGatewayIXXATtoVCIV3>, k_Error_InterfaceNotOpen, true},
    {"VCI V2", Make<CGatewayIXXATtoVCIV2>, k_Error_InterfaceNotOpen, true},
    {"Vector XL", Make<CGatewayVectorToXLDrvLib>, k_Error_PortNotOpen, false},
    {"NI-XNET", Make<CGatewayNItoNiXnetLib>, k_Error_PortNotOpen, false},
    {"NI-CAN", Make<CGatewayNItoNiCanLib>, k_Error_PortNotOpen, true},
    {"Kvaser CANlib", Make<CGatewayKvaserToKvaserCanLib>, k_Error_PortNotOpen, true},
};
static_assert(std::size(k_TransmitChecks) == std::size(k_Adapters));

// A transmit of a frame of DLC 0 whose data parameter holds no byte.
Sent TransmitWithoutData(CGateway& port)
{
    CCommand_I_CAN command(0x10001);
    const DWORD cobId = 0x601;
    const BOOL rtr = FALSE;
    const BYTE dlc = 0;
    command.SetParameterData(0, &cobId, 4);
    command.SetParameterData(1, &rtr, 4);
    command.SetParameterData(2, &dlc, 1);
    EXPECT_TRUE(command.GetParameterInfo()->DefineParameter(3, "data", ODT_UINT8, 0, TRUE, TRUE));
    EXPECT_EQ(command.GetParameterLength(3), 0u);
    Sent sent;
    sent.result = port.ProcessCommand(&command, nullptr, nullptr, nullptr);
    command.GetErrorCode(&sent.error);
    return sent;
}
} // namespace

TEST_F(CanIdentifier, ATransmitNeedsAnOpenPortAndThenDataToSend)
{
    for (size_t i = 0; i < std::size(k_Adapters); ++i)
    {
        const STransmitChecks& checks = k_TransmitChecks[i];
        ASSERT_STREQ(checks.name, k_Adapters[i].name);
        SCOPED_TRACE(checks.name);
        UseSimulatedDrivers();
        // The open port is looked at first, with data or without.
        std::unique_ptr<CGatewayCanDriver> pClosed = checks.make();
        Sent sent = Transmit(*pClosed, 0x601, FALSE, 1, {0x11});
        EXPECT_FALSE(sent.result);
        EXPECT_EQ(sent.error, checks.notOpenError);
        sent = TransmitWithoutData(*pClosed);
        EXPECT_FALSE(sent.result);
        EXPECT_EQ(sent.error, checks.notOpenError);

        SOpenPort open = k_Adapters[i].open();
        ASSERT_TRUE(open.pPort);
        sent = TransmitWithoutData(*open.pPort);
        const auto frames = Net().GetSentFrames(open.adapter, 0);
        if (checks.needsData)
        {
            EXPECT_FALSE(sent.result);
            EXPECT_EQ(sent.error, k_Error_NullPointer);
            EXPECT_TRUE(frames.empty());
        }
        else
        {
            EXPECT_TRUE(sent.result) << std::hex << sent.error;
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0].id, 0x601u);
            EXPECT_EQ(frames[0].dlc, 0);
        }
        CErrorInfo error;
        EXPECT_TRUE(open.pPort->ClosePort(&error));
    }
}

TEST_F(CanIdentifier, StandardCommandsCarryElevenBitIdentifiers)
{
    for (const SAdapter& adapter : k_Adapters)
    {
        SCOPED_TRACE(adapter.name);
        UseSimulatedDrivers();
        SOpenPort open = adapter.open();
        ASSERT_TRUE(open.pPort);

        // A COB-ID beyond 11 bits is refused before its driver sees it: cut, 0x800 would go out
        // as an NMT command, and high bits are an extended flag to some drivers.
        for (const DWORD cobId : {0x800u, 0xFFFFF601u})
        {
            const Sent refused = Transmit(*open.pPort, cobId, FALSE, 1, {0x11});
            EXPECT_FALSE(refused.result) << std::hex << cobId;
            EXPECT_EQ(refused.error, k_Error_BadParameter) << std::hex << cobId;
        }
        const Sent sent = Transmit(*open.pPort, 0x7FF, FALSE, 1, {0x11});
        ASSERT_TRUE(sent.result) << std::hex << sent.error;
        const auto frames = Net().GetSentFrames(open.adapter, 0);
        ASSERT_EQ(frames.size(), 1u) << "the refused ones sent nothing";
        EXPECT_EQ(frames[0].id, 0x7FFu);
        EXPECT_FALSE(frames[0].extended);

        Net().Inject(open.adapter, 0, Frame(0x12345681, {0x22}, false, true));
        const Received received = Receive(*open.pPort, 200);
        ASSERT_TRUE(received.result) << std::hex << received.error;
        EXPECT_EQ(received.cobId, adapter.receivedExtended);
        CErrorInfo error;
        EXPECT_TRUE(open.pPort->ClosePort(&error));
    }
}

}  // namespace
}  // namespace CanIdentifierTestLocal
