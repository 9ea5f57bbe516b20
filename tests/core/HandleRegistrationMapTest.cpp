/*
 * Checks the registration maps that hand out handles for the protocol stack, virtual command set,
 * device and interface layers. A registration stores a copy of the layer object together with the
 * lower manager and its handle; parameters, commands and aborts given to a handle then go to that
 * copy or down to the lower manager, depending on the layer. A large part is about threads:
 * commands on one handle take turns through the record's lock, and a close has to wait for, cut
 * short or take over what is going on. Those tests use promises to bring threads to a known point,
 * note what they see, and release the threads before checking it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "BoundedWait.h"
#include "LayerStandIns.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/HandleRegistrationMap_DCS.h"
#include "core/HandleRegistrationMap_I.h"
#include "core/HandleRegistrationMap_PS.h"
#include "core/HandleRegistrationMap_VCS.h"

namespace HandleRegistrationMapTestLocal
{
namespace
{

using namespace std::chrono_literals;

namespace
{
// Interface handles of the stand-in interface manager, with the interface each belongs to.
const HANDLE kUsb1 = AsHandle(0x10001);
const HANDLE kUsb2 = AsHandle(0x10002);
const HANDLE kCan1 = AsHandle(0x10003);

// The stack's copies write to the executions list of this fixture. The destructor body releases
// the map before the members are destroyed, so that the copies in it do not outlive what they
// point to.
class ProtocolStackMapTest : public ::testing::Test
{
protected:
    ProtocolStackMapTest()
    {
        interfaceManager.names = {{kUsb1, "USB"}, {kUsb2, "USB"}, {kCan1, "IXXAT"}};
        // Both managers name the handles alike, which lets a test tell whether a registration is
        // matched by the interface's name or by the manager object.
        otherInterfaceManager.names = interfaceManager.names;
        // Both device handles carry the same name on purpose: registrations on them must still be
        // told apart, by the handle.
        deviceManager.names = {{AsHandle(0x30001), "ZUNA2 P"}, {AsHandle(0x30002), "ZUNA2 P"}};
        stack.pExecutions = &executions;
        // Defined on the prototype before any registration, so that each copy made from it has
        // this parameter too.
        stack.parameters.Define("Timeout", {0, 0, 0, 0});
        // The address of owner identifies the user of the map; the release in the destructor must
        // name the same key and the same user, or it fails and the registrations carry over to the
        // next test.
        pMap = CHandleRegistrationMap_PS::GetHandleRegistrationMap(0, &owner);
    }
    ~ProtocolStackMapTest() override
    {
        CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(0, &owner);
    }

    // Registers the fixture's one prototype, so two calls with the same interface handle are equal
    // registrations and give the same handle.
    HANDLE Register(HANDLE hInterface = kUsb1)
    {
        return pMap->RegisterHandle(&stack, &interfaceManager, hInterface);
    }

    CProtocolStackManagerBase owner;
    CStandInInterfaceManager interfaceManager;
    CStandInInterfaceManager otherInterfaceManager;
    CStandInDeviceManager deviceManager;
    std::vector<SStandInExecution> executions;
    CStandInStack stack{"TARLO SERIAL V2"};
    CHandleRegistrationMap_PS* pMap = nullptr;
};
} // namespace

TEST_F(ProtocolStackMapTest, HandlesCountFromTheBaseAndAFreedNumberComesBackFirst)
{
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(AsNumber(Register(kUsb1)), 0x20001u);
    EXPECT_EQ(AsNumber(Register(kUsb2)), 0x20002u);
    EXPECT_EQ(AsNumber(Register(kCan1)), 0x20003u);

    // The record is kept but marked as free; a second call for the same number finds nothing to
    // close and fails.
    EXPECT_TRUE(pMap->UnregisterHandle(AsHandle(0x20001)));
    EXPECT_FALSE(pMap->UnregisterHandle(AsHandle(0x20001)));
    EXPECT_FALSE(pMap->GetRegistration(AsHandle(0x20001), nullptr, nullptr, nullptr));
    CHandleRegistration_PS* pRecord = nullptr;
    EXPECT_FALSE(pMap->FindRegistration(nullptr, &pRecord)) << "0 marks a free record";

    // The freed first record is taken before a new one is added, so the next registration gets
    // 0x20004 and not 0x20005. Five registrations thus end with four records.
    EXPECT_EQ(AsNumber(Register(kUsb1)), 0x20001u);
    EXPECT_EQ(AsNumber(Register(AsHandle(0x10009))), 0x20004u);
    std::vector<CHandleRegistration_PS*> records;
    ASSERT_TRUE(pMap->GetRegistrationList(&records));
    EXPECT_EQ(records.size(), 4u);
}

TEST_F(ProtocolStackMapTest, AnEqualRegistrationGivesTheSameHandle)
{
    const HANDLE handle = Register(kUsb1);
    ASSERT_NE(handle, nullptr);
    // A different object with the same name and key as the prototype: equality goes by content,
    // not by address.
    CStandInStack sameStack{"TARLO SERIAL V2"};
    CStandInStack otherKey{"TARLO SERIAL V2", 1};
    CStandInStack otherName{"CANopen"};

    EXPECT_EQ(pMap->RegisterHandle(&sameStack, &interfaceManager, kUsb1), handle);
    // Another manager that names the handle's interface alike also finds it.
    EXPECT_EQ(pMap->RegisterHandle(&sameStack, &otherInterfaceManager, kUsb1), handle);
    EXPECT_NE(pMap->RegisterHandle(&otherKey, &interfaceManager, kUsb1), handle);
    EXPECT_NE(pMap->RegisterHandle(&otherName, &interfaceManager, kUsb1), handle);
    // Both handles belong to an interface named "USB", so the equal name alone does not make the
    // registrations equal; the handle has to match as well.
    EXPECT_NE(pMap->RegisterHandle(&stack, &interfaceManager, kUsb2), handle);
    // A device registration never matches an interface one.
    EXPECT_NE(pMap->RegisterDeviceHandle(&stack, &deviceManager, kUsb1), handle);

    const HANDLE gateway = pMap->RegisterDeviceHandle(&stack, &deviceManager, AsHandle(0x30001));
    EXPECT_EQ(pMap->RegisterDeviceHandle(&sameStack, &deviceManager, AsHandle(0x30001)), gateway);
    // Same manager and same device name, but another device handle, which is enough for a
    // registration of its own.
    EXPECT_NE(pMap->RegisterDeviceHandle(&stack, &deviceManager, AsHandle(0x30002)), gateway);
}

TEST_F(ProtocolStackMapTest, NullArgumentsRegisterNothing)
{
    EXPECT_EQ(pMap->RegisterHandle(nullptr, &interfaceManager, kUsb1), nullptr);
    EXPECT_EQ(pMap->RegisterHandle(&stack, nullptr, kUsb1), nullptr);
    EXPECT_EQ(pMap->RegisterDeviceHandle(nullptr, &deviceManager, AsHandle(0x30001)), nullptr);
    EXPECT_EQ(pMap->RegisterDeviceHandle(&stack, nullptr, AsHandle(0x30001)), nullptr);
    // A stack that cannot be copied leaves no registration either.
    CProtocolStackBase bare;
    EXPECT_EQ(pMap->RegisterHandle(&bare, &interfaceManager, kUsb1), nullptr);
    EXPECT_TRUE(pMap->IsEmpty());
    // The failed attempts above used up no number: the first registration that succeeds still
    // starts at the base.
    EXPECT_EQ(AsNumber(Register()), 0x20001u);
}

TEST_F(ProtocolStackMapTest, RecordsHoldTheirOwnCopyAndTheSideTheyWereRegisteredWith)
{
    const HANDLE communication = Register(kCan1);
    const HANDLE gateway = pMap->RegisterDeviceHandle(&stack, &deviceManager, AsHandle(0x30001));

    CProtocolStackBase* pCopy = nullptr;
    CLayerManagerBase* pLower = nullptr;
    HANDLE hLower = nullptr;
    ASSERT_TRUE(pMap->GetRegistration(communication, &pCopy, &pLower, &hLower));
    // The caller's stack can change or go away without touching the record, because the record
    // works on its own copy, equal in content at the time of registration.
    EXPECT_NE(pCopy, &stack);
    EXPECT_TRUE(pCopy->IsEqual(&stack));
    EXPECT_EQ(pLower, &interfaceManager);
    EXPECT_EQ(hLower, kCan1);

    ASSERT_TRUE(pMap->GetRegistration(gateway, &pCopy, &pLower, &hLower));
    EXPECT_EQ(pLower, &deviceManager);
    EXPECT_EQ(hLower, AsHandle(0x30001));

    CInterfaceManagerBase* pInterfaceManager = nullptr;
    CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
    // A record has either an interface or a device below it. The getter for the other side fails
    // instead of handing out a manager of the wrong type.
    EXPECT_TRUE(
        pMap->GetInterfaceRegistration(communication, nullptr, &pInterfaceManager, nullptr));
    EXPECT_FALSE(pMap->GetDeviceRegistration(communication, nullptr, &pDeviceManager, nullptr));
    EXPECT_FALSE(pMap->GetInterfaceRegistration(gateway, nullptr, &pInterfaceManager, nullptr));
    EXPECT_TRUE(pMap->GetDeviceRegistration(gateway, nullptr, &pDeviceManager, nullptr));

    CHandleRegistration_PS* pRecord = nullptr;
    ASSERT_TRUE(pMap->FindRegistration(gateway, &pRecord));
    EXPECT_TRUE(pRecord->HasDeviceRegistration());
    EXPECT_FALSE(pRecord->HasInterfaceRegistration());
}

TEST_F(ProtocolStackMapTest, ParametersAreRoutedByLayer)
{
    const HANDLE handle = Register(kUsb1);
    CStandInStack* pCopy = nullptr;
    {
        CProtocolStackBase* pStack = nullptr;
        ASSERT_TRUE(pMap->GetRegistration(handle, &pStack, nullptr, nullptr));
        pCopy = static_cast<CStandInStack*>(pStack);
    }
    const BYTE value[4] = {0xF4, 0x01, 0, 0};
    BYTE buffer[4] = {};
    CErrorInfo errorInfo;

    // Layer 2: the copy's gateway parameters, not the prototype's.
    EXPECT_TRUE(pMap->SetParameter(2, handle, "Timeout", value, 4, &errorInfo));
    // The new value has to be in the copy while the prototype still has its zeros: a parameter set
    // through one handle must not leak into later registrations.
    EXPECT_EQ(*pCopy->parameters.Find("Timeout"), std::vector<BYTE>(value, value + 4));
    EXPECT_EQ(*stack.parameters.Find("Timeout"), std::vector<BYTE>(4, 0));
    EXPECT_TRUE(pMap->GetParameter(2, handle, "Timeout", buffer, 4, &errorInfo));
    EXPECT_EQ(buffer[0], 0xF4);
    EXPECT_TRUE(pMap->SetParameterStringReentrant(2, handle, "Timeout", "abcd", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);

    // A name the gateway lacks: "Bad Parameter" from the map.
    for (int access = 0; access < 4; ++access)
    {
        CErrorInfo badName;
        // The four ways of access share one expectation, so a route that forgets to report the
        // unknown name fails with its number in the message.
        const BOOL result =
            access == 0   ? pMap->SetParameter(2, handle, "NodeId", value, 1, &badName)
            : access == 1 ? pMap->SetParameterString(2, handle, "NodeId", "1", &badName)
            : access == 2 ? pMap->SetParameterStringReentrant(2, handle, "NodeId", "1", &badName)
                          : pMap->GetParameter(2, handle, "NodeId", buffer, 1, &badName);
        EXPECT_FALSE(result) << access;
        EXPECT_EQ(badName.GetErrorCode(), k_Error_BadParameter) << access;
        ASSERT_NE(badName.GetErrorProducer(), nullptr);
        EXPECT_EQ(badName.GetErrorProducer()->GetName(), "HandleRegistrationMap_PS");
        EXPECT_EQ(badName.GetErrorProducer()->GetKind(), PROTOCOL_STACK_LAYER);
    }

    // Other layers go to the lower manager with the lower handle; the re-entrant set goes down
    // as a plain text set, and only for the interface layer.
    interfaceManager.calls.clear();
    EXPECT_TRUE(pMap->SetParameter(1, handle, "a", value, 4, nullptr));
    EXPECT_TRUE(pMap->SetParameterString(3, handle, "b", "x", nullptr));
    EXPECT_TRUE(pMap->GetParameter(4, handle, "c", buffer, 4, nullptr));
    EXPECT_TRUE(pMap->SetParameterStringReentrant(1, handle, "d", "x", nullptr));
    // Refused without a call below: the expected list has no entry for "e", whereas the plain text
    // set for layer 3 did go down.
    EXPECT_FALSE(pMap->SetParameterStringReentrant(3, handle, "e", "x", nullptr));
    const std::vector<std::string> expected = {"SetParameter:1:a", "SetParameterString:3:b",
                                               "GetParameter:4:c", "SetParameterString:1:d"};
    std::vector<std::string> seen;
    for (const SStandInCall& call : interfaceManager.calls)
    {
        // The map exchanges its own handle for the one of the lower manager; passing 0x20001 down
        // would address nothing there.
        EXPECT_EQ(call.handle, kUsb1);
        seen.push_back(call.operation + ":" + std::to_string(call.layerId) + ":" + call.name);
    }
    EXPECT_EQ(seen, expected);

    // No record: FALSE and no error.
    CErrorInfo noRecord;
    // Without a record there is nobody to report in whose name, so the error object stays empty. A
    // caller has to go by the result, not by the error code.
    EXPECT_FALSE(pMap->SetParameter(2, AsHandle(0x20009), "Timeout", value, 4, &noRecord));
    EXPECT_FALSE(pMap->SetParameter(2, nullptr, "Timeout", value, 4, &noRecord));
    EXPECT_EQ(noRecord.GetError(), nullptr);
}

TEST_F(ProtocolStackMapTest, ParameterAccessKeepsTheLockOfAThreadThatHoldsTheRecord)
{
    const HANDLE handle = Register(kUsb1);
    CHandleRegistration_PS* pRecord = nullptr;
    ASSERT_TRUE(pMap->FindRegistration(handle, &pRecord));
    // The test's thread now holds the record as a command with a kept exchange would. The calls
    // below must get in on the same thread without waiting for themselves.
    ASSERT_TRUE(pRecord->Lock(k_RecordLockWaitForever));

    BYTE buffer[4] = {};
    const BYTE value[4] = {1, 2, 3, 4};
    EXPECT_TRUE(pMap->GetParameter(2, handle, "Timeout", buffer, 4, nullptr));
    // A parameter access may only give back a lock that it took itself. If it released the
    // caller's hold, another thread could slip in between two commands of one exchange.
    EXPECT_TRUE(pRecord->IsLocked());
    EXPECT_TRUE(pMap->SetParameterStringReentrant(2, handle, "Timeout", "abcd", nullptr));
    EXPECT_TRUE(pRecord->IsLocked());
    // The plain sets do not end the hold either.
    EXPECT_TRUE(pMap->SetParameter(2, handle, "Timeout", value, 4, nullptr));
    EXPECT_TRUE(pRecord->IsLocked());
    EXPECT_TRUE(pMap->SetParameterString(2, handle, "Timeout", "abcd", nullptr));
    EXPECT_TRUE(pRecord->IsLocked());

    // Another thread waits for the holder.
    std::atomic<bool> done{false};
    // Has to run on a thread of its own: the test's thread holds the record and would be let in at
    // once.
    auto other = std::async(std::launch::async, [&] {
        const BOOL result = pMap->SetParameter(2, handle, "Timeout", value, 4, nullptr);
        done = true;
        return result;
    });
    // Looked at before the record is released; afterwards the set may finish at any time and its
    // waiting could no longer be seen.
    EXPECT_TRUE(StillBusyAfter(other, 150ms));
    EXPECT_FALSE(done);
    EXPECT_TRUE(pRecord->Unlock());
    EXPECT_TRUE(Await(other, "the waiting parameter set"));
    EXPECT_FALSE(pRecord->IsLocked());
}

TEST_F(ProtocolStackMapTest, CommandsRunOnTheRecordsCopyOrGoBelow)
{
    const HANDLE handle = Register(kCan1);
    CCommandRoot stackCommand;
    MakeCommand(stackCommand, PROTOCOL_STACK_LAYER);
    CCommandRoot interfaceCommand;
    MakeCommand(interfaceCommand, INTERFACE_LAYER);

    EXPECT_TRUE(pMap->ExecuteCommand(&stackCommand, handle, nullptr));
    ASSERT_EQ(executions.size(), 1u);
    // The command ran on the record's copy and not on the registered prototype, yet with the lower
    // manager and lower handle given at registration.
    EXPECT_NE(executions[0].pObject, &stack);
    EXPECT_EQ(executions[0].pLowerManager, &interfaceManager);
    EXPECT_EQ(executions[0].hLowerHandle, kCan1);

    // A command of the layer below is handed on unchanged with the lower handle, so it adds a call
    // to the interface manager and no execution to the stack.
    EXPECT_TRUE(pMap->ExecuteCommand(&interfaceCommand, handle, nullptr));
    ASSERT_EQ(interfaceManager.calls.size(), 1u);
    EXPECT_EQ(interfaceManager.calls[0].operation, "ExecuteCommand");
    EXPECT_EQ(interfaceManager.calls[0].handle, kCan1);

    // An unknown handle: the command fails with "Handle is not valid" and nothing runs.
    CCommandRoot lost;
    MakeCommand(lost, PROTOCOL_STACK_LAYER);
    EXPECT_FALSE(pMap->ExecuteCommand(&lost, AsHandle(0x20007), nullptr));
    EXPECT_EQ(lost.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorCodeOf(lost), k_Error_HandleNotValid);
    EXPECT_FALSE(pMap->ExecuteCommand(nullptr, handle, nullptr));
    // Neither the unknown handle nor the missing command reached the stack: the count is still the
    // one from the first command.
    EXPECT_EQ(executions.size(), 1u);
}

TEST_F(ProtocolStackMapTest, TheRecordStaysLockedWhileTheGatewayKeepsItsLock)
{
    const HANDLE handle = Register(kUsb1);
    CProtocolStackBase* pStack = nullptr;
    CHandleRegistration_PS* pRecord = nullptr;
    ASSERT_TRUE(pMap->GetRegistration(handle, &pStack, nullptr, nullptr));
    ASSERT_TRUE(pMap->FindRegistration(handle, &pRecord));
    auto* pCopy = static_cast<CStandInStack*>(pStack);
    CCommandRoot command;
    MakeCommand(command, PROTOCOL_STACK_LAYER);

    pCopy->gatewayLocked = TRUE; // the exchange goes on after this frame
    EXPECT_TRUE(pMap->ExecuteCommand(&command, handle, nullptr));
    // After a command the map looks at whether the gateway is still locked. If so, it keeps the
    // record locked too, since the answer to the exchange belongs to this thread.
    EXPECT_TRUE(pRecord->IsLocked());

    std::atomic<bool> otherRan{false};
    // Another thread is needed to see the hold, because the holding thread is let in without
    // waiting.
    auto other = std::async(std::launch::async, [&] {
        CCommandRoot otherCommand;
        MakeCommand(otherCommand, PROTOCOL_STACK_LAYER);
        const BOOL result = pMap->ExecuteCommand(&otherCommand, handle, nullptr);
        otherRan = true;
        return result;
    });
    EXPECT_TRUE(StillBusyAfter(other, 150ms));
    EXPECT_FALSE(otherRan);

    // The exchange's last command finds the record held, runs without waiting and lets go.
    pCopy->gatewayLocked = FALSE;
    EXPECT_TRUE(pMap->ExecuteCommand(&command, handle, nullptr));
    EXPECT_FALSE(pRecord->IsLocked());
    EXPECT_TRUE(Await(other, "the other thread's command"));
    // The holder's two commands and the one that waited; none was lost or run twice.
    EXPECT_EQ(executions.size(), 3u);
}

TEST_F(ProtocolStackMapTest, AbortTravelsDownAndEndsAWaitWithoutError)
{
    const HANDLE handle = Register(kUsb1);
    CProtocolStackBase* pStack = nullptr;
    CHandleRegistration_PS* pRecord = nullptr;
    ASSERT_TRUE(pMap->GetRegistration(handle, &pStack, nullptr, nullptr));
    ASSERT_TRUE(pMap->FindRegistration(handle, &pRecord));
    // The test's thread occupies the record so that the command below has to wait. It is released
    // only after the command has ended, which leaves the abort as the one thing that can end the
    // wait.
    ASSERT_TRUE(pRecord->Lock(k_RecordLockWaitForever));

    auto waiter = std::async(std::launch::async, [&] {
        CCommandRoot command;
        MakeCommand(command, PROTOCOL_STACK_LAYER);
        const BOOL result = pMap->ExecuteCommand(&command, handle, nullptr);
        return std::make_pair(result, command.GetStatus());
    });
    // The abort comes once the command waits at the record.
    EXPECT_TRUE(Eventually([&] { return pRecord->GetLockWaiterCount() != 0; }))
        << "the command never waited at the record";
    EXPECT_TRUE(pMap->SetAbort(handle, 1));
    // The command gives up here while the record is still locked by the test's thread.
    const auto [result, status] = Await(waiter, "the aborted command", 2s);
    EXPECT_FALSE(result);
    EXPECT_EQ(status, COMMAND_IDLE) << "an aborted wait reports nothing";

    // The abort takes two ways: to the record's copy, and to the interface manager with the lower
    // handle. Either one alone would leave a part of the stack waiting.
    EXPECT_EQ(static_cast<CStandInStack*>(pStack)->abortValue, 1);
    ASSERT_EQ(interfaceManager.calls.size(), 1u);
    EXPECT_EQ(interfaceManager.calls[0].operation, "SetAbort");
    EXPECT_EQ(interfaceManager.calls[0].handle, kUsb1);
    EXPECT_EQ(interfaceManager.calls[0].value, 1);

    // The abort stays in force until it is taken back, so it is reset before the record is used
    // again.
    EXPECT_TRUE(pMap->SetAbort(handle, 0));
    EXPECT_TRUE(pRecord->Unlock());
    EXPECT_FALSE(pMap->SetAbort(AsHandle(0x20005), 1));
}

// A close while another thread executes on the handle waits for that command, and hands the
// running copy an abort so that it ends early; commands that were waiting for the record wait
// for the close and then fail with an error.
TEST_F(ProtocolStackMapTest, ClosingWaitsForTheRunningCommandAndFailsTheWaitingOnes)
{
    // Counted by the copies themselves: 1 after the registration and 0 once the close has
    // destroyed the copy. This shows whether a close frees an object that is still executing.
    std::atomic<int> liveCopies{0};
    stack.pLiveCopies = &liveCopies;
    std::promise<void> running;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    stack.onExecute = [&] {
        // Only the first command stops here. The ones after it, such as the command at the end of
        // the test, must pass, and the promise may be set only once.
        if (first.exchange(false))
        {
            running.set_value();
            // The wait is bounded because a failed assertion may leave the test before the
            // release. The future of std::async then joins its thread when destroyed, and an
            // endless wait would hang the whole run.
            released.wait_for(k_TestWaitBound);
        }
    };
    const HANDLE handle = Register(kUsb1);
    ASSERT_EQ(liveCopies, 1);
    CProtocolStackBase* pCopy = nullptr;
    ASSERT_TRUE(pMap->GetRegistration(handle, &pCopy, nullptr, nullptr));

    auto runner = std::async(std::launch::async, [&] {
        CCommandRoot command;
        MakeCommand(command, PROTOCOL_STACK_LAYER);
        return pMap->ExecuteCommand(&command, handle, nullptr);
    });
    // Only now is it certain that the first command is inside the copy; a command or close started
    // earlier could reach the record first.
    Await(running.get_future(), "the first command's start");
    auto waiting = std::async(std::launch::async, [&] {
        CCommandRoot command;
        MakeCommand(command, PROTOCOL_STACK_LAYER);
        const BOOL result = pMap->ExecuteCommand(&command, handle, nullptr);
        return std::make_pair(result, ErrorCodeOf(command));
    });
    // The close begins once that command waits at the record.
    CHandleRegistration_PS* pRecord = nullptr;
    ASSERT_TRUE(pMap->FindRegistration(handle, &pRecord));
    ASSERT_TRUE(Eventually([&] { return pRecord->GetLockWaiterCount() != 0; }))
        << "the second command never waited at the record";

    auto closer = std::async(std::launch::async, [&] { return pMap->UnregisterHandle(handle); });
    // Observed while the first command still runs; released before any check can stop the test.
    const bool closerWaited = StillBusyAfter(closer, 300ms);
    // One millisecond is enough, since this command has already been waiting during the whole
    // check of the close above.
    const bool waitingWaited = StillBusyAfter(waiting, 1ms);
    // Read before the release: once the first command ends, the close may go through and destroy
    // the copy, and this pointer would then lead nowhere.
    const LONG abortHandedDown = static_cast<CStandInStack*>(pCopy)->abortValue;
    const int copiesWhileRunning = liveCopies;
    release.set_value();

    EXPECT_TRUE(closerWaited) << "the close freed the record under a running command";
    EXPECT_TRUE(waitingWaited) << "a waiting command did not wait for the close's outcome";
    EXPECT_EQ(abortHandedDown, 1) << "the running copy was not told to stop";
    EXPECT_EQ(copiesWhileRunning, 1) << "the running command's copy must stay";
    EXPECT_TRUE(Await(runner, "the running command"));
    EXPECT_TRUE(Await(closer, "the close"));
    const auto [waitingResult, waitingCode] = Await(waiting, "the waiting command");
    EXPECT_FALSE(waitingResult);
    EXPECT_EQ(waitingCode, k_Error_HandleNotValid);
    EXPECT_EQ(liveCopies, 0);
    // The command that waited did not run on the closed registration: only the first one reached
    // the stack.
    EXPECT_EQ(executions.size(), 1u);

    // The number is free again, and its record is not left locked.
    EXPECT_EQ(Register(kUsb2), handle);
    CCommandRoot command;
    MakeCommand(command, PROTOCOL_STACK_LAYER);
    EXPECT_TRUE(pMap->ExecuteCommand(&command, handle, nullptr));
    EXPECT_TRUE(pMap->UnregisterHandle(handle)); // the copy refers to this test's counter
}

// A thread that keeps the record between the commands of an exchange and then stops does not
// stall a close: the close takes the record over, and the holder learns of it by its next
// command. A close that fails gives the hold back.
TEST_F(ProtocolStackMapTest, ACloseTakesOverARecordHeldBetweenCommands)
{
    // Both outcomes go through the same steps. Only the result of the close below differs, and
    // with it who owns the record afterwards.
    for (const bool closeBelowFails : {false, true})
    {
        SCOPED_TRACE(closeBelowFails ? "the close below fails" : "the close succeeds");
        const HANDLE handle = Register(kUsb1);
        CProtocolStackBase* pCopy = nullptr;
        ASSERT_TRUE(pMap->GetRegistration(handle, &pCopy, nullptr, nullptr));
        static_cast<CStandInStack*>(pCopy)->gatewayLocked = TRUE; // KeepLock: the exchange goes on

        std::promise<void> kept;
        std::promise<void> goOn;
        // The holder's thread stays alive between its two commands, because the hold belongs to
        // the thread and the second command must come from the same one.
        auto holder = std::async(std::launch::async, [&] {
            CCommandRoot command;
            MakeCommand(command, PROTOCOL_STACK_LAYER);
            const BOOL firstResult = pMap->ExecuteCommand(&command, handle, nullptr);
            // The command has returned by now, so no operation runs on the record although it is
            // still locked. That is the state in which a close may take it over.
            kept.set_value();
            Await(goOn.get_future(), "the go-ahead for the holder");
            CCommandRoot next;
            MakeCommand(next, PROTOCOL_STACK_LAYER);
            const BOOL nextResult = pMap->ExecuteCommand(&next, handle, nullptr);
            return std::make_tuple(firstResult, nextResult, ErrorCodeOf(next));
        });
        Await(kept.get_future(), "the holder's first command");

        const auto start = std::chrono::steady_clock::now();
        auto closer = std::async(std::launch::async, [&] {
            // The second argument stands for closing the layer below; its result decides whether
            // the record is freed or stays registered.
            return pMap->CloseRegistration(
                handle, [&](CHandleRegistration_PS&) { return closeBelowFails ? FALSE : TRUE; });
        });
        const BOOL closed = Await(closer, "the close of a held record", 3s);
        // The holder is still waiting for its go-ahead, so the close can only be this quick by
        // taking the lock over.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
        // Given before the results are checked, so that the holder's thread can end whatever the
        // checks find.
        goOn.set_value();
        const auto [firstResult, nextResult, nextCode] = Await(holder, "the holder");
        EXPECT_TRUE(firstResult);
        if (closeBelowFails)
        {
            EXPECT_FALSE(closed);
            // Still the holder's: its next command runs on the open handle.
            EXPECT_TRUE(nextResult);
            EXPECT_EQ(nextCode, 0u);
            // Both commands of the holder ran: the failed close gave the record back in the state
            // in which it was taken.
            EXPECT_EQ(executions.size(), 2u);
            // Allowed only in this branch, as the copy still exists here. After a close that
            // succeeded the record's copy is gone and the pointer must not be used.
            static_cast<CStandInStack*>(pCopy)->gatewayLocked = FALSE;
            EXPECT_TRUE(pMap->UnregisterHandle(handle));
        }
        else
        {
            EXPECT_TRUE(closed);
            EXPECT_FALSE(nextResult);
            EXPECT_EQ(nextCode, k_Error_HandleNotValid);
            EXPECT_EQ(executions.size(), 1u);
        }
        EXPECT_TRUE(pMap->IsEmpty());
        // The counts above are per round, while the list belongs to the fixture and would
        // otherwise carry the first round's entries along.
        executions.clear();
    }
}

// A close that fails leaves the handle open: commands that waited during it run afterwards and
// get no "Handle is not valid".
TEST_F(ProtocolStackMapTest, CommandsThatWaitedDuringAFailedCloseRun)
{
    const HANDLE handle = Register(kUsb1);
    CHandleRegistration_PS* pRecord = nullptr;
    ASSERT_TRUE(pMap->FindRegistration(handle, &pRecord));

    std::promise<void> closing;
    std::promise<void> failNow;
    std::shared_future<void> failed = failNow.get_future().share();
    auto closer = std::async(std::launch::async, [&] {
        return pMap->CloseRegistration(handle, [&](CHandleRegistration_PS&) {
            // Signalled from inside the close below, so the command and the read started
            // afterwards meet a close that has already taken the record.
            closing.set_value();
            failed.wait_for(k_TestWaitBound);
            return FALSE;
        });
    });
    Await(closing.get_future(), "the close below");
    auto waiter = std::async(std::launch::async, [&] {
        CCommandRoot command;
        MakeCommand(command, PROTOCOL_STACK_LAYER);
        const BOOL result = pMap->ExecuteCommand(&command, handle, nullptr);
        return std::make_pair(result, ErrorCodeOf(command));
    });
    // Declared before the reader's future: locals are destroyed in reverse order, so the thread
    // that writes to the buffer is joined first.
    BYTE buffer[4] = {};
    auto reader = std::async(std::launch::async, [&] {
        return pMap->GetParameter(PROTOCOL_STACK_LAYER, handle, "Timeout", buffer, 4, nullptr);
    });
    // Stored instead of checked right away, so that the close is released in any case and the
    // threads can end.
    const bool waited = StillBusyAfter(waiter, 200ms);
    failNow.set_value();

    EXPECT_TRUE(waited);
    EXPECT_FALSE(Await(closer, "the failing close"));
    const auto [result, code] = Await(waiter, "the command that waited");
    EXPECT_TRUE(result);
    EXPECT_EQ(code, 0u);
    // A parameter access that waits out a failed close behaves like a command: it reads the value
    // afterwards instead of reporting a lost handle.
    EXPECT_TRUE(Await(reader, "the parameter read that waited"));
    EXPECT_EQ(executions.size(), 1u);
    EXPECT_FALSE(pRecord->IsLocked());
    // Nobody is left holding the record.
    auto later = std::async(std::launch::async, [&] {
        CCommandRoot command;
        MakeCommand(command, PROTOCOL_STACK_LAYER);
        return pMap->ExecuteCommand(&command, handle, nullptr);
    });
    EXPECT_TRUE(Await(later, "a later command"));
}

// The abort that a close hands to a running copy is the close's own: when the close fails, the
// copy gets the user's abort value back.
TEST_F(ProtocolStackMapTest, AFailedCloseGivesTheRunningCopyTheUsersAbortBack)
{
    std::promise<void> running;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    stack.onExecute = [&] {
        // Only the first command stops inside the copy; the later command at the end of the test
        // has to run through.
        if (first.exchange(false))
        {
            running.set_value();
            released.wait_for(k_TestWaitBound);
        }
    };
    const HANDLE handle = Register(kUsb1);
    CProtocolStackBase* pStack = nullptr;
    ASSERT_TRUE(pMap->GetRegistration(handle, &pStack, nullptr, nullptr));
    auto* pCopy = static_cast<CStandInStack*>(pStack);

    auto runner = std::async(std::launch::async, [&] {
        CCommandRoot command;
        MakeCommand(command, PROTOCOL_STACK_LAYER);
        return pMap->ExecuteCommand(&command, handle, nullptr);
    });
    Await(running.get_future(), "the command's start");
    auto closer = std::async(std::launch::async, [&] {
        return pMap->CloseRegistration(handle, [](CHandleRegistration_PS&) { return FALSE; });
    });
    const bool closerWaited = StillBusyAfter(closer, 200ms);
    // Taken while the close is waiting for the running command. It should be 1 now and 0 after the
    // close has failed, the value in force before it. The pointer remains valid throughout,
    // because this close frees nothing.
    const LONG duringClose = pCopy->abortValue;
    release.set_value();

    EXPECT_TRUE(closerWaited);
    EXPECT_EQ(duringClose, 1);
    EXPECT_TRUE(Await(runner, "the running command"));
    EXPECT_FALSE(Await(closer, "the failing close"));
    EXPECT_EQ(pCopy->abortValue, 0);
    // On a thread of its own: a record handed back to the command's thread, which has left it,
    // would keep it waiting for good.
    auto later = std::async(std::launch::async, [&] {
        CCommandRoot command;
        MakeCommand(command, PROTOCOL_STACK_LAYER);
        return pMap->ExecuteCommand(&command, handle, nullptr);
    });
    EXPECT_TRUE(Await(later, "a command after the failed close"));
}

// A record whose release of its lock can stand at a latch, in a map of its own: the thread that
// lets go of it then stands inside the end of its operation while a test runs a close beside it.
class CLatchedRecord : public CHandleRegistrationBase
{
public:
    CLatchedRecord() : CHandleRegistrationBase("Latched") {}

    // The map calls its record type's Unlock: this one stands at the latch when armed (once).
    BOOL Unlock()
    {
        bool latched = false;
        {
            std::unique_lock lock(m_latch);
            if (m_armed)
            {
                // Disarmed by the first thread that arrives, so that the close's own Unlock, which
                // may come while that thread still stands here, is not caught as well.
                m_armed = false;
                latched = m_standing = true;
                m_changed.notify_all();
                // Waiting gives the mutex up, so Standing and ReleaseLatch can be called
                // meanwhile. The condition guards against wake-ups for other reasons, as the same
                // variable also announces m_standing and m_passed.
                m_changed.wait(lock, [this] { return m_released; });
            }
        }
        // Called outside the latch's mutex, so that the two locks are not held together and cannot
        // block each other.
        const BOOL result = CHandleRegistrationBase::Unlock();
        // Only the thread that stood at the latch reports itself as passed; an Unlock by the close
        // must not be taken for it.
        if (latched)
        {
            std::lock_guard lock(m_latch);
            m_passed = true;
            m_changed.notify_all();
        }
        return result;
    }
    void ArmLatch()
    {
        std::lock_guard lock(m_latch);
        m_armed = true;
    }
    // A thread stands at the latch; its release of the lock is still to come.
    bool Standing()
    {
        std::lock_guard lock(m_latch);
        return m_standing;
    }
    void ReleaseLatch()
    {
        std::lock_guard lock(m_latch);
        m_released = true;
        m_changed.notify_all();
    }
    // The thread let go at the latch has released the lock (or found it taken from it).
    bool WaitPassed()
    {
        std::unique_lock lock(m_latch);
        // Bounded, since it is called from inside a close: if the latched thread does not come
        // through, the check fails instead of the run hanging.
        return m_changed.wait_for(lock, k_TestWaitBound, [this] { return m_passed; });
    }

    // Stands in for the layer object and lower manager of a real record: true means taken, false
    // means free for the next registration.
    bool registered = false;

private:
    bool HoldsRegistration() const override { return registered; }
    // There are no objects to hand over to the caller for destruction, so the list is left
    // untouched.
    void ClearRegistration(std::vector<std::shared_ptr<CObject>>*) override { registered = false; }

    // Guards the four flags below; it has nothing to do with the lock of the record itself.
    std::mutex m_latch;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_standing = false;
    bool m_released = false;
    bool m_passed = false;
};

// The smallest map that can be built on the shared base: the waiting, closing and locking under
// test come from the base class, and only the record type is special.
class CLatchedRecordMap : public CHandleRegistrationMapBase<CLatchedRecord>
{
public:
    CLatchedRecordMap() : CHandleRegistrationMapBase(0x70001, PROTOCOL_STACK_LAYER, "Latched") {}
    HANDLE Register()
    {
        // The map picks or adds the record and the function passed here fills it in. Without
        // setting the flag the record would still count as free.
        return Allocate([](CLatchedRecord& record) { record.registered = true; });
    }

protected:
    // Parameters play no part here, so each request is refused.
    BOOL ApplyParameter(CLatchedRecord&, const SParameterRequest&) override { return FALSE; }
};

// A command that ends on the record lets go of its lock before it stops counting as running: a
// close that comes between the two waits for the release, and when it fails it leaves the record
// free. Counted down first, the close would find no operation running, take the record over
// from the thread that still held it, and hand it back to that thread, which had left it for
// good: the record stayed locked.
TEST(LatchedRecordMapTest, ACloseThatFailsBesideACommandsEndLeavesTheRecordFree)
{
    CLatchedRecordMap map;
    const HANDLE handle = map.Register();
    CLatchedRecord* pRecord = nullptr;
    ASSERT_TRUE(map.FindRegistration(handle, &pRecord));
    // Armed before the command starts, so that the first release of the lock, the one at the end
    // of the command, is the one that stops.
    pRecord->ArmLatch();
    auto command = std::async(std::launch::async, [&] {
        CCommandRoot root;
        MakeCommand(root, PROTOCOL_STACK_LAYER);
        return map.ExecuteOnRegistration(handle, &root, [](CLatchedRecord&, BOOL*) { return TRUE; });
    });
    EXPECT_TRUE(Eventually([&] { return pRecord->Standing(); })) << "the command never let go of the record";
    std::atomic<bool> closeBelowRan{false};
    auto close = std::async(std::launch::async, [&] {
        return map.CloseRegistration(handle, [&](CLatchedRecord&) {
            // Set before the wait below, so that the test can see a close that went on while the
            // command's thread still stands at the latch.
            closeBelowRan = true;
            // Fails once the command's thread has done with the record.
            EXPECT_TRUE(pRecord->WaitPassed());
            return FALSE;
        });
    });
    // The close either waits for the lock (the command still counts) or went on without it.
    EXPECT_TRUE(Eventually([&] { return closeBelowRan || pRecord->GetLockWaiterCount() != 0; }));
    // Noted before the latch is released. Afterwards the close below runs in either case and the
    // flag would no longer tell the two orders apart.
    const bool closedBesideTheCommand = closeBelowRan;
    pRecord->ReleaseLatch();
    EXPECT_TRUE(Await(command, "the command"));
    EXPECT_FALSE(Await(close, "the failing close"));
    EXPECT_FALSE(closedBesideTheCommand) << "the close went on while the command still held the record";
    // The test's thread has held nothing so far, so the lock can only be taken if neither the
    // close nor the ended command still owns it.
    EXPECT_TRUE(pRecord->TryLock()) << "the record was handed back to the thread whose command had ended";
    pRecord->Unlock();
}

// Execution releases the record on every path: a command that fails, and one whose layer object
// throws, leave the handle at once usable by another thread.
TEST_F(ProtocolStackMapTest, AFailedOrThrowingCommandLeavesTheRecordUnlocked)
{
    const HANDLE handle = Register(kUsb1);
    CProtocolStackBase* pStack = nullptr;
    ASSERT_TRUE(pMap->GetRegistration(handle, &pStack, nullptr, nullptr));
    auto* pCopy = static_cast<CStandInStack*>(pStack);
    // A record left locked keeps this command waiting for good, so the usual bound finds it;
    // a tighter one only measures how soon a loaded machine starts a thread.
    auto otherThreadsCommand = [&] {
        // The command runs on a new thread each time, because a hold left behind would let the
        // thread that has it pass and so stay unnoticed.
        return std::async(std::launch::async, [&] {
            CCommandRoot command;
            MakeCommand(command, PROTOCOL_STACK_LAYER);
            return pMap->ExecuteCommand(&command, handle, nullptr);
        });
    };

    pCopy->executeResult = FALSE;
    CCommandRoot failing;
    MakeCommand(failing, PROTOCOL_STACK_LAYER);
    EXPECT_FALSE(pMap->ExecuteCommand(&failing, handle, nullptr));
    // The command fails since the copy still returns FALSE. What counts here is that it got to run
    // at all and came back.
    EXPECT_FALSE(Await(otherThreadsCommand(), "a command after a failed one"));
    pCopy->executeResult = TRUE;

    std::atomic<bool> throwing{true};
    pCopy->onExecute = [&] {
        // Throws once and clears itself, so the next command on the same copy runs normally
        // without a further step.
        if (throwing.exchange(false))
            throw std::runtime_error("layer object failure");
    };
    CCommandRoot thrower;
    MakeCommand(thrower, PROTOCOL_STACK_LAYER);
    // The exception must reach the caller, and the record must be released on the way out.
    EXPECT_THROW(pMap->ExecuteCommand(&thrower, handle, nullptr), std::runtime_error);
    EXPECT_TRUE(Await(otherThreadsCommand(), "a command after a throwing one"));

    // Also when the throwing command continued a kept exchange.
    pCopy->gatewayLocked = TRUE;
    // Starts a kept exchange: the test's thread leaves this call with the record locked, and the
    // throwing command below finds it already held.
    EXPECT_TRUE(pMap->ExecuteCommand(&thrower, handle, nullptr));
    pCopy->gatewayLocked = FALSE;
    throwing = true;
    // The hold from the command before has to end too, not just what this command took. After an
    // exception nobody would send the command that ends the exchange.
    EXPECT_THROW(pMap->ExecuteCommand(&thrower, handle, nullptr), std::runtime_error);
    EXPECT_TRUE(Await(otherThreadsCommand(), "a command after a throwing exchange"));
    // And the close does not wait for an operation that no longer runs.
    EXPECT_TRUE(pMap->UnregisterHandle(handle));
}

// A command that fails because another thread's close cut it short (the close's abort reached its
// copy) reports the closed handle, not a code of its own or none; a failure with no close in
// sight keeps what the command reported.
TEST_F(ProtocolStackMapTest, ACommandThatACloseCutShortReportsTheClosedHandle)
{
    const HANDLE handle = Register(kUsb1);
    CProtocolStackBase* pStack = nullptr;
    ASSERT_TRUE(pMap->GetRegistration(handle, &pStack, nullptr, nullptr));
    auto* pCopy = static_cast<CStandInStack*>(pStack);
    pCopy->executeResult = FALSE;

    CCommandRoot alone;
    MakeCommand(alone, PROTOCOL_STACK_LAYER);
    EXPECT_FALSE(pMap->ExecuteCommand(&alone, handle, nullptr));
    EXPECT_EQ(ErrorCodeOf(alone), 0u);

    std::promise<void> running;
    // Assigned after the first command, so it runs for one command only; setting the promise a
    // second time would throw.
    pCopy->onExecute = [&] {
        running.set_value();
        const auto end = std::chrono::steady_clock::now() + k_TestWaitBound;
        // The command runs until the close's abort reaches the copy, as a real exchange would that
        // checks for aborts. The time limit ends the loop if no abort comes.
        while (pCopy->abortValue == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
    };
    auto cutShort = std::async(std::launch::async, [&] {
        CCommandRoot command;
        MakeCommand(command, PROTOCOL_STACK_LAYER);
        const BOOL result = pMap->ExecuteCommand(&command, handle, nullptr);
        return std::make_pair(result, ErrorCodeOf(command));
    });
    Await(running.get_future(), "the command's start");
    auto closer = std::async(std::launch::async, [&] { return pMap->UnregisterHandle(handle); });
    const auto [result, code] = Await(cutShort, "the cut-short command");
    EXPECT_TRUE(Await(closer, "the close"));
    EXPECT_FALSE(result);
    // The copy returned FALSE without a code, just as in the first part, but this time the close
    // is the cause and the map supplies the code for it.
    EXPECT_EQ(code, k_Error_HandleNotValid);
}

// Two threads opening the same stack on the same interface handle at once get one handle.
TEST_F(ProtocolStackMapTest, ConcurrentEqualRegistrationsGiveOneHandle)
{
    ASSERT_NE(Register(kCan1), nullptr); // a record to compare with, so that the search is slow
    // Each comparison of names now takes time, which widens the gap between searching for an equal
    // registration and adding a new one. If the two were not one step under a lock, several
    // threads would find nothing and each add a record.
    interfaceManager.nameDelayMs = 20;
    constexpr int kThreads = 4;
    std::promise<void> go;
    // All threads wait for the same future, so they start together; creating them one by one would
    // let the first finish before the last begins.
    std::shared_future<void> started = go.get_future().share();
    std::vector<std::future<HANDLE>> registrations;
    for (int i = 0; i < kThreads; ++i)
        registrations.push_back(std::async(std::launch::async, [&] {
            started.wait();
            return Register(kUsb1);
        }));
    go.set_value();
    std::vector<HANDLE> handles;
    for (auto& registration : registrations)
        handles.push_back(Await(registration, "a registration"));
    interfaceManager.nameDelayMs = 0;
    for (HANDLE handle : handles)
        EXPECT_EQ(handle, handles[0]);
    std::vector<CHandleRegistration_PS*> records;
    ASSERT_TRUE(pMap->GetRegistrationList(&records));
    // One record for the registration made up front and one shared by the four threads. Equal
    // handles alone would not show a surplus record.
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(ProtocolStackMapTest, CloseRegistrationFreesOnlyWhenTheCloseBelowSucceeds)
{
    const HANDLE handle = Register(kUsb1);
    CHandleRegistration_PS* pRecord = nullptr;
    ASSERT_TRUE(pMap->FindRegistration(handle, &pRecord));

    BOOL found = FALSE;
    EXPECT_FALSE(pMap->CloseRegistration(
        handle,
        [&](CHandleRegistration_PS& record) {
            // The record is locked while the layer below is closed, so no command can start on it
            // in between.
            EXPECT_TRUE(record.IsLocked());
            return FALSE;
        },
        &found));
    // Both a failed close below and an unknown handle give FALSE; this flag is what tells them
    // apart. It is TRUE here and FALSE for the last call of the test.
    EXPECT_TRUE(found);
    EXPECT_FALSE(pRecord->IsLocked());
    // Still registered and usable.
    CCommandRoot command;
    MakeCommand(command, PROTOCOL_STACK_LAYER);
    EXPECT_TRUE(pMap->ExecuteCommand(&command, handle, nullptr));

    // A close by the thread that holds the record from a kept exchange frees it and lets go.
    ASSERT_TRUE(pRecord->Lock(k_RecordLockWaitForever));
    // The closing thread already holds the record, so the close must not wait for it. It also has
    // to end that older hold, or the freed record would stay locked for its next user.
    EXPECT_TRUE(pMap->CloseRegistration(handle, [](CHandleRegistration_PS&) { return TRUE; }));
    EXPECT_FALSE(pRecord->IsLocked());
    EXPECT_TRUE(pMap->IsEmpty());

    EXPECT_FALSE(pMap->CloseRegistration(
        handle, [](CHandleRegistration_PS&) { return TRUE; }, &found));
    EXPECT_FALSE(found);
}

// A close ends the waits on the record without touching the user's abort: one set before a
// close that fails, or while the close waits for the record, is still in force afterwards.
TEST_F(ProtocolStackMapTest, AFailedCloseLeavesTheUsersAbortInForce)
{
    for (const bool abortWhileClosing : {false, true})
    {
        SCOPED_TRACE(abortWhileClosing ? "abort set while the close waits" : "abort set before");
        const HANDLE handle = Register(kUsb1);
        CHandleRegistration_PS* pRecord = nullptr;
        ASSERT_TRUE(pMap->FindRegistration(handle, &pRecord));
        auto closeThatFails = [&] {
            return pMap->CloseRegistration(handle, [](CHandleRegistration_PS&) { return FALSE; });
        };
        if (abortWhileClosing)
        {
            ASSERT_TRUE(pRecord->Lock(k_RecordLockWaitForever));
            auto closer = std::async(std::launch::async, closeThatFails);
            std::this_thread::sleep_for(50ms);
            EXPECT_TRUE(pMap->SetAbort(handle, 1));
            EXPECT_TRUE(pRecord->Unlock());
            EXPECT_FALSE(Await(closer, "the failing close"));
        }
        else
        {
            // With the abort set first, the close begins on an aborted record. It must neither
            // fail to get the record nor reset the abort when it is done.
            EXPECT_TRUE(pMap->SetAbort(handle, 1));
            EXPECT_FALSE(closeThatFails());
        }

        // A command that has to wait for the record still gives up at once.
        ASSERT_TRUE(pRecord->Lock(k_RecordLockWaitForever));
        auto waiter = std::async(std::launch::async, [&] {
            CCommandRoot command;
            MakeCommand(command, PROTOCOL_STACK_LAYER);
            return pMap->ExecuteCommand(&command, handle, nullptr);
        });
        // Noted before the record is released: after that the command could get the lock and end
        // without any abort.
        const bool gaveUp = waiter.wait_for(2s) == std::future_status::ready;
        EXPECT_TRUE(pRecord->Unlock());
        EXPECT_TRUE(gaveUp) << "the abort was cleared by the close";
        // The command gave up waiting and did not run, which the result shows in addition to the
        // time.
        EXPECT_FALSE(Await(waiter, "the waiting command"));

        // Taken back before the handle is closed, so that the next round begins without an abort.
        EXPECT_TRUE(pMap->SetAbort(handle, 0));
        EXPECT_TRUE(pMap->UnregisterHandle(handle));
    }
}

TEST(HandleRegistrationSingletonTest, OneMapPerKeyLivesAsLongAsItsLastUser)
{
    // The map only uses the managers' addresses to count its users, so three empty ones are
    // enough: two users and one that was not registered.
    CProtocolStackManagerBase first;
    CProtocolStackManagerBase second;
    CProtocolStackManagerBase stranger;
    CStandInInterfaceManager interfaceManager;
    CStandInStack stack{"CANopen"};

    CHandleRegistrationMap_PS* pMap =
        CHandleRegistrationMap_PS::GetHandleRegistrationMap(5, &first);
    ASSERT_NE(pMap, nullptr);
    // The same key gives the same map to a second user, and a repeated request by the first user
    // changes nothing. Key 6 leads to a separate map even for the same user.
    EXPECT_EQ(CHandleRegistrationMap_PS::GetHandleRegistrationMap(5, &second), pMap);
    EXPECT_EQ(CHandleRegistrationMap_PS::GetHandleRegistrationMap(5, &first), pMap);
    EXPECT_NE(CHandleRegistrationMap_PS::GetHandleRegistrationMap(6, &first), pMap);
    EXPECT_EQ(CHandleRegistrationMap_PS::GetHandleRegistrationMap(5, nullptr), nullptr);
    EXPECT_EQ(AsNumber(pMap->RegisterHandle(&stack, &interfaceManager, AsHandle(1))), 0x20001u);
    EXPECT_EQ(AsNumber(pMap->RegisterHandle(&stack, &interfaceManager, AsHandle(2))), 0x20002u);

    // Neither a user who did not ask for the map nor a key without a map may lower the count;
    // otherwise a map could vanish under its real users.
    EXPECT_FALSE(CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(5, &stranger));
    EXPECT_FALSE(CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(9, &first));
    EXPECT_TRUE(CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(5, &first));
    // Still alive for the second user, registrations included.
    EXPECT_FALSE(pMap->IsEmpty());
    // A repeated Get did not count twice.
    EXPECT_TRUE(CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(5, &second));
    EXPECT_FALSE(CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(5, &second));
    EXPECT_TRUE(CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(6, &first));

    CHandleRegistrationMap_PS* pAgain =
        CHandleRegistrationMap_PS::GetHandleRegistrationMap(5, &first);
    ASSERT_NE(pAgain, nullptr);
    // After the last release the key starts over: no registrations and numbers from the base
    // again. The pointers are not compared, because the new map may happen to get the old address.
    EXPECT_TRUE(pAgain->IsEmpty());
    EXPECT_EQ(AsNumber(pAgain->RegisterHandle(&stack, &interfaceManager, AsHandle(2))), 0x20001u);
    EXPECT_TRUE(CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(5, &first));
}

TEST(HandleRegistrationSingletonTest, EachLayerHasItsOwnTable)
{
    CLayerManagerBase user;
    // Key and user are the same for both layers, so a table shared between the layers would mix
    // them up. The device layer was not asked for here, and its release therefore fails.
    auto* pPs = CHandleRegistrationMap_PS::GetHandleRegistrationMap(0, &user);
    auto* pVcs = CHandleRegistrationMap_VCS::GetHandleRegistrationMap(0, &user);
    ASSERT_NE(pPs, nullptr);
    ASSERT_NE(pVcs, nullptr);
    EXPECT_TRUE(CHandleRegistrationMap_PS::ReleaseHandleRegistrationMap(0, &user));
    EXPECT_TRUE(CHandleRegistrationMap_VCS::ReleaseHandleRegistrationMap(0, &user));
    EXPECT_FALSE(CHandleRegistrationMap_DCS::ReleaseHandleRegistrationMap(0, &user));
}

namespace
{
// The counterpart to the fixture above for the virtual layer: the prototype's copies write to
// executions, and the map is released in the destructor body before the list is destroyed.
class VirtualCommandSetMapTest : public ::testing::Test
{
protected:
    VirtualCommandSetMapTest()
    {
        device.pExecutions = &executions;
        pMap = CHandleRegistrationMap_VCS::GetHandleRegistrationMap(0, &owner);
    }
    ~VirtualCommandSetMapTest() override
    {
        CHandleRegistrationMap_VCS::ReleaseHandleRegistrationMap(0, &owner);
    }

    CVirtualCommandSet_ManagerBase owner;
    CStandInDeviceManager deviceManager;
    std::vector<SStandInExecution> executions;
    CStandInVirtualDevice device{"DRIVE 2"};
    CHandleRegistrationMap_VCS* pMap = nullptr;
};
} // namespace

TEST_F(VirtualCommandSetMapTest, EveryRegistrationGetsItsOwnHandle)
{
    const HANDLE first = pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30001));
    // An exact repeat of the registration before it. Unlike the protocol stack map, this one does
    // not look for an equal registration: each call opens a handle of its own.
    const HANDLE second = pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30001));
    const HANDLE third = pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30002));
    EXPECT_EQ(AsNumber(first), 0x40001u);
    EXPECT_EQ(AsNumber(second), 0x40002u);
    EXPECT_EQ(AsNumber(third), 0x40003u);
    EXPECT_EQ(pMap->RegisterHandle(nullptr, &deviceManager, AsHandle(0x30001)), nullptr);
    EXPECT_EQ(pMap->RegisterHandle(&device, nullptr, AsHandle(0x30001)), nullptr);

    // The first two registrations sit on the same device handle, so neither may treat it as its
    // own. Once the second is closed, the first is the only user left.
    EXPECT_FALSE(pMap->IsLowerHandleUnshared(first, AsHandle(0x30001)));
    EXPECT_TRUE(pMap->IsLowerHandleUnshared(third, AsHandle(0x30002)));
    EXPECT_TRUE(pMap->UnregisterHandle(second));
    EXPECT_TRUE(pMap->IsLowerHandleUnshared(first, AsHandle(0x30001)));

    EXPECT_FALSE(pMap->IsEmpty());
    EXPECT_TRUE(pMap->UnregisterHandle(first));
    EXPECT_TRUE(pMap->UnregisterHandle(third));
    EXPECT_TRUE(pMap->IsEmpty());
    // Freed records stay for reuse, the first free one first.
    std::vector<CHandleRegistration_VCS*> records;
    ASSERT_TRUE(pMap->GetRegistrationList(&records));
    // An empty map is one without open registrations; the three records themselves are still there
    // and wait for reuse.
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(AsNumber(pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30002))), 0x40001u);
}

TEST_F(VirtualCommandSetMapTest, ARecordInUseKeepsTheRecordsBeforeItInPlace)
{
    const HANDLE first = pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30001));
    const HANDLE second = pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30002));
    const HANDLE third = pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30003));
    EXPECT_TRUE(pMap->UnregisterHandle(first));
    EXPECT_TRUE(pMap->UnregisterHandle(third));
    // 0x40002 is still open: the next handles may not repeat it.
    EXPECT_EQ(AsNumber(pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30004))), 0x40001u);
    // The free records 1 and 3 are filled in order around the open one. A numbering that merely
    // counted open registrations would have given 0x40002 a second time.
    EXPECT_EQ(AsNumber(pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30005))), 0x40003u);
    CDeviceCommandSetManagerBase* pManager = nullptr;
    HANDLE hDevice = nullptr;
    // The registration in the middle still has its own device handle after its neighbours were
    // freed and filled again.
    ASSERT_TRUE(pMap->GetRegistration(second, nullptr, &pManager, &hDevice));
    EXPECT_EQ(hDevice, AsHandle(0x30002));
}

TEST_F(VirtualCommandSetMapTest, ParametersAndCommandsAreRoutedByLayer)
{
    const HANDLE handle = pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30001));
    BYTE buffer[1] = {};
    CErrorInfo errorInfo;

    // The virtual devices define no named gateway parameters.
    EXPECT_FALSE(pMap->SetParameter(4, handle, "NodeId", buffer, 1, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), k_Error_BadParameter);
    EXPECT_EQ(errorInfo.GetErrorProducer()->GetName(), "HandleRegistrationMap_VCS");

    // Layers below the map's own go to the device manager with the device handle, here 3 and 2.
    // The text set for layer 2 arrives there as a plain SetParameterString, while layer 5 is
    // refused.
    EXPECT_TRUE(pMap->GetParameter(3, handle, "NodeId", buffer, 1, nullptr));
    EXPECT_TRUE(pMap->SetParameterStringReentrant(2, handle, "Baud", "1", nullptr));
    EXPECT_FALSE(pMap->SetParameter(5, handle, "NodeId", buffer, 1, nullptr));
    // Two calls only: neither the unknown name on the map's own layer nor the refused layer 5
    // reached the device manager.
    ASSERT_EQ(deviceManager.calls.size(), 2u);
    EXPECT_EQ(deviceManager.calls[0].operation, "GetParameter");
    EXPECT_EQ(deviceManager.calls[0].handle, AsHandle(0x30001));
    EXPECT_EQ(deviceManager.calls[1].operation, "SetParameterString");

    CCommandRoot vcsCommand;
    MakeCommand(vcsCommand, VIRTUAL_COMMAND_SET_LAYER);
    CCommandRoot dcsCommand;
    MakeCommand(dcsCommand, DEVICE_COMMAND_SET_LAYER);
    EXPECT_TRUE(pMap->ExecuteCommand(&vcsCommand, handle, nullptr));
    EXPECT_TRUE(pMap->ExecuteCommand(&dcsCommand, handle, nullptr));
    // Just the command of the virtual layer ran on the copy; the device command went to the lower
    // manager, as its last recorded call shows.
    ASSERT_EQ(executions.size(), 1u);
    EXPECT_EQ(executions[0].pLowerManager, &deviceManager);
    EXPECT_EQ(deviceManager.calls.back().operation, "ExecuteCommand");
    EXPECT_EQ(deviceManager.calls.back().handle, AsHandle(0x30001));
}

TEST_F(VirtualCommandSetMapTest, AnAbortSparesADeviceHandleThatOthersShare)
{
    const HANDLE first = pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30001));
    const HANDLE second = pMap->RegisterHandle(&device, &deviceManager, AsHandle(0x30001));
    // Succeeds although nothing goes below: the second registration uses the same device handle,
    // and an abort there would also stop its commands.
    EXPECT_TRUE(pMap->SetAbort(first, 1));
    EXPECT_TRUE(deviceManager.calls.empty());
    EXPECT_TRUE(pMap->UnregisterHandle(second));
    EXPECT_TRUE(pMap->SetAbort(first, 0));
    // With the second registration gone the device handle is no longer shared, so this call is the
    // first to go down.
    ASSERT_EQ(deviceManager.calls.size(), 1u);
    EXPECT_EQ(deviceManager.calls[0].operation, "SetAbort");
    CVirtualDeviceBase* pCopy = nullptr;
    ASSERT_TRUE(pMap->GetRegistration(first, &pCopy, nullptr, nullptr));
    EXPECT_EQ(static_cast<CStandInVirtualDevice*>(pCopy)->abortValue, 0);
}

TEST(DeviceMapTest, NumberingAndRouting)
{
    CDeviceCommandSetManagerBase owner;
    CStandInProtocolStackManager stackManager;
    CStandInDevice device{"ZUNA2"};
    device.parameters.Define("NodeId", {1});
    auto* pMap = CHandleRegistrationMap_DCS::GetHandleRegistrationMap(0, &owner);
    ASSERT_NE(pMap, nullptr);

    const HANDLE handle = pMap->RegisterHandle(&device, &stackManager, AsHandle(0x20001));
    EXPECT_EQ(AsNumber(handle), 0x30001u);
    EXPECT_EQ(pMap->RegisterHandle(nullptr, &stackManager, AsHandle(0x20001)), nullptr);

    BYTE nodeId = 0;
    CErrorInfo errorInfo;
    // Layer 3 is this map's own, so the value comes from the copy's parameters, which took it over
    // from the prototype at registration.
    EXPECT_TRUE(pMap->GetParameter(3, handle, "NodeId", &nodeId, 1, &errorInfo));
    EXPECT_EQ(nodeId, 1);
    EXPECT_FALSE(pMap->GetParameter(3, handle, "RemoteNetworkId", &nodeId, 1, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), k_Error_BadParameter);
    EXPECT_EQ(errorInfo.GetErrorProducer()->GetName(), "HandleRegistrationMap_DCS");
    // A fresh object is needed, since errorInfo still has the "Bad Parameter" from above and could
    // not show that a refused layer reports nothing.
    CErrorInfo refused;
    EXPECT_FALSE(pMap->SetParameter(4, handle, "NodeId", &nodeId, 1, &refused));
    EXPECT_EQ(refused.GetError(), nullptr);
    // A layer below the device goes to the stack manager with the stack handle, as a plain text
    // set.
    EXPECT_TRUE(pMap->SetParameterStringReentrant(1, handle, "Port", "x", nullptr));
    ASSERT_EQ(stackManager.calls.size(), 1u);
    EXPECT_EQ(stackManager.calls[0].operation, "SetParameterString");
    EXPECT_EQ(stackManager.calls[0].handle, AsHandle(0x20001));

    EXPECT_TRUE(CHandleRegistrationMap_DCS::ReleaseHandleRegistrationMap(0, &owner));
}

TEST(DeviceMapTest, AnAbortReachesTheCopysLockTimeoutAndSparesAStackHandleThatOthersShare)
{
    CDeviceCommandSetManagerBase owner;
    CStandInProtocolStackManager stackManager;
    CStandInDevice device{"ZUNA2"};
    auto* pMap = CHandleRegistrationMap_DCS::GetHandleRegistrationMap(0, &owner);
    ASSERT_NE(pMap, nullptr);
    const HANDLE first = pMap->RegisterHandle(&device, &stackManager, AsHandle(0x20001));
    const HANDLE second = pMap->RegisterHandle(&device, &stackManager, AsHandle(0x20001));

    EXPECT_TRUE(pMap->SetAbort(first, 1));
    // Two registrations share the stack handle, so the abort stops at the copy; the lower manager
    // must not hear of it.
    EXPECT_TRUE(stackManager.calls.empty());
    CDeviceBase* pCopy = nullptr;
    ASSERT_TRUE(pMap->GetRegistration(first, &pCopy, nullptr, nullptr));
    // The abort reaches the record's own copy even when the way down is closed, and the prototype
    // remains as it was.
    EXPECT_EQ(static_cast<CStandInDevice*>(pCopy)->abortValue, 1);
    EXPECT_EQ(device.abortValue, 0);

    EXPECT_TRUE(pMap->UnregisterHandle(second));
    EXPECT_TRUE(pMap->SetAbort(first, 0));
    // Only the reset arrives below, because the handle was still shared when the abort was set.
    ASSERT_EQ(stackManager.calls.size(), 1u);
    EXPECT_EQ(stackManager.calls[0].operation, "SetAbort");
    EXPECT_EQ(stackManager.calls[0].handle, AsHandle(0x20001));
    EXPECT_EQ(static_cast<CStandInDevice*>(pCopy)->abortValue, 0);

    EXPECT_TRUE(CHandleRegistrationMap_DCS::ReleaseHandleRegistrationMap(0, &owner));
}

TEST(InterfaceMapTest, PairsAreFoundByInterfaceAndPortName)
{
    CInterfaceManagerBase owner;
    CStandInInterface usb{"USB"};
    usb.parameters.Define("Latency", {2});
    CStandInPort port1{"USB0"};
    port1.parameters.Define("Mode", {0});
    CStandInPort port2{"USB1"};
    auto* pMap = CHandleRegistrationMap_I::GetHandleRegistrationMap(0, &owner);
    ASSERT_NE(pMap, nullptr);

    const HANDLE first = pMap->RegisterHandle(&usb, &port1);
    EXPECT_EQ(AsNumber(first), 0x10001u);
    // A pair that is already registered is found again by its two names, and the same interface
    // with another port gets a new number.
    EXPECT_EQ(pMap->RegisterHandle(&usb, &port1), first);
    EXPECT_EQ(AsNumber(pMap->RegisterHandle(&usb, &port2)), 0x10002u);
    // Names are compared with their case: "usb0" does not find "USB0", and a search adds no
    // registration.
    EXPECT_EQ(pMap->FindHandle(&usb, "usb0"), nullptr);
    EXPECT_EQ(pMap->RegisterHandle(&usb, nullptr), nullptr);

    BYTE value = 0;
    CErrorInfo errorInfo;
    EXPECT_TRUE(pMap->GetParameter(1, first, "Latency", &value, 1, &errorInfo));
    EXPECT_EQ(value, 2);
    // Each record has two sets of parameters. Layer 1 means the interface's; the port's are
    // written under layer 0 but read under layer -1.
    EXPECT_TRUE(pMap->SetParameter(0, first, "Mode", &value, 1, &errorInfo));
    EXPECT_TRUE(pMap->GetParameter(-1, first, "Mode", &value, 1, &errorInfo));
    // Reading under the layer used for writing is refused as an unknown layer, so it fails without
    // an error, unlike an unknown name.
    EXPECT_FALSE(pMap->GetParameter(0, first, "Mode", &value, 1, &errorInfo));
    EXPECT_EQ(errorInfo.GetError(), nullptr);
    EXPECT_FALSE(pMap->SetParameter(2, first, "Latency", &value, 1, &errorInfo));
    EXPECT_EQ(errorInfo.GetError(), nullptr);
    // "Mode" exists, but in the port's set. Layer 1 searches the interface's set only, so this is
    // a wrong name and is reported as such.
    EXPECT_FALSE(pMap->SetParameter(1, first, "Mode", &value, 1, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), k_Error_BadParameter);

    EXPECT_TRUE(CHandleRegistrationMap_I::ReleaseHandleRegistrationMap(0, &owner));
}

}  // namespace
}  // namespace HandleRegistrationMapTestLocal
