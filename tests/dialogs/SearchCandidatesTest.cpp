// The candidate lists of the device and gateway searches, built from small name trees: the order
// (the current setting's names first, baud rates from the highest down), the branches a failed
// selection leaves out, the time-outs and the wanted names that exclude candidates.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/SearchDeviceCommunicationDlg.h"
#include "dialogs/SearchGatewayCommunicationDlg.h"
#include "dialogs/SearchModels.h"

namespace
{
// Turns a small integer into a handle value. The models below compare such handles and never look
// behind them, so no real object has to exist.
HANDLE Handle(UINT_PTR value)
{
    return reinterpret_cast<HANDLE>(value);
}

// The three values must differ, because the models decide by comparison which names and rates they
// give. A value outside the three, such as Handle(9) further down, plays an unknown handle.
const HANDLE hCallersDevice = Handle(1);
const HANDLE hCallersCommunication = Handle(2);
const HANDLE hCallersGateway = Handle(3);

// A selection that is absent from its map fails.
BOOL Select(const std::map<std::string, CStringArray>& lists, const std::string& key, CStringArray* pNames)
{
    // A lookup with find tells a missing key apart from an empty list. On a missing key the
    // function returns before it writes, so the caller's array keeps what it held.
    const auto found = lists.find(key);
    if (found == lists.end())
        return FALSE;
    *pNames = found->second;
    return TRUE;
}

// Returns TRUE without condition, so that it can follow a handle check: in "handle ==
// hCallersDevice && Copy(...)" a wrong handle yields FALSE and leaves the name untouched. pName
// must not be null.
BOOL Copy(const std::string& value, std::string* pName)
{
    *pName = value;
    return TRUE;
}

// Answers the name queries from a fixed tree, and the calls that open, close, execute or set
// something report failure. The lists expected below therefore come from names alone, with no
// device opened.
class CTreeDeviceModel : public ISearchDeviceModel
{
public:
    BOOL OpenVirtualDevice(const std::string&, const std::string&, HANDLE, HANDLE*, CErrorInfo*) override
    {
        return FALSE;
    }
    BOOL CloseVirtualDevice(HANDLE, HANDLE, CErrorInfo*) override { return FALSE; }
    BOOL IsCommunicationInUse(HANDLE) override { return FALSE; }
    // PLC 2 stands before DRIVE 2 on purpose of order: the gateway search is expected to list PLC
    // 2 first, while the current device of the caller is DRIVE 2.
    BOOL GetVirtualDeviceNameSelection(CStringArray* pNames, CErrorInfo*) override
    {
        *pNames = {"PLC 2", "DRIVE 2"};
        return TRUE;
    }
    BOOL GetDeviceNameSelection(const std::string& virtualDevice, CStringArray* pNames, CErrorInfo*) override
    {
        return Select({{"PLC 2", {"ZUNA2 P"}}, {"DRIVE 2", {"ZUNA2"}}}, virtualDevice, pNames);
    }
    // The PLC offers no stack.
    BOOL GetProtocolStackNameSelection(const std::string&, const std::string& device, CStringArray* pNames,
                                       CErrorInfo*) override
    {
        // GW is offered here as a stack, but the communication model has no interfaces for it, so
        // it adds no direct candidate. ZUNA Serial stands first, so a list that begins with
        // CANopen shows that the current stack was moved ahead.
        return Select({{"ZUNA2", {"ZUNA Serial", "CANopen", "GW"}}}, device, pNames);
    }
    BOOL GetVirtualDeviceName(HANDLE handle, std::string* pName, CErrorInfo*) override
    {
        // For another handle the name is not written. This is how the case with Handle(9) ends up
        // with the bare "/" in place of its device names.
        return handle == hCallersDevice && Copy("DRIVE 2", pName);
    }
    BOOL GetDeviceName(HANDLE handle, std::string* pName, CErrorInfo*) override
    {
        return handle == hCallersDevice && Copy("ZUNA2", pName);
    }
    BOOL ExecuteCommand(CCommandRoot*, HANDLE, HANDLE) override { return FALSE; }
    BOOL SetParameter(LayerId, HANDLE, const std::string&, const void*, DWORD, CErrorInfo*) override
    {
        return FALSE;
    }
};

// The caller's communication is CANopen/IXXAT/CAN1 at 500000 bit/s and 30 ms; its gateway is
// "ZUNA2" over "GW".
class CTreeCommunicationModel : public ISearchCommunicationModel
{
public:
    BOOL OpenProtocolStack(const std::string&, const std::string&, const std::string&, HANDLE*, CErrorInfo*) override
    {
        return FALSE;
    }
    BOOL CloseProtocolStack(HANDLE, CErrorInfo*) override { return FALSE; }
    BOOL OpenGateway(const std::string&, const std::string&, HANDLE, HANDLE*, CErrorInfo*) override { return FALSE; }
    BOOL CloseGateway(HANDLE, HANDLE, CErrorInfo*) override { return FALSE; }
    BOOL GetHandle(const std::string&, const std::string&, const std::string&, HANDLE*, CErrorInfo*) override
    {
        return FALSE;
    }
    BOOL GetGatewayCommunicationHandle(HANDLE, HANDLE*, CErrorInfo*) override { return FALSE; }
    // No default for the serial port.
    BOOL GetDefaultPortSettings(const std::string& stack, const std::string&, DWORD* pBaudrate, DWORD* pTimeout,
                                CErrorInfo*) override
    {
        // For ZUNA Serial the call fails before it writes either value. The gateway search then
        // shows the time-out 0 for RS232 ports, against 7 for the CANopen ports.
        if (stack != "CANopen")
            return FALSE;
        *pBaudrate = 1000000;
        *pTimeout = 7;
        return TRUE;
    }
    BOOL GetProtocolStackNameSelection(const std::string&, const std::string& gateway, CStringArray* pNames,
                                       CErrorInfo*) override
    {
        // The stack depends on the gateway: ZUNA is reached over CANopen and ZUNA2 over ZUNA
        // Serial. A gateway search that mixed up the two would show CAN ports behind ZUNA2.
        return Select({{"ZUNA", {"CANopen"}}, {"ZUNA2", {"ZUNA Serial"}}}, gateway, pNames);
    }
    BOOL GetInterfaceNameSelection(const std::string& stack, CStringArray* pNames, CErrorInfo*) override
    {
        // PEAK is listed before IXXAT although it leads nowhere, so a search has to carry on with
        // the next interface after a failed port selection.
        return Select({{"CANopen", {"PEAK", "IXXAT"}}, {"ZUNA Serial", {"RS232"}}}, stack, pNames);
    }
    // PEAK offers no port.
    BOOL GetPortNameSelection(const std::string&, const std::string& interfaceName, CStringArray* pNames,
                              CErrorInfo*) override
    {
        // The key is the interface name alone. CAN0 precedes CAN1, the port of the caller's
        // communication, so the two searches can be told apart: one moves CAN1 ahead, the other
        // keeps CAN0 first.
        return Select({{"IXXAT", {"CAN0", "CAN1"}}, {"RS232", {"COM1", "COM2"}}}, interfaceName, pNames);
    }
    BOOL GetBaudrateSelection(const std::string& stack, const std::string&, const std::string&,
                              CDWordArray* pBaudrates, CErrorInfo*) override
    {
        // Neither list runs from the highest rate down: 125000, 1000000, 500000 and 9600, 115200.
        // The descending order in the expected lists must therefore come from the search. A stack
        // name other than CANopen gets the serial rates; the call does not fail.
        if (stack == "CANopen")
            *pBaudrates = {125000, 1000000, 500000};
        else
            *pBaudrates = {9600, 115200};
        return TRUE;
    }
    BOOL GetGatewayProtocolStackNameSelection(CStringArray* pNames, CErrorInfo*) override
    {
        *pNames = {"GW"};
        return TRUE;
    }
    BOOL GetDeviceNameSelection(const std::string& gatewayStack, CStringArray* pNames, CErrorInfo*) override
    {
        // ZUNA comes before ZUNA2, the name of the caller's gateway, so an expected list that
        // starts with ZUNA proves that the current gateway was not moved to the front.
        return Select({{"GW", {"ZUNA", "ZUNA2"}}}, gatewayStack, pNames);
    }
    BOOL GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo*) override
    {
        // Fails for hCallersGateway, so the time-out 500 expected for that handle cannot have been
        // read from this model.
        if (handle != hCallersCommunication)
            return FALSE;
        *pBaudrate = 500000;
        *pTimeout = 30;
        return TRUE;
    }
    BOOL SetProtocolStackSettings(HANDLE, DWORD, DWORD, BOOL, CErrorInfo*) override { return FALSE; }
    BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo*) override
    {
        // Answers for unknown handles too: whatever is not the caller's gateway counts as CANopen.
        return Copy(handle == hCallersGateway ? "GW" : "CANopen", pName);
    }
    BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo*) override
    {
        // This query tells a communication from a gateway. The port and gateway names below
        // succeed for whichever handle is passed, so a caller cannot use them to tell the two
        // apart.
        return handle == hCallersCommunication && Copy("IXXAT", pName);
    }
    BOOL GetPortName(HANDLE, std::string* pName, CErrorInfo*) override { return Copy("CAN1", pName); }
    BOOL GetGatewayName(HANDLE, std::string* pName, CErrorInfo*) override { return Copy("ZUNA2", pName); }
    BOOL SetParameter(LayerId, HANDLE, const std::string&, const void*, DWORD, CErrorInfo*) override
    {
        return FALSE;
    }
    // Takes no handle and gives a pair of values found nowhere else in the two models. Where
    // 250000/100 turns up in a candidate, it was read here.
    BOOL GetCurrentProtocolStackSettings(DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo*) override
    {
        *pBaudrate = 250000;
        *pTimeout = 100;
        return TRUE;
    }
};

