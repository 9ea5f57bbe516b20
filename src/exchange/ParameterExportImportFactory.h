#pragma once
// The factory that chooses, by device name, the processes and the parameter device of an
// export, import or conversion, and by file name the process that serves a file. It owns all of
// them, keeps one object of each file format, the export's header texts and the firmware package
// that holds the template object dictionary, and is where the manager asks for the state, the
// status texts and the result of the current process.
//
// A file's extension is the three characters after its last dot, and only a name of at least
// four characters that has exactly three after its last dot has one; extensions compare with
// their letter case. All operations run in the caller's thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CCANopenParameterDevice;
class CCANopenParameterFile;
class CClock;
class CExportImportCommunicationWrapperBase;
class CMemFile;
class CParameterConversion;
class CParameterExport;
class CParameterExportImportReportHandling;
class CParameterImport;
class CParameterProcessBase;
class CApplicationAdjustment;

class CParameterExportImportFactory
{
public:
    // The clock is handed to every parameter device (its waits); null is the system's.
    explicit CParameterExportImportFactory(CClock* pClock = nullptr);
    virtual ~CParameterExportImportFactory();
    CParameterExportImportFactory(const CParameterExportImportFactory&) = delete;
    CParameterExportImportFactory& operator=(const CParameterExportImportFactory&) = delete;

    // Borrowed; the template source (null for imports started by the entry point).
    BOOL SetApplicationAdjustment(CApplicationAdjustment* pAdjustment);
    // Borrowed; also handed to the parameter device.
    BOOL SetCommunicationWrapper(CExportImportCommunicationWrapperBase* pWrapper);
    // Borrowed; handed to every process and the parameter device. TRUE when every process took it.
    BOOL SetReportHandling(CParameterExportImportReportHandling* pReport);

    // Builds the processes, the parameter files and the parameter device of the device family
    // anew: "ZUNA2 P" has the XDC export and import and the DCF-to-XDC and XDC-to-DCF
    // conversions, every other name the DCF export, the DCF and ZPF imports and the ZPF-to-DCF
    // conversion. All five steps run; TRUE when all succeeded.
    BOOL SelectDevice(const std::string& deviceName);

    // The header texts of exported files: the user who made them and their description.
    BOOL SetCreatedBy(const std::string& createdBy);
    BOOL GetCreatedBy(std::string* pCreatedBy) const;
    BOOL SetDescription(const std::string& description);
    BOOL GetDescription(std::string* pDescription) const;
    // The firmware package whose template the processes load.
    BOOL SetFirmwareFileName(const std::string& fileName);
    // The progress dialog's caption addition; nothing sets it, so it is empty.
    BOOL GetCaptionText(std::string* pText) const;

    // Each clears all three current processes first; TRUE when a process serves the file
    // (conversions: both files).
    BOOL SelectExportProcess(const std::string& fileName);
    BOOL SelectImportProcess(const std::string& fileName);
    BOOL SelectConversionProcess(const std::string& sourceFileName, const std::string& targetFileName);
    // The current process (borrowed), given the factory's parameter device; FALSE when none.
    BOOL GetCurrentExport(CParameterExport** ppExport);
    BOOL GetCurrentImport(CParameterImport** ppImport);
    BOOL GetCurrentConversion(CParameterConversion** ppConversion);

    // Into every current process and the factory's own copy; TRUE.
    BOOL SetState(LONG state);
    // The first current process's (export, import, conversion), else the factory's own; TRUE.
    BOOL GetState(LONG* pState);
    // The first current process that keeps a text under the id; FALSE when none.
    BOOL GetStatusText(DWORD id, std::string* pText);
    // The first current process that has a final result; FALSE when none.
    BOOL GetResult(BOOL* pSuccess, DWORD* pErrorCode);

    // Fills the memory file with the template object dictionary: from the firmware package
    // through the adjustment (the controller's, then the drive's), else by the version words.
    BOOL GetTemplate(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                     CMemFile* pFile);
    // Why the last GetTemplate failed: no template source (no adjustment), no firmware package
    // named, or what the adjustment found wrong with the package.
    DWORD GetTemplateErrorCode() const { return m_templateErrorCode; }

    // The device side of every process; null before SelectDevice.
    CCANopenParameterDevice* GetParameterDevice() const { return m_pParameterDevice.get(); }
    CExportImportCommunicationWrapperBase* GetCommunicationWrapper() const { return m_pCommunicationWrapper; }
    // One object of each file format: XDC, DCF, ZPF, XML.
    const std::vector<std::unique_ptr<CCANopenParameterFile>>& GetParameterFiles() const { return m_parameterFiles; }

    // The extension of a file name as described above; FALSE when it has none.
    static BOOL GetFileExtension(const std::string& fileName, std::string* pExtension);

private:
    void ClearCurrentProcesses();
    // The current processes in the order the queries ask them.
    std::vector<CParameterProcessBase*> CurrentProcesses() const;
    BOOL HandOverReport();

    CApplicationAdjustment* m_pApplicationAdjustment = nullptr;
    std::unique_ptr<CCANopenParameterDevice> m_pParameterDevice;
    CExportImportCommunicationWrapperBase* m_pCommunicationWrapper = nullptr;
    CParameterExportImportReportHandling* m_pReportHandling = nullptr;
    std::vector<std::unique_ptr<CParameterExport>> m_exports;
    std::vector<std::unique_ptr<CParameterImport>> m_imports;
    std::vector<std::unique_ptr<CParameterConversion>> m_conversions;
    std::vector<std::unique_ptr<CCANopenParameterFile>> m_parameterFiles;
    CParameterExport* m_pCurrentExport = nullptr;
    CParameterImport* m_pCurrentImport = nullptr;
    CParameterConversion* m_pCurrentConversion = nullptr;
    std::string m_captionText;
    std::string m_createdBy;
    std::string m_description;
    LONG m_state = 0;
    std::string m_firmwareFileName;
    DWORD m_templateErrorCode = 0;
    CClock* m_pClock;
};
