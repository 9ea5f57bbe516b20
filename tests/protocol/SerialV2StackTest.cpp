// "TARLO SERIAL V2" end to end: the protocol stack manager opens the stack on an RS-232 port
// that is a pseudo-terminal, and a simulated V2 device answers on its master side.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <unistd.h>
#include <vector>

#include "commands/Command_PS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/SerialWorld.h"
#include "platform/SerialPort.h"
#include "protocol/CANopen/ProtocolStack_CANopen.h"
#include "protocol/ProtocolStackManager.h"
#include "protocol/TarloSerialV1/ProtocolStack_TarloSerialV1.h"
#include "protocol/TarloSerialV2/ProtocolStack_TarloSerialV2.h"
#include "sim/devices/SerialV2Device.h"

namespace SerialV2StackTestLocal
{
namespace
{

namespace
{
using Bytes = std::vector<BYTE>;

// The manager's calls take the stack by this text, so one spelling serves registration, opening
// and lookup alike.
const char k_V2[] = "TARLO SERIAL V2";
// Handles count up from here in a fresh manager: the first open stack gets 0x20001, a second one
// 0x20002. The comparisons hold because gtest builds a new fixture, and with it a new manager, for
// every test.
const HANDLE k_FirstHandle = reinterpret_cast<HANDLE>(0x20001);

// A ZUNA2 "ReadObject": op-code 0x10, index, subindex, node id; the answer is the device's
// error code and the 4-byte value.
constexpr BYTE k_ReadObject = 0x10;

// What one exchange left in its command, copied out so that it outlives the command. The initial
// values read as a failure without a code.
struct SAnswer
{
    BOOL ok = FALSE;
    DWORD error = 0;
    BYTE opCode = 0;
    Bytes data;
};

// Runs the real manager against a simulated device on "COM7". A test arranges the device through
// m_pResponder (handlers, CRC) or m_pDevice (faults on the line), sends with Exchange or
// PatientExchange, and then compares the answer with what the device recorded.
class SerialV2Stack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture shares the responder with the device, so a test can change handlers while
        // the port is already open.
        m_pResponder = std::make_shared<zsim::SerialV2Responder>();
        m_pDevice = &m_world.AddDevice("COM7", m_pResponder);
        CErrorInfo error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a stack
        // that was not registered.
        ASSERT_TRUE(m_manager.InitProtocolStack(k_V2, "RS232", &error)) << std::hex
                                                                         << error.GetErrorCode();
    }

    // Opens the stack under test and returns its handle, or null on failure; callers that need the
    // handle assert it themselves. The 100 ms set here replaces the time-out the port was opened
    // with, so a test about the time-out at open has to call the manager directly.
    HANDLE Open(CErrorInfo* pError = nullptr)
    {
        CErrorInfo error;
        const HANDLE handle =
            m_manager.OpenProtocolStack(k_V2, "RS232", "COM7", pError ? pError : &error);
        if (handle)
        {
            // Short port time-outs keep the failing cases quick.
            EXPECT_TRUE(m_manager.SetProtocolStackSettings(handle, 115200, 100, FALSE, nullptr));
        }
        return handle;
    }

    // Fills parameters 0 (op-code), 2 (data) and 4 (KeepLock), executes the command and copies the
    // results out. Parameters 1 and 3, Len and Crc, are left for the stack to fill in. A caller
    // passes its own command to choose a time-out or to read the command afterwards; otherwise a
    // local one without a time-out of its own is used.
    SAnswer Exchange(HANDLE handle, BYTE opCode, const Bytes& data, size_t answerSize,
                     BYTE keepLock = 0, CCommand_PS_TarloSerialV2* pCommand = nullptr)
    {
        CCommand_PS_TarloSerialV2 local(0x30001);
        CCommand_PS_TarloSerialV2& command = pCommand ? *pCommand : local;
        command.ResetStatus();
        command.SetParameterData(0, &opCode, 1);
        command.SetParameterData(2, data.data(), static_cast<DWORD>(data.size()));
        command.SetParameterData(4, &keepLock, 1);
        // The size of this buffer tells the stack how many answer bytes to expect. Its zeros are
        // also what remains after a failed exchange, which the broken-answer cases rely on.
        const Bytes expected(answerSize, 0);
        command.SetReturnParameterData(2, expected.data(), static_cast<DWORD>(answerSize));
        SAnswer answer;
        answer.ok = m_manager.ExecuteCommand(&command, handle, nullptr);
        // Error, op-code and data are read whether or not the exchange succeeded, so that tests
        // can check what a failure leaves in the command.
        command.GetErrorCode(&answer.error);
        command.GetReturnParameterData(0, &answer.opCode, 1);
        // The length is asked of the command and not taken from answerSize, so a stack that
        // changed it would show up in the comparison of the data.
        answer.data.resize(command.GetReturnParameterLength(2));
        if (!answer.data.empty())
            command.GetReturnParameterData(2, answer.data.data(),
                                           static_cast<DWORD>(answer.data.size()));
        return answer;
    }

