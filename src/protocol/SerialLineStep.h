#pragma once
// One step of a half-duplex serial exchange, as a pure state machine asks its line driver for
// it: the machine never touches a port, so its byte order, acknowledges and retries can be run
// from byte strings alone. The gateway performs the step and hands the outcome back.

#include "core/CoreTypes.h"
#include "core/ErrorCodes.h"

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

// A machine of the states TStates::State, FINISHED among them: the state it is in, and the ways
// every machine ends a step that went wrong.
template <class TStates>
class TSerialLineMachine : public CSerialLineMachine, public TStates
{
protected:
    using State = typename TStates::State;

    // Ends the exchange with the code (0: the failed interface command's error stands).
    void Fail(DWORD errorCode)
    {
        m_state = TStates::FINISHED;
        AskFailed(errorCode);
    }
    // Whether a write or read went through with the bytes it needed (complete); otherwise the
    // exchange has ended with the interface command's error or, when it moved too few bytes,
    // with 0x10000001.
    bool StepSucceeded(BOOL success, bool complete)
    {
        if (!success)
            Fail(0);
        else if (!complete)
            Fail(k_Error_Internal);
        return success && complete;
    }

    State m_state = TStates::FINISHED;
};