// One line a candidate: device, gateway and communication names, then the rates.
std::vector<std::string> Describe(const CDriveCommunicationSettingList& candidates)
{
    std::vector<std::string> lines;
    // The candidates are described in list order, so comparing the lines checks the order as well
    // as the content.
    for (const auto& pCandidate : candidates)
    {
        // The names start empty and the numbers at zero, so a value that a getter does not write
        // shows up as a gap or a 0 instead of garbage.
        std::string virtualDevice, device, gatewayStack, gateway, stack, interfaceName, port;
        HANDLE hGateway = nullptr;
        DWORD baudrate = 0, timeout = 0, gatewayBaudrate = 0, gatewayTimeout = 0;
        pCandidate->GetDevice(nullptr, &virtualDevice, &device, nullptr);
        pCandidate->GetGateway(&hGateway, &gatewayStack, &gateway);
        pCandidate->GetCommunication(nullptr, &stack, &interfaceName, &port);
        pCandidate->GetBaudrateAndTimeout(&baudrate, &timeout);
        pCandidate->GetGatewayBaudrateAndTimeout(&gatewayBaudrate, &gatewayTimeout);
        std::string line = virtualDevice + "/" + device;
        // The "(callers)" mark tells a candidate that holds the caller's gateway handle from one
        // that merely has the same names. A full line reads "DRIVE 2/ZUNA2 via GW/ZUNA2 (callers)
        // 250000/100".
        if (pCandidate->IsGateway())
            line += " via " + gatewayStack + "/" + gateway + (hGateway == hCallersGateway ? " (callers) " : " ") +
                    std::to_string(gatewayBaudrate) + "/" + std::to_string(gatewayTimeout);
        // An empty stack name means that the candidate has no communication names of its own, as
        // happens for a search behind a gateway that is already open. The "on" part is then left
        // out.
        if (!stack.empty())
            line += " on " + stack + "/" + interfaceName + "/" + port + " " + std::to_string(baudrate) + "/" +
                    std::to_string(timeout);
        lines.push_back(line);
    }
    return lines;
}

