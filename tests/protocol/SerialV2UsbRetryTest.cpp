// The USB and HID exchange's retry rules. No simulated USB driver exists yet, so the gateway runs
// over a scripted interface layer: each write answers as the script says, and each read takes
// the bytes of the answer the device is scripted to give for that attempt.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <vector>

#include "commands/Command_I.h"
#include "commands/Command_PS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "protocol/TarloSerialV2/GatewayTarloSerialV2ToI.h"
#include "sim/devices/SerialV2Device.h"

namespace SerialV2UsbRetryTestLocal
{
namespace
{

namespace
{
using Bytes = std::vector<BYTE>;

// One attempt as the line sees it: whether the driver reports the write done, and whether the
// device's answer comes.
struct SAttempt
{
    bool writeOk;
    bool answers;
};

class CScriptedUsbLine : public CInterfaceManagerBase
{
public:
    std::deque<SAttempt> attempts;
    int writes = 0;
    // From the last write to the first read after it.
    std::chrono::steady_clock::duration writeToRead{};

    BOOL ResetPort(HANDLE, CErrorInfo*) override { return TRUE; }

    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE, HANDLE) override
    {
        CErrorInfo error;
        if (pCommand->GetCommandId() == 0x20001)
        {
            ++writes;
            m_lastWrite = std::chrono::steady_clock::now();
            m_readSinceWrite = false;
            const SAttempt attempt =
                attempts.empty() ? SAttempt{true, false} : attempts.front();
            if (!attempts.empty())
                attempts.pop_front();
            m_pending.clear();
            if (attempt.answers)
            {
                const Bytes frame = zsim::serialv2::EncodeFrame(0x10, {0xAA, 0xBB});
                m_pending.assign(frame.begin(), frame.end());
            }
            const DWORD length = pCommand->GetParameterLength(0);
            const DWORD written = attempt.writeOk ? length : 0;
            pCommand->SetReturnParameterData(0, &written, 4);
            if (!attempt.writeOk)
                error.SetErrorCode(0x23000001);
            pCommand->SetStatus(attempt.writeOk, &error);
            return attempt.writeOk;
        }
        if (!m_readSinceWrite)
        {
            writeToRead = std::chrono::steady_clock::now() - m_lastWrite;
            m_readSinceWrite = true;
        }
        DWORD count = 0;
        pCommand->GetParameterData(0, &count, 4);
        Bytes bytes;
        while (count-- && !m_pending.empty())
        {
            bytes.push_back(m_pending.front());
            m_pending.pop_front();
        }
        pCommand->SetReturnParameterData(0, bytes.data(), static_cast<DWORD>(bytes.size()));
        pCommand->SetStatus(!bytes.empty(), &error);
        return !bytes.empty();
    }

private:
    std::deque<BYTE> m_pending;
    std::chrono::steady_clock::time_point m_lastWrite;
    bool m_readSinceWrite = true;
};

struct SResult
{
    BOOL ok;
    DWORD error;
    int writes;
    std::chrono::steady_clock::duration writeToRead;
};

SResult Exchange(CGateway& gateway, std::deque<SAttempt> attempts)
{
    CScriptedUsbLine line;
    line.attempts = std::move(attempts);
    CCommand_PS_TarloSerialV2 command(0x30001);
    const BYTE opCode = 0x10;
    const Bytes data = {1, 2};
    const Bytes answer(2, 0);
    command.SetParameterData(0, &opCode, 1);
    command.SetParameterData(2, data.data(), 2);
    command.SetReturnParameterData(2, answer.data(), 2);
    command.SetTimeout(20);
    SResult result{};
    result.ok = gateway.ProcessCommand(&command, &line, reinterpret_cast<HANDLE>(0x10001), nullptr);
    command.GetErrorCode(&result.error);
    result.writes = line.writes;
    result.writeToRead = line.writeToRead;
    EXPECT_FALSE(gateway.IsLocked()) << "no exchange keeps the lock here";
    return result;
}
} // namespace

TEST(SerialV2UsbRetries, FollowTheAnswerAfterFailedWriteFlag)
{
    CGatewayTarloSerialV2ToUSB gateway;
    CGatewayTarloSerialV2ToUSB::s_answerAfterFailedWrite = 0;

    // Good write, no answer, flag clear: one attempt only.
    SResult r = Exchange(gateway, {{true, false}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, k_Error_SerialV2_FailedReadingData);
    EXPECT_EQ(r.writes, 1);

    // A write reported failed whose answer came: success, and the flag is set ...
    r = Exchange(gateway, {{false, true}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.writes, 1);
    EXPECT_EQ(CGatewayTarloSerialV2ToUSB::s_answerAfterFailedWrite.load(), 1);

    // ... so a good write without an answer is tried again, three attempts in all.
    r = Exchange(gateway, {{true, false}, {true, false}, {true, false}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.writes, 3);

    // A good exchange clears the flag.
    r = Exchange(gateway, {{true, false}, {true, true}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.writes, 2);
    EXPECT_EQ(CGatewayTarloSerialV2ToUSB::s_answerAfterFailedWrite.load(), 0);

    // Failed writes without answers are always tried again; the write's error is reported.
    r = Exchange(gateway, {{false, false}, {false, false}, {false, false}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.writes, 3);
    EXPECT_EQ(r.error, k_Error_Internal);
    r = Exchange(gateway, {{false, false}, {true, true}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.writes, 2);
}

TEST(SerialV2UsbRetries, AnAbortBeforeTheFirstAttemptFailsWithoutAnErrorCode)
{
    CGatewayTarloSerialV2ToHID gateway;
    // The lock is taken first; an abort would make that fail, so it is held already.
    CCommand_PS_TarloSerialV2 probe(0x30001);
    ASSERT_TRUE(gateway.LockForCommand(&probe));
    gateway.SetAbort(1);
    const SResult r = Exchange(gateway, {{true, true}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.writes, 0);
    gateway.SetAbort(0);
}

TEST(SerialV2UsbRetries, TheHidFlagIsApartFromTheUsbFlag)
{
    CGatewayTarloSerialV2ToUSB::s_answerAfterFailedWrite = 0;
    CGatewayTarloSerialV2ToHID::s_answerAfterFailedWrite = 0;
    CGatewayTarloSerialV2ToHID hid;
    EXPECT_TRUE(Exchange(hid, {{false, true}}).ok);
    EXPECT_EQ(CGatewayTarloSerialV2ToHID::s_answerAfterFailedWrite.load(), 1);
    EXPECT_EQ(CGatewayTarloSerialV2ToUSB::s_answerAfterFailedWrite.load(), 0);
    CGatewayTarloSerialV2ToHID::s_answerAfterFailedWrite = 0;
}

// HID devices answer late: the HID exchange waits 50 ms between request and answer, USB does
// not.
TEST(SerialV2UsbRetries, TheHidExchangeWaitsBeforeItReads)
{
    CGatewayTarloSerialV2ToHID hid;
    const SResult viaHid = Exchange(hid, {{true, true}});
    EXPECT_TRUE(viaHid.ok);
    EXPECT_GE(viaHid.writeToRead, std::chrono::milliseconds(50));
    CGatewayTarloSerialV2ToUSB usb;
    const SResult viaUsb = Exchange(usb, {{true, true}});
    EXPECT_TRUE(viaUsb.ok);
    EXPECT_LT(viaUsb.writeToRead, std::chrono::milliseconds(40));
}

}  // namespace
}  // namespace SerialV2UsbRetryTestLocal
