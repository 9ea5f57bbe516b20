#pragma once
// The frame of the calls that send one command (the exports, the recorder's commands): the
// arguments fill the command's parameters and take its return parameters, the command runs
// once, and its error code goes to the caller.
// An export is one call of RunCommandFrame with its arguments:
//
//   return RunCommandFrame(command, {In(CobID), In(Length), InBytes(pData, Length)}, execute,
//                          pErrorCode);
//
// In and InBytes fill parameters 0, 1, 2, ... in their order, Out and OutBytes receive return
// parameters 0, 1, 2, ... in theirs. The byte count of In and Out is the size of the caller's
// type: a parameter of another width keeps the bytes that fit (the low ones) and an out argument
// receives no more than its own size.
//
// The device-command table (api/DeviceCommandTable.h) names each argument's parameter index and
// byte count instead: In<1, 2>(value), Out<0, 4>(pValue), InBytes<3>(pData, size),
// OutBytes<0>(pData, size), OutBytesRead<1, 0>(pData, size) for data read by count (here the
// count is return parameter 0), and a text as TextLength<0>(pText), TextBytes<1>(pText): its
// length with the terminating zero (4 bytes) and its bytes with that zero. A null text is
// refused before anything is sent.

#include <algorithm>
#include <cstring>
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
    // The parameter (or return parameter) it fills; -1: the one after the previous argument's.
    int index = -1;
    // A null pIn is refused with 0x10000002 and the command is not run.
    bool required = false;
    // A value the frame computed (a text's length): pIn is ignored and these bytes are set.
    bool computed = false;
    DWORD value = 0;
    // A byte string read by count: at most as many bytes as this return parameter (a 32-bit
    // count) says came are copied, so that the host's bytes behind them stay; -1: no count.
    int countIndex = -1;
};

// Where the frame writes the command's error code: after the out arguments or before them.
// A host sees no difference unless it passes one variable for both.
enum class ECodeCopy
{
    CodeLast,  // after the out arguments
    CodeFirst, // before them
    // After the out arguments, and only a code the command holds: without one the caller's
    // variable keeps what it had.
    CodeIfHeld,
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

// ---- By parameter index and byte count
template <int Index, DWORD Bytes, class T>
SCommandArgument In(const T& value)
{
    static_assert(Bytes <= sizeof(T), "no more bytes than the argument has");
    return {false, &value, nullptr, Bytes, Index};
}
template <int Index>
SCommandArgument InBytes(const void* pData, DWORD size)
{
    return {false, pData, nullptr, size, Index};
}
template <int Index, DWORD Bytes, class T>
SCommandArgument Out(T* pValue)
{
    static_assert(Bytes <= sizeof(T), "no more bytes than the caller's variable holds");
    return {true, nullptr, pValue, Bytes, Index};
}
template <int Index>
SCommandArgument OutBytes(void* pData, DWORD size)
{
    return {true, nullptr, pData, size, Index};
}
template <int Index, int CountIndex>
SCommandArgument OutBytesRead(void* pData, DWORD size)
{
    return {true, nullptr, pData, size, Index, false, false, 0, CountIndex};
}
// The length of a text counted with its terminating zero, as 4 bytes (0 for a null text, which
// its TextBytes refuses).
template <int Index>
SCommandArgument TextLength(const char* pText)
{
    const DWORD length = pText ? static_cast<DWORD>(std::strlen(pText)) + 1 : 0;
    return {false, nullptr, nullptr, sizeof(DWORD), Index, false, true, length};
}
template <int Index>
SCommandArgument TextBytes(const char* pText)
{
    const DWORD length = pText ? static_cast<DWORD>(std::strlen(pText)) + 1 : 0;
    return {false, pText, nullptr, length, Index, true};
}

// Refuses a missing required argument (0x10000002, nothing run), sets the parameters, runs
// execute() -> BOOL, copies the return parameters into the out arguments (a null one is
// skipped; they are copied after a failure too, holding what the command holds then) and writes
// the command's error code (0 without one, but for CodeIfHeld) where codeCopy says. The result is the execution's.
template <class Execute>
BOOL RunCommandFrame(CCommandRoot& command, std::initializer_list<SCommandArgument> arguments,
                     Execute&& execute, DWORD* pErrorCode,
                     ECodeCopy codeCopy = ECodeCopy::CodeLast)
{
    for (const SCommandArgument& argument : arguments)
        if (argument.required && !argument.pIn)
        {
            if (pErrorCode)
                *pErrorCode = k_Error_NullPointer;
            return FALSE;
        }
    int parameter = 0;
    for (const SCommandArgument& argument : arguments)
        if (!argument.out)
        {
            const int index = argument.index >= 0 ? argument.index : parameter;
            command.SetParameterData(index, argument.computed ? &argument.value : argument.pIn,
                                     argument.size);
            parameter = index + 1;
        }
    const BOOL result = execute(command);
    const auto copyCode = [&] {
        if (codeCopy == ECodeCopy::CodeIfHeld)
        {
            command.GetErrorCode(pErrorCode);
            return;
        }
        DWORD code = k_Error_NoError;
        command.GetErrorCode(&code);
        if (pErrorCode)
            *pErrorCode = code;
    };
    if (codeCopy == ECodeCopy::CodeFirst)
        copyCode();
    int returned = 0;
    for (const SCommandArgument& argument : arguments)
        if (argument.out)
        {
            const int index = argument.index >= 0 ? argument.index : returned;
            if (argument.pOut)
            {
                DWORD size = argument.size;
                if (argument.countIndex >= 0)
                {
                    DWORD count = 0;
                    command.GetReturnParameterData(argument.countIndex, &count, sizeof count);
                    size = std::min(size, count);
                }
                command.GetReturnParameterData(index, argument.pOut, size);
            }
            returned = index + 1;
        }
    if (codeCopy != ECodeCopy::CodeFirst)
        copyCode();
    return result;
}
