// Interfaces and ports on their own: copies, the port a copy opens, and the errors of objects
// without a gateway.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/Command_I.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/Interfaces.h"
#include "interface/Ports.h"
#include "SerialWorld.h"
#include "UsbHidWorld.h"

namespace PortsAndInterfacesTestLocal
{
namespace
{

namespace
{
// Takes ownership of the raw pointer Clone() returns. The static_cast is unchecked, so T must be a
// type the cloned object really has; the tests ask for a base class and cast further down
// themselves.
template <class T>
std::unique_ptr<T> CloneOf(const T& object)
{
    return std::unique_ptr<T>(static_cast<T*>(object.Clone()));
}

// m_world is declared before m_interface, so the registry folder and the COM2 link are there
// before the interface is built and are torn down after it.
class PortsAndInterfacesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // COM2 is the only name mapped in this world, which is why COM3 can serve as a bad port
        // name below.
        m_world.AddLink("COM2");
        m_interface.SetId(7);
        ASSERT_TRUE(m_interface.InitInterfaceBoard(0, 0));
        // A fatal failure in SetUp keeps the test body from running, so the bodies may call
        // GetPorts().front() without checking for an empty list.
        ASSERT_EQ(m_interface.GetPorts().size(), 1u);
    }

    CSerialWorld m_world;
    CInterface_RS232 m_interface;
};
} // namespace

TEST_F(PortsAndInterfacesTest, ACopyOfTheKeptPortIsClosedAndKnowsNoPortNames)
{
    const CPort& kept = *m_interface.GetPorts().front();
    auto pCopy = CloneOf<CPortBase>(kept);
    // The dynamic_cast proves that cloning through the base class kept the concrete port type.
    auto* pPort = dynamic_cast<CPort_RS232*>(pCopy.get());
    ASSERT_TRUE(pPort);
    std::string text;
    pPort->GetInterfaceName(&text);
    EXPECT_EQ(text, "RS232");
    pPort->GetPortName(&text);
    EXPECT_EQ(text, "");
    CStringArray names;
    // Having no names is not an error: the call succeeds and leaves the list empty.
    ASSERT_TRUE(pPort->GetPortNameSelection(&names, nullptr));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(pPort->IsPortNameValid("COM2"));
    // The kept port still knows the name after the copying, and its gateway ignores case: "com2"
    // matches COM2.
    EXPECT_TRUE(kept.GetGateway()->IsPortNameValid("com2"));
}

TEST_F(PortsAndInterfacesTest, APortHandsNamedParametersToItsGatewayAndRefusesThemWithoutOne)
{
    CPort& port = *m_interface.GetPorts().front();
    CGatewayIToDrv* pGateway = port.GetGateway();
    ASSERT_TRUE(pGateway);
    pGateway->InitParameterSet();
    const DWORD initial = 0;
    // A parameter has to be added under its name before it can be set; "Unknown" is refused below
    // because it never was.
    ASSERT_TRUE(pGateway->AddParameter("Probe", &initial, sizeof initial));

    const DWORD value = 0x12345678;
    EXPECT_TRUE(port.SetGatewayParameter("Probe", &value, sizeof value));
    DWORD read = 0;
    // Written through the port but read from the gateway, which shows that the port passes the
    // value on instead of keeping its own.
    EXPECT_TRUE(pGateway->GetParameter("Probe", &read, sizeof read, nullptr));
    EXPECT_EQ(read, value);
    // Cleared so that the value left by the previous read cannot satisfy the next check.
    read = 0;
    EXPECT_TRUE(port.GetGatewayParameter("Probe", &read, sizeof read));
    EXPECT_EQ(read, value);
    // Four characters, the same size as the DWORD the parameter was added with.
    EXPECT_TRUE(port.SetGatewayParameterString("Probe", "abcd"));
    std::string text;
    EXPECT_TRUE(port.GetGatewayParameterString("Probe", &text));
    EXPECT_EQ(text, "abcd");
    EXPECT_FALSE(port.SetGatewayParameter("Unknown", &value, sizeof value));

    // A copy closed after its open has lost its gateway: every named parameter is refused.
    auto pCopy = CloneOf<CInterfaceBase>(m_interface);
    auto* pInterface = static_cast<CInterface*>(pCopy.get());
    auto pPortBase = CloneOf<CPortBase>(port);
    auto* pClosed = static_cast<CPort*>(pPortBase.get());
    // The interface copy is opened before the port and closed after it; ClosePort is the step that
    // takes the gateway away from the port.
    ASSERT_TRUE(pInterface->OpenInterface(nullptr));
    ASSERT_TRUE(pInterface->OpenPort(pClosed, "COM2", nullptr));
    ASSERT_TRUE(pInterface->ClosePort(pClosed, nullptr));
    ASSERT_FALSE(pClosed->HasGateway());
    EXPECT_FALSE(pClosed->SetGatewayParameter("Probe", &value, sizeof value));
    EXPECT_FALSE(pClosed->SetGatewayParameterString("Probe", "abcd"));
    EXPECT_FALSE(pClosed->GetGatewayParameter("Probe", &read, sizeof read));
    EXPECT_FALSE(pClosed->GetGatewayParameterString("Probe", &text));
    ASSERT_TRUE(pInterface->CloseInterface(nullptr));
}

