// The six bus services (CAN frames sent, requested and read, NMT, LSS frames sent and read) of
// each family, end to end on a serial line, where the request block shows every parameter the
// device command carried: the drives' with no bus field, the ORIM's behind its port byte, the
// ORIM2's behind its 16-bit network id with one-byte NMT fields. The reads return what the
// device answered, as long as asked.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "commands/Command_VCS_CanOpen.h"
#include "core/LayerManagerBase.h"
#include "virtual/zuna/GatewayDriveToZuna.h"
#include "DriveOnZuna.h"
#include "OnZunaP.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace FamilyBusServicesTestLocal
{
namespace
{
using zuna2test::Bytes;
using zuna2test::ErrorOf;
using zuna2test::Pattern;
using zuna2test::Returned;
using zuna2test::ReturnedBytes;
using zuna2test::Set;

// An op-code and its request block.
using Request = std::pair<BYTE, Bytes>;

// ---- The services' commands -----------------------------------------------------------------

CCommand_VCS_CanOpen SendCan(WORD cobId, WORD length, const Bytes& data)
{
    CCommand_VCS_CanOpen command(0x10011);
    Set<WORD>(command, 0, cobId);
    Set<WORD>(command, 1, length);
    command.SetParameterData(2, data.data(), static_cast<DWORD>(data.size()));
    return command;
}

CCommand_VCS_CanOpen RequestCan(WORD cobId, WORD length)
{
    CCommand_VCS_CanOpen command(0x10010);
    Set<WORD>(command, 0, cobId);
    Set<WORD>(command, 1, length);
    return command;
}

CCommand_VCS_CanOpen ReadCan(WORD cobId, WORD length, DWORD timeout)
{
    CCommand_VCS_CanOpen command(0x10012);
    Set<WORD>(command, 0, cobId);
    Set<WORD>(command, 1, length);
    Set<DWORD>(command, 2, timeout);
    return command;
}

CCommand_VCS_CanOpen Nmt(WORD nodeIdentifier, WORD commandSpecifier)
{
    CCommand_VCS_CanOpen command(0x10013);
    Set<WORD>(command, 0, nodeIdentifier);
    Set<WORD>(command, 1, commandSpecifier);
    return command;
}

CCommand_VCS_CanOpen SendLss(const Bytes& data)
{
    CCommand_VCS_CanOpen command(0x10020);
    command.SetParameterData(0, data.data(), static_cast<DWORD>(data.size()));
    return command;
}

CCommand_VCS_CanOpen ReadLss(WORD timeout)
{
    CCommand_VCS_CanOpen command(0x10021);
    Set<WORD>(command, 0, timeout);
    return command;
}

// ---- One table per family -------------------------------------------------------------------

struct SBusCase
{
    const char* service;
    CCommand_VCS_CanOpen command;
    BOOL result;
    // The one request on the line; none: nothing went out.
    std::optional<Request> request;
    // The return parameter of the frame's data and its bytes (-1: the service returns none).
    int dataReturn;
    Bytes data;
};

// Every case on a fresh command: the result, the request on the line since the case began,
// the data returned.
template <class Run, class Requests>
void CheckCases(std::vector<SBusCase>& cases, Run run, Requests requests)
{
    for (SBusCase& c : cases)
    {
        SCOPED_TRACE(c.service);
        const size_t before = requests().size();
        EXPECT_EQ(run(c.command), c.result) << std::hex << ErrorOf(c.command);
        std::vector<Request> sent = requests();
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
        if (c.request)
        {
            EXPECT_EQ(sent, std::vector<Request>{*c.request});
        }
        else
        {
            EXPECT_TRUE(sent.empty());
        }
        if (c.dataReturn >= 0)
        {
            EXPECT_EQ(ReturnedBytes(c.command, c.dataReturn), c.data);
        }
    }
}

const Bytes k_Frame = {0x11, 0x22, 0x33};
// The data of a frame of 8 bytes, zero behind the three given.
const Bytes k_FrameField = {0x11, 0x22, 0x33, 0, 0, 0, 0, 0};

Bytes First8(const Bytes& data)
{
    return Bytes(data.begin(), data.begin() + 8);
}

// A frame request to the ORIM controller goes out padded with zeros to this size.
constexpr size_t k_OrimFrameRequestSize = 54;
Bytes Padded(Bytes bytes, size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

// Bytes with a bus field in front.
Bytes Behind(Bytes field, const Bytes& bytes)
{
    field.insert(field.end(), bytes.begin(), bytes.end());
    return field;
}

TEST(FamilyBusServices, Zuna2DriveSendsTheFieldsAlone)
{
    zuna2test::CZuna2World world(zuna2test::Zuna2Link::SerialV2);
    ASSERT_NE(world.Handle(), nullptr);
    const Bytes lss = Pattern(10);
    std::vector<SBusCase> cases;
    cases.push_back({"SendCANFrame", SendCan(0x181, 3, k_Frame), TRUE,
                     Request{0x20, Behind({0x81, 0x01, 0x03, 0x00}, k_FrameField)}, -1, {}});
    cases.push_back({"RequestCANFrame", RequestCan(0x282, 2), TRUE,
                     Request{0x21, {0x82, 0x02, 0x02, 0x00}}, 0, Bytes(2, 0)});
    // Asked as a request: the time-out stays with the library.
    cases.push_back({"ReadCANFrame", ReadCan(0x383, 4, 50), TRUE,
                     Request{0x21, {0x83, 0x03, 0x04, 0x00}}, 0, Bytes(4, 0)});
    cases.push_back({"SendNMTService", Nmt(0x0105, 0x0001), TRUE,
                     Request{0x0E, {0x05, 0x01, 0x01, 0x00}}, -1, {}});
    cases.push_back({"SendLSSFrame", SendLss(lss), TRUE, Request{0x30, First8(lss)}, -1, {}});
    cases.push_back({"ReadLSSFrame", ReadLss(0x1234), TRUE, Request{0x31, {0x34, 0x12}}, 1,
                     Bytes(8, 0)});
    CheckCases(
        cases, [&](CCommandRoot& command) { return world.Run(command); },
        [&] {
            std::vector<Request> requests;
            for (const auto& request : world.Line()->Requests())
                requests.emplace_back(request.first, request.second);
            return requests;
        });
}

TEST(FamilyBusServices, ZunaDriveOnTheFirstProtocolHasNoLss)
{
    zunatest::CZunaWorld world(zunatest::ZunaLink::TarloRs232, zunatest::k_Drive);
    ASSERT_NE(world.Handle(), nullptr);
    std::vector<SBusCase> cases;
    cases.push_back({"SendCANFrame", SendCan(0x181, 3, k_Frame), TRUE,
                     Request{0x20, Behind({0x81, 0x01, 0x03, 0x00}, k_FrameField)}, -1, {}});
    // The drive answers a request with 0xC0, 0xC1, ...
    cases.push_back({"RequestCANFrame", RequestCan(0x282, 2), TRUE,
                     Request{0x21, {0x82, 0x02, 0x02, 0x00}}, 0, {0xC0, 0xC1}});
    cases.push_back({"ReadCANFrame", ReadCan(0x383, 4, 50), TRUE,
                     Request{0x21, {0x83, 0x03, 0x04, 0x00}}, 0, {0xC0, 0xC1, 0xC2, 0xC3}});
    cases.push_back({"SendNMTService", Nmt(0x0105, 0x0001), TRUE,
                     Request{0x0E, {0x05, 0x01, 0x01, 0x00}}, -1, {}});
    cases.push_back({"SendLSSFrame", SendLss(Pattern(8)), FALSE, std::nullopt, -1, {}});
    cases.push_back({"ReadLSSFrame", ReadLss(0x1234), FALSE, std::nullopt, 1, Bytes(8, 0)});
    CheckCases(
        cases, [&](CCommandRoot& command) { return world.Run(command); },
        [&] {
            std::vector<Request> requests;
            for (const auto& request :
                 world.Line()->With([](zsim::SerialV1ZunaNode& node) { return node.requests; }))
                requests.emplace_back(request.opCode, request.data);
            return requests;
        });
}

// The time-out of a frame read is no field of a serial request: over "CANopen" the read waits it
// out on the bus for a frame that does not come.
TEST(FamilyBusServices, AFrameReadWaitsItsTimeOutOnTheBus)
{
    constexpr DWORD k_TimeoutMs = 200;
    const auto waited = [](auto& world, CCommand_VCS_CanOpen read) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(world.Run(read));
        EXPECT_NE(ErrorOf(read), 0u);
        return std::chrono::steady_clock::now() - start;
    };
    {
        SCOPED_TRACE("ZUNA2");
        zuna2test::CZuna2World world(zuna2test::Zuna2Link::CanOpen);
        ASSERT_NE(world.Handle(), nullptr);
        EXPECT_GE(waited(world, ReadCan(0x181, 2, k_TimeoutMs)),
                  std::chrono::milliseconds(k_TimeoutMs * 3 / 4));
    }
    {
        SCOPED_TRACE("ORIM2");
        orim2test::COrim2World world(orim2test::Orim2Link::CanOpen);
        ASSERT_NE(world.Handle(), nullptr);
        EXPECT_GE(waited(world, ReadCan(0x181, 2, k_TimeoutMs)),
                  std::chrono::milliseconds(k_TimeoutMs * 3 / 4));
    }
}

// A frame read that cannot run (no device manager) returns zeros, not the frame its command
// read the time before.
TEST(FamilyBusServices, AReadThatCannotRunReturnsNoEarlierFrame)
{
    zunatest::CZunaWorld world(zunatest::ZunaLink::TarloRs232, zunatest::k_Drive);
    ASSERT_NE(world.Handle(), nullptr);
    CLayerManagerBase* pDevices = nullptr;
    ASSERT_TRUE(world.Manager().GetLayerManager(world.Handle(), DEVICE_COMMAND_SET_LAYER,
                                                &pDevices));
    auto* pDeviceManager = dynamic_cast<CDeviceCommandSetManagerBase*>(pDevices);
    ASSERT_NE(pDeviceManager, nullptr);
    HANDLE hDevice = nullptr;
    CErrorInfo error;
    ASSERT_TRUE(pDeviceManager->GetHandle("ZUNA", "TARLO_RS232", "RS232", "COM1", &hDevice, &error))
        << std::hex << error.GetErrorCode();

    CGatewayDriveToZuna gateway;
    CCommand_VCS_CanOpen read = ReadCan(0x383, 4, 50);
    ASSERT_TRUE(gateway.ProcessCommand(&read, pDevices, hDevice, nullptr)) << std::hex
                                                                           << ErrorOf(read);
    EXPECT_EQ(ReturnedBytes(read, 0), (Bytes{0xC0, 0xC1, 0xC2, 0xC3}));

    CCommand_VCS_CanOpen unmanaged = ReadCan(0x383, 4, 50);
    EXPECT_FALSE(gateway.ProcessCommand(&unmanaged, nullptr, hDevice, nullptr));
    EXPECT_EQ(ReturnedBytes(unmanaged, 0), Bytes(4, 0));
}

TEST(FamilyBusServices, OrimControllerPutsThePortInFront)
{
    orimtest::CZunaPWorld world("PLC");
    ASSERT_NE(world.Handle(), nullptr);
    constexpr BYTE k_Port = 2;
    const Bytes lss = Pattern(10);
    std::vector<SBusCase> cases;
    cases.push_back({"SendCANFrame", SendCan(0x181, 3, k_Frame), TRUE,
                     Request{0x20, Behind({k_Port, 0x81, 0x01, 0x03, 0x00}, k_FrameField)}, -1,
                     {}});
    // The controller answers a request with 0xA0 to 0xA7.
    cases.push_back({"RequestCANFrame", RequestCan(0x282, 2), TRUE,
                     Request{0x21,
                             Padded({k_Port, 0x82, 0x02, 0x02, 0x00}, k_OrimFrameRequestSize)},
                     0, {0xA0, 0xA1}});
    cases.push_back({"ReadCANFrame", ReadCan(0x383, 4, 50), TRUE,
                     Request{0x21,
                             Padded({k_Port, 0x83, 0x03, 0x04, 0x00}, k_OrimFrameRequestSize)},
                     0, {0xA0, 0xA1, 0xA2, 0xA3}});
    cases.push_back({"SendNMTService", Nmt(0x0105, 0x0001), TRUE,
                     Request{0x0E, {k_Port, 0x05, 0x01, 0x01, 0x00}}, -1, {}});
    cases.push_back(
        {"SendLSSFrame", SendLss(lss), TRUE, Request{0x30, Behind({k_Port}, First8(lss))}, -1, {}});
    cases.push_back({"ReadLSSFrame", ReadLss(0x1234), TRUE, Request{0x31, {k_Port, 0x34, 0x12}},
                     1, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}});
    for (SBusCase& c : cases)
        orimtest::AddressTo(c.command, std::nullopt, k_Port);
    CheckCases(
        cases, [&](CCommandRoot& command) { return world.Run(command); },
        [&] {
            std::vector<Request> requests;
            for (const Bytes& request : world.Requests())
                if (request.size() >= 2)
                    requests.emplace_back(request[1], Bytes(request.begin() + 2, request.end()));
            return requests;
        });
}

TEST(FamilyBusServices, Orim2ControllerPutsTheNetworkInFront)
{
    orim2test::COrim2World world(orim2test::Orim2Link::SerialV2);
    ASSERT_NE(world.Handle(), nullptr);
    const Bytes network = {0x02, 0x00};
    const Bytes lss = Pattern(10);
    std::vector<SBusCase> cases;
    cases.push_back({"SendCANFrame", SendCan(0x181, 3, k_Frame), TRUE,
                     Request{0x50, Behind(network, Behind({0x81, 0x01, 0x03, 0x00}, k_FrameField))},
                     -1, {}});
    cases.push_back({"RequestCANFrame", RequestCan(0x282, 2), TRUE,
                     Request{0x51, Behind(network, {0x82, 0x02, 0x02, 0x00})}, 0, Bytes(2, 0)});
    // This protocol reads no frame for the controller: refused before anything goes out.
    cases.push_back({"ReadCANFrame", ReadCan(0x383, 4, 50), FALSE, std::nullopt, 0, Bytes(4, 0)});
    // The node identifier's low byte and the specifier as one byte each.
    cases.push_back({"SendNMTService", Nmt(0x0105, 0x0001), TRUE,
                     Request{0x4B, Behind(network, {0x05, 0x01})}, -1, {}});
    cases.push_back(
        {"SendLSSFrame", SendLss(lss), TRUE, Request{0x54, Behind(network, First8(lss))}, -1, {}});
    cases.push_back({"ReadLSSFrame", ReadLss(0x1234), TRUE,
                     Request{0x55, Behind(network, {0x34, 0x12})}, 1, Bytes(8, 0)});
    for (SBusCase& c : cases)
        orim2test::AddressTo(c.command, std::nullopt, orim2test::COrim2World::k_RemoteNetwork);
    CheckCases(
        cases, [&](CCommandRoot& command) { return world.Run(command); },
        [&] { return world.LineRequests(); });
}
} // namespace
} // namespace FamilyBusServicesTestLocal
} // namespace
