// The virtual devices: the devices each accepts, the pair gateway each creates, copies, command
// binding and the command description; and the frame every pair gateway runs its handlers in.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "commands/Command_DCS.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_Plc2.h"
#include "core/BoundedWait.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SimDriverPath.h"
#include "virtual/GatewayVCStoDCS.h"
#include "virtual/VirtualDevices.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace VirtualDevicesTestLocal
{
namespace
{
// Checks the virtual devices through the calls their users make, then the frame shared by the pair
// gateways. The fixture's tests create devices, directly or by class name, and follow each through
// acceptance, gateway creation, cloning, registration and command execution. The PairGatewayFrame
// tests need no virtual device: they call ProcessCommand on a small gateway defined here, whose
// handlers record what they see. That gateway finds its handlers through two group functions, so
// lookup, locking and failure can be observed without a drive.
std::string ClassOf(const CGateway* pGateway)
{
    // A null gateway gives the text the case table uses for a refused device, so one comparison
    // covers both outcomes.
    return pGateway ? pGateway->GetRuntimeClass()->m_lpszClassName : "";
}

// The virtual devices are created by class, as the manager does.
std::unique_ptr<CVirtualDeviceBase_VCS> NewVirtualDevice(const char* className)
{
    // The cast gives null if the name yields no object or one of another type, so callers must
    // check the result before using it.
    return std::unique_ptr<CVirtualDeviceBase_VCS>(
        dynamic_cast<CVirtualDeviceBase_VCS*>(CRuntimeClass::CreateObject(className)));
}

class VirtualDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override { UseSimulatedDrivers(); }
};
} // namespace

TEST_F(VirtualDevicesTest, EachAcceptsItsDevicesByExactNameAndCreatesTheirPairGateway)
{
    struct Case
    {
        const char* virtualDeviceClass;
        const char* device;
        const char* gatewayClass; // "" for a device the virtual device does not accept
        // Expected lock name of the gateway; not read for a refused device, because the loop moves
        // on before it.
        const char* producer;
    };
    // The same device can lead to different gateways: "ZUNA P" gives CGatewayDriveToOrim under
    // CVirtualDevice_Drive but CGatewayPlcToOrim under CVirtualDevice_Plc. The refused rows
    // include near misses in case, as "zuna2", and in suffix, as "ZUNA2 P" on
    // CVirtualDevice_Drive2.
    const Case cases[] = {
        {"CVirtualDevice_Drive", "ZUNA", "CGatewayDriveToZuna", "GatewayDriveToZuna"},
        {"CVirtualDevice_Drive", "ZUNA P", "CGatewayDriveToOrim", "GatewayDriveToOrim"},
        {"CVirtualDevice_Drive", "ZUNA2", "", ""},
        {"CVirtualDevice_Drive2", "ZUNA", "CGatewayDrive2ToZuna", "GatewayDrive2ToZuna"},
        {"CVirtualDevice_Drive2", "ZUNA2", "CGatewayDrive2ToZuna2", "GatewayDrive2ToZuna2"},
        {"CVirtualDevice_Drive2", "zuna2", "", ""},
        {"CVirtualDevice_Drive2", "ZUNA2 P", "", ""},
        {"CVirtualDevice_Plc", "ZUNA P", "CGatewayPlcToOrim", "GatewayPlcToOrim"},
        {"CVirtualDevice_Plc", "ZUNA2 P", "", ""},
        {"CVirtualDevice_Plc2", "ZUNA2 P", "CGatewayPlc2ToOrim2", "GatewayPlc2ToOrim2"},
        {"CVirtualDevice_Plc2", "ZUNA", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.virtualDeviceClass) + " on " + c.device);
        auto pVirtualDevice = NewVirtualDevice(c.virtualDeviceClass);
        ASSERT_NE(pVirtualDevice, nullptr);
        // The gateway class alone decides what is expected: a row without one, such as "ZUNA2" on
        // CVirtualDevice_Drive, must get FALSE from both calls below.
        const bool accepted = *c.gatewayClass != '\0';
        EXPECT_EQ(pVirtualDevice->IsDeviceSupported(c.device), accepted ? TRUE : FALSE);
        EXPECT_EQ(pVirtualDevice->CreateGateway(c.device), accepted ? TRUE : FALSE);
        CGateway* pGateway = pVirtualDevice->GetGateway();
        EXPECT_EQ(ClassOf(pGateway), c.gatewayClass);
        // Refused devices end here. An accepted row that wrongly got no gateway has already failed
        // above, and leaving now avoids a null dereference.
        if (!pGateway)
            continue;
        std::string producer;
        EXPECT_TRUE(pGateway->GetLockName(&producer));
        EXPECT_EQ(producer, c.producer);
        EXPECT_EQ(pGateway->GetUpperLayerId(), VIRTUAL_COMMAND_SET_LAYER);
        EXPECT_EQ(pGateway->GetLowerLayerId(), DEVICE_COMMAND_SET_LAYER);
        // The virtual devices define no named gateway parameters.
        DWORD value = 0;
        EXPECT_FALSE(pVirtualDevice->SetGatewayParameter("NodeId", &value, 1));
        EXPECT_FALSE(pVirtualDevice->GetGatewayParameter("NodeId", &value, 1));
    }

    // A failed creation leaves no gateway behind, not even the one of the device before.
    CVirtualDevice_Drive drive;
    // This must succeed first; otherwise the null check below would hold without showing that the
    // earlier gateway was dropped.
    ASSERT_TRUE(drive.CreateGateway("ZUNA P"));
    EXPECT_FALSE(drive.CreateGateway("ZUNA2"));
    EXPECT_EQ(drive.GetGateway(), nullptr);
}