TEST_F(PortsAndInterfacesTest, AnOpenedCopyKeepsItsNameAfterClosingButLosesItsGateway)
{
    auto pInterface = CloneOf<CInterfaceBase>(m_interface);
    auto* pCopy = dynamic_cast<CInterface_RS232*>(pInterface.get());
    ASSERT_TRUE(pCopy);
    // Equality does not depend on the ports: the copy has none, yet it equals its source.
    EXPECT_TRUE(pCopy->IsEqual(&m_interface));
    EXPECT_TRUE(pCopy->GetPorts().empty());

    auto pPortBase = CloneOf<CPortBase>(*m_interface.GetPorts().front());
    auto* pPort = static_cast<CPort*>(pPortBase.get());
    ASSERT_TRUE(pCopy->OpenInterface(nullptr));
    ASSERT_TRUE(pCopy->OpenPort(pPort, "COM2", nullptr));
    std::string name;
    EXPECT_TRUE(pCopy->GetPortName(pPort, &name));
    EXPECT_EQ(name, "COM2");
    ASSERT_TRUE(pCopy->ClosePort(pPort, nullptr));
    // While open, the name was asked through the interface; now the port answers by itself, so the
    // name is held apart from the gateway.
    EXPECT_TRUE(pPort->GetPortName(&name));
    EXPECT_EQ(name, "COM2");
    CErrorInfo error;
    EXPECT_FALSE(pPort->ResetPort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
    CCommand_I_RS232 write(1);
    EXPECT_FALSE(pPort->ExecuteCommand(&write, nullptr));
    // The refused command was not touched: its status is still idle, not failed.
    EXPECT_EQ(write.GetStatus(), COMMAND_IDLE);
    EXPECT_FALSE(pPort->ExecuteCommand(nullptr, nullptr));

    // The driver closed, the copy has no gateway left to open it again.
    ASSERT_TRUE(pCopy->CloseInterface(nullptr));
    // The earlier failure left the same code, k_Error_Internal, so without this reset the check
    // below could pass on the old error.
    error.Reset();
    EXPECT_FALSE(pCopy->OpenInterface(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
}

// Each failing call gets a freshly reset error object, so that each code checked comes from the
// call just before it.
TEST_F(PortsAndInterfacesTest, InterfaceErrors)
{
    CErrorInfo error;
    EXPECT_FALSE(m_interface.OpenPort(nullptr, "COM2", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_NullPointer);
    error.Reset();
    CDWordArray rates;
    EXPECT_FALSE(m_interface.GetBaudrateSelection("COM3", &rates, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadPortName);
    error.Reset();
    EXPECT_FALSE(m_interface.GetPortNameSelection(nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_NullPointer);

    // The port of an interface answers to the interface's own name only.
    EXPECT_TRUE(m_interface.FindPort("RS232", "com2", nullptr));
    // COM2 exists, so it is the interface name that makes this search fail.
    EXPECT_FALSE(m_interface.FindPort("USB", "COM2", nullptr));

    CInterface_RS232 other;
    other.SetId(8);
    // The ids differ, 8 against the fixture's 7. A null pointer compares as unequal.
    EXPECT_FALSE(other.IsEqual(&m_interface));
    EXPECT_FALSE(other.IsEqual(nullptr));
}

TEST(InterfaceKinds, KindsWithoutADriverKeepTheirNames)
{
    CInterface_IXXAT ixxat;
    std::string name;
    ixxat.GetInterfaceName(&name);
    EXPECT_EQ(name, "IXXAT");
    EXPECT_TRUE(ixxat.GetPorts().empty());
    // The selector is kept although no gateway can be created for it; it is read back as 5 after
    // the failed calls.
    ixxat.SetDriverSelector(5);
    EXPECT_FALSE(ixxat.CreateGateway());
    EXPECT_FALSE(ixxat.InitInterfaceBoard(0, 0));
    EXPECT_EQ(ixxat.CountBoards(), 0);
    WORD selector = 0;
    ixxat.GetDriverSelector(&selector);
    EXPECT_EQ(selector, 5);

    // HID has its driver gateway: without the driver library it offers one port with no names.
    CUsbHidWorld world(EHidDrivers::Missing);
    CInterface_HID hid;
    // Unlike IXXAT above, initialisation succeeds here; the missing library shows only in the
    // empty name list.
    EXPECT_TRUE(hid.InitInterfaceBoard(0, 0));
    hid.GetInterfaceName(&name);
    EXPECT_EQ(name, "HID");
    ASSERT_EQ(hid.GetPorts().size(), 1u);
    CStringArray hidNames;
    EXPECT_TRUE(hid.GetPortNameSelection(&hidNames, nullptr));
    EXPECT_TRUE(hidNames.empty());

    // A port on its own, without an interface or any initialisation, already knows its interface
    // name.
    CPort_Kvaser port;
    port.GetInterfaceName(&name);
    EXPECT_EQ(name, "Kvaser");
}

}  // namespace
}  // namespace PortsAndInterfacesTestLocal
