// The gateway lock of the serial stacks seen from the stack handle, end to end on a
// pseudo-terminal: an exchange sent with "KeepLock" 1 keeps the handle for its thread only when
// it went through; a line failure frees it for every other thread at once. The manager's abort
// flag ends a wait at a handle that is still held.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "SerialGatewayWorld.h"
#include "commands/Command_PS.h"
#include "core/ErrorInfo.h"
#include "protocol/ProtocolStackManager.h"

namespace SerialStackLockTestLocal
{
namespace
{

using namespace serial_gateway;

namespace
{
// A "ReadObject" of 0x1000/0 in each protocol's own command.
std::unique_ptr<CCommandRoot> SerialV1Read(BYTE keepLock)
{
    auto pCommand = std::make_unique<CCommand_PS_TarloSerialV1>(0x10001);
    Set<BYTE>(*pCommand, 0, 0x10);
    SetOctets(*pCommand, 2, {0x00, 0x10, 0x00, 0x01});
    Set<BYTE>(*pCommand, 4, keepLock);
    return pCommand;
}

std::unique_ptr<CCommandRoot> InfoteamRead(BYTE keepLock)
{
    const Bytes request = {0x00, 0x00, 0x10, 0x00, 0x01};  // port, index, subIndex, node
    auto pCommand = std::make_unique<CCommand_PS_InfoteamSerial>(0x20002);
    Set<DWORD>(*pCommand, 0, static_cast<DWORD>(request.size() + 2));
    Set<WORD>(*pCommand, 1, static_cast<WORD>(request.size() + 2));
    Set<BYTE>(*pCommand, 2, 1);
    Set<BYTE>(*pCommand, 4, 0xF1);
    Set<BYTE>(*pCommand, 5, 0x10);
    SetOctets(*pCommand, 6, request);
    Set<BYTE>(*pCommand, 7, keepLock);
    return pCommand;
}

// An exchange that must go through: its command waits seconds for the answer, not the port's
// short time-out that keeps the failing ones quick.
std::unique_ptr<CCommandRoot> Patient(std::unique_ptr<CCommandRoot> pCommand)
{
    pCommand->SetTimeout(5000);
    return pCommand;
}

template <class Responder>
class SerialStack
{
public:
    explicit SerialStack(const char* stackName)
        : m_responder(std::make_shared<Responder>(&objects)),
          m_device(m_world.AddDevice("COM1", m_responder)), m_manager(0x5E11)
    {
        objects.Define(0x1000, 0, {0x92, 0x01, 0x02, 0x00});
        CErrorInfo error;
        EXPECT_TRUE(m_manager.InitProtocolStack(stackName, "RS232", &error));
        handle = m_manager.OpenProtocolStack(stackName, "RS232", "COM1", &error);
        EXPECT_TRUE(handle) << std::hex << error.GetErrorCode();
        EXPECT_TRUE(m_manager.SetProtocolStackSettings(handle, 115200, 200, FALSE, nullptr));
    }
    ~SerialStack()
    {
        m_manager.CloseAllProtocolStacks(nullptr);
        m_device.Stop();
    }

    BOOL Run(CCommandRoot& command) { return m_manager.ExecuteCommand(&command, handle, nullptr); }
    template <class F>
    void Node(F f)
    {
        m_responder->With(f);
    }
    CProtocolStackManager& Manager() { return m_manager; }
    zsim::PtyDevice& Device() { return m_device; }

    zsim::MapObjectAccess objects;
    HANDLE handle = nullptr;

private:
    CSerialWorld m_world;
    std::shared_ptr<Responder> m_responder;
    zsim::PtyDevice& m_device;
    CProtocolStackManager m_manager;
};

// Runs a command of another thread on the handle and tells whether it ended within the time;
// a thread still waiting is freed by the manager's abort flag before the test goes on.
template <class Stack>
bool OtherThreadRunsWithin(std::chrono::milliseconds limit, Stack& stack,
                           const std::function<std::unique_ptr<CCommandRoot>()>& make,
                           BOOL* pResult)
{
    auto other = std::async(std::launch::async, [&] {
        std::unique_ptr<CCommandRoot> pCommand = make();
        return stack.Run(*pCommand);
    });
    const bool ready = other.wait_for(limit) == std::future_status::ready;
    if (!ready)
        stack.Manager().SetAbort(stack.handle, 1);
    *pResult = other.get();
    stack.Manager().SetAbort(stack.handle, 0);
    return ready;
}

template <class Responder, class Node>
void ExpectALineFailureFreesTheHandle(const char* stackName,
                                      std::unique_ptr<CCommandRoot> (*make)(BYTE keepLock))
{
    SCOPED_TRACE(stackName);
    SerialStack<Responder> stack(stackName);
    ASSERT_TRUE(stack.handle);

    // Kept after an exchange that went through: another thread waits until the abort flag.
    std::unique_ptr<CCommandRoot> pKept = Patient(make(1));
    ASSERT_TRUE(stack.Run(*pKept));
    BOOL result = TRUE;
    const auto next = [&] { return make(0); };
    EXPECT_FALSE(OtherThreadRunsWithin(std::chrono::milliseconds(400), stack, next, &result));
    EXPECT_FALSE(result);
    std::unique_ptr<CCommandRoot> pRelease = Patient(make(0));
    ASSERT_TRUE(stack.Run(*pRelease));

    // The node takes the request and never answers: the failed exchange keeps nothing.
    stack.Node([](Node& node) { node.dropAnswers = 1; });
    std::unique_ptr<CCommandRoot> pFailed = make(1);
    EXPECT_FALSE(stack.Run(*pFailed));
    EXPECT_TRUE(OtherThreadRunsWithin(std::chrono::seconds(10), stack,
                                      [&] { return Patient(make(0)); }, &result));
    EXPECT_TRUE(result);

    // Nothing at all comes back, not even an acknowledge: the same.
    zsim::AnswerFaults silent;
    silent.silent = true;
    stack.Device().SetFaults(silent, -1);
    std::unique_ptr<CCommandRoot> pUnanswered = make(1);
    EXPECT_FALSE(stack.Run(*pUnanswered));
    EXPECT_TRUE(OtherThreadRunsWithin(std::chrono::seconds(3), stack, next, &result));
    stack.Device().SetFaults(zsim::AnswerFaults(), 0);
}
} // namespace

TEST(SerialStackLock, ALineFailureFreesTheHandleWhateverKeepLockSays)
{
    ExpectALineFailureFreesTheHandle<zsim::SerialV1ZunaResponder, zsim::SerialV1ZunaNode>(
        "TARLO_RS232", &SerialV1Read);
    ExpectALineFailureFreesTheHandle<zsim::InfoteamSerialOrimResponder,
                                     zsim::InfoteamSerialOrimNode>("INFOTEAM SERIAL",
                                                                   &InfoteamRead);
}

}  // namespace
}  // namespace SerialStackLockTestLocal