TEST_F(VirtualDevicesTest, ACopyRunsLikeItsPrototypeButOwnsNoDeviceManager)
{
    CVirtualDevice_Drive2 prototype;
    prototype.SetId(0);
    CErrorInfo error;
    ASSERT_TRUE(prototype.InitDevice("ZUNA2", "CANopen", "IXXAT", &error))
        << std::hex << error.GetErrorCode();
    ASSERT_TRUE(prototype.CreateGateway("ZUNA2"));
    // The copy's count of zero below means something only because the prototype has a manager at
    // this point.
    ASSERT_EQ(prototype.GetDeviceCommandSetManagerCount(), 1u);

    // Clone hands over a raw pointer that the caller owns.
    std::unique_ptr<CVirtualDeviceBase> pCopy(prototype.Clone());
    auto* pDrive2 = dynamic_cast<CVirtualDevice_Drive2*>(pCopy.get());
    ASSERT_NE(pDrive2, nullptr);
    // Equality holds although the copy has another gateway object and no manager, so IsEqual takes
    // neither difference into account.
    EXPECT_TRUE(pDrive2->IsEqual(&prototype));
    EXPECT_EQ(pDrive2->GetDeviceCommandSetManagerCount(), 0u);
    ASSERT_NE(pDrive2->GetGateway(), nullptr);
    EXPECT_NE(pDrive2->GetGateway(), prototype.GetGateway());
    EXPECT_EQ(ClassOf(pDrive2->GetGateway()), "CGatewayDrive2ToZuna2");
    // The copy is destroyed before the prototype is queried again: had it shared the manager or
    // the registered device, the lookups below would suffer.
    pCopy.reset();

    CStringArray names;
    ASSERT_TRUE(prototype.GetDeviceNameSelection(&names, nullptr));
    EXPECT_EQ(names, CStringArray{"ZUNA2"});
    CDeviceCommandSetManagerBase* pManager = nullptr;
    ASSERT_TRUE(prototype.FindDeviceCommandSetManager("ZUNA2", &pManager));
    EXPECT_TRUE(pManager->HasDevice("ZUNA2"));
}

TEST_F(VirtualDevicesTest, ACommandIsBoundOnlyWhileItRuns)
{
    CVirtualDevice_Drive2 prototype;
    // "ColdstartPlc", a command that no "DRIVE 2" gateway takes.
    CCommand_VCS_Plc2 command(0x400021);
    // Without a gateway nothing runs.
    std::unique_ptr<CVirtualDeviceBase> pBare(prototype.Clone());
    EXPECT_FALSE(pBare->ExecuteCommand(&command, nullptr, nullptr, nullptr));
    EXPECT_EQ(command.GetGateway(), nullptr);

    ASSERT_TRUE(prototype.CreateGateway("ZUNA2"));
    std::unique_ptr<CVirtualDeviceBase> pCopy(prototype.Clone());
    // A lower manager of the layer the gateway expects, so that the refusal comes from the missing
    // handler and not from the manager.
    CDeviceCommandSetManager devices(0);
    // No handler takes the id: a failure that leaves the command as it was.
    EXPECT_FALSE(pCopy->ExecuteCommand(&command, &devices, nullptr, nullptr));
    // The failed run must leave no pointer to the copy's gateway in the command, which may outlive
    // that copy.
    EXPECT_EQ(command.GetGateway(), nullptr);
    EXPECT_EQ(command.GetJournalManager(), nullptr);
    EXPECT_EQ(command.GetStatus(), COMMAND_IDLE);
    EXPECT_EQ(command.GetHeldErrorInfo(), nullptr);
    EXPECT_FALSE(pCopy->IsGatewayLocked());
    EXPECT_EQ(pCopy->ExecuteCommand(nullptr, &devices, nullptr, nullptr), FALSE);
}

