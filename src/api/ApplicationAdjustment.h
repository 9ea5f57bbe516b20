#pragma once
// The library's own application adjustment: it reads the object-dictionary template from a
// firmware package, for the one device family whose name it holds.

#include <string>

#include "model/ApplicationAdjustment.h"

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