// The using declaration makes BuildCandidates public here, so that a test can build the list
// without showing the dialog or starting a search.
class CBuiltDeviceSearch : public CSearchDeviceCommunicationDlg
{
public:
    using CSearchDeviceCommunicationDlg::BuildCandidates;
};

class CBuiltGatewaySearch : public CSearchGatewayCommunicationDlg
{
public:
    using CSearchGatewayCommunicationDlg::BuildCandidates;
};

// The models belong to the fixture while each dialog is local to a function. The dialogs get the
// models' addresses, and this way the models outlive them.
class SearchCandidatesTest : public ::testing::Test
{
protected:
    // The candidates a dialog builds once Init took the two handles and want(dialog) set the
    // wanted setting.
    template <class Dialog, class Want>
    std::vector<std::string> Build(HANDLE hFirst, HANDLE hSecond, const Want& want)
    {
        Dialog dialog;
        // The models have to be set by the time names are needed: after Init alone a dialog can
        // already report a current setting, whose names come from these models.
        dialog.SetModels(&deviceModel, &communicationModel);
        // The meaning of the two handles depends on the dialog: communication and device for the
        // device search, communication and gateway for the gateway search. EXPECT is used because
        // ASSERT needs a function that returns void.
        EXPECT_TRUE(dialog.Init(hFirst, hSecond, nullptr, "", 0));
        want(dialog);
        dialog.BuildCandidates();
        return Describe(dialog.GetCandidates());
    }

