/*
 * Checks what the manager base classes answer when no derived manager overrides anything. Managers
 * are made by class name through the runtime class and cast to the type under test, so an object
 * of the wrong type shows up as a null pointer. One test covers layer id and instance key, one the
 * layer check on commands, one the operations common to the bases. The last two run the protocol
 * stack and virtual command set interfaces as lists of lambdas, expect FALSE from each, and then
 * check that prefilled output variables still hold their starting values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "platform/Object.h"

namespace LayerManagerBaseTestLocal
{
namespace
{

namespace
{
// Makes an object from its class name and hands ownership to the caller as a TManager. The cast
// gives null both for a null object and for one of an unrelated class, so callers have a single
// thing to check before using the result.
template <class TManager>
std::unique_ptr<TManager> CreateByName(const char* className)
{
    CObject* pObject = CRuntimeClass::CreateObject(className);
    auto* pManager = dynamic_cast<TManager*>(pObject);
    // After a failed cast the unique_ptr holds null and would not free the object, so it is
    // deleted here through the CObject pointer. Deleting a null pointer does nothing, which covers
    // the case where no object came back.
    if (!pManager)
        delete pObject;
    return std::unique_ptr<TManager>(pManager);
}

// A made-up, non-null handle. These tests never open anything under it; the bases are expected to
// answer without looking behind it.
const HANDLE kHandle = reinterpret_cast<HANDLE>(0x20001);
} // namespace

// Neither way of construction used here, by name or with a key, is given a layer, so the id has to
// come from the class itself.
TEST(LayerManagerBaseTest, EachLayerBaseFixesItsLayerIdAndKeepsTheInstanceKey)
{
    struct Case
    {
        const char* className;
        LayerId layerId;
    };
    const Case cases[] = {
        {"CLayerManagerBase", NO_LAYER},
        {"CInterfaceManagerBase", INTERFACE_LAYER},
        {"CProtocolStackManagerBase", PROTOCOL_STACK_LAYER},
        {"CDeviceCommandSetManagerBase", DEVICE_COMMAND_SET_LAYER},
        {"CVirtualCommandSet_ManagerBase", VIRTUAL_COMMAND_SET_LAYER},
    };
    for (const Case& c : cases)
    {
        // Adds the class name to failure messages, since the rows all run through the same checks.
        SCOPED_TRACE(c.className);
        std::unique_ptr<CLayerManagerBase> pManager = CreateByName<CLayerManagerBase>(c.className);
        // Ends the whole test on null, because the lines below dereference the pointer.
        ASSERT_TRUE(pManager);
        // The cast only tells that the object derives from CLayerManagerBase. This check tells
        // that it is of the named class itself.
        EXPECT_STREQ(pManager->GetRuntimeClass()->m_lpszClassName, c.className);
        EXPECT_EQ(pManager->GetLayerId(), c.layerId);
        EXPECT_TRUE(pManager->IsLayer(c.layerId));
        // The neighbouring id must be refused, so an IsLayer that said TRUE to anything would fail
        // here.
        EXPECT_FALSE(pManager->IsLayer(c.layerId + 1));
        // Creation by name passes no key, which leaves it at 0.
        EXPECT_EQ(pManager->GetInstanceKey(), 0);
    }
    // A key given to the constructor reads back unchanged and does not disturb the layer: 7 is the
    // key while the layer is still that of the protocol stack.
    EXPECT_EQ(CProtocolStackManagerBase(7).GetInstanceKey(), 7);
    EXPECT_EQ(CProtocolStackManagerBase(7).GetLayerId(), PROTOCOL_STACK_LAYER);
    EXPECT_EQ(CInterfaceManagerBase(3).GetInstanceKey(), 3);
}

TEST(LayerManagerBaseTest, IsCommandOfLayerComparesTheCommandsLayer)
{
    CProtocolStackManagerBase manager;
    // A null command is a permitted question with the answer FALSE.
    EXPECT_FALSE(manager.IsCommandOfLayer(nullptr));
    // One command is labelled twice with the same name and number, so the layer is the only thing
    // that can turn the answer from TRUE to FALSE.
    CCommandRoot command;
    command.SetCommandInfo("Command", PROTOCOL_STACK_LAYER, 1);
    EXPECT_TRUE(manager.IsCommandOfLayer(&command));
    command.SetCommandInfo("Command", DEVICE_COMMAND_SET_LAYER, 1);
    EXPECT_FALSE(manager.IsCommandOfLayer(&command));
}

// The seventeen common operations as a manager base answers them: nothing is done, no error is
// written, only the abort and the error handling succeed.
TEST(LayerManagerBaseTest, CommonOperationsAnswerTheirDefaults)
{
    // Held as CLayerManagerBase, so the calls below use only the interface that the managers
    // share.
    std::unique_ptr<CLayerManagerBase> pManager =
        CreateByName<CLayerManagerBase>("CProtocolStackManagerBase");
    ASSERT_TRUE(pManager);
    CErrorInfo errorInfo;
    BYTE buffer[4] = {};
    std::string text;
    CCommandRoot command;
    // Starts non-null, so the check after GetLayerManager notices a refusal that clears the
    // output.
    CLayerManagerBase* pFound = pManager.get();

    EXPECT_FALSE(pManager->InitJournalManager(kHandle, nullptr));
    EXPECT_FALSE(pManager->ResetJournalManager(kHandle));
    // The command's status is read again at the end of the test: a refused execution must leave it
    // at COMMAND_IDLE.
    EXPECT_FALSE(pManager->ExecuteCommand(&command, kHandle, nullptr));
    EXPECT_FALSE(pManager->GetCommandInfo(kHandle, PROTOCOL_STACK_LAYER, &text));
    EXPECT_TRUE(pManager->SetAbort(kHandle, 1));
    EXPECT_FALSE(pManager->SetParameterString(2, kHandle, "NodeId", "1", &errorInfo));
    EXPECT_FALSE(pManager->SetParameter(2, kHandle, "NodeId", buffer, 1, &errorInfo));
    EXPECT_FALSE(pManager->SetParameterStringReentrant(2, kHandle, "NodeId", "1", &errorInfo));
    EXPECT_FALSE(pManager->GetParameter(2, kHandle, "NodeId", buffer, 1, &errorInfo));
    // Even the manager's own layer is not answered by a base.
    EXPECT_FALSE(pManager->GetLayerManager(kHandle, PROTOCOL_STACK_LAYER, &pFound));
    EXPECT_EQ(pFound, pManager.get());
    EXPECT_TRUE(pManager->InitErrorHandling());
    EXPECT_TRUE(pManager->DeleteErrorHandling());
    // Initialising again after the delete succeeds too, so the pair can be repeated on one
    // manager.
    EXPECT_TRUE(pManager->InitErrorHandling());
    // The four parameter calls above were given this record. Their FALSE comes with code 0 and no
    // error, so a caller cannot learn a reason from it.
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
    EXPECT_EQ(errorInfo.GetError(), nullptr);
    EXPECT_EQ(command.GetStatus(), COMMAND_IDLE);
}

TEST(LayerManagerBaseTest, ProtocolStackManagerBaseAnswersItsOwnInterfaceWithFalse)
{
    // Typed as the protocol stack base, since most operations below are not reachable through the
    // common interface.
    std::unique_ptr<CProtocolStackManagerBase> pManager =
        CreateByName<CProtocolStackManagerBase>("CProtocolStackManagerBase");
    ASSERT_TRUE(pManager);
    CProtocolStackManagerBase& m = *pManager;
    CErrorInfo errorInfo;
    CErrorInfo* e = &errorInfo;
    // The outputs start with recognisable values. An operation that cleared or filled one of them
    // while answering FALSE would be caught by the comparisons after the loop.
    CStringArray names{"kept"};
    CDWordArray baudrates{9600};
    DWORD baudrate = 11;
    DWORD timeout = 22;
    HANDLE handle = kHandle;
    std::string name = "kept";
    CInterfaceManagerBase* pInterfaceManager = nullptr;
    CProtocolStackManagerBase* pStackManager = nullptr;

    // The lambdas only describe the calls; nothing runs until the loop below. They capture by
    // reference, so the locals above must stay alive until then, and the operations share the same
    // output variables. The open calls and CreateInstance are compared with nullptr, which turns a
    // null result into the expected FALSE. AreAllHandlesFree belongs in the list as well: the base
    // answers FALSE although no handle was opened.
    const std::vector<std::function<BOOL()>> operations = {
        [&] { return m.InitAllProtocolStacks(e); },
        [&] { return m.InitGatewayProtocolStack("CANopen", "ZUNA2 P", "CANopen", e); },
        [&] { return m.InitProtocolStack("CANopen", "IXXAT", e); },
        [&] { return m.InitProtocolStack("CANopen", e); },
        [&] { return m.InitProtocolStack("TARLO SERIAL V2", "USB", "VID_0403&PID_7A30", e); },
        [&] { return m.InitBaudrateSelection("CANopen", "IXXAT", baudrates, e); },
        [&] { return m.InitDefaultPortSettings("CANopen", "IXXAT", 1000000, 500, e); },
        [&] { return m.OpenGateway("CANopen", "ZUNA2 P", kHandle, e) != nullptr; },
        [&] { return m.OpenProtocolStack("CANopen", "IXXAT", "CAN0", e) != nullptr; },
        [&] { return m.CloseGateway(kHandle, kHandle, e); },
        [&] { return m.CloseProtocolStack(kHandle, e); },
        [&] { return m.CloseAllGateways(kHandle, e); },
        [&] { return m.CloseAllProtocolStacks(e); },
        [&] { return m.AreAllHandlesFree(); },
        [&] { return m.GetHandle("CANopen", "IXXAT", "CAN0", &handle, e); },
        [&] { return m.GetGatewayHandle("CANopen", "ZUNA2 P", nullptr, &handle, e); },
        [&] { return m.GetGatewayCommunicationHandle(kHandle, &handle, e); },
        [&] { return m.GetDefaultPortSettings("CANopen", "IXXAT", &baudrate, &timeout, e); },
        [&] { return m.IsProtocolStackName("CANopen"); },
        [&] { return m.SetDefaultPortSettings("CANopen", "IXXAT", 1000000, 500, e); },
        [&] {
            return m.GetGatewayDeviceProtocolStackNameSelection("CANopen", "ZUNA2 P", &names, e);
        },
        [&] { return m.GetProtocolStackNameSelection(&names, e); },
        [&] { return m.GetInterfaceNameSelection("CANopen", &names, e); },
        [&] { return m.GetPortNameSelection("CANopen", "IXXAT", &names, e); },
        [&] { return m.GetBaudrateSelection("CANopen", "IXXAT", "CAN0", &baudrates, e); },
        [&] { return m.QueryProtocolStack("CANopen", &timeout, e); },
        [&] { return m.GetGatewayProtocolStackNameSelection(&names, e); },
        [&] { return m.GetDeviceNameSelection("CANopen", &names, e); },
        [&] { return m.GetProtocolStackSettings(kHandle, &baudrate, &timeout, e); },
        [&] { return m.SetProtocolStackSettings(kHandle, 1000000, 500, TRUE, e); },
        [&] { return m.ForwardToStack(kHandle, 1, e); },
        [&] { return m.ForwardWordToStack(kHandle, 1, e); },
        [&] { return m.GetProtocolStackName(kHandle, &name, e); },
        [&] { return m.GetGatewayDeviceName(kHandle, &name, e); },
        [&] { return m.GetInterfaceName(kHandle, &name, e); },
        [&] { return m.GetPortName(kHandle, &name, e); },
        [&] { return m.StartTracing(kHandle, "trace.txt", e); },
        [&] { return m.StopTracing(kHandle, e); },
        [&] { return m.AddInterfaceManager("CANopen", nullptr); },
        [&] { return m.GetInterfaceManager("CANopen", "IXXAT", &pInterfaceManager); },
        [&] { return m.AddDeviceProtocolStackManager("CANopen", "ZUNA2 P", nullptr); },
        [&] {
            return m.GetDeviceProtocolStackManager("CANopen", "ZUNA2 P", "CANopen", &pStackManager);
        },
        [&] { return m.CreateInstance() != nullptr; },
    };
    // The index in the failure message counts from 0 in list order: "operation 3" is the
    // InitProtocolStack call that takes only a stack name. An entry added in the middle shifts the
    // numbers after it.
    for (size_t i = 0; i < operations.size(); ++i)
        EXPECT_FALSE(operations[i]()) << "operation " << i;

    // SetAbort answers TRUE in this class as well, so it is checked apart from the list.
    EXPECT_TRUE(m.SetAbort(kHandle, 1));
    EXPECT_TRUE(m.IsLayer(PROTOCOL_STACK_LAYER));
    // Nothing was written to the outputs or the error record.
    EXPECT_EQ(errorInfo.GetError(), nullptr);
    // Whole arrays are compared, so an appended entry would fail just like a cleared or replaced
    // one.
    EXPECT_EQ(names, CStringArray{"kept"});
    EXPECT_EQ(baudrates, CDWordArray{9600});
    EXPECT_EQ(baudrate, 11u);
    EXPECT_EQ(timeout, 22u);
    EXPECT_EQ(handle, kHandle);
    EXPECT_EQ(name, "kept");
}

TEST(LayerManagerBaseTest, VirtualCommandSetManagerBaseAnswersItsOwnInterfaceWithFalse)
{
    std::unique_ptr<CVirtualCommandSet_ManagerBase> pManager =
        CreateByName<CVirtualCommandSet_ManagerBase>("CVirtualCommandSet_ManagerBase");
    ASSERT_TRUE(pManager);
    CVirtualCommandSet_ManagerBase& m = *pManager;
    CErrorInfo errorInfo;
    CErrorInfo* e = &errorInfo;
    // Five name selections in the list are handed this array and five name queries the string
    // below, so one comparison each after the loop covers them.
    CStringArray names{"kept"};
    CDWordArray baudrates{9600};
    DWORD baudrate = 11;
    DWORD timeout = 22;
    std::string name = "kept";
    CInterfaceManagerBase* pInterfaceManager = nullptr;
    CProtocolStackManagerBase* pStackManager = nullptr;
    CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
    // The names form a path from virtual device down to device, protocol stack and interface. The
    // selections take more of it the deeper they look: device names need only vd, port names need
    // all four.
    const char* vd = "DRIVE 2";
    const char* dev = "ZUNA2";
    const char* ps = "CANopen";
    const char* itf = "IXXAT";

    // InitVirtualDevice and OpenVirtualDevice appear with two argument lists each, because
    // overloads are separate functions and a default in one says nothing about the other.
    const std::vector<std::function<BOOL()>> operations = {
        [&] { return m.InitVirtualDevice(vd, dev, ps, itf, "CAN0", e); },
        [&] { return m.InitVirtualDevice(vd, dev, ps, itf, e); },
        [&] { return m.InitBaudrateSelection(vd, dev, ps, itf, baudrates, e); },
        [&] { return m.InitDefaultPortSettings(vd, dev, ps, itf, 1000000, 500, e); },
        [&] { return m.OpenVirtualDevice(vd, dev, kHandle, e) != nullptr; },
        [&] { return m.OpenVirtualDevice(vd, dev, ps, itf, "CAN0", e) != nullptr; },
        [&] { return m.CloseVirtualDevice(kHandle, kHandle, e); },
        [&] { return m.CloseVirtualDeviceAndLowerLayers(kHandle, e); },
        [&] { return m.CloseAllVirtualDevices(kHandle, e); },
        [&] { return m.CloseAllVirtualDevicesAndLowerLayers(e); },
        [&] { return m.AreAllHandlesFree(); },
        [&] { return m.GetDefaultPortSettings(vd, dev, ps, itf, &baudrate, &timeout, e); },
        [&] { return m.GetVirtualDeviceNameSelection(&names, e); },
        [&] { return m.GetDeviceNameSelection(vd, &names, e); },
        [&] { return m.GetProtocolStackNameSelection(vd, dev, &names, e); },
        [&] { return m.GetInterfaceNameSelection(vd, dev, ps, &names, e); },
        [&] { return m.GetPortNameSelection(vd, dev, ps, itf, &names, e); },
        [&] { return m.GetBaudrateSelection(vd, dev, ps, itf, "CAN0", &baudrates, e); },
        [&] { return m.GetVirtualDeviceSettings(kHandle, &baudrate, &timeout, e); },
        [&] { return m.SetVirtualDeviceSettings(kHandle, 1000000, 500, FALSE, e); },
        [&] { return m.GetVirtualDeviceName(kHandle, &name, e); },
        [&] { return m.GetDeviceName(kHandle, &name, e); },
        [&] { return m.GetProtocolStackName(kHandle, &name, e); },
        [&] { return m.GetInterfaceName(kHandle, &name, e); },
        [&] { return m.GetPortName(kHandle, &name, e); },
        [&] { return m.StartTracing(kHandle, "trace.txt", e); },
        [&] { return m.StopTracing(kHandle, e); },
        [&] { return m.AddInterfaceManager(vd, dev, ps, nullptr); },
        [&] { return m.GetInterfaceManager(vd, dev, ps, itf, &pInterfaceManager); },
        [&] { return m.AddProtocolStackManager(vd, dev, nullptr); },
        [&] { return m.GetProtocolStackManager(vd, dev, ps, &pStackManager); },
        [&] { return m.AddDeviceCommandSetManager(vd, nullptr); },
        [&] { return m.GetDeviceCommandSetManager(vd, dev, &pDeviceManager); },
        [&] { return m.CreateInstance() != nullptr; },
    };
    // The check is non-fatal, so one run reports each operation that does not answer FALSE. Index
    // 4 is OpenVirtualDevice with a device handle argument, index 5 the overload that takes names.
    for (size_t i = 0; i < operations.size(); ++i)
        EXPECT_FALSE(operations[i]()) << "operation " << i;

    EXPECT_TRUE(m.SetAbort(kHandle, 1));
    EXPECT_TRUE(m.IsLayer(VIRTUAL_COMMAND_SET_LAYER));
    // One record served the whole list, so a null error here speaks for all the calls that were
    // given it.
    EXPECT_EQ(errorInfo.GetError(), nullptr);
    EXPECT_EQ(names, CStringArray{"kept"});
    EXPECT_EQ(baudrate, 11u);
    EXPECT_EQ(name, "kept");
}

}  // namespace
}  // namespace LayerManagerBaseTestLocal