TEST_F(VirtualDevicesTest, RegistrationsNeedAnAcceptedDeviceAndReportThroughTheVirtualDevice)
{
    CVirtualDevice_Drive drive;
    // "DRIVE" and "PLC" offer no registration with a port; an unsupported device fails silently.
    CErrorInfo error;
    EXPECT_FALSE(drive.InitDevice("ZUNA", "CANopen", "IXXAT", "CAN0", &error));
    EXPECT_FALSE(drive.InitDevice("ZUNA2", "CANopen", "IXXAT", &error));
    // Both failures above leave the code at zero, so a caller has to test the return value and not
    // the error.
    EXPECT_EQ(error.GetErrorCode(), 0u);
    EXPECT_EQ(drive.GetDeviceCommandSetManagerCount(), 0u);
    EXPECT_TRUE(drive.InitDevice("", "CANopen", "IXXAT", &error));
    // InitDevice succeeded here without adding a manager; success alone does not prove that a
    // device was registered.
    EXPECT_EQ(drive.GetDeviceCommandSetManagerCount(), 0u);

    CVirtualDevice_Drive2 drive2;
    CStringArray names;
    // CVirtualDevice_Drive2 accepts "ZUNA2", but this object never registered it with InitDevice,
    // so there is nothing to select from.
    EXPECT_FALSE(drive2.GetProtocolStackNameSelection("ZUNA2", &names, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
    ASSERT_NE(error.GetErrorProducer(), nullptr);
    EXPECT_EQ(error.GetErrorProducer()->GetKind(), VIRTUAL_COMMAND_SET_LAYER);
    EXPECT_EQ(error.GetErrorProducer()->GetName(), "DRIVE 2");
    // The same error object is passed again: the null list's code replaces the internal error of
    // the call before.
    EXPECT_FALSE(drive2.GetDeviceNameSelection(nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_NullPointer);
}

TEST_F(VirtualDevicesTest, CommandInfoHoldsTheCommandGroup)
{
    CVirtualDevice_Plc2 plc2;
    std::string text;
    ASSERT_TRUE(plc2.WriteCommandInfo(&text));
    EXPECT_NE(text.find("<CommandInfo"), std::string::npos) << text;
    EXPECT_NE(text.find("<CommandGroup Name=\"Standard\""), std::string::npos) << text;
    EXPECT_FALSE(plc2.WriteCommandInfo(nullptr));
}

// ---- The frame of the pair gateways ---------------------------------------------------------

namespace
{
// Passing itself to TPairGateway types the handlers on this class, which lets them reach its
// counters. Only RunVersion changes them; RunFailing throws without a trace in runs.
class CFrameGateway : public TPairGateway<CFrameGateway, CGatewayVCStoDCS>
{
public:
    static constexpr const char* k_ProducerName = "GatewayFrame";
    // Defined after the handlers, since they use members of the complete class and the group table
    // needs their addresses.
    static std::span<const CommandHandlerGroup<CFrameGateway>> HandlerGroups();

    int runs = 0;
    bool lockedWhileRunning = false;
};

BOOL RunVersion(CFrameGateway& gateway, CCommandRoot* pCommand, CLayerManagerBase*, HANDLE,
                HANDLE)
{
    ++gateway.runs;
    // Sampled inside the handler because the lock is free again once ProcessCommand returns.
    gateway.lockedWhileRunning = gateway.IsLocked() != FALSE;
    pCommand->SetStatus(TRUE, nullptr);
    return TRUE;
}

BOOL RunFailing(CFrameGateway&, CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    throw std::runtime_error("handler failed");
}

CommandHandlers<CFrameGateway> FirstGroup()
{
    // Static storage keeps the rows valid after the function returns.
    static const SCommandHandler<CFrameGateway> rows[] = {{0x10, &RunFailing}};
    return rows;
}

CommandHandlers<CFrameGateway> SecondGroup()
{
    static const SCommandHandler<CFrameGateway> rows[] = {{0x21, &RunVersion},
                                                          {0x22, &RunVersion}};
    return rows;
}

constexpr CommandHandlerGroup<CFrameGateway> k_Groups[] = {&FirstGroup, &SecondGroup};

std::span<const CommandHandlerGroup<CFrameGateway>> CFrameGateway::HandlerGroups()
{
    return k_Groups;
}
} // namespace

TEST(PairGatewayFrame, RunsTheHandlerOfTheIdUnderTheGatewayLock)
{
    CFrameGateway gateway;
    CDeviceCommandSetManager devices(0);
    // Id 0x21 is in the second group, so the lookup has to go on past the first.
    CCommand_VCS_Common version(0x21);
    ASSERT_TRUE(gateway.ProcessCommand(&version, &devices, nullptr, nullptr));
    EXPECT_EQ(gateway.runs, 1);
    EXPECT_TRUE(gateway.lockedWhileRunning);
    EXPECT_FALSE(gateway.IsLocked());

    // Refused before the lock: another layer's command or lower manager, no command.
    CCommand_DCS_Zuna2 deviceCommand(0x20010);
    CProtocolStackManagerBase stacks;
    EXPECT_FALSE(gateway.ProcessCommand(&deviceCommand, &devices, nullptr, nullptr));
    EXPECT_FALSE(gateway.ProcessCommand(&version, &stacks, nullptr, nullptr));
    EXPECT_FALSE(gateway.ProcessCommand(nullptr, &devices, nullptr, nullptr));
    EXPECT_EQ(deviceCommand.GetStatus(), COMMAND_IDLE);
    EXPECT_EQ(gateway.runs, 1);

    // An id without handler fails untouched, and the lock is free for the next command, also
    // of another thread.
    CCommand_VCS_Common clear(0x11);
    EXPECT_FALSE(gateway.ProcessCommand(&clear, &devices, nullptr, nullptr));
    EXPECT_EQ(clear.GetStatus(), COMMAND_IDLE);
    EXPECT_EQ(clear.GetHeldErrorInfo(), nullptr);
    CCommand_VCS_Common reset(0x10);
    // The handler's exception reaches the caller unchanged, and the lock must be released on that
    // way out as well.
    EXPECT_THROW(gateway.ProcessCommand(&reset, &devices, nullptr, nullptr), std::runtime_error);
    // Another thread makes the check count, as a lock left behind would still belong to this one.
    // The references captured stay valid: the future is destroyed before gateway and devices, and
    // its destructor waits for the thread.
    auto other = std::async(std::launch::async, [&] {
        CCommand_VCS_Common type(0x22);
        type.SetTimeout(1000);
        return gateway.ProcessCommand(&type, &devices, nullptr, nullptr);
    });
    EXPECT_TRUE(Await(other, "a command of another thread"));
    // One run for 0x21 and one for 0x22; the refused, unhandled and throwing commands added none.
    EXPECT_EQ(gateway.runs, 2);
}

TEST(PairGatewayFrame, ACloneHasTheLayersAndParametersButLocksAndCommandsOfItsOwn)
{
    CFrameGateway gateway;
    const BYTE value = 7;
    ASSERT_TRUE(gateway.AddParameter("Mode", &value, 1));
    // Locked before cloning, so a clone that took over the lock state would report itself locked
    // below.
    gateway.Lock(0);
    std::unique_ptr<CGateway> pClone(gateway.Clone());
    ASSERT_NE(dynamic_cast<CFrameGateway*>(pClone.get()), nullptr);
    BYTE copied = 0;
    EXPECT_TRUE(pClone->GetParameter("Mode", &copied, 1, nullptr));
    EXPECT_EQ(copied, 7);
    EXPECT_EQ(pClone->GetUpperLayerId(), VIRTUAL_COMMAND_SET_LAYER);
    EXPECT_FALSE(pClone->IsLocked());
    std::string producer;
    EXPECT_TRUE(pClone->GetLockName(&producer));
    EXPECT_EQ(producer, "GatewayFrame");
    // Released only after the clone's checks, so that they run while the original is still locked.
    gateway.Unlock();
}
} // namespace VirtualDevicesTestLocal
} // namespace
