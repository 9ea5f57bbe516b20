#pragma once
// The device commands of a PLC program download, run through the device model under the PLC's
// handle: program status, stop and erase, the version, plain and segmented writes of the
// program object, and the communication time-out of the link and of the device.
//
// Every command is built anew, given its parameters and a copy of the wrapper's layer
// parameters, and executed with the wrapper's handle (0: the model's current handle at each
// command). Without a device model every operation gives FALSE (the status 255) and sends
// nothing. The model and the handle are borrowed; one download uses the wrapper at a time.

#include <memory>
#include <string>

#include "platform/Types.h"

class CCommandRoot;
class CCommand_DCS_Orim2;
class CLayerParameterStack;
class CVirtualDeviceCommunicationModel;

class CProgramDownloadCommands
{
public:
    // What GetProgramStatus answers.
    enum : BYTE
    {
        PROGRAM_STOPPED = 0,
        PROGRAM_RUNNING = 1,
        NO_PROGRAM = 3,
        STATUS_UNKNOWN = 255,
    };
    // The object the program is written into.
    static constexpr WORD k_ProgramIndex = 0x1F50;
    static constexpr BYTE k_ProgramSubIndex = 1;

    CProgramDownloadCommands();
    ~CProgramDownloadCommands();
    CProgramDownloadCommands(const CProgramDownloadCommands&) = delete;
    CProgramDownloadCommands& operator=(const CProgramDownloadCommands&) = delete;

    void SetDeviceModel(CVirtualDeviceCommunicationModel* pDeviceModel) { m_pDeviceModel = pDeviceModel; }
    // The own layer parameters become a copy of the given ones.
    BOOL SetDeviceHandle(HANDLE hDevice, const CLayerParameterStack& layerParameters);

    BYTE GetProgramStatus();
    // A stopped or missing program needs no command.
    BOOL StopProgram();
    // Only a stopped program is erased; a missing one needs no command, a running one fails.
    BOOL EraseProgram();
    BOOL GetVersion(WORD* pHardwareVersion, WORD* pSoftwareVersion, WORD* pApplicationNumber,
                    WORD* pApplicationVersion);
    BOOL WriteObject(WORD index, BYTE subIndex, const void* pData, DWORD length);

    // The segmented write of the program object 0x1F50:01 on the controller itself.
    BOOL InitiateSegmentedWrite(DWORD objectLength);
    // At most 255 bytes; *pWritten (upper bytes cleared by the caller) the count the PLC took.
    BOOL SegmentWrite(BYTE toggle, BOOL moreFollows, const void* pData, DWORD length, DWORD* pWritten);
    // Ends an open segmented write of the program object, so that the PLC keeps no open transfer
    // and the gateway's lock of the transfer is released.
    BOOL AbortSegmentedTransfer(DWORD abortCode);

    // Layer 3 "NodeId" of the own layer parameters, or of the handle when they are empty; 0.
    BYTE GetNodeId();
    BOOL GetTimeout(DWORD* pTimeout);
    // TRUE without writing when the time-out is in force already.
    BOOL SetTimeout(DWORD timeout);
    // The low 16 bits of the value into the device's time-out object of the handle's link:
    // 0x2007 for "CANopen", else 0x2005 for "RS232", 0x2006 for "USB"; any other: FALSE.
    BOOL SetDeviceTimeoutObject(DWORD value);

    // The error code of the last device command that failed (0x10000001 for one that failed
    // without a code); 0 while none has failed.
    DWORD GetLastErrorCode() const { return m_lastErrorCode; }
    void ClearLastErrorCode() { m_lastErrorCode = 0; }

private:
    HANDLE Handle() const;
    BOOL Execute(CCommandRoot& command);
    // An ORIM2 command addressed to the program object 0x1F50:01, with its last parameter.
    BOOL ExecuteOnProgramObject(DWORD commandId, DWORD value);

    CVirtualDeviceCommunicationModel* m_pDeviceModel = nullptr;
    HANDLE m_hDevice = nullptr;
    std::unique_ptr<CLayerParameterStack> m_pLayerParameters;
    // The segment command, made once for all the segments of a download.
    std::unique_ptr<CCommand_DCS_Orim2> m_pSegmentWrite;
    DWORD m_lastErrorCode = 0;
};
