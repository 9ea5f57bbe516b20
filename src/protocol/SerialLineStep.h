#pragma once
// One step of a half-duplex serial exchange, as a pure state machine asks its line driver for
// it: the machine never touches a port, so its byte order, acknowledges and retries can be run
// from byte strings alone. The gateway performs the step and hands the outcome back.

#include "core/CoreTypes.h"

struct SerialLineStep
{
    enum Kind
    {
        RESET_PORT, // reset the port; the outcome is not used
        WRITE,      // write `count` bytes from `pData`
        READ,       // read `count` bytes
        DONE,       // the exchange succeeded
        FAILED,     // the exchange failed with `errorCode`
    };

    Kind kind = DONE;
    const BYTE* pData = nullptr;
    DWORD count = 0;
    // FAILED only: the code to raise, or 0 when the failing interface command's own error
    // stands (it has already been copied into the caller's record).
    DWORD errorCode = 0;
};

// What every exchange machine keeps: the step it asks for next, which each setter replaces whole.
class CSerialLineMachine
{
public:
    const SerialLineStep& Step() const { return m_step; }

protected:
    void AskResetPort() { m_step = SerialLineStep{SerialLineStep::RESET_PORT}; }
    void AskWrite(const BYTE* pData, DWORD count)
    {
        m_step = SerialLineStep{SerialLineStep::WRITE, pData, count};
    }
    void AskRead(DWORD count) { m_step = SerialLineStep{SerialLineStep::READ, nullptr, count}; }
    void AskDone() { m_step = SerialLineStep{SerialLineStep::DONE}; }
    void AskFailed(DWORD errorCode)
    {
        m_step = SerialLineStep{SerialLineStep::FAILED, nullptr, 0, errorCode};
    }

    SerialLineStep m_step;
};
