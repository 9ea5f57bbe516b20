#pragma once
// The import of a "ZUNA2 P" XDC file: the device part (adapted to the controller's firmware)
// into the controller, then network part n, unconverted, into the node that the controller's
// remote node list names for n. The controller then stores and restarts; after a stop or a
// failure that ended the parts it only restarts.

#include <string>

#include "exchange/NetworkPrefix.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/XdcParameterFile.h"

// The file format "CANopen Device Configuration" / "xdc"; no template.
class CXdcParameterImport : public CParameterFileProcess<CParameterImport, CXdcParameterFile, ProcessTemplate::None>
{
public:
    CXdcParameterImport();
    ~CXdcParameterImport() override;

    // The name of the network being written; FALSE without a parameter device.
    BOOL GetStatusPrefix(std::string* pPrefix) override;

private:
    bool Steps() override;

    CNetworkPrefix m_networkPrefix;
};
