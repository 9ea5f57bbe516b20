#pragma once
// What the serial protocol leaves over RS-232 share: the two interface commands "RS232 WriteData"
// and "RS232 ReadData" executed through the interface manager, and the port reset.

#include "core/CoreTypes.h"

class CCommandRoot;
class CErrorInfo;
class CLayerManagerBase;

// Resets the command, asks for count bytes, copies at most count of those returned into the
// buffer and reports their number; the command's error record goes to the caller.
BOOL ReadInterfaceBytes(CCommandRoot* pReadCommand, CLayerManagerBase* pInterfaceManager,
                        HANDLE hInterfaceHandle, HANDLE hTransaction, BYTE* pBuffer, DWORD count,
                        DWORD* pBytesRead, CErrorInfo* pErrorInfo);
// Resets the command, writes the bytes and reports how many went out.
BOOL WriteInterfaceBytes(CCommandRoot* pWriteCommand, CLayerManagerBase* pInterfaceManager,
                         HANDLE hInterfaceHandle, HANDLE hTransaction, const BYTE* pData,
                         DWORD size, DWORD* pBytesWritten, CErrorInfo* pErrorInfo);
// Resets the port of the interface handle; the outcome is not used.
void ResetInterfacePort(CLayerManagerBase* pInterfaceManager, HANDLE hInterfaceHandle);