    CTreeDeviceModel deviceModel;
    CTreeCommunicationModel communicationModel;
};

// The first case wants nothing in particular and gives 2 CAN ports with 3 rates plus 2 COM ports
// with 2 rates, 10 candidates. The current 500000 leads on both CAN ports, then 1000000 and 125000
// follow. It is not offered for the COM ports and is not added there. The current time-out of 30
// applies to all ten, the serial ones included. PLC 2 is absent because its device has no stack.
TEST_F(SearchCandidatesTest, DirectDeviceSearchTriesTheCurrentSettingFirstAndLeavesFailedBranchesOut)
{
    struct SCase
    {
        const char* device;
        const char* stack;
        const char* port;
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {"",
         "",
         "",
         {"DRIVE 2/ZUNA2 on CANopen/IXXAT/CAN1 500000/30", "DRIVE 2/ZUNA2 on CANopen/IXXAT/CAN1 1000000/30",
          "DRIVE 2/ZUNA2 on CANopen/IXXAT/CAN1 125000/30", "DRIVE 2/ZUNA2 on CANopen/IXXAT/CAN0 500000/30",
          "DRIVE 2/ZUNA2 on CANopen/IXXAT/CAN0 1000000/30", "DRIVE 2/ZUNA2 on CANopen/IXXAT/CAN0 125000/30",
          "DRIVE 2/ZUNA2 on ZUNA Serial/RS232/COM1 115200/30", "DRIVE 2/ZUNA2 on ZUNA Serial/RS232/COM1 9600/30",
          "DRIVE 2/ZUNA2 on ZUNA Serial/RS232/COM2 115200/30", "DRIVE 2/ZUNA2 on ZUNA Serial/RS232/COM2 9600/30"}},
        {"ZUNA2",
         "ZUNA Serial",
         "COM2",
         {"DRIVE 2/ZUNA2 on ZUNA Serial/RS232/COM2 115200/30", "DRIVE 2/ZUNA2 on ZUNA Serial/RS232/COM2 9600/30"}},
        {"ZUNA2 P", "", "", {}},
    };
    for (const SCase& c : cases)
    {
        const auto built = Build<CBuiltDeviceSearch>(hCallersCommunication, hCallersDevice, [&](auto& dialog) {
            // The virtual device and interface are passed as empty names, which leaves these
            // levels open. In the second case "ZUNA2", "ZUNA Serial" and "COM2" thus still find
            // DRIVE 2 and RS232 and narrow ten candidates to two.
            dialog.SetSearchSetting(hCallersCommunication, hCallersDevice, "", c.device, c.stack, "", c.port);
        });
        EXPECT_EQ(built, c.expected) << c.device << " " << c.stack << " " << c.port;
    }
}

// Init alone is tested here, without a wanted setting and without building candidates. It is
// expected to succeed in all four cases, even for a null communication or an unknown device; what
// differs is the current setting it leaves behind.
TEST_F(SearchCandidatesTest, TheDeviceSearchReadsTheCurrentSettingFromTheCallersHandles)
{
    struct SCase
    {
        HANDLE hCommunication;
        HANDLE hDevice;
        std::vector<std::string> expected; // empty: no current setting
    };
    const SCase cases[] = {
        {hCallersCommunication, hCallersDevice, {"DRIVE 2/ZUNA2 on CANopen/IXXAT/CAN1 500000/30"}},
        // A handle without an interface is read as a gateway, with the gateway's default rate.
        {hCallersGateway, hCallersDevice, {"DRIVE 2/ZUNA2 via GW/ZUNA2 (callers) 1000000/500"}},
        // Device names that cannot be read stay empty; the communication still counts.
        {hCallersCommunication, Handle(9), {"/ on CANopen/IXXAT/CAN1 500000/30"}},
        {nullptr, hCallersDevice, {}},
    };
    for (const SCase& c : cases)
    {
        CSearchDeviceCommunicationDlg dialog;
        dialog.SetModels(&deviceModel, &communicationModel);
        ASSERT_TRUE(dialog.Init(c.hCommunication, c.hDevice, nullptr, "", 0));
        CDriveCommunicationSettingList current;
        // The setting is copied because the list holds its elements by smart pointer, while the
        // dialog hands out a plain pointer to its own. With no current setting the list stays
        // empty and matches the empty expectation.
        if (const CDriveCommunicationSetting* pCurrent = dialog.GetCurrentSetting())
            current.push_back(std::make_unique<CDriveCommunicationSetting>(*pCurrent));
        EXPECT_EQ(Describe(current), c.expected) << c.hCommunication << " " << c.hDevice;
    }
}

