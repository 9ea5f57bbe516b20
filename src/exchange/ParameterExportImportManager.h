#pragma once
// The single entry object of parameter export and import. The export and import entry points
// build one manager for one call: configure it for the addressed device, run one export or one
// import (behind the progress dialog or without a window), read its result, destroy it.
//
// The manager owns the factory (processes, files, parameter device), the device access and the
// report of the run. Its messages go through the message dialog, only when asked to show them.
// Destroying it while a worker still runs (the progress dialog was closed early) stops the
// worker first: the factory's processes stop their threads before anything is freed.

#include <memory>
#include <string>

#include "platform/Types.h"

class CApplicationAdjustment;
class CClock;
class CExportImportCommunicationWrapper;
class CExportImportCommunicationWrapperBase;
class CLayerParameterStack;
class CParameterExportImportFactory;
class CParameterExportImportProgressDlg;
class CParameterExport;
class CParameterExportImportReportHandling;
class CParameterProcessBase;
class CVirtualDeviceCommunicationModel;
struct IParameterProcessSink;

class CParameterExportImportManager
{
public:
    // The clock of the parameter devices' waits; null is the system's.
    explicit CParameterExportImportManager(CClock* pClock = nullptr);
    virtual ~CParameterExportImportManager();
    CParameterExportImportManager(const CParameterExportImportManager&) = delete;
    CParameterExportImportManager& operator=(const CParameterExportImportManager&) = delete;

    // Configuration; each is TRUE when the object it forwards to took it.
    BOOL SetDeviceModel(CVirtualDeviceCommunicationModel* pDeviceModel);
    BOOL SetDeviceHandle(HANDLE hDevice, CLayerParameterStack* pLayerParameterStack);
    BOOL SetApplicationAdjustment(CApplicationAdjustment* pAdjustment);
    // The processes, files and parameter device of the device family.
    BOOL SelectDevice(const std::string& deviceName);
    BOOL SetFirmwareFileName(const std::string& fileName);
    BOOL SetCreatedBy(const std::string& createdBy);
    BOOL SetDescription(const std::string& description);

    // TRUE when the run ended successfully: with the progress dialog when it ended with OK,
    // without when the process ended in state 4. A declined information dialog exports nothing
    // and gives FALSE.
    BOOL Export(const std::string& fileName, BOOL showProgressDialog, BOOL showInformationDialog,
                BOOL descriptionEditable, BOOL showMessages);
    // With confirmation asked for, any answer but Yes gives FALSE without a run.
    BOOL Import(const std::string& fileName, BOOL showProgressDialog, BOOL showMessages, BOOL askConfirmation);
    // The report dialog of the last run, by default in the current directory.
    BOOL ShowReport();
    // TRUE when the current process has a final result: success with code 0 (state 4), or failure
    // with the report's first error code (state 3; the code untouched when the report has none).
    BOOL GetResult(BOOL* pSuccess, DWORD* pErrorCode);
    // TRUE when the last start was refused for a reason that has a code, and that code: a file
    // format without a process, a file that is not there or may not be read, a folder that is
    // not there or a file that cannot be created in it, a template that could not be loaded
    // (the device's code, a firmware package missing, broken or without the template, a
    // firmware choice cancelled or not shown for want of a display), a text of an export's
    // header that its file cannot hold ("Bad Parameter"). The file and text checks come before
    // the template, so that nothing is read from the device for a run that cannot end.
    BOOL GetRefusal(DWORD* pErrorCode) const;

    // The progress dialog's calls.
    BOOL StartExportFromDialog(const std::string& fileName, CParameterExportImportProgressDlg* pDialog,
                               BOOL showMessages);
    BOOL StartImportFromDialog(const std::string& fileName, CParameterExportImportProgressDlg* pDialog,
                               BOOL showMessages);
    BOOL StartConversionFromDialog(const std::string& sourceFileName, const std::string& targetFileName,
                                   CParameterExportImportProgressDlg* pDialog, BOOL showMessages);
    // A running process of that kind is stopped and waited for; TRUE also when none runs, FALSE
    // when there is no such process.
    BOOL StopExport();
    BOOL StopImport();
    BOOL StopConversion();
    BOOL GetStatusText(WORD id, std::string* pText);

    CParameterExportImportFactory* GetFactory() const { return m_pFactory.get(); }
    CParameterExportImportReportHandling* GetReportHandling() const { return m_pReportHandling.get(); }

private:
    enum EProcessKind
    {
        EXPORT,
        IMPORT,
        CONVERSION
    };
    // The start of StartExport, StartImport and StartConversion: refused while a process runs,
    // for a file format without a process, or when the process cannot start.
    BOOL StartProcess(EProcessKind kind, const std::string& fileName, const std::string& targetFileName,
                      BOOL showMessages);
    BOOL StartExport(const std::string& fileName, BOOL showMessages);
    BOOL StartImport(const std::string& fileName, BOOL showMessages);
    BOOL StartConversion(const std::string& sourceFileName, const std::string& targetFileName, BOOL showMessages);
    // The next start's process reports to the progress dialog, without a sink.
    void ReportToDialog(CParameterExportImportProgressDlg* pDialog);
    BOOL StopProcess(CParameterProcessBase* pProcess);
    BOOL RunWithProgressDialog(LONG dialogKind, const std::string& fileName, BOOL showMessages);
    // Blocks until the factory no longer reports state 1; TRUE when it ended in state 4.
    BOOL WaitForProcess();
    void ShowMessage(BOOL showMessages, const std::string& text) const;
    // The code of what stands in the way of the run's files; 0 when nothing does.
    static DWORD CheckFiles(EProcessKind kind, const std::string& fileName, const std::string& targetFileName);
    // Whether a text the export would write into its file's header (the user name, the
    // description, the target's file name) is one the file cannot hold, so that the run is
    // refused before anything is read: the report then names the text, and the log its line.
    bool RefuseHeaderTexts(const CParameterExport& process, const std::string& fileName);

    // Declared in this order so that destruction runs report, factory, wrapper.
    std::unique_ptr<CExportImportCommunicationWrapper> m_pCommunicationWrapper;
    std::unique_ptr<CParameterExportImportFactory> m_pFactory;
    std::unique_ptr<CParameterExportImportReportHandling> m_pReportHandling;
    CVirtualDeviceCommunicationModel* m_pDeviceModel = nullptr;
    CApplicationAdjustment* m_pApplicationAdjustment = nullptr;
    std::string m_reportFolder;
    CParameterExportImportProgressDlg* m_pProgressWindow = nullptr;
    DWORD m_refusalCode = 0;
    // No operation of the library sets a sink; the starts hand on none.
    std::shared_ptr<IParameterProcessSink> m_pProgressSink;
};
