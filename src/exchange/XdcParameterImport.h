#pragma once
// The import of a "ZUNA2 P" XDC file: the device part (adapted to the controller's firmware)
// into the controller, then network part n, unconverted, into the node that the controller's
// remote node list names for n. The controller then stores and restarts; after a stop or a
// failure that ended the parts it only restarts.

#include "exchange/XdcPartProcess.h"

// The file format "CANopen Device Configuration" / "xdc"; no template.
class CXdcParameterImport : public CXdcPartProcess<CParameterImport, ProcessTemplate::None>
{
public:
    CXdcParameterImport();
    ~CXdcParameterImport() override;

private:
    bool Steps() override;
    // One part: the device itself (network < 0), adapted to the controller's firmware, or network
    // part n as it is, into its node. hard is set when the node cannot be addressed or the part
    // cannot be read or adapted; the result is then false, else whether the writing succeeded.
    bool ImportPart(int network, bool* pHard);
};