// ZUNA and ZUNA2 are both offered over GW, yet one candidate is left. Its rate and time-out come
// from GetCurrentProtocolStackSettings, so there is a single rate instead of a list. No stack name
// is set, which is why the line has no "on" part.
TEST_F(SearchCandidatesTest, DeviceSearchBehindTheCallersGatewayOffersOnlyTheWantedGateway)
{
    const auto built = Build<CBuiltDeviceSearch>(hCallersGateway, hCallersDevice, [](auto& dialog) {
        dialog.SetGatewaySearchSetting(hCallersGateway, hCallersDevice, "", "", "GW", "ZUNA2");
    });
    EXPECT_EQ(built, std::vector<std::string>{"DRIVE 2/ZUNA2 via GW/ZUNA2 (callers) 250000/100"});
}

// The caller's communication uses CAN1, yet CAN0 comes first: this search does not move current
// names ahead, it just sorts the rates downwards. The first case gives 6 candidates behind ZUNA
// and 4 behind ZUNA2. The second has 2 devices with 3 rates each on CAN1. PLC 2 appears there
// although its device offers no stack, since the stacks here are those of the gateway.
TEST_F(SearchCandidatesTest, GatewaySearchKeepsTheModelsOrderWithThePortsDefaultTimeouts)
{
    struct SCase
    {
        const char* device;
        const char* gateway;
        const char* port;
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {"ZUNA2",
         "",
         "",
         {"DRIVE 2/ZUNA2 via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN0 1000000/7",
          "DRIVE 2/ZUNA2 via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN0 500000/7",
          "DRIVE 2/ZUNA2 via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN0 125000/7",
          "DRIVE 2/ZUNA2 via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN1 1000000/7",
          "DRIVE 2/ZUNA2 via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN1 500000/7",
          "DRIVE 2/ZUNA2 via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN1 125000/7",
          "DRIVE 2/ZUNA2 via GW/ZUNA2 1000000/500 on ZUNA Serial/RS232/COM1 115200/0",
          "DRIVE 2/ZUNA2 via GW/ZUNA2 1000000/500 on ZUNA Serial/RS232/COM1 9600/0",
          "DRIVE 2/ZUNA2 via GW/ZUNA2 1000000/500 on ZUNA Serial/RS232/COM2 115200/0",
          "DRIVE 2/ZUNA2 via GW/ZUNA2 1000000/500 on ZUNA Serial/RS232/COM2 9600/0"}},
        {"",
         "ZUNA",
         "CAN1",
         {"PLC 2/ZUNA2 P via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN1 1000000/7",
          "PLC 2/ZUNA2 P via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN1 500000/7",
          "PLC 2/ZUNA2 P via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN1 125000/7",
          "DRIVE 2/ZUNA2 via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN1 1000000/7",
          "DRIVE 2/ZUNA2 via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN1 500000/7",
          "DRIVE 2/ZUNA2 via GW/ZUNA 1000000/500 on CANopen/IXXAT/CAN1 125000/7"}},
    };
    for (const SCase& c : cases)
    {
        const auto built = Build<CBuiltGatewaySearch>(hCallersCommunication, hCallersGateway, [&](auto& dialog) {
            // Unlike the device search, this setting takes no handles. The empty names leave their
            // levels open, so the wanted gateway "ZUNA" or port "CAN1" does the narrowing alone.
            dialog.SetSearchSetting("", c.device, "", c.gateway, "", "", c.port);
        });
        EXPECT_EQ(built, c.expected) << c.device << " " << c.gateway << " " << c.port;
    }
}
} // namespace