    // An exchange that must succeed, whose command waits long for the answer: on a busy machine
    // the device may answer later than the short port time-out of Open.
    SAnswer PatientExchange(HANDLE handle, BYTE opCode, const Bytes& data, size_t answerSize,
                            BYTE keepLock = 0)
    {
        CCommand_PS_TarloSerialV2 command(0x30001);
        // Set on the command, this takes the place of the 100 ms from Open. It is an upper limit:
        // an exchange that is answered returns as soon as the answer is complete.
        command.SetTimeout(3000);
        return Exchange(handle, opCode, data, answerSize, keepLock, &command);
    }

    // The result of another thread's exchange, false when it did not end in time: the lock
    // abort of the handle then ends its wait, so that the case fails alone instead of hanging
    // in the future's destructor.
    template <class Result>
    bool ResultOf(std::future<Result>& other, HANDLE handle)
    {
        // Ten seconds lie well above the 3000 ms a PatientExchange waits for its answer, so a slow
        // machine alone should not trip this.
        if (other.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            // ADD_FAILURE does not leave the function, so the abort and the wait below still run.
            ADD_FAILURE() << "the other thread's exchange did not end";
            m_manager.SetAbort(handle, 1);
            other.wait();
            // The flag stays set until it is cleared. It is cleared only after the other thread
            // has ended, since clearing it earlier could let that thread go on waiting.
            m_manager.SetAbort(handle, 0);
            return false;
        }
        return other.get() != 0;
    }

    // Makes the device answer k_ReadObject for one object. The reply has 8 bytes, the error code
    // and then the value; a request for another object gets a nonzero code with the same value
    // behind it.
    void ServeObject(WORD index, BYTE subIndex, DWORD value)
    {
        // Captured by copy because the handler runs later, when this function's arguments are
        // gone.
        m_pResponder->SetHandler(k_ReadObject, [=](uint8_t, const std::vector<uint8_t>& request,
                                                   std::vector<uint8_t>* pReply) {
            WORD askedIndex = 0;
            // The index comes low byte first and is copied as it stands, which fits a
            // little-endian host: 0x00 0x10 gives 0x1000. The subindex is byte 2; the node id in
            // byte 3 is not looked at.
            std::memcpy(&askedIndex, request.data(), 2);
            const DWORD code = askedIndex == index && request[2] == subIndex ? 0 : 0x06020000;
            pReply->resize(8);
            std::memcpy(pReply->data(), &code, 4);
            std::memcpy(pReply->data() + 4, &value, 4);
            return true;
        });
    }

    // Members are destroyed in reverse order, so the manager goes first, while the world with its
    // simulated port still exists. Keep m_world ahead of m_manager.
    CSerialWorld m_world;
    std::shared_ptr<zsim::SerialV2Responder> m_pResponder;
    zsim::PtyDevice* m_pDevice = nullptr;
    CProtocolStackManager m_manager;
};
} // namespace

