#pragma once
// The report of one export, import or conversion run: a header (file, device, title), at most one
// file error and one device error, and per CANopen network the objects that failed and the values
// and direct addresses that were converted. The worker fills it during the run; afterwards the
// caller reads its error code, shows it and saves it.
//
// Entries go to the network whose name is the current network name, made on first use, so
// networks are unique by name and kept in the order they were made.
//
// Forms. The report becomes one text: a plain listing with fixed columns (the form of every run),
// or an XML document transformed by the stylesheet resource "XSL" 1069 into an XHTML page. Lines
// of the listing end with CR LF; dates are local "%d.%m.%Y %H:%M" at the moment the text is
// built. Non-ASCII characters of the page are written as character references, so that the
// narrow text is the page's UTF-8 as well.
//
// No lock: the worker writes the report while it runs, the caller reads it after the worker ended.
//
// The parameter files of a run write their file and object errors to it as their report
// (IParameterFileReport).

#include <memory>
#include <string>
#include <vector>

#include "exchange/ParameterExportImportNetwork.h"
#include "parameters/ParameterFileJob.h"
#include "platform/Types.h"

class CFile;
class CXmlDocumentBuilder;

constexpr WORD k_ReportStylesheetResource = 1069;

class CParameterExportImportReportHandling : public IParameterFileReport
{
public:
    CParameterExportImportReportHandling();
    virtual ~CParameterExportImportReportHandling();
    CParameterExportImportReportHandling(const CParameterExportImportReportHandling&) = delete;
    CParameterExportImportReportHandling& operator=(const CParameterExportImportReportHandling&) = delete;

    BOOL SetReportHeader(std::string fileName, std::string deviceName, std::string title);
    BOOL SetNetworkName(std::string networkName);
    BOOL ClearNetworkName();

    // FALSE, changing nothing, when the report holds a file (device) error already.
    BOOL AddFileError(LONG kind, std::string fileName, std::string description) override;
    BOOL AddDeviceError(LONG kind, std::string description);

    BOOL AddObjectError(LONG kind, WORD index, BYTE subIndex, std::string parameterName, std::string value,
                        DWORD errorCode, std::string description) override;
    void SetSoftwareVersions(WORD oldVersion, WORD newVersion);
    BOOL AddObjectConversion(WORD index, BYTE subIndex, std::string parameterName, WORD oldVersion, WORD newVersion,
                             std::string oldValue, std::string newValue);
    BOOL AddRemark(std::string remark);
    BOOL AddDirectAddressConversion(std::string oldParameterName, WORD oldIndex, BYTE oldSubIndex,
                                    std::string oldDirectAddress, std::string newParameterName, WORD newIndex,
                                    BYTE newSubIndex, std::string newDirectAddress);

    // Deletes the networks and both single errors; the header, the current network name, the
    // report file's name and folder and the two flags stay.
    BOOL Clear();
    // A file or device error, or a network with an error or a conversion; remarks and software
    // versions alone do not count.
    BOOL HasContent() const;
    // The code that names why the run failed: for a file error "Bad File Content" (a file that
    // could not be read) or "The file cannot be created." (one that could not be written), else
    // the code of the first (lowest) object error of the first network that holds object errors:
    // its own, or for an error that carries none the code of its kind. FALSE, the code
    // untouched, when neither exists. A device error alone gives no code.
    BOOL GetFirstErrorCode(DWORD* pErrorCode) const;
    // The error the code comes from (else the device error) as one line: its title, the object
    // it concerns, its description. FALSE, the line empty, when the report holds no error.
    BOOL GetFirstErrorLine(std::string* pLine) const;
    // Every error the report holds, one line each: the first error's line, then the other object
    // errors of every network in their order (after the network's name, where it has one), then
    // the device error. None when the report holds no error.
    std::vector<std::string> GetErrorLines() const;
    // The title ("Report" when the report has none) and up to two lines naming what it holds, in
    // the order file error, device error, first object error, conversions, direct addresses.
    void GetReportContent(std::string* pTitle, std::string* pFirstLine, std::string* pSecondLine) const;

    // The chosen folder (else the default folder), '/', the chosen file name (else "Report.txt",
    // or "Report.htm" in the page form).
    BOOL GetReportFilePath(std::string defaultFolder, std::string* pPath) const;
    // Builds the text of the current form and writes all of it at the file's position; FALSE,
    // writing nothing, when the text cannot be built.
    BOOL WriteReport(CFile& file) const;
    // The report stored at the path as every save of the library stores (StoreReplacing: a new
    // file beside it that takes its place whole; a FIFO or a device written into); FALSE for a
    // report without content or a file that cannot be created. A report that cannot be built or
    // written whole leaves an existing file as it was; those failures show a message when asked
    // to.
    BOOL SaveReport(std::string path, BOOL showMessages) const;
    // The path the report was last saved to; empty before its first save.
    const std::string& GetSavedReportPath() const { return m_savedReportPath; }
    // The modal report dialog, its path in the default folder unless one was chosen before; TRUE
    // when it ended with OK (the chosen path and save flag are then kept). FALSE without content:
    // no dialog is shown.
    BOOL ShowReportDialog(const std::string& defaultFolder);

    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetDeviceName() const { return m_deviceName; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetNetworkName() const { return m_networkName; }
    const CParameterExportImportFileError* GetFileError() const { return m_pFileError.get(); }
    const CParameterExportImportDeviceError* GetDeviceError() const { return m_pDeviceError.get(); }
    const std::vector<CParameterExportImportNetwork>& GetNetworks() const { return m_networks; }

    // What the report dialog chose; empty texts mean the defaults.
    void SetReportFileName(std::string name) { m_reportFileName = std::move(name); }
    const std::string& GetReportFileName() const { return m_reportFileName; }
    void SetReportFolder(std::string folder) { m_reportFolder = std::move(folder); }
    const std::string& GetReportFolder() const { return m_reportFolder; }
    void SetSaveReportFile(BOOL save) { m_saveReportFile = save; }
    BOOL GetSaveReportFile() const { return m_saveReportFile; }
    BOOL IsHtmlForm() const { return m_htmlForm; }

protected:
    // The text of the current form; false when it cannot be built.
    virtual bool BuildReportText(std::string& text) const;

    // Nothing in the library selects the page form; a derived report may.
    BOOL m_htmlForm = FALSE;

private:
    CParameterExportImportNetwork& CurrentNetwork();
    // The first object error of the first network that holds one; null when none does.
    const CParameterExportImportObjectError* FirstObjectError() const;

    void BuildTextForm(std::string& text) const;
    bool BuildXmlDocument(CXmlDocumentBuilder& builder) const;
    bool BuildHtmlForm(std::string& text) const;

    std::string m_fileName;
    std::string m_deviceName;
    std::string m_title;
    std::unique_ptr<CParameterExportImportFileError> m_pFileError;
    std::unique_ptr<CParameterExportImportDeviceError> m_pDeviceError;
    std::vector<CParameterExportImportNetwork> m_networks; // in the order they were made
    std::string m_reportFileName;
    std::string m_reportFolder;
    BOOL m_saveReportFile = FALSE;
    std::string m_networkName;
    // Where a save wrote it: a record of the file, not of the report's content.
    mutable std::string m_savedReportPath;
};
