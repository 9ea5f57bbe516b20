#pragma once
// A device command that a gateway above the device layer keeps and runs again and again: it is
// reset, given its parameters, executed on the device handle through the device command set
// manager, and its error info copied into the caller's (a null error info is allowed). The
// caller then reads its return parameters. Every family's kept commands run through here.

#include <initializer_list>
#include <span>

#include "core/CoreTypes.h"

class CCommandRoot;
class CErrorInfo;
class CLayerManagerBase;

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

bool Ready(const SRun& run);

// The execution's result; FALSE, touching nothing, without command or manager.
BOOL Run(const SRun& run, std::span<const SArgument> arguments, CErrorInfo* pErrorInfo);
BOOL Run(const SRun& run, std::initializer_list<SArgument> arguments, CErrorInfo* pErrorInfo);

// Copies at most capacity bytes of a returned value (none without command or buffer); the
// count copied.
DWORD CopyReturned(CCommandRoot* pCommand, int index, void* pBuffer, DWORD capacity);

template <class T> T ReturnedValue(CCommandRoot* pCommand, int index)
{
    T value{};
    CopyReturned(pCommand, index, &value, sizeof(value));
    return value;
}
} // namespace KeptCommand
