#pragma once
// The records of an export/import report and the network that groups them. A run files what went
// wrong and what it changed per CANopen network; the report (ParameterExportImportReportHandling.h)
// holds the networks and turns them into its forms.
//
// Numbers of a record are shown as "0x%.4X" (index, version), "0x%.2X" (sub-index) and "0x%.8X"
// (error code); each one's "none" value (0xFFFF, 0xFF, 0xFFFFFFFF) is shown empty.

#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

constexpr WORD k_ReportNoIndex = 0xFFFF;
constexpr BYTE k_ReportNoSubIndex = 0xFF;
constexpr DWORD k_ReportNoErrorCode = 0xFFFFFFFF;
constexpr WORD k_ReportNoVersion = 0xFFFF;

// Kinds of an object error.
constexpr LONG k_ObjectErrorWriteDevice = 1;
constexpr LONG k_ObjectErrorReadDevice = 2;
constexpr LONG k_ObjectErrorWriteFile = 3;
constexpr LONG k_ObjectErrorReadFile = 4;
// Kinds of a device error.
constexpr LONG k_DeviceErrorStore = 1;
constexpr LONG k_DeviceErrorRestore = 2;
// Kinds of a file error.
constexpr LONG k_FileErrorLoad = 1;
constexpr LONG k_FileErrorStore = 2;

extern const char* const k_ObjectConversionTitle;        // "Object Values Converted"
extern const char* const k_DirectAddressConversionTitle; // "Direct Addresses Converted"

std::string ReportIndexText(WORD index);
std::string ReportSubIndexText(BYTE subIndex);
std::string ReportErrorCodeText(DWORD errorCode);
std::string ReportVersionText(WORD version);

struct CParameterExportImportObjectError
{
    LONG kind = k_ObjectErrorWriteDevice;
    WORD index = 0;
    BYTE subIndex = 0;
    std::string parameterName;
    std::string value; // the value that was to be written; empty for reads
    DWORD errorCode = 0;
    std::string errorDescription;

    // Empty for a kind without a title.
    std::string GetTitle() const;
    // True for the kinds that write (to the device or to the file).
    bool IsWriteError() const { return kind == k_ObjectErrorWriteDevice || kind == k_ObjectErrorWriteFile; }
};

struct CParameterExportImportDeviceError
{
    LONG kind = k_DeviceErrorStore;
    std::string description;

    std::string GetTitle() const;
};

struct CParameterExportImportFileError
{
    LONG kind = k_FileErrorLoad;
    std::string fileName; // kept, never shown: the report's header names the run's file
    std::string description;

    std::string GetTitle() const;
};

struct CParameterExportImportObjectConversion
{
    WORD index = 0;
    BYTE subIndex = 0;
    std::string parameterName;
    WORD oldVersion = 0;
    WORD newVersion = 0;
    std::string oldValue;
    std::string newValue;
};

// Indices and sub-indices are kept, never shown.
struct CParameterExportImportDirectAddressConversion
{
    std::string oldParameterName;
    WORD oldIndex = 0;
    BYTE oldSubIndex = 0;
    std::string oldDirectAddress;
    std::string newParameterName;
    WORD newIndex = 0;
    BYTE newSubIndex = 0;
    std::string newDirectAddress;
};

class CParameterExportImportNetwork
{
public:
    explicit CParameterExportImportNetwork(std::string name = std::string()) : m_name(std::move(name)) {}

    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& GetName() const { return m_name; }

    // Kept in ascending order of (index, sub-index); equal keys in the order they came.
    void AddObjectError(CParameterExportImportObjectError error);
    // Merges a conversion into the one of the same object (keeping the first old version and
    // value, taking the new ones) and drops it once it ends at its old value; conversions of
    // new objects are kept in the order of the object errors.
    void AddObjectConversion(CParameterExportImportObjectConversion conversion);
    void AddDirectAddressConversion(CParameterExportImportDirectAddressConversion conversion);
    void AddRemark(std::string remark) { m_remarks.push_back(std::move(remark)); }
    void SetSoftwareVersions(WORD oldVersion, WORD newVersion);

    // True when any of the three record lists holds a record; remarks and versions do not count.
    bool HasContent() const;

    // The first record of each list, or null when it is empty.
    const CParameterExportImportObjectError* GetFirstObjectError() const;
    const CParameterExportImportObjectConversion* GetFirstObjectConversion() const;
    const CParameterExportImportDirectAddressConversion* GetFirstDirectAddressConversion() const;

    const std::vector<CParameterExportImportObjectError>& GetObjectErrors() const { return m_objectErrors; }
    const std::vector<CParameterExportImportObjectConversion>& GetObjectConversions() const
    {
        return m_objectConversions;
    }
    const std::vector<CParameterExportImportDirectAddressConversion>& GetDirectAddressConversions() const
    {
        return m_directAddressConversions;
    }
    const std::vector<std::string>& GetRemarks() const { return m_remarks; }
    WORD GetOldSoftwareVersion() const { return m_oldSoftwareVersion; }
    WORD GetNewSoftwareVersion() const { return m_newSoftwareVersion; }

private:
    std::string m_name;
    std::vector<CParameterExportImportObjectError> m_objectErrors;
    std::vector<CParameterExportImportObjectConversion> m_objectConversions;
    std::vector<CParameterExportImportDirectAddressConversion> m_directAddressConversions;
    std::vector<std::string> m_remarks;
    WORD m_oldSoftwareVersion = 0;
    WORD m_newSoftwareVersion = 0;
};