TEST_F(SerialV2Stack, TheSameStackInterfaceAndPortGiveTheSameHandle)
{
    const HANDLE first = Open();
    ASSERT_EQ(first, k_FirstHandle);
    // Opening again with the same three names yields the existing handle, not a second one.
    EXPECT_EQ(Open(), k_FirstHandle);
    EXPECT_FALSE(m_manager.AreAllHandlesFree());

    HANDLE found = nullptr;
    EXPECT_TRUE(m_manager.GetHandle(k_V2, "RS232", "COM7", &found, nullptr));
    EXPECT_EQ(found, k_FirstHandle);
    std::string name;
    EXPECT_TRUE(m_manager.GetProtocolStackName(first, &name, nullptr));
    EXPECT_EQ(name, k_V2);
    EXPECT_TRUE(m_manager.GetPortName(first, &name, nullptr));
    EXPECT_EQ(name, "COM7");

    CErrorInfo error;
    EXPECT_TRUE(m_manager.CloseProtocolStack(first, &error));
    EXPECT_TRUE(m_manager.AreAllHandlesFree());
    // Two opens gave one handle and one close has ended it, so a further close finds nothing.
    EXPECT_FALSE(m_manager.CloseProtocolStack(first, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_HandleNotValid);
    // The freed record is the first to be reused.
    EXPECT_EQ(Open(), k_FirstHandle);
}

namespace
{
// Another program's open of the tty, in a process of its own: 0 when it gets the port.
void OpenInAnotherProcess(const std::string& tty)
{
    // Opens the tty by its path, without the manager. The result leaves the process as its exit
    // code, since a child cannot report to the parent's test in any other way here.
    CSerialPort port;
    // _exit skips destructors and exit handlers, so the forked copy of the fixture is not torn
    // down in the child.
    _exit(port.Open(tty) ? 0 : 1);
}
} // namespace

TEST_F(SerialV2Stack, TwoOpensHoldThePortUntilTheOneCloseThenOtherProgramsGetIt)
{
    // The "fast" style forks at the EXPECT_EXIT statement, so the child tries the very tty this
    // test holds. The "threadsafe" style would run the test again from its start in a new process,
    // with a simulated device of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string tty = m_pDevice->SlavePath();
    ASSERT_EQ(Open(), k_FirstHandle);
    ASSERT_EQ(Open(), k_FirstHandle);
    EXPECT_EXIT(OpenInAnotherProcess(tty), ::testing::ExitedWithCode(1), "");

    // The handle is one, so is its close: the port goes with it.
    CErrorInfo error;
    // One close is enough after two opens, because opens of the same stack and port are not
    // counted.
    EXPECT_TRUE(m_manager.CloseProtocolStack(k_FirstHandle, &error));
    EXPECT_TRUE(m_manager.AreAllHandlesFree());
    EXPECT_EXIT(OpenInAnotherProcess(tty), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(m_manager.CloseProtocolStack(k_FirstHandle, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_HandleNotValid);

    // A second stack on the port holds a user of its own: the port stays open for it.
    ASSERT_TRUE(m_manager.InitProtocolStack("TARLO_RS232", "RS232", &error));
    // Both stacks now use COM7. After V2 closes, the child must still be refused (exit code 1); it
    // gets the port (exit code 0) only when V1 has closed too.
    const HANDLE v2 = Open();
    const HANDLE v1 = m_manager.OpenProtocolStack("TARLO_RS232", "RS232", "COM7", &error);
    ASSERT_TRUE(v1 && v2);
    EXPECT_TRUE(m_manager.CloseProtocolStack(v2, &error));
    EXPECT_EXIT(OpenInAnotherProcess(tty), ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(m_manager.CloseProtocolStack(v1, &error));
    EXPECT_EXIT(OpenInAnotherProcess(tty), ::testing::ExitedWithCode(0), "");
}

TEST_F(SerialV2Stack, NamesThatAreNotRegisteredGiveTheirCodes)
{
    CErrorInfo error;
    // "TARLO_RS232" is a stack the manager knows but that was not registered here. Opening it
    // reports the interface code, not the stack name code, just as an unknown interface on a
    // registered stack does.
    EXPECT_EQ(m_manager.OpenProtocolStack("TARLO_RS232", "RS232", "COM7", &error), nullptr);
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadInterfaceName);
    EXPECT_EQ(m_manager.OpenProtocolStack(k_V2, "USB", "USB0", &error), nullptr);
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadInterfaceName);

    EXPECT_FALSE(m_manager.InitProtocolStack("TARLO SERIAL V3", "RS232", &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadProtocolStackName);
    // Cleared so that the 0 below belongs to the next call: an empty name is refused without
    // setting a code, and the old one would otherwise still be there.
    error.Reset();
    EXPECT_FALSE(m_manager.InitProtocolStack("", "RS232", &error));
    EXPECT_EQ(error.GetErrorCode(), 0u);
    // The serial stacks are not routed through devices.
    EXPECT_FALSE(m_manager.InitGatewayProtocolStack(k_V2, "ZUNA2 P", k_V2, &error));
    EXPECT_FALSE(m_manager.IsProtocolStackName("TARLO SERIAL V3"));
    EXPECT_TRUE(m_manager.IsProtocolStackName(k_V2));

    HANDLE handle = nullptr;
    // GetHandle looks among open stacks, not registered ones. V2 is registered but not yet open,
    // so the search already fails at the stack name; once Open has run, the same search gets as
    // far as the interface and then the port.
    EXPECT_FALSE(m_manager.GetHandle(k_V2, "RS232", "COM7", &handle, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadProtocolStackName);
    Open();
    EXPECT_FALSE(m_manager.GetHandle(k_V2, "USB", "COM7", &handle, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadInterfaceName);
    EXPECT_FALSE(m_manager.GetHandle(k_V2, "RS232", "COM8", &handle, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadPortName);

    // Defaults and selections of a stack that is not registered.
    DWORD baudrate = 0;
    DWORD timeout = 0;
    EXPECT_FALSE(m_manager.GetDefaultPortSettings("CANopen", "IXXAT", &baudrate, &timeout, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadProtocolStackName);
    // Setting baud rates for a stack that is not registered succeeds, but does not register it:
    // the selection below still holds V2 alone.
    EXPECT_TRUE(m_manager.InitBaudrateSelection("CANopen", "IXXAT", {125000}, &error));
    CStringArray names;
    EXPECT_TRUE(m_manager.GetProtocolStackNameSelection(&names, nullptr));
    EXPECT_EQ(names, CStringArray{k_V2});
    EXPECT_TRUE(m_manager.GetInterfaceNameSelection(k_V2, &names, nullptr));
    EXPECT_EQ(names, CStringArray{"RS232"});
}

TEST_F(SerialV2Stack, AnObjectReadReachesTheDeviceAndComesBackWithItsValue)
{
    // The value 0x00020192 comes back low byte first as 92 01 02 00, behind four zero bytes of
    // error code.
    ServeObject(0x1000, 0, 0x00020192);
    const HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);

    // PatientExchange keeps its command to itself. This test needs Len and Crc from the command
    // afterwards, so it brings its own with the same long time-out.
    CCommand_PS_TarloSerialV2 command(0x30001);
    command.SetTimeout(3000);
    const SAnswer answer =
        Exchange(handle, k_ReadObject, {0x00, 0x10, 0x00, 0x01}, 8, 0, &command);
    ASSERT_TRUE(answer.ok) << std::hex << answer.error;
    EXPECT_EQ(answer.opCode, k_ReadObject);
    EXPECT_EQ(answer.data, (Bytes{0, 0, 0, 0, 0x92, 0x01, 0x02, 0x00}));

    // The request went out framed as the device expects, and Len and Crc came back.
    ASSERT_EQ(m_pResponder->Requests().size(), 1u);
    EXPECT_EQ(m_pResponder->Requests()[0].data, (Bytes{0x00, 0x10, 0x00, 0x01}));
    BYTE length = 0;
    WORD crc = 0;
    command.GetParameterData(1, &length, 1);
    command.GetParameterData(3, &crc, 2);
    // Len counts 16-bit words, so the 4 data bytes give 2.
    EXPECT_EQ(length, 2);
    EXPECT_EQ(crc, zsim::serialv2::Crc(k_ReadObject, {0x00, 0x10, 0x00, 0x01}));
}

TEST_F(SerialV2Stack, TheExampleRequestGoesOnTheLineAsGiven)
{
    const HANDLE handle = Open();
    // No handler is set for this op-code, so the device sends the request's data back. Three bytes
    // do not fill two words; the stack adds a zero byte, which is why four bytes are expected in
    // the answer.
    const SAnswer answer = PatientExchange(handle, 0x10, {0x61, 0x62, 0x63}, 4);
    ASSERT_TRUE(answer.ok) << std::hex << answer.error;
    EXPECT_EQ(answer.data, (Bytes{0x61, 0x62, 0x63, 0x00}));
    const Bytes onTheLine = m_pDevice->Received();
    // Frame start 90 02, op-code 10, Len 02 (words), the data 61 62 63 with its padding 00, then
    // the two CRC bytes.
    EXPECT_EQ(onTheLine, (Bytes{0x90, 0x02, 0x10, 0x02, 0x61, 0x62, 0x63, 0x00, 0x3E, 0xCB}));
}

TEST_F(SerialV2Stack, AStuffedDleSurvivesBothWays)
{
    const HANDLE handle = Open();
    // 0x90 is the DLE that opens a frame, and inside a frame it is sent twice. Using it as op-code
    // and as three of the four data bytes, two of them adjacent, checks that doubling and undoing
    // it agree in both directions.
    const SAnswer answer = PatientExchange(handle, 0x90, {0x90, 0x01, 0x90, 0x90}, 4);
    ASSERT_TRUE(answer.ok) << std::hex << answer.error;
    EXPECT_EQ(answer.opCode, 0x90);
    EXPECT_EQ(answer.data, (Bytes{0x90, 0x01, 0x90, 0x90}));
    ASSERT_EQ(m_pResponder->Requests().size(), 1u);
    EXPECT_EQ(m_pResponder->Requests()[0].data, (Bytes{0x90, 0x01, 0x90, 0x90}));
}

TEST_F(SerialV2Stack, AnswersAfterStrayBytesAndInChunksAreFound)
{
    const HANDLE handle = Open();
    zsim::AnswerFaults faults;
    // The stray bytes end in a doubled DLE directly before the real 90 02. A reader that took the
    // second 0x90 as the beginning of a frame start would lose its place.
    faults.strayBefore = {0x00, 0x55, 0x90, 0x90};
    // An answer with 4 data bytes takes 10 bytes on the line, so pieces of 3 cannot deliver it at
    // once and the reader has to collect it.
    faults.chunkSize = 3;
    faults.chunkGapMs = 5;
    // The 1 limits the faults to one answer; later answers come undisturbed.
    m_pDevice->SetFaults(faults, 1);
    const SAnswer answer = PatientExchange(handle, 0x11, {1, 2, 3, 4}, 4);
    ASSERT_TRUE(answer.ok) << std::hex << answer.error;
    EXPECT_EQ(answer.data, (Bytes{1, 2, 3, 4}));
}

TEST_F(SerialV2Stack, BrokenAnswersGiveTheirCodesAndLeaveNothingBehind)
{
    const HANDLE handle = Open();
    struct SCase
    {
        const char* what;
        // Run directly before the exchange it is meant for, because the fault is used up by one
        // answer.
        std::function<void()> arrange;
        DWORD error;
        // The whole answer comes, and its fault is found once it is there; the others fail at
        // the short port time-out.
        bool answered;
    };
    const SCase cases[] = {
        {"bad CRC", [&] { m_pResponder->SetBadCrc(1); }, k_Error_SerialV2_BadCrc, true},
        {"silence",
         [&] {
             zsim::AnswerFaults faults;
             faults.silent = true;
             m_pDevice->SetFaults(faults, 1);
         },
         k_Error_SerialV2_FailedReadingData, false},
        {"DLE then a byte other than STX or DLE",
         [&] {
             zsim::AnswerFaults faults;
             faults.corruptIndex = 1; // STX 0x02 becomes 0xFD
             m_pDevice->SetFaults(faults, 1);
         },
         k_Error_SerialV2_FailedDestuffing, true},
        {"cut short inside the frame",
         [&] {
             zsim::AnswerFaults faults;
             // The whole answer would be 10 bytes. Six of them are the frame start, op-code, Len
             // and two data bytes, so the reader knows that more must follow and waits for it in
             // vain.
             faults.truncateTo = 6;
             m_pDevice->SetFaults(faults, 1);
         },
         k_Error_SerialV2_FailedReadingData, false},
    };
    for (const SCase& c : cases)
    {
        c.arrange();
        // An answer that does come gets the long time-out, so a late device is not mistaken for a
        // silent one. The other cases always wait their time-out to the end and take the short
        // one.
        const SAnswer failed = c.answered ? PatientExchange(handle, 0x12, {5, 6, 7, 8}, 4)
                                          : Exchange(handle, 0x12, {5, 6, 7, 8}, 4);
        EXPECT_FALSE(failed.ok) << c.what;
        EXPECT_EQ(failed.error, c.error) << c.what;
        // Nothing of a broken answer is handed out, even when all its bytes arrived as in the CRC
        // case: the op-code stays 0 and the data keeps its preset zeros.
        EXPECT_EQ(failed.opCode, 0) << c.what;
        EXPECT_EQ(failed.data, (Bytes{0, 0, 0, 0})) << c.what;
        // Whatever the broken answer left on the line, the next exchange starts clean.
        const SAnswer next = PatientExchange(handle, 0x13, {9, 9}, 2);
        EXPECT_TRUE(next.ok) << c.what << std::hex << " then " << next.error;
    }
}

// Answers longer than Len can tell come with Len 0 and are read with the size the caller
// presets, CRC and all.
TEST_F(SerialV2Stack, LongAnswersWithLenZeroAreReadWhole)
{
    const HANDLE handle = Open();
    ASSERT_TRUE(m_manager.SetProtocolStackSettings(handle, 115200, 1000, FALSE, nullptr));
    // 512 bytes are 256 words, the first even size that a one-byte Len cannot tell; 510 bytes, or
    // 255 words, still fit.
    for (const size_t size : {512u, 600u, 1004u})
    {
        Bytes reply(size);
        // Every seventh byte is a DLE, beginning with i = 3, so stuffing occurs along the whole
        // answer. The others follow i * 13 cut to a byte, for example 20 * 13 = 260 gives 4, so a
        // shifted or missing byte shows.
        for (size_t i = 0; i < size; ++i)
            reply[i] = static_cast<BYTE>(i % 7 == 3 ? 0x90 : i * 13);
        m_pResponder->SetHandler(0x40, [reply](uint8_t, const std::vector<uint8_t>&,
                                               std::vector<uint8_t>* pReply) {
            *pReply = reply;
            return true;
        });
        const SAnswer answer = PatientExchange(handle, 0x40, {1, 2}, size);
        ASSERT_TRUE(answer.ok) << size << std::hex << " " << answer.error;
        EXPECT_EQ(answer.data, reply) << size;

        // The same answer with a wrong CRC must fail, which shows that the check is made for long
        // answers too and not skipped along with Len.
        m_pResponder->SetBadCrc(1);
        const SAnswer damaged = PatientExchange(handle, 0x40, {1, 2}, size);
        EXPECT_FALSE(damaged.ok) << size;
        EXPECT_EQ(damaged.error, k_Error_SerialV2_BadCrc) << size;
    }
}

TEST_F(SerialV2Stack, DataThatLenCannotCarryIsRefusedBeforeAnythingIsWritten)
{
    const HANDLE handle = Open();
    // 511 bytes round up to 256 words, one more than Len can hold. The 510 bytes below are 255
    // words, the largest request that goes out.
    const SAnswer answer = Exchange(handle, 0x14, Bytes(511, 0x22), 4);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, k_Error_Internal);
    // Bytes written by mistake would need a moment to reach the device; checking at once could
    // miss them.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(m_pDevice->Received().empty());
    EXPECT_TRUE(PatientExchange(handle, 0x14, Bytes(510, 0x22), 510).ok);
}

TEST_F(SerialV2Stack, KeepLockHoldsTheHandleForTheThreadUntilAnExchangeEndsIt)
{
    const HANDLE handle = Open();
    // The last argument is KeepLock: after this successful exchange the handle stays locked for
    // the calling thread.
    ASSERT_TRUE(PatientExchange(handle, 0x15, {1, 1}, 2, 1).ok);

    // Another thread waits at the handle while the exchange is kept open.
    std::atomic<bool> done{false};
    // std::launch::async forces a thread of its own. A deferred call would run in this thread,
    // which holds the lock, and would prove nothing.
    auto other = std::async(std::launch::async, [&] {
        const SAnswer answer = PatientExchange(handle, 0x16, {2, 2}, 2);
        done = true;
        return answer.ok;
    });
    // Without the lock the other exchange would normally be over within this time, so done still
    // being false shows that it is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(done.load());

    // The same thread goes on without waiting; KeepLock 0 ends the hold.
    EXPECT_TRUE(PatientExchange(handle, 0x17, {3, 3}, 2, 1).ok);
    EXPECT_TRUE(PatientExchange(handle, 0x18, {4, 4}, 2, 0).ok);
    EXPECT_TRUE(ResultOf(other, handle));
}

TEST_F(SerialV2Stack, AFailedExchangeReleasesTheLockWhateverKeepLockSays)
{
    const HANDLE handle = Open();
    zsim::AnswerFaults faults;
    faults.silent = true;
    m_pDevice->SetFaults(faults, 1);
    // KeepLock is 1, but the silent device makes the exchange fail at the short time-out, and a
    // failure must not leave the lock behind.
    EXPECT_FALSE(Exchange(handle, 0x19, {1, 1}, 2, 1).ok);

    // The check needs another thread: the one that made the failed exchange could go on even if it
    // still held the lock.
    auto other =
        std::async(std::launch::async, [&] { return PatientExchange(handle, 0x1A, {2, 2}, 2).ok; });
    EXPECT_TRUE(ResultOf(other, handle));
}

// The manager's abort flag, set from another thread, ends the wait for an answer that does not
// come long before the command's time-out.
TEST_F(SerialV2Stack, TheAbortFlagEndsTheWaitForAnAnswer)
{
    const HANDLE handle = Open();
    zsim::AnswerFaults faults;
    faults.silent = true;
    m_pDevice->SetFaults(faults, 1);
    CCommand_PS_TarloSerialV2 command(0x30001);
    // Far above the 2500 ms allowed below. An aborted wait and a plain time-out give the same
    // error code, so the elapsed time is what tells them apart.
    command.SetTimeout(5000);
    const auto start = std::chrono::steady_clock::now();
    auto aborter = std::async(std::launch::async, [&] {
        // Gives the exchange time to send its request and begin waiting before the flag is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return m_manager.SetAbort(handle, 1);
    });
    const SAnswer answer = Exchange(handle, 0x1D, {1, 1}, 2, 0, &command);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(aborter.get());
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, k_Error_SerialV2_FailedReadingData);
    EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
    // Cleared only after aborter.get(), so the other thread cannot set it again. Left set, it
    // would disturb the next exchange.
    EXPECT_TRUE(m_manager.SetAbort(handle, 0));
    EXPECT_TRUE(PatientExchange(handle, 0x1E, {2, 2}, 2).ok);
}

// The port's time-out at open becomes the stack's default: a command without one waits that
// long and is back at -1 afterwards; a command's own time-out is kept.
TEST_F(SerialV2Stack, CommandsWithoutATimeOutWaitThePortsTimeOutAtOpen)
{
    // Has to come before the open, since the stack takes its default from the port's time-out at
    // that moment.
    ASSERT_TRUE(m_manager.SetDefaultPortSettings(k_V2, "RS232", 115200, 300, nullptr));
    CErrorInfo error;
    // Opened through the manager because the fixture's Open would set the time-out to 100 ms.
    const HANDLE handle = m_manager.OpenProtocolStack(k_V2, "RS232", "COM7", &error);
    ASSERT_TRUE(handle) << std::hex << error.GetErrorCode();
    zsim::AnswerFaults faults;
    faults.silent = true;
    struct SCase
    {
        LONG timeout;
        // The shortest wait accepted, 20 ms below the time-out in force to allow for timer
        // tolerance. For -1 the port's 300 ms apply, so the wait must lie from 280 ms to below
        // 1780 ms; for 700 it is 680 ms to below 2180 ms.
        std::chrono::milliseconds least;
    };
    for (const SCase& c : {SCase{-1, std::chrono::milliseconds(280)},
                           SCase{700, std::chrono::milliseconds(680)}})
    {
        m_pDevice->SetFaults(faults, 1);
        CCommand_PS_TarloSerialV2 command(0x30001);
        command.SetTimeout(c.timeout);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Exchange(handle, 0x1F, {1, 1}, 2, 0, &command).ok) << c.timeout;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_GE(elapsed, c.least) << c.timeout;
        EXPECT_LT(elapsed, c.least + std::chrono::milliseconds(1500)) << c.timeout;
        // The stack's default is used for the wait only: a command that came with -1 has -1 again,
        // and can later follow a changed default.
        EXPECT_EQ(command.GetTimeout(), c.timeout);
    }
}

TEST_F(SerialV2Stack, TheAbortCommandEndsAKeptExchange)
{
    const HANDLE handle = Open();
    ASSERT_TRUE(PatientExchange(handle, 0x1B, {1, 1}, 2, 1).ok);
    // A command built with 0x30002 is the abort. It takes no parameters here and asks for no
    // answer data.
    CCommand_PS_TarloSerialV2 abort(0x30002);
    EXPECT_TRUE(m_manager.ExecuteCommand(&abort, handle, nullptr));
    EXPECT_EQ(abort.GetStatus(), COMMAND_SUCCESSFUL);

    // Only a different thread shows that the lock is free, as the holder itself would not have to
    // wait.
    auto other =
        std::async(std::launch::async, [&] { return PatientExchange(handle, 0x1C, {2, 2}, 2).ok; });
    EXPECT_TRUE(ResultOf(other, handle));
}

TEST_F(SerialV2Stack, SettingsByHandleReachThePortAndTheStacksDefaultTimeout)
{
    const HANDLE handle = Open();
    EXPECT_TRUE(m_manager.SetProtocolStackSettings(handle, 57600, 250, FALSE, nullptr));
    DWORD baudrate = 0;
    DWORD timeout = 0;
    EXPECT_TRUE(m_manager.GetProtocolStackSettings(handle, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 57600u);
    EXPECT_EQ(timeout, 250u);

    CErrorInfo error;
    // 0x20009 was not given out by this manager, so even a well-formed handle value is looked up
    // and refused.
    EXPECT_FALSE(m_manager.GetProtocolStackSettings(reinterpret_cast<HANDLE>(0x20009), &baudrate,
                                                    &timeout, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_HandleNotValid);
    EXPECT_FALSE(m_manager.GetGatewayDeviceName(handle, nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_Internal);
    // A communication's handle is no gateway's.
    EXPECT_FALSE(m_manager.CloseGateway(handle, nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_HandleNotValid);
    EXPECT_FALSE(m_manager.AreAllHandlesFree()) << "a refused close leaves the handle open";

    CLayerManagerBase* pManager = nullptr;
    EXPECT_TRUE(m_manager.GetLayerManager(handle, INTERFACE_LAYER, &pManager));
    EXPECT_NE(pManager, nullptr);
    // The interface layer's manager is a separate object below the protocol manager, not the
    // protocol manager handing out itself.
    EXPECT_NE(pManager, &m_manager);
}

TEST(ProtocolStacks, AcceptOnlyTheirInterfacesAndDescribeTheirCommandsInOrder)
{
    CProtocolStackManager manager;
    for (const char* name : {"TARLO_RS232", "TARLO SERIAL V2", "INFOTEAM SERIAL", "CANopen"})
    {
        // Each stack refuses an interface it does not support, and the refusal leaves the name
        // unregistered.
        EXPECT_FALSE(manager.InitProtocolStack(name, "Nowhere", nullptr)) << name;
        EXPECT_FALSE(manager.IsProtocolStackName(name)) << name;
    }
    // Kept even when no adapter of the kind is present.
    EXPECT_TRUE(manager.InitProtocolStack("CANopen", "Kvaser", nullptr));
    EXPECT_TRUE(manager.IsProtocolStackName("CANopen"));

    CProtocolStack_CANopen canOpen;
    std::string info;
    ASSERT_TRUE(canOpen.WriteCommandInfo(&info));
    const char* const order[] = {"\"Initiate SDO Upload\"", "\"Upload SDO Segment\"",
                                 "\"Initiate SDO Download\"", "\"Read LSS Frame\""};
    size_t position = 0;
    for (const char* name : order)
    {
        // Each search starts where the previous name was found, so a name that stands earlier in
        // the text than its predecessor is not found and the order is checked along with the
        // presence.
        const size_t found = info.find(name, position);
        ASSERT_NE(found, std::string::npos) << name << " after " << position << " in " << info;
        position = found;
    }
    EXPECT_EQ(info.find("Read CAN Frame"), std::string::npos);
    // The two stacks treat a null target differently: CANopen reports failure, V1 reports success.
    EXPECT_FALSE(canOpen.WriteCommandInfo(nullptr));
    EXPECT_TRUE(CProtocolStack_TarloSerialV1().WriteCommandInfo(nullptr));

    // A copy keeps name, key and time-out, and compares equal by name and key.
    CProtocolStack_TarloSerialV2 v2;
    v2.SetInstanceKey(7);
    v2.SetDefaultTimeout(300);
    // Clone hands over a new object, which the unique_ptr deletes.
    std::unique_ptr<CProtocolStackBase> pCopy(v2.Clone());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_TRUE(pCopy->IsEqual(&v2));
    EXPECT_EQ(pCopy->GetDefaultTimeout(), 300u);
    pCopy->SetDefaultTimeout(100);
    EXPECT_TRUE(pCopy->IsEqual(&v2)) << "the time-out is not part of the identity";
    pCopy->SetInstanceKey(8);
    EXPECT_FALSE(pCopy->IsEqual(&v2));
    EXPECT_FALSE(v2.IsEqual(nullptr));
}

TEST_F(SerialV2Stack, TwoStacksOnOnePortGetTwoHandlesOverOneInterfaceHandle)
{
    CErrorInfo error;
    ASSERT_TRUE(m_manager.InitProtocolStack("TARLO_RS232", "RS232", &error));
    const HANDLE v2 = Open();
    const HANDLE v1 = m_manager.OpenProtocolStack("TARLO_RS232", "RS232", "COM7", &error);
    ASSERT_EQ(v2, k_FirstHandle);
    ASSERT_EQ(v1, reinterpret_cast<HANDLE>(0x20002)) << std::hex << error.GetErrorCode();

    CLayerManagerBase* pV2Interfaces = nullptr;
    CLayerManagerBase* pV1Interfaces = nullptr;
    // Asked for by handle, because each open stack is reached through its own handle even though
    // both use COM7.
    ASSERT_TRUE(m_manager.GetLayerManager(v2, INTERFACE_LAYER, &pV2Interfaces));
    ASSERT_TRUE(m_manager.GetLayerManager(v1, INTERFACE_LAYER, &pV1Interfaces));
    EXPECT_NE(pV2Interfaces, pV1Interfaces) << "each stack has its own interface manager";

    // Closing one stack leaves the other registered.
    EXPECT_TRUE(m_manager.CloseProtocolStack(v1, &error));
    std::string name;
    EXPECT_TRUE(m_manager.GetProtocolStackName(v2, &name, nullptr));
    EXPECT_EQ(name, k_V2);
    EXPECT_FALSE(m_manager.AreAllHandlesFree());
}

TEST(ProtocolStackManagerRegistration, InitAllRegistersTheFourStacksInOrder)
{
    CSerialWorld world;
    // Provides a port named COM3, used below to ask for the baud rates.
    world.AddLink("COM3");
    CProtocolStackManager manager;
    EXPECT_TRUE(manager.InitAllProtocolStacks(nullptr));
    CStringArray names;
    ASSERT_TRUE(manager.GetProtocolStackNameSelection(&names, nullptr));
    EXPECT_EQ(names,
              (CStringArray{"TARLO_RS232", "TARLO SERIAL V2", "CANopen", "INFOTEAM SERIAL"}));
    CErrorInfo error;
    EXPECT_FALSE(manager.GetProtocolStackNameSelection(nullptr, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_NullPointer);

    // "TARLO_RS232" gives its interface the baud rates and defaults of its protocol.
    DWORD baudrate = 0;
    DWORD timeout = 0;
    EXPECT_TRUE(manager.GetDefaultPortSettings("TARLO_RS232", "RS232", &baudrate, &timeout,
                                               nullptr));
    EXPECT_EQ(baudrate, 115200u);
    EXPECT_EQ(timeout, 500u);
    CDWordArray baudrates;
    EXPECT_TRUE(manager.GetBaudrateSelection("TARLO_RS232", "RS232", "COM3", &baudrates, nullptr));
    EXPECT_EQ(baudrates, (CDWordArray{9600, 14400, 19200, 38400, 57600, 115200}));
    // No gateway stack is registered: no device to route through.
    EXPECT_FALSE(manager.GetDeviceNameSelection("CANopen", &names, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadProtocolStackName);
}

}  // namespace
}  // namespace SerialV2StackTestLocal
