#pragma once
// The frame of the calls that send one command (the exports, the recorder's commands): the
// arguments fill the command's parameters and take its return parameters, the command runs
// once, and its error code goes to the caller.
// An export is one call of RunCommandFrame with its arguments:
//
//   return RunCommandFrame(command, {In(CobID), In(Length), InBytes(pData, Length)}, execute,
//                          pErrorCode);
//
// In and InBytes fill parameters 0, 1, 2, ... in their order (InBytesInPlace leaves the bytes
// where they lie for the call), Out and OutBytes receive return
// parameters 0, 1, 2, ... in theirs. The byte count of In and Out is the size of the caller's
// type: a parameter of another width keeps the bytes that fit (the low ones) and an out argument
// receives no more than its own size.
//
// The device-command table (api/DeviceCommandTable.h) names each argument's parameter index and
// byte count instead: In<1, 2>(value), Out<0, 4>(pValue), InBytes<3>(pData, size),
// OutBytes<0>(pData, size), OutBytesRead<1, 0>(pData, size) for data read by count (here the
// count is return parameter 0), and a text as TextLength<0>(pText), TextBytes<1>(pText): its
// length with the terminating zero (4 bytes) and its bytes with that zero.
//
// Arguments are checked before anything is set or sent, in their order: a value above the
// limit of InAtMost and bytes to send (InBytes) of count 0 are refused with 0x1000000C, a null
// text, null bytes to send and a null buffer of InBytesOrNone and OutBytesRequired with a count
// with 0x10000002.
// A bad argument never becomes another command: a count of 0 sends no empty write, null bytes
// no zeros, and a value that its parameter would cut no other value.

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
    // A null pIn (pOut of an out argument) is refused with 0x10000002 and the command is not run.
    bool required = false;
    // A value the frame computed (a text's length): pIn is ignored and these bytes are set.
    bool computed = false;
    // The computed value, or that of an argument with a limit.
    DWORD value = 0;
    // A byte string read by count: at most as many bytes as this return parameter (a 32-bit
    // count) says came are copied, so that the host's bytes behind them stay; -1: no count.
    int countIndex = -1;
    // Refused with 0x1000000C when size is 0.
    bool nonEmpty = false;
    // Refused with 0x1000000C when value is above it.
    DWORD limit = 0xFFFFFFFF;
    // Bytes to send set from no more than this many of them: the parameter then holds fewer than
    // the count said, which the command refuses without reading the host's buffer beyond them.
    DWORD most = 0xFFFFFFFF;
    // The bytes are set where they lie, not copied (a string parameter, for the call alone).
    bool inPlace = false;
};

// Why the frame refuses the argument; 0 when it does not.
inline DWORD RefusalOf(const SCommandArgument& argument)
{
    if (argument.value > argument.limit || (argument.nonEmpty && argument.size == 0))
        return k_Error_BadParameter;
    if (argument.required && !(argument.out ? argument.pOut : argument.pIn))
        return k_Error_NullPointer;
    return k_Error_NoError;
}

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
// Bytes of the host to send: at least one, from a buffer that is there.
inline SCommandArgument InBytes(const void* pData, DWORD size)
{
    return {false, pData, nullptr, size, -1, true, false, 0, -1, true};
}
// Bytes to send of which there may be none (a CAN frame's): from a buffer that must be there
// unless size is 0.
inline SCommandArgument InBytesOrNone(const void* pData, DWORD size)
{
    return {false, pData, nullptr, size, -1, size != 0};
}
// A value that goes no higher than limit (the widest its parameter or the protocol carries).
template <class T>
SCommandArgument InAtMost(const T& value, DWORD limit)
{
    static_assert(sizeof(T) <= sizeof(DWORD), "a value the limit can hold");
    return {false, &value, nullptr, sizeof(T), -1, false, false, static_cast<DWORD>(value), -1, false, limit};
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
// A buffer that receives size bytes and must be there unless size is 0.
inline SCommandArgument OutBytesRequired(void* pData, DWORD size)
{
    return {true, nullptr, pData, size, -1, size != 0};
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
    return {false, pData, nullptr, size, Index, true, false, 0, -1, true};
}
// The same, of which no more than most bytes are copied: as many as the command can send (an
// element's width), whatever the count the host says.
template <int Index>
SCommandArgument InBytesUpTo(const void* pData, DWORD size, DWORD most)
{
    return {false, pData, nullptr, size, Index, true, false, 0, -1, true, 0xFFFFFFFF, most};
}
// Bytes to send that the command carries where they lie, for the time of the call: a count far
// larger than what the device takes costs no copy of the host's buffer.
template <int Index>
SCommandArgument InBytesInPlace(const void* pData, DWORD size)
{
    return {false, pData, nullptr, size, Index, true, false, 0, -1, true, 0xFFFFFFFF, 0xFFFFFFFF, true};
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

// Refuses a bad argument (see above; nothing run), sets the parameters, runs
// execute() -> BOOL, copies the return parameters into the out arguments (a null one is
// skipped; they are copied after a failure too, holding what the command holds then) and writes
// the command's error code (0 without one, but for CodeIfHeld) where codeCopy says. The result is the execution's.
template <class Execute>
BOOL RunCommandFrame(CCommandRoot& command, std::initializer_list<SCommandArgument> arguments,
                     Execute&& execute, DWORD* pErrorCode,
                     ECodeCopy codeCopy = ECodeCopy::CodeLast)
{
    for (const SCommandArgument& argument : arguments)
        if (const DWORD refusal = RefusalOf(argument))
        {
            if (pErrorCode)
                *pErrorCode = refusal;
            return FALSE;
        }
    int parameter = 0;
    for (const SCommandArgument& argument : arguments)
        if (!argument.out)
        {
            const int index = argument.index >= 0 ? argument.index : parameter;
            if (argument.inPlace)
                command.SetParameterDataInPlace(index, argument.pIn, argument.size);
            else
                command.SetParameterData(index, argument.computed ? &argument.value : argument.pIn,
                                         std::min(argument.size, argument.most));
            parameter = index + 1;
        }
    const BOOL result = execute(command);
    // The host's bytes are not held beyond the call.
    for (const SCommandArgument& argument : arguments)
        if (argument.inPlace && argument.index >= 0)
            command.SetParameterData(argument.index, nullptr, 0);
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
