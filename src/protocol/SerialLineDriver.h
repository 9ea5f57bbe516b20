#pragma once
// Runs a pure serial exchange machine (SerialLineStep) against a gateway's interface: each step
// becomes a port reset, an interface write or an interface read, and its outcome goes back to
// the machine with the tick count of the moment. The error record ends with the machine's own
// code, or with the error of the interface command that failed (at once when the line is lost).

#include <vector>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "platform/Clock.h"
#include "protocol/SerialLineStep.h"

// What the driver needs of a gateway's line.
class ISerialLine
{
public:
    virtual BOOL WriteLine(const BYTE* pData, DWORD size, DWORD* pBytesWritten,
                           CErrorInfo* pErrorInfo) = 0;
    virtual BOOL ReadLine(BYTE* pBuffer, DWORD count, DWORD* pBytesRead,
                          CErrorInfo* pErrorInfo) = 0;
    // Without error info; the outcome is not used.
    virtual void ResetLine() = 0;

protected:
    ~ISerialLine() = default;
};

// A line whose device is gone answers no retry and no wait: the exchange ends with that error.
inline bool IsLineLost(const CErrorInfo& error)
{
    return error.GetErrorCode() == k_Error_PortConnectionLost;
}

template <class Machine>
BOOL RunSerialLine(Machine& machine, ISerialLine& line, const CErrorHandling* pHandling,
                   CErrorInfo* pErrorInfo)
{
    std::vector<BYTE> buffer;
    for (;;)
    {
        const SerialLineStep step = machine.Step();
        switch (step.kind)
        {
        case SerialLineStep::DONE:
            if (pErrorInfo)
                pErrorInfo->Reset();
            return TRUE;

        case SerialLineStep::FAILED:
            if (step.errorCode != 0 && pHandling)
                pHandling->SetError(step.errorCode, pErrorInfo);
            else if (pErrorInfo && pErrorInfo->GetErrorCode() == 0 && pHandling)
                // Never a failure without a code.
                pHandling->SetError(k_Error_Internal, pErrorInfo);
            return FALSE;

        case SerialLineStep::RESET_PORT:
            line.ResetLine();
            if constexpr (requires { machine.OnResetPort(); })
                machine.OnResetPort();
            break;

        case SerialLineStep::WRITE:
        {
            DWORD written = 0;
            CErrorInfo error;
            const BOOL ok = line.WriteLine(step.pData, step.count, &written, &error);
            if (!ok && pErrorInfo)
                *pErrorInfo = error;
            if (!ok && IsLineLost(error))
                return FALSE;
            if constexpr (requires { machine.OnWritten(ok, written, DWORD{0}); })
                machine.OnWritten(ok, written, TickCountMilliseconds());
            else
                machine.OnWritten(ok, written);
            break;
        }

        case SerialLineStep::READ:
        {
            buffer.assign(step.count, 0);
            DWORD read = 0;
            CErrorInfo error;
            const BOOL ok = line.ReadLine(buffer.data(), step.count, &read, &error);
            if (!ok && pErrorInfo)
                *pErrorInfo = error;
            if (!ok && IsLineLost(error))
                return FALSE;
            if (read > step.count)
                read = step.count;
            if constexpr (requires { machine.OnRead(ok, buffer.data(), read, DWORD{0}); })
                machine.OnRead(ok, buffer.data(), read, TickCountMilliseconds());
            else
                machine.OnRead(ok, buffer.data(), read);
            break;
        }
        }
    }
}
