#pragma once
// The download of a compiled PLC program into the programmable controller ("PLC 2" on
// "ZUNA2 P"), for one call of the export: the start checks (compiled data present, compiled for
// the PLC's firmware) with their messages, the worker thread, the progress dialog or the wait
// without it, and the result.

#include <memory>
#include <string>

#include "core/NonCopyable.h"
#include "platform/Types.h"

class CLayerParameterStack;
class CProgramDownloadCommands;
class CVirtualDeviceCommunicationModel;
class CWnd;

namespace Orim2
{
class CProgramDownload;
}

class CProgramDownloadHandler : private CNonCopyable
{
public:
    CProgramDownloadHandler();
    // Stops the worker and waits for its end before the commands go.
    virtual ~CProgramDownloadHandler();

    // Always TRUE.
    BOOL SetDeviceModel(CVirtualDeviceCommunicationModel* pDeviceModel);
    // The PLC's handle (0: the model's current one) and a copy of the layer parameters.
    BOOL SetDeviceHandle(HANDLE hPlc, const CLayerParameterStack& layerParameters);
    // The start checks, then the worker with that progress window (none: null). TRUE when the
    // worker started; each failed check shows its message when messages are on.
    BOOL StartDownload(const std::string& projectPath, CWnd* pProgressWindow, BOOL showMessages);
    // With the dialog: runs it modally, TRUE when it closed with OK (only after a successful
    // download). Without: waits for the worker's end, TRUE when it ran to an end.
    BOOL DownloadProgram(const std::string& projectPath, BOOL withProgressDialog, BOOL showMessages);
    BOOL DownloadWithDialog(const std::string& projectPath, BOOL showMessages);
    BOOL DownloadWithoutDialog(const std::string& projectPath, BOOL showMessages);
    // When the worker has ended (failed or succeeded): its success and code 0, TRUE; FALSE,
    // writing nothing, in any other state. A download that failed because the PLC gave no
    // answer (the code of a command of the library's own, not one the PLC reported) gives
    // that command's code.
    BOOL GetResult(BOOL* pSucceeded, DWORD* pErrorCode);
    // After a start that failed because the PLC gave no answer to the version read: that
    // command's code, TRUE. FALSE, writing nothing, after any other start.
    BOOL GetStartErrorCode(DWORD* pErrorCode) const;
    // A box captioned "Program Download"; a type that names no icon gets the warning icon.
    int ShowMessage(const std::string& text, UINT type);

    Orim2::CProgramDownload* GetWorker() const { return m_pWorker.get(); }

private:
    // The message of a failed version check: the version lines, or why no version was read.
    std::string VersionMessage(const std::string& projectPath, const std::string& details) const;

    CVirtualDeviceCommunicationModel* m_pDeviceModel = nullptr;
    std::unique_ptr<CProgramDownloadCommands> m_pCommands;
    std::unique_ptr<Orim2::CProgramDownload> m_pWorker;
    CWnd* m_pProgressWindow = nullptr;
    DWORD m_startErrorCode = 0;
};
