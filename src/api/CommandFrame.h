#pragma once
// The frame of the exports that send one command: the arguments fill the command's parameters
// and take its return parameters, the command runs once, and its error code goes to the caller.
// An export is one call of RunCommandFrame with its arguments in their order:
//
//   return RunCommandFrame(command, {In(CobID), In(Length), InBytes(pData, Length)}, execute,
//                          pErrorCode);
//
// In and InBytes fill parameters 0, 1, 2, ... in their order, Out and OutBytes receive return
// parameters 0, 1, 2, ... in theirs. The byte count of In and Out is the size of the caller's
// type: a parameter of another width keeps the bytes that fit (the low ones) and an out argument
// receives no more than its own size.

#include <initializer_list>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "platform/Types.h"

struct SCommandArgument
{
    bool out;
    const void* pIn; // the bytes of a value argument
    void* pOut;      // the caller's variable of an out argument; null: skipped
    DWORD size;
};

template <class T>
SCommandArgument In(const T& value)
{
    return {false, &value, nullptr, sizeof(T)};
}
inline SCommandArgument InBytes(const void* pData, DWORD size)
{
    return {false, pData, nullptr, size};
}
template <class T>
SCommandArgument Out(T* pValue)
{
    return {true, nullptr, pValue, sizeof(T)};
}
inline SCommandArgument OutBytes(void* pData, DWORD size)
{
    return {true, nullptr, pData, size};
}

// Sets the parameters, runs execute() -> BOOL, copies the return parameters into the out
// arguments (a null one is skipped; they are copied after a failure too, holding what the
// command holds then) and writes the command's error code (0 without one). The result is the
// execution's.
template <class Execute>
BOOL RunCommandFrame(CCommandRoot& command, std::initializer_list<SCommandArgument> arguments,
                     Execute&& execute, DWORD* pErrorCode)
{
    int parameter = 0;
    for (const SCommandArgument& argument : arguments)
        if (!argument.out)
            command.SetParameterData(parameter++, argument.pIn, argument.size);
    const BOOL result = execute(command);
    int returned = 0;
    for (const SCommandArgument& argument : arguments)
        if (argument.out)
        {
            if (argument.pOut)
                command.GetReturnParameterData(returned, argument.pOut, argument.size);
            ++returned;
        }
    DWORD code = k_Error_NoError;
    command.GetErrorCode(&code);
    if (pErrorCode)
        *pErrorCode = code;
    return result;
}
