// The NI-CAN gateway against the simulated NI-CAN library: rates by transceiver, ports, frames
// of both identifier widths.

#include <gtest/gtest.h>

#include <memory>

#include "core/ErrorCodes.h"
#include "interface/CanAdapterTestSupport.h"
#include "interface/GatewayNItoNiCanLib.h"

namespace NiCanGatewayTestLocal
{
namespace
{

using namespace cantest;

namespace
{
// The gateway in m_pInterface looks up cards and chooses the rates on offer, and its clones open
// the ports. A clone starts from the rates its source had when it was cloned, so a test that needs
// other rates sets the transceiver and calls GetInterfaceName before OpenPort.
class NiCanGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedDrivers();
        m_card = Net().AddAdapter("PCI-CAN/2", 2, "nican");
        m_pInterface = std::make_unique<CGatewayNItoNiCanLib>();
    }

    // Opens a port on a clone without a call to OpenInterface first. A failed open is reported,
    // and the port is returned all the same.
    std::unique_ptr<CGatewayNItoNiCanLib> OpenPort(const std::string& portName = "CAN0")
    {
        std::unique_ptr<CGatewayNItoNiCanLib> pPort(
            static_cast<CGatewayNItoNiCanLib*>(m_pInterface->Clone()));
        CErrorInfo error;
        EXPECT_TRUE(pPort->OpenPort(portName, &error)) << std::hex << error.GetErrorCode();
        return pPort;
    }

    // The order is kept as the gateway gives it, since the first rate is also the default.
    static CDWordArray Selection(CGatewayNItoNiCanLib& gateway)
    {
        CDWordArray rates;
        gateway.GetBaudrateSelection(&rates, nullptr);
        return rates;
    }

    // Index of the card on the simulated network, used to reach its attributes, ports and frames.
    int m_card = 0;
    std::unique_ptr<CGatewayNItoNiCanLib> m_pInterface;
};
} // namespace

// GetInterfaceName does more than return a name: it reads the card's transceiver and chooses the
// rates from it. The attributes therefore have to be set before that call, and a gateway that has
// not made it offers the high-speed rates.
TEST_F(NiCanGateway, TransceiversChooseTheOfferedRates)
{
    const CDWordArray highSpeed = {1000000, 800000, 500000, 250000, 125000, 50000};
    EXPECT_EQ(Selection(*m_pInterface), highSpeed);
    struct Case
    {
        const char* transceiver;
        const char* selectable;
        CDWordArray rates;
    };
    const Case cases[] = {
        {"1", "0", {125000, 50000, 20000}},
        {"2", "0", {50000, 20000}},
        {"0", "0", highSpeed},
        {"3", "0", highSpeed},
        // A transceiver chosen by software offers the high-speed rates whatever its type.
        {"1", "1", highSpeed},
    };
    for(const Case& c : cases)
    {
        Net().SetAttribute(m_card, -1, "transceiver", c.transceiver);
        Net().SetAttribute(m_card, -1, "selectable", c.selectable);
        // A new gateway for each case, so that rates left from the case before cannot hide a
        // missing update.
        CGatewayNItoNiCanLib gateway;
        std::string name;
        ASSERT_TRUE(gateway.GetInterfaceName(&name, 0, 0)) << c.transceiver;
        EXPECT_EQ(name, "NI_PCI-CAN 0");
        EXPECT_EQ(Selection(gateway), c.rates) << c.transceiver << c.selectable;
        DWORD rate = 0;
        DWORD timeout = 0;
        gateway.GetDefaultPortSettings(&rate, &timeout);
        // The first rate offered is the default: 125000 for transceiver 1, 50000 for transceiver
        // 2.
        EXPECT_EQ(rate, c.rates.front());
        EXPECT_EQ(timeout, 500u);
        gateway.GetPortSettings(&rate, nullptr);
        EXPECT_EQ(rate, c.rates.front());
    }

    // A transceiver of type 5 keeps the rates offered before.
    Net().SetAttribute(m_card, -1, "transceiver", "1");
    Net().SetAttribute(m_card, -1, "selectable", "0");
    ASSERT_TRUE(m_pInterface->GetInterfaceName(nullptr, 0, 0));
    Net().SetAttribute(m_card, -1, "transceiver", "5");
    // The lookup fails, and the list stays at the three rates of transceiver 1 read just before.
    EXPECT_FALSE(m_pInterface->GetInterfaceName(nullptr, 0, 0));
    EXPECT_EQ(Selection(*m_pInterface), (CDWordArray{125000, 50000, 20000}));
}

