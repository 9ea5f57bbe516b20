#pragma once
// Device commands as the gateways above the device layer run them: a command object the gateway
// keeps is reset, given its parameters and executed on the device handle through the device
// command set manager. One body serves every gateway that keeps a command of that layout (the
// drive families' "AbortSegmentedTransfer" and "RequestCANFrame" have the same parameters).

#include "core/CoreTypes.h"

class CCommandRoot;
class CErrorInfo;
class CLayerManagerBase;

// "AbortSegmentedTransfer" (0 nodeId, 1 index, 2 subIndex, 3 abortCode). The command's error
// info is copied into the caller's. FALSE without command or manager.
BOOL DCS_AbortSegmentedTransfer(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                                HANDLE hDeviceHandle, HANDLE hTransaction, WORD nodeId,
                                WORD index, BYTE subIndex, DWORD abortCode,
                                CErrorInfo* pErrorInfo);

// "RequestCANFrame" (0 cobId, 1 length): the frame's data (return parameter 1) is copied into
// the caller's buffer, at most length bytes of it. FALSE without command or manager.
BOOL DCS_RequestCANFrame(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                         HANDLE hDeviceHandle, HANDLE hTransaction, WORD cobId, WORD length,
                         void* pData, CErrorInfo* pErrorInfo);

// A one-byte layer-3 parameter of a command: from the command's layer parameter stack, else
// the device handle's own (the device manager's GetParameter). FALSE, with the error of the
// lookup that failed last, when neither gives it; a value from the device handle leaves the
// error of the stack lookup in place.
BOOL GetDeviceLayerByteParameter(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                                 HANDLE hDeviceHandle, const char* name, BYTE* pValue,
                                 CErrorInfo* pErrorInfo);

// "PortNumber", the port of a controller that a drive command goes out of.
BOOL GetPortNumberParameter(CCommandRoot* pCommand, CLayerManagerBase* pDeviceManager,
                            HANDLE hDeviceHandle, BYTE* pPortNumber, CErrorInfo* pErrorInfo);
