#pragma once
// A device command that a gateway above the device layer keeps and runs again and again: it is
// reset, given its parameters, executed on the device handle through the device command set
// manager, and its error info copied into the caller's (a null error info is allowed). The
// caller then reads its return parameters. Every family's kept commands run through here.

#include <algorithm>
#include <initializer_list>
#include <span>

#include "core/CommandRoot.h"
#include "core/CoreTypes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"

namespace KeptCommand
{
// The device side of a kept command.
struct SRun
{
    CCommandRoot* pCommand = nullptr;
    CLayerManagerBase* pManager = nullptr;
    HANDLE hDevice = nullptr;
    HANDLE hTransaction = nullptr;
};

// One parameter value of a device command.
struct SArgument
{
    int index;
    const void* pData;
    DWORD size;
};

inline bool Ready(const SRun& run)
{
    return run.pCommand && run.pManager;
}

// The execution's result; FALSE, touching nothing, without command or manager.
inline BOOL Run(const SRun& run, std::span<const SArgument> arguments, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    run.pCommand->ResetStatus();
    // An empty value is still a value: a pointer to nothing would leave the parameter as it was.
    static const BYTE k_None = 0;
    for (const SArgument& argument : arguments)
        run.pCommand->SetParameterData(argument.index, argument.size ? argument.pData : &k_None,
                                       argument.size);
    const BOOL result = run.pManager->ExecuteCommand(run.pCommand, run.hDevice, run.hTransaction);
    if (pErrorInfo)
        run.pCommand->GetErrorInfo(pErrorInfo);
    return result;
}

inline BOOL Run(const SRun& run, std::initializer_list<SArgument> arguments,
                CErrorInfo* pErrorInfo)
{
    return Run(run, std::span<const SArgument>(arguments.begin(), arguments.size()), pErrorInfo);
}

// Copies at most capacity bytes of a returned value (none without command or buffer); the
// count copied.
inline DWORD CopyReturned(CCommandRoot* pCommand, int index, void* pBuffer, DWORD capacity)
{
    if (!pCommand || !pBuffer)
        return 0;
    const DWORD count = std::min(pCommand->GetReturnParameterLength(index), capacity);
    if (count > 0)
        pCommand->GetReturnParameterData(index, pBuffer, count);
    return count;
}

template <class T> T ReturnedValue(CCommandRoot* pCommand, int index)
{
    T value{};
    CopyReturned(pCommand, index, &value, sizeof(value));
    return value;
}
} // namespace KeptCommand
