#pragma once
// Firmware packages: compound files holding one or more firmware entries, each a storage with
// its summary "Summary.txt" (INI text), its documents ("DocFiles\ReadMe.txt") and its parameter
// templates ("Parameter\ObjectDictionary.eds" or ".xdd"), or one such storage per device family.

#include <string>

#include "platform/Collections.h"
#include "platform/LocalTime.h"
#include "platform/Types.h"
#include "plc/StructuredFile.h"

class CMemFile;

class CFirmwareFile
{
public:
    CFirmwareFile() = default;
    virtual ~CFirmwareFile() = default;

    // Opens the package read-only; FALSE when it is no readable compound file.
    BOOL Open(const std::string& path);
    BOOL Close();
    std::string GetFileName() const { return m_compoundFile.GetFilePath(); }
    std::string GetSelectedFirmware() const { return m_selectedFirmware; }
    // Chooses the firmware entry of the open package: the only one, or the one the user picks
    // in the selection dialog (the package is closed while it runs and opened again after OK;
    // it stays closed after Cancel). With messages, a package not open or without entries is
    // explained in a message box.
    virtual BOOL SelectFirmware(std::string* pName, BOOL showMessages);
    // The top-level storages whose names begin with the selected firmware's (all while none is
    // selected), compared without regard to case; TRUE when there is at least one.
    virtual BOOL GetFirmwareNames(CStringArray* pNames);
    // Copies the named stream of a storage of the open package into the memory file.
    BOOL ReadFile(const std::string& storagePath, const std::string& streamName, CMemFile* pFile);
    CStructuredFile& GetCompoundFile() { return m_compoundFile; }
    // Why the last Open, SelectFirmware or ReadFile failed, as an error code: no such file, no
    // access, no package or none of use (bad content), a selection cancelled by the user or
    // not shown for want of a display; 0 after one that succeeded.
    DWORD GetErrorCode() const { return m_errorCode; }

private:
    CStructuredFile m_compoundFile;
    std::string m_selectedFirmware;
    DWORD m_errorCode = 0;
};

// What one entry's summary says.
class CFirmwareInfo
{
public:
    CFirmwareInfo() = default;
    virtual ~CFirmwareInfo() = default;

    void SetFileName(const std::string& path) { m_fileName = path; }
    std::string GetFileName() const { return m_fileName; }
    void SetRootPath(const std::string& path) { m_rootPath = path; }
    std::string GetRootPath() const { return m_rootPath; }
    // The root path followed by the storage of a device family: device type 2 "\OrimFirmware1",
    // 3 "\Orim2Firmware1", 4 of generation 2 "\ZunaFirmware1", 5 of generation 3
    // "\Zuna2Firmware1"; the root path alone for any other.
    std::string GetFirmwarePath(int deviceType, int generation) const;

    void SetMeaning(const std::string& text) { m_meaning = text; }
    std::string GetMeaning() const { return m_meaning; }
    void SetSampleNumber(const std::string& text) { m_sampleNumber = text; }
    std::string GetSampleNumber() const { return m_sampleNumber; }
    void SetVisum(const std::string& text) { m_visum = text; }
    std::string GetVisum() const { return m_visum; }
    void SetBinaryFiles(const CStringArray& files) { m_binaryFiles = files; }
    const CStringArray& GetBinaryFiles() const { return m_binaryFiles; }
    void SetDocFiles(const CStringArray& files) { m_docFiles = files; }
    const CStringArray& GetDocFiles() const { return m_docFiles; }
    void SetParameterFiles(const CStringArray& files) { m_parameterFiles = files; }
    const CStringArray& GetParameterFiles() const { return m_parameterFiles; }
    void SetVariousFiles(const CStringArray& files) { m_variousFiles = files; }
    const CStringArray& GetVariousFiles() const { return m_variousFiles; }
    void SetDate(TIME64 date) { m_date = date; }
    TIME64 GetDate() const { return m_date; }
    void SetApplicationNumber(WORD value) { m_applicationNumber = value; }
    WORD GetApplicationNumber() const { return m_applicationNumber; }
    void SetApplicationVersion(WORD value) { m_applicationVersion = value; }
    WORD GetApplicationVersion() const { return m_applicationVersion; }
    void SetHardwareVersion(WORD value) { m_hardwareVersion = value; }
    WORD GetHardwareVersion() const { return m_hardwareVersion; }
    void SetSoftwareVersion(WORD value) { m_softwareVersion = value; }
    WORD GetSoftwareVersion() const { return m_softwareVersion; }
    void SetBaseVersion(WORD value) { m_baseVersion = value; }
    WORD GetBaseVersion() const { return m_baseVersion; }
    void SetMinGuiCompatibilityVersion(WORD value) { m_minGuiCompatibilityVersion = value; }
    WORD GetMinGuiCompatibilityVersion() const { return m_minGuiCompatibilityVersion; }

private:
    std::string m_fileName;
    std::string m_rootPath;
    std::string m_meaning;
    std::string m_sampleNumber;
    std::string m_visum;
    CStringArray m_binaryFiles;
    CStringArray m_docFiles;
    CStringArray m_parameterFiles;
    CStringArray m_variousFiles;
    TIME64 m_date = 0;
    WORD m_applicationNumber = 0;
    WORD m_applicationVersion = 0;
    WORD m_hardwareVersion = 0;
    WORD m_softwareVersion = 0;
    WORD m_baseVersion = 0;
    WORD m_minGuiCompatibilityVersion = 0;
};

// Fills the information from the "Summary.txt" that stands directly in the entry's storage;
// FALSE when there is none (or more than one) or a key it needs is missing.
BOOL ReadFirmwareSummary(CStructuredFile* pPackage, const std::string& entryPath, CFirmwareInfo* pInfo);
