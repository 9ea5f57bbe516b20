/*
 * Builds the parameters of each SDO command by position, runs the command through one gateway, and
 * reads the answer back from the same command object. Download and Upload carry a whole transfer:
 * an initiate first, then, for data that does not fit it, segments with alternating toggle until
 * the last one. The single steps can also be called on their own, with the caller keeping the
 * command object to inspect. Every step leaves its abort code in the shared client state, so a
 * later step overwrites it.
 */
#pragma once
// An SDO client on a gateway of the "CANopen" stack opened over a device: it drives the
// gateway with the stack's commands as the CANopen stack above would (initiates, 7-byte
// segments with their toggle, "nonValidNbOfBytes" and "noMoreSegments"), so that tests can
// look at what the device below received.

#include <algorithm>
#include <vector>

#include "commands/Command_PS.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "core/LayerManagerBase.h"

namespace routed
{
using Bytes = std::vector<BYTE>;

inline DWORD CodeOf(const CCommandRoot& command)
{
    CErrorInfo info;
    command.GetErrorInfo(&info);
    return info.GetErrorCode();
}

// T sets how many bytes the parameter gets, so callers name it: a plain 0 would otherwise be
// deduced as int and passed as four bytes.
template <class T>
void Put(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

inline DWORD Returned(CCommandRoot& command, int index)
{
    // Starts at zero and copies at most four bytes, so a shorter value is zero-extended on a
    // little-endian machine and a longer one cannot overrun the variable.
    DWORD value = 0;
    const DWORD length = std::min<DWORD>(command.GetReturnParameterLength(index), 4);
    command.GetReturnParameterData(index, &value, length);
    return value;
}

inline Bytes ReturnedBytes(CCommandRoot& command, int index)
{
    Bytes data(command.GetReturnParameterLength(index));
    if (!data.empty())
        command.GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

// Neighbouring bytes differ, so a lost or swapped segment shows up in a comparison. The values
// wrap to 0x00 at index 192 and repeat after 256 bytes.
inline Bytes Pattern(size_t size)
{
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<BYTE>(0x40 + i);
    return data;
}

// Holds references, so the gateway and the manager must outlive the client.
struct SdoClient
{
    CGateway& gateway;
    CLayerManagerBase& manager;
    HANDLE hDevice;
    DWORD clientToServer;
    // The "abortCode" the last command returned.
    DWORD abortCode = 0;

    // For example, 0x602 gives 0x582: the node number in the low bits is kept.
    DWORD ServerToClient() const { return clientToServer - 0x600 + 0x580; }

    BOOL Run(CCommand_PS_CANopen& command)
    {
        command.SetTimeout(3000);
        return gateway.ProcessCommand(&command, &manager, hDevice, nullptr);
    }

    BOOL InitiateDownload(WORD index, BYTE subIndex, const Bytes& data, CCommand_PS_CANopen* pOut)
    {
        // The four-byte field holds the data itself when it fits, zero-padded, and otherwise the
        // total size, low byte first: 20 bytes give 14 00 00 00.
        const bool expedited = data.size() <= 4;
        Bytes field(4, 0);
        if (expedited)
            std::copy(data.begin(), data.end(), field.begin());
        else
            for (int i = 0; i < 4; ++i)
                field[i] = static_cast<BYTE>(data.size() >> (8 * i));
        Put<DWORD>(*pOut, 0, clientToServer);
        Put<DWORD>(*pOut, 1, ServerToClient());
        Put<BOOL>(*pOut, 2, expedited);
        Put<BOOL>(*pOut, 3, TRUE);
        Put<BYTE>(*pOut, 4, static_cast<BYTE>(expedited ? 4 - data.size() : 0));
        Put<WORD>(*pOut, 5, index);
        Put<BYTE>(*pOut, 6, subIndex);
        pOut->SetParameterData(7, field.data(), 4);
        const BOOL result = Run(*pOut);
        abortCode = Returned(*pOut, 3);
        return result;
    }

    // The client's segment of up to 7 bytes from offset.
    BOOL DownloadSegment(const Bytes& data, size_t offset, int toggle, CCommand_PS_CANopen* pOut)
    {
        // The offset must not exceed the data size, or the unsigned subtraction wraps. With 20
        // bytes and offset 14, count is 6, one byte is marked unused and the last-segment flag is
        // set.
        const size_t count = std::min<size_t>(7, data.size() - offset);
        Bytes segment(7, 0);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, segment.begin());
        Put<DWORD>(*pOut, 0, clientToServer);
        Put<DWORD>(*pOut, 1, ServerToClient());
        Put<BOOL>(*pOut, 2, toggle);
        Put<BYTE>(*pOut, 3, static_cast<BYTE>(7 - count));
        Put<BOOL>(*pOut, 4, offset + count == data.size());
        pOut->SetParameterData(5, segment.data(), 7);
        const BOOL result = Run(*pOut);
        abortCode = Returned(*pOut, 2);
        return result;
    }

    // A whole download: expedited up to 4 bytes, else segmented. FALSE at the first command
    // that fails.
    BOOL Download(WORD index, BYTE subIndex, const Bytes& data)
    {
        CCommand_PS_CANopen initiate(0x01);
        if (!InitiateDownload(index, subIndex, data, &initiate))
            return FALSE;
        if (data.size() <= 4)
            return TRUE;
        // The toggle starts at 0 and flips with each segment: 20 bytes go out at offsets 0, 7 and
        // 14 with toggles 0, 1 and 0.
        for (size_t offset = 0, toggle = 0; offset < data.size(); offset += 7, toggle ^= 1)
        {
            CCommand_PS_CANopen segment(0x02);
            if (!DownloadSegment(data, offset, static_cast<int>(toggle), &segment))
                return FALSE;
        }
        return TRUE;
    }

    BOOL InitiateUpload(WORD index, BYTE subIndex, CCommand_PS_CANopen* pOut)
    {
        Put<DWORD>(*pOut, 0, clientToServer);
        Put<DWORD>(*pOut, 1, ServerToClient());
        Put<WORD>(*pOut, 2, index);
        Put<BYTE>(*pOut, 3, subIndex);
        const BOOL result = Run(*pOut);
        abortCode = Returned(*pOut, 7);
        return result;
    }

    // A whole upload: the 4 bytes of an expedited answer, or the bytes of the segments.
    BOOL Upload(WORD index, BYTE subIndex, Bytes* pData)
    {
        pData->clear();
        CCommand_PS_CANopen initiate(0x03);
        if (!InitiateUpload(index, subIndex, &initiate))
            return FALSE;
        if (Returned(initiate, 1))
        {
            *pData = ReturnedBytes(initiate, 6);
            return TRUE;
        }
        // The bound ends the loop if the server never reports a last segment. On that or a failed
        // segment, the bytes gathered so far stay in the output.
        for (int toggle = 0, round = 0; round < 10000; ++round, toggle ^= 1)
        {
            CCommand_PS_CANopen segment(0x04);
            Put<DWORD>(segment, 0, clientToServer);
            Put<DWORD>(segment, 1, ServerToClient());
            Put<BOOL>(segment, 2, toggle);
            const BOOL result = Run(segment);
            abortCode = Returned(segment, 5);
            if (!result)
                return FALSE;
            Bytes piece = ReturnedBytes(segment, 4);
            // Drops the unused tail: 3 unused bytes leave 4. The cap at 7 keeps the unsigned
            // subtraction from wrapping.
            piece.resize(7 - std::min<DWORD>(Returned(segment, 2), 7));
            pData->insert(pData->end(), piece.begin(), piece.end());
            if (Returned(segment, 3))
                return TRUE;
        }
        return FALSE;
    }
};
} // namespace routed
