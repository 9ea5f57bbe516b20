// Handles that share a communication, used from several threads at once: two drives on one
// CANopen communication, a drive and a PLC on it, and a drive routed through a controller beside
// the controller's own handle. Every layer below the devices is reached by all threads through
// the records they share, whose locks keep each gateway to one thread at a time (the gateways
// skip their own lock under them). Each thread writes values of its own and reads every one
// back; a fixed number of operations per thread, so nothing here depends on the machine's speed
// (the thread sanitizer tree runs it for the races it would report). No gateway may be covered
// by a second record (each record holds its own copy of the layer object and its gateways), nor
// entered by a thread without the record that covers it.

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/ApiWorld.h"
#include "core/Gateway.h"
#include "sim/devices/Orim2Controller.h"
#include "sim/devices/Zuna2Drive.h"

namespace
{
using apitest::ApiTest;
using apitest::Bus;

constexpr int kOperationsPerThread = 150;
// Each thread's object on its device: 4 bytes, read and write.
constexpr WORD kThreadObject = 0x5000;
constexpr BYTE kFirstDriveNode = 3;
constexpr BYTE kSecondDriveNode = 4;
constexpr BYTE kControllerNode = 5;
constexpr WORD kControllerNetwork = 1;
constexpr BYTE kRoutedDriveNode = 6;

struct SOutcome
{
    int failed = 0;
    int wrong = 0; // a read that gave back another value than the thread wrote
    DWORD firstCode = 0;
};

// Writes a value of the thread's own and reads it back, kOperationsPerThread times.
SOutcome WriteAndReadBack(HANDLE hDevice, DWORD tag)
{
    SOutcome outcome;
    for (int i = 0; i < kOperationsPerThread; ++i)
    {
        const DWORD value = (tag << 24) | static_cast<DWORD>(i);
        DWORD count = 0;
        DWORD code = 0;
        DWORD read = 0;
        if (!VCM_SetObject(hDevice, kThreadObject, 0, &value, 4, &count, &code) ||
            !VCM_GetObject(hDevice, kThreadObject, 0, &read, 4, &count, &code))
        {
            outcome.firstCode = outcome.firstCode ? outcome.firstCode : code;
            ++outcome.failed;
            continue;
        }
        outcome.wrong += read != value || count != 4;
    }
    return outcome;
}

class ParallelHandlesTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        for (zsim::Zuna2Drive* pDrive : {&firstDrive, &secondDrive, &routedDrive})
            pDrive->Objects().Add(kThreadObject, 0, zsim::OdAccess::ReadWrite, 4, 0);
        controller.Objects().Add(kThreadObject, 0, zsim::OdAccess::ReadWrite, 4, 0);
        controller.AddRemoteNode(kControllerNetwork, kRoutedDriveNode, &routedDrive.Objects());
        bus = Bus().GetBus(0, 0);
        ASSERT_TRUE(bus);
        nodes = {zsim::Zuna2CanNode::Create(firstDrive, kFirstDriveNode),
                 zsim::Zuna2CanNode::Create(secondDrive, kSecondDriveNode),
                 zsim::Orim2CanNode::Create(controller, kControllerNode)};
        for (const auto& node : nodes)
            bus->Attach(node);
        hCan = OpenCan();
        ASSERT_NE(hCan, nullptr);
        refusedBefore = CGateway::RefusedCoverCount();
        uncoveredBefore = CGateway::UncoveredEntryCount();
    }
    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllDrives(&code);
        VCM_CloseAllPlc(&code);
        ApiTest::TearDown();
        for (const auto& node : nodes)
            bus->Detach(node.get());
    }

    HANDLE OpenDrive(HANDLE hCommunication, BYTE nodeId)
    {
        DWORD code = 0;
        const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hCommunication, &code);
        EXPECT_NE(hDrive, nullptr) << std::hex << code;
        EXPECT_TRUE(hDrive && VCM_SetDriveSettings(hDrive, nodeId, &code)) << std::hex << code;
        return hDrive;
    }
    HANDLE OpenController()
    {
        DWORD code = 0;
        const HANDLE hPlc = VCM_OpenPlc("ZUNA2 P", hCan, &code);
        EXPECT_NE(hPlc, nullptr) << std::hex << code;
        EXPECT_TRUE(hPlc && VCM_SetPlcSettings(hPlc, kControllerNode, &code)) << std::hex << code;
        return hPlc;
    }

    // One thread per handle at once; then every thread's values must have come back.
    void RunAtOnce(const std::vector<HANDLE>& handles)
    {
        for (HANDLE handle : handles)
            ASSERT_NE(handle, nullptr);
        std::vector<SOutcome> outcomes(handles.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < handles.size(); ++i)
            threads.emplace_back([&, i] { outcomes[i] = WriteAndReadBack(handles[i], static_cast<DWORD>(i + 1)); });
        for (std::thread& thread : threads)
            thread.join();
        for (size_t i = 0; i < outcomes.size(); ++i)
        {
            EXPECT_EQ(outcomes[i].failed, 0) << "thread " << i << ", first code " << std::hex << outcomes[i].firstCode;
            EXPECT_EQ(outcomes[i].wrong, 0) << "thread " << i;
        }
        EXPECT_EQ(CGateway::RefusedCoverCount(), refusedBefore) << "a gateway was reached through two records";
        EXPECT_EQ(CGateway::UncoveredEntryCount(), uncoveredBefore)
            << "a thread came into a covered gateway without its record";
    }

    zsim::Zuna2Drive firstDrive;
    zsim::Zuna2Drive secondDrive;
    zsim::Zuna2Drive routedDrive;
    zsim::Orim2Controller controller;
    std::shared_ptr<zsim::CanBus> bus;
    std::vector<std::shared_ptr<zsim::CanEndpoint>> nodes;
    HANDLE hCan = nullptr;
    unsigned long refusedBefore = 0;
    unsigned long uncoveredBefore = 0;
};

TEST_F(ParallelHandlesTest, TwoDrivesOfOneCommunication)
{
    RunAtOnce({OpenDrive(hCan, kFirstDriveNode), OpenDrive(hCan, kSecondDriveNode)});
    EXPECT_EQ(firstDrive.Objects().GetUnsigned(kThreadObject, 0), (1u << 24) | (kOperationsPerThread - 1));
    EXPECT_EQ(secondDrive.Objects().GetUnsigned(kThreadObject, 0), (2u << 24) | (kOperationsPerThread - 1));
}

TEST_F(ParallelHandlesTest, ADriveAndAPlcOfOneCommunication)
{
    RunAtOnce({OpenDrive(hCan, kFirstDriveNode), OpenController()});
    EXPECT_EQ(controller.Objects().GetUnsigned(kThreadObject, 0), (2u << 24) | (kOperationsPerThread - 1));
}

TEST_F(ParallelHandlesTest, ARoutedDriveBesideItsControllerAndADrive)
{
    DWORD code = 0;
    const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hCan, &code);
    ASSERT_NE(hGateway, nullptr) << std::hex << code;
    ASSERT_TRUE(VCM_SetGatewaySettings(hGateway, kControllerNode, kControllerNetwork, &code)) << std::hex << code;
    RunAtOnce({OpenDrive(hGateway, kRoutedDriveNode), OpenController(), OpenDrive(hCan, kFirstDriveNode)});
    EXPECT_EQ(routedDrive.Objects().GetUnsigned(kThreadObject, 0), (1u << 24) | (kOperationsPerThread - 1));
    EXPECT_EQ(controller.Objects().GetUnsigned(kThreadObject, 0), (2u << 24) | (kOperationsPerThread - 1));
}
} // namespace
