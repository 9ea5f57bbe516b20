/*
 * Wraps the ORIM2 device commands in typed calls. Each call places its arguments at the parameter
 * indexes the gateway reads, runs the kept command through KeptCommand::Run, and, where the
 * service answers with data, copies return parameters into the caller's buffers. A segmented
 * transfer is an initiate call followed by segment calls on the same device, with the caller
 * supplying the toggle for each segment.
 */
#include "device/Orim2CommandCalls.h"

#include <algorithm>
#include <array>
#include <span>

namespace Orim2Commands
{
namespace
{
constexpr BYTE k_ToggleBit = 0x01;
constexpr BYTE k_LastSegmentBit = 0x02;
// The length of a segment is one byte.
constexpr DWORD k_MaxSegmentLength = 255;

using KeptCommand::Ready;
using KeptCommand::Run;
using KeptCommand::SArgument;

// The object commands lead with the object's address (parameters 0 to 3), then at most one
// more parameter.
BOOL RunAddressed(const SRun& run, const SAddress& a, const SArgument* pMore,
                  CErrorInfo* pErrorInfo)
{
    // The sizes are the widths of the object address in the request. Without a further parameter
    // the fifth entry is a mere filler, and the span of 4 keeps it from being set.
    const std::array<SArgument, 5> arguments = {
        SArgument{0, &a.networkId, 2}, SArgument{1, &a.nodeId, 1}, SArgument{2, &a.index, 2},
        SArgument{3, &a.subIndex, 1}, pMore ? *pMore : SArgument{}};
    return Run(run, std::span<const SArgument>(arguments.data(), pMore ? 5 : 4), pErrorInfo);
}

// An object command whose one more parameter is a 32-bit value.
BOOL RunAddressed(const SRun& run, const SAddress& a, DWORD value, CErrorInfo* pErrorInfo)
{
    const SArgument more{4, &value, 4};
    return RunAddressed(run, a, &more, pErrorInfo);
}
} // namespace

BOOL DCS_WriteObject(const SRun& run, const SAddress& address, const void* pData, DWORD length,
                     CErrorInfo* pErrorInfo)
{
    // Null data is sent with size 0, so Run stores an empty value and the one from the previous
    // run does not linger.
    const SArgument more{4, pData, pData ? length : 0};
    return RunAddressed(run, address, &more, pErrorInfo);
}

BOOL DCS_ReadObject(const SRun& run, const SAddress& address, void* pBuffer, DWORD bufferSize,
                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // Run would refuse too, but with just the manager missing the lines below would still read
    // return values left from an earlier run.
    if (!Ready(run))
        return FALSE;
    const BOOL result = RunAddressed(run, address, nullptr, pErrorInfo);
    // The buffer and count are filled whatever the result is. For a long object the gateway
    // returns its length in this value, so check the result before using the bytes as data.
    const DWORD count = KeptCommand::CopyReturned(run.pCommand, 1, pBuffer, bufferSize);
    if (pCount)
        *pCount = count;
    return result;
}

BOOL DCS_InitiateSegmentedRead(const SRun& run, const SAddress& address, DWORD* pObjectLength,
                               CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BOOL result = RunAddressed(run, address, nullptr, pErrorInfo);
    if (pObjectLength)
        *pObjectLength = KeptCommand::ReturnedValue<DWORD>(run.pCommand, 1);
    return result;
}

BOOL DCS_InitiateSegmentedWrite(const SRun& run, const SAddress& address, DWORD objectLength,
                                CErrorInfo* pErrorInfo)
{
    return RunAddressed(run, address, objectLength, pErrorInfo);
}

BOOL DCS_SegmentRead(const SRun& run, BYTE toggle, BOOL* pLast, void* pBuffer, DWORD capacity,
                     DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    // Only bit 0 counts, so a running segment number serves as toggle: 3 gives 1 and 4 gives 0.
    const BYTE controlByte = toggle & k_ToggleBit;
    const BYTE dummyByte = 0;
    const BOOL result = Run(run, {{0, &controlByte, 1}, {1, &dummyByte, 1}}, pErrorInfo);
    // A buffer of 100 bytes gets the first 100 of a 200-byte segment, and the count says 100. A
    // capacity of 255 holds whatever the length byte can announce.
    const DWORD copied = KeptCommand::CopyReturned(run.pCommand, 3, pBuffer, capacity);
    // A length byte that claims more than the segment carried counts what arrived.
    if (pCount)
        *pCount = std::min<DWORD>(KeptCommand::ReturnedValue<BYTE>(run.pCommand, 1), copied);
    if (pLast)
    {
        // A control byte that was not returned reads as 0 and gives FALSE, so a reading loop must
        // also stop on a failed result.
        const BYTE control = KeptCommand::ReturnedValue<BYTE>(run.pCommand, 2);
        *pLast = (control & k_LastSegmentBit) ? TRUE : FALSE;
    }
    return result;
}

BOOL DCS_SegmentWrite(const SRun& run, BYTE toggle, BOOL last, const void* pData, DWORD length,
                      DWORD* pWritten, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    // Longer data is cut to one segment: 600 bytes take calls of 255, 255 and 90. The last flag is
    // sent as given, so set it only when the remainder fits.
    const BYTE count = static_cast<BYTE>(pData ? std::min(length, k_MaxSegmentLength) : 0);
    const BYTE controlByte =
        static_cast<BYTE>((last ? k_LastSegmentBit : 0) | (toggle & k_ToggleBit));
    const BOOL result =
        Run(run, {{0, &count, 1}, {1, &controlByte, 1}, {2, pData, count}}, pErrorInfo);
    // This is the count the device answered, not the one sent, and it is 0 when no reply was
    // parsed.
    if (pWritten)
        *pWritten = KeptCommand::ReturnedValue<BYTE>(run.pCommand, 1);
    return result;
}

BOOL DCS_AbortSegmentedTransfer(const SRun& run, const SAddress& address, DWORD abortCode,
                                CErrorInfo* pErrorInfo)
{
    return RunAddressed(run, address, abortCode, pErrorInfo);
}

BOOL DCS_SendCANFrame(const SRun& run, WORD networkId, WORD cobId, WORD length, const void* pData,
                      CErrorInfo* pErrorInfo)
{
    return Run(
        run,
        {{0, &networkId, 2}, {1, &cobId, 2}, {2, &length, 2}, {3, pData, pData ? length : 0u}},
        pErrorInfo);
}

BOOL DCS_RequestCANFrame(const SRun& run, WORD networkId, WORD cobId, WORD length, void* pBuffer,
                         CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BOOL result =
        Run(run, {{0, &networkId, 2}, {1, &cobId, 2}, {2, &length, 2}}, pErrorInfo);
    // The requested length is also the capacity, so the buffer must hold that many bytes.
    KeptCommand::CopyReturned(run.pCommand, 1, pBuffer, length);
    return result;
}

BOOL DCS_ReadCANFrame(const SRun& run, WORD networkId, WORD cobId, WORD length, void* pBuffer,
                      DWORD timeout, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    // The ORIM2 gateway for serial V2 refuses this service with k_Error_Device_IllegalCommand, so
    // no frame arrives over that protocol.
    const BOOL result = Run(
        run, {{0, &networkId, 2}, {1, &cobId, 2}, {2, &length, 2}, {3, &timeout, 4}}, pErrorInfo);
    KeptCommand::CopyReturned(run.pCommand, 1, pBuffer, length);
    return result;
}

BOOL DCS_SendNMTService(const SRun& run, WORD networkId, BYTE nodeIdentifier,
                        BYTE commandSpecifier, CErrorInfo* pErrorInfo)
{
    return Run(run, {{0, &networkId, 2}, {1, &nodeIdentifier, 1}, {2, &commandSpecifier, 1}},
               pErrorInfo);
}

BOOL DCS_SendLSSFrame(const SRun& run, WORD networkId, const void* pData, DWORD length,
                      CErrorInfo* pErrorInfo)
{
    // No separate length parameter exists here; the size of parameter 1 itself tells how long the
    // frame is.
    return Run(run, {{0, &networkId, 2}, {1, pData, pData ? length : 0}}, pErrorInfo);
}

BOOL DCS_ReadLSSFrame(const SRun& run, WORD networkId, WORD timeout, void* pBuffer,
                      DWORD bufferSize, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BOOL result = Run(run, {{0, &networkId, 2}, {1, &timeout, 2}}, pErrorInfo);
    // The number of bytes copied is not reported, and a shorter frame leaves the end of the buffer
    // as it was.
    KeptCommand::CopyReturned(run.pCommand, 1, pBuffer, bufferSize);
    return result;
}
} // namespace Orim2Commands
