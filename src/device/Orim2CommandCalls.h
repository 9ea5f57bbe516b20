#pragma once
// The thirteen device commands of the controller "ZUNA2 P" (ORIM2) as the gateways above the
// device layer run them: the command the gateway keeps is reset, given its parameters, executed
// on the device handle through the device command set manager, and its error info copied into
// the caller's. Each call depends on nothing but the command it is given, so every gateway that
// keeps ORIM2 commands (the translation gateway of "PLC 2", the routing of CANopen through the
// controller) runs them alike, through KeptCommand.
//
// Every call returns the execution's result; FALSE, touching nothing, without command or
// manager. A null error info is allowed. Returned bytes never exceed the caller's size, and a
// count never names bytes that did not arrive.

#include "core/CoreTypes.h"
#include "device/KeptCommand.h"

namespace Orim2Commands
{
// The device side of a kept command, of a type of this namespace so that its calls are found by
// it.
struct SRun : KeptCommand::SRun
{
};

// The address of an object: network 0 is the controller itself, a nonzero network a node on
// that CAN network of the controller.
struct SAddress
{
    WORD networkId = 0;
    BYTE nodeId = 0;
    WORD index = 0;
    BYTE subIndex = 0;
};

// "WriteObject" 0x30011: the length bytes of the data (up to 4 make sense).
BOOL DCS_WriteObject(const SRun& run, const SAddress& address, const void* pData, DWORD length,
                     CErrorInfo* pErrorInfo);
// "ReadObject" 0x30010: up to bufferSize bytes of the returned data into the buffer; *pCount
// (may be null) the bytes copied. A failure answered with "Segmented Transfer Required" carries
// the object's length in the data.
BOOL DCS_ReadObject(const SRun& run, const SAddress& address, void* pBuffer, DWORD bufferSize,
                    DWORD* pCount, CErrorInfo* pErrorInfo);
// "InitiateSegmentedRead" 0x30012: *pObjectLength (may be null) the length the device declares.
BOOL DCS_InitiateSegmentedRead(const SRun& run, const SAddress& address, DWORD* pObjectLength,
                               CErrorInfo* pErrorInfo);
// "InitiateSegmentedWrite" 0x30013.
BOOL DCS_InitiateSegmentedWrite(const SRun& run, const SAddress& address, DWORD objectLength,
                                CErrorInfo* pErrorInfo);
// "SegmentRead" 0x30014 with the toggle in bit 0 of the control byte: at most capacity bytes of
// the segment into the buffer. *pLast: bit 1 of the returned control byte; *pCount: the smaller
// of the returned length and the bytes copied.
BOOL DCS_SegmentRead(const SRun& run, BYTE toggle, BOOL* pLast, void* pBuffer, DWORD capacity,
                     DWORD* pCount, CErrorInfo* pErrorInfo);
// "SegmentWrite" 0x30015: control byte (last << 1) | toggle, the length bytes of the data (at
// most 255); *pWritten the length the device reports written.
BOOL DCS_SegmentWrite(const SRun& run, BYTE toggle, BOOL last, const void* pData, DWORD length,
                      DWORD* pWritten, CErrorInfo* pErrorInfo);
// "AbortSegmentedTransfer" 0x30016.
BOOL DCS_AbortSegmentedTransfer(const SRun& run, const SAddress& address, DWORD abortCode,
                                CErrorInfo* pErrorInfo);
// "SendCANFrame" 0x30020: length bytes of the data.
BOOL DCS_SendCANFrame(const SRun& run, WORD networkId, WORD cobId, WORD length, const void* pData,
                      CErrorInfo* pErrorInfo);
// "RequestCANFrame" 0x30021 and "ReadCANFrame" 0x30022: at most length bytes of the frame's
// data into the buffer.
BOOL DCS_RequestCANFrame(const SRun& run, WORD networkId, WORD cobId, WORD length, void* pBuffer,
                         CErrorInfo* pErrorInfo);
BOOL DCS_ReadCANFrame(const SRun& run, WORD networkId, WORD cobId, WORD length, void* pBuffer,
                      DWORD timeout, CErrorInfo* pErrorInfo);
// "SendNMTService" 0x3000E.
BOOL DCS_SendNMTService(const SRun& run, WORD networkId, BYTE nodeIdentifier,
                        BYTE commandSpecifier, CErrorInfo* pErrorInfo);
// "SendLSSFrame" 0x30030 and "ReadLSSFrame" 0x30031 (at most bufferSize bytes of the frame).
BOOL DCS_SendLSSFrame(const SRun& run, WORD networkId, const void* pData, DWORD length,
                      CErrorInfo* pErrorInfo);
BOOL DCS_ReadLSSFrame(const SRun& run, WORD networkId, WORD timeout, void* pBuffer,
                      DWORD bufferSize, CErrorInfo* pErrorInfo);
} // namespace Orim2Commands