TEST_F(NiCanGateway, LowSpeedPortRefusesHighRates)
{
    Net().SetAttribute(m_card, -1, "transceiver", "1");
    // Called for its effect on the rates. It has to come before OpenPort, which clones this
    // gateway.
    ASSERT_TRUE(m_pInterface->GetInterfaceName(nullptr, 0, 0));
    auto pPort = OpenPort("CAN1");
    // The port opened at the low-speed default and not at 1000000.
    EXPECT_EQ(Net().GetAttribute(m_card, 1, "bitRate"), "125000");
    CErrorInfo error;
    EXPECT_FALSE(pPort->SetPortSettings(500000, 200, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
    // 20000 is in the low-speed list, while the 500000 refused above is not.
    ASSERT_TRUE(pPort->SetPortSettings(20000, 200, FALSE, &error)) << std::hex << error.GetErrorCode();
    EXPECT_EQ(Net().GetAttribute(m_card, 1, "bitRate"), "20000");
    EXPECT_EQ(Net().GetBitRate(m_card, 1), 20000u);
    EXPECT_TRUE(Net().GetController(m_card, 1).started);
}

TEST_F(NiCanGateway, PortNamesAndClosedPorts)
{
    EXPECT_EQ(m_pInterface->GetDeviceCount(), 1);
    ASSERT_TRUE(m_pInterface->InitPortNameSelection(0, 0));
    CStringArray names;
    m_pInterface->GetPortNameSelection(&names, nullptr);
    EXPECT_EQ(names, (CStringArray{"CAN0", "CAN1"}));
    // A bare digit is not a port name for this gateway.
    EXPECT_FALSE(m_pInterface->IsPortNameValid("1"));

    CErrorInfo error;
    // From here the calls go to the interface's own gateway, which has no port open.
    EXPECT_EQ(Transmit(*m_pInterface, 0x601, FALSE, 1, {1}).error, k_Error_PortNotOpen);
    EXPECT_FALSE(m_pInterface->SetPortSettings(500000, 100, FALSE, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_FALSE(m_pInterface->ClosePort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_FALSE(m_pInterface->ResetPort(&error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortNotOpen);
    EXPECT_EQ(Receive(*m_pInterface, 20).error, k_Error_PortNotOpen);
    // The card has CAN0 and CAN1. The name has a valid form, so the failure is reported as one of
    // opening the port.
    EXPECT_FALSE(m_pInterface->OpenPort("CAN7", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_OpeningPort);
}

TEST_F(NiCanGateway, FramesOfBothIdentifierWidths)
{
    auto pPort = OpenPort();
    // A remote frame with DLC 4 carries length 4 and no data.
    ASSERT_TRUE(Transmit(*pPort, 0x701, TRUE, 4, {9, 9, 9, 9}).result);
    // The last argument selects the command for extended identifiers, as 0x12345678 does not fit
    // into 11 bits.
    ASSERT_TRUE(Transmit(*pPort, 0x12345678, FALSE, 2, {1, 2}, true).result);
    const auto sent = Net().GetSentFrames(m_card, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].rtr);
    EXPECT_EQ(sent[0].dlc, 4);
    EXPECT_TRUE(sent[1].extended);
    EXPECT_EQ(sent[1].id, 0x12345678u);

    // Injected twice, once for each of the two receives that follow.
    Net().Inject(m_card, 0, Frame(0x12345678, {7}, false, true));
    Net().Inject(m_card, 0, Frame(0x12345678, {7}, false, true));
    EXPECT_EQ(Receive(*pPort, 100, false, 0, FALSE, true).cobId, 0x12345678u);
    // The standard receive takes the extended frame too but keeps the low 11 bits of its
    // identifier: 0x12345678 & 0x7FF is 0x678.
    EXPECT_EQ(Receive(*pPort, 100).cobId, 0x678u);

    // The time-out is "Error executing Command".
    const Received none = Receive(*pPort, 20);
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.error, k_Error_ExecutingCommand);

    // Left unread, so that the reset has something to discard.
    Net().Inject(m_card, 0, Frame(0x181, {1}));
    CErrorInfo error;
    EXPECT_TRUE(pPort->ResetPort(&error));
    EXPECT_FALSE(Receive(*pPort, 20).result);
    EXPECT_TRUE(pPort->ClosePort(&error));
}

TEST_F(NiCanGateway, Zuna2AnswersOverCanOpen)
{
    Net().AddNode(m_card, 0, zunasim::NodeFamily::Zuna2, 1);
    ExpectZuna2AnswersOverCanOpen("NI", "NI_PCI-CAN 0", "CAN0");
}

// A rate the object cannot be set to or started at is given up: it runs on at the rate it
// had, and the port keeps sending.
TEST_F(NiCanGateway, NewSettingsThatCannotBeAppliedLeaveThePortRunning)
{
    // A driver call to fail, and how many times in a row.
    struct SCase
    {
        const char* failing;
        int times;  // the stop comes first: failing it changes nothing
    };
    // One failure of ncSetAttribute hits the new rate, and setting the old one again succeeds. For
    // ncAction the first failure is used up by the stop and the second hits the start at the new
    // rate.
    for(const SCase& c : {SCase{"ncSetAttribute", 1}, SCase{"ncAction", 2}})
    {
        SCOPED_TRACE(c.failing);
        auto pPort = OpenPort("CAN0");
        CErrorInfo error;
        // A rate other than the default of 1000000, so that falling back to the old rate can be
        // told from falling back to the default.
        ASSERT_TRUE(pPort->SetPortSettings(250000, 200, FALSE, &error));
        for(int i = 0; i < c.times; ++i)
            Net().FailNextCall(c.failing);
        EXPECT_FALSE(pPort->SetPortSettings(500000, 300, FALSE, &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_ConfiguringPortSettings);
        DWORD rate = 0;
        pPort->GetPortSettings(&rate, nullptr);
        // Reported rate, driver attribute and running state must agree on the old settings.
        EXPECT_EQ(rate, 250000u);
        EXPECT_EQ(Net().GetAttribute(m_card, 0, "bitRate"), "250000");
        EXPECT_TRUE(Net().GetController(m_card, 0).started);
        EXPECT_TRUE(Transmit(*pPort, 0x601, FALSE, 1, {0x40}).result);
        // Closed so that the next round can open CAN0 again.
        EXPECT_TRUE(pPort->ClosePort(&error));
    }
}

}  // namespace
}  // namespace NiCanGatewayTestLocal
