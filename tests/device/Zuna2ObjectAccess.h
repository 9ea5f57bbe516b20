/*
 * Moves object values between byte vectors and a device by building a fresh command for each
 * exchange and running it through the layer manager. A segmented transfer first needs a successful
 * initiate, then its segments in order, with the toggle starting at 0. That toggle is a local
 * variable, so the helpers share no state of their own between calls. The first command that fails
 * ends the helper.
 */
#pragma once
// Object reads and writes on a ZUNA2 device handle as a host runs them: expedited ones and
// segmented transfers of 63-byte segments with an alternating toggle bit. Each returns the
// error code of the command that failed, 0 when all went well.

#include <algorithm>
#include <vector>

#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/LayerManagerBase.h"

namespace zuna2
{
using Bytes = std::vector<BYTE>;

// Called after a command has failed. A failure without a code would read as success to the caller,
// so 0 becomes k_Error_Internal.
inline DWORD CodeOf(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code != 0 ? code : k_Error_Internal;
}

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

inline Bytes ReturnedOctets(CCommandRoot& command, int index)
{
    Bytes data(command.GetReturnParameterLength(index));
    if (!data.empty())
        command.GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

// The read, write and initiate commands share these first three parameters; anything further
// starts at index 3.
inline void Address(CCommandRoot& command, WORD index, BYTE subIndex, BYTE nodeId = 1)
{
    Set<WORD>(command, 0, index);
    Set<BYTE>(command, 1, subIndex);
    Set<BYTE>(command, 2, nodeId);
}

inline DWORD ReadObject(CLayerManagerBase& manager, HANDLE handle, WORD index, BYTE subIndex,
                        Bytes* pValue)
{
    CCommand_DCS_Zuna2 command(0x20010);
    Address(command, index, subIndex);
    if (!manager.ExecuteCommand(&command, handle, nullptr))
        return CodeOf(command);
    *pValue = ReturnedOctets(command, 1);
    return 0;
}

inline DWORD WriteObject(CLayerManagerBase& manager, HANDLE handle, WORD index, BYTE subIndex,
                         const Bytes& value)
{
    CCommand_DCS_Zuna2 command(0x20011);
    Address(command, index, subIndex);
    command.SetParameterData(3, value.data(), static_cast<DWORD>(value.size()));
    Set<DWORD>(command, 4, static_cast<DWORD>(value.size()));
    return manager.ExecuteCommand(&command, handle, nullptr) ? 0 : CodeOf(command);
}

// The output is cleared once the initiate has succeeded. If a later segment fails, it holds the
// bytes received up to then.
inline DWORD ReadSegmented(CLayerManagerBase& manager, HANDLE handle, WORD index, BYTE subIndex,
                           Bytes* pValue)
{
    CCommand_DCS_Zuna2 initiate(0x20012);
    Address(initiate, index, subIndex);
    if (!manager.ExecuteCommand(&initiate, handle, nullptr))
        return CodeOf(initiate);
    pValue->clear();
    BYTE toggle = 0;
    // Bounds the loop if the device never clears the "more" bit; 1000 segments of 63 bytes allow
    // 63000 bytes.
    for (int segments = 0; segments < 1000; ++segments)
    {
        CCommand_DCS_Zuna2 segment(0x20014);
        Set<BYTE>(segment, 1, toggle);
        if (!manager.ExecuteCommand(&segment, handle, nullptr))
            return CodeOf(segment);
        const Bytes data = ReturnedOctets(segment, 2);
        pValue->insert(pValue->end(), data.begin(), data.end());
        BYTE controlByte = 0;
        segment.GetReturnParameterData(1, &controlByte, 1);
        if ((controlByte & 0x80) == 0)
            return 0;
        toggle ^= 0x40;
    }
    return k_Error_Internal;
}

inline DWORD WriteSegmented(CLayerManagerBase& manager, HANDLE handle, WORD index, BYTE subIndex,
                            const Bytes& value)
{
    CCommand_DCS_Zuna2 initiate(0x20013);
    Address(initiate, index, subIndex);
    Set<DWORD>(initiate, 3, static_cast<DWORD>(value.size()));
    if (!manager.ExecuteCommand(&initiate, handle, nullptr))
        return CodeOf(initiate);
    BYTE toggle = 0;
    size_t position = 0;
    // The body runs at least once, so an empty value still sends one segment of length 0, which
    // closes the transfer.
    do
    {
        const size_t count = std::min<size_t>(63, value.size() - position);
        const bool more = position + count < value.size();
        CCommand_DCS_Zuna2 segment(0x20015);
        // For 130 bytes the segments carry 63, 63 and 4, with control bytes 0xBF, 0xFF and 0x04. A
        // count of at most 63 fits the low six bits and leaves the toggle and "more" bits alone.
        Set<BYTE>(segment, 1, static_cast<BYTE>(count | toggle | (more ? 0x80 : 0)));
        segment.SetParameterData(2, value.data() + position, static_cast<DWORD>(count));
        if (!manager.ExecuteCommand(&segment, handle, nullptr))
            return CodeOf(segment);
        position += count;
        toggle ^= 0x40;
    } while (position < value.size());
    return 0;
}
} // namespace zuna2
