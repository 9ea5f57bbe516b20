/*
 * Runs a reusable device command and hands out its results. Run refuses a missing command or
 * manager, clears the previous status, stores the arguments, executes and then fetches the error
 * info. The command object holds the return values, so callers read them through CopyReturned
 * before running it again.
 */
#include "device/KeptCommand.h"

#include <algorithm>

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"

namespace KeptCommand
{
bool Ready(const SRun& run)
{
    return run.pCommand && run.pManager;
}

BOOL Run(const SRun& run, std::span<const SArgument> arguments, CErrorInfo* pErrorInfo)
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

BOOL Run(const SRun& run, std::initializer_list<SArgument> arguments, CErrorInfo* pErrorInfo)
{
    return Run(run, std::span<const SArgument>(arguments.begin(), arguments.size()), pErrorInfo);
}

DWORD CopyReturned(CCommandRoot* pCommand, int index, void* pBuffer, DWORD capacity)
{
    if (!pCommand || !pBuffer)
        return 0;
    // The smaller size wins: 8 returned bytes with a capacity of 4 copy 4. A shorter value leaves
    // the rest of the buffer untouched.
    const DWORD count = std::min(pCommand->GetReturnParameterLength(index), capacity);
    if (count > 0)
        pCommand->GetReturnParameterData(index, pBuffer, count);
    return count;
}
} // namespace KeptCommand
