#pragma once
// The application adjustment: how the parameter export fetches a device's object-dictionary
// template. The base answers every question with FALSE; the application brings its own
// adjustment (the library's reads the template from a firmware package).

#include <string>

#include "platform/Types.h"

class CMemFile;

class CApplicationAdjustment
{
public:
    CApplicationAdjustment() = default;
    virtual ~CApplicationAdjustment() = default;

    // Looks a template up by the device's version; has no role here.
    virtual BOOL GetObjectDictionaryOfVersion(WORD hardwareVersion, WORD softwareVersion,
                                              WORD applicationNumber, WORD applicationVersion,
                                              CMemFile* pFile);
    // The drive's template of the firmware package.
    virtual BOOL GetDriveObjectDictionary(const std::string& firmwareFileName, CMemFile* pFile);
    virtual BOOL GetDriveObjectDictionaryOfVersion(WORD hardwareVersion, WORD softwareVersion,
                                                   WORD applicationNumber, WORD applicationVersion,
                                                   CMemFile* pFile);
    // The programmable controller's template of the firmware package.
    virtual BOOL GetPlcObjectDictionary(const std::string& firmwareFileName, CMemFile* pFile);
    virtual BOOL GetPlcObjectDictionaryOfVersion(WORD hardwareVersion, WORD softwareVersion,
                                                 WORD applicationNumber, WORD applicationVersion,
                                                 CMemFile* pFile);
    // The check that the parameter device makes; FALSE.
    virtual BOOL CheckDevice(const std::string& text, DWORD first, DWORD second);

    // Why the last read of a firmware package failed (an error code), 0 when none was read or
    // it succeeded.
    DWORD GetTemplateErrorCode() const { return m_templateErrorCode; }

protected:
    DWORD m_templateErrorCode = 0;
};
