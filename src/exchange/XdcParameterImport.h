#pragma once
// The import of a "ZUNA2 P" XDC file: the device part (adapted to the controller's firmware)
// into the controller, then network part n, unconverted, into the node that the controller's
// remote node list names for n. The controller then stores and restarts; after a stop or a
// failure that ended the parts it only restarts.

#include <memory>
#include <string>

#include "exchange/NetworkPrefix.h"
#include "exchange/ParameterProcessBase.h"

class CXdcParameterFile;

class CXdcParameterImport : public CParameterImport
{
public:
    CXdcParameterImport();
    ~CXdcParameterImport() override;

    // No template: TRUE.
    BOOL LoadTemplate() override;
    // "CANopen Device Configuration" / "xdc".
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension) override;
    BOOL GetStatusPrefix(std::string* pPrefix) override;

protected:
    DWORD Run() override;

private:
    bool Steps();

    std::unique_ptr<CXdcParameterFile> m_pFile;
    CNetworkPrefix m_networkPrefix;
};
