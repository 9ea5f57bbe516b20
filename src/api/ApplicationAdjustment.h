#pragma once
// The application adjustment: how the parameter export fetches a device's object-dictionary
// template. The base answers every question with FALSE; the library's own adjustment reads the
// template from a firmware package, for the one device family whose name it holds.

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

class CZunaPCmdApplicationAdjustment : public CApplicationAdjustment
{
public:
    CZunaPCmdApplicationAdjustment() = default;

    void SetDeviceName(const std::string& deviceName) { m_deviceName = deviceName; }
    const std::string& GetDeviceName() const { return m_deviceName; }

    // Only for "ZUNA2": "ObjectDictionary.eds" of the selected firmware, from its own
    // "\Parameter\" folder or else from the drive family's storage (one selection for both).
    BOOL GetDriveObjectDictionary(const std::string& firmwareFileName, CMemFile* pFile) override;
    // Only for "ZUNA2 P": "ObjectDictionary.xdd" from the controller family's storage.
    BOOL GetPlcObjectDictionary(const std::string& firmwareFileName, CMemFile* pFile) override;

private:
    std::string m_deviceName;
};
